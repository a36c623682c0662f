#pragma once

#include "signing/TicketCode.h"

#include <QImage>
#include <QPointF>

class QPainter;

// Draws a ticket's code on paper, in the preview or in a picture.
namespace TicketCodePainter {

// Paints the code with its quiet zone, white, into the square of side sideMm
// (TicketCode::SmallestSideMm at least; a smaller side is taken as that)
// whose top left corner is topLeftMm, in millimetres from the top left
// corner of the painter's device. The edges of the modules fall on whole dots
// of the device, so that every module is dark or light throughout.
void Paint(QPainter &painter, const TicketCode::Matrix &matrix, const QPointF &topLeftMm, double sideMm);

// The code alone as a picture of sideMm at dpi dots per inch (its resolution
// recorded), white around it.
QImage Picture(const TicketCode::Matrix &matrix, double sideMm, int dpi);

} // namespace TicketCodePainter
