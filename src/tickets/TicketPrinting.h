#pragma once

#include "tickets/TicketPrint.h"
#include "tickets/TicketSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;
struct Ticket;

// The ticket printer as the steps below see it: one page with the texts at
// their places. The windows put it on this workstation's ticket printer
// (TicketPrinterPaper); a test on a paper of its own.
class TicketPaper {
public:
    struct Outcome {
        bool printed = false;  // the page reached the printer
        QString printer;       // its name ("默认打印机" when it has none)
        QString fallback;      // why the default printer stood in for the one chosen; empty when none did
        QString failure;       // why nothing was printed
        QStringList shortened; // the captions of the fields whose texts were cut to fit
    };
    virtual ~TicketPaper() = default;
    // One page named `document` (the printer's queue shows it).
    virtual Outcome print(const QString &document, const QList<TicketPrint::Placed> &texts) = 0;
};

// 打印 and 预览 of a stored ticket, each one step that says what came of it;
// the window only puts the outcome into words.
namespace TicketPrinting {

enum class Printed {
    Printed,            // on paper, and in the print journal
    Shortened,          // the same, with texts cut to fit their fields (shortened)
    NotRecorded,        // on paper, but the print journal did not take it (detail)
    Refused,            // not printed: which copy this is could not be read (detail)
    SettingsUnreadable, // not printed: the print offsets could not be read (detail)
    Failed,             // not printed: the printer failed (detail)
};
struct PrintResult {
    Printed outcome = Printed::Failed;
    QString detail;
    QString fallback;      // the default printer stood in (TicketPaper::Outcome)
    QStringList shortened; // for a page printed: the fields cut
    int copy = 0;          // the copy journalled (1 the first print)
};
// Puts a stored ticket on paper as its next copy (a copy carries its mark,
// TicketHistory::ReprintMark, at the stored mark place), at the stored
// offsets, and journals the print as one of `version` by `user`. A copy
// printed without knowing which one it is could pass for the first print:
// without the journal nothing is printed.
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
};
// What the preview of a stored ticket shows beside its texts.
PreviewResult Preview(const Connection &conn, const Ticket &ticket);

} // namespace TicketPrinting
