#pragma once

#include <QImage>
#include <QScrollArea>
#include <QSizeF>

#include <functional>

class QPainter;

// One page shown on grey as it will print, zoomable. The page is painted
// into a picture of a whole number of dots per inch, and the paint routine
// takes its scale from the picture's resolution, as it does from a
// printer's: whatever the zoom, every mark is where the printer puts it.
class PagePreview : public QScrollArea {
    Q_OBJECT
public:
    enum class Zoom { WholePage, PageWidth, Percent };
    // Paints the page with its top left corner at the painter's origin, in
    // the device's own units (its logicalDpiX/Y dots to the inch).
    using Paint = std::function<void(QPainter &)>;

    explicit PagePreview(QWidget *parent = nullptr);

    // The page to show: its size in millimetres and how to paint it.
    void setPage(const QSizeF &millimetres, Paint paint);
    // Paints the page anew (what it shows has changed).
    void repaintPage();
    QSizeF pageSizeMm() const { return pageMm_; }

    void setZoom(Zoom zoom, int percent = 100);
    Zoom zoom() const { return zoom_; }
    int percent() const { return percent_; }
    // The resolution the page is shown at now; 100 % is the screen's.
    int dpi() const;
    // The page as shown now.
    QImage pageImage() const;
    // The page as it would be shown at that resolution.
    QImage renderAt(int dpi) const { return render(pageMm_, dpi, paint_); }

    // The page painted at the given resolution, on white.
    static QImage render(const QSizeF &millimetres, int dpi, const Paint &paint);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Area;
    void relayout();

    Area *area_;
    QSizeF pageMm_;
    Paint paint_;
    Zoom zoom_ = Zoom::Percent;
    int percent_ = 100;
    mutable QImage cache_;
};
