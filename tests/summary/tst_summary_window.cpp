#include "GuiTest.h"
#include "SummaryFixture.h"
#include "TestHome.h"
#include "app/gui/FunctionPanel.h"
#include "app/gui/MainWindow.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "reports/ReportForm.h"
#include "reports/gui/ReportWindow.h"
#include "summary/gui/SummaryWindow.h"
#include "tickets/TicketForm.h"
#include "tickets/gui/TicketWindow.h"
#include "widgets/FlexGrid.h"
#include "widgets/TaskPanel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolBar>

namespace {

// The summary window opened from the function panel of a logged-in main window.
struct SummarySession {
    TestHome home;
    SeamRecorder seams;
    QPointer<MainWindow> main;
    QPointer<SummaryWindow> sum;

    SummarySession() {
        Clock::setFixed(QDateTime(QDate(2026, 12, 31), QTime(17, 0)));
        AppHome::layOutShippedFiles();
        main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
        storeSummaryFixture();
        sum = qobject_cast<SummaryWindow *>(main->openFunction(QStringLiteral("送货汇总")));
        MsgBox::Test::takeShown();
    }
    ~SummarySession() {
        if (QWidget *viewer = findTopLevel(QStringLiteral("frmPrint")))
            delete viewer;
        delete main.data();
        Clock::setFixed({});
    }

    FlexGrid *grid() const { return child<FlexGrid>(sum, QStringLiteral("grdSum")); }
    QDateEdit *date(int i) const { return child<QDateEdit>(sum, QStringLiteral("dt(%1)").arg(i)); }
    QComboBox *grouping() const { return child<QComboBox>(sum, QStringLiteral("cmbGroup")); }
    QAction *action(const QString &key) const { return toolbarAction(sum, key); }
    void click(const QString &key) { clickToolbar(sum, key); }
    // Chooses the dates and the grouping as a person does, then 汇总.
    void summarise(const QDate &from, const QDate &to, const QString &groupingName) {
        date(0)->setFocus();
        date(0)->setDate(from);
        date(1)->setDate(to);
        grouping()->setCurrentIndex(grouping()->findText(groupingName));
        click(QStringLiteral("srch"));
    }
    QList<QStringList> gridRows() const {
        QList<QStringList> rows;
        for (int r = 0; r < grid()->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid()->cols(); ++c)
                cells << grid()->textMatrix(r, c);
            rows << cells;
        }
        return rows;
    }
    void doubleClick(int row, int col) {
        QTableView *view = grid()->view();
        const QRect cell = view->visualRect(view->model()->index(row - 1, col));
        // What the window system sends: a click, then the second press as a double click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    TicketWindow *ticketWindow() const {
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            if (auto *out = qobject_cast<TicketWindow *>(s->widget()))
                return out;
        return nullptr;
    }
};

QStringList shownTexts() {
    QStringList texts;
    for (const MsgBox::Shown &m : MsgBox::Test::takeShown())
        texts << m.title + QLatin1Char(':') + m.text;
    return texts;
}

QStringList cursorNumbers(const TicketCursor &c) {
    QStringList numbers;
    for (int i = 0; i < c.count(); ++i)
        numbers << c.numberAt(i).right(2);
    return numbers;
}

} // namespace

class tst_summary_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensFromTheDeliveryPanel();
    void monthByCompanyAndSite();
    void groupsOpenInTheTicketWindow();
    void exportAndPrint();
    void byOrder();
    void exportOverAFileOfTheOtherKind();
    void typedDates_data();
    void typedDates();
    void badInput();
};

