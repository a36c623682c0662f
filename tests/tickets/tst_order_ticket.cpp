// A ticket from an order (任务单): the picker of the ticket window, the pour
// boxes it fills, the order's totals on the ticket and beside the boxes, the
// question of a truck past the plan, the orders that take no ticket, a
// ticket moved between orders, and two PCs saving trucks of one order.
#include "../orders/OrderFixture.h"
#include "GuiTest.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "app/gui/MainWindow.h"
#include "app/gui/WorkingWindows.h"
#include "foundation/Clock.h"
#include "orders/OrderStore.h"
#include "orders/TicketOrderSource.h"
#include "store/DataStore.h"
#include "store/DeliveryVolume.h"
#include "store/StoreSchema.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketStore.h"
#include "tickets/gui/OrderPickDialog.h"
#include "tickets/gui/TicketWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

const QDateTime morning(QDate(2026, 12, 15), QTime(9, 30));

// An order as the 任务单 window stores it (待发), planned for the day given.
Order typedOrder(const QString &site, const QString &planned,
                 const QString &date = QStringLiteral("20261215"),
                 const QString &time = QStringLiteral("08:30")) {
    Order o = OrderFixture::typed(site, planned, date, time);
    o[Order::Aggregate] = QStringLiteral("5-25mm");
    return o;
}

QString addOrder(const Connection &conn, Order o) {
    const OrderStore::SaveResult r = OrderStore(conn).add(o, QStringLiteral("dispatch"));
    if (r.outcome != OrderStore::SaveOutcome::Saved)
        qFatal("order not saved: %s", qPrintable(r.failure));
    return o.number();
}

OrderStore::Listed progressOf(const QString &order) {
    return *OrderStore(testConn()).withProgress(order);
}

// Keys as a clerk presses them, counted: a chord is one key.
struct Keyboard {
    int keys = 0;
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ++keys;
        QWidget *w = QApplication::focusWidget();
        if (!w)
            qFatal("no control has the keyboard (%d keys pressed)", keys);
        QTest::keyClick(w, key, modifiers);
    }
};

// The ticket window of a logged-in main window, over a store whose company name is set.
struct Session {
    TestHome home;
    SeamRecorder seams;
    QPointer<MainWindow> main;
    QPointer<TicketWindow> out;

