// The report viewer on a list of 10,000 departments, next to Qt's own
// QTextDocument printing the same rows as an HTML table: the first page on
// screen, all pages counted, all pages written to PDF, and the memory used.
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchStore.h"

#include "foundation/AppHome.h"
#include "reports/ReportData.h"
#include "reports/gui/ReportDocument.h"
#include "reports/ReportStore.h"
#include "reports/gui/ReportViewer.h"
#include "widgets/GuiSetup.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>

namespace {

// Replaced by --rows in main before anything reads it; measureMemory fills the table with this
// many rows and the printed figures quote it.
int rowCount = 10000;
// Empty until main has laid out the shipped files; readTemplate must not run before that.
QString templateFile;

// The remarks vary in length with the row number: row 3 gets only the short text, row 10 only the
// long one, row 30 both joined, and row 1 none. Numbers are padded to five digits, so row 30
// becomes D00030.
QList<QStringList> departments(int n) {
    QList<QStringList> rows;
    rows.reserve(n);
    for (int i = 1; i <= n; ++i) {
        const QString no = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        QString remark;
        if (i % 3 == 0)
            remark = QStringLiteral("负责") + no + QStringLiteral("号片区的调度");
        if (i % 10 == 0)
            remark += QStringLiteral("，每日早班七点交接，夜间值班另行安排，节假日按公司通知执行");
        rows << QStringList{QStringLiteral("D") + no,
                            QStringLiteral("混凝土搅拌站第") + no + QStringLiteral("部门"),
                            QStringLiteral("D00001 总公司"), remark};
    }
    return rows;
}

ReportTemplate readTemplate() {
    QString reason;
    const std::optional<ReportTemplate> t = ReportTemplate::read(templateFile, &reason);
    if (!t)
        qFatal("template: %s", qPrintable(reason));
    return *t;
}

// Reads whatever the report tables hold at the time, so measureMemory must have filled them first.
// A failed read ends the process through qFatal, which is why the optional can be dereferenced;
// the move avoids copying all the rows on return.
ReportData readRows(const ReportTemplate &t) {
    QString reason;
    std::optional<ReportData> data = ReportData::read(BenchStore::store().reports(), t, &reason);
    if (!data)
        qFatal("rows: %s", qPrintable(reason));
    return std::move(*data);
}

// The same rows as an HTML table with a repeated header, as Qt's rich text prints it.
QString htmlOf(const ReportTemplate &t, const ReportData &data) {
    QString html;
    // Room for about 200 characters a row, so 10,000 rows reserve 2,000,000 characters up front
    // and the appends below rarely have to reallocate.
    html.reserve(data.rows.size() * 200);
    html += QStringLiteral("<html><body><h2 align=center>") + t.title.toHtmlEscaped() +
            QStringLiteral("</h2><table border=1 cellspacing=0 cellpadding=3 width=100%><thead><tr>");
    for (const ReportTemplate::Column &c : t.columns)
        html += QStringLiteral("<th width=%1>").arg(c.width) + c.caption.toHtmlEscaped() +
                QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>");
    // Cells are written in the order they stand in the row, with no lookup by column, so they sit
    // under the right heading only while the rows follow the order of t.columns.
    for (const QStringList &row : data.rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row)
            html += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

// Template and rows are read again on each call, so the reference timings carry the same reading
// cost as the program's. The page size is left to the caller.
void setUpDocument(QTextDocument &doc) {
    doc.setDefaultFont(QFont(QStringLiteral("宋体"), 10));
    const ReportTemplate t = readTemplate();
    doc.setHtml(htmlOf(t, readRows(t)));
}

// A4 at the screen's 96 dots per inch.
const QSizeF screenPage(794, 1123);

// Grabbing the widget forces it to paint, so the time covers reading, layout and drawing. The
// caller owns the viewer, and its destruction is kept out of the timing.
void programFirstPage(benchmark::State &state) {
    for (auto _ : state) {
        QWidget *viewer = ReportViewer::ShowReport(BenchStore::store(), QStringLiteral("Dept"));
        const QImage shown = viewer->grab().toImage();
        benchmark::DoNotOptimize(shown.constBits());
        state.PauseTiming();
        delete viewer;
        state.ResumeTiming();
    }
}

void referenceFirstPage(benchmark::State &state) {
    for (auto _ : state) {
        QTextDocument doc;
        setUpDocument(doc);
        doc.setPageSize(screenPage);
        QImage page(screenPage.toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        // The rectangle limits the drawing to the first page, although the document holds all the
        // rows.
        doc.drawContents(&painter, QRectF(QPointF(0, 0), screenPage));
        painter.end();
        benchmark::DoNotOptimize(page.constBits());
    }
}

// Both counts are left behind by the counting benchmarks for main to print, and stay 0 if those do
// not run.
int lastProgramPages = 0;
int lastReferencePages = 0;

void programCountPages(benchmark::State &state) {
    for (auto _ : state) {
        const ReportTemplate t = readTemplate();
        const ReportDocument doc(t, readRows(t));
        lastProgramPages = doc.pageCount();
    }
}

void referenceCountPages(benchmark::State &state) {
    for (auto _ : state) {
        QTextDocument doc;
        setUpDocument(doc);
        doc.setPageSize(screenPage);
        // Asking for the page count makes QTextDocument finish its layout; without it, little more
        // than the parsing would be timed.
        lastReferencePages = doc.pageCount();
    }
}

void programPdf(benchmark::State &state) {
    for (auto _ : state) {
        const ReportTemplate t = readTemplate();
        const ReportDocument doc(t, readRows(t));
        // The PDF goes to memory, so disk speed does not enter the figure; the reference does the
        // same at the same resolution.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        writer.setResolution(1200);
        QString reason;
        if (!doc.print(writer, QDateTime::currentDateTime(), &reason))
            qFatal("pdf: %s", qPrintable(reason));
        benchmark::DoNotOptimize(out.size());
    }
}

void referencePdf(benchmark::State &state) {
    for (auto _ : state) {
        QTextDocument doc;
        setUpDocument(doc);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        doc.print(&writer);
        benchmark::DoNotOptimize(out.size());
    }
}

// Processor time of the whole process, all threads together; only differences between two calls
// mean anything. With 1,000,000 clocks per second, 250,000 clocks give 250 ms.
double cpuMs() {
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Where the time of opening goes, wall clock and processor time (the
// machine may be shared).
void breakdown() {
    std::vector<double> read, layout, readCpu, layoutCpu;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        double cpu = cpuMs();
        const ReportTemplate t = readTemplate();
        ReportData data = readRows(t);
        read.push_back(clock.nsecsElapsed() / 1e6);
        readCpu.push_back(cpuMs() - cpu);
        // Both clocks start afresh here, so the layout figure holds none of the reading.
        clock.restart();
        cpu = cpuMs();
        // The rows are moved in, so that copying them is not counted as layout.
        const ReportDocument doc(t, std::move(data));
        layout.push_back(clock.nsecsElapsed() / 1e6);
        layoutCpu.push_back(cpuMs() - cpu);
    }
    // Takes its list by value, so sorting leaves the samples in order. With five passes it gives
    // v[2], the third smallest, and one slow pass does not shift it much.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("opening %d rows: template and rows read %.1f ms (processor %.1f ms), laid out into pages "
                "%.1f ms (processor %.1f ms)\n",
                rowCount, median(read), median(readCpu), median(layout), median(layoutCpu));
}

// Has to run before breakdown and the benchmarks: they read the department rows but never write
// them, and the rows copied here are the ones they find.
void measureMemory() {
    // Fonts and the window's first use are paid once, with a small report.
    ReportStore::CopyRows(BenchStore::store().reports(), QStringLiteral("DeptInfo"),
                          ReportStore::Columns(QStringLiteral("DeptInfo")), departments(10));
    delete ReportViewer::ShowReport(BenchStore::store(), QStringLiteral("Dept"));
    {
        // The reference gets its warm-up too, so neither side is charged for first use.
        QTextDocument warm;
        setUpDocument(warm);
        warm.pageCount();
    }
    ReportStore::CopyRows(BenchStore::store().reports(), QStringLiteral("DeptInfo"),
                          ReportStore::Columns(QStringLiteral("DeptInfo")), departments(rowCount));

    // Heap freed by the copy goes back to the system first, so it is not counted as reused.
    malloc_trim(0);
    long long before = BenchStore::residentBytes();
    // The peak is a high-water mark; without the reset it could still show the filling of the
    // table above.
    BenchStore::resetPeakResident();
    QWidget *viewer = ReportViewer::ShowReport(BenchStore::store(), QStringLiteral("Dept"));
    viewer->grab();
    const long long program = BenchStore::peakResidentBytes() - before;
    delete viewer;

    // The viewer is gone by now, and its freed heap is handed back before the new baseline;
    // otherwise the document could reuse that memory and seem to need less.
    malloc_trim(0);
    before = BenchStore::residentBytes();
    BenchStore::resetPeakResident();
    {
        QTextDocument doc;
        setUpDocument(doc);
        doc.setPageSize(screenPage);
        doc.pageCount();
    }
    // The document is already destroyed, but the peak still remembers its largest size.
    const long long reference = BenchStore::peakResidentBytes() - before;
    std::printf("%d rows: peak resident memory grew by %.1f MB showing the report, %.1f MB for "
                "QTextDocument (ratio %.2f)\n",
                rowCount, program / 1048576.0, reference / 1048576.0,
                reference > 0 ? double(program) / double(reference) : 0.0);
}

} // namespace

int main(int argc, char **argv) {
    // Qt picks its platform when the application object is built, so this comes first; a platform
    // already set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchOptions options(argc, argv, {"--rows"});
    std::vector<char *> &rest = options.rest();
    rowCount = options.number("--rows", rowCount);
    // Removed with its contents when main returns, so each run starts from an empty home.
    QTemporaryDir home;
    qputenv("VORLANE_HOME", home.path().toLocal8Bit());
    GuiSetup::prepareFontConfig(AppHome::filePath(QStringLiteral("fonts.conf")));
    VorlaneApplication app(argc, argv);
    GuiSetup::installChinese(app);
    if (const QString failure = AppHome::layOutShippedFiles(); !failure.isEmpty())
        qFatal("%s", qPrintable(failure));
    if (const QString failure = BenchStore::store().open(); !failure.isEmpty())
        qFatal("%s", qPrintable(failure));
    BenchStore::user().userId = QStringLiteral("admin");
    templateFile = AppHome::filePath(QStringLiteral("rpt/DeptList.rpt"));

    measureMemory();
    breakdown();

    BenchReport::Pairs pairs("qtextdoc");
    pairs.add("first page on screen", programFirstPage, referenceFirstPage, 3);
    pairs.add("all pages counted", programCountPages, referenceCountPages, 3);
    pairs.add("all pages to PDF", programPdf, referencePdf, 1);
    const int rc = pairs.run(rest, 3);
    std::printf("pages: %d in the report, %d in QTextDocument at A4 on screen\n", lastProgramPages,
                lastReferencePages);
    // Released while the temporary home still exists, since the directory goes only on return.
    BenchStore::store().release();
    return rc;
}
