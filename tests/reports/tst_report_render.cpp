/*
 * Checks printed reports from end to end: rows go into a report store, a template and the stored
 * data make a document, the document is printed to a PDF, and the PDF is read back as page texts
 * or as placed words. The helpers at the top cover those steps, and each test picks the rows and
 * the template that bring out one layout rule. A document reads the store when it is built, so
 * rows must be copied in before documentOf is called. Every test works in a temporary home made
 * before it and dropped after it, which also holds the PDF files.
 */
#include "GuiTest.h"
#include "PdfText.h"
#include "TestHome.h"
#include "foundation/AppHome.h"
#include "reports/ReportData.h"
#include "reports/gui/ReportDocument.h"
#include "reports/ReportStore.h"

#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Fixed print time, so that the footer text can be compared exactly on any day.
const QDateTime printedAt(QDate(2026, 12, 15), QTime(9, 30));

// Returns what the program wrote to standard output. A program that doesn't start, takes longer
// than 30 seconds or exits with a non-zero code gives an empty string, so the caller's check on
// the output fails instead of this helper.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One string per page, for checks on whether a text is on a page at all; wordsOf adds the page and
// the position of each word, for checks on layout.
const auto pagesOf = PdfText::pages;
using Word = PdfText::Word;
const auto wordsOf = PdfText::words;

// Parses a template written in the test. A template that doesn't parse ends the whole test program
// through qFatal: QVERIFY and QCOMPARE leave with a plain return, which a function with a result
// can't use.
ReportTemplate templateOf(const QByteArray &text) {
    QString reason;
    const std::optional<ReportTemplate> t = ReportTemplate::parse(text, &reason);
    if (!t)
        qFatal("template: %s", qPrintable(reason));
    return *t;
}

// Reads a template from the rpt folder of the test home, so init must have laid out the shipped
// files first.
ReportTemplate shippedTemplate(const QString &name) {
    QString reason;
    const std::optional<ReportTemplate> t =
        ReportTemplate::read(AppHome::filePath(QStringLiteral("rpt/") + name), &reason);
    if (!t)
        qFatal("template %s: %s", qPrintable(name), qPrintable(reason));
    return *t;
}

// Reads the data the template asks for and moves it into the document. Rows copied later need a
// new call.
ReportDocument documentOf(const ReportTemplate &t) {
    QString reason;
    std::optional<ReportData> data = ReportData::read(testReports(), t, &reason);
    if (!data)
        qFatal("data: %s", qPrintable(reason));
    return ReportDocument(t, std::move(*data));
}

// Prints the document and hands back the path, so calls can be nested in pagesOf or wordsOf. The
// writer is gone by the time the caller reads the file.
QString printToPdf(const ReportDocument &doc, const QString &file) {
    QPdfWriter writer(file);
    writer.setResolution(1200);
    QString reason;
    if (!doc.print(writer, printedAt, &reason))
        qFatal("print: %s", qPrintable(reason));
    return file;
}

// Pads to four digits: 7 becomes 0007. With equal lengths no number is the beginning of another,
// so D0001 can't be found inside D0010 when page texts are searched.
QString number(int i) {
    return QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Finds the first word that equals the text as a whole, or nullptr. The pointer points into the
// list, so the list must stay alive and unchanged while it is used; don't pass a temporary.
const Word *find(const QList<Word> &words, const QString &text) {
    for (const Word &w : words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

// Makes n rows of four cells whose first, second and fourth cells are unique by row number, which
// lets a test find a row by its text. The third cell repeats, and is a single blank in every third
// row, so it can't identify a row.
QList<QStringList> departments(int n) {
    QList<QStringList> rows;
    for (int i = 1; i <= n; ++i) {
        const QString no = number(i);
        rows << QStringList{QStringLiteral("D") + no, QStringLiteral("部门") + no,
                            i % 3 ? QStringLiteral("Z01 总部") : QStringLiteral(" "),
                            QStringLiteral("备注") + no};
    }
    return rows;
}

} // namespace

// Qt Test runs init and cleanup around each test function, and for the functions with a _data
// partner around each of its data rows.
class tst_report_render : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void shippedTemplatesPrintEveryRow_data();
    void shippedTemplatesPrintEveryRow();
    void longTextsWrapInsideTheirColumn();
    void rowTallerThanAPageIsCut();
    void emptyStoreAndOptions();
    void rowCountNeverStandsAlone();
    void paperAndOrientation_data();
    void paperAndOrientation();
    void columnAlignment();

private:
    // Set by init and released by cleanup; pdf() needs it and so works only between the two.
    std::unique_ptr<TestHome> home_;
    QString pdf(const QString &name) const { return home_->file(name); }
};

// A new home for each run keeps rows and PDF files of one test out of the next. An empty string
// from the layout call means there was no error.
void tst_report_render::init() {
    home_ = std::make_unique<TestHome>();
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
}

void tst_report_render::cleanup() {
    home_.reset();
}

// The captions are also the measure of how many cells the test looks up per row: four for
// departments, three for users.
void tst_report_render::shippedTemplatesPrintEveryRow_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("departments") << "DeptList.rpt"
                                 << "DeptInfo"
                                 << "部门列表"
                                 << QStringList{QStringLiteral("部门编号"), QStringLiteral("部门名称"),
                                                QStringLiteral("上级部门"), QStringLiteral("备注")};
    QTest::newRow("users") << "UserList.rpt"
                           << "UserInfo"
                           << "用户列表"
                           << QStringList{QStringLiteral("用户编号"), QStringLiteral("用户名称"),
                                          QStringLiteral("所属部门")};
}

