/*
 * Drives the main window as a user would, against a store opened in a fresh home, and checks what
 * appears: the command bar built from SoftMod, the side panel built from UserAcc, the child
 * windows, the saved placement, the panel styles and the closing questions. Most tests create a
 * MainSession, change tables, settings or the window registry, and then call open(), so that the
 * window loads with those changes in place. Store, user and registry are reached through shared
 * test accessors, and cleanup() restores the registry between tests. Expected panels are compared
 * as text, and message boxes are read back through MsgBox::Test instead of being clicked.
 */
#include "GuiTest.h"
#include "TestHome.h"
#include "app/MainLogic.h"
#include "app/gui/FunctionPanel.h"
#include "app/gui/MainWindow.h"
#include "app/gui/WindowRegistry.h"
#include "app/gui/WorkingWindows.h"
#include "foundation/ProductSettings.h"
#include "masterdata/ListForm.h"
#include "masterdata/gui/ListWindow.h"
#include "tickets/TicketForm.h"
#include "tickets/gui/TicketWindow.h"
#include "widgets/CommandBar.h"
#include "widgets/FlexGrid.h"
#include "widgets/TaskPanel.h"
#include "widgets/Twips.h"

#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QToolButton>

namespace {

// A logged-in session with a main window, in a fresh home.
struct MainSession {
    // Declared first and so destroyed last: the destructor body deletes the window while the home
    // and the recorder still exist.
    TestHome home;
    SeamRecorder seams;
    // A QPointer, because the window can delete itself on closing; it then reads null and the
    // destructor has nothing left to delete.
    QPointer<MainWindow> main;

    // openStore() returns an empty string on success. The user id is set here because open() hands
    // testUser() to the window, whose panel depends on that user's rights.
    explicit MainSession(const QString &user = QStringLiteral("admin")) {
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        testUser().userId = user;
    }
    ~MainSession() { delete main.data(); }

    // A session tracks one window at a time, so call this again only after the earlier one was
    // closed, as placement() does; the destructor deletes just the window held last.
    MainWindow *open() {
        main = new MainWindow(testStore(), testUser(), testWindows(), testSkin());
        main->load();
        main->show();
        return main;
    }
    // Looked up again on each call, so it works only after open().
    TaskPanel *panel() const { return child<TaskPanel>(main, QStringLiteral("TaskPanel1")); }

    // The panel as text: "caption:entry,entry|caption:entry".
    QString panelText() const {
        // A panel without groups gives an empty string, which is what the "no rows" and "not
        // shown" cases expect. A group with an empty caption still shows its colon, as in ":甲".
        QStringList groups;
        for (int g = 0; g < panel()->groupCount(); ++g)
            groups << panel()->groupCaption(g) + QLatin1Char(':') + panel()->links(g).join(QLatin1Char(','));
        return groups.join(QLatin1Char('|'));
    }

