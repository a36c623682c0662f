/*
 * Drives the dispatch board through the real main window and checks what a dispatcher sees, clicks
 * and hears from a screen reader. BoardSession fixes the clock, opens the main window and writes
 * three orders and four tickets into the store; a test then calls open(), which brings up the
 * board and waits for its rows. From there the tests compare grid cells, labels and accessible
 * texts, start tickets from rows, change the settings, and stop and restart the server. The
 * expected minutes and marks all follow from the fixed time, the stored departures and the
 * settings, so changing one of these means working out the others again.
 */
#include "GuiTest.h"
#include "OrderFixture.h"
#include "TestHome.h"
#include "TestStore.h"
#include "app/gui/HelpPages.h"
#include "app/gui/MainWindow.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "orders/BoardFeed.h"
#include "orders/DispatchBoard.h"
#include "orders/gui/DispatchBoardWindow.h"
#include "tickets/TicketForm.h"
#include "tickets/gui/TicketWindow.h"
#include "widgets/FlexGrid.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace OrderFixture;

namespace {

// Must name the same day as the fixed clock in BoardSession, or the orders would not be today's.
const QString todayText = QStringLiteral("20261215");

// The board opened from the function panel of a logged-in main window, over
// three open orders of today: one whose site waits for its next truck, one
// with its last truck to go, one not started.
struct BoardSession {
    // Outlives the main window opened on it: the destructor body deletes the window before any
    // member is destroyed.
    TestHome home;
    SeamRecorder seams;
    // Both are QPointers, which turn null by themselves when their window is deleted.
    QPointer<MainWindow> main;
    QPointer<DispatchBoardWindow> window;

    BoardSession() {
        // Fixed before the window opens, because the elapsed minutes are counted from here: a last
        // departure at 08:50 gives 55, one at 09:35 gives 10.
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 45)));
        AppHome::layOutShippedFiles();
        main = openMainWindow(home, QStringLiteral("admin"), QSize(1400, 760));
        main->activateWindow();
        // A failed QVERIFY would only leave the constructor and let the test run on without an
        // active window, so this stops the program instead.
        if (!QTest::qWaitForWindowActive(main))
            qFatal("the main window did not become active");
        storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("120"), todayText,
                   QStringLiteral("07:00"), QStringLiteral("进行中"));
        storeOrder(QStringLiteral("00000002"), QStringLiteral("滨江一号"), QStringLiteral("30"), todayText,
                   QStringLiteral("08:00"), QStringLiteral("进行中"));
        // Gets no truck below, so its delivered volume stays 0, its last departure and minutes
        // stay blank and it carries no mark.
        storeOrder(QStringLiteral("00000003"), QStringLiteral("东区二期"), QStringLiteral("60"), todayText,
                   QStringLiteral("10:30"), QStringLiteral("待发"));
        // storeOrder() leaves these two columns out. Without a where clause the update gives all
        // three orders the same building part and grade.
        testConn().execute(QStringLiteral("update PourOrder set sgbw = '3号楼二层楼板', hnid = 'C30'"));
        // Two trucks of 12 make 24 delivered of 120, so 96 remain. The later departure, 08:50, is
        // 55 minutes ago, more than the 40 minutes the settings start with.
        storeTruck(QStringLiteral("00000001"), QStringLiteral("00000001"), QStringLiteral("阳光花园"),
                   QStringLiteral("12"), QStringLiteral("08:10"), todayText);
        storeTruck(QStringLiteral("00000002"), QStringLiteral("00000001"), QStringLiteral("阳光花园"),
                   QStringLiteral("12"), QStringLiteral("08:50"), todayText);
        // Again 24 delivered, but of 30: the 6 left fit on one truck of 12, which makes the next
        // truck the last. The departure at 09:35 is only 10 minutes old, so this order is not
        // late.
        storeTruck(QStringLiteral("00000003"), QStringLiteral("00000002"), QStringLiteral("滨江一号"),
                   QStringLiteral("12"), QStringLiteral("09:20"), todayText);
        storeTruck(QStringLiteral("00000004"), QStringLiteral("00000002"), QStringLiteral("滨江一号"),
                   QStringLiteral("12"), QStringLiteral("09:35"), todayText);
    }
    // The window goes first, while the clock is still fixed and the home still exists. The fixed
    // time is then cleared so that it does not carry over into the next test.
    ~BoardSession() {
        delete main.data();
        Clock::setFixed({});
    }
    void open() {
        window = qobject_cast<DispatchBoardWindow *>(main->openFunction(QStringLiteral("调度看板")));
        QVERIFY(window);
        // Four rows are the heading and the three orders. They are waited for, up to ten seconds,
        // rather than expected as soon as the window is open.
        QVERIFY(QTest::qWaitFor([this] { return grid()->rows() == 4; }, 10000));
    }
    FlexGrid *grid() const { return child<FlexGrid>(window, QStringLiteral("grdBoard")); }
    QString label(const QString &name) const { return child<QLabel>(window, name)->text(); }
    // Row 0 is the heading, so the result can be compared with a table that starts with the column
    // titles.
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
    // Grid rows count the heading as row 0 while the view's model starts at the first order, hence
    // the minus one. The rectangle is in viewport coordinates, so clicks must be sent to the
    // viewport.
    QRect cell(int row, int col) const {
        QTableView *view = grid()->view();
        return view->visualRect(view->model()->index(row - 1, col));
    }
    // Returns null as long as no ticket window is open in the main window.
    TicketWindow *ticketWindow() const {
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            if (auto *out = qobject_cast<TicketWindow *>(s->widget()))
                return out;
        return nullptr;
    }
    // The ticket window in front, adding a ticket of the row's order with the
    // order's site filled in; then given up, and the board in front again.
    void expectNewTicket(const QString &how, const QString &orderNumber, const QString &site) {
        TicketWindow *out = ticketWindow();
        QVERIFY2(out, qPrintable(how));
        QCOMPARE(main->mdiArea()->activeSubWindow()->widget(), out);
        QVERIFY2(out->form()->adding(), qPrintable(how));
        QCOMPARE(out->form()->text(0), QString());
        // Checked before the next line reads through it.
        QVERIFY2(out->form()->tiedOrder(), qPrintable(how));
        QCOMPARE(out->form()->tiedOrder()->number, orderNumber);
        QCOMPARE(out->form()->ticket().orderNumber, orderNumber);
        QCOMPARE(out->form()->ticket().site, site);
        // Taking the shown boxes also empties the list, so a later check sees only newer ones.
        QVERIFY(MsgBox::Test::takeShown().isEmpty());
        // Giving up ends the adding state, so the next way of starting a ticket is not stopped by
        // this one.
        clickToolbar(out, QStringLiteral("giveup"));
        QVERIFY(!out->form()->adding());
        main->openFunction(QStringLiteral("调度看板"));
    }
};

