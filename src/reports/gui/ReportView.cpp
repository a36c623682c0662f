/*
 * Opens a report template over the report store, shows the laid-out document one page at a time,
 * and sends that same document to a printer or a PDF file. Changes of report, page, zoom or paper
 * end in refresh(), which sets the toolbar from page_, zoom_ and percent_ and makes the page area
 * drop its picture; the picture is painted again from doc_ at the next paint. The printer accepted
 * in printerSetup() stays in printer_, where it decides the paper of reports opened later and the
 * target of printing.
 */
#include "reports/gui/ReportView.h"

#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "foundation/ProductSettings.h"
#include "foundation/SafeFile.h"
#include "reports/ReportData.h"
#include "reports/ReportStore.h"
#include "reports/gui/ReportDocument.h"
#include "store/DataStore.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/Seams.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr int pageMargin = 16; // pixels of grey around the page
const QColor background(128, 128, 128);
} // namespace

// The page shown now, on grey, as it will print.
class ReportView::PageArea : public QWidget {
public:
    explicit PageArea(ReportView *view) : QWidget(view), view_(view) {
        setObjectName(QStringLiteral("pageArea"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, background);
        setPalette(p);
    }

    // Sizes the widget to the page at the present zoom plus the grey margin on both sides. At 96
    // dpi and 100% an A4 page 210 mm wide takes 793.7 pixels, rounded up to 794, and with 2 * 16
    // the widget is 826 wide.
    void relayout() {
        // Dropped even when page number and size stay the same: paintEvent() compares only those
        // and would go on showing the old picture after another report is opened.
        cache_ = QImage();
        const ReportDocument *doc = view_->document();
        if (!doc) {
            resize(0, 0);
            update();
            return;
        }
        const QSizeF mm = doc->pageSizeMm();
        const double scale = view_->pixelsPerMm();
        setFixedSize(qCeil(mm.width() * scale) + 2 * pageMargin, qCeil(mm.height() * scale) + 2 * pageMargin);
        update();
    }

    QRect pageRect() const { return rect().adjusted(pageMargin, pageMargin, -pageMargin, -pageMargin); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const ReportDocument *doc = view_->document();
        if (!doc)
            return;
        const QRect page = pageRect();
        painter.fillRect(page.translated(4, 4), QColor(64, 64, 64));
        const qreal ratio = devicePixelRatioF();
        // Sizes are compared in device pixels: an 800 x 1000 page at a ratio of 1.5 needs a 1200 x
        // 1500 picture, so a screen with another ratio gets a new one.
        if (cache_.isNull() || cachedPage_ != view_->currentPage() || cache_.size() != page.size() * ratio) {
            // The page is drawn once at this size; scrolling repaints from the picture.
            cache_ = QImage(page.size() * ratio, QImage::Format_RGB32);
            // Set before the painter is made, so that paintPage() draws in the logical pixels of
            // pixelsPerMm() while the picture holds the finer device pixels.
            cache_.setDevicePixelRatio(ratio);
            cache_.fill(Qt::white);
            QPainter p(&cache_);
            doc->paintPage(p, view_->currentPage(), view_->pixelsPerMm(), view_->preparedAt_);
            cachedPage_ = view_->currentPage();
        }
        painter.drawImage(page.topLeft(), cache_);
    }

private:
    // Kept apart from parent(), which changes when the scroll area takes this widget in.
    ReportView *view_;
    QImage cache_;
    int cachedPage_ = -1;
};

ReportView::ReportView(Connection &reportConn, QWidget *parent) : QWidget(parent), reportConn_(reportConn) {
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(toolbar_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setBackgroundRole(QPalette::Dark);
    QPalette p = scroll_->palette();
    p.setColor(QPalette::Dark, background);
    scroll_->setPalette(p);
    area_ = new PageArea(this);
    scroll_->setWidget(area_);
    scroll_->setWidgetResizable(false);
    layout->addWidget(scroll_, 1);
    // Comes last, since it uses the toolbar's widgets, scroll_ and area_.
    refresh();
}

ReportView::~ReportView() = default;

void ReportView::buildToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("tbarViewer"));
    toolbar_->setAccessibleName(QStringLiteral("报表工具栏"));
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [this](const char *name, const QString &text, const QString &icon,
                         const QKeySequence &key) {
        QAction *a = toolbar_->addAction(Icons::tool(icon), text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        // The actions sit on the toolbar, so their shortcuts work while the focus is in it; Page
        // Up and Page Down that reach the view itself are handled in keyPressEvent().
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        return a;
    };
    first_ = action("cmdFirst", QStringLiteral("首页"), QStringLiteral("first"),
                    QKeySequence(Qt::CTRL | Qt::Key_Home));
    prev_ = action("cmdPrev", QStringLiteral("上一页"), QStringLiteral("prev"), QKeySequence(Qt::Key_PageUp));
    next_ =
        action("cmdNext", QStringLiteral("下一页"), QStringLiteral("next"), QKeySequence(Qt::Key_PageDown));
    last_ = action("cmdLast", QStringLiteral("末页"), QStringLiteral("last"),
                   QKeySequence(Qt::CTRL | Qt::Key_End));
    toolbar_->addSeparator();
    auto *pageLabel = new QLabel(QStringLiteral(" 第 "), toolbar_);
    toolbar_->addWidget(pageLabel);
    pageBox_ = new QLineEdit(toolbar_);
    pageBox_->setObjectName(QStringLiteral("txtPage"));
    pageBox_->setAccessibleName(QStringLiteral("页码"));
    pageBox_->setValidator(new QIntValidator(1, 999999, pageBox_));
    pageBox_->setAlignment(Qt::AlignCenter);
    pageBox_->setFixedWidth(pageBox_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    toolbar_->addWidget(pageBox_);
    pageCountLabel_ = new QLabel(toolbar_);
    pageCountLabel_->setObjectName(QStringLiteral("lblPages"));
    toolbar_->addWidget(pageCountLabel_);
    toolbar_->addSeparator();
    auto *zoomLabel = new QLabel(QStringLiteral(" 显示比例 "), toolbar_);
    toolbar_->addWidget(zoomLabel);
    zoomBox_ = new QComboBox(toolbar_);
    zoomBox_->setObjectName(QStringLiteral("cmbZoom"));
    zoomBox_->setAccessibleName(QStringLiteral("显示比例"));
    // The item data carries the choice: 0 for the whole page, -1 for the page width, otherwise the
    // percentage, which refresh() finds again with findData(). The first two must stay at indexes
    // 0 and 1, which refresh() sets by number.
    zoomBox_->addItem(QStringLiteral("整页"), 0);
    zoomBox_->addItem(QStringLiteral("页宽"), -1);
    for (int percent : {50, 75, 100, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent);
    toolbar_->addWidget(zoomBox_);
    toolbar_->addSeparator();
    print_ =
        action("cmdPrint", QStringLiteral("打印"), QStringLiteral("dy"), QKeySequence(Qt::CTRL | Qt::Key_P));
    export_ = action("cmdExport", QStringLiteral("导出PDF"), QStringLiteral("bc"), QKeySequence());

    connect(first_, &QAction::triggered, this, [this] { showPage(0); });
    // The neighbour is passed unchecked; showPage() brings a -1 or a number past the end back into
    // range.
    connect(prev_, &QAction::triggered, this, [this] { showPage(page_ - 1); });
    connect(next_, &QAction::triggered, this, [this] { showPage(page_ + 1); });
    connect(last_, &QAction::triggered, this, [this] { showPage(doc_ ? doc_->pageCount() - 1 : 0); });
    // The box counts from 1: a 7 typed there shows index 6, and 50 in a report of 12 pages ends at
    // index 11.
    connect(pageBox_, &QLineEdit::editingFinished, this, [this] { showPage(pageBox_->text().toInt() - 1); });
    // activated comes from the user's choice alone, so the setCurrentIndex() in refresh() does not
    // lead back to setZoom().
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        const int value = zoomBox_->itemData(index).toInt();
        if (value == 0)
            setZoom(Zoom::WholePage);
        else if (value < 0)
            setZoom(Zoom::PageWidth);
        else
            setZoom(Zoom::Percent, value);
    });
    connect(print_, &QAction::triggered, this, &ReportView::printReport);
    connect(export_, &QAction::triggered, this, &ReportView::exportPdf);
}

bool ReportView::open(const QString &file, QString *reason) {
    const std::optional<ReportTemplate> t = ReportTemplate::read(file, reason);
    if (!t)
        return false;
    // A failure to open the store arrives as a DbError and is turned into the false and reason
    // that callers of open() work with.
    try {
        ReportStore::Open(reportConn_);
    } catch (const DbError &e) {
        *reason = e.description();
        return false;
    }
    std::optional<ReportData> data = ReportData::read(reportConn_, *t, reason);
    if (!data)
        return false;
    auto doc = std::make_shared<ReportDocument>(*t, std::move(*data));
    // A printer chosen earlier sets the paper for this report too. fullRect() follows the
    // orientation, so A4 landscape gives 297 x 210 mm.
    if (printer_ && !doc->setPaper(printer_->pageLayout().fullRect(QPageLayout::Millimeter).size(), reason))
        return false;
    // No member that describes the shown report is touched above this line, so a failed step
    // leaves the old document, page and time together.
    doc_ = std::move(doc);
    // The time painted on the screen pages, kept so that repainting does not move it. Printing and
    // export take a new Clock::now().
    preparedAt_ = Clock::now();
    page_ = 0;
    refresh();
    return true;
}

void ReportView::showPage(int page) {
    if (!doc_)
        return;
    page = qBound(0, page, doc_->pageCount() - 1);
    const bool changed = page != page_;
    page_ = page;
    // Runs even when the page is the same, so that a number out of range in the page box is
    // replaced by the real one.
    refresh();
    if (changed) {
        scroll_->verticalScrollBar()->setValue(0);
        Q_EMIT pageChanged();
    }
}

void ReportView::setZoom(Zoom zoom, int percent) {
    zoom_ = zoom;
    percent_ = qBound(10, percent, 800);
    refresh();
}

// Percent scales from the screen's logical resolution, the other two from the room in the scroll
// area. With 1000 x 800 pixels, A4 has 968 x 768 inside the margins: 968 / 210 = 4.61 and 768 /
// 297 = 2.59, and the whole page takes the smaller.
double ReportView::pixelsPerMm() const {
    const double actual = logicalDpiX() / 25.4;
    if (!doc_ || zoom_ == Zoom::Percent)
        return actual * percent_ / 100.0;
    const QSizeF mm = doc_->pageSizeMm();
    // This is the room without scroll bars, so the scale does not depend on whether they are
    // showing and cannot flip as they come and go.
    const QSize room = scroll_->maximumViewportSize() - QSize(2 * pageMargin, 2 * pageMargin);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for a vertical scroll bar is left free, so that the bar a tall page needs does not
    // cover its edge. The floor of 0.2 keeps the scale positive in a tiny window.
    if (zoom_ == Zoom::PageWidth)
        return qMax(0.2, (room.width() - bar) / mm.width());
    return qMax(0.2, qMin(room.width() / mm.width(), room.height() / mm.height()));
}

// Call this after the members have their new values. Without a report the page count is 0, the
// page box is emptied and the page, print and export controls are off.
void ReportView::refresh() {
    const int pages = doc_ ? doc_->pageCount() : 0;
    first_->setEnabled(doc_ && page_ > 0);
    prev_->setEnabled(doc_ && page_ > 0);
    next_->setEnabled(doc_ && page_ < pages - 1);
    last_->setEnabled(doc_ && page_ < pages - 1);
    print_->setEnabled(doc_ != nullptr);
    export_->setEnabled(doc_ != nullptr);
    pageBox_->setEnabled(doc_ != nullptr);
    pageBox_->setText(doc_ ? QString::number(page_ + 1) : QString());
    pageCountLabel_->setText(QStringLiteral(" 页 共 %1 页 ").arg(pages));
    int index = 0;
    if (zoom_ == Zoom::PageWidth)
        index = 1;
    else if (zoom_ == Zoom::Percent)
        index = zoomBox_->findData(percent_);
    if (index >= 0)
        zoomBox_->setCurrentIndex(index);
    area_->relayout();
}

void ReportView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A percentage does not depend on the window size, so its picture can stay; the two fitting
    // zooms need a new scale.
    if (zoom_ != Zoom::Percent)
        area_->relayout();
}

