/*
 * Drives the pour-order window through its real widgets, by keyboard, mouse and accessibility
 * calls, and checks what a user would see and what reaches the database. Each test builds an
 * OrderSession, which fixes the clock and opens the main window as admin; open() then opens the
 * order window, and the session's helpers find boxes, actions and grid rows by name. Tests that
 * need existing orders or trucks store them before open(), so the first listing already contains
 * them. Message boxes are answered from a queue filled before the action that asks, and
 * shownTexts() takes what was shown since the last call. The session's destructor removes the
 * windows and the fixed time.
 */
#include "GuiTest.h"
#include "MessagePicture.h"
#include "OrderFixture.h"
#include "TestHome.h"
#include "app/gui/FunctionPanel.h"
#include "app/gui/HelpPages.h"
#include "app/gui/MainWindow.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "orders/OrderForm.h"
#include "orders/gui/OrderWindow.h"
#include "reports/ReportForm.h"
#include "reports/gui/ReportWindow.h"
#include "widgets/FlexGrid.h"
#include "widgets/TaskPanel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace OrderFixture;

namespace {

// The 任务单 window opened from the function panel of a logged-in main window.
struct OrderSession {
    // Declared first, so it is built before the other members and destroyed after them. The
    // destructor body runs earlier still, so the windows are deleted while the home exists.
    TestHome home;
    SeamRecorder seams;
    // Both windows are held by QPointer, which turns null when the object is deleted. The
    // destructor can therefore delete a main window that may already be gone, and a test can see
    // that the order window has really closed.
    QPointer<MainWindow> main;
    QPointer<OrderWindow> window;

    // The clock is fixed before any window opens because expected values come from it: the default
    // date range is the 14th to the 22nd, one day back and seven ahead of the 15th, and state
    // labels carry the stamp 2026-12-15 09:30.
    OrderSession() {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        AppHome::layOutShippedFiles();
        main = openMainWindow(home, QStringLiteral("admin"), QSize(1280, 860));
        // The keyboard's focus moves as a person sees it.
        main->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks in typeOrder() depend on this wait. qFatal ends the run at once, where a
        // QVERIFY here would merely return from the constructor and let the test go on.
        if (!QTest::qWaitForWindowActive(main))
            qFatal("the main window did not become active");
    }
    ~OrderSession() {
        // A print test leaves the report viewer open as a top-level window, so it is looked up by
        // name and deleted before the main window. In tests that print nothing the lookup finds
        // none.
        if (QWidget *viewer = findTopLevel(QStringLiteral("frmPrint")))
            delete viewer;
        delete main.data();
        Clock::setFixed({});
    }
    // Sets the window pointer that box(), date(), grid(), action() and the other helpers search
    // in, so it has to run before any of them.
    void open() {
        window = qobject_cast<OrderWindow *>(main->openFunction(QStringLiteral("任务单")));
        QVERIFY(window);
    }
    // Boxes are named after their field index: field 3 is looked up as "txt(3)".
    QLineEdit *box(int field) const { return child<QLineEdit>(window, QStringLiteral("txt(%1)").arg(field)); }
    QDateEdit *date(const QString &name) const { return child<QDateEdit>(window, name); }
    FlexGrid *grid() const { return child<FlexGrid>(window, QStringLiteral("grdOrder")); }
    QAction *action(const QString &key) const { return toolbarAction(window, key); }
    void click(const QString &key) { clickToolbar(window, key); }
    // A person's typing into a box: what was there is selected and typed over.
    void type(int field, const QString &text) {
        // Selecting all and pressing Delete makes the new text replace the old. Typing 42 over 36
        // must give 42, not 3642.
        QLineEdit *b = box(field);
        b->setFocus();
        b->selectAll();
        QTest::keyClick(b, Qt::Key_Delete);
        typeText(b, text);
    }
    // 新增, then the boxes typed one after the other, Enter between them, the date typed whole.
    void typeOrder(const Order &o) {
        // Relies on 新增 putting the cursor in the Contract box; fields before Contract are not
        // typed. Each pass checks where the cursor is before typing, so a broken Enter order fails
        // at the field where it breaks. Nothing is saved here: the caller does that.
        click(QStringLiteral("add"));
        for (int f = Order::Contract; f < Order::FieldCount; ++f) {
            QWidget *focused = QApplication::focusWidget();
            if (f == Order::PlannedDate) {
                QDateEdit *d = date(QStringLiteral("dtPlan"));
                // The focus may be on the date box itself or on the line edit inside it, so both
                // are accepted.
                QVERIFY(d == focused || d->isAncestorOf(focused));
                typeText(d, o[f]);
                // The date box gets its own Enter here and skips the rest of the pass, since there
                // is no txt() box to compare or type into for this field.
                QTest::keyClick(d, Qt::Key_Return);
                continue;
            }
            QCOMPARE(focused, box(f)); // Enter brought the cursor here
            // An empty field is left untouched, yet Enter is still pressed below so that the
            // cursor moves on to the next one.
            if (!o[f].isEmpty())
                typeText(box(f), o[f]);
            // No Enter after the last field: the cursor stays there and the order remains unsaved.
            if (f + 1 < Order::FieldCount)
                QTest::keyClick(box(f), Qt::Key_Return);
        }
    }
    QList<QStringList> gridRows() const {
        QList<QStringList> rows;
        // Row 0 of the grid is the heading, so data starts at 1 and an empty list has rows() equal
        // to 1. In the result, data row 1 becomes index 0. Columns the tests rely on are 0 number,
        // 3 state, 6 building part, 8 planned, 9 delivered, 10 remaining, 11 trucks and 12 last
        // departure.
        for (int r = 1; r < grid()->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid()->cols(); ++c)
                cells << grid()->textMatrix(r, c);
            rows << cells;
        }
        return rows;
    }
    // Takes the grid's row number, which counts the heading; the view's model does not, so row 1
    // is model index 0. The click goes to the viewport because that is where an item view receives
    // the mouse and what visualRect() is measured in.
    void clickRow(int row) {
        QTableView *view = grid()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row - 1, 1)).center());
    }
    QString label(const QString &name) const { return child<QLabel>(window, name)->text(); }
};