void tst_summary_window::opensFromTheDeliveryPanel() {
    SummarySession s;
    // The administrator finds it in the delivery module, beside the tickets.
    TaskPanel *panel = child<TaskPanel>(s.main, QStringLiteral("TaskPanel1"));
    QStringList entries;
    for (int g = 0; g < panel->groupCount(); ++g)
        entries << panel->groupCaption(g) + QLatin1Char(':') + panel->links(g).join(QLatin1Char(','));
    QCOMPARE(entries, QStringList{QStringLiteral("送货管理:任务单,打印送货,调度看板,送货汇总")});

    QVERIFY(s.sum);
    QCOMPARE(s.sum->windowTitle(), QStringLiteral("送货汇总"));
    QCOMPARE(s.main->openFunction(QStringLiteral("送货汇总")), s.sum.data());
    QCOMPARE(s.main->mdiArea()->subWindowList()[0]->geometry(), s.main->mdiArea()->viewport()->rect());
    // This month up to today, by day, nothing summed yet.
    QCOMPARE(s.date(0)->date(), QDate(2026, 12, 1));
    QCOMPARE(s.date(1)->date(), QDate(2026, 12, 31));
    QCOMPARE(s.grouping()->currentText(), QStringLiteral("按日"));
    QCOMPARE(s.grouping()->count(), 7);
    QCOMPARE(s.grouping()->accessibleName(), QStringLiteral("汇总方式"));
    QCOMPARE(s.date(0)->accessibleName(), QStringLiteral("起始日期"));
    QCOMPARE(s.gridRows(), (QList<QStringList>{{"生产日期", "送货单数", "立方米(M3)", "未计数量"}}));
    for (const char *key : {"tickets", "uncounted", "csv", "xlsx", "print"})
        QVERIFY(!s.action(key)->isEnabled());
    QVERIFY(s.action(QStringLiteral("srch"))->isEnabled());
}

