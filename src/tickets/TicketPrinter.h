#pragma once

#include <QString>

class QPainter;
class TicketForm;

// Prints the ticket the window shows on one page of the default printer.
namespace TicketPrinter {

// False with a Chinese explanation when nothing could be printed.
bool PrintTicket(const TicketForm &form, QString *error);

// Prints one text with its top left corner at (intX + left, intY + Top)
// millimetres, each rounded to whole millimetres with halves to even, in a
// pSize point Song face, not bold.
void PrintSTR(QPainter &painter, double intY, double intX, const QString &text, const float &pSize,
              const float &Top, const float &left);

} // namespace TicketPrinter
