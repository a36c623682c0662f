/*
 * Turns a module matrix into black rectangles on a white square, measured in the dots of the
 * device painted on. Paint converts millimetres through the logical resolution of the painter's
 * device. Picture makes an image that carries the wanted resolution and passes it to Paint with
 * its corner as the origin, so that resolution has to be set before the painter opens on the
 * image.
 */
#include "signing/gui/TicketCodePainter.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

void TicketCodePainter::Paint(QPainter &painter, const TicketCode::Matrix &matrix, const QPointF &topLeftMm,
                              double sideMm) {
    if (matrix.size <= 0)
        return;
    sideMm = std::max(sideMm, TicketCode::SmallestSideMm);
    const QPaintDevice *device = painter.device();
    const double dotsPerMmX = device->logicalDpiX() / 25.4, dotsPerMmY = device->logicalDpiY() / 25.4;
    const int modules = matrix.size + 2 * TicketCode::QuietModules;
    const double x0 = topLeftMm.x() * dotsPerMmX, y0 = topLeftMm.y() * dotsPerMmY;
    // A code of 69 modules spans 77 with the quiet zone; 25 mm at 300 dpi are 295.3 dots, so a
    // step is about 3.83 dots.
    const double stepX = sideMm * dotsPerMmX / modules, stepY = sideMm * dotsPerMmY / modules;
    // The edge before module i (of the quiet zone's count), on a whole dot.
    const auto edgeX = [&](int i) {
        // Each edge is rounded from the origin instead of adding up a rounded step, so the error
        // never grows and neighbours share an edge without a gap; at 3.83 dots a step, modules
        // come out 3 or 4 dots wide.
        return std::round(x0 + i * stepX);
    };
    const auto edgeY = [&](int i) {
        return std::round(y0 + i * stepY);
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRectF(QPointF(edgeX(0), edgeY(0)), QPointF(edgeX(modules), edgeY(modules))), Qt::white);
    painter.setBrush(Qt::black);
    for (int y = 0; y < matrix.size; ++y) {
        const double top = edgeY(y + TicketCode::QuietModules),
                     bottom = edgeY(y + TicketCode::QuietModules + 1);
        // A row's dark runs as one rectangle each.
        for (int x = 0; x < matrix.size;) {
            if (!matrix.at(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < matrix.size && matrix.at(end, y))
                ++end;
            painter.drawRect(QRectF(QPointF(edgeX(x + TicketCode::QuietModules), top),
                                    QPointF(edgeX(end + TicketCode::QuietModules), bottom)));
            x = end;
        }
    }
    painter.restore();
}

QImage TicketCodePainter::Picture(const TicketCode::Matrix &matrix, double sideMm, int dpi) {
    sideMm = std::max(sideMm, TicketCode::SmallestSideMm);
    const int side = int(std::ceil(sideMm * dpi / 25.4));
    QImage image(side, side, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter, matrix, QPointF(0, 0), sideMm);
    return image;
}