// Gives each message as "title:text" and empties the record, so every call returns what came up
// since the one before. A call whose result is ignored discards messages a later check should not
// see.
QStringList shownTexts() {
    QStringList texts;
    for (const MsgBox::Shown &m : MsgBox::Test::takeShown())
        texts << m.title + QLatin1Char(':') + m.text;
    return texts;
}

// A screen reader's press of a toolbar button.
void pressByScreenReader(QWidget *window, const QString &key) {
    // An accessible press needs the button widget, not the QAction, so the toolbar is asked which
    // widget stands for the action.
    QToolButton *button = qobject_cast<QToolButton *>(
        child<QToolBar>(window, QStringLiteral("Toolbar"))->widgetForAction(toolbarAction(window, key)));
    QVERIFY(button);
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(button);
    QVERIFY(reader && reader->actionInterface());
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

// QtTest runs the private slots in the order declared. Each starts with its own OrderSession, so
// no window or typed text passes from one test to the next.
class tst_order_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensFromTheDeliveryPanel();
    void orderMadeCorrectedAndCopied();
    void pausedFinishedAndCancelled();
    void refusals();
    void listByDateStateAndText();
    void closingKeepsTypedWork();
    void printedThroughTheReportViewer();
};

void tst_order_window::opensFromTheDeliveryPanel() {
    OrderSession s;
    TaskPanel *panel = child<TaskPanel>(s.main, QStringLiteral("TaskPanel1"));
    // Every group is flattened to "caption:link,link", so one comparison covers the captions, the
    // links and their order, and would also show an extra group.
    QStringList entries;
    for (int g = 0; g < panel->groupCount(); ++g)
        entries << panel->groupCaption(g) + QLatin1Char(':') + panel->links(g).join(QLatin1Char(','));
    QCOMPARE(entries, QStringList{QStringLiteral("送货管理:任务单,打印送货,调度看板,送货汇总")});
    s.open();
    QCOMPARE(s.window->objectName(), QStringLiteral("frmOrder"));
    QCOMPARE(s.window->windowTitle(), QStringLiteral("任务单"));
    // Opening the function a second time must hand back the window already open, not make another.
    QCOMPARE(s.main->openFunction(QStringLiteral("任务单")), s.window.data());
    QCOMPARE(HelpPages::chapterFor(s.box(Order::Site)), QStringLiteral("orders.html"));
    // Yesterday to a week ahead, not over: nothing yet.
    QCOMPARE(s.date(QStringLiteral("dt(0)"))->date(), QDate(2026, 12, 14));
    QCOMPARE(s.date(QStringLiteral("dt(1)"))->date(), QDate(2026, 12, 22));
    auto *state = child<QComboBox>(s.window, QStringLiteral("cmbState"));
    QCOMPARE(state->currentText(), QStringLiteral("未结束"));
    QCOMPARE(state->count(), 7);
    // The heading alone, so the list is empty.
    QCOMPARE(s.grid()->rows(), 1);
    QCOMPARE(s.label(QStringLiteral("lblInfo")),
             QStringLiteral("计划日期 2026-12-14 至 2026-12-22　未结束　没有任务单"));
    QStringList enabled;
    // Collects the enabled keys in toolbar order. With no order shown or being typed, just
    // searching, adding and leaving make sense; the buttons that act on an order stay off.
    for (const QString &key : OrderForm::ToolbarKeys())
        if (s.action(key)->isEnabled())
            enabled << key;
    QCOMPARE(enabled, (QStringList{"srch", "add", "out"}));
    // Every control is named for the tests and for a screen reader.
    for (QWidget *w : s.window->findChildren<QWidget *>()) {
        // Only widgets a user types in or chooses from are held to the naming rule; labels, frames
        // and the like are passed over.
        if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) && !qobject_cast<QDateEdit *>(w) &&
            !qobject_cast<FlexGrid *>(w))
            continue;
        if (qobject_cast<QLineEdit *>(w) &&
            (qobject_cast<QDateEdit *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget())))
            continue; // the text part of a date box
        QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(reader && !reader->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(s.box(Order::PlannedVolume))->text(QAccessible::Name),
             QStringLiteral("计划方量(M3)"));
    QCOMPARE(QAccessible::queryAccessibleInterface(s.date(QStringLiteral("dtPlan")))->text(QAccessible::Name),
             QStringLiteral("计划日期"));
    QVERIFY(shownTexts().isEmpty());
}

