/*
 * Lays a report's rows out into pages and paints them on screen or paper through a QPainter. The
 * constructor and setPaper() both run layOut(), which measures the texts and records the line
 * count of each row and the rows of each page; paintPage() reads these results and only scales
 * them to the device, so page breaks do not depend on its resolution. Measuring and painting share
 * wrap() with the same fonts and widths, and must keep doing so, or the text would no longer fit
 * the heights reserved for it. print() sets up the device and then paints the chosen pages one by
 * one.
 */
#include "reports/gui/ReportDocument.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Layout units: 1/1200 inch, the resolution of the printers' high-resolution
// mode; the same layout serves every device.
constexpr double unitsPerInch = 1200;
// About 47.24 units to a millimetre, so a 15 mm margin is about 709 units.
constexpr double unitsPerMm = unitsPerInch / 25.4;

double u(double millimetres) {
    return millimetres * unitsPerMm;
}

QFont fontOf(const QString &family, double points, bool bold) {
    QFont f(family);
    // The size is in layout units, not device pixels: 10.5 points give 10.5 * 1200 / 72 = 175. The
    // lower bound of 1 is there because Qt refuses a pixel size of zero.
    f.setPixelSize(qMax(1, qRound(points * unitsPerInch / 72.0)));
    f.setBold(bold);
    // Without kerning a character's width does not depend on its neighbours, which simpleWidth()
    // relies on when it adds up single widths.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Taken off twice from a column's width: a 20 mm column leaves 17.6 mm for its text.
constexpr double padH = 1.2;     // mm, left and right inside a cell
constexpr double padV = 0.8;     // mm, above and below the text of a cell
constexpr double titleGap = 3;   // mm below the title
constexpr double footerGap = 3;  // mm between the last row and the footer
constexpr double penWidth = 0.2; // mm

Qt::Alignment qtAlign(ReportTemplate::Align a) {
    switch (a) {
    case ReportTemplate::Align::Center:
        return Qt::AlignHCenter;
    case ReportTemplate::Align::Right:
        return Qt::AlignRight;
    case ReportTemplate::Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

QString wrappable(const QString &text) {
    QString t = text;
    // QTextLayout breaks lines at the line separator, not at a newline. The pair has to be
    // replaced first, otherwise each CR LF would become two breaks with an empty line between
    // them.
    t.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

// Wraps a text into lines of the width; draws them when a painter is given,
// at most maxLines of them.
int wrap(const QString &text, const QFont &font, double width, Qt::Alignment align,
         QPainter *painter = nullptr, QPointF topLeft = {}, double lineSpacing = 0, int maxLines = 0) {
    QTextLayout layout(wrappable(text), font);
    QTextOption option(align);
    // Breaks between words where it can, and inside a word that is wider than the cell, such as a
    // long number.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Keeps the layout's details after endLayout(), which speeds up the drawing below; a mere
    // count does not need them.
    layout.setCacheEnabled(painter != nullptr);
    int lines = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * lineSpacing));
        ++lines;
    }
    layout.endLayout();
    if (painter) {
        // maxLines defaults to 0, which draws nothing, so a caller that passes a painter must pass
        // a limit too.
        for (int i = 0; i < qMin(lines, maxLines); ++i)
            layout.lineAt(i).draw(painter, topLeft);
    }
    // The count of all lines, including those not drawn, and at least one, so that an empty text
    // still takes up a line.
    return qMax(1, lines);
}

} // namespace

// Members are initialised in the order of their declaration, whatever the order written here: t_
// has to be declared before bodyFont_, and bodyFont_ before bodyMetrics_.
ReportDocument::ReportDocument(ReportTemplate t, ReportData data)
    : t_(std::move(t)), data_(std::move(data)), bodyFont_(fontOf(t_.fontFamily, t_.fontSize, false)),
      bodyMetrics_(bodyFont_) {
    headFont_ = fontOf(t_.fontFamily, t_.fontSize, true);
    titleFont_ = fontOf(t_.fontFamily, t_.titleFontSize, true);
    layOut();
}

