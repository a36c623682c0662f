#pragma once

#include "reports/ReportData.h"
#include "reports/ReportTemplate.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QSizeF>
#include <QVector>

class QPainter;
class QPagedPaintDevice;

// A report laid out into pages: the template's title and column captions on
// every page, the rows below them (long texts wrapped inside their column, a
// row never split over two pages), "第 N 页 共 M 页" and the print time at
// the foot, and optionally the row count after the last row (which takes the
// last row along to a new page rather than stand there alone). The same pages
// are painted on the screen, a printer and a PDF file.
class ReportDocument {
public:
    // Lays the rows out on the template's paper.
    ReportDocument(ReportTemplate t, ReportData data);

    // The same on another paper (a printer's); false with the reason when the
    // table does not fit on it.
    bool setPaper(const QSizeF &pageMillimetres, QString *reason);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    int rowCount() const { return static_cast<int>(data_.rows.size()); }
    const ReportTemplate &reportTemplate() const { return t_; }
    // The page as printed, in millimetres (landscape already turned).
    QSizeF pageSizeMm() const { return {t_.pageWidth(), t_.pageHeight()}; }
    QPageLayout pageLayout() const;
    // The rows on a page (0-based): [first, first + count).
    int firstRowOf(int page) const { return pages_.at(page).first; }
    int rowsOn(int page) const { return pages_.at(page).count; }

    // Paints a page (0-based) with its top left corner at the painter's origin,
    // dotsPerMm device units to a millimetre.
    void paintPage(QPainter &painter, int page, double dotsPerMm, const QDateTime &printedAt) const;
    // Every page onto a paged device (a printer set to print full page, a
    // PDF), each on its own sheet of this document's paper. False with the
    // reason when it failed.
    bool print(QPagedPaintDevice &device, const QDateTime &printedAt, QString *reason) const;
    // The given pages (0-based, in this order, a page as often as it is
    // named), each on its own sheet, numbered as in the whole document.
    bool print(QPagedPaintDevice &device, const QList<int> &pages, const QDateTime &printedAt,
               QString *reason) const;

private:
    struct Page {
        int first = 0;
        int count = 0;
        bool countLine = false; // the row count is printed on this page
    };
    void layOut();
    int lineCount(const QString &text, double width) const;
    // The width of a one-line text from cached character widths; negative
    // when the text needs the full text layout (breaks, other scripts).
    double simpleWidth(const QString &text) const;
    double rowHeight(int lines) const;

    ReportTemplate t_;
    ReportData data_;
    QFont bodyFont_;
    QFont headFont_;
    QFont titleFont_;
    QFontMetricsF bodyMetrics_;
    mutable QHash<char16_t, double> advances_;
    // In layout units (1/1200 inch).
    double lineSpacing_ = 0;
    double headerHeight_ = 0;
    double titleHeight_ = 0;
    double footerTop_ = 0;
    double bodyTop_ = 0;
    double bodyBottom_ = 0;
    int maxLines_ = 1;
    QVector<quint16> rowLines_;
    QVector<Page> pages_;
};
