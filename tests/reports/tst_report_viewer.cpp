/*
 * Drives the report viewer from outside, through its menus, toolbars and dialogs. A report number
 * leads to a template file; template and rows from the report store make a document, which the
 * view pages, zooms, prints and exports. `ViewerSession` prepares the stores, the shipped
 * templates and the rows, and its recorder stands in for file, printer and message dialogs. A test
 * therefore queues an answer first, triggers the action, and then takes the messages, which also
 * empties the record. With no file or printer choice queued, a dialog counts as cancelled. Two
 * tests stop the recording to look at the real dialogs.
 */
#include "GuiTest.h"
#include "PdfText.h"
#include "TestHome.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "foundation/ProductSettings.h"
#include "reports/ReportForm.h"
#include "reports/ReportStore.h"
#include "reports/gui/ReportDocument.h"
#include "reports/gui/ReportView.h"
#include "reports/gui/ReportViewer.h"
#include "reports/gui/ReportWindow.h"
#include "widgets/Twips.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeView>

namespace {

// Message texts break their lines with this alone; a carriage return in one is an error that the
// template test looks for.
const QString newLine = QStringLiteral("\n");

const auto pdfText = PdfText::text;

// Builds predictable rows whose page counts the tests know: 10 rows make one page, 60 make two and
// 100 make three with the shipped department list.
QList<QStringList> departments(int n) {
    QList<QStringList> rows;
    for (int i = 1; i <= n; ++i) {
        // Three digits keep any name from being part of another. Unpadded, a search for number 1
        // would also be satisfied by number 10.
        const QString no = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        // The remark depends on the row number: row 1 has none, row 4 divides by 4 but not by 8
        // and gets the shorter text, row 8 gets the longer one. Row 1 alone has a blank parent.
        rows << QStringList{
            QStringLiteral("D") + no, QStringLiteral("部门") + no,
            i == 1 ? QStringLiteral(" ") : QStringLiteral("D001 总公司"),
            i % 4   ? QString()
            : i % 8 ? QStringLiteral("负责") + no + QStringLiteral("号片区的混凝土调度与送货")
                    : QStringLiteral("负责") + no +
                          QStringLiteral("号片区的混凝土调度与送货，每日早班七点交接，夜间值班另行安排")};
    }
    return rows;
}

// A logged-in program with a report store of departments and the viewer's
// seams recorded.
struct ViewerSession {
    // Declared first and so destroyed last: the files must outlive what the other members and the
    // window still use.
    TestHome home;
    SeamRecorder seams;
    // A guarded pointer, because the window goes away by itself some time after it is closed; it
    // then reads as null instead of dangling.
    QPointer<ReportWindow> viewer;

    // Sixty departments by default, the two-page report that most page checks are written for.
    explicit ViewerSession(int departmentCount = 60) {
        // The clock is shared by the whole program. It stands still from here until the destructor
        // lets it go.
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        // A failed `QVERIFY` would only return from the constructor and let the test run on half
        // prepared, so a failure ends the program.
        if (const QString failure = home.openStore(); !failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        if (const QString failure = AppHome::layOutShippedFiles(); !failure.isEmpty())
            qFatal("home: %s", qPrintable(failure));
        testUser().userId = QStringLiteral("admin");
        copyDepartments(departmentCount);
    }
    ~ViewerSession() {
        // The responder is global like the clock, and one left behind would answer the next test's
        // questions.
        MsgBox::Test::setResponder({});
        // Null when the test has already closed the window and it is gone.
        if (viewer)
            delete viewer.data();
        Clock::setFixed({});
    }

    // Replaces all departments. An open viewer is brought up to date by calling `show` again.
    void copyDepartments(int n) {
        ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"),
                              ReportStore::Columns(QStringLiteral("DeptInfo")), departments(n));
    }
    // Keeps whichever window the viewer hands back: the same one for a report already shown, a new
    // one for another report. The accessors below follow it.
    ReportWindow *show(const QString &id) {
        viewer = qobject_cast<ReportWindow *>(ReportViewer::ShowReport(testStore(), id));
        return viewer;
    }
    // This and the accessors after it need a window, so they are for use after `show`.
    ReportForm *form() const { return viewer->form(); }
    ReportView *view() const { return viewer->viewer(); }
    // Null while no template could be opened, though the window itself is there.
    const ReportDocument *doc() const { return view()->document(); }
    QAction *menu(const QString &name) const { return viewer->findChild<QAction *>(name); }
    // Searches the viewer's toolbar only, so buttons of the file toolbar are not found by mistake.
    QAction *tool(const QString &name) const {
        return child<QToolBar>(viewer, QStringLiteral("tbarViewer"))->findChild<QAction *>(name);
    }
    // Opens a template through "打开(&O)".
    void open(const QString &file) {
        // Queued before the trigger, since the action asks for the file while it runs. An empty
        // name stands for closing the dialog without a choice.
        FileDialogs::Test::queueFile(file);
        menu(QStringLiteral("MOpen"))->trigger();
    }
    // The name may contain folders below the home; the full path comes back, ready to be queued or
    // compared.
    QString write(const QString &name, const QByteArray &bytes) const {
        const QString file = home.file(name);
        writeBytes(file, bytes);
        return file;
    }
};

// Has two columns and a title of its own, against the four columns of the shipped list, so a test
// can tell which template is being shown.
const QByteArray narrowDepartments =
    "[Report]\nTitle=部门简表\nSource=DeptInfo\n[Columns]\n1=DeptId,编号,30\n"
    "2=DeptName,名称,40\n";

} // namespace

// Slots run in the order declared here, each with a session of its own.
class tst_report_viewer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheDepartmentListPageByPage();
    void showingAgainRereadsOrSwitches();
    void badTemplatesKeepTheShownReport_data();
    void badTemplatesKeepTheShownReport();
    void badReportInfo_data();
    void badReportInfo();
    void openedTemplateBecomesStartupWhenClosing();
    void defaultFormat();
    void printerDialogAndPrinting();
    void printDialogChoosesPagesAndCopies_data();
    void printDialogChoosesPagesAndCopies();
    void printDialogAsShown();
    void cancelledPrinterChoiceChoosesNothing();
    void opensCentredOnTheScreen();
    void fileDialogSpeaksChinese();
    void exportToPdf();
    void exitEndsTheProgramAtOnce();
    void fileToolsAndViewerToolbar();
    void zoom();
};