// Follows one order from typing through correction, copying and delivery. The steps build on each
// other: numbers 00000001 and 00000002 and the row positions depend on what was saved before.
void tst_order_window::orderMadeCorrectedAndCopied() {
    OrderSession s;
    s.open();
    // Typed with the keyboard alone; 存档 on Ctrl+S.
    s.typeOrder(typed(QStringLiteral("滨江一号"), QStringLiteral("36"), QStringLiteral("20261215"),
                      QStringLiteral("830")));
    QTest::keyClick(s.box(Order::Remark), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("任务单:任务单 00000001 保存成功！")});
    QCOMPARE(s.box(Order::Number)->text(), QStringLiteral("00000001"));
    // It was typed as 830; the form brings it to the hh:mm shape.
    QCOMPARE(s.box(Order::PlannedTime)->text(), QStringLiteral("08:30"));
    QVERIFY(s.box(Order::Site)->isReadOnly());
    QCOMPARE(s.label(QStringLiteral("lblState")), QStringLiteral("待发　admin　2026-12-15 09:30"));
    QCOMPARE(s.gridRows(),
             (QList<QStringList>{{"00000001", "2026-12-15", "08:30", "待发", "城建三公司", "滨江一号",
                                  "3号楼二层楼板", "C30", "36", "0", "36", "0", ""}}));
    QCOMPARE(s.grid()->view()->currentIndex().row(), 0); // the shown order is the chosen row
    // A shown order's date box takes no typed date.
    QDateEdit *planned = s.date(QStringLiteral("dtPlan"));
    // The typed 30th must reach neither the box nor the form behind it, so both are compared with
    // the 15th.
    planned->setFocus();
    typeText(planned, QStringLiteral("20261230"));
    QTest::keyClick(planned, Qt::Key_Return);
    QCOMPARE(planned->date(), QDate(2026, 12, 15));
    QCOMPARE(s.window->form()->plannedDate(), QDate(2026, 12, 15));

    // 更新: the volume corrected.
    s.click(QStringLiteral("edit"));
    // Editing unlocks the order's fields but not its number, which trucks refer to.
    QVERIFY(!s.box(Order::PlannedVolume)->isReadOnly());
    QVERIFY(s.box(Order::Number)->isReadOnly());
    s.type(Order::PlannedVolume, QStringLiteral("42"));
    s.click(QStringLiteral("save"));
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("任务单:任务单 00000001 更新成功。")});
    QCOMPARE(s.gridRows().value(0).value(8), QStringLiteral("42"));

    // 复制: the next pour at the same site; the cursor on the first box left empty.
    s.click(QStringLiteral("copy"));
    // The copy drops the number, so saving stores a new order instead of overwriting the first.
    // The site is kept, while the volume is cleared and is where the cursor lands.
    QCOMPARE(s.box(Order::Number)->text(), QString());
    QCOMPARE(s.box(Order::Site)->text(), QStringLiteral("滨江一号"));
    QCOMPARE(QApplication::focusWidget(), s.box(Order::PlannedVolume));
    typeText(s.box(Order::PlannedVolume), QStringLiteral("18"));
    s.type(Order::BuildingPart, QStringLiteral("3号楼三层楼板"));
    s.click(QStringLiteral("save"));
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("任务单:任务单 00000002 保存成功！")});
    // Listed first: its time is its own, not yet known.
    QCOMPARE(s.gridRows().size(), 2);
    // A copy has no planned time, and a blank time sorts ahead of 08:30 on the same day, so the
    // new order takes index 0 and the first moves to index 1.
    QCOMPARE(s.gridRows().value(0).mid(0, 3), (QStringList{"00000002", "2026-12-15", ""}));
    QCOMPARE(s.gridRows().value(0).value(6), QStringLiteral("3号楼三层楼板"));
    QCOMPARE(s.gridRows().value(0).value(8), QStringLiteral("18"));
    QCOMPARE(s.grid()->view()->currentIndex().row(), 0);

    // Trucks went out for the first; clicked in the list it shows what they delivered.
    storeTruck(QStringLiteral("00000001"), QStringLiteral("00000001"), QStringLiteral("滨江一号"),
               QStringLiteral("12"), QStringLiteral("08:35"));
    // 半车 is not a number: this truck counts as a departure but adds nothing to the delivered
    // volume.
    storeTruck(QStringLiteral("00000002"), QStringLiteral("00000001"), QStringLiteral("滨江一号"),
               QStringLiteral("半车"), QStringLiteral("09:02"));
    storeTruck(QStringLiteral("00000003"), QStringLiteral("00000001"), QStringLiteral("滨江一号"),
               QStringLiteral("12"), QStringLiteral("09:20"));
    // Planned for the 16th, so it sorts below both orders of the 15th and leaves the first order
    // in grid row 2 for the click further down.
    Order other = typed(QStringLiteral("阳光花园"), QStringLiteral("120"), QStringLiteral("20261216"),
                        QStringLiteral("07:00"));
    other[Order::Contractor] = QStringLiteral("华建集团");
    other[Order::Grade] = QStringLiteral("C35");
    s.typeOrder(other);
    s.click(QStringLiteral("save"));
    // Discards the save message so that the check at the end sees only what the click on the row
    // causes.
    shownTexts();
    s.clickRow(2);
    QCOMPARE(s.box(Order::Number)->text(), QStringLiteral("00000001"));
    // Two trucks of 12 make 24 delivered, and 42 planned less 24 leaves 18. All three trucks are
    // counted, and the label says that one was left out of the sum. The last departure is the
    // latest of 08:35, 09:02 and 09:20.
    QCOMPARE(
        s.label(QStringLiteral("lblProgress")),
        QStringLiteral(
            "计划 42 方　已送 24 方　剩余 18 方　3 车　最后发车 09:20（其中 1 车的立方米不是数字，未计入）"));
    // Index 1 here is the same row as clickRow(2), and mid(8) takes the five columns from planned
    // volume to last departure.
    QCOMPARE(s.gridRows().value(1).mid(8), (QStringList{"42", "24", "18", "3", "09:20"}));
    QVERIFY(shownTexts().isEmpty());
    s.window->window()->grab().save(QDir::current().filePath(QStringLiteral("order-window.png")));
}