    Session() {
        Clock::setFixed(morning);
        main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
        testConn().execute(QStringLiteral("insert into ComSet (CFN, CSN) values (?, ?)"),
                           {QStringLiteral("company"), QStringLiteral("甲混凝土公司")});
        out = qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")));
        activate();
    }
    // The main window has the keyboard (again, after a dialog closed).
    void activate() {
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main))
            qWarning("the main window is not active: keys go nowhere");
    }
    ~Session() {
        delete main.data();
        Clock::setFixed({});
    }

    QLineEdit *box(int i) const { return child<QLineEdit>(out, QStringLiteral("txt(%1)").arg(i)); }
    QLabel *label(const QString &name) const { return child<QLabel>(out, name); }
    void click(const QString &key) { clickToolbar(out, key); }
    TicketForm *form() const { return out->form(); }

    // The truck's own boxes, typed with the mouse into each.
    void typeTruck(const QString &volume, const QString &truck = QStringLiteral("湘A10001")) {
        for (const auto &[b, text] :
             {std::pair{7, volume}, std::pair{12, truck}, std::pair{17, QStringLiteral("09:40")}}) {
            boxes(b)->clear();
            typeText(boxes(b), text);
        }
    }
    QLineEdit *boxes(int i) const { return box(i); }
    // 存档 with the print question answered 否; the messages shown.
    QList<MsgBox::Shown> save(Keyboard *k = nullptr) {
        MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
        MsgBox::Test::queueAnswer(MsgBox::Answer::No);
        if (k)
            k->press(Qt::Key_S, Qt::ControlModifier);
        else
            click(QStringLiteral("save"));
        return MsgBox::Test::takeShown();
    }
    // 存档 of a correction; the messages shown.
    QList<MsgBox::Shown> saveCorrection() {
        MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
        click(QStringLiteral("save"));
        return MsgBox::Test::takeShown();
    }
    // The order picker opened by 任务单, its row of `number` (empty: 不属于任务单) chosen.
    [[nodiscard]] bool pick(const QString &number) {
        return actOnDialog(
            QStringLiteral("frmOrderPick"), [this] { click(TicketForm::orderKey()); },
            [&](QWidget *dialog) {
                auto *list = child<QTreeWidget>(dialog, QStringLiteral("lstOrders"));
                QTreeWidgetItem *row = nullptr;
                for (int i = 0; i < list->topLevelItemCount(); ++i) {
                    QTreeWidgetItem *item = list->topLevelItem(i);
                    if (number.isEmpty() ? item->text(0) == OrderPickDialog::untieText()
                                         : item->text(0) == number)
                        row = item;
                }
                QVERIFY2(row, qPrintable(QStringLiteral("no row for %1").arg(number)));
                list->setCurrentItem(row);
                // 选择 pressed as a screen reader presses it.
                QAccessibleInterface *choose = QAccessible::queryAccessibleInterface(
                    child<QPushButton>(dialog, QStringLiteral("cmdChoose")));
                QCOMPARE(choose->text(QAccessible::Name), QStringLiteral("选择"));
                choose->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                QTRY_VERIFY(!dialog->isVisible()); // the press animates, then clicks
            });
    }
    // 查询 by number, then 更新.
    [[nodiscard]] bool edit(const QString &number) {
        const bool shown = actOnDialog(
            QStringLiteral("frmOutSrch"), [this] { click(QStringLiteral("srch")); },
            [=](QWidget *dialog) {
                child<QComboBox>(dialog, QStringLiteral("cmbFld"))->setCurrentIndex(0);
                typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)")), number);
                typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(1)")), number);
                QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1(0)")), Qt::LeftButton);
            });
        click(QStringLiteral("edit"));
        return shown && form()->editing();
    }
};

// Whether the table has the column (a statement that names it runs).
bool hasColumn(const QString &table, const QString &column) {
    try {
        testConn().open(QStringLiteral("select %1 from %2 where 1 = 0").arg(column, table));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

Ticket stored(const QString &number) {
    QStringList problems;
    const Ticket t = TicketStore(testConn()).read(number, &problems);
    if (!problems.isEmpty())
        qFatal("ticket %s: %s", qPrintable(number), qPrintable(problems.join(QLatin1Char(' '))));
    return t;
}

} // namespace

class tst_order_ticket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ticketFromAnOrderInThreeKeys();
    void totalsFollowTheVolumeRule();
    void truckPastThePlanAsks();
    void orderThatTakesNoTicket_data();
    void orderThatTakesNoTicket();
    void twoPcsSaveTrucksOfOneOrder();
    void pauseWhileATruckIsSaved();
    void olderStoreGetsTheContractColumn();
};