void ReportView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(page_ + 1);
        return;
    case Qt::Key_PageUp:
        showPage(page_ - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReportView::setToolbarVisible(bool visible) {
    toolbar_->setVisible(visible);
}

bool ReportView::toolbarVisible() const {
    // isVisible() would also be false while the window around the toolbar is not shown, even with
    // the toolbar switched on.
    return !toolbar_->isHidden();
}

QString ReportView::messageTitle() const {
    const QString caption = window()->windowTitle();
    return caption.isEmpty() ? ProductSettings::title() : caption;
}

void ReportView::warn(const QString &text) {
    MsgBox::warning(this, text, messageTitle());
}

void ReportView::printerSetup() {
    // The dialog works on a printer of its own: only an accepted choice
    // becomes the viewer's printer; a cancel leaves everything as it was.
    std::unique_ptr<QPrinter> chosen = PrinterSeam::forChoice();
    if (printer_) {
        // An earlier PDF choice is carried over by its file name, another printer by its printer
        // name.
        if (printer_->outputFormat() == QPrinter::PdfFormat) {
            chosen->setOutputFormat(QPrinter::PdfFormat);
            chosen->setOutputFileName(printer_->outputFileName());
        } else {
            chosen->setPrinterName(printer_->printerName());
        }
        chosen->setPageLayout(printer_->pageLayout());
    } else if (doc_) {
        chosen->setPageLayout(doc_->pageLayout());
    }
    if (!PrinterSeam::setup(this, chosen.get()))
        return;
    if (doc_) {
        QString reason;
        // Tried before printer_ is replaced: when the paper is refused, the earlier printer stays
        // the one in use.
        if (!doc_->setPaper(chosen->pageLayout().fullRect(QPageLayout::Millimeter).size(), &reason)) {
            warn(QStringLiteral("所选的纸张放不下这张报表：") + reason);
            return;
        }
        // Larger paper can mean fewer pages: with index 9 on view and 6 pages after the change,
        // index 5 is shown.
        page_ = qMin(page_, doc_->pageCount() - 1);
    }
    printer_ = std::move(chosen);
    refresh();
}

namespace {
// The pages the print dialog chose (0-based), each copy in turn when the
// printer does not make the copies itself.
QList<int> chosenPages(const QPrinter &printer, int pageCount, int currentPage) {
    QList<int> pages;
    // Pages are walked in document order, so a page named twice in the ranges is taken once, and
    // ranges wholly past the report leave the list empty.
    for (int p = 0; p < pageCount; ++p) {
        switch (printer.printRange()) {
        case QPrinter::PageRange:
            // The ranges count from 1, p from 0.
            if (printer.pageRanges().contains(p + 1))
                pages << p;
            break;
        case QPrinter::CurrentPage:
            if (p == currentPage)
                pages << p;
            break;
        case QPrinter::AllPages:
        // The viewer has no selection of its own, so this prints the whole report.
        case QPrinter::Selection:
            pages << p;
            break;
        }
    }
    // A printer that repeats the sheets itself must get each page once, or three copies would come
    // out as nine.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    QList<int> sheets;
    // Pages 0 and 1 in two copies give 0, 1, 0, 1 when collated and 0, 0, 1, 1 when not.
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            sheets << pages;
    } else {
        for (int p : pages) {
            for (int c = 0; c < copies; ++c)
                sheets << p;
        }
    }
    return sheets;
}
} // namespace