// Walks two orders through their states, reaching the toolbar by mouse, accessibility press and
// keyboard in turn, so that each way of pressing a button is exercised.
void tst_order_window::pausedFinishedAndCancelled() {
    OrderSession s;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("滨江一号"), QStringLiteral("30"),
               QStringLiteral("20261215"), QStringLiteral("08:00"), QStringLiteral("待发"));
    storeOrder(QStringLiteral("00000002"), QStringLiteral("阳光花园"), QStringLiteral("20"),
               QStringLiteral("20261215"), QStringLiteral("09:00"), QStringLiteral("待发"));
    s.open();
    QCOMPARE(s.gridRows().size(), 2);
    // Enter on a row chosen with the keys shows it, as a click does.
    s.grid()->view()->setFocus();
    s.grid()->view()->setCurrentIndex(s.grid()->view()->model()->index(0, 0));
    QTest::keyClick(s.grid()->view(), Qt::Key_Return);
    QCOMPARE(s.box(Order::Site)->text(), QStringLiteral("滨江一号"));
    QVERIFY(!s.action(QStringLiteral("resume"))->isEnabled());

    s.click(QStringLiteral("pause")); // the mouse
    QCOMPARE(s.label(QStringLiteral("lblState")), QStringLiteral("暂停　admin　2026-12-15 09:30"));
    QCOMPARE(s.gridRows().value(0).value(3), QStringLiteral("暂停"));
    QVERIFY(!s.action(QStringLiteral("pause"))->isEnabled());
    pressByScreenReader(s.window, QStringLiteral("resume")); // a screen reader
    // Retries while events are processed, so the check also holds if the press takes effect after
    // doAction() has returned.
    QTRY_COMPARE(s.gridRows().value(0).value(3), QStringLiteral("待发"));
    // 完成 asks first; 否 changes nothing.
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    // The question comes up during the click, which is why its answer was queued beforehand.
    s.click(QStringLiteral("finish"));
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("任务单:确定任务单 00000001 已经完成吗？")});
    QCOMPARE(s.gridRows().value(0).value(3), QStringLiteral("待发"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.window->setFocus();
    // The key is sent straight to the tool button, where Space presses it as a click would.
    QTest::keyClick(child<QToolBar>(s.window, QStringLiteral("Toolbar"))
                        ->widgetForAction(s.action(QStringLiteral("finish"))),
                    Qt::Key_Space); // the keyboard
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("任务单:确定任务单 00000001 已经完成吗？")});
    QCOMPARE(s.label(QStringLiteral("lblState")).left(2), QStringLiteral("完成"));
    // A finished order leaves the list of those not over.
    QCOMPARE(s.gridRows().size(), 1);
    // Leaving the list does not clear the boxes: the finished order is still the one shown.
    QCOMPARE(s.box(Order::Number)->text(), QStringLiteral("00000001"));

    // The second, no truck yet: cancelled after the question.
    s.clickRow(1);
    // Row 1 is now 00000002, which moved up when the finished order left the list.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.click(QStringLiteral("cancel"));
    QCOMPARE(shownTexts(),
             QStringList{QStringLiteral("任务单:确定取消任务单 00000002 吗？取消后不能再按它送货。")});
    QCOMPARE(s.label(QStringLiteral("lblState")).left(2), QStringLiteral("取消"));
    // A cancelled order can no longer be changed or moved to another state; copying it into a new
    // order is still allowed.
    for (const char *key : {"edit", "pause", "resume", "finish", "cancel"})
        QVERIFY2(!s.action(QLatin1String(key))->isEnabled(), key);
    QVERIFY(s.action(QStringLiteral("copy"))->isEnabled());
    // Listed with all states, both are there; never deleted.
    auto *state = child<QComboBox>(s.window, QStringLiteral("cmbState"));
    // Chosen by its text, so the test does not depend on the order of the entries in the box.
    state->setCurrentIndex(state->findText(QStringLiteral("全部")));
    s.click(QStringLiteral("srch"));
    QCOMPARE(s.gridRows().size(), 2);
    QCOMPARE(s.gridRows().value(0).value(3), QStringLiteral("完成"));
    QCOMPARE(s.gridRows().value(1).value(3), QStringLiteral("取消"));
}