void tst_summary_window::monthByCompanyAndSite() {
    SummarySession s;
    s.summarise(QDate(2026, 12, 1), QDate(2026, 12, 31), QStringLiteral("按施工单位和工地名称"));
    QVERIFY(shownTexts().isEmpty());
    const QList<QStringList> expected{
        {"施工单位", "工地名称", "送货单数", "立方米(M3)", "未计数量"},
        {"（空）", "（空）", "1", "0", "1"},
        {"=1+2", "东区,\"B\"栋\n二期", "1", "3.5", "0"},
        {"华建集团", "滨江一号", "4", "13", "2"},
        {"城建三公司", "滨江一号", "1", "12", "0"},
        {"城建三公司", "阳光花园", "3", "20.5", "1"},
        {"合计", "", "10", "49", "4"},
    };
    QCOMPARE(s.gridRows(), expected);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(s.grid()->cellAlignment(3, 3) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(s.grid()->cellBackColor(6, 0) != s.grid()->cellBackColor(5, 0));
    const QString info = child<QLabel>(s.sum, QStringLiteral("lblInfo"))->text();
    QCOMPARE(info, QStringLiteral("2026-12-01 至 2026-12-31　按施工单位和工地名称　5 组　10 张送货单，"
                                  "其中 4 张的立方米不是数字，未计入（见“未计数量”）"));
    for (const char *key : {"tickets", "uncounted", "csv", "xlsx", "print"})
        QVERIFY(s.action(key)->isEnabled());
    s.sum->window()->grab().save(QDir::current().filePath(QStringLiteral("summary-window.png")));
}

void tst_summary_window::groupsOpenInTheTicketWindow() {
    SummarySession s;
    s.summarise(QDate(2026, 12, 1), QDate(2026, 12, 31), QStringLiteral("按施工单位和工地名称"));

    // A double click on a group: its tickets, as a search would give them.
    s.doubleClick(3, 0);
    TicketWindow *out = s.ticketWindow();
    QVERIFY(out);
    QCOMPARE(s.main->mdiArea()->activeSubWindow()->widget(), out);
    QCOMPARE(cursorNumbers(out->form()->cursor()), QStringList({"05", "06", "07", "11"}));
    QCOMPARE(out->form()->text(0), QStringLiteral("00000005"));
    QCOMPARE(out->form()->text(7), QStringLiteral("半车"));
    QVERIFY(out->form()->isEnabled(QStringLiteral("next")));
    QVERIFY(shownTexts().isEmpty());

    // On 未计数量 of the total row: only the tickets whose volume is no number.
    s.main->openFunction(QStringLiteral("送货汇总"));
    s.doubleClick(6, 4);
    QCOMPARE(cursorNumbers(out->form()->cursor()), QStringList({"05", "07", "08", "09"}));
    // Enter on a chosen row does the same as a double click.
    s.main->openFunction(QStringLiteral("送货汇总"));
    s.grid()->view()->setFocus();
    s.grid()->view()->setCurrentIndex(s.grid()->view()->model()->index(4, 0));
    QTest::keyClick(s.grid()->view(), Qt::Key_Return);
    QCOMPARE(cursorNumbers(out->form()->cursor()), QStringList({"02", "03", "08"}));
    // 未计单据 on the chosen row.
    s.main->openFunction(QStringLiteral("送货汇总"));
    s.click(QStringLiteral("uncounted"));
    QCOMPARE(cursorNumbers(out->form()->cursor()), QStringList({"08"}));

    // A ticket being written is never thrown away.
    out->form()->clickToolbar(QStringLiteral("giveup"));
    out->form()->clickToolbar(QStringLiteral("add"));
    QVERIFY(out->form()->adding());
    out->form()->setText(8, QStringLiteral("还没存档"));
    s.main->openFunction(QStringLiteral("送货汇总"));
    s.doubleClick(1, 0);
    QCOMPARE(shownTexts(),
             QStringList{QStringLiteral("打印送货单:正在新增送货单，请先存档或放弃，再查看其他送货单。")});
    QVERIFY(out->form()->adding());
    QCOMPARE(child<QLineEdit>(out, QStringLiteral("txt(8)"))->text(), QStringLiteral("还没存档"));
}

void tst_summary_window::exportAndPrint() {
    SummarySession s;
    s.summarise(QDate(2026, 11, 1), QDate(2027, 1, 31), QStringLiteral("按月"));
    QCOMPARE(s.gridRows().size(), 5);

    // The file comes from the file dialog, which offers a name of the range.
    const QString csv = s.home.file(QStringLiteral("月报.csv"));
    FileDialogs::Test::queueFile(csv);
    s.click(QStringLiteral("csv"));
    QCOMPARE(FileDialogs::Test::captions(), QStringList{QStringLiteral("导出 CSV 文件")});
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("送货汇总:已导出到文件：") + csv});
    QVERIFY(readBytes(csv).startsWith(QByteArray("\xEF\xBB\xBF") + QStringLiteral("月份,送货单数").toUtf8()));
    QVERIFY(readBytes(csv).contains(QStringLiteral("2026-12,10,49,4\r\n").toUtf8()));
    // Closing the dialog without a file writes nothing and says nothing.
    FileDialogs::Test::queueFile(QString());
    s.click(QStringLiteral("xlsx"));
    QVERIFY(shownTexts().isEmpty());
    const QString xlsx = s.home.file(QStringLiteral("月报.xlsx"));
    QVERIFY(!QFileInfo::exists(xlsx));
    FileDialogs::Test::queueFile(xlsx);
    s.click(QStringLiteral("xlsx"));
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("送货汇总:已导出到文件：") + xlsx});
    QVERIFY(readBytes(xlsx).startsWith("PK"));

    // 打印: the report viewer shows the summary's report.
    s.click(QStringLiteral("print"));
    auto *viewer = qobject_cast<ReportWindow *>(findTopLevel(QStringLiteral("frmPrint")));
    QVERIFY(viewer);
    QCOMPARE(viewer->form()->reportId(), QStringLiteral("OutSum"));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("送货汇总"));
    QVERIFY(shownTexts().isEmpty());
    QTest::qWait(50);
    viewer->grab().save(QDir::current().filePath(QStringLiteral("summary-report.png")));
}

