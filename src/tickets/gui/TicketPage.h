#pragma once

#include "tickets/TicketPrint.h"
#include "tickets/TicketPrinting.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <memory>

class QPainter;
class QPrinter;
class QSvgRenderer;

// The ticket on its paper, as the preview shows it: the picture of the blank
// pre-printed form, and the texts where the printer puts them.
namespace TicketPage {

// Where a printer draws on its paper, in millimetres.
struct Paper {
    QSizeF size{210, 297};
    QRectF drawingArea{0, 0, 210, 297}; // the origin of the printed places
};
// The paper and drawing area of a printer (its margins, its orientation).
Paper paperOf(const QPrinter &printer);

// The picture of the blank form at its real size: an SVG whose width and
// height are given in millimetres (or cm, in, pt), or a PNG whose
// resolution is recorded in the file (a scan).
class FormPicture {
public:
    // The home's rpt/TicketForm.png (a plant's own scan) when there is a
    // readable one, otherwise rpt/TicketForm.svg (the drawing the program
    // ships). Null when neither can be read.
    static FormPicture fromHome();
    // Null when the file is missing, unreadable or does not say its size, or
    // when that size is none a form has (under 50 mm or over 2 m a side).
    static FormPicture load(const QString &file);

    bool isNull() const { return size_.isEmpty(); }
    QSizeF sizeMm() const { return size_; }
    QString file() const { return file_; }
    // Paints the picture over the rectangle (device units).
    void paint(QPainter &painter, const QRectF &target) const;

private:
    QString file_;
    QSizeF size_;
    std::shared_ptr<QSvgRenderer> svg_;
    QImage image_;
};

// The page the preview shows: the form's size when there is a picture of
// it, otherwise the printer's paper.
QSizeF pageSize(const Paper &paper, const FormPicture &form);

// Paints the preview page in the device's own units: white paper, the form
// picture at its top left corner, the printer's drawing area outlined, and
// the texts drawn by the printing routine from the drawing area's corner,
// cut where the printer cannot draw.
// The code, when given, is painted at its place by the printing routine too.
void paint(QPainter &painter, const Paper &paper, const FormPicture &form,
           const QList<TicketPrint::Placed> &texts,
           const std::optional<TicketPaper::Code> &code = std::nullopt);

} // namespace TicketPage
