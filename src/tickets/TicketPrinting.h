#pragma once

#include "signing/TicketCode.h"
#include "tickets/TicketPrint.h"
#include "tickets/TicketSettings.h"

#include <QPointF>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Connection;
struct Ticket;

// The ticket printer as the steps below see it: one page with the texts at
// their places and, when the plant prints it, the ticket's code. The windows
// put it on this workstation's ticket printer (TicketPrinterPaper); a test on
// a paper of its own.
class TicketPaper {
public:
    // The code on a page: its modules, its top left corner in millimetres
    // from the drawing area's corner (TicketPrint::CodeCorner) and its side.
    struct Code {
        TicketCode::Matrix matrix;
        QPointF cornerMm;
        double sideMm = 0;
    };
    struct Outcome {
        bool printed = false;  // the page reached the printer
        QString printer;       // its name ("默认打印机" when it has none)
        QString fallback;      // why the default printer stood in for the one chosen; empty when none did
        QString failure;       // why nothing was printed
        QStringList shortened; // the captions of the fields whose texts were cut to fit
    };
    virtual ~TicketPaper() = default;
    // The texts as this paper puts them down: each cut to its field as the
    // page will cut it, so that the code signs what the paper shows.
    virtual QStringList asPrinted(const QList<TicketPrint::Placed> &texts) const = 0;
    // One page named `document` (the printer's queue shows it).
    virtual Outcome print(const QString &document, const QList<TicketPrint::Placed> &texts,
                          const std::optional<Code> &code) = 0;
};

// 打印 and 预览 of a stored ticket, each one step that says what came of it;
// the window only puts the outcome into words.
namespace TicketPrinting {

enum class Printed {
    Printed,            // on paper, and in the print journal
    Shortened,          // the same, with texts cut to fit their fields (shortened)
    WithoutCode,        // on paper and journalled, but without the code the plant prints (codeProblem)
    Refused,            // not printed: which copy this is could not be read or journalled (detail)
    SettingsUnreadable, // not printed: the print offsets could not be read (detail)
    Failed,             // not printed: the printer failed (detail)
};
// Why a ticket printed without its code.
enum class CodeProblem {
    None,
    TooLong,        // the signed text is more than a code of the highest version holds
    SecretUnusable, // the plant's key cannot be used on this PC (codeDetail)
    KeyUnreadable,  // the store's keys or the ticket's order could not be read (codeDetail)
    NotSignable,    // the ticket's fields cannot be signed, or the encoder gave up (codeDetail)
};
struct PrintResult {
    Printed outcome = Printed::Failed;
    QString detail;
    QString fallback;      // the default printer stood in (TicketPaper::Outcome)
    QStringList shortened; // for a page printed: the fields cut
    int copy = 0;          // the copy journalled (1 the first print)
    CodeProblem codeProblem = CodeProblem::None;
    QString codeDetail;
    QString code; // the signed text the code holds; empty when none was printed
};
// Puts a stored ticket on paper as its next copy (a copy carries its mark,
// TicketHistory::ReprintMark, at the stored mark place), at the stored
// offsets, with its code at the code's place when the plant prints one, and
// journals the print as one of `version` by `user`. A copy printed without
// knowing which one it is could pass for the first print: without the
// journal nothing is printed. The print is journalled under its copy number
// before the page goes out, with the text its code signs for that number:
// when another PC journals the same copy first, the next number is taken and
// signed anew, so that the mark and the code always carry the number the
// journal holds. A page the printer refused is taken out of the journal.
PrintResult Print(const Connection &conn, const Ticket &ticket, int version, const QString &user,
                  TicketPaper &paper);

enum class Previewed {
    Ready,              // offsets (and the mark of a copy) read
    MarkUnknown,        // offsets read; which copy this is, or where its mark goes, not (detail)
    SettingsUnreadable, // the print offsets could not be read (detail): nothing to preview
};
struct PreviewResult {
    Previewed outcome = Previewed::SettingsUnreadable;
    QString detail;
    TicketSettings::PrintOffsets offsets;
    QString mark; // the copy's mark; empty for the first print
    TicketSettings::MarkPlace markPlace;
    TicketSettings::CodePlace codePlace; // printed: the preview shows a code there
};
// What the preview of a stored ticket shows beside its texts.
PreviewResult Preview(const Connection &conn, const Ticket &ticket);

// What the code of a preview holds: a plain note, never a signed ticket, so
// that a picture of the preview is no ticket anyone can check as printed.
QString PreviewCodeText();
// The code a page shows for the content, at the place (shifted by the
// offsets); nothing when the content does not fit a code.
std::optional<TicketPaper::Code> PlaceCode(const QString &content, const TicketSettings::CodePlace &place,
                                           const TicketSettings::PrintOffsets &offsets);

} // namespace TicketPrinting