// By order: each order with its fields, plan, all its trucks delivered and
// what remains, the tickets without an order after them; its tickets open
// in the ticket window; the export and the report carry every column.
void tst_summary_window::byOrder() {
    SummarySession s;
    testConn().execute(
        QStringLiteral("insert into PourOrder (OrderNo, sgdw, gdmc, sgbw, hnid, PlannedVolume, State)"
                       " values ('00000001', '城建三公司', '阳光花园', '一层', 'C30', '40', '进行中'),"
                       " ('00000002', '华建集团', '滨江一号', '二层', 'C25', '约20', '进行中')"));
    // The first truck of order 1 went on 30 November, before the range.
    testConn().execute(QStringLiteral("update TranMain set OrderNo = '00000001' where SBNO in "
                                      "('00000001', '00000002', '00000003', '00000008')"));
    testConn().execute(
        QStringLiteral("update TranMain set OrderNo = '00000002' where SBNO in ('00000005', '00000006')"));
    s.summarise(QDate(2026, 12, 1), QDate(2026, 12, 31), QStringLiteral("按任务单"));
    QVERIFY(shownTexts().isEmpty());
    const QList<QStringList> expected{
        {"任务单号", "施工单位", "工地名称", "施工部位", "混凝土标号", "送货单数", "立方米(M3)", "未计数量",
         "计划方量", "累计已送", "剩余方量"},
        {"00000001", "城建三公司", "阳光花园", "一层", "C30", "3", "20.5", "1", "40", "30.5", "9.5"},
        {"00000002", "华建集团", "滨江一号", "二层", "C25", "2", "6", "1", "", "6", ""},
        {"（无任务单）", "", "", "", "", "5", "22.5", "2", "", "", ""},
        // What remains is the orders' that have a plan: 00000002's trucks take nothing off it.
        {"合计", "", "", "", "", "10", "49", "4", "40", "36.5", "9.5"},
    };
    QCOMPARE(s.gridRows(), expected);
    QCOMPARE(s.grid()->cellAlignment(1, 9) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    s.sum->window()->grab().save(QDir::current().filePath(QStringLiteral("summary-by-order.png")));

    // An order's tickets, and those without an order, in the ticket window.
    s.doubleClick(1, 0);
    TicketWindow *out = s.ticketWindow();
    QVERIFY(out);
    QCOMPARE(cursorNumbers(out->form()->cursor()), QStringList({"02", "03", "08"}));
    s.main->openFunction(QStringLiteral("送货汇总"));
    s.doubleClick(3, 7);
    QCOMPARE(cursorNumbers(out->form()->cursor()), QStringList({"07", "09"}));
    s.main->openFunction(QStringLiteral("送货汇总"));

    const QString csv = s.home.file(QStringLiteral("按任务单.csv"));
    FileDialogs::Test::queueFile(csv);
    s.click(QStringLiteral("csv"));
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("送货汇总:已导出到文件：") + csv});
    const QString written = QString::fromUtf8(readBytes(csv));
    QVERIFY(
        written.contains(QStringLiteral("任务单号,施工单位,工地名称,施工部位,混凝土标号,送货单数,立方米(M3),"
                                        "未计数量,计划方量,累计已送,剩余方量\r\n")));
    QVERIFY(written.contains(QStringLiteral("00000002,华建集团,滨江一号,二层,C25,2,6,1,,6,\r\n")));

    s.click(QStringLiteral("print"));
    auto *viewer = qobject_cast<ReportWindow *>(findTopLevel(QStringLiteral("frmPrint")));
    QVERIFY(viewer);
    QCOMPARE(viewer->form()->reportId(), QStringLiteral("OrderSum"));
    QVERIFY(shownTexts().isEmpty());
    const QList<QStringList> printed = [] {
        QList<QStringList> rows;
        for (RecordSet rs = testReports().open(QStringLiteral("select * from OrderSum order by rowid"));
             !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (const QString &c : rs.columns())
                cells << rs.value(c).toString();
            rows << cells;
        }
        return rows;
    }();
    QCOMPARE(printed.size(), 4);
    QCOMPARE(printed[0], expected[1]);
    QCOMPARE(printed[3].first(), QStringLiteral("合计（2026-12-01 至 2026-12-31）"));
    QCOMPARE(printed[3].mid(1), expected[4].mid(1));
}