void tst_report_viewer::showsTheDepartmentListPageByPage() {
    ViewerSession s;
    // Started before the window is made, so the limit at the end covers opening, paging and taking
    // the picture.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(s.show(QStringLiteral("Dept")));
    // The window's state is settled by the window system after it is shown; reading it sooner
    // could give the state before maximizing.
    QVERIFY(QTest::qWaitForWindowExposed(s.viewer));
    QCOMPARE(findTopLevel(QStringLiteral("frmPrint")), s.viewer.data());
    QVERIFY(s.viewer->isWindow());
    QVERIFY(s.viewer->isMaximized());
    QCOMPARE(s.viewer->windowTitle(), QStringLiteral("部门列表"));
    QCOMPARE(MsgBox::Test::shown().size(), 0);
    // The fresh settings row has `r_chk` 0, so the template is the one in the "rpt" folder.
    QCOMPARE(s.form()->startupTemplate(), s.home.file(QStringLiteral("rpt/DeptList.rpt")));
    QCOMPARE(s.form()->currentTemplate(), s.form()->startupTemplate());

    // The menus as the window names them.
    const QList<std::pair<QString, QString>> items{{QStringLiteral("MOpen"), QStringLiteral("打开(&O)")},
                                                   {QStringLiteral("MPrint"), QStringLiteral("打印机(&P)")},
                                                   {QStringLiteral("MRDef"), QStringLiteral("默认格式(&D)")},
                                                   {QStringLiteral("MR"), QStringLiteral("定义格式(&Z)")},
                                                   {QStringLiteral("MExit"), QStringLiteral("退出(&E)")},
                                                   {QStringLiteral("MTwj"), QStringLiteral("文件工具")},
                                                   {QStringLiteral("MTsj"), QStringLiteral("水晶报表")},
                                                   {QStringLiteral("MAbutZ"), QStringLiteral("关于..")}};
    // Looked up by object name and then compared by text, mnemonic included. The first check keeps
    // a missing item from being used as a null pointer.
    for (const auto &[name, text] : items) {
        QVERIFY2(s.menu(name), qPrintable(name));
        QCOMPARE(s.menu(name)->text(), text);
    }
    QStringList menus;
    for (QAction *a : s.viewer->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus,
             QStringList({QStringLiteral("文件(&F)"), QStringLiteral("视图"), QStringLiteral("关于")}));
    QCOMPARE(s.viewer->findChild<QMenu *>(QStringLiteral("MSet"))->title(), QStringLiteral("设置(&S)"));
    QVERIFY(!s.menu(QStringLiteral("MR"))->isEnabled());
    QVERIFY(!s.menu(QStringLiteral("MTwj"))->isChecked());
    QVERIFY(s.menu(QStringLiteral("MTsj"))->isChecked());
    QVERIFY(child<QToolBar>(s.viewer, QStringLiteral("tbarWJ"))->isHidden());
    QCOMPARE(s.view()->objectName(), QStringLiteral("CRViewer91"));
    // This offset holds while the file toolbar is hidden; with it shown, the view starts below it.
    QCOMPARE(s.view()->y(), Twips::toPx(5));

    // Two pages, paged through with the viewer's own toolbar.
    QCOMPARE(s.doc()->pageCount(), 2);
    QCOMPARE(s.doc()->rowCount(), 60);
    auto *page = child<QLineEdit>(s.viewer, QStringLiteral("txtPage"));
    auto *pages = child<QLabel>(s.viewer, QStringLiteral("lblPages"));
    QCOMPARE(page->text(), QStringLiteral("1"));
    QCOMPARE(pages->text().trimmed(), QStringLiteral("页 共 2 页"));
    // On the first page the two buttons leading back are off; on the last page it is the two
    // leading forward.
    QVERIFY(!s.tool(QStringLiteral("cmdFirst"))->isEnabled());
    QVERIFY(!s.tool(QStringLiteral("cmdPrev"))->isEnabled());
    QVERIFY(s.tool(QStringLiteral("cmdNext"))->isEnabled());
    s.tool(QStringLiteral("cmdNext"))->trigger();
    // The view counts pages from 0 and the page box from 1, so index 1 and the text "2" are the
    // same page.
    QCOMPARE(s.view()->currentPage(), 1);
    QCOMPARE(page->text(), QStringLiteral("2"));
    QVERIFY(!s.tool(QStringLiteral("cmdNext"))->isEnabled());
    QVERIFY(!s.tool(QStringLiteral("cmdLast"))->isEnabled());
    s.tool(QStringLiteral("cmdFirst"))->trigger();
    QCOMPARE(s.view()->currentPage(), 0);
    s.tool(QStringLiteral("cmdLast"))->trigger();
    QCOMPARE(s.view()->currentPage(), 1);
    s.tool(QStringLiteral("cmdPrev"))->trigger();
    QCOMPARE(s.view()->currentPage(), 0);
    page->setText(QStringLiteral("2"));
    // `setText` does not emit `editingFinished`, which normally follows Enter or leaving the box,
    // so the signal is sent by hand.
    Q_EMIT page->editingFinished();
    QCOMPARE(s.view()->currentPage(), 1);
    // Beyond the two pages there are: the view stays on the last one, index 1.
    page->setText(QStringLiteral("99"));
    Q_EMIT page->editingFinished();
    QCOMPARE(s.view()->currentPage(), 1);
    // The key goes to the view itself, so paging works without the toolbar.
    QTest::keyClick(s.view(), Qt::Key_PageUp);
    QCOMPARE(s.view()->currentPage(), 0);

    // The picture of the viewer on its first page.
    QCoreApplication::processEvents();
    // Saved in the working directory to be looked at; nothing is compared with it.
    s.viewer->grab().save(QDir::current().filePath(QStringLiteral("report-viewer.png")));
    QVERIFY(clock.elapsed() < 5000);
}

// Showing the same report again must reuse the window and read the rows anew; showing a different
// one must replace the window.
void tst_report_viewer::showingAgainRereadsOrSwitches() {
    ViewerSession s(10);
    ReportWindow *first = s.show(QStringLiteral("Dept"));
    QCOMPARE(s.doc()->pageCount(), 1);
    s.copyDepartments(100);
    // The same pointer means no second window was made. The new rows show in the counts: 10 rows
    // on one page have become 100 on three.
    QCOMPARE(s.show(QStringLiteral("Dept")), first);
    QCOMPARE(s.doc()->rowCount(), 100);
    QCOMPARE(s.doc()->pageCount(), 3);

    // Another report: the viewer closes as a person would close it (asking
    // about an opened template) and opens with the user list.
    s.open(s.write(QStringLiteral("narrow.rpt"), narrowDepartments));
    QCOMPARE(s.doc()->reportTemplate().title, QStringLiteral("部门简表"));
    // Clears the record, so that the count below covers only what switching to the user list
    // brings up.
    MsgBox::Test::takeShown();
    // Two of the four columns are enough for the report; the others stay without a value.
    ReportStore::CopyRows(testReports(), QStringLiteral("UserInfo"),
                          {QStringLiteral("UserId"), QStringLiteral("UserName")},
                          {{QStringLiteral("admin"), QStringLiteral("系统管理员")}});
    // No answer is queued for the question about the opened template. A single box shows it was
    // not taken as yes, which would have added a second one to confirm.
    ReportWindow *second = s.show(QStringLiteral("User"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].text.contains(QStringLiteral("存为下次启动报表格式?")));
    QVERIFY(second);
    const QWidgetList tops = QApplication::topLevelWidgets();
    // Counts visible windows only, because the closed one may still exist until its deletion is
    // carried out.
    QCOMPARE(std::count_if(
                 tops.begin(), tops.end(),
                 [](QWidget *w) { return w->objectName() == QStringLiteral("frmPrint") && w->isVisible(); }),
             1);
    QCOMPARE(second->windowTitle(), QStringLiteral("用户列表"));
    QCOMPARE(s.doc()->rowCount(), 1);
}

