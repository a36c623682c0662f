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

// What the offset dialog accepts: a plain number of millimetres ("25",
// "12.5", "-3"; blanks are ignored, a trailing "mm" may follow), no
// exponent, no hexadecimal, not empty. None for anything else.
std::optional<double> PlainOffset(const QString &text);

// The offsets that keep the printed places on the paper: every text's top
// left corner on the sheet, the last row and column at least one printed
// line (OffsetLineRoom) inside its bottom and right edges. The offsets count
// from the printer's drawing area, so an offset down to minus its margin is
// still on the paper. Whole millimetres.
inline constexpr double OffsetLineRoom = 5;
struct OffsetRange {
    double lowest = 0;
    double highest = 0;
};
struct OffsetLimits {
    OffsetRange vertical;
    OffsetRange horizontal;
};
OffsetLimits LimitsOn(const QSizeF &paperMm, const QRectF &drawingAreaMm);
// How far the mark may go, given the offsets in use: its corner on the
// sheet, a line of room below it and the width of a mark (MarkWidth) to its
// right. Whole millimetres, counted as the mark's place is.
inline constexpr double MarkWidth = 60;
OffsetLimits MarkLimitsOn(const QSizeF &paperMm, const QRectF &drawingAreaMm, const PrintOffsets &offsets);

// Why typed offsets cannot be saved; box 0 is the vertical offset, 1 the horizontal.
enum class OffsetProblem { None, Empty, NotANumber, OutOfRange };
struct OffsetCheck {
    OffsetProblem problem = OffsetProblem::None;
    int box = -1;
    OffsetRange range; // the range of that box
};
OffsetCheck CheckOffsets(const QString &verticalText, const QString &horizontalText,
                         const OffsetLimits &limits);

// The printer this workstation prints tickets on: a printer's name, or empty
// text for the default printer. Printer names belong to one computer, so the
// choice is kept in the per-user settings beside the main window's placement
// (section "Settings", key "TicketPrinter"), never in the shared store.
QString TicketPrinterName();
// False when the settings could not be written.
bool SaveTicketPrinterName(const QString &name);

} // namespace TicketSettings
