#pragma once

#include "store/DataStore.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The two settings of the ticket window, kept in ComSet: the company name a
// new ticket starts with ("company") and the print offsets ("print").
namespace TicketSettings {

// The number value of a text: blanks, tabs and line feeds anywhere are
// ignored, then the longest start that reads as a decimal number (sign,
// digits, point, digits, exponent) is taken; otherwise 0.
double NumberValue(const QString &text);
// How long the longest start of a text (blanks already taken out) is that
// reads as a decimal number by that rule; 0 when there is none. The number
// is the value of that start.
qsizetype NumberLength(QStringView compact);
// A number in its shortest form: 25, 12.5, -3.
QString NumberText(double value);

// The stored company name, or empty text. Throws DbError.
QString CompanyName(const Connection &conn);
// Stores the name exactly as typed, creating the row on the first save. Throws DbError.
void SaveCompanyName(const Connection &conn, const QString &name);

struct PrintOffsets {
    float vertical = 25;  // millimetres down
    float horizontal = 0; // millimetres to the right
};
// The offsets printing uses; 25 and 0 while none are stored. Throws DbError.
PrintOffsets ReadPrintOffsets(const Connection &conn);
// The offsets two texts stand for, by the number rule.
PrintOffsets OffsetsOf(const QString &verticalText, const QString &horizontalText);

// What the offset dialog shows: the stored values in their shortest form, or
// "25" and "0". Throws DbError.
struct OffsetTexts {
    QString vertical;
    QString horizontal;
};
OffsetTexts PrintOffsetTexts(const Connection &conn);
// Stores the number values of the typed texts, creating the row on the first
// save. Throws DbError.
void SavePrintOffsets(const Connection &conn, const QString &verticalText, const QString &horizontalText);

// Where a reprint carries its mark ("补打 第2次 …"): millimetres down and
// across from the first place (where the company name prints), so that the
// print offsets move it with the texts. The default falls below the form's
// last row, under the customer's signature box, which is empty paper.
struct MarkPlace {
    float down = 92;
    float across = 118;
};
// The stored place, or the default. Throws DbError.
MarkPlace ReadMarkPlace(const Connection &conn);
// The place two texts stand for, by the number rule.
MarkPlace MarkPlaceOf(const QString &downText, const QString &acrossText);
// What the print settings dialog shows: the stored place in its shortest
// form, or the default. Throws DbError.
OffsetTexts MarkPlaceTexts(const Connection &conn);
// Stores the number values of the typed texts (ComSet "reprint"). Throws DbError.
void SaveMarkPlace(const Connection &conn, const QString &downText, const QString &acrossText);

// Where the ticket's code (a QR code that a phone reads and checks, signed
// with the plant's key) prints: its top left corner in millimetres down and
// across from the first place, as the reprint mark's, and its side. Off until
// the plant sets it, since its printed form has no place for it yet; a store
// without the setting does not print it.
inline constexpr double SmallestCodeSide = 25; // a phone reads a code of this side at arm's length
struct CodePlace {
    bool printed = false;
    float down = 96;
    float across = 150;
    float side = 30;
};
// The stored place (ComSet "code": CSN down, CTel across; "codeside": CSN
// the side, CTel "1" when printed), or the default, off. Throws DbError.
CodePlace ReadCodePlace(const Connection &conn);
// What the print settings dialog shows: the stored place in its shortest
// form, or the default. Throws DbError.
struct CodePlaceTexts {
    bool printed = false;
    QString down;
    QString across;
    QString side;
};
CodePlaceTexts CodePlaceTextsOf(const Connection &conn);
// The place typed texts stand for, by the number rule.
CodePlace CodePlaceOf(bool printed, const QString &downText, const QString &acrossText,
                      const QString &sideText);
// Stores the place and whether the code prints, both rows in one transaction. Throws DbError.
void SaveCodePlace(const Connection &conn, const CodePlaceTexts &typed);

// What the offset dialog accepts: a plain number of millimetres ("25",
// "12.5", "-3"; blanks are ignored, a trailing "mm" may follow), no
// exponent, no hexadecimal, not empty. None for anything else.
std::optional<double> PlainOffset(const QString &text);

// A text the ticket prints, as the check of the places sees it: the room it
// may take, in millimetres from its place (its field, or the width of the
// longest mark; one printed line high). Its place is the first place shifted
// by the offsets and, for a text with a place of its own (the reprint mark),
// by that place too. A text is whole when its room lies inside the printer's
// drawing area: the printer puts no ink outside it, and the preview cuts
// there too.
inline constexpr double OffsetLineRoom = 5; // one printed line
inline constexpr double MarkWidth = 66;     // "补打 第9999次 yyyy-MM-dd hh:mm" at the texts' size
struct PrintedBox {
    QRectF room;   // from the first place before the offsets, or from its own place
    int place = 0; // the typed place that moves it besides the offsets (TypedPlace); 0: none
};

// The places typed in the print settings: [0] the offsets, then each text's
// place of its own ([1] the reprint mark's, [2] the code's when it prints),
// each down and across.
struct TypedPlace {
    QString texts[2];
    bool changed = false; // a place of its own typed since the dialog opened
};

// Why typed places cannot be saved. NoRoom: no number in that box keeps
// every text whole (the printer's drawing area is smaller than the ticket).
// TooSmall: a code's side under SmallestCodeSide.
enum class OffsetProblem { None, Empty, NotANumber, OutOfRange, NoRoom, TooSmall };
// Whether a typed side of the code is one the code may print at: a plain
// number (PlainOffset) of SmallestCodeSide millimetres or more.
OffsetProblem CheckCodeSide(const QString &sideText);
struct OffsetRange {
    double lowest = 0;
    double highest = 0;
    bool empty() const { return lowest > highest; }
};
struct PlaceCheck {
    OffsetProblem problem = OffsetProblem::None;
    int place = -1;      // which of the typed places
    int box = -1;        // 0 down, 1 across
    OffsetRange range;   // whole millimetres that box may hold, the other boxes as typed
    int narrowedBy = -1; // the place of its own, left as it was, that narrowed the range
};
// Plain numbers (PlainOffset) that keep every box whole on a drawing area of
// that size, the places rounded as they print. A changed place is checked
// against the others as typed; the offsets also leave room for the texts
// whose own place was left as it was, so that a change of either kind of
// box is checked against every printed text. The form of every box is
// checked before any range.
PlaceCheck CheckPlaces(const QList<TypedPlace> &places, const QList<PrintedBox> &boxes,
                       const QSizeF &drawingAreaMm);

// The printer this workstation prints tickets on: a printer's name, or empty
// text for the default printer. Printer names belong to one computer, so the
// choice is kept in the per-user settings beside the main window's placement
// (section "Settings", key "TicketPrinter"), never in the shared store.
QString TicketPrinterName();
// False when the settings could not be written.
bool SaveTicketPrinterName(const QString &name);

} // namespace TicketSettings