void tst_report_render::shippedTemplatesPrintEveryRow() {
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, title);
    QFETCH(QStringList, captions);
    // Enough rows for three pages with both templates, so there is a first, a middle and a last
    // page to check.
    const int n = 130;
    const QList<QStringList> rows = departments(n);
    ReportStore::CopyRows(testReports(), table, ReportStore::Columns(table), rows);
    const ReportDocument doc = documentOf(shippedTemplate(file));
    const QString out = printToPdf(doc, pdf(QStringLiteral("list.pdf")));

    const QStringList pages = pagesOf(out);
    QCOMPARE(pages.size(), doc.pageCount());
    QCOMPARE(doc.pageCount(), 3);
    for (int p = 0; p < pages.size(); ++p) {
        const QString &text = pages.at(p);
        QVERIFY2(text.contains(title), qPrintable(QString::number(p)));
        for (const QString &caption : captions)
            QVERIFY2(text.contains(caption), qPrintable(caption));
        // Page numbers are printed from 1, while p counts from 0.
        QVERIFY(text.contains(QStringLiteral("第 %1 页 共 3 页").arg(p + 1)));
        QVERIFY(text.contains(QStringLiteral("打印时间：2026-12-15 09:30")));
        // Compares two truth values: the row count must be on the last page and must be missing
        // from every other one.
        QCOMPARE(text.contains(QStringLiteral("共 130 条记录")), p == pages.size() - 1);
    }

    // Every row once, in the copied order, each cell beside its row's first
    // cell on the same page: no row is split or lost.
    const QList<Word> words = wordsOf(out);
    // Zero for both lets the first row pass; from then on each row must be lower on the same page
    // or on a later page.
    int lastPage = 0;
    double lastTop = 0;
    const int shownColumns = static_cast<int>(captions.size());
    for (int i = 0; i < n; ++i) {
        const QStringList &row = rows.at(i);
        int found = 0;
        for (const Word &w : words)
            found += w.text == row.at(0);
        // Exactly one match also means that find below can't return nullptr for this cell.
        QCOMPARE(found, 1);
        const Word *id = find(words, row.at(0));
        QVERIFY(id->page > lastPage || (id->page == lastPage && id->top > lastTop));
        lastPage = id->page;
        lastTop = id->top;
        const Word *name = find(words, row.at(1));
        QVERIFY2(name, qPrintable(row.at(1)));
        QCOMPARE(name->page, id->page);
        // Cells of one row share a line; the tolerance allows for small differences in the text
        // boxes.
        QVERIFY(qAbs(name->top - id->top) < 0.5);
        // The user list has no fourth column, so its remark cell is not in the PDF.
        if (shownColumns > 3) {
            const Word *remark = find(words, row.at(3));
            QVERIFY(remark);
            QCOMPARE(remark->page, id->page);
        }
    }
}

