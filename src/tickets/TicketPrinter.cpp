/*
 * Draws one ticket page: the stored offsets come first, then a printer is acquired, and the texts
 * TicketPrint lays out from the form go to the painter one by one through PrintSTR. A failure at
 * any of these steps ends the job with false and leaves its explanation in `error`.
 */
#include "tickets/TicketPrinter.h"

#include "foundation/DataStore.h"
#include "foundation/Seams.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketPrint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <cmath>

void TicketPrinter::PrintSTR(QPainter &painter, double intY, double intX, const QString &text,
                             const float &pSize, const float &Top, const float &left) {
    const double x = TicketPrint::RoundHalfEven(intX + left);
    const double y = TicketPrint::RoundHalfEven(intY + Top);
    if (text.isEmpty() || std::abs(x) > 10000 || std::abs(y) > 10000)
        return; // nothing visible
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(pSize);
    font.setBold(false);
    painter.setFont(font);
    // Twips to the device's own units.
    const QPaintDevice *device = painter.device();
    // At 600 dpi, 25 mm becomes about 1417.3 twips and then about 590.6 device units; the two axes
    // are scaled apart because a printer's resolutions may differ.
    const double px = TicketPrint::MillimetresToTwips(x) * device->logicalDpiX() / 1440.0;
    const double py = TicketPrint::MillimetresToTwips(y) * device->logicalDpiY() / 1440.0;
    // The text's top left corner is at the place.
    const QFontMetricsF metrics(font, device);
    // drawText takes the baseline, so the ascent is added to bring the top of the text to the
    // place.
    painter.drawText(QPointF(px, py + metrics.ascent()), text);
}

bool TicketPrinter::PrintTicket(const TicketForm &form, QString *error) {
    TicketSettings::PrintOffsets offsets;
    try {
        offsets = TicketSettings::ReadPrintOffsets();
    } catch (const DbError &e) {
        *error = QStringLiteral("无法读取打印位移：\n") + e.description();
        return false;
    }
    std::unique_ptr<QPrinter> printer = PrinterSeam::acquire(error);
    if (!printer)
        return false;
    printer->setDocName(QStringLiteral("送货单 ") + form.text(0));
    printer->setFullPage(false);
    QPainter painter;
    if (!painter.begin(printer.get())) {
        *error = QStringLiteral("打印机无法开始打印，请检查打印机是否已连接并开启。");
        return false;
    }
    // Both stay 0 because Layout has already added the offsets; giving them here as well would
    // shift the page twice.
    const float size = 12, top = 0, left = 0;
    for (const TicketPrint::Placed &p : TicketPrint::Layout(form, offsets))
        PrintSTR(painter, p.y, p.x, p.text, size, top, left);
    if (!painter.end() || printer->printerState() == QPrinter::Error) {
        *error = QStringLiteral("打印机报告了错误，送货单可能没有打印出来，请检查打印机。");
        return false;
    }
    return true;
}