void tst_report_viewer::badTemplatesKeepTheShownReport_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty with missing: no file
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "不存在.rpt" << QByteArray() << true << "文件不存在。";
    QTest::newRow("empty") << "empty.rpt" << QByteArray() << false << "文件是空的。";
    // The length is given because the bytes contain zeros; without it the array would end at the
    // first of them.
    QTest::newRow("binary") << "binary.rpt" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false
                            << "这不是文本文件，不是本系统的报表格式文件。";
    // Wrong in both encodings: in UTF-8, 0xC3 needs a continuation byte and 0x28 is none, and 0xFF
    // begins no character in GB18030.
    QTest::newRow("garbled") << "garbled.rpt" << QByteArray("\xc3\x28\xa0\xa1\xff[Report]") << false
                             << "文件中有无法识别的文字（既不是 UTF-8 也不是 GB18030 编码）。";
    // Readable text in the same section style; only the missing [Report] section gives it away.
    QTest::newRow("another program's") << "designer.rpt" << QByteArray("[Designer]\nVersion=9\n") << false
                                       << "这不是本系统的报表格式文件（文件中没有 [Report] 段）。";
    // The table exists and the field does not. The row after this has the table itself missing,
    // and each gets its own reason.
    QTest::newRow("unknown field") << "field.rpt"
                                   << QByteArray("[Report]\nSource=DeptInfo\n[Columns]\n1=DeptCode,编号,30\n")
                                   << false << "报表数据表“DeptInfo”中没有字段“DeptCode”。";
    QTest::newRow("unknown table") << "table.rpt"
                                   << QByteArray("[Report]\nSource=TranMain\n[Columns]\n1=SBNO,单号,30\n")
                                   << false << "报表数据库中没有数据表“TranMain”。";
}

void tst_report_viewer::badTemplatesKeepTheShownReport() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, missing);
    QFETCH(QString, reason);
    ViewerSession s;
    s.show(QStringLiteral("Dept"));
    // Moves off the first page, so a refused template that resets the view would be noticed.
    s.tool(QStringLiteral("cmdNext"))->trigger();
    // The pointer is kept so that the check below proves the very same document stays, not an
    // equal one built again.
    const ReportDocument *shown = s.doc();
    const QString file = s.home.file(name);
    if (!missing)
        writeBytes(file, bytes);
    MsgBox::Test::takeShown();
    s.open(file);
    const QList<MsgBox::Shown> boxes = MsgBox::Test::takeShown();
    QCOMPARE(boxes.size(), 1);
    // The full text is compared: what was being done, the file, and on the next line why it
    // failed.
    QCOMPARE(boxes[0].text, QStringLiteral("打开文件：") + file + newLine + reason);
    QVERIFY(!boxes[0].text.contains(QLatin1Char('\r')));
    QCOMPARE(boxes[0].title, QStringLiteral("部门列表"));
    QCOMPARE(boxes[0].icon, MsgBox::Icon::Warning);
    // One picture is enough; the other rows differ only in file name and reason.
    if (QTest::currentDataTag() == QLatin1String("another program's"))
        saveMessagePicture(boxes[0], QStringLiteral("report-template-refused.png"));
    QCOMPARE(FileDialogs::Test::captions(), QStringList{QStringLiteral("打开")});
    // What was shown stays, on its page, and stays the current template.
    QCOMPARE(s.doc(), shown);
    QCOMPARE(s.view()->currentPage(), 1);
    QCOMPARE(s.form()->currentTemplate(), s.form()->startupTemplate());

    // A path with blanks and Chinese characters opens like any other.
    const QString good = s.write(QStringLiteral("我的 报表/部门 简表.rpt"), narrowDepartments);
    s.open(good);
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
    QCOMPARE(s.form()->currentTemplate(), good);
    QCOMPARE(s.doc()->reportTemplate().title, QStringLiteral("部门简表"));
    // A template that does open starts at its first page, though the view stood on the second.
    QCOMPARE(s.view()->currentPage(), 0);
    // The dialog closed without a file changes nothing.
    s.open(QString());
    QCOMPARE(s.form()->currentTemplate(), good);
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
}

// The texts and titles are in the order the boxes appear, which shows the steps of opening: look
// up the template, set the caption, then open the file.
void tst_report_viewer::badReportInfo_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVariant>("chk");
    QTest::addColumn<QVariant>("desc");
    QTest::addColumn<QStringList>("messages"); // the texts shown, in order
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("reportShown");
    const QString lookup = QStringLiteral("无法读取报表“Dept”的设置：");
    const QString sql = newLine + QStringLiteral("查询语句：select REPORTINFO.* from REPORTINFO where "
                                                 "REPORTINFO.R_NO = 'Dept'");
    const QString app = ProductSettings::title();
    // Without a row there is neither template nor title. The look-up itself is silent, so the one
    // message is about the file, under the product's title because the caption is empty.
    QTest::newRow("report id not in the table")
        << "Nobody" << QVariant(0) << QVariant(QStringLiteral("部门列表"))
        << QStringList{QStringLiteral("打开文件：") + newLine +
                       QStringLiteral("报表编号“Nobody”没有指定报表格式文件。")}
        << QStringList{app} << QString() << false;
    // Two boxes. The look-up fails before the caption is set and carries the product's title; the
    // missing file is reported after that, under the report's own.
    QTest::newRow("r_chk empty")
        << "Dept" << QVariant(QStringLiteral("")) << QVariant(QStringLiteral("部门列表"))
        << QStringList{lookup + QStringLiteral("报表信息中 r_chk 的值为空，不是数字。") + sql,
                       QStringLiteral("打开文件：") + newLine +
                           QStringLiteral("报表编号“Dept”没有指定报表格式文件。")}
        << QStringList{app, QStringLiteral("部门列表")} << QStringLiteral("部门列表") << false;
    QTest::newRow("r_chk not a number")
        << "Dept" << QVariant(QStringLiteral("x1")) << QVariant(QStringLiteral("部门列表"))
        << QStringList{lookup + QStringLiteral("报表信息中 r_chk 的值“x1”不是数字。") + sql,
                       QStringLiteral("打开文件：") + newLine +
                           QStringLiteral("报表编号“Dept”没有指定报表格式文件。")}
        << QStringList{app, QStringLiteral("部门列表")} << QStringLiteral("部门列表") << false;
    // A missing title does not stop the report: it is shown under an empty caption.
    QTest::newRow("null title") << "Dept" << QVariant(0) << QVariant()
                                << QStringList{lookup +
                                               QStringLiteral("报表信息中 R_DESC 的值为空（Null）。") + sql}
                                << QStringList{app} << QString() << true;
}