void tst_report_render::longTextsWrapInsideTheirColumn() {
    // A5: 148 mm wide; margins 15: usable 118; the 80 mm table is centred:
    // the remark column spans 34 + 20 = 54 mm to 114 mm.
    const ReportTemplate t = templateOf("[Report]\nTitle=长文本\nSource=DeptInfo\nPaper=A5\n"
                                        "[Columns]\n1=DeptId,编号,20\n2=Remark,备注,60\n");
    QList<QStringList> rows;
    const int n = 40;
    for (int i = 1; i <= n; ++i) {
        QStringList words{QStringLiteral("始") + number(i)};
        // Filler grows with i % 7: row 7 has none, row 8 has 6 words and row 13 has 36. Short and
        // tall rows alternate, so page ends meet rows of different heights.
        for (int k = 0; k < (i % 7) * 6; ++k)
            words << QStringLiteral("文字%1").arg(k);
        words << QStringLiteral("终") + number(i);
        rows << QStringList{QStringLiteral("R") + number(i), QString(), QString(),
                            words.join(QLatin1Char(' '))};
    }
    // No place to break: it breaks anywhere, and nothing is lost.
    rows << QStringList{QStringLiteral("R9999"), QString(), QString(), QString(300, QLatin1Char('X'))};
    // The rows have four cells because Columns names all columns of the table; the two that the
    // template doesn't show stay empty.
    ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"),
                          ReportStore::Columns(QStringLiteral("DeptInfo")), rows);
    const ReportDocument doc = documentOf(t);
    QVERIFY(doc.pageCount() >= 3);
    const QList<Word> words = wordsOf(printToPdf(doc, pdf(QStringLiteral("wrap.pdf"))));

    int wrapped = 0;
    for (int i = 1; i <= n; ++i) {
        const Word *start = find(words, QStringLiteral("始") + number(i));
        const Word *end = find(words, QStringLiteral("终") + number(i));
        const Word *id = find(words, QStringLiteral("R") + number(i));
        QVERIFY(start && end && id);
        // The first and last word and the id on one page show that a wrapped row moves to the next
        // page as a whole.
        QCOMPARE(end->page, start->page);
        QCOMPARE(id->page, start->page);
        QVERIFY(end->top >= start->top);
        // Counts a row as wrapped if its last word is more than 2 mm below its first. Five of the
        // 40 rows have no filler, so not all can be expected to wrap.
        wrapped += end->top > start->top + 2;
    }
    QVERIFY(wrapped >= n / 2);
    int xs = 0;
    for (const Word &w : words) {
        if (w.text.startsWith(QStringLiteral("始")) || w.text.startsWith(QStringLiteral("文字")) ||
            w.text.startsWith(QStringLiteral("终")) || w.text.startsWith(QLatin1Char('X'))) {
            // The right limit is the column line at 114 mm with 0.3 mm of tolerance.
            QVERIFY2(w.left >= 54 && w.right <= 114.3,
                     qPrintable(w.text + QStringLiteral(" %1..%2").arg(w.left).arg(w.right)));
        }
        if (w.text.startsWith(QLatin1Char('X')))
            xs += static_cast<int>(w.text.size());
    }
    // The unbroken text comes back as several words, one per line; their lengths must add up to
    // the 300 characters put in.
    QCOMPARE(xs, 300);

    // The rows stay above the footer of their page.
    QHash<int, double> footerTop;
    // The page number's first word stands alone between spaces and marks where the footer begins.
    // One entry per page proves that every page has a footer.
    for (const Word &w : words) {
        if (w.text == QStringLiteral("第"))
            footerTop.insert(w.page, w.top);
    }
    QCOMPARE(footerTop.size(), doc.pageCount());
    // Anything level with the footer or below it must be one of the footer's own pieces. A cell
    // such as R0001 or a filler word gives 0 from toInt and fails here.
    for (const Word &w : words) {
        if (w.text != QStringLiteral("第") && w.top < footerTop.value(w.page) - 0.1)
            continue;
        QVERIFY2(w.text == QStringLiteral("第") || w.text == QStringLiteral("页") ||
                     w.text == QStringLiteral("共") || w.text.toInt() > 0 ||
                     w.text.startsWith(QStringLiteral("打印时间")) || w.text.contains(QLatin1Char(':')),
                 qPrintable(w.text));
    }
}

void tst_report_render::rowTallerThanAPageIsCut() {
    const ReportTemplate t = templateOf("[Report]\nSource=DeptInfo\nPaper=A5\n[Columns]\n1=DeptId,编号,20\n"
                                        "2=Remark,备注,60\n");
    // 6000 characters in a 60 mm column need more than one A5 page. The short second row shows
    // that printing goes on after the tall one.
    ReportStore::CopyRows(
        testReports(), QStringLiteral("DeptInfo"), {QStringLiteral("DeptId"), QStringLiteral("Remark")},
        {{QStringLiteral("A1"), QString(6000, QChar(0x6587))}, {QStringLiteral("A2"), QStringLiteral("短")}});
    const ReportDocument doc = documentOf(t);
    // Two pages, not more: what doesn't fit of the tall row is dropped, not continued. Row indexes
    // count from 0, so row 1 opens the second page.
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.rowsOn(0), 1);
    QCOMPARE(doc.firstRowOf(1), 1);
    const QStringList pages = pagesOf(printToPdf(doc, pdf(QStringLiteral("tall.pdf"))));
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages.at(0).contains(QStringLiteral("第 1 页 共 2 页")));
    QVERIFY(pages.at(1).contains(QStringLiteral("A2")));
}