// Covers two refusals: a save stopped by a bad volume, and a cancellation stopped by a delivery
// note already made out for the order.
void tst_order_window::refusals() {
    OrderSession s;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("滨江一号"), QStringLiteral("30"),
               QStringLiteral("20261215"), QStringLiteral("08:00"), QStringLiteral("进行中"));
    storeTruck(QStringLiteral("00000001"), QStringLiteral("00000001"), QStringLiteral("滨江一号"),
               QStringLiteral("12"), QStringLiteral("08:10"));
    s.open();
    // A volume that is no number: said, and the order stays as typed.
    s.typeOrder(typed(QStringLiteral("阳光花园"), QStringLiteral("半车")));
    s.click(QStringLiteral("save"));
    // Taken directly rather than through shownTexts(), because the icon is checked as well as the
    // text.
    const QList<MsgBox::Shown> refused = MsgBox::Test::takeShown();
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused[0].text, QStringLiteral("计划方量“半车”不是数字，请输入方数，如 120 或 85.5。"));
    QCOMPARE(refused[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(s.box(Order::PlannedVolume)->text(), QStringLiteral("半车"));
    // Still editable, so the user can correct the volume without typing the order again.
    QVERIFY(!s.box(Order::Site)->isReadOnly());
    QCOMPARE(s.gridRows().size(), 1);
    // 放弃 drops it: nothing stored.
    s.click(QStringLiteral("giveup"));
    QCOMPARE(s.box(Order::Site)->text(), QString());
    // Counts the table itself, not the list: the one record is the order stored at the start.
    QCOMPARE(testConn().open(QStringLiteral("select * from PourOrder")).recordCount(), 1);

    // An order a truck went out for is never cancelled.
    s.clickRow(1);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.click(QStringLiteral("cancel"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // The refusal comes after the question has been answered with Yes, so shown[0] is the question
    // and shown[1] the refusal.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].text, QStringLiteral("任务单 00000001 已有 1 张送货单，不能取消；送完时请点“完成”。"));
    // Three characters are compared because this state's name is three long; the user and time
    // that follow are left out.
    QCOMPARE(s.label(QStringLiteral("lblState")).left(3), QStringLiteral("进行中"));
    saveWithMessage(s.window->window(), shown[1], QStringLiteral("order-cancel-refused.png"));
}

// Sets up orders that differ in date, state and site, so each filter has something to leave out.
void tst_order_window::listByDateStateAndText() {
    OrderSession s;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("滨江一号"), QStringLiteral("30"),
               QStringLiteral("20261210"), QStringLiteral("08:00"), QStringLiteral("完成"));
    storeOrder(QStringLiteral("00000002"), QStringLiteral("阳光花园"), QStringLiteral("20"),
               QStringLiteral("20261215"), QStringLiteral("09:00"), QStringLiteral("暂停"));
    storeOrder(QStringLiteral("00000003"), QStringLiteral("滨江二号"), QStringLiteral("20"),
               QStringLiteral("20261216"), QStringLiteral("07:00"), QStringLiteral("待发"));
    s.open();
    // Order 00000001 is missing on two counts: the 10th lies before the default start of the 14th,
    // and it is finished.
    QCOMPARE(s.gridRows().size(), 2);
    // The dates typed whole, the text found in the site; Enter in the box lists.
    QDateEdit *from = s.date(QStringLiteral("dt(0)"));
    from->setFocus();
    typeText(from, QStringLiteral("20261201"));
    auto *state = child<QComboBox>(s.window, QStringLiteral("cmbState"));
    state->setFocus(); // leaving the box takes the date
    state->setCurrentIndex(state->findText(QStringLiteral("全部")));
    auto *find = child<QLineEdit>(s.window, QStringLiteral("txtFind"));
    find->setFocus();
    typeText(find, QStringLiteral("滨江"));
    QTest::keyClick(find, Qt::Key_Return);
    QStringList numbers;
    for (const QStringList &row : s.gridRows())
        numbers << row.value(0);
    // With the start moved to the 1st and all states chosen, every order passes the date and state
    // filters; the text 滨江 then drops 00000002, whose site is 阳光花园.
    QCOMPARE(numbers, (QStringList{"00000001", "00000003"}));
    QCOMPARE(s.label(QStringLiteral("lblInfo")),
             QStringLiteral("计划日期 2026-12-01 至 2026-12-22　全部　含“滨江”　2 张任务单"));
    // By number; dates out of order are refused, the list stays.
    find->clear();
    typeText(find, QStringLiteral("02"));
    // The same search box also matches numbers: "02" occurs in 00000002 but in neither of the
    // other two.
    state->setCurrentIndex(state->findText(QStringLiteral("暂停")));
    QTest::keyClick(s.window, Qt::Key_F5);
    QCOMPARE(s.gridRows().value(0).value(0), QStringLiteral("00000002"));
    QCOMPARE(s.gridRows().size(), 1);
    // The start is still 2026-12-01 from the typing above, so an end of 2026-11-30 puts the range
    // the wrong way round.
    s.date(QStringLiteral("dt(1)"))->setDate(QDate(2026, 11, 30));
    s.click(QStringLiteral("srch"));
    QCOMPARE(shownTexts(), QStringList{QStringLiteral(
                               "任务单:起始日期（2026-12-01）晚于终止日期（2026-11-30），请重新选择。")});
    QCOMPARE(s.gridRows().size(), 1);
}

void tst_order_window::closingKeepsTypedWork() {
    OrderSession s;
    s.open();
    s.typeOrder(typed(QStringLiteral("滨江一号")));
    // The order window sits inside an MDI frame, and closing the frame is what a user does with
    // its close button. value(0) gives null if there is no frame, which the next check catches.
    QMdiSubWindow *frame = s.main->mdiArea()->subWindowList().value(0);
    QVERIFY(frame);
    // 取消: the window and the typing stay.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Cancel);
    frame->close();
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("任务单:是否保存修改？")});
    // A QPointer that is still set shows that Cancel kept the window alive, not just its text.
    QVERIFY(s.window);
    QCOMPARE(s.box(Order::Site)->text(), QStringLiteral("滨江一号"));
    // 离开 asks the same; 是 saves, and it closes.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.click(QStringLiteral("out"));
    QCOMPARE(shownTexts(), (QStringList{QStringLiteral("任务单:是否保存修改？"),
                                        QStringLiteral("任务单:任务单 00000001 保存成功！")}));
    // The window may be deleted a little after the click returns, so the check waits for the
    // QPointer to turn null.
    QTRY_VERIFY(!s.window);
    QCOMPARE(testConn().open(QStringLiteral("select * from PourOrder")).recordCount(), 1);
}