    // Compares captions exactly, blanks included, and clicks the first match in group order. When
    // nothing matches, QFAIL marks the test as failed but returns only from this helper, so the
    // caller's next lines still run.
    void clickEntry(const QString &caption) {
        for (int g = 0; g < panel()->groupCount(); ++g)
            for (int i = 0; i < panel()->links(g).size(); ++i)
                if (panel()->links(g).at(i) == caption) {
                    // Returns straight after the click, since the click may change the panel that
                    // both loops are walking.
                    QTest::mouseClick(panel()->linkButton(g, i), Qt::LeftButton);
                    return;
                }
        QFAIL(qPrintable(QStringLiteral("no entry ") + caption));
    }
    void clickCommand(int id) {
        QTest::mouseClick(child<CommandBar>(main, QStringLiteral("CommandBars"))->buttonOf(id),
                          Qt::LeftButton);
    }
};

// Adds one right for a user. Each row gets the same FunCode, so rows differ by name, module and
// type, and show goes into both FunSrch and FunShow. typeName is a QVariant so that a test can
// store a null group name.
void addRight(const QString &user, const QString &funName, const QString &module, const QString &type,
              const QVariant &typeName, const QString &show) {
    testConn().execute(
        QStringLiteral("insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName, "
                       "FunSrch, FunShow) values (?, ?, ?, ?, ?, ?, ?, ?)"),
        {user, QStringLiteral("f"), funName, module, type, typeName, show, show});
}

// A plain working window standing in for the real ones.
void registerFake(const QString &caption, const QString &objectName, int *created = nullptr) {
    // The factory keeps the created pointer, so the counter must stay alive for as long as the
    // window can be opened. The object name goes to add() and isn't set on the widget here, yet
    // entriesOpenTheirWindowOnce expects to find it there.
    testWindows().add(caption, objectName, [caption, created](MainWindow *) {
        if (created)
            ++*created;
        auto *w = new QWidget;
        // The "window" menu test reads this title back from both the menu entries and the active
        // child window.
        w->setWindowTitle(caption);
        w->resize(300, 200);
        return w;
    });
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data supplies the rows
// for its namesake, and cleanup() runs after each test function and each row.
class tst_main : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void commandBarFromModules_data();
    void commandBarFromModules();
    void panelContents_data();
    void panelContents();
    void moduleButtonsSwitchThePanel();
    void entriesOpenTheirWindowOnce();
    void windowMenuListsChildWindows();
    void arrangements();
    void placement();
    void brokenOrLostPlacement_data();
    void brokenOrLostPlacement();
    void panelStyles();
    void exitAndClose();
    void closingAsksEachWindowInTurn();
};

void tst_main::cleanup() {
    // The fakes give way to the program's own windows again.
    for (const QString &c :
         {QStringLiteral("用户设置"), QStringLiteral("部门设置"), QStringLiteral("打印送货")})
        testWindows().remove(c);
    // Comes after the removals, so the three captions are free again when the real windows are
    // registered.
    WorkingWindows::registerAll(testWindows(), testSkin());
}

void tst_main::commandBarFromModules_data() {
    // SQL run on the fresh store before the window opens; empty means the store is used as it
    // comes.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<bool>("failureShown");
    QTest::newRow("two modules") << QString() << QList<int>{101, 102, 998, 997, 999} << false;
    // An empty module table isn't an error: the three fixed buttons remain and no message appears.
    // The last row expects the same bar for a missing table, but with one message.
    QTest::newRow("no modules") << QStringLiteral("delete from SoftMod") << QList<int>{998, 997, 999}
                                << false;
    QTest::newRow("a third module") << QStringLiteral(
                                           "insert into SoftMod (ModId, ModName) values (103, '报表模块')")
                                    << QList<int>{101, 102, 103, 998, 997, 999} << false;
    QTest::newRow("module table missing")
        << QStringLiteral("drop table SoftMod") << QList<int>{998, 997, 999} << true;
}

void tst_main::commandBarFromModules() {
    QFETCH(QString, setup);
    QFETCH(QList<int>, ids);
    QFETCH(bool, failureShown);
    // The session must exist before setup runs, since its constructor opens the store, and setup
    // must run before open(), which builds the bar from SoftMod.
    MainSession s;
    if (!setup.isEmpty())
        testConn().execute(setup);
    MainWindow *w = s.open();
    QVERIFY(w->isVisible());
    QCOMPARE(child<CommandBar>(w, QStringLiteral("CommandBars"))->ids(), ids);
    QCOMPARE(child<CommandBar>(w, QStringLiteral("CommandBars"))->toolButtonStyle(),
             Qt::ToolButtonTextUnderIcon);
    QCOMPARE(child<CommandBar>(w, QStringLiteral("CommandBars"))->iconSize(), QSize(32, 32));
    for (int id : ids) {
        QToolButton *b = child<CommandBar>(w, QStringLiteral("CommandBars"))->buttonOf(id);
        QVERIFY(b);
        QVERIFY2(!b->icon().isNull(), qPrintable(QString::number(id)));
    }
    // The blanks around these captions are part of the expected text, so they are compared
    // untrimmed.
    if (ids.contains(101))
        QCOMPARE(child<CommandBar>(w, QStringLiteral("CommandBars"))->action(101)->text(),
                 QStringLiteral("    系统模块    "));
    QCOMPARE(child<CommandBar>(w, QStringLiteral("CommandBars"))->buttonOf(998)->text(),
             QStringLiteral("    窗口切换     "));
    QCOMPARE(child<CommandBar>(w, QStringLiteral("CommandBars"))->action(997)->text(),
             QStringLiteral("    在线帮助    "));
    QCOMPARE(child<CommandBar>(w, QStringLiteral("CommandBars"))->action(999)->text(),
             QStringLiteral("        退出        "));
    // No child window is open and the menu hasn't been about to show, so it holds just the three
    // arrangement commands; windowMenuListsChildWindows covers the entries added later.
    QStringList items;
    for (QAction *a : w->windowMenu()->actions())
        items << a->text();
    QCOMPARE(items,
             (QStringList{QStringLiteral("横向平铺"), QStringLiteral("纵向平铺"), QStringLiteral("层叠")}));

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // QCOMPARE leaves the test on a mismatch, so shown[0] below is read only when there is exactly
    // one message.
    QCOMPARE(shown.size(), failureShown ? 1 : 0);
    if (failureShown)
        QVERIFY(shown[0].text.contains(QStringLiteral("模块")));
    // A module button of another id leaves the panel as it is.
    if (ids.contains(103)) {
        const QString before = s.panelText();
        s.clickCommand(103);
        QCOMPARE(s.panelText(), before);
    }
}

void tst_main::panelContents_data() {
    QTest::addColumn<QStringList>("rows"); // user|FunName|module|type|typeName|FunShow; typeName "~" is null
    QTest::addColumn<QString>("panel");
    const QString u = QStringLiteral("u1");
    QTest::newRow("no rows") << QStringList() << QString();
    // Both "0" and an empty FunShow hide a right, and a group with no visible right doesn't appear
    // at all.
    QTest::newRow("not shown") << QStringList{QStringLiteral("u1|打印送货|MOut|11|送货管理|0"),
                                              QStringLiteral("u1|查询|MOut|11|送货管理|")}
                               << QString();
    // The rows are inserted out of order on purpose: type 11 must come before 22, and within 22
    // the names are sorted, so 丙 (U+4E19) precedes 乙 (U+4E59) although 乙 was inserted first.
    QTest::newRow("several types in type order")
        << QStringList{QStringLiteral("u1|乙|MOut|22|第二组|1"), QStringLiteral("u1|甲|MOut|11|第一组|1"),
                       QStringLiteral("u1|丙|MOut|22|第二组|1")}
        << QStringLiteral("第一组:甲|第二组:丙,乙");
    // Two rows of one type disagree on the group name. Sorted by name, a comes before b, so its X
    // becomes the caption and Y is dropped.
    QTest::newRow("caption from the first row by name")
        << QStringList{QStringLiteral("u1|b|MOut|11|Y|1"), QStringLiteral("u1|a|MOut|11|X|1")}
        << QStringLiteral("X:a,b");
    // The panel opens on module MOut, so the MSys row stays out even though it shares type 11 and
    // the group name.
    QTest::newRow("other modules and users left out")
        << QStringList{QStringLiteral("u1|甲|MOut|11|组|1"), QStringLiteral("u1|乙|MSys|11|组|1"),
                       QStringLiteral("u2|丙|MOut|11|组|1")}
        << QStringLiteral("组:甲");
    // Type 01 occurs only under MSys, so it must not leave an empty group in front of 送货.
    QTest::newRow("type without visible rows adds no group")
        << QStringList{QStringLiteral("u1|甲|MSys|01|系统|1"), QStringLiteral("u1|乙|MOut|02|送货|1")}
        << QStringLiteral("送货:乙");
    QTest::newRow("null group name") << QStringList{QStringLiteral("u1|甲|MOut|11|~|1")}
                                     << QStringLiteral(":甲");
    Q_UNUSED(u);
}

void tst_main::panelContents() {
    QFETCH(QStringList, rows);
    QFETCH(QString, panel);
    MainSession s(QStringLiteral("u1"));
    for (const QString &row : rows) {
        // split() keeps empty parts, so a row ending in "|" still has six fields and f[5] is an
        // empty string.
        const QStringList f = row.split(QLatin1Char('|'));
        // "~" becomes a null QVariant and so a database null, which an empty field in the row
        // couldn't express.
        addRight(f[0], f[1], f[2], f[3], f[4] == QLatin1String("~") ? QVariant() : QVariant(f[4]), f[5]);
    }
    s.open();
    QCOMPARE(s.panelText(), panel);
    QVERIFY(MsgBox::Test::shown().isEmpty());
}

// Relies on the rights a fresh store holds for admin. The panel opens as if 102 had been clicked;
// going to 101 and back shows that a switch replaces the groups instead of adding to them.
void tst_main::moduleButtonsSwitchThePanel() {
    MainSession s;
    s.open();
    QCOMPARE(s.panelText(), QStringLiteral("送货管理:任务单,打印送货,调度看板,送货汇总"));
    s.clickCommand(101);
    QCOMPARE(s.panelText(), QStringLiteral("基础资料:用户设置,部门设置|系统管理:外观设置,权限设置"));
    s.clickCommand(102);
    QCOMPARE(s.panelText(), QStringLiteral("送货管理:任务单,打印送货,调度看板,送货汇总"));
}

void tst_main::entriesOpenTheirWindowOnce() {
    // u1 has no rights in a fresh store, so the panel holds exactly the three entries added below.
    MainSession s(QStringLiteral("u1"));
    addRight(QStringLiteral("u1"), QStringLiteral("  用户设置  "), QStringLiteral("MOut"),
             QStringLiteral("11"), QStringLiteral("组"), QStringLiteral("1"));
    // A right with no window registered under its name; clicking it later must leave the open
    // windows as they are.
    addRight(QStringLiteral("u1"), QStringLiteral("其他功能"), QStringLiteral("MOut"), QStringLiteral("11"),
             QStringLiteral("组"), QStringLiteral("1"));
    addRight(QStringLiteral("u1"), QStringLiteral("部门设置"), QStringLiteral("MOut"), QStringLiteral("11"),
             QStringLiteral("组"), QStringLiteral("1"));
    int users = 0;
    registerFake(QStringLiteral("用户设置"), QStringLiteral("frmUser"), &users);
    registerFake(QStringLiteral("部门设置"), QStringLiteral("frmDept"));
    s.open();
    QMdiArea *mdi = s.main->mdiArea();

    s.clickEntry(QStringLiteral("  用户设置  ")); // blanks around the caption still open it
    QCOMPARE(users, 1);
    QCOMPARE(mdi->subWindowList().size(), 1);
    QCOMPARE(mdi->subWindowList()[0]->widget()->objectName(), QStringLiteral("frmUser"));

    s.clickEntry(QStringLiteral("部门设置"));
    QCOMPARE(mdi->subWindowList().size(), 2);
    QCOMPARE(mdi->activeSubWindow()->widget()->objectName(), QStringLiteral("frmDept"));

    // A second click brings the open window to the front instead of opening another.
    mdi->subWindowList()[0]->showMinimized();
    // The window was minimized just before, so the click has to restore it as well as activate it.
    // A counter still at 1 shows that the factory wasn't called again.
    s.clickEntry(QStringLiteral("  用户设置  "));
    QCOMPARE(users, 1);
    QCOMPARE(mdi->subWindowList().size(), 2);
    QCOMPARE(mdi->activeSubWindow()->widget()->objectName(), QStringLiteral("frmUser"));
    QVERIFY(!mdi->activeSubWindow()->isMinimized());

    s.clickEntry(QStringLiteral("其他功能")); // no window of that name
    QCOMPARE(mdi->subWindowList().size(), 2);

    // Closed, the window opens anew.
    mdi->activeSubWindow()->close();
    // Retries because the closed child window may leave the list only once the event loop has run.
    QTRY_COMPARE(mdi->subWindowList().size(), 1);
    s.clickEntry(QStringLiteral("  用户设置  "));
    QCOMPARE(users, 2);
}

void tst_main::windowMenuListsChildWindows() {
    MainSession s;
    registerFake(QStringLiteral("用户设置"), QStringLiteral("frmUser"));
    registerFake(QStringLiteral("部门设置"), QStringLiteral("frmDept"));
    s.open();
    QMenu *menu = s.main->windowMenu();
    // Returns the child window entries as they would be when the menu opens. The menu is never
    // popped up here, so aboutToShow is emitted by hand to have the entries rebuilt; the
    // windowEntry property tells them from the arrangement commands.
    auto listed = [&] {
        Q_EMIT menu->aboutToShow();
        QStringList names;
        for (QAction *a : menu->actions())
            if (a->property("windowEntry").toBool() && !a->isSeparator())
                names << a->text();
        return names;
    };
    QCOMPARE(listed(), QStringList());
    s.main->openFunction(QStringLiteral("用户设置"));
    s.main->openFunction(QStringLiteral("部门设置"));
    QCOMPARE(listed(), (QStringList{QStringLiteral("&1 用户设置"), QStringLiteral("&2 部门设置")}));

    // Choosing an entry activates that window.
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("&1 用户设置"))
            a->trigger();
    // 部门设置 was opened last, so finding 用户设置 active shows that the menu entry switched windows.
    QCOMPARE(s.main->mdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("用户设置"));