// Stops the program rather than returning null, so callers use the result unchecked.
QAccessibleInterface *readerOf(QWidget *widget) {
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(widget);
    if (!reader)
        qFatal("no accessible interface");
    return reader;
}

} // namespace

// Each test builds its own BoardSession, so settings saved or tickets begun in one window are not
// shared through the fixture object.
class tst_board_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheOrdersWithTheirMarks();
    void aRowStartsATicket();
    void settingsChangeTheMarks();
    void saysWhenTheServerIsGone();
};

// The administrator finds the board beside the tickets; it shows the open
// orders of today, the marks in words beside their colours, and reads for a
// screen reader what each row's mark is.
void tst_board_window::showsTheOrdersWithTheirMarks() {
    BoardSession s;
    s.open();
    QCOMPARE(s.window->objectName(), QStringLiteral("frmBoard"));
    QCOMPARE(s.window->windowTitle(), QStringLiteral("调度看板"));
    // Asking for the board again must return the window already open, not a second one.
    QCOMPARE(s.main->openFunction(QStringLiteral("调度看板")), s.window.data());
    QCOMPARE(HelpPages::chapterFor(s.grid()), QStringLiteral("orders.html#board"));
    const QList<QStringList> expected{
        {"任务单号", "状态", "提醒", "施工单位", "工地名称", "施工部位", "混凝土标号", "计划方量", "已送方量",
         "剩余方量", "车次", "最后发车", "已过分钟"},
        {"00000001", "进行中", "超时", "城建三公司", "阳光花园", "3号楼二层楼板", "C30", "120", "24", "96",
         "2", "08:50", "55"},
        {"00000002", "进行中", "末车", "城建三公司", "滨江一号", "3号楼二层楼板", "C30", "30", "24", "6", "2",
         "09:35", "10"},
        {"00000003", "待发", "", "城建三公司", "东区二期", "3号楼二层楼板", "C30", "60", "0", "60", "0", "",
         ""},
    };
    QCOMPARE(s.gridRows(), expected);
    // The colours say what the words say, never alone.
    QVERIFY(s.grid()->cellBackColor(1, 0) != s.grid()->cellBackColor(3, 0));
    QVERIFY(s.grid()->cellBackColor(2, 0) != s.grid()->cellBackColor(3, 0));
    QVERIFY(s.grid()->cellBackColor(1, 0) != s.grid()->cellBackColor(2, 0));
    QCOMPARE(s.grid()->cellAccessibleText(1, 0), QStringLiteral("任务单 00000001，超时：55 分钟没有发车"));
    QCOMPARE(s.grid()->cellAccessibleText(2, 0), QStringLiteral("任务单 00000002，末车：还剩 6 方"));
    QCOMPARE(s.grid()->cellAccessibleText(3, 0), QStringLiteral("任务单 00000003"));
    QVERIFY2(s.label(QStringLiteral("lblInfo"))
                 .startsWith(QStringLiteral(
                     "昨天和今天未结束的任务单 3 张，超时 1 张，末车 1 张（09:45:00 更新）。")),
             qPrintable(s.label(QStringLiteral("lblInfo"))));
    // This line appears only when the board cannot reach its store, as the last test shows.
    QVERIFY(!child<QLabel>(s.window, QStringLiteral("lblStore"))->isVisible());
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    s.window->window()->grab().save(QDir::current().filePath(QStringLiteral("board-window.png")));
}

