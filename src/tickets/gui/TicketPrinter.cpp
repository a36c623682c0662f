/*
 * Puts tickets and the calibration page on paper, and tells beforehand what the paper will show. A
 * print run gets a printer from Acquire, then printPage opens a painter on it and hands that to a
 * callback; the callback's PaintTexts sizes a text with Fit and places it with PrintText. Fit
 * measures on a fixed in-memory device, so AsPrinted and ShortenedFields, which have no painter,
 * reach the same result as the painting. Places stay in millimetres from the painter's origin
 * until they are drawn. Failures come back as Chinese text through the error pointer or the
 * Outcome.
 */
#include "tickets/gui/TicketPrinter.h"

#include "signing/gui/TicketCodePainter.h"
#include "tickets/gui/TicketPage.h"
#include "widgets/Seams.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <functional>

namespace {

constexpr double farOff = 10000; // millimetres: nothing placed this far off the page is visible

// Fit measures with this font and PrintText draws with it. A face or weight changed for just one
// of them would let fitted texts overrun their fields.
QFont songFont(double points) {
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(points);
    font.setBold(false);
    return font;
}

// One page on the printer, painted from the drawing area's corner.
bool printPage(QPrinter &printer, const QString &what, const QString &docName,
               const std::function<void(QPainter &)> &paint, QString *error) {
    printer.setDocName(docName);
    // The painter's origin is then the corner of the printable area, not of the sheet. With full
    // page on, everything would shift by the printer's margins.
    printer.setFullPage(false);
    QPainter painter;
    // The error pointer is written without a null check here and below, so callers must pass a
    // real string.
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("打印机无法开始打印，请检查打印机是否已连接并开启。");
        return false;
    }
    paint(painter);
    // Ended by hand, not by the destructor, because the result of end() and the printer's state
    // after it decide what is reported.
    const bool ended = painter.end();
    // Tested before the general failure, so that a cancelled job gets its own message even when
    // end() returned false as well.
    if (printer.printerState() == QPrinter::Aborted) {
        *error = QStringLiteral("打印已取消，%1没有打印。").arg(what);
        return false;
    }
    if (!ended || printer.printerState() == QPrinter::Error) {
        *error = QStringLiteral("打印机报告了错误，%1可能没有打印出来，请检查打印机。").arg(what);
        return false;
    }
    return true;
}

} // namespace

// An empty choice goes straight to the default printer. A chosen name must be installed and also
// be acquired; if either step fails, the default printer is tried. The fallback text is written
// only when the default printer stands in, and its pointer may be null, unlike the error pointer.
std::unique_ptr<QPrinter> TicketPrinter::Acquire(const QString &chosen, QString *error, QString *fallback) {
    if (chosen.isEmpty())
        return PrinterSeam::acquire(error);
    if (PrinterSeam::printerNames().contains(chosen)) {
        // Why the chosen printer could not be had is dropped: the default printer comes next, and
        // a message left in *error would look like a failure although a printer is returned.
        QString ignored;
        if (std::unique_ptr<QPrinter> printer = PrinterSeam::acquireNamed(chosen, &ignored))
            return printer;
    }
    std::unique_ptr<QPrinter> printer = PrinterSeam::acquire(error);
    // With no printer at all, the chosen name is put in front of whatever the second attempt left
    // in *error.
    if (!printer)
        *error = QStringLiteral("没有找到送货单打印机“%1”。\n").arg(chosen) + *error;
    else if (fallback)
        *fallback = QStringLiteral("没有找到送货单打印机“%1”，已改用默认打印机。").arg(chosen);
    return printer;
}

// The place is rounded before it is tested and converted, so the crosses of the calibration page
// must round the same way to meet the text. A place of 12.5 mm goes to 12, one of 13.5 mm to 14.
void TicketPrinter::PrintText(QPainter &painter, double down, double across, const QString &text,
                              double points) {
    const double x = TicketPrint::RoundHalfEven(across);
    const double y = TicketPrint::RoundHalfEven(down);
    if (text.isEmpty() || std::abs(x) > farOff || std::abs(y) > farOff)
        return; // nothing visible
    const QFont font = songFont(points);
    painter.setFont(font);
    // Twips to the device's own units.
    const QPaintDevice *device = painter.device();
    // An inch has 1440 twips, so 720 twips on a device of 600 dots to the inch become 300 units.
    // Across and down are converted apart, since the two resolutions may differ.
    const double px = TicketPrint::MillimetresToTwips(x) * device->logicalDpiX() / 1440.0;
    const double py = TicketPrint::MillimetresToTwips(y) * device->logicalDpiY() / 1440.0;
    // The text's top left corner is at the place.
    const QFontMetricsF metrics(font, device);
    // drawText takes the baseline, so the ascent is added to bring the top of the text to the
    // place.
    painter.drawText(QPointF(px, py + metrics.ascent()), text);
}

