#pragma once

#include "tickets/TicketPrint.h"
#include "tickets/TicketPrinting.h"

#include <QString>

#include <memory>

class QPainter;
class QPrinter;

// Puts tickets on paper: the shown ticket and the calibration page, on the
// ticket printer of this workstation. The texts are drawn by one routine
// (PaintTexts) on the printer, the preview and the calibration page alike.
namespace TicketPrinter {

// The ticket printer chosen (a printer's name; empty text: the default
// printer), ready for painting. A chosen printer that is no longer installed
// gives the default printer, with the warning to show in *fallback. Null
// with a Chinese explanation when there is no printer to use.
std::unique_ptr<QPrinter> Acquire(const QString &chosen, QString *error, QString *fallback);

// Prints the calibration page for the offsets typed (by the number rule) on
// the printer chosen. False with a Chinese explanation when nothing could be
// printed; *fallback is set when the default printer stood in for a chosen
// printer that has gone away.
// The reprint mark's place is marked too, and the code's when it prints.
bool PrintCalibration(const QString &verticalText, const QString &horizontalText, const QString &chosen,
                      QString *error, QString *fallback = nullptr,
                      const TicketSettings::MarkPlace &mark = TicketSettings::MarkPlace(),
                      const TicketSettings::CodePlace &code = TicketSettings::CodePlace());

// Prints one text with its top left corner `down` and `across` millimetres
// from the painter's origin, each rounded to whole millimetres with halves
// to even, in a Song face of that many points, not bold.
void PrintText(QPainter &painter, double down, double across, const QString &text, double points);

// A ticket's texts print at 12 points; one wider than its field is drawn
// smaller, down to MinimumPoints, and what still does not fit is cut with
// "…". Widths are measured on one reference device, so that the preview and
// every printer decide alike.
inline constexpr double TextPoints = 12;
inline constexpr double MinimumPoints = 8;
struct Fitted {
    QString text;
    double points = TextPoints;
    bool cut = false; // ends with "…": not all of it is on the paper
};
Fitted Fit(const QString &text, double widthMm);
// The captions of the fields whose texts are cut, in printing order (a text
// drawn smaller is still whole on the paper).
QStringList ShortenedFields(const QList<TicketPrint::Placed> &texts);
// What the clerk is told about them, after printing or in the preview.
QString ShortenedNote(const QStringList &captions, bool printed);

// The texts at their places, as a ticket prints them, from the painter's
// origin (the printer's drawing area) in the device's own units; each fitted
// to its field.
void PaintTexts(QPainter &painter, const QList<TicketPrint::Placed> &texts);
// The texts each as PaintTexts puts it down (cut to its field).
QStringList AsPrinted(const QList<TicketPrint::Placed> &texts);
// The ticket's code at its place, from the painter's origin as the texts.
void PaintCode(QPainter &painter, const TicketPaper::Code &code);

// The calibration page on a drawing area of that size: millimetre rulers
// along its top and left edges, a small cross at each of the 25 places with
// its number printed as a ticket's text is, a cross with "补打" where a
// reprint carries its mark, the square the code takes with "二维码" in it
// when the code prints, and a key to the numbers.
void PaintCalibration(QPainter &painter, const TicketSettings::PrintOffsets &offsets,
                      const QSizeF &drawingAreaMm, const QString &heading,
                      const TicketSettings::MarkPlace &mark = TicketSettings::MarkPlace(),
                      const TicketSettings::CodePlace &code = TicketSettings::CodePlace());

} // namespace TicketPrinter

// The ticket printer of this workstation (TicketSettings::TicketPrinterName,
// or the default printer) as the paper of the print step: a page it refused
// or that was cancelled is not printed.
class TicketPrinterPaper : public TicketPaper {
public:
    QStringList asPrinted(const QList<TicketPrint::Placed> &texts) const override;
    Outcome print(const QString &document, const QList<TicketPrint::Placed> &texts,
                  const std::optional<Code> &code) override;
};
