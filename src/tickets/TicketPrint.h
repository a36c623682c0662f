#pragma once

#include "tickets/Ticket.h"
#include "tickets/TicketFields.h"
#include "tickets/TicketSettings.h"

#include <QDate>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

// Where the texts of a printed ticket go: 25 texts at fixed places in
// millimetres from the top left corner of the printer's drawing area
// (TicketFields: each field's print place), shifted by the print offsets. The printer, the preview and the
// calibration page all take their places from here.
namespace TicketPrint {

// The printed fields of TicketFields, in the table's order.
inline constexpr int PlaceCount = [] {
    int n = 0;
    for (const TicketField &f : TicketFields::All)
        n += f.printed.isPrinted();
    return n;
}();

struct Placed {
    QString text;
    double y = 0;     // millimetres down, before rounding
    double x = 0;     // millimetres to the right, before rounding
    double width = 0; // millimetres the text may take before the next field; 0: no limit
};

// A place rounded to whole millimetres, halves to the even number.
double RoundHalfEven(double millimetres);

// The 25 texts of a ticket in printing order: the company, the production
// date as yyyymmdd, then the body from the concrete grade on (txt(2) ..
// txt(24) of the window).
QStringList Texts(const Ticket &ticket);
// The ticket as its paper shows it: each printed field's text replaced by
// the text in printing order as the page put it down (cut to its field); the
// fields not printed as they are.
Ticket AsPrinted(const Ticket &ticket, const QStringList &printedTexts);
// Texts given in printing order (missing ones empty) at V + dy and H + dx.
QList<Placed> Layout(const QStringList &texts, const TicketSettings::PrintOffsets &offsets);
// The texts of a ticket at their places.
QList<Placed> Layout(const Ticket &ticket, const TicketSettings::PrintOffsets &offsets);
// The places themselves, each carrying its number "1" .. "25" (the
// calibration page).
QList<Placed> Marks(const TicketSettings::PrintOffsets &offsets);
// How wide the field of a place (0-based) is on the form, from the text's
// corner to just before its box's right line, in millimetres.
double FieldWidth(int place);
// The caption of the box printed at a place (0-based), as the window shows it.
QString PlaceCaption(int place);
// A made-up ticket in printing order, for showing the places when the
// window shows none; the date is the one given.
QStringList SampleTexts(const QDate &date);

// A reprint's mark at its place, shifted by the offsets as the texts are;
// drawn at the texts' size, never shortened.
Placed Mark(const QString &text, const TicketSettings::MarkPlace &place,
            const TicketSettings::PrintOffsets &offsets);

// What each printed text may take on the paper, for the check of the print
// settings: the 25 fields, each as wide as the field its text is fitted to,
// and a copy's mark, which the mark's place moves (the typed place 1).
// The ticket's code, when it prints (a side given), is one more box: a square
// of that side that the code's place moves (the typed place 2).
QList<TicketSettings::PrintedBox> PrintedBoxes(std::optional<double> codeSide = std::nullopt);

// Where the code's top left corner prints, in millimetres from the drawing
// area's corner: its place shifted by the offsets, rounded to whole
// millimetres as the texts are (the check of the places counts on it).
QPointF CodeCorner(const TicketSettings::CodePlace &place, const TicketSettings::PrintOffsets &offsets);

// Millimetres to twips (1440 per inch).
double MillimetresToTwips(double millimetres);

} // namespace TicketPrint
