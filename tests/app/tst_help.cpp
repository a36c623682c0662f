/*
 * Checks that help opens the right page of the manual, from the command bar and by F1 in the
 * working windows, the dialogs and the login window. Clicks and keys are sent to real widgets; the
 * URLs they would open are recorded by the Shell seam, and chapterOpened() turns such a URL into a
 * page name after looking it up in the manual's source. HelpSession stands up a home with an open
 * main window. The manual folder and the clock are shared static state, so they are set before a
 * window opens and reset after it is deleted.
 */
#include "app/gui/AppFlow.h"
#include "app/gui/FunctionPanel.h"
#include "app/gui/HelpPages.h"
#include "app/gui/MainWindow.h"
#include "app/gui/WorkingWindows.h"
#include "foundation/Clock.h"
#include "tickets/TicketStore.h"
#include "widgets/CommandBar.h"
#include "widgets/TaskPanel.h"

#include "GuiTest.h"
#include "StoredTickets.h"
#include "TestHome.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// The manual's pages as written in the source: the chapters named here must be there.
const QString manualSource = QStringLiteral(VORLANE_MANUAL_SOURCE);

// A file that cannot be opened gives a null string, which chapterOpened() treats like an empty
// page: not in the manual.
QString readText(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The page a URL opened names, relative to the manual ("ticket.html#total"),
// after checking that the page is in the manual and has the anchor; empty
// (the failure reported) otherwise.
QString chapterOpened(const QUrl &url) {
    if (!url.isLocalFile()) {
        qWarning("not a page of the manual: %s", qPrintable(url.toString()));
        return {};
    }
    const QString file = url.toLocalFile();
    // A page inside the manual comes out as a plain relative path such as "ticket.html". One
    // outside it starts with "..", which is how the check below recognises it.
    const QString page = QDir(manualSource).relativeFilePath(file);
    const QString text = readText(file);
    if (page.startsWith(QLatin1String("..")) || text.isEmpty()) {
        qWarning("no page %s in the manual", qPrintable(file));
        return {};
    }
    if (url.hasFragment()) {
        // The anchor is searched for as literal text: for the fragment total the page must contain
        // id="total", in double quotes.
        if (!text.contains(QStringLiteral("id=\"%1\"").arg(url.fragment()))) {
            qWarning("no anchor %s in %s", qPrintable(url.fragment()), qPrintable(page));
            return {};
        }
        return page + QLatin1Char('#') + url.fragment();
    }
    return page;
}

// The chapter that one key press opened in the browser: exactly one page, else empty.
QString chapterOpenedBy(QWidget *receiver, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The list of opened URLs grows over the whole test, so the key press is judged by the
    // difference: 3 before and 4 after is one page.
    const qsizetype before = Shell::Test::opened().size();
    QTest::keyClick(receiver, Qt::Key_F1, modifiers);
    const QList<QUrl> opened = Shell::Test::opened();
    // More than one page is as wrong as none: nested windows could each answer the same key.
    if (opened.size() != before + 1) {
        qWarning("F1 opened %d pages", int(opened.size() - before));
        return {};
    }
    return chapterOpened(opened.last());
}

// F1 pressed in the window, where its keyboard focus is.
QString f1(QWidget *window) {
    QWidget *focus = window->focusWidget();
    // focusWidget() may be null, or the window itself, which is not its own ancestor. In both
    // cases the key goes to the window.
    return chapterOpenedBy(focus && window->isAncestorOf(focus) ? focus : window);
}

// The main window after admin logged in, its working windows registered as the program does.
struct HelpSession {
    // Members go in reverse order, the home last. The main window is only a QPointer and is
    // deleted by the destructor before any of them.
    TestHome home;
    SeamRecorder seams;
    QPointer<MainWindow> main;

    explicit HelpSession(const QString &manual = manualSource) {
        // Set before the main window is built, so that no part of it meets another manual folder.
        // The clock is fixed for the same reason.
        HelpPages::Test::useManualFolder(manual);
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
    }
    ~HelpSession() {
        // The window goes first, while the clock and the manual folder it was opened with are
        // still in force. Both are static and would otherwise carry over into the next test.
        delete main.data();
        Clock::setFixed({});
        HelpPages::Test::useManualFolder({});
    }

    void clickCommand(int id) {
        QTest::mouseClick(child<CommandBar>(main, QStringLiteral("CommandBars"))->buttonOf(id),
                          Qt::LeftButton);
    }
    // The window of the panel entry, opened by a click on it in its module (101 系统模块, 102 送货模块).
    QWidget *openFromPanel(int module, const QString &caption) {
        // The module is chosen first, because the panel is then searched for the entry among the
        // links it shows.
        clickCommand(module);
        TaskPanel *panel = child<TaskPanel>(main, QStringLiteral("TaskPanel1"));
        // Goes through the groups for the first link whose caption matches exactly. After the
        // click, the active child window is taken for the one the entry opened. The result is null
        // when no link matches or no child window is active, so callers check it.
        for (int g = 0; g < panel->groupCount(); ++g)
            for (int i = 0; i < panel->links(g).size(); ++i)
                if (panel->links(g).at(i) == caption) {
                    QTest::mouseClick(panel->linkButton(g, i), Qt::LeftButton);
                    QMdiSubWindow *sub = main->mdiArea()->activeSubWindow();
                    return sub ? sub->widget() : nullptr;
                }
        return nullptr;
    }
};

} // namespace

