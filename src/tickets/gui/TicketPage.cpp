/*
 * Works out the real size of a form picture and paints the preview page with it. load() takes a
 * picture only when its file yields a size in millimetres within the limits: from the width and
 * height of an SVG, or from the pixels and recorded resolution of a PNG. A refused file gives a
 * null picture, for which pageSize() falls back to the printer's paper. paint() turns millimetres
 * into device units and leaves the texts and the code to TicketPrinter, with the origin moved to
 * the corner of the drawing area.
 */
#include "tickets/gui/TicketPage.h"

#include "foundation/AppHome.h"
#include "tickets/gui/TicketPrinter.h"

#include <QFile>
#include <QImageReader>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtEndian>

namespace {

// A picture outside these sizes is no ticket form: its page would be shown at
// a resolution beyond any screen's (a scan that records millions of dots to
// the millimetre), or not at all.
constexpr double smallestFormMm = 50;
constexpr double largestFormMm = 2000;

// A length of an SVG's width or height in millimetres; 0 when it is none.
// Plain numbers and px count as CSS pixels (96 to the inch).
double svgLengthMm(const QString &text) {
    // Takes an unsigned number, with an exponent if need be, and a lower-case unit. Percentages
    // and negative numbers do not match and so count as no length.
    static const QRegularExpression length(
        QStringLiteral("^\\s*([0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\\s*(mm|cm|in|pt|pc|px)?\\s*$"));
    const QRegularExpressionMatch m = length.match(text);
    if (!m.hasMatch())
        return 0;
    const double value = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("mm"))
        return value;
    if (unit == QLatin1String("cm"))
        return value * 10;
    if (unit == QLatin1String("in"))
        return value * 25.4;
    if (unit == QLatin1String("pt"))
        return value * 25.4 / 72;
    if (unit == QLatin1String("pc"))
        return value * 25.4 / 6;
    // Both px and a missing unit end up here: 960 gives 960 * 25.4 / 96 = 254 mm.
    return value * 25.4 / 96;
}

// Looks at the root element only. If that is not svg, the result is an invalid size, which
// usableSize() refuses.
QSizeF svgSizeMm(const QByteArray &data) {
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() != QLatin1String("svg"))
                return {};
            const QXmlStreamAttributes a = xml.attributes();
            return {svgLengthMm(a.value(QLatin1String("width")).toString()),
                    svgLengthMm(a.value(QLatin1String("height")).toString())};
        }
    }
    // Reached when the XML ends or breaks before its first element, since atEnd() is also true
    // after a parse error.
    return {};
}

// The resolution a PNG records (its pHYs chunk), in dots per metre; empty
// when it records none.
QSizeF pngDotsPerMetre(const QByteArray &data) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!data.startsWith(signature))
        return {};
    // Behind the signature a PNG is a run of chunks: four bytes of length, four of type, the body
    // and a four-byte checksum. The loop needs the eight leading bytes to be there before it reads
    // them.
    qsizetype at = signature.size();
    while (at + 8 <= data.size()) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        const QByteArray type = data.mid(at + 4, 4);
        const qsizetype body = at + 8;
        // A length reaching past the end means a damaged file. Testing it first keeps the reads
        // below, and the next step, inside the data.
        if (length > static_cast<quint32>(data.size() - body))
            return {};
        // The nine bytes are the two resolutions of four bytes each and the unit byte.
        if (type == "pHYs" && length >= 9) {
            const quint32 x = qFromBigEndian<quint32>(data.constData() + body);
            const quint32 y = qFromBigEndian<quint32>(data.constData() + body + 4);
            if (data.at(body + 8) != 1) // the unit is not the metre: only an aspect ratio
                return {};
            return {double(x), double(y)};
        }
        if (type == "IDAT" || type == "IEND")
            return {};          // the resolution comes before the image data
        // The first chunk starts at 8 with its body at 16; with a body of 13 bytes the next one
        // starts at 16 + 13 + 4 = 33.
        at = body + length + 4; // + CRC
    }
    return {};
}

// Both sides must lie within the limits, ends included: 210 x 297 mm passes, 210 x 40 mm does not.
// A side of 0 from an unreadable length fails here as well.
bool usableSize(const QSizeF &mm) {
    return mm.width() >= smallestFormMm && mm.height() >= smallestFormMm && mm.width() <= largestFormMm &&
           mm.height() <= largestFormMm;
}

} // namespace