    s.main->mdiArea()->activeSubWindow()->close();
    // Each retry calls listed() again and so rebuilds the menu. The remaining window moves up from
    // &2 to &1, as numbers follow the current list.
    QTRY_COMPARE(listed(), QStringList{QStringLiteral("&1 部门设置")});
}

void tst_main::arrangements() {
    MainSession s;
    registerFake(QStringLiteral("用户设置"), QStringLiteral("frmUser"));
    registerFake(QStringLiteral("部门设置"), QStringLiteral("frmDept"));
    s.open()->resize(900, 700);
    s.main->openFunction(QStringLiteral("用户设置"));
    s.main->openFunction(QStringLiteral("部门设置"));
    // Creation order keeps w[0] as the first window opened, whichever one is active.
    const QList<QMdiSubWindow *> w = s.main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    const QRect area = s.main->mdiArea()->viewport()->rect();

    s.main->executeCommand(MainWindow::TileSideBySide);
    // Halves are whole-number divisions: in an area 901 pixels wide the first window would be 450
    // wide and the second would start at 450.
    QCOMPARE(w[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    QCOMPARE(w[1]->geometry().left(), area.width() / 2);
    QCOMPARE(w[1]->geometry().top(), 0);

    s.main->executeCommand(MainWindow::TileOneAboveAnother);
    QCOMPARE(w[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    QCOMPARE(w[1]->geometry().top(), area.height() / 2);
    QCOMPARE(w[1]->geometry().left(), 0);

    s.main->executeCommand(MainWindow::Cascade);
    QVERIFY(w[0]->geometry().topLeft() != w[1]->geometry().topLeft());
    // Cascading must also shrink the window, which the tiling above had stretched to the full
    // width.
    QVERIFY(w[0]->width() < area.width());
}

void tst_main::placement() {
    MainSession s;
    MainWindow *w = s.open();
    // No saved placement: 1000, 1000 and 6500 x 6500 twips.
    QCOMPARE(w->pos(), QPoint(Twips::toPx(1000), Twips::toPx(1000)));
    QCOMPARE(w->size(), Twips::size(6500, 6500));

    w->move(Twips::toPx(1500), Twips::toPx(1200));
    w->resize(Twips::size(9000, 7000));
    w->close();
    // Kept in twips, as whole pixels of this screen give them.
    auto onScreen = [](int twips) {
        // Going to pixels and back loses the remainder. At 96 dpi a pixel is 15 twips, so 9000 is
        // exactly 600 pixels and survives, while 7000 falls between two pixels and comes back as a
        // nearby value.
        return Twips::fromPx(Twips::toPx(twips));
    };
    const MainLogic::Placement saved{onScreen(1500), onScreen(1200), onScreen(9000), onScreen(7000)};
    QCOMPARE(MainLogic::ReadPlacement().placement, saved);
    QSettings stored(QSettings::NativeFormat, QSettings::UserScope, ProductSettings::title(),
                     ProductSettings::title());
    // Reads the raw key as well, so the stored name and unit are checked and not just that writer
    // and reader agree with each other.
    QCOMPARE(stored.value(QStringLiteral("Settings/MainWidth")).toString(), QString::number(saved.width));
    QVERIFY(!testConn().isOpen()); // closing released the store

    // Reopened at the saved place; closed while minimized, nothing is saved.
    QVERIFY(s.home.openStore().isEmpty());
    w = s.open();
    QCOMPARE(w->pos(), QPoint(Twips::toPx(1500), Twips::toPx(1200)));
    // Moved before minimizing so that a wrongly made save would be noticed: the settings would
    // then no longer hold the position from 1500 and 1200.
    w->move(Twips::toPx(2000), Twips::toPx(2000));
    w->showMinimized();
    QVERIFY(w->isMinimized());
    w->close();
    QCOMPARE(MainLogic::ReadPlacement().placement, saved);
}

void tst_main::brokenOrLostPlacement_data() {
    // The text stored as MainLeft; message tells whether opening must show one complaint about it.
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("message");
    QTest::newRow("not a number") << QStringLiteral("abc") << true;
    // A stored but empty value is reported, whereas a home with no saved placement opens without a
    // message, as panelContents checks.
    QTest::newRow("empty") << QString() << true;
    // A valid number, so there is no complaint, but the window must still be brought back onto a
    // screen.
    QTest::newRow("far off every screen") << QStringLiteral("-900000") << false;
}

void tst_main::brokenOrLostPlacement() {
    QFETCH(QString, left);
    QFETCH(bool, message);
    MainSession s;
    {
        // The inner block destroys this QSettings before the window opens, which writes the
        // pending values out for the window to read.
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope, ProductSettings::title(),
                         ProductSettings::title());
        stored.setValue(QStringLiteral("Settings/MainLeft"), left);
        stored.setValue(QStringLiteral("Settings/MainTop"), QStringLiteral("1200"));
    }
    MainWindow *w = s.open();
    QVERIFY(w->isVisible());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), message ? 1 : 0);
    if (message)
        QVERIFY2(shown[0].text.contains(QStringLiteral("MainLeft")), qPrintable(shown[0].text));
    // The window is on the primary screen either way.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().intersects(w->frameGeometry()));
    // Each value falls back by itself: the unreadable left becomes the default 1000, while the
    // valid top of 1200 is kept.
    if (message)
        QCOMPARE(w->pos(), QPoint(Twips::toPx(1000), Twips::toPx(1200)));
}

void tst_main::panelStyles() {
    MainSession s;
    s.open();
    QCOMPARE(s.panel()->visualStyle(), int(TaskPanel::WinXP));

    // A right click on the panel offers the styles.
    QTest::mouseClick(s.panel()->viewport(), Qt::RightButton, {}, QPoint(20, 200));
    // Retries because the menu may appear only after the click has been processed by the event
    // loop.
    QTRY_VERIFY(child<QMenu>(s.main, QStringLiteral("mnuPop"))->isVisible());
    // An open popup takes mouse and keyboard input, so it is hidden before the test goes on; its
    // actions can be triggered without it.
    child<QMenu>(s.main, QStringLiteral("mnuPop"))->hide();
    QStringList entries;
    for (QAction *a : child<QMenu>(s.main, QStringLiteral("mnuPop"))->actions())
        entries << a->objectName() + QLatin1Char('=') + a->text();
    QCOMPARE(
        entries,
        (QStringList{QStringLiteral("left=侧边栏样式列表"), QStringLiteral("office2007=office2007"),
                     QStringLiteral("Office2003=Office2003"),
                     QStringLiteral("Office2003Plain=Office2003Plain"), QStringLiteral("WinXP=WinXP"),
                     QStringLiteral("Toolbox=Toolbox"), QStringLiteral("Office200Plain=Office200Plain")}));

    // Every style looks different.
    const QList<int> numbers{13, 12, 5, 2, 8, 3};
    QList<QImage> looks;
    // Starts at 1 to skip the title. Action i belongs to numbers[i - 1]: office2007 at 1 expects
    // 13 and Office200Plain at 6 expects 3.
    for (int i = 1; i < child<QMenu>(s.main, QStringLiteral("mnuPop"))->actions().size(); ++i) {
        child<QMenu>(s.main, QStringLiteral("mnuPop"))->actions()[i]->trigger();
        QCOMPARE(s.panel()->visualStyle(), numbers[i - 1]);
        looks << child<FunctionPanel>(s.main, QStringLiteral("frmLeft"))->grab().toImage();
    }
    // Compares each pair once, 15 pairs for six styles, so two styles drawn alike fail even when
    // their numbers differ.
    for (int i = 0; i < looks.size(); ++i)
        for (int j = i + 1; j < looks.size(); ++j)
            QVERIFY2(looks[i] != looks[j],
                     qPrintable(QStringLiteral("styles %1 and %2 look alike").arg(i).arg(j)));
    const int before = s.panel()->visualStyle();
    child<QMenu>(s.main, QStringLiteral("mnuPop"))->actions()[0]->trigger(); // the title does nothing
    QCOMPARE(s.panel()->visualStyle(), before);
}

void tst_main::exitAndClose() {
    MainSession s;
    registerFake(QStringLiteral("打印送货"), QStringLiteral("frmOut"));
    MainWindow *w = s.open();
    w->resize(1000, 700);
    w->grab().save(QDir::current().filePath(QStringLiteral("main-window.png")));
    s.clickEntry(QStringLiteral("打印送货"));
    // value(0) gives null for an empty list, so a window that didn't open fails the check below
    // instead of crashing.
    QPointer<QWidget> child = w->mdiArea()->subWindowList().value(0);
    QVERIFY(child);

    // 在线帮助 and the page it opens: tst_help.
    s.clickCommand(MainWindow::Exit);
    // The window is deleted after it closes, so this waits for the pointer to clear; by then the
    // child window must be gone and the store released.
    QTRY_VERIFY(s.main.isNull());
    QVERIFY(child.isNull());
    QVERIFY(!testConn().isOpen());
}

// Uses the program's real windows, since the questions depend on their unsaved edits. Three
// closing attempts run on the same windows, each starting from what the one before left open.
void tst_main::closingAsksEachWindowInTurn() {
    TestHome home;
    SeamRecorder seams;
    QPointer<MainWindow> main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
    // Gives the department list a row to correct; its name is read back later to prove that the
    // correction was dropped.
    testConn().execute(QStringLiteral("insert into DeptInfo (DeptId, DeptName) values (?, ?)"),
                       {QStringLiteral("D01"), QStringLiteral("总部")});
    // Replaces the box's content by selecting all of it before typing. A failed QVERIFY in here
    // leaves only the lambda, not the test.
    auto typeInto = [](QWidget *window, const QString &box, const QString &text) {
        auto *edit = window->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        edit->selectAll();
        typeText(edit, text);
    };
    // A user being added, a department being corrected, a ticket being written.
    QPointer<ListWindow> userWindow =
        qobject_cast<ListWindow *>(main->openFunction(QStringLiteral("用户设置")));
    // The null check comes first because the cast yields null for another window type. The form
    // must have finished loading before the toolbar is used.
    QVERIFY(userWindow && QTest::qWaitFor([&] { return userWindow->form()->isLoaded(); }));
    clickToolbar(userWindow, QStringLiteral("add"));
    typeInto(userWindow, QStringLiteral("txt(0)"), QStringLiteral("u9"));
    typeInto(userWindow, QStringLiteral("txt(1)"), QStringLiteral("新用户"));
    QPointer<ListWindow> deptWindow =
        qobject_cast<ListWindow *>(main->openFunction(QStringLiteral("部门设置")));
    QVERIFY(deptWindow && QTest::qWaitFor([&] { return deptWindow->form()->isLoaded(); }));
    QTableView *rows = deptWindow->findChild<FlexGrid *>(QStringLiteral("grdMain"))->view();
    // Picks the first row, because the edit command below works on the current department.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualRect(rows->model()->index(0, 1)).center());
    clickToolbar(deptWindow, QStringLiteral("edit"));
    typeInto(deptWindow, QStringLiteral("txt(1)"), QStringLiteral("总部改"));
    QPointer<TicketWindow> ticketWindow =
        qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")));
    QVERIFY(ticketWindow);
    clickToolbar(ticketWindow, QStringLiteral("add"));
    typeInto(ticketWindow, QStringLiteral("txt(12)"), QStringLiteral("湘A12345"));
    MsgBox::Test::takeShown();

    // Each window answers by its title; the questions are asked in the order the windows were opened.
    QMap<QString, MsgBox::Answer> answers;
    QStringList asked;
    // Captures answers and asked by reference, so each round below changes the replies without
    // installing a new responder.
    MsgBox::Test::setResponder([&](const MsgBox::Shown &m) {
        // Other messages, such as one about a failed save, get the default reply and stay out of
        // asked, which then lists the save questions alone.
        if (m.text != QStringLiteral("是否保存修改？"))
            return MsgBox::unanswered(m.buttons);
        asked << m.title;
        // A title without an entry answers Cancel, which stops the closing; the first round relies
        // on this for the department window.
        return answers.value(m.title, MsgBox::Answer::Cancel);
    });
    // Reads a name straight from the store, bypassing the forms. Table and column names can't be
    // bound as parameters, so they are put into the text and only the id is bound.
    auto storedName = [](const QString &table, const QString &idColumn, const QString &id) {
        const QString column =
            table == QLatin1String("UserInfo") ? QStringLiteral("UserName") : QStringLiteral("DeptName");
        return testConn()
            .open(QStringLiteral("select %1 from %2 where %3 = ?").arg(column, table, idColumn), {id})
            .value(column)
            .toString();
    };

    // 退出: the user window saves and closes; the department window answers 取消 and
    // everything after it stays, the main window too.
    answers = {{QStringLiteral("用户设置"), MsgBox::Answer::Yes}};
    QTest::mouseClick(child<CommandBar>(main, QStringLiteral("CommandBars"))->buttonOf(MainWindow::Exit),
                      Qt::LeftButton);
    // The ticket window isn't in the list: the Cancel before it ended the round.
    QCOMPARE(asked, (QStringList{QStringLiteral("用户设置"), QStringLiteral("部门设置")}));
    QTRY_VERIFY(userWindow.isNull());
    // Runs the event loop a little longer so that a deletion still pending would take effect
    // before the checks that these windows remain.
    QTest::qWait(20);
    QVERIFY(main && main->isVisible());
    QVERIFY(deptWindow && deptWindow->form()->editing());
    QCOMPARE(deptWindow->form()->text(1), QStringLiteral("总部改"));
    QVERIFY(ticketWindow && ticketWindow->form()->adding());
    QCOMPARE(ticketWindow->form()->text(12), QStringLiteral("湘A12345"));
    QVERIFY(testConn().isOpen());
    // The user saved before the Cancel stays saved; stopping the close undoes nothing.
    QCOMPARE(storedName(QStringLiteral("UserInfo"), QStringLiteral("UserId"), QStringLiteral("u9")),
             QStringLiteral("新用户"));

    // Its close box: the department window drops its correction; the ticket's
    // save fails (after 99999999 the next number, 100000000, is taken), so the
    // ticket window and the main window stay.
    asked.clear();
    // Replies are keyed by the title of the question. For the ticket that is 打印送货单, not the
    // caption 打印送货 under which the window was opened.
    answers = {{QStringLiteral("部门设置"), MsgBox::Answer::No},
               {QStringLiteral("打印送货单"), MsgBox::Answer::Yes}};
    testConn().execute(QStringLiteral("insert into TranMain (SBNO, SBDate) values (?, ?)"),
                       {QStringLiteral("99999999"), QStringLiteral("20261201")});
    testConn().execute(QStringLiteral("insert into TranMain (SBNO, SBDate) values (?, ?)"),
                       {QStringLiteral("100000000"), QStringLiteral("20261201")});
    main->close();
    // The user window closed in the first round, so the questions now begin with the department.
    QCOMPARE(asked, (QStringList{QStringLiteral("部门设置"), QStringLiteral("打印送货单")}));
    QTRY_VERIFY(deptWindow.isNull());
    QTest::qWait(20);
    QVERIFY(main && main->isVisible());
    QVERIFY(ticketWindow && ticketWindow->form()->adding());
    // After the failed save the ticket is still being added and keeps its typed text, so nothing
    // is lost.
    QCOMPARE(ticketWindow->form()->text(12), QStringLiteral("湘A12345"));
    QCOMPARE(storedName(QStringLiteral("DeptInfo"), QStringLiteral("DeptId"), QStringLiteral("D01")),
             QStringLiteral("总部"));

    // 否 for the ticket: the main window closes.
    asked.clear();
    answers = {{QStringLiteral("打印送货单"), MsgBox::Answer::No}};
    main->close();
    // Just one window is left to ask, and with its No nothing holds the main window back.
    QCOMPARE(asked, QStringList{QStringLiteral("打印送货单")});
    QTRY_VERIFY(main.isNull());
    QVERIFY(ticketWindow.isNull());
    QVERIFY(!testConn().isOpen());
}

// The moc include after this line is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
VORLANE_GUI_TEST_MAIN(tst_main)
#include "tst_main.moc"