void tst_report_viewer::badReportInfo() {
    QFETCH(QString, id);
    QFETCH(QVariant, chk);
    QFETCH(QVariant, desc);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, titles);
    QFETCH(QString, caption);
    QFETCH(bool, reportShown);
    ViewerSession s;
    // Changes the "Dept" row even when the report asked for is "Nobody", where the change has no
    // effect.
    testConn().execute(QStringLiteral("update REPORTINFO set r_chk = ?, R_DESC = ? where R_NO = ?"),
                       {chk, desc, QStringLiteral("Dept")});
    s.show(id);
    // The window comes up even when there is no report to show in it.
    QVERIFY(s.viewer->isVisible());
    const QList<MsgBox::Shown> boxes = MsgBox::Test::takeShown();
    QCOMPARE(boxes.size(), messages.size());
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes[i].text, messages[i]);
        QCOMPARE(boxes[i].title, titles[i]);
        QCOMPARE(boxes[i].icon, MsgBox::Icon::Warning);
    }
    QCOMPARE(s.viewer->windowTitle(), caption);
    QCOMPARE(s.doc() != nullptr, reportShown);
    // There is something to print only if a document was made.
    QCOMPARE(s.tool(QStringLiteral("cmdPrint"))->isEnabled(), reportShown);
    // The window stays usable: another template can be opened.
    s.open(s.write(QStringLiteral("narrow.rpt"), narrowDepartments));
    // The template names its own source table, so it brings up the 60 departments even when the
    // report number led nowhere.
    QVERIFY(s.doc());
    QCOMPARE(s.doc()->rowCount(), 60);
}

void tst_report_viewer::openedTemplateBecomesStartupWhenClosing() {
    ViewerSession s;
    // Closing without having opened another template asks nothing.
    s.show(QStringLiteral("Dept"));
    s.viewer->close();
    // The window is deleted later, from the event loop, so the pointer is watched until it turns
    // null.
    QTRY_VERIFY(!s.viewer);
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);

    // No: nothing is stored.
    const QString custom = s.write(QStringLiteral("模板 目录/部门 简表.rpt"), narrowDepartments);
    s.show(QStringLiteral("Dept"));
    s.open(custom);
    // Queued before `close`, which asks its question before it returns.
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    s.viewer->close();
    QList<MsgBox::Shown> boxes = MsgBox::Test::takeShown();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("需要将报表") + newLine + custom + newLine +
                                QStringLiteral("存为下次启动报表格式?") + newLine +
                                QStringLiteral("需要选择是,反之则选择否."));
    QCOMPARE(boxes[0].title, QStringLiteral("提示"));
    QCOMPARE(boxes[0].buttons, MsgBox::Buttons::YesNo);
    s.show(QStringLiteral("Dept"));
    // The settings are read anew for the new window, so an answer of no that stored something
    // would show here.
    QCOMPARE(s.form()->startupTemplate(), s.home.file(QStringLiteral("rpt/DeptList.rpt")));

    // Yes: the opened template is the startup template from now on.
    s.open(custom);
    MsgBox::Test::takeShown();
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.viewer->close();
    boxes = MsgBox::Test::takeShown();
    // The question first, then the confirmation that the choice was stored.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1].text, QStringLiteral("设置成功!"));
    QCOMPARE(boxes[1].title, QStringLiteral("提示"));
    QCOMPARE(boxes[1].icon, MsgBox::Icon::Information);
    s.show(QStringLiteral("Dept"));
    QCOMPARE(s.form()->startupTemplate(), custom);
    QCOMPARE(s.doc()->reportTemplate().title, QStringLiteral("部门简表"));
    // The window's caption comes from the report's settings and the heading from the template, so
    // the two can differ.
    QCOMPARE(s.viewer->windowTitle(), QStringLiteral("部门列表"));
    // The opened file is now the startup template. With nothing different to store, closing asks
    // nothing.
    s.viewer->close();
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
}