// Lays the report out again for another paper size, given as the page is turned. Both checks come
// before any change, so on false the old layout stays in force. After true the page count may
// differ, and page numbers taken before no longer hold.
bool ReportDocument::setPaper(const QSizeF &pageMillimetres, QString *reason) {
    const double usable = pageMillimetres.width() - t_.marginLeft - t_.marginRight;
    // Half a millimetre of excess is tolerated: with 180 mm usable, a table of 180.4 mm passes and
    // one of 180.6 mm does not.
    if (t_.tableWidth() > usable + 0.5) {
        *reason = QStringLiteral("各列宽度之和 %1 毫米超过了纸张可打印的宽度 %2 毫米。")
                      .arg(QString::number(t_.tableWidth(), 'g', 6), QString::number(usable, 'g', 6));
        return false;
    }
    if (pageMillimetres.height() - t_.marginTop - t_.marginBottom < 40) {
        *reason = QStringLiteral("纸张太小，没有足够的打印区域。");
        return false;
    }
    // The size given is already turned, and a landscape flag left set would make pageWidth() and
    // pageHeight() swap it once more.
    t_.landscape = false;
    t_.paperWidth = pageMillimetres.width();
    t_.paperHeight = pageMillimetres.height();
    layOut();
    return true;
}

QPageLayout ReportDocument::pageLayout() const {
    const double w = t_.pageWidth(), h = t_.pageHeight();
    // The size is always given upright and the turn goes into the orientation: a page of 297 x 210
    // becomes 210 x 297 in landscape. The fuzzy match lets a size close to a standard one count as
    // that paper.
    const QPageSize size(QSizeF(qMin(w, h), qMax(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Adds up the widths of the single characters, or gives -1 when one of them lies outside the
// simple ranges. Line breaks, tabs, combining marks and surrogate halves all do, so such texts go
// to the full text layout. Widths are cached per character and belong to the body font, so the
// cache would have to be emptied if that font ever changed.
double ReportDocument::simpleWidth(const QString &text) const {
    double width = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Latin letters, digits and punctuation, and the CJK characters:
        // each keeps its own width, without kerning or joining.
        const bool simple = (code >= 0x20 && code < 0x0300) || (code >= 0x3000 && code <= 0x9FFF) ||
                            (code >= 0xFF00 && code <= 0xFFEF);
        if (!simple)
            return -1;
        auto it = advances_.constFind(code);
        if (it == advances_.constEnd())
            it = advances_.insert(code, bodyMetrics_.horizontalAdvance(c));
        width += *it;
    }
    return width;
}

// Avoids the costly text layout for most short cells. In a width of 1000 units, a sum of 985 is
// one line at once, 1005 is measured as a whole text first, and 1200 goes straight to wrap().
int ReportDocument::lineCount(const QString &text, double width) const {
    if (text.isEmpty())
        return 1;
    const double simple = simpleWidth(text);
    // A text clearly narrower than its column is one line; near the edge the
    // text layout decides, as it does when the page is painted.
    if (simple >= 0 && simple <= width * 0.99)
        return 1;
    if (simple >= 0 && simple <= width * 1.01 && bodyMetrics_.horizontalAdvance(text) <= width)
        return 1;
    return wrap(text, bodyFont_, width, Qt::AlignLeft);
}

double ReportDocument::rowHeight(int lines) const {
    // The padding counts once per row, not per line: three lines take three line spacings plus 1.6
    // mm.
    return lines * lineSpacing_ + 2 * u(padV);
}

// Works from the top down, and the order matters: the body's top needs the title and header
// heights, the line limit needs both ends of the body, and the page breaks need all of them.
void ReportDocument::layOut() {
    const QFontMetricsF &body = bodyMetrics_;
    const QFontMetricsF title(titleFont_);
    lineSpacing_ = body.lineSpacing();
    titleHeight_ = t_.title.isEmpty() ? 0 : title.lineSpacing() + u(titleGap);
    int captionLines = 1;
    for (const ReportTemplate::Column &c : t_.columns)
        captionLines =
            qMax(captionLines, wrap(c.caption, headFont_, u(c.width - 2 * padH), Qt::AlignHCenter));
    headerHeight_ = rowHeight(captionLines);
    // The same on every page, since title and captions are repeated on each.
    bodyTop_ = u(t_.marginTop) + titleHeight_ + headerHeight_;
    const double pageBottom = u(t_.pageHeight() - t_.marginBottom);
    footerTop_ = pageBottom - body.lineSpacing();
    // Without a footer the rows may run down to the bottom margin; with one they end 3 mm above
    // its line.
    bodyBottom_ = t_.footer ? footerTop_ - u(footerGap) : pageBottom;
    // A row taller than a whole page is cut at the page's end.
    maxLines_ = qMax(1, static_cast<int>(std::floor((bodyBottom_ - bodyTop_ - 2 * u(padV)) / lineSpacing_)));

    const int rows = static_cast<int>(data_.rows.size());
    rowLines_.resize(rows);
    pages_.clear();
    Page page;
    double y = bodyTop_;
    for (int r = 0; r < rows; ++r) {
        const QStringList &row = data_.rows.at(r);
        int lines = 1;
        // The tallest cell sets the row's height. value() gives an empty text where a row has
        // fewer cells than the template has columns.
        for (int c = 0; c < t_.columns.size(); ++c)
            lines = qMax(lines, lineCount(row.value(c), u(t_.columns.at(c).width - 2 * padH)));
        // The limit keeps any row within one page; paintPage() draws only this many lines and the
        // rest of the text is not printed.
        lines = qMin(lines, maxLines_);
        rowLines_[r] = static_cast<quint16>(lines);
        const double h = rowHeight(lines);
        // Starts a new page only if the present one has a row, so no page is left empty ahead of a
        // tall row. With room for 100 and rows 40 high, two rows end at 80 and the third, which
        // would reach 120, opens the next page.
        if (y + h > bodyBottom_ && page.count > 0) {
            pages_ << page;
            page = Page{r, 0, false};
            y = bodyTop_;
        }
        ++page.count;
        y += h;
    }
    if (t_.rowCount) {
        if (y + rowHeight(1) > bodyBottom_ && page.count > 1) {
            // The count never stands alone on a page: the last row goes along.
            // (It fits there: it shared a page with other rows.)
            --page.count;
            pages_ << page;
            page = Page{rows - 1, 1, false};
        } else if (y + rowHeight(1) > bodyBottom_ && page.count > 0) {
            // The page's one row fills it alone: the count follows on the next.
            pages_ << page;
            // Starts past the last row with a count of 0, so paintPage() draws no rows here, only
            // the count line.
            page = Page{rows, 0, false};
        }
        page.countLine = true;
    }
    // The last page is added even without rows, so an empty report still has one page with its
    // title and captions.
    pages_ << page;
}

void ReportDocument::paintPage(QPainter &painter, int pageIndex, double dotsPerMm,
                               const QDateTime &printedAt) const {
    if (pageIndex < 0 || pageIndex >= pageCount())
        return;
    const Page &page = pages_.at(pageIndex);
    painter.save();
    // From here on everything is drawn in layout units. On a device of 300 dots per inch the
    // factor is 300 / 1200 = 0.25.
    painter.scale(dotsPerMm / unitsPerMm, dotsPerMm / unitsPerMm);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black);
    pen.setWidthF(u(penWidth));
    painter.setPen(pen);

    const double usableLeft = u(t_.marginLeft);
    const double usableWidth = u(t_.pageWidth() - t_.marginLeft - t_.marginRight);
    const double tableWidth = u(t_.tableWidth());
    // Centres the table between the margins: 150 mm in a usable 180 mm moves it 15 mm to the
    // right. A table slightly too wide, as setPaper() tolerates, starts at the left margin instead
    // of before it.
    const double left = usableLeft + qMax(0.0, (usableWidth - tableWidth) / 2);
    double y = u(t_.marginTop);

    if (!t_.title.isEmpty()) {
        painter.setFont(titleFont_);
        // Limited to one line, because titleHeight_ reserves room for just one.
        wrap(t_.title, titleFont_, usableWidth, Qt::AlignHCenter, &painter, QPointF(usableLeft, y), 0, 1);
        y += titleHeight_;
    }

    // The column captions.
    double x = left;
    painter.setFont(headFont_);
    for (const ReportTemplate::Column &c : t_.columns) {
        const QRectF cell(x, y, u(c.width), headerHeight_);
        // Filled before the frame is drawn, or the grey would cover the inner half of the lines.
        painter.fillRect(cell, QColor(232, 232, 232));
        painter.drawRect(cell);
        wrap(c.caption, headFont_, u(c.width - 2 * padH), Qt::AlignHCenter, &painter,
             QPointF(x + u(padH), y + u(padV)), lineSpacing_, 99);
        x += u(c.width);
    }
    y += headerHeight_;

    // The rows.
    painter.setFont(bodyFont_);
    for (int r = page.first; r < page.first + page.count; ++r) {
        const QStringList &row = data_.rows.at(r);
        // The count found by layOut(), already limited, gives both the height of the row and the
        // number of lines drawn.
        const int lines = rowLines_.at(r);
        const double h = rowHeight(lines);
        x = left;
        for (int c = 0; c < t_.columns.size(); ++c) {
            const ReportTemplate::Column &col = t_.columns.at(c);
            const QRectF cell(x, y, u(col.width), h);
            painter.drawRect(cell);
            const QString text = row.value(c);
            if (!text.isEmpty())
                wrap(text, bodyFont_, u(col.width - 2 * padH), qtAlign(col.align), &painter,
                     QPointF(x + u(padH), y + u(padV)), lineSpacing_, lines);
            x += u(col.width);
        }
        y += h;
    }

    // y now stands below the last row, where layOut() made sure of the room for this line.
    if (page.countLine) {
        wrap(QStringLiteral("共 %1 条记录").arg(rowCount()), bodyFont_, tableWidth, Qt::AlignLeft, &painter,
             QPointF(left, y + u(padV)), lineSpacing_, 1);
    }

    if (t_.footer) {
        const QString pages = QStringLiteral("第 %1 页 共 %2 页").arg(pageIndex + 1).arg(pageCount());
        // Page number and print time share one line, the first centred and the second at the right
        // margin, and neither moves y.
        wrap(pages, bodyFont_, usableWidth, Qt::AlignHCenter, &painter, QPointF(usableLeft, footerTop_), 0,
             1);
        const QString when =
            QStringLiteral("打印时间：") + printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        wrap(when, bodyFont_, usableWidth, Qt::AlignRight, &painter, QPointF(usableLeft, footerTop_), 0, 1);
    }
    // Gives the painter back with the caller's scale, pen and font, so the next page does not
    // scale on top of this one.
    painter.restore();
}

bool ReportDocument::print(QPagedPaintDevice &device, const QDateTime &printedAt, QString *reason) const {
    QList<int> all;
    for (int p = 0; p < pageCount(); ++p)
        all << p;
    return print(device, all, printedAt, reason);
}

// pages holds page indexes counted from 0, printed in the order given. Paper, orientation and
// margins are set before the painter begins, so that they already apply to the first sheet. reason
// is written on each failure without a check, so it must not be null.
bool ReportDocument::print(QPagedPaintDevice &device, const QList<int> &pages, const QDateTime &printedAt,
                           QString *reason) const {
    const QPageLayout layout = pageLayout();
    if (!device.setPageSize(layout.pageSize())) {
        *reason = QStringLiteral("打印机不支持这种纸张（%1）。").arg(layout.pageSize().name());
        return false;
    }
    device.setPageOrientation(layout.orientation());
    // A printer may keep margins of its own; the pages are painted from the
    // paper's corner all the same (a printer prints full page).
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&device)) {
        *reason = QStringLiteral("无法开始打印，请检查打印机是否已连接并开启。");
        return false;
    }
    // The device's origin is the corner of the paper.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // begin() has already opened the first sheet, so a new one is asked for only between
        // pages: the list 0, 2, 3 needs two.
        if (i > 0 && !device.newPage()) {
            painter.end();
            *reason = QStringLiteral("打印第 %1 页时出错。").arg(pages.at(i) + 1);
            return false;
        }
        paintPage(painter, pages.at(i), dotsPerMm, printedAt);
    }
    // Some failures show only when the job is finished, so the result of end() decides as well.
    if (!painter.end()) {
        *reason = QStringLiteral("打印机报告了错误，报表可能没有完整打印出来。");
        return false;
    }
    return true;
}
