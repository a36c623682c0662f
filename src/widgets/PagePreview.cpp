/*
 * Shows a page by painting it into an image, which the inner Area widget draws on grey with a
 * margin and a shadow. The page size and the zoom give a resolution, the resolution gives the
 * image size, and relayout sizes the Area to match. The image is cached until the page, the zoom
 * or a fitted view's size changes; repaintPage drops it when only the content has changed.
 */
#include "widgets/PagePreview.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace {
constexpr int pageMargin = 12; // pixels of grey around the page
const QColor background(128, 128, 128);

// Rounded up so that no part of the page is cut: A4 at 96 dpi is 793.7 by 1122.5, so 794 by 1123
// pixels. The minimum of 1 keeps the image from being null.
QSize pixelsOf(const QSizeF &mm, int dpi) {
    return {qMax(1, qCeil(mm.width() * dpi / 25.4)), qMax(1, qCeil(mm.height() * dpi / 25.4))};
}
} // namespace

class PagePreview::Area : public QWidget {
public:
    explicit Area(PagePreview *view) : QWidget(view), view_(view) {
        setObjectName(QStringLiteral("pageArea"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, background);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (view_->pageMm_.isEmpty())
            return;
        QPainter painter(this);
        const QImage page = view_->pageImage();
        const QRect target(QPoint(pageMargin, pageMargin), page.size());
        // The shadow sticks out 3 pixels to the right and below, which is the extra 3 in the sizes
        // that relayout and dpi reckon with.
        painter.fillRect(target.translated(3, 3), QColor(64, 64, 64));
        painter.drawImage(target.topLeft(), page);
    }

private:
    PagePreview *view_;
};

PagePreview::PagePreview(QWidget *parent) : QScrollArea(parent), area_(new Area(this)) {
    setObjectName(QStringLiteral("pagePreview"));
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Dark);
    QPalette p = palette();
    p.setColor(QPalette::Dark, background);
    setPalette(p);
    setWidget(area_);
    // The area keeps the size relayout gives it instead of being stretched to the viewport.
    setWidgetResizable(false);
}

void PagePreview::setPage(const QSizeF &millimetres, Paint paint) {
    pageMm_ = millimetres;
    paint_ = std::move(paint);
    relayout();
}

void PagePreview::repaintPage() {
    cache_ = QImage();
    area_->update();
}

void PagePreview::setZoom(Zoom zoom, int percent) {
    zoom_ = zoom;
    percent_ = qBound(10, percent, 800);
    relayout();
}

int PagePreview::dpi() const {
    const double screen = logicalDpiX();
    double dpi = screen * percent_ / 100.0;
    if (zoom_ != Zoom::Percent && !pageMm_.isEmpty()) {
        // The viewport's size without scroll bars, so a bar that appears or goes does not change
        // the result and set off another fit. PageWidth sets a bar's width aside instead, as the
        // page may be taller than the view.
        const QSize room = maximumViewportSize() - QSize(2 * pageMargin + 3, 2 * pageMargin + 3);
        const double bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const double byWidth = (room.width() - (zoom_ == Zoom::PageWidth ? bar : 0)) * 25.4 / pageMm_.width();
        const double byHeight = room.height() * 25.4 / pageMm_.height();
        dpi = zoom_ == Zoom::PageWidth ? byWidth : qMin(byWidth, byHeight);
        // Never wider than the room: a page of two metres fits a small
        // window at a dot or two to the inch.
        return qMax(1, static_cast<int>(std::floor(dpi)));
    }
    // At 96 dpi, 150 % gives 144 and 10 % gives 9.6, rounded to 10.
    return qMax(5, qRound(dpi));
}

QImage PagePreview::pageImage() const {
    if (pageMm_.isEmpty() || !paint_)
        return {};
    const int d = dpi();
    // The size alone would not do, since two resolutions can round a small page to the same
    // pixels. A change in what paint_ draws goes unnoticed here.
    if (cache_.isNull() || cache_.size() != pixelsOf(pageMm_, d) || cache_.logicalDpiX() != d)
        cache_ = render(pageMm_, d, paint_);
    return cache_;
}

QImage PagePreview::render(const QSizeF &millimetres, int dpi, const Paint &paint) {
    QImage image(pixelsOf(millimetres, dpi), QImage::Format_RGB32);
    // Whole dots per inch: the image reports exactly this resolution.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    // For 96 dpi this stores 3780 dots per metre, which reads back as 96.01 and is reported as 96.
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    if (paint)
        paint(painter);
    return image;
}

void PagePreview::relayout() {
    cache_ = QImage();
    if (pageMm_.isEmpty()) {
        area_->resize(0, 0);
    } else {
        const QSize page = pixelsOf(pageMm_, dpi());
        area_->resize(page.width() + 2 * pageMargin + 3, page.height() + 2 * pageMargin + 3);
    }
    area_->update();
}

void PagePreview::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    // A percentage does not depend on the window's size, so its image stays cached.
    if (zoom_ != Zoom::Percent)
        relayout();
}