void tst_report_render::emptyStoreAndOptions() {
    // An empty store: the header, no rows, one page.
    ReportStore::Open(testReports());
    const ReportDocument empty = documentOf(shippedTemplate(QStringLiteral("DeptList.rpt")));
    QCOMPARE(empty.pageCount(), 1);
    QCOMPARE(empty.rowCount(), 0);
    QStringList pages = pagesOf(printToPdf(empty, pdf(QStringLiteral("empty.pdf"))));
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.at(0).contains(QStringLiteral("部门列表")));
    QVERIFY(pages.at(0).contains(QStringLiteral("部门编号")));
    QVERIFY(pages.at(0).contains(QStringLiteral("第 1 页 共 1 页")));

    // The same template is printed with no rows and with 130, so the count line is seen both as
    // zero and on the last of several pages.
    const QByteArray counted =
        "[Report]\nTitle=计数\nSource=DeptInfo\nRowCount=Yes\n[Columns]\n1=DeptId,编号,30\n";
    pages = pagesOf(printToPdf(documentOf(templateOf(counted)), pdf(QStringLiteral("count0.pdf"))));
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.at(0).contains(QStringLiteral("共 0 条记录")));

    ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"),
                          ReportStore::Columns(QStringLiteral("DeptInfo")), departments(130));
    // The template is turned into a new document here, because the one printed above was built
    // from the empty store.
    pages = pagesOf(printToPdf(documentOf(templateOf(counted)), pdf(QStringLiteral("count.pdf"))));
    QVERIFY(pages.size() >= 3);
    for (int p = 0; p < pages.size(); ++p)
        QCOMPARE(pages.at(p).contains(QStringLiteral("共 130 条记录")), p == pages.size() - 1);

    // Without the footer both the page number and the print time must go, while the column
    // captions still repeat on every page.
    pages = pagesOf(printToPdf(documentOf(templateOf("[Report]\nSource=DeptInfo\nFooter=No\n[Columns]\n"
                                                     "1=DeptId,编号,30\n")),
                               pdf(QStringLiteral("nofooter.pdf"))));
    QVERIFY(pages.size() >= 2);
    for (const QString &page : pages) {
        QVERIFY(!page.contains(QStringLiteral("页 共")));
        QVERIFY(!page.contains(QStringLiteral("打印时间")));
        QVERIFY(page.contains(QStringLiteral("编号")));
    }
}

// A last page filled with rows: the row count does not go to a page of its
// own but takes the last row along.
void tst_report_render::rowCountNeverStandsAlone() {
    // The two templates differ only in the RowCount line, so any difference in their paging comes
    // from the count.
    const QByteArray plain = "[Report]\nTitle=计数\nSource=DeptInfo\n[Columns]\n1=DeptId,编号,30\n";
    const QByteArray counted =
        "[Report]\nTitle=计数\nSource=DeptInfo\nRowCount=Yes\n[Columns]\n1=DeptId,编号,30\n";
    // As many rows as fill two pages exactly.
    ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"),
                          ReportStore::Columns(QStringLiteral("DeptInfo")), departments(200));
    // The page capacity is measured, not written down, so the test survives changes in row height
    // or margins. The 200 rows must be more than one page holds, or the figure would be too small.
    const int perPage = documentOf(templateOf(plain)).rowsOn(0);
    const int n = 2 * perPage;
    // This copy replaces the 200 rows; if it added to them, the plain document couldn't come out
    // at two pages.
    ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"),
                          ReportStore::Columns(QStringLiteral("DeptInfo")), departments(n));
    QCOMPARE(documentOf(templateOf(plain)).pageCount(), 2);

    const ReportDocument doc = documentOf(templateOf(counted));
    // With 40 rows to a page, for example, n is 80 and the pages hold 40, 39 and 1 rows. The last
    // page starts at index 79, which is row D0080.
    QCOMPARE(doc.pageCount(), 3);
    QCOMPARE(doc.rowsOn(0), perPage);
    QCOMPARE(doc.rowsOn(1), perPage - 1);
    QCOMPARE(doc.rowsOn(2), 1);
    QCOMPARE(doc.firstRowOf(2), n - 1);
    const QStringList pages = pagesOf(printToPdf(doc, pdf(QStringLiteral("count-full.pdf"))));
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages.at(2).contains(QStringLiteral("D") + number(n)));
    QVERIFY(pages.at(2).contains(QStringLiteral("共 %1 条记录").arg(n)));
    // The page that gave up its last row must not show the count as well.
    QVERIFY(!pages.at(1).contains(QStringLiteral("条记录")));
}