// A double click on a row, Enter on it, and a screen reader's choice of
// the row with its press of 送货单 each start a new ticket of that order in
// the ticket window; a ticket being typed there is never thrown away.
void tst_board_window::aRowStartsATicket() {
    BoardSession s;
    s.open();
    QTableView *view = s.grid()->view();
    // The plain click comes first because an item view takes a double click on a cell that was not
    // pressed before as a mere press.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, s.cell(2, 3).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, s.cell(2, 3).center());
    s.expectNewTicket(QStringLiteral("double click"), QStringLiteral("00000002"), QStringLiteral("滨江一号"));

    view->setFocus();
    // Model row 0 is grid row 1, order 00000001.
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    s.expectNewTicket(QStringLiteral("Enter"), QStringLiteral("00000001"), QStringLiteral("阳光花园"));

    // A screen reader: the cell of the third row selected, then 送货单 pressed.
    QAccessibleInterface *table = readerOf(view);
    // Accessible rows also start at the first order, so row 2 here is grid row 3, as currentRow()
    // confirms below.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(2, 1);
    QVERIFY(cell && cell->actionInterface());
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(s.window->board()->currentRow(), 3);
    // A QAction is not a widget, so the accessible button is reached through the widget the
    // toolbar made for it.
    QAccessibleInterface *button = readerOf(child<QToolBar>(s.window, QStringLiteral("Toolbar"))
                                                ->widgetForAction(toolbarAction(s.window, "ticket")));
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("送货单"));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press may take effect only after doAction() has returned, so the ticket is waited for.
    QTRY_VERIFY(s.ticketWindow() && s.ticketWindow()->form()->adding());
    s.expectNewTicket(QStringLiteral("screen reader"), QStringLiteral("00000003"),
                      QStringLiteral("东区二期"));

    // Typed work in the ticket window stays as it is.
    TicketWindow *out = s.ticketWindow();
    // Begins a ticket from the ticket window itself, with unsaved text in it. The double click on
    // row 1 must then bring this window forward without replacing the text.
    clickToolbar(out, QStringLiteral("add"));
    typeText(child<QLineEdit>(out, QStringLiteral("txt(8)")), QStringLiteral("还没存档"));
    s.main->openFunction(QStringLiteral("调度看板"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, s.cell(1, 3).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, s.cell(1, 3).center());
    QCOMPARE(s.main->mdiArea()->activeSubWindow()->widget(), out);
    QVERIFY(out->form()->adding());
    QCOMPARE(child<QLineEdit>(out, QStringLiteral("txt(8)"))->text(), QStringLiteral("还没存档"));
}