// An empty text, or a width of zero or less, means no limit: the text comes back whole at
// TextPoints. Otherwise the full size is tried, then smaller sizes, and the text is cut last.
TicketPrinter::Fitted TicketPrinter::Fit(const QString &text, double widthMm) {
    if (text.isEmpty() || widthMm <= 0)
        return {text};
    // The reference device: 1200 dots to the inch.
    static const QImage reference = [] {
        // One pixel is enough, as nothing is painted on it; only its resolution counts for the
        // font metrics. The image is built on the first call and kept.
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(qRound(1200 / 0.0254));
        image.setDotsPerMeterY(qRound(1200 / 0.0254));
        return image;
    }();
    const auto widthAt = [&](double points, const QString &t) {
        // The advance is in dots of 1/1200 inch, so 600 dots give 12.7 mm.
        return QFontMetricsF(songFont(points), &reference).horizontalAdvance(t) * 25.4 / 1200;
    };
    // The first guess for a smaller size rests on width growing about in proportion to size,
    // rounded down to a half point. A text 50 mm wide at 12 points in a 40 mm field gives 9.6, so
    // 9.5 is tried first. In a 30 mm field the guess is 7, below the minimum, and the loop is
    // passed over.
    const double full = widthAt(TextPoints, text);
    if (full <= widthMm)
        return {text};
    // Smaller, in half points, as far as the minimum.
    double points = std::floor(TextPoints * widthMm / full * 2) / 2;
    while (points >= MinimumPoints) {
        // Measured again at the guessed size, because glyph widths need not scale exactly; each
        // miss costs another half point.
        if (widthAt(points, text) <= widthMm)
            return {text, points, false};
        points -= 0.5;
    }
    // Cut at the minimum size: as many characters as fit before "…".
    const QString ellipsis(QChar(0x2026));
    QString cut = text;
    // A character stored as a surrogate pair is removed whole, so no half of one is left before
    // the ellipsis. If the ellipsis alone is too wide, the loop still ends with an empty text and
    // "…" is returned.
    while (!cut.isEmpty() && widthAt(MinimumPoints, cut + ellipsis) > widthMm)
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
    return {cut + ellipsis, MinimumPoints, true};
}

// The index in the list is used as the place's number for its caption, so the list must hold the
// texts in place order; an extra entry in front would name the wrong fields.
QStringList TicketPrinter::ShortenedFields(const QList<TicketPrint::Placed> &texts) {
    QStringList captions;
    for (int i = 0; i < texts.size(); ++i) {
        if (Fit(texts[i].text, texts[i].width).cut)
            captions << TicketPrint::PlaceCaption(i);
    }
    return captions;
}

QString TicketPrinter::ShortenedNote(const QStringList &captions, bool printed) {
    return QStringLiteral("%1内容太长，缩到最小字号仍超出送货单上的格子，%2以“…”截断。")
        .arg(captions.join(QStringLiteral("、")),
             printed ? QStringLiteral("放不下的部分已") : QStringLiteral("打印时放不下的部分将"));
}

// Leaves the painter with a black pen and the last text's font. A caller that needs its own pen
// afterwards must save and restore the painter, as PaintCalibration does.
void TicketPrinter::PaintTexts(QPainter &painter, const QList<TicketPrint::Placed> &texts) {
    painter.setPen(Qt::black);
    for (const TicketPrint::Placed &p : texts) {
        const Fitted fitted = Fit(p.text, p.width);
        // PrintText takes down before across, hence y before x. Swapped arguments would still
        // compile.
        PrintText(painter, p.y, p.x, fitted.text, fitted.points);
    }
}

// Calls Fit with the same text and width as PaintTexts; the two must stay in step, or the texts
// reported would differ from those on the paper.
QStringList TicketPrinter::AsPrinted(const QList<TicketPrint::Placed> &texts) {
    QStringList printed;
    for (const TicketPrint::Placed &p : texts)
        printed << Fit(p.text, p.width).text;
    return printed;
}

// The corner is handed on unrounded, unlike the place of a text.
void TicketPrinter::PaintCode(QPainter &painter, const TicketPaper::Code &code) {
    if (std::abs(code.cornerMm.x()) > farOff || std::abs(code.cornerMm.y()) > farOff)
        return;
    TicketCodePainter::Paint(painter, code.matrix, code.cornerMm, code.sideMm);
}