// Setting the default format must go back to the shipped template in "Report", whatever was stored
// before and whatever the "rpt" copy has become.
void tst_report_viewer::defaultFormat() {
    ViewerSession s;
    const QString custom = s.write(QStringLiteral("custom.rpt"), narrowDepartments);
    // Written straight into the table, so the test begins with a chosen template without going
    // through the closing question.
    testConn().execute(QStringLiteral("update REPORTINFO set r_chk = 1, r_path = ? where R_NO = 'Dept'"),
                       {custom});
    // The shipped default differs from the startup copy the person edited.
    writeBytes(s.home.file(QStringLiteral("rpt/DeptList.rpt")), narrowDepartments);
    s.show(QStringLiteral("Dept"));
    QCOMPARE(s.form()->startupTemplate(), custom);

    // No: nothing changes.
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    // The question is asked before anything is changed, so after a no both the template and the
    // document must be the old ones.
    s.menu(QStringLiteral("MRDef"))->trigger();
    QList<MsgBox::Shown> boxes = MsgBox::Test::takeShown();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("真的需要设置默认报表格式吗？"));
    QCOMPARE(boxes[0].title, QStringLiteral("部门列表"));
    QCOMPARE(boxes[0].buttons, MsgBox::Buttons::YesNo);
    QCOMPARE(s.form()->startupTemplate(), custom);
    QCOMPARE(s.doc()->reportTemplate().title, QStringLiteral("部门简表"));

    // Yes: stored, and the shipped default is shown.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.menu(QStringLiteral("MRDef"))->trigger();
    boxes = MsgBox::Test::takeShown();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1].text, QStringLiteral("设置成功！"));
    QCOMPARE(boxes[1].title, ProductSettings::title());
    QCOMPARE(boxes[1].icon, MsgBox::Icon::None);
    const QString shipped = s.home.file(QStringLiteral("Report/DeptList.rpt"));
    QCOMPARE(s.form()->startupTemplate(), shipped);
    QCOMPARE(s.form()->currentTemplate(), shipped);
    // Title and column count identify the shipped list. Both the custom file and the changed "rpt"
    // copy have the short title and two columns.
    QCOMPARE(s.doc()->reportTemplate().title, QStringLiteral("部门列表"));
    QCOMPARE(s.doc()->reportTemplate().columns.size(), 4);
    const RecordSet rs = testConn().open(QStringLiteral("select * from REPORTINFO where R_NO = 'Dept'"));
    QCOMPARE(rs.value(QStringLiteral("r_chk")).toInt(), 0);
    // Closing asks nothing: the default is the startup template.
    s.viewer->close();
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);

    // A report id that is gone: nothing is stored, no success is claimed.
    s.show(QStringLiteral("Dept"));
    // The row goes while the window is open, so storing finds nothing to change.
    testConn().execute(QStringLiteral("delete from REPORTINFO where R_NO = 'Dept'"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.menu(QStringLiteral("MRDef"))->trigger();
    // The one box is the question itself; a second would be the confirmation.
    QCOMPARE(MsgBox::Test::takeShown().size(), 1);
}

void tst_report_viewer::printerDialogAndPrinting() {
    ViewerSession s;
    s.show(QStringLiteral("Dept"));

    // Printing on the default printer: every row, both pages.
    const QString plain = s.home.file(QStringLiteral("printed.pdf"));
    // Sends the output of the default printer to a file. An empty name ends this again, so later
    // prints are not caught by it.
    PrinterSeam::Test::redirectToPdf(plain);
    // Returning true stands for pressing the print button; the printer is left as it is.
    PrinterSeam::Test::queuePrint([](QPrinter &) { return true; });
    s.tool(QStringLiteral("cmdPrint"))->trigger();
    QCOMPARE(PrinterSeam::Test::printCount(), 1);
    PrinterSeam::Test::redirectToPdf(QString());
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
    QString text = pdfText(plain);
    // The title heads each page, so it appears once for each of the two.
    QCOMPARE(text.count(QStringLiteral("部门列表")), 2);
    QVERIFY(text.contains(QStringLiteral("第 2 页 共 2 页")));
    for (const QStringList &row : departments(60))
        QVERIFY2(text.contains(row.at(1)), qPrintable(row.at(1)));

    // A printer that is missing.
    PrinterSeam::Test::failWith(QStringLiteral("没有找到默认打印机。"));
    s.tool(QStringLiteral("cmdPrint"))->trigger();
    QList<MsgBox::Shown> boxes = MsgBox::Test::takeShown();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("报表没有打印：没有找到默认打印机。"));
    QCOMPARE(boxes[0].icon, MsgBox::Icon::Warning);

    // The printer dialog cancelled: nothing changes.
    s.menu(QStringLiteral("MPrint"))->trigger();
    // Nothing was queued, so the dialog was asked for once and counts as cancelled; the paper
    // stays A4 upright.
    QCOMPARE(PrinterSeam::Test::setupCount(), 1);
    QCOMPARE(s.doc()->pageSizeMm(), QSizeF(210, 297));

    // A printer with landscape paper: the pages are laid out again on it, and
    // printing goes to that printer.
    const QString chosen = s.home.file(QStringLiteral("chosen.pdf"));
    // Sets the printer up the way a person would in the dialog. With the output file set on it, a
    // later print shows by where it lands which printer was used.
    PrinterSeam::Test::queueSetup([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(chosen);
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    s.menu(QStringLiteral("MPrint"))->trigger();
    QCOMPARE(s.doc()->pageSizeMm(), QSizeF(297, 210));
    // Turned sideways, a page is 210 mm high instead of 297 and holds fewer rows, so the same 60
    // rows now need three pages.
    QCOMPARE(s.doc()->pageCount(), 3);
    QCOMPARE(child<QLabel>(s.viewer, QStringLiteral("lblPages"))->text().trimmed(),
             QStringLiteral("页 共 3 页"));
    PrinterSeam::Test::queuePrint([](QPrinter &) { return true; });
    // No redirection is active here: the file is written because the printer chosen above is still
    // the one in use.
    s.tool(QStringLiteral("cmdPrint"))->trigger();
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
    text = pdfText(chosen);
    QVERIFY(text.contains(QStringLiteral("第 3 页 共 3 页")));
    QProcess info;
    // Needs the `pdfinfo` program on the search path. It gives the paper in points: 297 / 25.4 *
    // 72 is about 842 and 210 / 25.4 * 72 about 595.
    info.start(QStringLiteral("pdfinfo"), {chosen});
    info.waitForFinished();
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("842 x 595")));
}

// Covers a finished export, a cancelled one and one that cannot be written. The person hears about
// the first and the last.
void tst_report_viewer::exportToPdf() {
    ViewerSession s;
    s.show(QStringLiteral("Dept"));
    // The extension is added when it is missing.
    FileDialogs::Test::queueFile(s.home.file(QStringLiteral("导出 目录/部门")));
    // The folder has to be there before the export runs, because exporting does not make missing
    // folders, as the last part shows.
    QDir().mkpath(s.home.file(QStringLiteral("导出 目录")));
    s.tool(QStringLiteral("cmdExport"))->trigger();
    QCOMPARE(FileDialogs::Test::captions(), QStringList{QStringLiteral("导出PDF")});
    // Done: the person is told where the file is.
    const QString written = s.home.file(QStringLiteral("导出 目录/部门.pdf"));
    QList<MsgBox::Shown> boxes = MsgBox::Test::takeShown();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("PDF 文件已导出到：\n") + QDir::toNativeSeparators(written));
    QCOMPARE(boxes[0].title, QStringLiteral("部门列表"));
    QCOMPARE(boxes[0].icon, MsgBox::Icon::Information);
    saveMessagePicture(boxes[0], QStringLiteral("report-pdf-exported.png"));
    const QString text = pdfText(written);
    QVERIFY(text.contains(QStringLiteral("第 1 页 共 2 页")));
    // The last department proves that the second page was written too.
    QVERIFY(text.contains(QStringLiteral("D060")));

    // Closed without a file: nothing.
    s.tool(QStringLiteral("cmdExport"))->trigger();
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);

    // A folder that does not exist: a warning, nothing written.
    const QString nowhere = s.home.file(QStringLiteral("没有/这个/目录.pdf"));
    FileDialogs::Test::queueFile(nowhere);
    s.tool(QStringLiteral("cmdExport"))->trigger();
    boxes = MsgBox::Test::takeShown();
    QCOMPARE(boxes.size(), 1);
    // The beginning names the file that could not be written; the reason after it is left open.
    QVERIFY2(boxes[0].text.startsWith(QStringLiteral("PDF 文件没有导出：") + nowhere),
             qPrintable(boxes[0].text));
    QVERIFY(!QFileInfo::exists(nowhere));
}