// The tests share no window: each builds what it needs and puts the static manual folder back
// itself or through HelpSession.
class tst_help : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpOpensTheManualOrTheConfiguredPage_data();
    void helpOpensTheManualOrTheConfiguredPage();
    void withoutTheManualHelpSaysWhereItLooked();
    void f1OpensTheChapterOfTheWorkingWindows();
    void f1InTheTicketWindowAndItsDialogs();
    void f1InTheLoginWindowAndItsDialogs();
    void everyChapterNamedIsInTheManual();
    void manualIsFoundInTheBuildAndWhereThePackagePutsIt();
};

// The second column is a full URL for a web page and a name relative to the manual otherwise; the
// test tells them apart by the leading "http".
void tst_help::helpOpensTheManualOrTheConfiguredPage_data() {
    QTest::addColumn<QByteArray>("productSettings"); // vorlane.ini in the home; empty: as shipped
    QTest::addColumn<QString>("opened");             // the URL, or the manual's page
    QTest::newRow("as shipped") << QByteArray() << "index.html";
    QTest::newRow("help page left empty") << QByteArray("[Product]\nHelpPage=\n") << "index.html";
    QTest::newRow("a web page of the plant")
        << QByteArray("[Product]\nHelpPage=http://intranet.example.cn/vorlane/help.html\n")
        << "http://intranet.example.cn/vorlane/help.html";
    // The vendor's page that earlier versions laid out in every home: no plant chose it.
    QTest::newRow("the web page earlier versions shipped")
        << QByteArray(
               "[Product]\nHelpPage=http://www.vorlane.com.cn/articles_view.asp?infoid=289&ref_type=8\n")
        << "index.html";
}

void tst_help::helpOpensTheManualOrTheConfiguredPage() {
    QFETCH(QByteArray, productSettings);
    QFETCH(QString, opened);
    HelpSession s;
    // Written when the main window is already open, so the row passes only if the setting is read
    // at the click on Help.
    if (!productSettings.isEmpty())
        writeBytes(s.home.file(QStringLiteral("vorlane.ini")), productSettings);
    s.clickCommand(MainWindow::Help);
    const QList<QUrl> urls = Shell::Test::opened();
    QCOMPARE(urls.size(), 1);
    // A web page is compared as a whole URL. A page of the manual goes through chapterOpened(),
    // which also checks that it exists.
    if (opened.startsWith(QLatin1String("http")))
        QCOMPARE(urls[0], QUrl(opened));
    else
        QCOMPARE(chapterOpened(urls[0]), opened);
    QVERIFY(MsgBox::Test::shown().isEmpty());
}

void tst_help::withoutTheManualHelpSaysWhereItLooked() {
    // An existing folder without any page in it stands for a manual that was not built.
    QTemporaryDir empty;
    HelpSession s(empty.path());
    s.clickCommand(MainWindow::Help);
    QWidget *ticket = s.openFromPanel(102, QStringLiteral("打印送货"));
    QVERIFY(ticket);
    QTest::keyClick(ticket, Qt::Key_F1);
    QVERIFY(Shell::Test::opened().isEmpty());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // One message for the click on Help and one for F1 in the ticket window. Both ways must give
    // the same title and icon, and name the folder searched and the command that builds the
    // manual.
    QCOMPARE(shown.size(), 2);
    for (const MsgBox::Shown &m : shown) {
        QCOMPARE(m.title, QStringLiteral("在线帮助"));
        QCOMPARE(m.icon, MsgBox::Icon::Warning);
        QVERIFY2(m.text.contains(empty.path()) && m.text.contains(QStringLiteral("make manual")),
                 qPrintable(m.text));
    }
}