void tst_order_ticket::ticketFromAnOrderInThreeKeys() {
    Session s;
    // The open orders of the day before to the day after; not one of two
    // days later, nor one paused.
    const QString today = addOrder(testConn(), typedOrder(QStringLiteral("滨江一号"), QStringLiteral("30")));
    const QString tomorrow = addOrder(
        testConn(), typedOrder(QStringLiteral("滨江二号"), QStringLiteral("20"), QStringLiteral("20261216")));
    addOrder(testConn(),
             typedOrder(QStringLiteral("滨江三号"), QStringLiteral("20"), QStringLiteral("20261217")));
    const QString paused = addOrder(testConn(), typedOrder(QStringLiteral("滨江四号"), QStringLiteral("20")));
    QCOMPARE(
        OrderStore(testConn()).change(paused, OrderStore::Action::Pause, QStringLiteral("dispatch")).outcome,
        OrderStore::ChangeOutcome::Changed);
    QCOMPARE(s.label(QStringLiteral("lblPlanned"))->isVisible(), false);
    QVERIFY(toolbarAction(s.out, TicketForm::orderKey())->toolTip().contains(QStringLiteral("F8")));

    // F8 (a new ticket, and the picker), Enter on the first order, then the
    // truck's own boxes, Ctrl+S: three keys.
    Keyboard k;
    s.box(1)->setFocus();
    ON_DIALOG(
        QStringLiteral("frmOrderPick"), [&] { k.press(Qt::Key_F8); },
        [&](QWidget *dialog) {
            auto *list = child<QTreeWidget>(dialog, QStringLiteral("lstOrders"));
            QTRY_COMPARE(QApplication::focusWidget(), list); // the list has the keyboard
            QCOMPARE(list->accessibleName(), QStringLiteral("任务单"));
            QCOMPARE(list->topLevelItemCount(), 2);
            QCOMPARE(list->topLevelItem(0)->text(0), today);
            QCOMPARE(list->topLevelItem(1)->text(0), tomorrow);
            QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("滨江一号"));
            QCOMPARE(list->topLevelItem(0)->text(9), QStringLiteral("30"));
            QCOMPARE(list->currentItem(), list->topLevelItem(0));
            // Over the ticket window, as the clerk sees it.
            QPixmap picture = s.main->grab();
            QPainter painter(&picture);
            // Centred over the window that opened it, with a border (no window frame offscreen).
            const QPixmap shown = dialog->grab();
            const QPoint at((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2);
            painter.drawPixmap(at, shown);
            painter.setPen(QColor(80, 80, 80));
            painter.drawRect(QRect(at, shown.size()).adjusted(-1, -1, 0, 0));
            painter.end();
            picture.save(QDir::current().filePath(QStringLiteral("ticket-order-picker.png")));
            k.press(Qt::Key_Return);
        });
    QVERIFY(s.form()->adding());
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
    // The pour boxes from the order; the cursor in the first box left to type.
    QCOMPARE(s.box(8)->text(), QStringLiteral("城建三公司"));
    QCOMPARE(s.box(9)->text(), QStringLiteral("滨江一号"));
    QCOMPARE(s.box(10)->text(), QStringLiteral("3号楼二层楼板"));
    QCOMPARE(s.box(2)->text(), QStringLiteral("C30"));
    QCOMPARE(s.box(13)->text(), QStringLiteral("泵送"));
    QCOMPARE(s.box(15)->text(), QStringLiteral("PB-0301"));
    QCOMPARE(s.box(1)->text(), QStringLiteral("甲混凝土公司"));
    s.activate(); // as a desktop gives the window the keyboard back once the dialog closed
    QCOMPARE(QApplication::focusWidget(), s.box(7));
    QVERIFY(s.label(QStringLiteral("lblPlanned"))->isVisible());
    QCOMPARE(s.label(QStringLiteral("lblPlanned"))->text(), QStringLiteral("计划 30 方"));
    QCOMPARE(s.label(QStringLiteral("lblDelivered"))->text(), QStringLiteral("已送 0 方"));
    QCOMPARE(s.label(QStringLiteral("lblRemaining"))->text(), QStringLiteral("剩余 30 方"));
    // A screen reader reads the figure with its caption, and what it is.
    QAccessibleInterface *remaining =
        QAccessible::queryAccessibleInterface(s.label(QStringLiteral("lblRemaining")));
    QCOMPARE(remaining->text(QAccessible::Name), QStringLiteral("剩余 30 方"));
    QCOMPARE(remaining->text(QAccessible::Description), QStringLiteral("任务单剩余的方量"));

    s.typeTruck(QStringLiteral("12"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("12"));
    s.out->window()->grab().save(QDir::current().filePath(QStringLiteral("ticket-from-order.png")));
    const QList<MsgBox::Shown> said = s.save(&k);
    QCOMPARE(k.keys, 3);
    QCOMPARE(said.size(), 2); // 保存成功 and the print question
    QVERIFY(said[0].text.contains(QStringLiteral("保存成功")));

    const RecordSet head = testConn().open(QStringLiteral("select SBNO from TranMain"));
    const Ticket t = stored(head.value(QStringLiteral("SBNO")).toString());
    QCOMPARE(t.orderNumber, today);
    QCOMPARE(t.contractNumber, QStringLiteral("HT-2026-一号"));
    QCOMPARE(t.cumulativeVolume, QStringLiteral("12"));
    const OrderStore::Listed order = progressOf(today);
    QCOMPARE(order.order.stateText, QStringLiteral("进行中"));
    QCOMPARE(order.order.stateBy, QStringLiteral("admin"));
    QCOMPARE(order.order.stateAt, QStringLiteral("2026-12-15 09:30:00"));
    QCOMPARE(order.progress.delivered, 12.0);

    // The next truck, as a window of orders starts it (the ticket window
    // opened first when it is closed): the order's total including it; the
    // labels its stored trucks.
    s.click(QStringLiteral("out"));
    QTRY_VERIFY(s.out.isNull());
    QVERIFY(WorkingWindows::startTicketFromOrder(s.main, today));
    s.out = qobject_cast<TicketWindow *>(s.main->openFunction(QStringLiteral("打印送货")));
    QVERIFY(s.form()->adding());
    QCOMPARE(s.form()->ticket().orderNumber, today);
    // Another order asked for meanwhile: refused, the ticket being typed stays.
    typeText(s.box(24), QStringLiteral("王五"));
    const Ticket typing = s.form()->ticket();
    QVERIFY(!s.out->startFromOrder(tomorrow));
    QCOMPARE(MsgBox::Test::takeShown().value(0).text,
             QStringLiteral("正在新增送货单，请先存档或放弃，再从任务单开送货单。"));
    QCOMPARE(s.form()->ticket(), typing);
    // The picker left with Esc changes nothing.
    ON_DIALOG(
        QStringLiteral("frmOrderPick"), [&] { s.click(TicketForm::orderKey()); },
        [&](QWidget *dialog) {
            auto *list = child<QTreeWidget>(dialog, QStringLiteral("lstOrders"));
            QCOMPARE(list->currentItem()->text(0), today); // the ticket's own order current
            QCOMPARE(list->topLevelItem(list->topLevelItemCount() - 1)->text(0),
                     OrderPickDialog::untieText());
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        });
    QCOMPARE(s.form()->ticket(), typing);
    QCOMPARE(s.label(QStringLiteral("lblDelivered"))->text(), QStringLiteral("已送 12 方"));
    QCOMPARE(s.label(QStringLiteral("lblRemaining"))->text(), QStringLiteral("剩余 18 方"));
    s.typeTruck(QStringLiteral("8"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("20"));
    // Another order: what the first one filled follows it, what was typed stays.
    s.box(10)->clear();
    typeText(s.box(10), QStringLiteral("5号楼屋面"));
    DIALOG_STEP(s.pick(tomorrow));
    QCOMPARE(s.form()->ticket().orderNumber, tomorrow);
    QCOMPARE(s.box(9)->text(), QStringLiteral("滨江二号"));
    QCOMPARE(s.box(10)->text(), QStringLiteral("5号楼屋面"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("8")); // no truck of it stored yet
    QCOMPARE(s.label(QStringLiteral("lblPlanned"))->text(), QStringLiteral("计划 20 方"));
    // 不属于任务单: the boxes keep their texts, the total is the pour's.
    DIALOG_STEP(s.pick(QString()));
    QCOMPARE(s.form()->ticket().orderNumber, QString());
    QCOMPARE(s.form()->ticket().contractNumber, QString());
    QCOMPARE(s.box(9)->text(), QStringLiteral("滨江二号"));
    QCOMPARE(s.label(QStringLiteral("lblPlanned"))->isVisible(), false);
    QCOMPARE(s.box(16)->text(), QStringLiteral("8"));
    s.save();
    QCOMPARE(progressOf(tomorrow).progress.trucks, 0);
}

// Three orders of 40 trucks each, with corrections, volumes that are no
// number and tickets moved between orders, all through the window: every
// ticket's running total, and every order's delivered volume, is the volume
// rule over the order's trucks as they were stored at that moment.
void tst_order_ticket::totalsFollowTheVolumeRule() {
    Session s;
    QStringList orders;
    for (const QString &site :
         {QStringLiteral("甲工地01"), QStringLiteral("乙工地02"), QStringLiteral("丙工地03")})
        orders << addOrder(testConn(), typedOrder(site, QStringLiteral("2000")));
    const QStringList volumes = {QStringLiteral("8"),    QStringLiteral("9.5"),  QStringLiteral("１０"),
                                 QStringLiteral("12m3"), QStringLiteral("半车"), QStringLiteral("11.25"),
                                 QStringLiteral(" 7 "),  QStringLiteral("6方")};
    std::map<QString, std::pair<QString, QString>> model; // ticket -> (order, volume as typed)
    const auto delivered = [&](const QString &order) {
        double sum = 0;
        for (const auto &[number, tv] : model)
            if (tv.first == order)
                sum += DeliveryVolume::Value(tv.second).value_or(0);
        return sum;
    };
    QStringList mismatches;
    const auto expect = [&](const QString &what, const QString &actual, const QString &wanted) {
        if (actual != wanted)
            mismatches << QStringLiteral("%1: %2, not %3").arg(what, actual, wanted);
    };

    int n = 0;
    for (int round = 0; round < 40; ++round) {
        for (const QString &order : orders) {
            const QString volume = volumes[(n++ * 7 + round) % volumes.size()];
            QVERIFY(s.out->startFromOrder(order));
            s.typeTruck(volume);
            if (n % 5 == 0) {
                // A part written otherwise on the ticket: another pour, the same order.
                s.box(10)->clear();
                typeText(s.box(10), QStringLiteral("3号楼二层楼板东侧"));
            }
            // Proposed as the clerk types, from the trucks stored so far.
            double before = delivered(order);
            expect(QStringLiteral("truck %1 proposed").arg(n), s.box(16)->text(),
                   DeliveryVolume::Value(volume)
                       ? DeliveryVolume::Text(before + *DeliveryVolume::Value(volume))
                       : QString());
            const QList<MsgBox::Shown> said = s.save();
            QVERIFY2(said.size() == 2, qPrintable(said.value(0).text));
            const QString number = said[0].text.mid(4, 8); // "送货单 00000001 保存成功!"
            const Ticket t = stored(number);
            model[number] = {order, volume};
            // A volume that is no number leaves the total to the clerk.
            expect(number, t.cumulativeVolume,
                   DeliveryVolume::Value(volume) ? DeliveryVolume::Text(delivered(order)) : QString());
        }
        if (round % 8 == 7) {
            // A correction of an earlier truck's volume: the order's total follows.
            const QString number = std::next(model.begin(), round)->first;
            DIALOG_STEP(s.edit(number));
            s.box(7)->clear();
            typeText(s.box(7), QStringLiteral("3"));
            QVERIFY(s.saveCorrection().value(0).text.contains(QStringLiteral("更新成功")));
            model[number].second = QStringLiteral("3");
        }
    }
    // Moved from the first order to the second, and one off any order.
    const QString moved = model.begin()->first;
    const QString contractBefore = stored(moved).contractNumber;
    DIALOG_STEP(s.edit(moved));
    DIALOG_STEP(s.pick(orders[1]));
    QCOMPARE(s.label(QStringLiteral("lblOrder"))->text().left(12), QStringLiteral("任务单 ") + orders[1]);
    QVERIFY(s.saveCorrection().value(0).text.contains(QStringLiteral("更新成功")));
    model[moved].first = orders[1];
    const Ticket movedNow = stored(moved);
    expect(moved + QStringLiteral(" moved"), movedNow.cumulativeVolume,
           DeliveryVolume::Text(delivered(orders[1])));
    QCOMPARE(movedNow.contractNumber, QStringLiteral("HT-2026-02"));
    // Its versions keep the order and contract it had.
    const QList<TicketHistory::Version> versions = TicketHistory(testConn()).versions(moved);
    QCOMPARE(versions.first().ticket.orderNumber, orders[0]);
    QCOMPARE(versions.first().ticket.contractNumber, contractBefore);
    QCOMPARE(versions.last().ticket.orderNumber, orders[1]);
    QStringList changed;
    for (const TicketHistory::Change &c :
         TicketHistory::changes(versions.first().ticket, versions.last().ticket))
        changed << c.field;
    QVERIFY2(changed.contains(QStringLiteral("任务单号")) && changed.contains(QStringLiteral("合同编号")),
             qPrintable(changed.join(QLatin1Char(' '))));

    const QString untied = std::next(model.begin(), 1)->first;
    DIALOG_STEP(s.edit(untied));
    DIALOG_STEP(s.pick(QString()));
    QVERIFY(s.saveCorrection().value(0).text.contains(QStringLiteral("更新成功")));
    model[untied].first = QString();
    QCOMPARE(stored(untied).orderNumber, QString());
    QCOMPARE(stored(untied).contractNumber, QString());

    for (const QString &order : orders) {
        const OrderStore::Listed l = progressOf(order);
        expect(order, DeliveryVolume::Text(l.progress.delivered), DeliveryVolume::Text(delivered(order)));
        qint64 trucks = 0, uncounted = 0;
        for (const auto &[number, tv] : model) {
            trucks += tv.first == order;
            uncounted += tv.first == order && !DeliveryVolume::Value(tv.second);
        }
        expect(order + QStringLiteral(" trucks"), QString::number(l.progress.trucks),
               QString::number(trucks));
        expect(order + QStringLiteral(" uncounted"), QString::number(l.progress.uncounted),
               QString::number(uncounted));
        // And beside the boxes of its next ticket.
        QVERIFY(s.out->startFromOrder(order));
        expect(order + QStringLiteral(" shown"), s.label(QStringLiteral("lblDelivered"))->text(),
               QStringLiteral("已送 %1 方").arg(DeliveryVolume::Text(delivered(order))));
        s.click(QStringLiteral("giveup"));
    }
    QCOMPARE(model.size(), size_t(120));
    QCOMPARE(mismatches, QStringList());
}

void tst_order_ticket::truckPastThePlanAsks() {
    Session s;
    const QString order = addOrder(testConn(), typedOrder(QStringLiteral("滨江一号"), QStringLiteral("20")));
    QVERIFY(s.out->startFromOrder(order));
    s.typeTruck(QStringLiteral("12"));
    QCOMPARE(s.save().size(), 2);
    QVERIFY(s.out->startFromOrder(order));
    s.typeTruck(QStringLiteral("10.5"));
    const Ticket typed = s.form()->ticket();

    // 否: nothing saved, everything typed stays.
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    s.click(QStringLiteral("save"));
    QList<MsgBox::Shown> said = MsgBox::Test::takeShown();
    QCOMPARE(said.size(), 1);
    QCOMPARE(said[0].text, QStringLiteral("本车后累计 22.5 方，超出计划 2.5 方，是否继续？"));
    QCOMPARE(said[0].buttons, MsgBox::Buttons::YesNo);
    QVERIFY(s.form()->adding());
    QCOMPARE(s.form()->ticket(), typed);
    QCOMPARE(progressOf(order).progress.trucks, 1);

    // 是: saved, the total past the plan.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    said = s.save();
    QCOMPARE(said.size(), 3);
    QVERIFY(said[1].text.contains(QStringLiteral("保存成功")));
    QCOMPARE(progressOf(order).progress.trucks, 2);
    QCOMPARE(progressOf(order).progress.remaining(), -2.5);
    QVERIFY(s.out->startFromOrder(order));
    QCOMPARE(s.label(QStringLiteral("lblRemaining"))->text(), QStringLiteral("剩余 -2.5 方"));
}

void tst_order_ticket::orderThatTakesNoTicket_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("state");
    QTest::newRow("暂停") << int(OrderStore::Action::Pause) << QStringLiteral("暂停");
    QTest::newRow("完成") << int(OrderStore::Action::Finish) << QStringLiteral("完成");
    QTest::newRow("取消") << int(OrderStore::Action::Cancel) << QStringLiteral("取消");
}

// Refused when chosen, and again at 存档 when another PC changed it since.
void tst_order_ticket::orderThatTakesNoTicket() {
    QFETCH(int, action);
    QFETCH(QString, state);
    Session s;
    const QString closed = addOrder(testConn(), typedOrder(QStringLiteral("滨江一号"), QStringLiteral("30")));
    QCOMPARE(
        OrderStore(testConn()).change(closed, OrderStore::Action(action), QStringLiteral("dispatch")).outcome,
        OrderStore::ChangeOutcome::Changed);
    QVERIFY(!s.out->startFromOrder(closed));
    QList<MsgBox::Shown> said = MsgBox::Test::takeShown();
    QCOMPARE(said.size(), 1);
    QCOMPARE(said[0].text, QStringLiteral("任务单 %1 已%2，不能再开送货单。").arg(closed, state));
    QCOMPARE(s.form()->ticket().orderNumber, QString());
    QCOMPARE(s.box(9)->text(), QString());

    const QString open = addOrder(testConn(), typedOrder(QStringLiteral("滨江二号"), QStringLiteral("30")));
    s.click(QStringLiteral("giveup"));
    QVERIFY(s.out->startFromOrder(open));
    s.typeTruck(QStringLiteral("12"));
    const Ticket typed = s.form()->ticket();
    Connection otherPc(QStringLiteral("other PC"));
    s.home.connect(otherPc);
    QCOMPARE(OrderStore(otherPc).change(open, OrderStore::Action(action), QStringLiteral("other")).outcome,
             OrderStore::ChangeOutcome::Changed);
    s.click(QStringLiteral("save"));
    said = MsgBox::Test::takeShown();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].text.startsWith(
                 QStringLiteral("任务单 %1 已%2，不能再开送货单，送货单没有保存。").arg(open, state)),
             qPrintable(said[0].text));
    QVERIFY(s.form()->adding());
    QCOMPARE(s.form()->ticket(), typed);
    QCOMPARE(testConn().open(QStringLiteral("select SBNO from TranMain")).recordCount(), 0);
    // Should the order change between that look and the save, the save itself refuses it.
    Ticket late = typed;
    const TicketOrderSource orders;
    TicketStore store(testConn());
    store.setOrders(&orders);
    const TicketStore::SaveResult r = store.add(late, QStringLiteral("admin"));
    QCOMPARE(r.outcome, TicketStore::SaveOutcome::OrderClosed);
    QCOMPARE(r.failure, state);
    QCOMPARE(testConn().open(QStringLiteral("select SBNO from TranMain")).recordCount(), 0);

    // A truck stored against the order before it was closed is still
    // corrected: only a ticket going onto an order is refused.
    s.click(QStringLiteral("giveup"));
    storeTicket({.number = QStringLiteral("00000001"), .date = QStringLiteral("20261215"), .order = closed});
    DIALOG_STEP(s.edit(QStringLiteral("00000001")));
    s.box(12)->clear();
    typeText(s.box(12), QStringLiteral("湘A20002"));
    QVERIFY(s.saveCorrection().value(0).text.contains(QStringLiteral("更新成功")));
    QCOMPARE(stored(QStringLiteral("00000001")).truck, QStringLiteral("湘A20002"));
    QCOMPARE(stored(QStringLiteral("00000001")).orderNumber, closed);
}

