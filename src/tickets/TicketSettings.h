#pragma once

#include <QString>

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
QString CompanyName();
// Stores the name exactly as typed, creating the row on the first save. Throws DbError.
void SaveCompanyName(const QString &name);

struct PrintOffsets {
    float vertical = 25;  // millimetres down
    float horizontal = 0; // millimetres to the right
};
// The offsets printing uses; 25 and 0 while none are stored. Throws DbError.
PrintOffsets ReadPrintOffsets();
// The offsets two texts stand for, by the number rule.
PrintOffsets OffsetsOf(const QString &verticalText, const QString &horizontalText);

// What the offset dialog shows: the stored values in their shortest form, or
// "25" and "0". Throws DbError.
struct OffsetTexts {
    QString vertical;
    QString horizontal;
};
OffsetTexts PrintOffsetTexts();
// Stores the number values of the typed texts, creating the row on the first
// save. Throws DbError.
void SavePrintOffsets(const QString &verticalText, const QString &horizontalText);

// The printer this workstation prints tickets on: a printer's name, or empty
// text for the default printer. Printer names belong to one computer, so the
// choice is kept in the per-user settings beside the main window's placement
// (section "Settings", key "TicketPrinter"), never in the shared store.
QString TicketPrinterName();
// False when the settings could not be written.
bool SaveTicketPrinterName(const QString &name);

} // namespace TicketSettings