// 设置 shows the plant's settings; saved, the marks follow them at once.
void tst_board_window::settingsChangeTheMarks() {
    BoardSession s;
    s.open();
    ON_DIALOG(
        QStringLiteral("frmBoardSet"), [&] { clickToolbar(s.window, QStringLiteral("set")); },
        [&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("看板设置"));
            QCOMPARE(HelpPages::chapterFor(dialog), QStringLiteral("orders.html#board-settings"));
            auto *minutes = child<QLineEdit>(dialog, QStringLiteral("txt(0)"));
            auto *load = child<QLineEdit>(dialog, QStringLiteral("txt(1)"));
            // These starting values, 40 and 12, are what give the marks expected in the first
            // test.
            QCOMPARE(minutes->text(), QStringLiteral("40"));
            QCOMPARE(load->text(), QStringLiteral("12"));
            QCOMPARE(minutes->accessibleName(), QStringLiteral("超时提醒（分钟）"));
            dialog->grab().save(QDir::current().filePath(QStringLiteral("board-settings.png")));
            // A refusal keeps the dialog open with what was typed.
            minutes->selectAll();
            // Not a number in digits, so saving is refused with exactly one message box.
            typeText(minutes, QStringLiteral("六十"));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
            const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].title, QStringLiteral("调度看板"));
            QVERIFY(dialog->isVisible());
            QCOMPARE(minutes->text(), QStringLiteral("六十"));
            // Selected so that the typing replaces the refused text instead of adding to it.
            minutes->selectAll();
            typeText(minutes, QStringLiteral("60"));
            load->selectAll();
            typeText(load, QStringLiteral("6"));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    // 55 minutes is no longer late; 6 m³ still fits on one truck of 6.
    QCOMPARE(s.grid()->textMatrix(1, DispatchBoard::MarksColumn), QString());
    QCOMPARE(s.grid()->textMatrix(2, DispatchBoard::MarksColumn), QStringLiteral("末车"));
    QVERIFY(s.label(QStringLiteral("lblInfo"))
                .contains(QStringLiteral("超过 60 分钟没有发车为“超时”，剩余不超过 6 方")));
    // 取消 leaves them.
    ON_DIALOG(
        QStringLiteral("frmBoardSet"), [&] { clickToolbar(s.window, QStringLiteral("set")); },
        [&](QWidget *dialog) {
            auto *minutes = child<QLineEdit>(dialog, QStringLiteral("txt(0)"));
            QCOMPARE(minutes->text(), QStringLiteral("60"));
            minutes->selectAll();
            // Were 5 saved, even the order with 10 minutes would be late; the check after the
            // dialog proves that 60 stayed.
            typeText(minutes, QStringLiteral("5"));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command2")), Qt::LeftButton);
        });
    QCOMPARE(s.window->board()->settings().lateMinutes, 60);
}

// The line over the grid says the board cannot follow the server, without a
// message box; the rows stay; the server back, the line goes.
void tst_board_window::saysWhenTheServerIsGone() {
    // Only a store on a server can be stopped and started again.
    if (!TestStore::onServer())
        QSKIP("a PC's own store does not go away");
    BoardSession s;
    s.open();
    auto *line = child<QLabel>(s.window, QStringLiteral("lblStore"));
    TestStore::server().stop();
    QVERIFY(QTest::qWaitFor([&] { return line->isVisible(); }, 10000));
    QVERIFY2(line->text().startsWith(QStringLiteral("看板暂时不能更新：")), qPrintable(line->text()));
    // The accessible name must equal the visible text, so a screen reader gives the same reason.
    QCOMPARE(readerOf(line)->text(QAccessible::Name), line->text());
    QCOMPARE(s.grid()->rows(), 4);
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    s.window->window()->grab().save(QDir::current().filePath(QStringLiteral("board-server-gone.png")));
    // Started again within the test, both to see the board recover and to leave a running server
    // behind.
    QVERIFY(TestStore::server().startAgain());
    // Allows five retry intervals, since the board notices the server only when it next tries.
    QVERIFY(QTest::qWaitFor([&] { return !line->isVisible(); }, BoardFeed::RetryMs * 5));
    QCOMPARE(s.grid()->rows(), 4);
}

// Supplies the main function. The test class with Q_OBJECT stands in this source file, so its
// generated moc code has to be included after it.
VORLANE_GUI_TEST_MAIN(tst_board_window)
#include "tst_board_window.moc"