// Two PCs saving trucks of one order at the same moment: in number order
// each truck's total is the one before it plus its own volume.
void tst_order_ticket::twoPcsSaveTrucksOfOneOrder() {
    TestHome home;
    Clock::setFixed(morning);
    QCOMPARE(home.openStore(), QString());
    const QString order =
        addOrder(testConn(), typedOrder(QStringLiteral("滨江一号"), QStringLiteral("1000")));
    constexpr int PerPc = 15;
    std::atomic<bool> go{false};
    QStringList failures[2];
    const auto pc = [&](int which) {
        try {
            Connection conn(QStringLiteral("pc%1").arg(which));
            home.connect(conn);
            const TicketOrderSource orders;
            TicketStore store(conn);
            store.setOrders(&orders);
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < PerPc; ++i) {
                Ticket t;
                t.date = QStringLiteral("20261215");
                t.orderNumber = order;
                t.site = QStringLiteral("滨江一号");
                t.volume = which == 0 ? QStringLiteral("1") : QStringLiteral("10");
                TicketStore::PourTotal total;
                const TicketStore::SaveResult r = store.add(t, QStringLiteral("pc%1").arg(which), &total);
                if (r.outcome != TicketStore::SaveOutcome::Saved)
                    failures[which] << r.failure;
            }
        } catch (const DbError &e) {
            failures[which] << e.description();
        }
    };
    std::thread one(pc, 0), two(pc, 1);
    go = true;
    one.join();
    two.join();
    Clock::setFixed({});
    QCOMPARE(failures[0], QStringList());
    QCOMPARE(failures[1], QStringList());
    RowStream rows = testConn().stream(QStringLiteral(
        "select m.SBNO, s.lfm, s.ljtl, m.OrderNo from TranMain m join TranSub s on s.SBNO = m.SBNO "
        "order by m.SBNO"));
    double running = 0;
    int n = 0;
    while (rows.next()) {
        ++n;
        running += rows.text(1).toDouble();
        QCOMPARE(rows.text(2), DeliveryVolume::Text(running));
        QCOMPARE(rows.text(3), order);
    }
    QCOMPARE(n, 2 * PerPc);
    QCOMPARE(progressOf(order).progress.delivered, running);
}