void tst_report_viewer::exitEndsTheProgramAtOnce() {
    ViewerSession s;
    s.show(QStringLiteral("Dept"));
    // An opened template is what makes closing ask a question, so without it the missing question
    // would prove nothing.
    s.open(s.write(QStringLiteral("narrow.rpt"), narrowDepartments));
    MsgBox::Test::takeShown();
    s.menu(QStringLiteral("MExit"))->trigger();
    // The request to end is recorded instead of carried out; a real one would end the test program
    // as well.
    QCOMPARE(AppExit::Test::requests(), 1);
    // No closing step ran: no question, nothing stored.
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
    const RecordSet rs = testConn().open(QStringLiteral("select * from REPORTINFO where R_NO = 'Dept'"));
    QCOMPARE(rs.value(QStringLiteral("r_chk")).toInt(), 0);
}

// The view's top edge depends on the file toolbar, while the viewer's own toolbar is switched by a
// separate menu item.
void tst_report_viewer::fileToolsAndViewerToolbar() {
    ViewerSession s;
    s.show(QStringLiteral("Dept"));
    QVERIFY(QTest::qWaitForWindowExposed(s.viewer));
    auto *fileTools = child<QToolBar>(s.viewer, QStringLiteral("tbarWJ"));
    auto *tools = child<QToolBar>(s.viewer, QStringLiteral("tbarViewer"));
    const int five = Twips::toPx(5);
    QCOMPARE(s.view()->y(), five);

    s.menu(QStringLiteral("MTwj"))->trigger();
    QVERIFY(s.menu(QStringLiteral("MTwj"))->isChecked());
    QVERIFY(fileTools->isVisible());
    QVERIFY(fileTools->height() > 0);
    // The view has to start right where the toolbar ends, neither under it nor with a gap.
    QCOMPARE(s.view()->y(), fileTools->y() + fileTools->height());
    // Remembered because hiding the toolbar does not move the view by itself.
    const int below = s.view()->y();

    // Unchecked: the toolbar goes; the viewer stays until the next resize.
    s.menu(QStringLiteral("MTwj"))->trigger();
    QVERIFY(!fileTools->isVisible());
    QCOMPARE(s.view()->y(), below);
    // A maximized window would not take the new size, and without a resize the layout would not
    // run.
    s.viewer->showNormal();
    s.viewer->resize(900, 700);
    // The resize reaches the window through the event loop, so the position is polled until it is
    // back at the small offset.
    QTRY_COMPARE(s.view()->y(), five);
    QCOMPARE(s.view()->width(), s.viewer->centralWidget()->width());
    // Top edge plus height reaches the bottom of the window's inner area, so no strip is left
    // over.
    QCOMPARE(s.view()->y() + s.view()->height(), s.viewer->centralWidget()->height());

    QVERIFY(tools->isVisible());
    s.menu(QStringLiteral("MTsj"))->trigger();
    QVERIFY(!s.menu(QStringLiteral("MTsj"))->isChecked());
    QVERIFY(!tools->isVisible());
    s.menu(QStringLiteral("MTsj"))->trigger();
    QVERIFY(tools->isVisible());

    // "关于.." and "定义格式" do nothing.
    s.menu(QStringLiteral("MAbutZ"))->trigger();
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
}

void tst_report_viewer::zoom() {
    ViewerSession s;
    s.show(QStringLiteral("Dept"));
    // Brought to a fixed size, so the results do not depend on the screen.
    s.viewer->showNormal();
    s.viewer->resize(1000, 800);
    QCoreApplication::processEvents();
    auto *zoom = child<QComboBox>(s.viewer, QStringLiteral("cmbZoom"));
    auto *scroll = child<QScrollArea>(s.viewer, QStringLiteral("pageScroll"));
    auto *area = scroll->widget();
    // Picks an entry as a person would. `setCurrentIndex` does not emit `activated`, so that is
    // sent by hand, and the events are worked off before sizes are read. A failed check in here
    // leaves only the lambda.
    auto choose = [&](const QString &text) {
        const int index = zoom->findText(text);
        QVERIFY(index >= 0);
        zoom->setCurrentIndex(index);
        Q_EMIT zoom->activated(index);
        QCoreApplication::processEvents();
    };
    QCOMPARE(zoom->currentText(), QStringLiteral("整页"));
    // The whole page is in view.
    QVERIFY(area->height() <= scroll->viewport()->height());
    QVERIFY(area->width() <= scroll->viewport()->width());
    choose(QStringLiteral("100%"));
    // At 100% a millimetre on paper is a millimetre at the screen's stated resolution: with 96
    // dots an inch that is 96 / 25.4, about 3.78 pixels.
    QCOMPARE(s.view()->pixelsPerMm(), s.view()->logicalDpiX() / 25.4);
    // At 3.78 pixels a millimetre the 210 mm page is about 794 pixels wide, and the area 32 more.
    // The tolerance allows for rounding to whole pixels.
    QVERIFY(qAbs(area->width() - (210 * s.view()->pixelsPerMm() + 32)) <= 1.5);
    choose(QStringLiteral("页宽"));
    QVERIFY(area->width() <= scroll->viewport()->width());
    // The upper limit rules out sideways scrolling, this lower one a page left needlessly small.
    QVERIFY(area->width() >= scroll->viewport()->width() - 40);
    // Fitted to the width, the page is higher than the window and has to be scrolled.
    QVERIFY(area->height() > scroll->viewport()->height());
}

void tst_report_viewer::printDialogChoosesPagesAndCopies_data() {
    QTest::addColumn<QString>("reportId");
    QTest::addColumn<QString>("table");
    // The list windows' and the delivery summary's 打印 show their reports here.
    QTest::newRow("departments") << "Dept"
                                 << "DeptInfo";
    QTest::newRow("users") << "User"
                           << "UserInfo";
    QTest::newRow("delivery summary") << "OutSum"
                                      << "OutSum";
}