// Draws from the top down: rulers, crosses with their numbers, the reprint mark, the code's
// square, then the key. The variable lowest follows the lowest thing marked, so that the key
// starts below it.
void TicketPrinter::PaintCalibration(QPainter &painter, const TicketSettings::PrintOffsets &offsets,
                                     const QSizeF &drawingAreaMm, const QString &heading,
                                     const TicketSettings::MarkPlace &mark,
                                     const TicketSettings::CodePlace &code) {
    const QPaintDevice *device = painter.device();
    const double sx = device->logicalDpiX() / 25.4; // device units to a millimetre
    const double sy = device->logicalDpiY() / 25.4;
    auto at = [&](double xMm, double yMm) {
        return QPointF(xMm * sx, yMm * sy);
    };
    auto textAt = [&](const QFont &font, double xMm, double yMm, const QString &text) {
        painter.setFont(font);
        painter.drawText(at(xMm, yMm) + QPointF(0, QFontMetricsF(font, device).ascent()), text);
    };
    painter.save();
    // The pen width is in device units: 0.15 mm is about 3.5 units at 600 dots to the inch. Flat
    // caps end a line exactly at its millimetre.
    painter.setPen(QPen(Qt::black, 0.15 * sx, Qt::SolidLine, Qt::FlatCap));

    // Millimetre rulers from the drawing area's corner, where the places count from.
    const QFont rulerFont = songFont(6);
    // Rulers run over whole millimetres that fit: a width of 209.9 mm gives a ruler to 209.
    const int across = static_cast<int>(std::floor(drawingAreaMm.width()));
    const int down = static_cast<int>(std::floor(drawingAreaMm.height()));
    auto tick = [](int mm) {
        // Tens get the longest tick, fives a middle one: 20 gives 5 mm, 25 gives 3 mm and 7 gives
        // 1.5 mm.
        return mm % 10 == 0 ? 5.0 : mm % 5 == 0 ? 3.0 : 1.5;
    };
    painter.drawLine(at(0, 0), at(across, 0));
    painter.drawLine(at(0, 0), at(0, down));
    for (int mm = 0; mm <= across; ++mm) {
        painter.drawLine(at(mm, 0), at(mm, tick(mm)));
        if (mm % 10 == 0 && mm > 0)
            textAt(rulerFont, mm + 0.4, 2.0, QString::number(mm));
    }
    for (int mm = 0; mm <= down; ++mm) {
        painter.drawLine(at(0, mm), at(tick(mm), mm));
        if (mm % 10 == 0 && mm > 0)
            textAt(rulerFont, 2.0, mm + 0.3, QString::number(mm));
    }

    // A cross at each place, centred where the text's top left corner goes,
    // and the place's number printed as its text would be.
    const QList<TicketPrint::Placed> marks = TicketPrint::Marks(offsets);
    // If no mark is on the page, this stays 0 and the heading goes 12 mm down.
    double lowest = 0;
    for (const TicketPrint::Placed &m : marks) {
        // Rounded as PrintText rounds, so that the cross stands at the corner of the number
        // printed there.
        const double x = TicketPrint::RoundHalfEven(m.x);
        const double y = TicketPrint::RoundHalfEven(m.y);
        if (std::abs(x) > farOff || std::abs(y) > farOff)
            continue;
        painter.drawLine(at(x - 2, y), at(x + 2, y));
        painter.drawLine(at(x, y - 2), at(x, y + 2));
        lowest = qMax(lowest, y);
    }
    PaintTexts(painter, marks);
    // Where a reprint's mark goes.
    const TicketPrint::Placed reprint = TicketPrint::Mark(QStringLiteral("补打"), mark, offsets);
    const double rx = TicketPrint::RoundHalfEven(reprint.x);
    const double ry = TicketPrint::RoundHalfEven(reprint.y);
    if (std::abs(rx) <= farOff && std::abs(ry) <= farOff) {
        painter.drawLine(at(rx - 2, ry), at(rx + 2, ry));
        painter.drawLine(at(rx, ry - 2), at(rx, ry + 2));
        PaintTexts(painter, {reprint});
        lowest = qMax(lowest, ry);
    }
    // Where the code goes: the square it fills, named.
    if (code.printed) {
        const QPointF corner = TicketPrint::CodeCorner(code, offsets);
        if (std::abs(corner.x()) <= farOff && std::abs(corner.y()) <= farOff) {
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(
                QRectF(at(corner.x(), corner.y()), at(corner.x() + code.side, corner.y() + code.side)));
            PaintTexts(painter, {{QStringLiteral("二维码"), corner.y() + 1, corner.x() + 1, 0}});
            // The heading starts 12 mm below lowest, so taking off 5 leaves 7 mm under the square.
            // A corner at 100 mm with a side of 30 gives 125; the square ends at 130 and the
            // heading starts at 137.
            lowest = qMax(lowest, corner.y() + code.side - 5);
        }
    }

    // Below the marks: what this page is, and what each number stands for.
    const QFont headFont = songFont(10.5);
    const QFont keyFont = songFont(9);
    const double left = 12;
    double top = lowest + 12;
    textAt(headFont, left, top, heading);
    top += 7;
    // Five captions to a row, 38 mm apart, with rows 5 mm apart. Index 7 falls in column 2 of row
    // 1, so 88 mm across and 5 mm under the first row, and is numbered 8 as on its cross.
    for (int i = 0; i < TicketPrint::PlaceCount; ++i)
        textAt(keyFont, left + (i % 5) * 38, top + (i / 5) * 5,
               QStringLiteral("%1．%2").arg(i + 1).arg(TicketPrint::PlaceCaption(i)));
    // The whole-number division rounds the rows up: 25 places give 29 / 5 = 5 rows, so this line
    // stands 25 mm below the first one.
    textAt(keyFont, left, top + (TicketPrint::PlaceCount + 4) / 5 * 5,
           QStringLiteral("补打：第二次起的打印在此印“补打 第N次”和打印时间"));
    if (code.printed)
        textAt(keyFont, left, top + (TicketPrint::PlaceCount + 4) / 5 * 5 + 5,
               QStringLiteral("二维码：方框内印本厂签名的送货单二维码（边长 %1 mm）")
                   .arg(TicketSettings::NumberText(code.side)));
    painter.restore();
}