TicketPage::Paper TicketPage::paperOf(const QPrinter &printer) {
    const QPageLayout layout = printer.pageLayout();
    Paper paper;
    paper.size = layout.fullRect(QPageLayout::Millimeter).size();
    // With full page on, a printer's origin is the corner of the sheet, otherwise the corner
    // inside the margins. The area has to follow that, because the printed places are measured
    // from it.
    paper.drawingArea =
        printer.fullPage() ? QRectF(QPointF(0, 0), paper.size) : layout.paintRect(QPageLayout::Millimeter);
    return paper;
}

TicketPage::FormPicture TicketPage::FormPicture::fromHome() {
    const FormPicture scan = load(AppHome::filePath(QStringLiteral("rpt/TicketForm.png")));
    // A scan that exists but records no resolution, or has an unusable size, also gives way to the
    // drawing.
    return scan.isNull() ? load(AppHome::filePath(QStringLiteral("rpt/TicketForm.svg"))) : scan;
}

// isNull() goes by size_ alone, and size_ is set only after every check has passed, so each early
// return hands back a null picture.
TicketPage::FormPicture TicketPage::FormPicture::load(const QString &file) {
    FormPicture picture;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return picture;
    const QByteArray data = f.readAll();
    QSizeF mm;
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        mm = svgSizeMm(data);
        // The renderer is shared between copies of the picture, so copying one does not parse the
        // SVG again.
        auto svg = std::make_shared<QSvgRenderer>(data);
        if (!svg->isValid() || !usableSize(mm))
            return picture;
        picture.svg_ = std::move(svg);
    } else {
        const QSizeF dpm = pngDotsPerMetre(data);
        // Also true when either resolution is 0, which keeps the division below from dividing by
        // zero.
        if (dpm.isEmpty())
            return picture;
        QImage image = QImage::fromData(data, "PNG");
        if (image.isNull())
            return picture;
        // Pixels over dots per metre, times 1000: 2480 pixels at 11811 dots per metre make about
        // 210 mm. Each direction uses its own resolution, so a scan with unequal ones keeps its
        // true shape.
        mm = QSizeF(image.width() * 1000.0 / dpm.width(), image.height() * 1000.0 / dpm.height());
        if (!usableSize(mm))
            return picture;
        picture.image_ = std::move(image);
    }
    picture.file_ = file;
    picture.size_ = mm;
    return picture;
}

void TicketPage::FormPicture::paint(QPainter &painter, const QRectF &target) const {
    if (svg_)
        svg_->render(&painter, target);
    else if (!image_.isNull())
        painter.drawImage(target, image_);
}

QSizeF TicketPage::pageSize(const Paper &paper, const FormPicture &form) {
    return form.isNull() ? paper.size : form.sizeMm();
}

void TicketPage::paint(QPainter &painter, const Paper &paper, const FormPicture &form,
                       const QList<TicketPrint::Placed> &texts,
                       const std::optional<TicketPaper::Code> &code) {
    const QPaintDevice *device = painter.device();
    // At 96 dots to the inch this is about 3.78, so a page 210 mm wide covers about 794 units.
    const double sx = device->logicalDpiX() / 25.4; // device units to a millimetre
    const double sy = device->logicalDpiY() / 25.4;
    const QSizeF size = pageSize(paper, form);
    const QRectF page(0, 0, size.width() * sx, size.height() * sy);
    // The pen, the clip and the shifted origin set below are undone by restore(), so the caller's
    // painter comes back unchanged.
    painter.save();
    painter.fillRect(page, Qt::white);
    if (!form.isNull())
        form.paint(painter, page);
    const QRectF area(paper.drawingArea.x() * sx, paper.drawingArea.y() * sy, paper.drawingArea.width() * sx,
                      paper.drawingArea.height() * sy);
    // Where the printer can draw: a thin dashed outline, on the screen only.
    QPen outline(QColor(70, 130, 200), qMax(1.0, 0.25 * sx), Qt::DashLine);
    painter.setPen(outline);
    // The form may be smaller than the printer's paper, so the outline is cut at the page's edge.
    painter.setClipRect(page);
    painter.drawRect(area);
    painter.setClipRect(area & page);
    // Has to follow the clips, which are given in page coordinates. From here on (0, 0) is the
    // corner of the drawing area.
    painter.translate(area.topLeft());
    TicketPrinter::PaintTexts(painter, texts);
    if (code)
        TicketPrinter::PaintCode(painter, *code);
    painter.restore();
}