void tst_report_viewer::printDialogChoosesPagesAndCopies() {
    QFETCH(QString, reportId);
    QFETCH(QString, table);
    ViewerSession s;
    // Taken from the store, so the same test fits tables with different numbers of columns.
    const QStringList columns = ReportStore::Columns(table);
    QList<QStringList> rows;
    for (int i = 1; i <= 150; ++i) {
        // "K001" and "K150" mark the first and last row, which tells from the printed text whether
        // the first or last page is there.
        QStringList row{QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'))};
        // Every column gets a value, so the row is as long as the table needs.
        while (row.size() < columns.size())
            row << QString::number(i);
        rows << row;
    }
    ReportStore::CopyRows(testReports(), table, columns, rows);
    s.show(reportId);
    QVERIFY(s.doc());
    const int count = s.doc()->pageCount();
    // The ranges below go up to page 3, so a shorter report would make them meaningless.
    QVERIFY(count >= 3);
    const QString pdf = s.home.file(QStringLiteral("printed.pdf"));
    PrinterSeam::Test::redirectToPdf(pdf);
    // The footer carries the page's number within the whole report, which is how a printed page is
    // recognised.
    auto footer = [count](int page) {
        return QStringLiteral("第 %1 页 共 %2 页").arg(page).arg(count);
    };
    // Prints once with the given choice. An empty choice queues nothing, so the dialog is
    // cancelled; the counter rises all the same, since it counts dialogs and not printed reports.
    auto print = [&](std::function<void(QPrinter &)> choice) {
        // The file of the print before must go, or a cancelled print would seem to have written
        // it.
        QFile::remove(pdf);
        const int before = PrinterSeam::Test::printCount();
        if (choice) {
            PrinterSeam::Test::queuePrint([choice](QPrinter &printer) {
                choice(printer);
                // True stands for pressing print once the choice has been made.
                return true;
            });
        }
        s.tool(QStringLiteral("cmdPrint"))->trigger();
        QCOMPARE(PrinterSeam::Test::printCount(), before + 1);
    };

    // 取消: nothing is printed, nothing is said.
    print({});
    QVERIFY(!QFileInfo::exists(pdf));
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);

    // A range of pages: only those, numbered as in the whole report.
    print([](QPrinter &printer) {
        printer.setPrintRange(QPrinter::PageRange);
        // Counted from 1 with both ends included: pages 2 and 3, two in all.
        printer.setFromTo(2, 3);
    });
    QStringList pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), 2);
    QVERIFY2(pages[0].contains(footer(2)), qPrintable(pages[0]));
    QVERIFY(pages[1].contains(footer(3)));
    // The first row belongs to page 1, so its absence shows that the range begins with the second
    // page and was not merely renumbered.
    QVERIFY(!pages[0].contains(QStringLiteral("K001")));

    // The page shown.
    s.tool(QStringLiteral("cmdLast"))->trigger();
    print([](QPrinter &printer) { printer.setPrintRange(QPrinter::CurrentPage); });
    pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].contains(footer(count)));
    QVERIFY(pages[0].contains(QStringLiteral("K150")));

    // Two copies, collated and not.
    print([](QPrinter &printer) {
        printer.setCopyCount(2);
        printer.setCollateCopies(true);
    });
    pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), 2 * count);
    // Collated copies come as whole reports one after the other. With three pages, `i % count + 1`
    // runs 1, 2, 3, 1, 2, 3.
    for (int i = 0; i < pages.size(); ++i)
        QVERIFY2(pages[i].contains(footer(i % count + 1)), qPrintable(QString::number(i)));
    // Not collated, each page is repeated before the next: 1, 1, 2, 2. A range and copies are
    // combined here.
    print([](QPrinter &printer) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(1, 2);
        printer.setCopyCount(2);
        printer.setCollateCopies(false);
    });
    pages = PdfText::pages(pdf);
    QCOMPARE(pages.size(), 4);
    QVERIFY(pages[0].contains(footer(1)) && pages[1].contains(footer(1)));
    QVERIFY(pages[2].contains(footer(2)) && pages[3].contains(footer(2)));
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);

    // Pages the report does not have: said, nothing printed.
    print([count](QPrinter &printer) {
        printer.setPrintRange(QPrinter::PageRange);
        // The whole range lies behind the last page, so there is nothing left to print and no file
        // may appear.
        printer.setFromTo(count + 1, count + 2);
    });
    QVERIFY(!QFileInfo::exists(pdf));
    const QList<MsgBox::Shown> boxes = MsgBox::Test::takeShown();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text,
             QStringLiteral("所选的页码中没有这张报表的页（报表共 %1 页），没有打印。").arg(count));
    QCOMPARE(boxes[0].icon, MsgBox::Icon::Warning);
    PrinterSeam::Test::redirectToPdf(QString());
}

// The print dialog itself, as a person sees it.
void tst_report_viewer::printDialogAsShown() {
    ViewerSession s;
    s.show(QStringLiteral("Dept"));
    QVERIFY(QTest::qWaitForWindowExposed(s.viewer));
    PrinterSeam::Test::stopRecording();
    const QString pdf = s.home.file(QStringLiteral("never.pdf"));
    // Kept redirected, so that a print started by mistake would leave a file to be found at the
    // end.
    PrinterSeam::Test::redirectToPdf(pdf);
    // The dialog blocks the code that opened it, so the first function triggers it and the second
    // examines it while it is up.
    ON_DIALOG(
        QStringLiteral("dlgPrint"), [&] { s.tool(QStringLiteral("cmdPrint"))->trigger(); },
        [&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("打印"));
            // The pages and copies are under 选项, as a person opens them.
            for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
                // Compared by the beginning of the text only, so whatever follows the word on the
                // button does not matter.
                if (b->text().startsWith(QStringLiteral("选项")))
                    QTest::mouseClick(b, Qt::LeftButton);
            }
            // The names looked up here and below belong to Qt's own print dialog, so they depend
            // on the Qt in use.
            auto *copies = dialog->findChild<QSpinBox *>(QStringLiteral("copies"));
            QVERIFY(copies);
            // The options unfold after the click, so the field may need a moment to appear.
            QTRY_VERIFY(copies->isVisible());
            QVERIFY(copies->isEnabled());
            QCOMPARE(copies->value(), 1);
            // All three choices must be usable, because the viewer handles each of them when
            // printing.
            for (const char *name : {"printAll", "printRange", "printCurrentPage"}) {
                auto *choice = dialog->findChild<QAbstractButton *>(QLatin1String(name));
                QVERIFY2(choice && choice->isVisible() && choice->isEnabled(), name);
            }
            QVERIFY(dialog->findChild<QAbstractButton *>(QStringLiteral("printAll"))->isChecked());
            // The range offered is the report's pages.
            auto *to = dialog->findChild<QSpinBox *>(QStringLiteral("to"));
            QVERIFY(to);
            // The dialog has to know the page count beforehand; a larger maximum would offer pages
            // that do not exist.
            QCOMPARE(to->maximum(), s.doc()->pageCount());
            dialog->grab().save(QDir::current().filePath(QStringLiteral("report-print-dialog.png")));
        });
    PrinterSeam::Test::redirectToPdf(QString());
    // Closed without printing: nothing printed, nothing said.
    QVERIFY(!QFileInfo::exists(pdf));
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
}