bool TicketPrinter::PrintCalibration(const QString &verticalText, const QString &horizontalText,
                                     const QString &chosen, QString *error, QString *fallback,
                                     const TicketSettings::MarkPlace &mark,
                                     const TicketSettings::CodePlace &code) {
    // Kept locally because the heading needs it even when the caller passes no fallback pointer:
    // the page must name the printer it really came from.
    QString fell;
    std::unique_ptr<QPrinter> printer = Acquire(chosen, error, &fell);
    if (fallback)
        *fallback = fell;
    if (!printer)
        return false;
    // The offsets come from the texts passed in, so values not yet saved can be tried on paper.
    // The heading shows numbers read from the same two texts.
    const TicketSettings::PrintOffsets offsets = TicketSettings::OffsetsOf(verticalText, horizontalText);
    const QString heading =
        QStringLiteral("送货单打印校准页　垂直位移 %1 mm　水平位移 %2 mm　打印机：%3")
            .arg(TicketSettings::NumberText(TicketSettings::NumberValue(verticalText)),
                 TicketSettings::NumberText(TicketSettings::NumberValue(horizontalText)),
                 chosen.isEmpty() || !fell.isEmpty() ? QStringLiteral("默认打印机") : chosen);
    const QSizeF area = TicketPage::paperOf(*printer).drawingArea.size();
    return printPage(
        *printer, QStringLiteral("校准页"), QStringLiteral("送货单打印校准页"),
        [&](QPainter &painter) { PaintCalibration(painter, offsets, area, heading, mark, code); }, error);
}

QStringList TicketPrinterPaper::asPrinted(const QList<TicketPrint::Placed> &texts) const {
    return TicketPrinter::AsPrinted(texts);
}

TicketPaper::Outcome TicketPrinterPaper::print(const QString &document,
                                               const QList<TicketPrint::Placed> &texts,
                                               const std::optional<Code> &code) {
    Outcome outcome;
    std::unique_ptr<QPrinter> printer =
        TicketPrinter::Acquire(TicketSettings::TicketPrinterName(), &outcome.failure, &outcome.fallback);
    if (!printer)
        return outcome;
    // Filled in before painting, like the shortened fields below, so a failed print also says
    // which printer was tried.
    outcome.printer =
        printer->printerName().isEmpty() ? QStringLiteral("默认打印机") : printer->printerName();
    outcome.shortened = TicketPrinter::ShortenedFields(texts);
    // The code is painted after the texts and so lies over them where they meet.
    outcome.printed = printPage(
        *printer, QStringLiteral("送货单"), document,
        [&](QPainter &painter) {
            TicketPrinter::PaintTexts(painter, texts);
            if (code)
                TicketPrinter::PaintCode(painter, *code);
        },
        &outcome.failure);
    return outcome;
}