void tst_help::f1OpensTheChapterOfTheWorkingWindows() {
    HelpSession s;
    struct Case {
        int module;
        const char *entry;
        const char *chapter;
    };
    // Module, panel entry, expected chapter. Several entries share users.html and differ only in
    // the anchor, so a wrong anchor fails here too.
    const Case cases[] = {
        {102, "打印送货", "ticket.html"},       {102, "送货汇总", "summary.html"},
        {101, "用户设置", "users.html#users"},  {101, "部门设置", "users.html#departments"},
        {101, "权限设置", "users.html#rights"}, {101, "外观设置", "index.html#appearance"},
        {102, "任务单", "orders.html"},
    };
    for (const Case &c : cases) {
        QWidget *window = s.openFromPanel(c.module, QString::fromUtf8(c.entry));
        QVERIFY2(window, c.entry);
        // The windows are opened one after another in the same session, so each must answer with
        // its own chapter while the earlier ones may still be open.
        QCOMPARE(f1(window), QString::fromLatin1(c.chapter));
        // On any control deep inside the window (one page, however many windows lie around it).
        const QList<QWidget *> controls = window->findChildren<QWidget *>();
        QVERIFY(!controls.isEmpty());
        // The last widget in the list has its window and the main window around it. The key has to
        // find the chapter by going outwards and still open a single page.
        QCOMPARE(chapterOpenedBy(controls.last()), QString::fromLatin1(c.chapter));
    }
    // The main window around them: its command bar, and the function panel.
    QCOMPARE(
        chapterOpenedBy(child<CommandBar>(s.main, QStringLiteral("CommandBars"))->buttonOf(MainWindow::Help)),
        QStringLiteral("index.html"));
    QCOMPARE(chapterOpenedBy(child<TaskPanel>(s.main, QStringLiteral("TaskPanel1"))),
             QStringLiteral("index.html#panel"));
    // F1 with a modifier is no help key.
    const qsizetype before = Shell::Test::opened().size();
    QTest::keyClick(child<TaskPanel>(s.main, QStringLiteral("TaskPanel1")), Qt::Key_F1, Qt::ShiftModifier);
    QCOMPARE(Shell::Test::opened().size(), before);
    QVERIFY(MsgBox::Test::shown().isEmpty());
}

void tst_help::f1InTheTicketWindowAndItsDialogs() {
    HelpSession s;
    // Stored before the ticket window is opened, so that the search below has something to find.
    storeTicket({.number = QStringLiteral("00000001"),
                 .date = QStringLiteral("20261215"),
                 .company = QStringLiteral("示例混凝土有限公司"),
                 .bodies = {clerkWrittenBody(QStringLiteral("2026-12-15"))}});
    QWidget *out = s.openFromPanel(102, QStringLiteral("打印送货"));
    QVERIFY(out);

    // The second argument opens the dialog and the third works inside it. F1 is pressed before the
    // button that ends the search, while the dialog is still there.
    ON_DIALOG(
        QStringLiteral("frmOutSrch"), [&] { clickToolbar(out, QStringLiteral("srch")); },
        [&](QWidget *dialog) {
            typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)")), QStringLiteral("00000001"));
            typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(1)")), QStringLiteral("00000001"));
            dialog->grab().save(QDir::current().filePath(QStringLiteral("ticket-search-dialog.png")));
            QCOMPARE(f1(dialog), QStringLiteral("search.html"));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1(0)")), Qt::LeftButton);
        });
    // Shows that the search really loaded the ticket, so the editing below starts from a stored
    // one.
    QCOMPARE(child<QLineEdit>(out, QStringLiteral("txt(0)"))->text(), QStringLiteral("00000001"));

    clickToolbar(out, QStringLiteral("edit"));
    // Proves that the window is in editing before F1 is pressed: the field can be typed in, and
    // the chapter must stay the same as for reading.
    QVERIFY(!child<QLineEdit>(out, QStringLiteral("txt(8)"))->isReadOnly());
    out->window()->grab().save(QDir::current().filePath(QStringLiteral("ticket-editing.png")));
    QCOMPARE(f1(out), QStringLiteral("ticket.html"));
    // Editing is given up before the buttons below open their dialogs, so these start from a
    // ticket that is only shown.
    clickToolbar(out, QStringLiteral("giveup"));

    const struct {
        const char *button;
        const char *dialog;
        const char *chapter;
    } dialogs[] = {{"Command1", "frmPrintSet", "calibration.html"},
                   {"Command2", "frmCompanyInfo", "print.html#company"}};
    for (const auto &d : dialogs) {
        ON_DIALOG(
            QString::fromLatin1(d.dialog),
            [&] {
                QTest::mouseClick(child<QPushButton>(out, QString::fromLatin1(d.button)), Qt::LeftButton);
            },
            [&](QWidget *dialog) { QCOMPARE(f1(dialog), QString::fromLatin1(d.chapter)); });
    }
    QVERIFY(MsgBox::Test::shown().isEmpty());
}