bool ReportView::printReport() {
    if (!doc_)
        return false;
    // Owns a printer acquired for this run alone; it is not stored in printer_, so the next run
    // acquires one again.
    std::unique_ptr<QPrinter> acquired;
    QPrinter *printer = printer_.get();
    QString reason;
    if (!printer) {
        acquired = PrinterSeam::acquire(&reason);
        printer = acquired.get();
        // A printer from printerSetup() already has the layout doc_ was fitted to; a newly
        // acquired one has to be given it.
        if (printer)
            printer->setPageLayout(doc_->pageLayout());
    }
    if (printer) {
        // Pages are painted from the corner of the sheet, so the origin must not move to the
        // printable area.
        printer->setFullPage(true);
        printer->setDocName(window()->windowTitle());
        if (!PrinterSeam::print(this, printer, doc_->pageCount()))
            return false;
        const QList<int> pages = chosenPages(*printer, doc_->pageCount(), page_);
        if (pages.isEmpty()) {
            warn(QStringLiteral("所选的页码中没有这张报表的页（报表共 %1 页），没有打印。")
                     .arg(doc_->pageCount()));
            return false;
        }
        const QString toFile =
            printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
        // Output to a named PDF file goes through printToFile(), so that a failed run does not
        // spoil a file already there.
        if (toFile.isEmpty()) {
            if (doc_->print(*printer, pages, Clock::now(), &reason) &&
                printer->printerState() != QPrinter::Error)
                return true;
        } else if (printToFile(*printer, pages, toFile, &reason)) {
            return true;
        }
        // The printer can be in the Error state although print() returned true, and then no reason
        // has been set.
        if (reason.isEmpty())
            reason = QStringLiteral("打印机报告了错误，请检查打印机。");
    }
    warn(QStringLiteral("报表没有打印：") + reason);
    return false;
}