// As long as no printer is chosen, the paper follows the template. Opening the printer dialog and
// cancelling it must not count as a choice, or later templates would be laid out on that printer's
// paper.
void tst_report_viewer::cancelledPrinterChoiceChoosesNothing() {
    ViewerSession s;
    s.show(QStringLiteral("Dept"));
    const QString wide = s.write(QStringLiteral("wide.rpt"),
                                 "[Report]\nTitle=宽表\nSource=DeptInfo\nOrientation=Landscape\n[Columns]\n"
                                 "1=DeptId,编号,120\n2=DeptName,名称,120\n");
    s.open(wide);
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
    // The template asks for landscape, so the A4 sides are swapped.
    QCOMPARE(s.doc()->pageSizeMm(), QSizeF(297, 210));
    // Back to the upright startup template, so the wide one has to change the paper again after
    // the dialog.
    s.open(s.form()->startupTemplate());
    QCOMPARE(s.doc()->pageSizeMm(), QSizeF(210, 297));

    // 打印机(&P) cancelled: no printer is chosen.
    s.menu(QStringLiteral("MPrint"))->trigger();
    QCOMPARE(PrinterSeam::Test::setupCount(), 1);
    s.open(wide);
    const QList<MsgBox::Shown> boxes = MsgBox::Test::takeShown();
    // `value(0)` gives an empty entry if there are no boxes, so building the failure text is
    // harmless when all is well.
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
    QCOMPARE(s.form()->currentTemplate(), wide);
    QCOMPARE(s.doc()->pageSizeMm(), QSizeF(297, 210));

    // Printing goes to the default printer, on the template's paper.
    const QString pdf = s.home.file(QStringLiteral("wide.pdf"));
    PrinterSeam::Test::redirectToPdf(pdf);
    PrinterSeam::Test::queuePrint([](QPrinter &) { return true; });
    s.tool(QStringLiteral("cmdPrint"))->trigger();
    // One printer was asked for, by an empty name, which means the default one.
    QCOMPARE(PrinterSeam::Test::acquiredNames(), QStringList{QString()});
    PrinterSeam::Test::redirectToPdf(QString());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished();
    // The same landscape A4 in points as in the printing test, this time coming from the template
    // and not from a chosen printer.
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("842 x 595")));
}

// Where no window manager maximizes the viewer, and when it is restored, it
// stands in the middle of the screen at a size to read a page.
void tst_report_viewer::opensCentredOnTheScreen() {
    ViewerSession s;
    s.show(QStringLiteral("Dept"));
    // The place it has of its own, before (and without) being maximized.
    const QRect placed = s.viewer->normalGeometry();
    const QRect room = s.viewer->screen()->availableGeometry();
    QVERIFY2(room.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(placed.x())
                                                   .arg(placed.y())
                                                   .arg(placed.width())
                                                   .arg(placed.height())));
    // At least eight tenths of the free screen: on a width of 1920 that is 1536. Multiplying
    // before dividing avoids rounding down too early.
    QVERIFY(placed.width() >= room.width() * 8 / 10);
    QVERIFY(placed.height() >= room.height() * 8 / 10);
    // Centred means equal gaps left and right. Two pixels are allowed, since an odd remainder
    // cannot be split evenly.
    QVERIFY(qAbs((placed.left() - room.left()) - (room.right() - placed.right())) <= 2);
    QVERIFY(qAbs((placed.top() - room.top()) - (room.bottom() - placed.bottom())) <= 2);
}

// The file dialogs in Chinese: Qt's own texts, the size column, the folder
// type and the dates.
void tst_report_viewer::fileDialogSpeaksChinese() {
    ViewerSession s;
    s.show(QStringLiteral("Dept"));
    QVERIFY(QTest::qWaitForWindowExposed(s.viewer));
    FileDialogs::Test::stopRecording();
    // A folder next to the templates gives the list a row whose type is worth checking.
    QVERIFY(QDir().mkpath(s.home.file(QStringLiteral("rpt/旧模板"))));
    const QString shipped = s.home.file(QStringLiteral("rpt/DeptList.rpt"));
    ON_DIALOG(
        QStringLiteral("cdl"), [&] { s.menu(QStringLiteral("MOpen"))->trigger(); },
        [&](QWidget *dialog) {
            // The checks need Qt's own dialog; the widgets of a system dialog could not be reached
            // from here.
            QVERIFY(qobject_cast<QFileDialog *>(dialog));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("打开"));
            auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(view);
            QVERIFY(view->isVisible());
            const QAbstractItemModel *model = view->model();
            QStringList captions;
            for (int c = 0; c < 4; ++c)
                captions << model->headerData(c, Qt::Horizontal).toString();
            QCOMPARE(captions, QStringList({QStringLiteral("名称"), QStringLiteral("大小"),
                                            QStringLiteral("类型"), QStringLiteral("修改日期")}));
            // Looks the row up by name each time, because rows may still be added or sorted while
            // the list fills.
            auto rowOf = [&](const QString &name) {
                for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
                    if (model->index(r, 0, view->rootIndex()).data().toString() == name)
                        return r;
                }
                return -1;
            };
            // The folder is read in the background, so both rows are waited for before their cells
            // are used.
            QTRY_VERIFY(rowOf(QStringLiteral("旧模板")) >= 0 && rowOf(QStringLiteral("DeptList.rpt")) >= 0);
            // A name that is not there gives row -1, an invalid index, and so empty text instead
            // of a crash.
            auto cell = [&](const QString &name, int column) {
                return model->index(rowOf(name), column, view->rootIndex()).data().toString();
            };
            QCOMPARE(cell(QStringLiteral("旧模板"), 2), QStringLiteral("文件夹"));
            // The expected date and size are formatted from the file itself with the Chinese
            // locale, so the test depends neither on the day it runs nor on the template's length.
            const QString date = QLocale(QLocale::Chinese, QLocale::China)
                                     .toString(QFileInfo(shipped).lastModified(), QLocale::ShortFormat);
            QCOMPARE(cell(QStringLiteral("DeptList.rpt"), 3), date);
            const QString size = cell(QStringLiteral("DeptList.rpt"), 1);
            QCOMPARE(size,
                     QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(QFileInfo(shipped).size()));
            QVERIFY2(!size.contains(QStringLiteral("bytes")), qPrintable(size));
            dialog->grab().save(QDir::current().filePath(QStringLiteral("report-open-dialog.png")));
        });
    // Closed without a file: nothing changes.
    QCOMPARE(s.form()->currentTemplate(), s.form()->startupTemplate());
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
}

VORLANE_GUI_TEST_MAIN(tst_report_viewer)
#include "tst_report_viewer.moc"
