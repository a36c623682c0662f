#pragma once

#include "tickets/TicketSettings.h"

#include <QDate>
#include <QList>
#include <QString>

class TicketForm;

// Where the texts of a printed ticket go: 25 texts at fixed places in
// millimetres from the top left corner of the printer's drawing area,
// shifted by the print offsets.
namespace TicketPrint {

struct Placed {
    QString text;
    double y = 0; // millimetres down, before rounding
    double x = 0; // millimetres to the right, before rounding
};

// A place rounded to whole millimetres, halves to the even number.
double RoundHalfEven(double millimetres);

// The texts of the shown ticket, in printing order, at V + dy and H + dx.
QList<Placed> Layout(const TicketForm &form, const TicketSettings::PrintOffsets &offsets);

// Millimetres to twips (1440 per inch).
double MillimetresToTwips(double millimetres);

} // namespace TicketPrint