// Checks both ends of printing: the viewer that opens and the rows written for the report to lay
// out.
void tst_order_window::printedThroughTheReportViewer() {
    OrderSession s;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("滨江一号"), QStringLiteral("30"),
               QStringLiteral("20261215"), QStringLiteral("08:00"), QStringLiteral("进行中"));
    storeTruck(QStringLiteral("00000001"), QStringLiteral("00000001"), QStringLiteral("滨江一号"),
               QStringLiteral("12"), QStringLiteral("08:10"));
    s.open();
    // There is nothing to print until an order is shown, which the click on its row does.
    QVERIFY(!s.action(QStringLiteral("print"))->isEnabled());
    s.clickRow(1);
    s.click(QStringLiteral("print"));
    auto *viewer = qobject_cast<ReportWindow *>(findTopLevel(QStringLiteral("frmPrint")));
    QVERIFY(viewer);
    QCOMPARE(viewer->form()->reportId(), QStringLiteral("Order"));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("任务单"));
    QVERIFY(shownTexts().isEmpty()); // the template was read and laid out
    // The paper lists the order item by item, with what was delivered.
    QStringList items;
    // Reads the report table row by row into "Item=Value" strings, so single entries can be looked
    // up without knowing their position.
    for (RecordSet rs = testReports().open(QStringLiteral("select Item, Value from OrderSheet")); !rs.eof();
         rs.moveNext())
        items << rs.value(QStringLiteral("Item")).toString() + QLatin1Char('=') +
                     rs.value(QStringLiteral("Value")).toString();
    QCOMPARE(items.size(), 2 + 18 + 5);
    QCOMPARE(items.first(), QStringLiteral("任务单号=00000001"));
    QVERIFY(items.contains(QStringLiteral("工地名称=滨江一号")));
    QVERIFY(items.contains(QStringLiteral("计划日期=2026-12-15")));
    QVERIFY(items.contains(QStringLiteral("已送方量=12")));
    // 30 planned less the one truck of 12.
    QVERIFY(items.contains(QStringLiteral("剩余方量=18")));
    QVERIFY(items.contains(QStringLiteral("最后发车=08:10")));
}

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included here, after the class.
VORLANE_GUI_TEST_MAIN(tst_order_window)
#include "tst_order_window.moc"