// Another PC pauses the order while a truck of it is being saved: the save
// waits for the pause and refuses the truck, never stores it on a paused order.
void tst_order_ticket::pauseWhileATruckIsSaved() {
    TestHome home;
    Clock::setFixed(morning);
    QCOMPARE(home.openStore(), QString());
    const QString order = addOrder(testConn(), typedOrder(QStringLiteral("滨江一号"), QStringLiteral("30")));
    std::atomic<int> stage{0};
    std::thread other([&] {
        Connection conn(QStringLiteral("another PC"));
        home.connect(conn);
        conn.beginTransaction();
        conn.execute(QStringLiteral("update PourOrder set State = ?, StateBy = ? where OrderNo = ?"),
                     {QStringLiteral("暂停"), QStringLiteral("other"), order});
        stage = 1;
        // Committed once the save waits for it (a server shows the waiting
        // session; a file's lock is waited for in silence).
        TestStore::untilAnotherWaits(conn);
        conn.commit();
        stage = 2;
    });
    while (stage == 0)
        std::this_thread::yield();
    const TicketOrderSource orders;
    TicketStore store(testConn());
    store.setOrders(&orders);
    Ticket t;
    t.date = QStringLiteral("20261215");
    t.orderNumber = order;
    t.volume = QStringLiteral("12");
    TicketStore::PourTotal total;
    const TicketStore::SaveResult r = store.add(t, QStringLiteral("admin"), &total);
    other.join();
    Clock::setFixed({});
    QCOMPARE(stage.load(), 2);
    QCOMPARE(r.outcome, TicketStore::SaveOutcome::OrderClosed);
    QCOMPARE(r.failure, QStringLiteral("暂停"));
    QCOMPARE(testConn().open(QStringLiteral("select SBNO from TranMain")).recordCount(), 0);
}

// A store made before tickets kept their order's contract: opened, its
// ticket tables get the column, and every row stays as it was.
void tst_order_ticket::olderStoreGetsTheContractColumn() {
    TestHome home;
    QCOMPARE(home.openStore(), QString());
    storeTicket({.number = QStringLiteral("00000001")});
    const Ticket before = stored(QStringLiteral("00000001"));
    for (const QString &sql : {QStringLiteral("alter table TranMain drop column ContractNo"),
                               QStringLiteral("alter table TranHist drop column ContractNo")})
        testConn().execute(sql);
    QVERIFY(!hasColumn(QStringLiteral("TranMain"), QStringLiteral("ContractNo")));
    StoreSchema::checkTables(testConn()); // whole without it
    QCOMPARE(testStore().open(), QString());
    QVERIFY(hasColumn(QStringLiteral("TranMain"), QStringLiteral("ContractNo")));
    QVERIFY(hasColumn(QStringLiteral("TranHist"), QStringLiteral("ContractNo")));
    QCOMPARE(stored(QStringLiteral("00000001")), before);
}

QTEST_MAIN(tst_order_ticket)
#include "tst_order_ticket.moc"