// Printed to a PDF file (the print dialog's 打印到文件): made aside, then put
// in place of the file whole or not at all, as 导出PDF does.
bool ReportView::printToFile(QPrinter &printer, const QList<int> &pages, const QString &file,
                             QString *reason) {
    // Removes the folder and the PDF in it when the method returns, whether it succeeded or not.
    QTemporaryDir aside;
    if (!aside.isValid()) {
        *reason = QStringLiteral("无法建立临时文件夹：%1").arg(aside.errorString());
        return false;
    }
    printer.setOutputFileName(aside.filePath(QStringLiteral("report.pdf")));
    const bool printed = doc_->print(printer, pages, Clock::now(), reason);
    // Put back before the result is looked at: printer may be printer_, and the next run must find
    // the user's file name again.
    printer.setOutputFileName(file);
    if (!printed)
        return false;
    QFile made(aside.filePath(QStringLiteral("report.pdf")));
    // A file that cannot be opened gives empty bytes, which fail the test below just as a cut-off
    // file does.
    const QByteArray pdf = made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
    // The PDF writer does not report a write that failed: a whole file ends so.
    if (!pdf.trimmed().endsWith("%%EOF")) {
        *reason = QStringLiteral("临时文件没有写完整（磁盘可能已满），文件 %1 没有写出。").arg(file);
        return false;
    }
    QString why;
    if (SafeFile::replace(file, pdf, &why))
        return true;
    *reason = QStringLiteral("文件 %1 没有写出：%2").arg(file, why) +
              (QFileInfo::exists(file) ? QStringLiteral("，原来的文件没有改动。") : QStringLiteral("。"));
    return false;
}