void tst_help::f1InTheLoginWindowAndItsDialogs() {
    TestHome home;
    SeamRecorder seams;
    HelpPages::Test::useManualFolder(manualSource);
    // The login window exists before any main window, so HelpSession cannot be used. The flow is
    // started directly, and the manual folder is set and reset by hand.
    AppFlow flow{testStore(), testUser(), testWindows(), testSkin()};
    QVERIFY(flow.start());
    QPointer<LoginWindow> login = flow.loginWindow();
    QVERIFY(login);
    QCOMPARE(f1(login), QStringLiteral("login.html"));
    const struct {
        const char *button;
        const char *dialog;
        const char *chapter;
    } dialogs[] = {{"cmdLog(2)", "frmPwd", "login.html#password"},
                   {"cmdLog(3)", "frmDBSet", "servers.html#dialog"}};
    for (const auto &d : dialogs) {
        ON_DIALOG(
            QString::fromLatin1(d.dialog),
            [&] {
                QTest::mouseClick(child<QPushButton>(login, QString::fromLatin1(d.button)), Qt::LeftButton);
            },
            [&](QWidget *dialog) { QCOMPARE(f1(dialog), QString::fromLatin1(d.chapter)); });
    }
    // Deleted before the manual folder is reset, and before the flow and the home it was opened in
    // go out of scope.
    delete login.data();
    HelpPages::Test::useManualFolder({});
}

void tst_help::everyChapterNamedIsInTheManual() {
    HelpPages::Test::useManualFolder(manualSource);
    const QStringList windows = HelpPages::windowsWithChapters();
    // A lower bound, so that an empty or shortened list cannot let the loop below pass without
    // checking anything. More windows may be added freely.
    QVERIFY(windows.size() >= 19);
    for (const QString &name : windows) {
        const QString chapter = HelpPages::chapterOf(name);
        QVERIFY2(!chapter.isEmpty(), qPrintable(name));
        // A round trip: the chapter becomes a URL, and the URL is turned back into a name after
        // its page and anchor were found. The result must be the same text, for example
        // "users.html#rights".
        QCOMPARE(chapterOpened(HelpPages::chapterPage(chapter)), chapter);
    }
    // A widget of no window known: the nearest window around it that is.
    QWidget outer;
    // Grid1 has no chapter of its own, so the search goes on to its parent, which carries the name
    // of a known window. With no parent at all, the first page of the manual is the answer.
    outer.setObjectName(QStringLiteral("frmOutSum"));
    QWidget inner(&outer);
    inner.setObjectName(QStringLiteral("Grid1"));
    QCOMPARE(HelpPages::chapterFor(&inner), QStringLiteral("summary.html"));
    QWidget alone;
    QCOMPARE(HelpPages::chapterFor(&alone), QStringLiteral("index.html"));
    HelpPages::Test::useManualFolder({});
}

void tst_help::manualIsFoundInTheBuildAndWhereThePackagePutsIt() {
    QTemporaryDir root;
    // The path of root is a new temporary folder, and each call adds one manual with a first page
    // to it. The steps below build on one another, so their order matters.
    auto makeManual = [&](const QString &folder) {
        QVERIFY(QDir().mkpath(root.filePath(folder)));
        writeBytes(root.filePath(folder + QStringLiteral("/index.html")), "<html></html>");
    };
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("build"))));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/bin"))));
    // With the program folders there but no manual yet, the answer is a null path. This also shows
    // that later answers come from the folders added below.
    QCOMPARE(HelpPages::findManual(root.filePath(QStringLiteral("build"))), QString());
    QCOMPARE(HelpPages::findManual(root.filePath(QStringLiteral("usr/bin"))), QString());

    // A build: build/vorlane beside build/manual.
    makeManual(QStringLiteral("build/manual"));
    QCOMPARE(HelpPages::findManual(root.filePath(QStringLiteral("build"))),
             root.filePath(QStringLiteral("build/manual")));
    // Installed: /usr/bin/vorlane, /usr/share/doc/vorlane/manual.
    makeManual(QStringLiteral("usr/share/doc/vorlane/manual"));
    QCOMPARE(HelpPages::findManual(root.filePath(QStringLiteral("usr/bin"))),
             root.filePath(QStringLiteral("usr/share/doc/vorlane/manual")));
    // A folder without its first page is no manual.
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/bin/manual"))));
    // The new folder lies beside the program, where it would win, but it is empty. The search has
    // to pass over it and still reach the one under usr/share/doc.
    QCOMPARE(HelpPages::findManual(root.filePath(QStringLiteral("usr/bin"))),
             root.filePath(QStringLiteral("usr/share/doc/vorlane/manual")));
    // Both: the one beside the program.
    makeManual(QStringLiteral("usr/bin/manual"));
    QCOMPARE(HelpPages::findManual(root.filePath(QStringLiteral("usr/bin"))),
             root.filePath(QStringLiteral("usr/bin/manual")));
}

VORLANE_GUI_TEST_MAIN(tst_help)
#include "tst_help.moc"