// Sizes are millimetres turned into points, mm / 25.4 * 72: 241 mm gives 683 and 140 mm gives 397.
// The cases also cover a lower-case paper name, blanks around the x, and a custom size that is
// wide by itself or only after turning.
void tst_report_render::paperAndOrientation_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("size"); // as pdfinfo gives it, in points
    QTest::newRow("A4 landscape") << QByteArray("Orientation=Landscape\n") << "842 x 595";
    QTest::newRow("A3") << QByteArray("Paper=a3\n") << "842 x 1191";
    QTest::newRow("custom, wide") << QByteArray("Paper=241x140\n") << "683 x 397";
    QTest::newRow("custom, turned") << QByteArray("Paper=140 x 241\nOrientation=Landscape\n") << "683 x 397";
}

void tst_report_render::paperAndOrientation() {
    QFETCH(QByteArray, lines);
    QFETCH(QString, size);
    ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"),
                          ReportStore::Columns(QStringLiteral("DeptInfo")), departments(80));
    // The lines under test go in before [Columns], so that they still belong to the [Report]
    // section.
    const ReportTemplate t = templateOf("[Report]\nTitle=纸张\nSource=DeptInfo\n" + lines +
                                        "[Columns]\n1=DeptId,编号,30\n2=DeptName,名称,40\n");
    const ReportDocument doc = documentOf(t);
    const QString out = printToPdf(doc, pdf(QStringLiteral("paper.pdf")));
    // Needs the pdfinfo tool on the search path; without it the output is empty and the next check
    // fails.
    const QString info = run(QStringLiteral("pdfinfo"), {out});
    // The pattern is open at the end, so the unit and any further text after the size don't
    // matter.
    QVERIFY2(QRegularExpression(QStringLiteral("Page size:\\s+") + size).match(info).hasMatch(),
             qPrintable(info));
    QCOMPARE(pagesOf(out).size(), doc.pageCount());
}

void tst_report_render::columnAlignment() {
    // A4: usable 180 mm; the 90 mm table is centred from 60 mm: columns
    // 60-90 (left), 90-120 (centre), 120-150 (right); 1.2 mm inside the lines.
    const ReportTemplate t = templateOf("[Report]\nSource=DeptInfo\n[Columns]\n1=DeptId,左,30,Left\n"
                                        "2=DeptName,中,30,Center\n3=Remark,右,30,right\n");
    // Lengths of 2, 6 and 10 characters: only the edge or centre that the alignment fixes stays in
    // place across the three rows.
    QList<QStringList> rows;
    for (const QString &text : {QStringLiteral("1"), QStringLiteral("22222"), QStringLiteral("333333333")})
        rows << QStringList{QStringLiteral("L") + text, QStringLiteral("C") + text, QString(),
                            QStringLiteral("R") + text};
    ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"),
                          ReportStore::Columns(QStringLiteral("DeptInfo")), rows);
    const QList<Word> words = wordsOf(printToPdf(documentOf(t), pdf(QStringLiteral("align.pdf"))));
    for (const QStringList &row : rows) {
        const Word *l = find(words, row.at(0));
        const Word *c = find(words, row.at(1));
        // Index 3, not 2: the rows follow the table's column order, and the unshown third column
        // is left empty.
        const Word *r = find(words, row.at(3));
        QVERIFY(l && c && r);
        // Each check takes the point its alignment holds still: 60 + 1.2 = 61.2 for the left edge,
        // (90 + 120) / 2 = 105 for the centre, 150 - 1.2 = 148.8 for the right edge.
        QVERIFY2(qAbs(l->left - 61.2) < 0.4, qPrintable(QString::number(l->left)));
        QVERIFY2(qAbs((c->left + c->right) / 2 - 105) < 0.4, qPrintable(QString::number(c->left)));
        QVERIFY2(qAbs(r->right - 148.8) < 0.4, qPrintable(QString::number(r->right)));
    }
}

// The moc include below is needed because a class with Q_OBJECT is defined in a source file and
// not in a header.
VORLANE_GUI_TEST_MAIN(tst_report_render)
#include "tst_report_render.moc"