// A name chosen with the other kind's ending gets this kind's ending; the
// question about an existing file names the file that is written.
void tst_summary_window::exportOverAFileOfTheOtherKind() {
    SummarySession s;
    s.summarise(QDate(2026, 12, 1), QDate(2026, 12, 31), QStringLiteral("按月"));
    MsgBox::Test::takeShown();
    const QString csv = s.home.file(QStringLiteral("sum.csv"));
    const QString xlsx = csv + QStringLiteral(".xlsx");
    writeBytes(csv, "the clerk's own csv");

    // Only sum.csv exists: nothing to ask, sum.csv stays as it was.
    FileDialogs::Test::queueFile(csv);
    s.click(QStringLiteral("xlsx"));
    QCOMPARE(FileDialogs::Test::overwriteConfirmations(), QList<bool>{false});
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("送货汇总:已导出到文件：") + xlsx});
    QCOMPARE(readBytes(csv), QByteArray("the clerk's own csv"));
    QVERIFY(readBytes(xlsx).startsWith("PK"));

    // Now sum.csv.xlsx exists too: the question names it; No keeps both files.
    writeBytes(xlsx, "an older export");
    const QString question =
        QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(xlsx));
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    FileDialogs::Test::queueFile(csv);
    s.click(QStringLiteral("xlsx"));
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, question);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Question);
    QCOMPARE(shown[0].buttons, MsgBox::Buttons::YesNo);
    QCOMPARE(readBytes(xlsx), QByteArray("an older export"));
    QCOMPARE(readBytes(csv), QByteArray("the clerk's own csv"));
    // Yes replaces sum.csv.xlsx, and only it.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    FileDialogs::Test::queueFile(csv);
    s.click(QStringLiteral("xlsx"));
    QCOMPARE(shownTexts(), (QStringList{QStringLiteral("送货汇总:") + question,
                                        QStringLiteral("送货汇总:已导出到文件：") + xlsx}));
    QVERIFY(readBytes(xlsx).startsWith("PK"));
    QCOMPARE(readBytes(csv), QByteArray("the clerk's own csv"));

    // The same the other way round, and for a name that already has the right ending.
    const QString chosen = s.home.file(QStringLiteral("月报.xlsx"));
    writeBytes(chosen + QStringLiteral(".csv"), "older");
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    FileDialogs::Test::queueFile(chosen);
    s.click(QStringLiteral("csv"));
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("送货汇总:文件“%1”已存在，要替换它吗？")
                                           .arg(QDir::toNativeSeparators(chosen + QStringLiteral(".csv")))});
    QCOMPARE(readBytes(chosen + QStringLiteral(".csv")), QByteArray("older"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    FileDialogs::Test::queueFile(csv);
    s.click(QStringLiteral("csv"));
    QCOMPARE(shownTexts(),
             QStringList{
                 QStringLiteral("送货汇总:文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(csv))});
    QCOMPARE(readBytes(csv), QByteArray("the clerk's own csv"));
    const QList<bool> confirmations = FileDialogs::Test::overwriteConfirmations();
    QVERIFY(std::none_of(confirmations.begin(), confirmations.end(), [](bool asks) { return asks; }));
}

// Dates typed into the start date box key by key, as a clerk types them,
// then 汇总: the range summed is the date typed, or the typing is refused.
void tst_summary_window::typedDates_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("tab");    // leaves the box with Tab; otherwise clicks 汇总 at once
    QTest::addColumn<QDate>("shown"); // invalid: refused, the box keeps its date
    QTest::newRow("digits only") << "20261205" << true << QDate(2026, 12, 5);
    QTest::newRow("digits, then 汇总") << "20261205" << false << QDate(2026, 12, 5);
    QTest::newRow("digits, another month") << "20261130" << true << QDate(2026, 11, 30);
    QTest::newRow("with dashes") << "2026-12-05" << true << QDate(2026, 12, 5);
    QTest::newRow("with slashes, short day") << "2026/12/5" << false << QDate(2026, 12, 5);
    QTest::newRow("no such day") << "20261232" << true << QDate();
    QTest::newRow("no such month, then 汇总") << "20261305" << false << QDate();
    QTest::newRow("six digits") << "202612" << true << QDate();
}

void tst_summary_window::typedDates() {
    QFETCH(QString, typed);
    QFETCH(bool, tab);
    QFETCH(QDate, shown);
    SummarySession s;
    QDateEdit *from = s.date(0);
    const QDate before = from->date();
    s.date(1)->setDate(QDate(2026, 12, 31));
    s.grouping()->setCurrentIndex(s.grouping()->findText(QStringLiteral("按日")));
    // As a clerk does: into the box, select what it shows, type.
    from->setFocus();
    QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
    typeText(from, typed);
    if (tab)
        QTest::keyClick(from, Qt::Key_Tab);
    s.click(QStringLiteral("srch"));
    const QList<MsgBox::Shown> said = MsgBox::Test::takeShown();
    if (!shown.isValid()) {
        QCOMPARE(from->date(), before);
        QCOMPARE(
            said.value(0).text,
            QStringLiteral("起始日期“%1”不是日期，请按年月日输入，如 20261205 或 2026-12-05。").arg(typed));
        QCOMPARE(said.value(0).icon, MsgBox::Icon::Warning);
        if (!tab) // the refusal stops 汇总
            QCOMPARE(s.gridRows().size(), 1);
        return;
    }
    QCOMPARE(from->date(), shown);
    QCOMPARE(from->text(), shown.toString(QStringLiteral("yyyy-MM-dd")));
    // The range summed starts at the date typed.
    QVERIFY2(child<QLabel>(s.sum, QStringLiteral("lblInfo"))
                 ->text()
                 .startsWith(shown.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 2026-12-31")),
             qPrintable(child<QLabel>(s.sum, QStringLiteral("lblInfo"))->text()));
    const QList<QStringList> rows = s.gridRows();
    QVERIFY(rows.size() >= 2);
    QVERIFY2(rows[1][0] >= shown.toString(QStringLiteral("yyyy-MM-dd")), qPrintable(rows[1][0]));
}

void tst_summary_window::badInput() {
    SummarySession s;
    s.summarise(QDate(2026, 12, 31), QDate(2026, 12, 1), QStringLiteral("按日"));
    QCOMPARE(shownTexts(), QStringList{QStringLiteral(
                               "送货汇总:起始日期（2026-12-31）晚于终止日期（2026-12-01），请重新选择。")});
    QCOMPARE(s.gridRows().size(), 1);
    // The wait cursor of 汇总 is gone once the message shows.
    QVERIFY(!QGuiApplication::overrideCursor());

    s.summarise(QDate(2026, 12, 1), QDate(2026, 12, 31), QStringLiteral("按日"));
    QCOMPARE(s.gridRows().size(), 7);
    // A range without tickets: an empty grid and a message.
    s.summarise(QDate(2020, 3, 1), QDate(2020, 3, 31), QStringLiteral("按混凝土标号"));
    QCOMPARE(shownTexts(),
             QStringList{QStringLiteral("送货汇总:生产日期 2020-03-01 至 2020-03-31 之间没有送货单。")});
    QCOMPARE(s.gridRows(), (QList<QStringList>{{"混凝土标号", "送货单数", "立方米(M3)", "未计数量"}}));
    QVERIFY(!s.action(QStringLiteral("csv"))->isEnabled());

    // A store failure is shown and the window goes on.
    testConn().execute(QStringLiteral("alter table TranSub rename to Moved"));
    s.summarise(QDate(2026, 12, 1), QDate(2026, 12, 31), QStringLiteral("按日"));
    const QStringList failure = shownTexts();
    QCOMPARE(failure.size(), 1);
    QVERIFY2(failure[0].startsWith(QStringLiteral("送货汇总:汇总失败：")), qPrintable(failure[0]));
    testConn().execute(QStringLiteral("alter table Moved rename to TranSub"));
    s.click(QStringLiteral("srch"));
    QVERIFY(shownTexts().isEmpty());
    QCOMPARE(s.gridRows().size(), 7);
}

VORLANE_GUI_TEST_MAIN(tst_summary_window)
#include "tst_summary_window.moc"