bool ReportView::exportPdf() {
    if (!doc_)
        return false;
    QString file = FileDialogs::getSaveFileName(this, QStringLiteral("导出PDF"),
                                                AppHome::filePath(QStringLiteral("rpt/")),
                                                QStringLiteral("PDF 文件(*.pdf)"));
    if (file.isEmpty())
        return false;
    // A name such as list.2 has the suffix 2 and becomes list.2.pdf, while list.PDF stays as it
    // is.
    if (QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".pdf");
    // Made whole in memory, then put in place of the file whole or not at all.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QString reason;
    bool printed;
    {
        // Has a block of its own because the PDF in the buffer is finished when the writer is
        // destroyed, which must come before pdf.data() is read.
        QPdfWriter writer(&pdf);
        // The document is laid out in units of 1/1200 inch, so one dot of the writer is one layout
        // unit.
        writer.setResolution(1200);
        writer.setTitle(window()->windowTitle());
        writer.setCreator(ProductSettings::title());
        printed = doc_->print(writer, Clock::now(), &reason);
    }
    if (printed) {
        QString why;
        if (SafeFile::replace(file, pdf.data(), &why)) {
            MsgBox::information(this, QStringLiteral("PDF 文件已导出到：\n") + QDir::toNativeSeparators(file),
                                messageTitle());
            return true;
        }
        reason =
            why + (QFileInfo::exists(file) ? QStringLiteral("，原来的文件没有改动。") : QStringLiteral("。"));
    }
    warn(QStringLiteral("PDF 文件没有导出：") + file + QStringLiteral("\n") + reason);
    return false;
}
