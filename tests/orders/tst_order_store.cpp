/*
 * Runs the order store against a real database, mostly through the same calls the order window
 * uses, and reads the results back both through the store and by plain SQL. A case starts from a
 * fixed clock and an open store, so numbers begin at 00000001 and time stamps can be compared as
 * exact texts. The first tests save, correct, number, change and list orders. The later ones
 * remove the order table and columns to imitate an older store, then open, restore, upgrade or
 * copy it. Some cases run only on a database server and one only on a PC's own file; the others
 * skip themselves with QSKIP.
 */
#include "OrderFixture.h"
#include "StoreFiles.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "orders/OrderStore.h"
#include "rights/UserRights.h"
#include "store/DeliveryVolume.h"
#include "store/ServerCopy.h"
#include "store/StoreBackup.h"
#include "store/StoreCheck.h"
#include "store/StoreSchema.h"
#include "store/UserSession.h"
#include "summary/DeliverySummary.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketStore.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace OrderFixture;
using State = Order::State;
using Action = OrderStore::Action;

namespace {

// The base of the time stamps expected below. Tests add seconds to it, so 09:00 plus 600 seconds
// must be read back as 2026-12-15 09:10:00.
const QDateTime nine(QDate(2026, 12, 15), QTime(9, 0));

// A fresh home with an open store; the clock at 2026-12-15 09:00.
struct OrderCase {
    // Built before the constructor body, which opens the store in it, and destroyed after the
    // destructor body.
    TestHome home;
    OrderCase() {
        // The clock is set before the store is opened, so opening already runs under the fixed
        // time.
        Clock::setFixed(nine);
        const QString failure = home.openStore();
        // A constructor has no result to hand to QtTest, and going on without a store would make
        // the later failures misleading, so the program ends here with the reason.
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
    }
    // The fixed time belongs to the whole process, not to this object. Left in place, it would
    // leak into whatever runs next.
    ~OrderCase() { Clock::setFixed({}); }
};

// Counts the rows a query returns. Pass a select of the rows themselves: a select count(*) returns
// one row, and this would answer 1 whatever the table holds.
int count(const QString &sql, const QVariantList &params = {}) {
    return testConn().open(sql, params).recordCount();
}

// Puts the whole progress into one text, so a single comparison checks all the fields and a
// failure prints them together. The last two values go in with one arg call, so a percent sign in
// the first is not taken as a place marker. Without a truck both are empty, and the text ends in
// "last" and two spaces.
QString progressText(const OrderStore::Progress &p) {
    return QStringLiteral("planned %1 delivered %2 remaining %3 trucks %4 uncounted %5 last %6 %7")
        .arg(p.planned ? QString::number(*p.planned) : QStringLiteral("none"))
        .arg(p.delivered)
        .arg(p.remaining())
        .arg(p.trucks)
        .arg(p.uncounted)
        .arg(p.lastTicket, p.lastDeparture);
}

// The tickets of two orders and of none, with what the summary counts
// differently from a plain sum: a 立方米 that is no number, a second body row,
// a head without a body, full-width digits, a unit.
void storeDeliveries() {
    // Planned 30. Its five trucks carry 12, a text that is no number, 8, nothing known and 10, so
    // 30 is delivered, 2 trucks are uncounted and nothing remains.
    storeOrder(QStringLiteral("00000001"), QStringLiteral("滨江一号"), QStringLiteral("30"),
               QStringLiteral("20261215"), QStringLiteral("10:00"), QStringLiteral("进行中"));
    // Planned 20.5 with trucks of 12.5 and 3, which gives 15.5 delivered and 5 remaining.
    storeOrder(QStringLiteral("00000002"), QStringLiteral("阳光花园"), QStringLiteral("20.5"),
               QStringLiteral("20261215"), QStringLiteral("08:00"), QStringLiteral("进行中"));
    // The plan is no number, the time is empty and no truck belongs to it. It covers the missing
    // plan in the progress and the place of an order without a time in the lists.
    storeOrder(QStringLiteral("00000003"), QStringLiteral("东区"), QStringLiteral("一百方"),
               QStringLiteral("20261215"), QString(QLatin1String("")), QStringLiteral("暂停"));
    const QString bj = QStringLiteral("滨江一号"), yg = QStringLiteral("阳光花园");
    // The arguments are the ticket number, the order number, the site, the volume and the
    // departure time. A date may follow, as for ticket 00000008.
    storeTruck(QStringLiteral("00000001"), QStringLiteral("00000001"), bj, QStringLiteral("12"),
               QStringLiteral("08:10"));
    // Still a truck of the order, but its volume adds nothing to the delivered sum and it is
    // reported as uncounted.
    storeTruck(QStringLiteral("00000002"), QStringLiteral("00000001"), bj, QStringLiteral("半车"),
               QStringLiteral("08:40"));
    // Two body rows: the first is the ticket, as the window shows it and the summary counts it.
    storeTicket({.number = QStringLiteral("00000003"),
                 .date = QStringLiteral("20261215"),
                 .bodies = {QVariantMap{{QStringLiteral("gdmc"), bj},
                                        {QStringLiteral("lfm"), QStringLiteral("8方")},
                                        {QStringLiteral("fcsj"), QStringLiteral("09:05")}},
                            QVariantMap{{QStringLiteral("gdmc"), bj},
                                        {QStringLiteral("lfm"), QStringLiteral("100")}}},
                 .order = QStringLiteral("00000001")});
    // A head without a body: a truck whose volume is not known.
    storeTicket({.number = QStringLiteral("00000004"),
                 .date = QStringLiteral("20261215"),
                 .bodies = {},
                 .order = QStringLiteral("00000001")});
    // The highest ticket number of order 00000001, so its 09:30 is the last departure expected for
    // that order. The full-width digits must count as 10.
    storeTruck(QStringLiteral("00000005"), QStringLiteral("00000001"), bj, QStringLiteral("１０"),
               QStringLiteral("09:30"));
    storeTruck(QStringLiteral("00000006"), QStringLiteral("00000002"), yg, QStringLiteral("12.5"),
               QStringLiteral("07:55"));
    // A truck of no order at the same site counts for none.
    storeTruck(QStringLiteral("00000007"), QVariant(), yg, QStringLiteral("50"), QStringLiteral("08:20"));
    // An order's trucks count whatever their production date.
    storeTruck(QStringLiteral("00000008"), QStringLiteral("00000002"), yg, QStringLiteral("3"),
               QStringLiteral("00:20"), QStringLiteral("20261216"));
}

} // namespace

// The slots share no data: a test that runs builds its own OrderCase, so a new one can be added
// anywhere. A test working on a second connection must declare it after the case, so that it is
// closed before the home goes.
class tst_order_store : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedAndCorrected();
    void numbersGaplessOnTwoConnections();
    void stateFollowsTheActions();
    void progressCountsAsTheSummary();
    void openOrdersOfTheDays();
    void indexesServeTheStatements();
    void olderStoreGetsOrders();
    void backupAndRestoreCarryOrders();
    void serverSetUpByAnOlderVersion();
    // QtTest finds this by its name, the test's name with _data added, and runs the test once for
    // each row it makes.
    void copiedToTheServer_data();
    void copiedToTheServer();
};

// Follows one order through add, read and correct. The number is not typed: add writes it into the
// order passed to it, which is why o.number() can be used afterwards.
void tst_order_store::savedAndCorrected() {
    OrderCase c;
    const OrderStore store(testConn());
    Order o = typed(QStringLiteral("滨江一号"));
    QCOMPARE(store.add(o, QStringLiteral("op1")).outcome, OrderStore::SaveOutcome::Saved);
    QCOMPARE(o.number(), QStringLiteral("00000001"));
    // The result is empty when no such order exists, so it is checked before it is dereferenced.
    const std::optional<Order> stored = store.read(o.number());
    QVERIFY(stored);
    QCOMPARE(*stored, o);
    QCOMPARE(stored->stateText, QStringLiteral("待发"));
    QCOMPARE(stored->stateBy, QStringLiteral("op1"));
    QCOMPARE(stored->stateAt, QStringLiteral("2026-12-15 09:00:00"));
    QCOMPARE(stored->maker, QStringLiteral("op1"));
    // Every text stored as text, the empty remark too.
    QVERIFY(!testConn()
                 .open(QStringLiteral("select Remark from PourOrder where OrderNo = ?"), {o.number()})
                 .value(QStringLiteral("Remark"))
                 .isNull());

    // Ten minutes later, so the time of the correction can be told from the time of the first
    // save.
    Clock::setFixed(nine.addSecs(600));
    // Copied from the stored order because a correction finds its row by the number the order
    // carries.
    Order changed = *stored;
    changed[Order::PlannedVolume] = QStringLiteral("36");
    changed[Order::Remark] = QStringLiteral("改为两台泵");
    changed.stateText = QStringLiteral("完成"); // a correction never writes the state
    QCOMPARE(store.correct(changed, QStringLiteral("op2")).outcome, OrderStore::SaveOutcome::Saved);
    const Order after = *store.read(o.number());
    QCOMPARE(after[Order::PlannedVolume], QStringLiteral("36"));
    QCOMPARE(after[Order::Remark], QStringLiteral("改为两台泵"));
    // The state typed into the copy above was not taken over, and the maker stays op1 although op2
    // made the correction.
    QCOMPARE(after.stateText, QStringLiteral("待发"));
    QCOMPARE(after.editor, QStringLiteral("op2"));
    QCOMPARE(after.editedAt, QStringLiteral("2026-12-15 09:10:00"));
    QCOMPARE(after.maker, QStringLiteral("op1"));

    // Neither a missing order nor a cancelled one is written.
    Order missing = after;
    missing[Order::Number] = QStringLiteral("00000099");
    QCOMPARE(store.correct(missing, QStringLiteral("op2")).outcome, OrderStore::SaveOutcome::Gone);
    QCOMPARE(store.change(o.number(), Action::Cancel, QStringLiteral("op2")).outcome,
             OrderStore::ChangeOutcome::Changed);
    QCOMPARE(store.correct(changed, QStringLiteral("op2")).outcome, OrderStore::SaveOutcome::Cancelled);
    QCOMPARE((*store.read(o.number()))[Order::Remark], QStringLiteral("改为两台泵"));

    // The highest stored number that is no number gives no next one; nothing is written.
    testConn().execute(QStringLiteral("insert into PourOrder (OrderNo) values (?)"),
                       {QStringLiteral("X0000009")});
    // As text, X0000009 sorts above 00000001, so it is the highest number when this order asks for
    // the next one.
    Order next = typed(QStringLiteral("阳光花园"));
    // The whole result is kept, since the failure text must name the number that stopped the save.
    // The two rows counted below are the cancelled order and the one inserted by hand.
    const OrderStore::SaveResult refused = store.add(next, QStringLiteral("op1"));
    QCOMPARE(refused.outcome, OrderStore::SaveOutcome::NotNumbered);
    QVERIFY(refused.failure.contains(QStringLiteral("X0000009")));
    QCOMPARE(count(QStringLiteral("select * from PourOrder")), 2);
}

// Two PCs typing orders at the same moment: every number once, none left out.
void tst_order_store::numbersGaplessOnTwoConnections() {
    // Lets a second thread with its own connection add orders while this thread does the same,
    // then proves from the stored numbers that none was given twice or skipped and that the two
    // runs really overlapped.
    OrderCase c;
    constexpr int each = 100;
    // Written by the other thread and read here after join, which makes the access safe without a
    // lock.
    QString otherFailure;
    // Both PCs connected first, then saving at the same moment.
    Connection otherConn(QStringLiteral("other PC"));
    // Connecting takes time. Done inside the thread, it could let this side finish its orders
    // before the other began.
    c.home.connect(otherConn);
    // The starting signal. It is atomic because one thread waits on it in a loop while the other
    // sets it.
    std::atomic<bool> go{false};
    std::thread other([&] {
        while (!go)
            std::this_thread::yield();
        // An exception leaving a thread's function ends the whole program, and a QtTest check here
        // would merely return from the lambda. A refused save is therefore thrown as a DbError too
        // and handed over as text.
        try {
            const OrderStore store(otherConn);
            for (int i = 0; i < each; ++i) {
                Order o = typed(QStringLiteral("另一台%1").arg(i));
                const OrderStore::SaveResult r = store.add(o, QStringLiteral("op2"));
                if (r.outcome != OrderStore::SaveOutcome::Saved)
                    throw DbError(0, QStringLiteral("save %1: %2").arg(int(r.outcome)).arg(r.failure));
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the next order typed
            }
        } catch (const DbError &e) {
            otherFailure = e.description();
        }
    });
    const OrderStore store(testConn());
    QStringList mine;
    // Outcomes are collected and compared after the join. A failing QCOMPARE returns from the test
    // at once, and destroying a thread that was not joined ends the program.
    QList<OrderStore::SaveOutcome> outcomes;
    go = true;
    for (int i = 0; i < each; ++i) {
        Order o = typed(QStringLiteral("本机%1").arg(i));
        outcomes << store.add(o, QStringLiteral("op1")).outcome;
        mine << o.number();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    other.join();
    QCOMPARE(outcomes, QList<OrderStore::SaveOutcome>(each, OrderStore::SaveOutcome::Saved));
    QVERIFY2(otherFailure.isEmpty(), qPrintable(otherFailure));
    // Together the four values prove there is no gap: from 00000001 to 00000200, with 200
    // different numbers in 200 rows, no number is missing or doubled. Taking the minimum and
    // maximum of texts works because the numbers are zero-filled to eight digits.
    const RecordSet numbers = testConn().open(
        QStringLiteral("select min(OrderNo) as lo, max(OrderNo) as hi, count(distinct OrderNo) as n, "
                       "count(*) as rows from PourOrder"));
    QCOMPARE(numbers.value(QStringLiteral("lo")).toString(), QStringLiteral("00000001"));
    QCOMPARE(numbers.value(QStringLiteral("hi")).toString(),
             QStringLiteral("%1").arg(2 * each, 8, 10, QLatin1Char('0')));
    QCOMPARE(numbers.value(QStringLiteral("n")).toInt(), 2 * each);
    QCOMPARE(numbers.value(QStringLiteral("rows")).toInt(), 2 * each);
    // The numbers this PC was given rise, between the other PC's: the saves overlapped.
    QStringList sorted = mine;
    // The fixed width also makes sorting as text the same as sorting by value.
    sorted.sort();
    QCOMPARE(mine, sorted);
    // A hundred numbers in a row span 99, for example 1 to 100. A span of 100 or more means at
    // least one number in between went to the other connection.
    QVERIFY2(mine.last().toInt() - mine.first().toInt() >= each, qPrintable(mine.join(QLatin1Char(' '))));
    // The last number handed back must belong to the row with this side's last text, so the number
    // in the order and the number stored are the same one.
    QCOMPARE(count(QStringLiteral("select * from PourOrder where OrderNo = ? and gdmc = ?"),
                   {mine.last(), QStringLiteral("本机%1").arg(each - 1)}),
             1);
}

// Drives one order through a table of actions, then repeats some of them with a truck tied to it,
// because a truck decides what resuming gives and whether cancelling is possible.
void tst_order_store::stateFollowsTheActions() {
    OrderCase c;
    const OrderStore store(testConn());
    Order o = typed(QStringLiteral("滨江一号"));
    QCOMPARE(store.add(o, QStringLiteral("op1")).outcome, OrderStore::SaveOutcome::Saved);
    const QString n = o.number();
    // One action with the result expected from it. The user is plain ASCII, while the state is
    // Chinese text in UTF-8 and must be converted with fromUtf8.
    struct Step {
        Action action;
        const char *user;
        OrderStore::ChangeOutcome outcome;
        const char *state; // afterwards
    };
    using O = OrderStore::ChangeOutcome;
    // The steps depend on each other, since each starts from the state the one before it left. The
    // first pause leads to 暂停, so the second is refused, and the finished order must refuse the
    // cancel before it is resumed. A step put in between changes what the following ones may do.
    const Step steps[] = {
        {Action::Resume, "op2", O::NotAllowed, "待发"}, // not paused
        {Action::Pause, "op2", O::Changed, "暂停"},     {Action::Pause, "op3", O::NotAllowed, "暂停"},
        {Action::Resume, "op3", O::Changed, "待发"}, // no truck went out yet
        {Action::Finish, "op2", O::Changed, "完成"},    {Action::Cancel, "op2", O::NotAllowed, "完成"},
        {Action::Resume, "op3", O::Changed, "待发"},
    };
    int minute = 0;
    for (const Step &s : steps) {
        // The clock moves a minute per step, 09:01 for the first, so a stamp left over from an
        // earlier step cannot pass for a new one.
        Clock::setFixed(nine.addSecs(60 * ++minute));
        const OrderStore::ChangeResult r = store.change(n, s.action, QLatin1String(s.user));
        QCOMPARE(r.outcome, s.outcome);
        // The order comes back after a refusal too, which lets a caller show the state that caused
        // it.
        QVERIFY(r.order);
        QCOMPARE(r.order->stateText, QString::fromUtf8(s.state));
        if (s.outcome == O::Changed) {
            QCOMPARE(r.order->stateBy, QLatin1String(s.user));
            QCOMPARE(r.order->stateAt, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
    }
    // Once a truck went out for it: resumed, it is under way; it can be finished, never cancelled.
    storeTruck(QStringLiteral("00000001"), n, QStringLiteral("滨江一号"), QStringLiteral("12"));
    QCOMPARE(store.change(n, Action::Pause, QStringLiteral("op1")).outcome, O::Changed);
    // The same resume gave 待发 in the table above. The truck stored just before makes the
    // difference.
    QCOMPARE(store.change(n, Action::Resume, QStringLiteral("op1")).order->stateText,
             QStringLiteral("进行中"));
    // Here the reason is not the state but the ticket, so the outcome is a different one from
    // NotAllowed and carries the number of tickets for the message.
    const OrderStore::ChangeResult cancel = store.change(n, Action::Cancel, QStringLiteral("op1"));
    QCOMPARE(cancel.outcome, O::HasTickets);
    QCOMPARE(cancel.tickets, 1);
    QCOMPARE(cancel.order->stateText, QStringLiteral("进行中"));
    QCOMPARE(store.change(n, Action::Finish, QStringLiteral("op1")).outcome, O::Changed);
    // One without trucks is cancelled, and stays so.
    Order other = typed(QStringLiteral("阳光花园"));
    QCOMPARE(store.add(other, QStringLiteral("op1")).outcome, OrderStore::SaveOutcome::Saved);
    QCOMPARE(store.change(other.number(), Action::Cancel, QStringLiteral("op1")).outcome, O::Changed);
    // Resume is among the refused actions: a finished order can be taken up again, a cancelled one
    // cannot.
    for (Action a : {Action::Pause, Action::Resume, Action::Finish, Action::Cancel})
        QCOMPARE(store.change(other.number(), a, QStringLiteral("op1")).outcome, O::NotAllowed);
    QCOMPARE(store.change(QStringLiteral("00000099"), Action::Pause, QStringLiteral("op1")).outcome, O::Gone);
    // Nothing was ever deleted.
    QCOMPARE(count(QStringLiteral("select * from PourOrder")), 2);
}

// What an order's trucks delivered: every truck counted, each by the body
// the summary counts, under its volume rule; the last truck by its number.
void tst_order_store::progressCountsAsTheSummary() {
    // Checks the progress twice, against sums worked out by hand and against the delivery summary
    // over the same tickets, so the two ways of counting cannot drift apart unnoticed.
    OrderCase c;
    storeDeliveries();
    const OrderStore store(testConn());
    // 12 + 8 + 10 = 30. The 100 in the second body row of ticket 00000003 must not appear; with
    // it, 130 would be delivered.
    QCOMPARE(progressText(store.withProgress(QStringLiteral("00000001"))->progress),
             QStringLiteral("planned 30 delivered 30 remaining 0 trucks 5 uncounted 2 last 00000005 09:30"));
    // The last truck is 00000008 at 00:20, although 00000006 shows the later clock time of 07:55.
    // Its production date is the next day, and both trucks count.
    QCOMPARE(
        progressText(store.withProgress(QStringLiteral("00000002"))->progress),
        QStringLiteral("planned 20.5 delivered 15.5 remaining 5 trucks 2 uncounted 0 last 00000008 00:20"));
    // A plan another program wrote that is no number; no truck yet.
    QCOMPARE(progressText(store.withProgress(QStringLiteral("00000003"))->progress),
             QStringLiteral("planned none delivered 0 remaining 0 trucks 0 uncounted 0 last  "));
    QVERIFY(!store.withProgress(QStringLiteral("00000099")));
    // Includes the two trucks without a countable volume.
    QCOMPARE(store.ticketCount(QStringLiteral("00000001")), 5);

    // The same tickets as the delivery summary counts them: the first
    // order's are those of 滨江一号 and the one without a body (no site).
    const DeliverySummary::Summary summary = DeliverySummary::Run(
        testConn(), QStringLiteral("20261201"), QStringLiteral("20261231"), DeliverySummary::Grouping::Site);
    // Gathers the groups that make up the first order. Four of its tickets are under the site
    // 滨江一号, and the one without a body is under an empty site.
    DeliverySummary::Group counted;
    int groups = 0;
    for (const DeliverySummary::Group &g : summary.groups) {
        // Groups of other sites are left out, among them 阳光花园 with its truck that belongs to no
        // order.
        if (g.keys != QStringList{QStringLiteral("滨江一号")} && g.keys != QStringList{QString()})
            continue;
        ++groups;
        counted.tickets += g.tickets;
        counted.volume += g.volume;
        counted.uncounted += g.uncounted;
    }
    // Both groups must have been found. Otherwise the sums below would compare just a part of the
    // order's tickets.
    QCOMPARE(groups, 2);
    const OrderStore::Progress first = store.withProgress(QStringLiteral("00000001"))->progress;
    QCOMPARE(first.trucks, counted.tickets);
    QCOMPARE(first.delivered, counted.volume);
    QCOMPARE(first.uncounted, counted.uncounted);
}

// Covers the two ways to list orders: the open ones of a range of days, and the window's filtered
// list, which shows finished and cancelled ones as well.
void tst_order_store::openOrdersOfTheDays() {
    OrderCase c;
    storeDeliveries();
    // Planned at 07:00, before the other timed orders of the day, so this one or the cancelled one
    // below would stand out near the top if it slipped into the open orders.
    storeOrder(QStringLiteral("00000004"), QStringLiteral("北站"), QStringLiteral("40"),
               QStringLiteral("20261215"), QStringLiteral("07:00"), QStringLiteral("完成"));
    storeOrder(QStringLiteral("00000005"), QStringLiteral("南湖"), QStringLiteral("40"),
               QStringLiteral("20261215"), QStringLiteral("07:00"), QStringLiteral("取消"));
    storeOrder(QStringLiteral("00000006"), QStringLiteral("西园"), QStringLiteral("40"),
               QStringLiteral("20261216"), QStringLiteral("07:00"), QStringLiteral("待发"));
    const OrderStore store(testConn());
    // Shortens the numbers to their last digit to keep the expected lists readable. This holds
    // while a test has fewer than ten orders.
    const auto numbers = [](const QList<OrderStore::Listed> &listed) {
        QStringList n;
        for (const OrderStore::Listed &l : listed)
            n << l.order.number().right(1);
        return n;
    };
    // By planned date and time; no time first. Finished and cancelled ones are not open.
    const QList<OrderStore::Listed> today =
        store.openOrders(QStringLiteral("20261215"), QStringLiteral("20261215"));
    // Order 3 has no time, 2 is planned for 08:00 and 1 for 10:00, so the result is the reverse of
    // the numbers and cannot come from sorting by them.
    QCOMPARE(numbers(today), (QStringList{"3", "2", "1"}));
    for (const OrderStore::Listed &l : today) {
        // The list and the reading of a single order must give the same progress and the same
        // fields.
        QCOMPARE(progressText(l.progress), progressText(store.withProgress(l.order.number())->progress));
        QCOMPARE(l.order, *store.read(l.order.number()));
    }
    // Order 6 is planned for 07:00 but on the next day, so it comes last: the date goes before the
    // time.
    QCOMPARE(numbers(store.openOrders(QStringLiteral("20261214"), QStringLiteral("20261216"))),
             (QStringList{"3", "2", "1", "6"}));
    QVERIFY(store.openOrders(QStringLiteral("20261217"), QStringLiteral("20261231")).isEmpty());

    // The window's list: by state, and by a text in the customer, the site or the number.
    OrderStore::Filter f{QStringLiteral("20261215"), QStringLiteral("20261216"), {}, {}};
    // No states and no text means no restriction. Orders 4 and 5 share date and time, and are
    // expected in the order of their numbers.
    QCOMPARE(numbers(store.list(f)), (QStringList{"3", "4", "5", "2", "1", "6"}));
    f.states = {State::Finished, State::Cancelled};
    QCOMPARE(numbers(store.list(f)), (QStringList{"4", "5"}));
    f.states.clear();
    f.find = QStringLiteral("花园");
    QCOMPARE(numbers(store.list(f)), QStringList{"2"});
    f.find = QStringLiteral("0006");
    QCOMPARE(numbers(store.list(f)), QStringList{"6"});
    f.find = QStringLiteral("城建");
    QCOMPARE(store.list(f).size(), 6);
    // Wildcards of the store are plain characters.
    f.find = QStringLiteral("%");
    // Taken as a wildcard, the percent sign would match all six orders.
    QVERIFY(store.list(f).isEmpty());
    testConn().execute(QStringLiteral("update PourOrder set sgdw = ? where OrderNo = ?"),
                       {QStringLiteral("Acme_Bau"), QStringLiteral("00000006")});
    // Found although the stored name begins with a capital A, so Latin letters match in either
    // case.
    f.find = QStringLiteral("acme_b");
    QCOMPARE(numbers(store.list(f)), QStringList{"6"});
    f.find = QStringLiteral("acme_x");
    QVERIFY(store.list(f).isEmpty());
}

// The statements find an order's tickets through the index of the heads by
// order, and a day's orders through the index by date.
void tst_order_store::indexesServeTheStatements() {
    // Asks the database how it would run the store's own queries and looks for the index names in
    // the answer. A query changed so that it no longer uses them fails here rather than merely
    // getting slow.
    OrderCase c;
    storeDeliveries();
    // Returns the plan as lines of text. PostgreSQL gives it in a single column, while SQLite puts
    // the readable part in the last column of each row.
    const auto plan = [](const OrderStore::Query &q) {
        QStringList lines;
        if (TestStore::onServer()) {
            RowStream rows = testConn().stream(QStringLiteral("explain ") + q.sql, q.params);
            while (rows.next())
                lines << rows.text(0);
        } else {
            RowStream rows = testConn().stream(QStringLiteral("explain query plan ") + q.sql, q.params);
            while (rows.next())
                lines << rows.text(rows.columnCount() - 1);
        }
        return lines.join(QLatin1Char('\n'));
    };
    if (TestStore::onServer())
        testConn().execute(
            QStringLiteral("set enable_seqscan = off")); // the few rows here would be read whole
    // The queries are explained directly on the connection and not through the store's reading
    // methods, so the volume support is installed here first.
    DeliveryVolume::Install(testConn());
    const QString one = plan(OrderStore::OrderQuery(testConn(), QStringLiteral("00000001")));
    // Case is ignored because PostgreSQL turns unquoted names into lower case, while SQLite keeps
    // them as they were written.
    QVERIFY2(one.contains(QStringLiteral("tranmain_orderno"), Qt::CaseInsensitive), qPrintable(one));
    QVERIFY2(one.contains(QStringLiteral("pourorder_orderno"), Qt::CaseInsensitive), qPrintable(one));
    const QString day =
        plan(OrderStore::OpenOrdersQuery(testConn(), QStringLiteral("20261215"), QStringLiteral("20261215")));
    QVERIFY2(day.contains(QStringLiteral("tranmain_orderno"), Qt::CaseInsensitive), qPrintable(day));
    QVERIFY2(day.contains(QStringLiteral("pourorder_planneddate"), Qt::CaseInsensitive), qPrintable(day));
    // The setting lasts as long as the connection's session, so it is put back once the plans were
    // read.
    if (TestStore::onServer())
        testConn().execute(QStringLiteral("reset enable_seqscan"));
}

// A store made before the orders: whole to the checks; opened, it gets the
// table, the tickets' order column with its index, the function with the
// administrator's rights and the report row, and keeps every row it had.
void tst_order_store::olderStoreGetsOrders() {
    // Imitates the older store by removing what came with the orders, then opens it and compares
    // the old rows before and after.
    OrderCase c;
    storeTicket({.number = QStringLiteral("00000001")});
    QStringList problems;
    // Read before the columns are removed and kept until the end, where it is saved as a
    // correction on the upgraded store.
    Ticket corrected = TicketStore(testConn()).read(QStringLiteral("00000001"), &problems);
    // A second user besides the administrator, needed to show that the new function gives no
    // rights to others.
    testConn().execute(QStringLiteral("insert into UserInfo (UserId, UserName) values ('u1', '调度员')"));
    // The index goes before the column it covers, because SQLite refuses to drop a column that is
    // still indexed.
    for (const QString &sql :
         {QStringLiteral("drop table PourOrder"), QStringLiteral("drop index TranMain_OrderNo"),
          QStringLiteral("alter table TranMain drop column OrderNo"),
          QStringLiteral("alter table TranHist drop column OrderNo"),
          QStringLiteral("delete from AccInfo where FunCode = 'out03'"),
          QStringLiteral("delete from UserAcc where FunCode = 'out03'"),
          QStringLiteral("delete from REPORTINFO where R_NO = 'Order'")})
        testConn().execute(sql);
    StoreSchema::checkTables(testConn()); // no complaint
    // The columns are named because the upgrade adds one to this table; with select * the rows
    // would differ afterwards even if nothing was lost.
    const QString heads = QStringLiteral("select SBNO, SBDate, FactId, SBTime, Maker, Editor from TranMain");
    const auto rowsOf = [](const QString &sql) {
        QStringList rows;
        for (RecordSet rs = testConn().open(sql); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (const QString &col : rs.columns())
                cells << rs.value(col).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    };
    const QStringList before = rowsOf(heads) + rowsOf(QStringLiteral("select * from TranSub"));
    if (!TestStore::onServer()) {
        // The full check works on the file of a PC's own store. The name is taken while the
        // connection is open, and the store is released so the check has the file to itself.
        const QString file = testConn().fileName();
        testStore().release();
        QCOMPARE(StoreCheck::check(file, StoreCheck::Depth::Full).state, StoreCheck::State::Good);
    }
    // Opening does the upgrade. It returns the reason for a failure, so an empty text means
    // success.
    QCOMPARE(testStore().open(), QString());
    QVERIFY(StoreSchema::hasTable(testConn(), QStringLiteral("PourOrder")));
    QCOMPARE(rowsOf(heads) + rowsOf(QStringLiteral("select * from TranSub")), before);
    // The old ticket belongs to no order, which is stored as null and not as an empty text.
    QCOMPARE(count(QStringLiteral("select * from TranMain where OrderNo is null")), 1);
    // The function in the group of 打印送货, every right for the administrator and for no one else.
    const RecordSet f = testConn().open(QStringLiteral("select * from AccInfo where FunCode = 'out03'"));
    QCOMPARE(f.recordCount(), 1);
    QCOMPARE(f.value(QStringLiteral("FunName")).toString(), QStringLiteral("任务单"));
    QCOMPARE(f.value(QStringLiteral("MType")).toString(), QStringLiteral("11"));
    UserSession admin{QStringLiteral("admin")}, clerk{QStringLiteral("u1")};
    for (const char *right : {"FunSrch", "FunAdd", "FunEdit", "FunDel", "FunPrint"}) {
        QVERIFY(UserRights::CheckRight(testConn(), admin, QStringLiteral("out03"), QLatin1String(right)));
        QVERIFY(!UserRights::CheckRight(testConn(), clerk, QStringLiteral("out03"), QLatin1String(right)));
    }
    QCOMPARE(count(QStringLiteral("select * from UserAcc where FunCode = 'out03' and FunShow = '1'")), 1);
    QCOMPARE(testConn()
                 .open(QStringLiteral("select r_name from REPORTINFO where R_NO = 'Order'"))
                 .value(QStringLiteral("r_name"))
                 .toString(),
             QStringLiteral("Order.rpt"));
    // Opened again, nothing is added twice.
    QCOMPARE(testStore().open(), QString());
    QCOMPARE(count(QStringLiteral("select * from AccInfo where FunCode = 'out03'")), 1);
    QCOMPARE(count(QStringLiteral("select * from REPORTINFO where R_NO = 'Order'")), 1);

    // Orders work on it; the ticket tied to one is counted, and its next version keeps the order.
    const OrderStore store(testConn());
    Order o = typed(QStringLiteral("滨江一号"));
    QCOMPARE(store.add(o, QStringLiteral("admin")).outcome, OrderStore::SaveOutcome::Saved);
    testConn().execute(QStringLiteral("update TranMain set OrderNo = ? where SBNO = ?"),
                       {o.number(), QStringLiteral("00000001")});
    // Tied by a plain update, the old ticket counts as a truck of the order at once.
    QCOMPARE(store.withProgress(o.number())->progress.trucks, 1);
    corrected.company = QStringLiteral("改过的公司");
    corrected.orderNumber = o.number(); // as the window shows it now
    QCOMPARE(correctShown(TicketStore(testConn()), corrected, QStringLiteral("admin")).outcome,
             TicketStore::SaveOutcome::Saved);
    // The correction moved the former version into the history, and that row must name the order
    // too. The check after it makes sure the current head has not lost it.
    QCOMPARE(
        testConn()
            .open(QStringLiteral("select OrderNo from TranHist where SBNO = ?"), {QStringLiteral("00000001")})
            .value(QStringLiteral("OrderNo"))
            .toString(),
        o.number());
    QCOMPARE(count(QStringLiteral("select * from TranMain where OrderNo = ?"), {o.number()}), 1);
}

// A backup holds the orders; --restore puts them back; a backup made before
// the orders is whole, restored and upgraded when opened.
void tst_order_store::backupAndRestoreCarryOrders() {
    if (TestStore::onServer())
        QSKIP("the copies of a PC's own store");
    // Makes two copies, one with the orders and one after they were removed, and restores them in
    // turn over the same file. The times passed on rise by a minute from step to step.
    OrderCase c;
    const OrderStore store(testConn());
    Order o = typed(QStringLiteral("滨江一号"));
    QCOMPARE(store.add(o, QStringLiteral("admin")).outcome, OrderStore::SaveOutcome::Saved);
    storeTruck(QStringLiteral("00000001"), o.number(), QStringLiteral("滨江一号"), QStringLiteral("12"));
    const QString folder = c.home.file(QStringLiteral("backup"));
    StoreCopy copy(c.home.storeFile(), folder, nine, 30);
    copy.runToEnd();
    QCOMPARE(copy.outcome(), StoreCopy::Outcome::Kept);
    // Remembered now, because this copy is restored last, after the older one has replaced the
    // store.
    const QString withOrders = copy.keptFile();

    // An older store and its copy.
    for (const QString &sql :
         {QStringLiteral("drop table PourOrder"), QStringLiteral("drop index TranMain_OrderNo"),
          QStringLiteral("alter table TranMain drop column OrderNo"),
          QStringLiteral("alter table TranHist drop column OrderNo")})
        testConn().execute(sql);
    // The connection is let go before the file is copied and replaced, and again before the second
    // restore. testStore().open() connects anew to whatever file is then in place.
    testStore().release();
    StoreCopy older(c.home.storeFile(), folder, nine.addSecs(60), 30);
    older.runToEnd();
    QCOMPARE(older.outcome(), StoreCopy::Outcome::Kept);

    const StoreCheck::RestoreResult restored = StoreCheck::restore(
        older.keptFile(), c.home.storeFile(), nine.addSecs(120), StoreCheck::Reason::Replaced);
    QCOMPARE(restored.outcome, StoreCheck::RestoreOutcome::Restored);
    QCOMPARE(testStore().open(), QString());
    QVERIFY(StoreSchema::hasTable(testConn(), QStringLiteral("PourOrder")));
    // The table is there but empty: the upgrade adds it and cannot bring back orders the older
    // copy never held. The ticket is still present, tied to none.
    QCOMPARE(count(QStringLiteral("select * from PourOrder")), 0);
    QCOMPARE(count(QStringLiteral("select * from TranMain where OrderNo is null")), 1);
    testStore().release();

    QCOMPARE(
        StoreCheck::restore(withOrders, c.home.storeFile(), nine.addSecs(180), StoreCheck::Reason::Replaced)
            .outcome,
        StoreCheck::RestoreOutcome::Restored);
    QCOMPARE(testStore().open(), QString());
    QCOMPARE(*OrderStore(testConn()).read(o.number()), o);
    // The 12 of the truck stored at the start, so the ticket came back with its tie to the order.
    QCOMPARE(OrderStore(testConn()).withProgress(o.number())->progress.delivered, 12.0);
}

// A database set up by an earlier version on the server: a PC of this
// version still takes it for the program's, and gives it what it lacks.
void tst_order_store::serverSetUpByAnOlderVersion() {
    if (!TestStore::onServer())
        QSKIP("a database server");
    // The set-up, check and upgrade are called one by one on a second connection, so a failure
    // shows which of them did not accept the older database.
    OrderCase c;
    for (const QString &sql :
         {QStringLiteral("drop table PourOrder"), QStringLiteral("drop index TranMain_OrderNo"),
          QStringLiteral("alter table TranMain drop column OrderNo"),
          QStringLiteral("alter table TranHist drop column OrderNo")})
        testConn().execute(sql);
    Connection pc(QStringLiteral("another PC"));
    c.home.connect(pc);
    // Found means the database was recognised as already set up, even without the order table.
    QCOMPARE(StoreSchema::setUpServer(pc), StoreSchema::ServerSetup::Found);
    StoreSchema::checkTables(pc);
    StoreSchema::upgrade(pc);
    QVERIFY(StoreSchema::hasTable(pc, QStringLiteral("PourOrder")));
    // The added column compares as bytes, as every text column of the program's.
    QCOMPARE(
        pc.open(QStringLiteral("select k.collname from pg_attribute a join pg_class t on t.oid = a.attrelid "
                               "join pg_collation k on k.oid = a.attcollation "
                               "where t.relname = 'tranmain' and a.attname = 'orderno'"))
            .value(QStringLiteral("collname"))
            .toString(),
        QStringLiteral("C"));
    Order o = typed(QStringLiteral("滨江一号"));
    QCOMPARE(OrderStore(pc).add(o, QStringLiteral("admin")).outcome, OrderStore::SaveOutcome::Saved);
}

// The two flags choose different paths through the test, and no row sets both.
void tst_order_store::copiedToTheServer_data() {
    QTest::addColumn<bool>("older");
    QTest::addColumn<bool>("serverHasAnOrder");
    QTest::newRow("a PC's store with orders") << false << false;
    QTest::newRow("a PC's store made before the orders") << true << false;
    QTest::newRow("a server that holds an order already") << false << true;
}

// --copy-to-server: the PC's orders go with its tickets, each ticket still tied to its order.
void tst_order_store::copiedToTheServer() {
    QFETCH(bool, older);
    QFETCH(bool, serverHasAnOrder);
    if (!TestStore::onServer())
        QSKIP("a copy to a database server");
    // Two stores are in play: a file of its own for the PC, and the server's database behind
    // testConn().
    OrderCase c;
    const QString file = c.home.file(QStringLiteral("pc/ERP.MDB"));
    StoreSchema::createStore(file);
    Connection pc(QStringLiteral("pc"));
    pc.openSqliteFile(file);
    Order o = typed(QStringLiteral("滨江一号"));
    QCOMPARE(OrderStore(pc).add(o, QStringLiteral("admin")).outcome, OrderStore::SaveOutcome::Saved);
    Ticket t;
    t.date = QStringLiteral("20261215");
    t.site = QStringLiteral("滨江一号");
    t.volume = QStringLiteral("12");
    t.departureTime = QStringLiteral("08:10");
    QCOMPARE(TicketStore(pc).add(t, QStringLiteral("admin")).outcome, TicketStore::SaveOutcome::Saved);
    // The ticket is tied by an update after the save, once add has written its number into t.
    pc.execute(QStringLiteral("update TranMain set OrderNo = ? where SBNO = ?"), {o.number(), t.number});
    // Done after both saves, so the ticket remains while its order and the tie are gone, as in a
    // store that never had orders.
    if (older) {
        pc.execute(QStringLiteral("drop table PourOrder"));
        pc.execute(QStringLiteral("drop index TranMain_OrderNo"));
        pc.execute(QStringLiteral("alter table TranMain drop column OrderNo"));
        pc.execute(QStringLiteral("alter table TranHist drop column OrderNo"));
    }
    if (serverHasAnOrder) {
        // Typed on the server before the copy, no truck yet: never lost under the PC's.
        Order typedThere = typed(QStringLiteral("服务器上的工地"));
        QCOMPARE(OrderStore(testConn()).add(typedThere, QStringLiteral("admin")).outcome,
                 OrderStore::SaveOutcome::Saved);
        // The copy must end in a DbError. Reaching QFAIL means it went through.
        try {
            ServerCopy::copyToServer(pc, testConn());
            QFAIL("copied over the server's order");
        } catch (const DbError &e) {
            QCOMPARE(e.description(),
                     QStringLiteral(
                         "数据库服务器上的数据库中已有 1 张任务单，不能再复制，以免两边的任务单混在一起。"
                         "没有复制任何数据，也没有改动服务器上的数据。"));
        }
        // The PC's order also has the number 00000001, so the site tells which of the two is
        // stored. No ticket arrived either, so the refusal came before anything was left on the
        // server.
        QCOMPARE((*OrderStore(testConn()).read(QStringLiteral("00000001")))[Order::Site],
                 QStringLiteral("服务器上的工地"));
        QCOMPARE(count(QStringLiteral("select * from TranMain")), 0);
        return;
    }
    QMap<QString, int> copied;
    for (const auto &[table, n] : ServerCopy::copyToServer(pc, testConn()))
        copied.insert(table, n);
    QCOMPARE(copied.value(QStringLiteral("TranMain")), 1);
    // A table missing from the result reads as 0 here, so the older store passes whether PourOrder
    // is reported with no rows or not at all.
    QCOMPARE(copied.value(QStringLiteral("PourOrder")), older ? 0 : 1);
    const OrderStore server(testConn());
    if (older) {
        QVERIFY(!server.read(o.number()));
        QCOMPARE(count(QStringLiteral("select * from TranMain where OrderNo is null")), 1);
        return;
    }
    QCOMPARE(*server.read(o.number()), o);
    const OrderStore::Progress p = server.withProgress(o.number())->progress;
    // 30 planned less 12 delivered leaves 18. The ticket's number is taken from t because the
    // store assigned it.
    QCOMPARE(progressText(p),
             QStringLiteral("planned 30 delivered 12 remaining 18 trucks 1 uncounted 0 last ") + t.number +
                 QStringLiteral(" 08:10"));
    // The next order on the server follows the copied ones.
    Order next = typed(QStringLiteral("阳光花园"));
    QCOMPARE(server.add(next, QStringLiteral("admin")).outcome, OrderStore::SaveOutcome::Saved);
    // The server counts on from the copied 00000001. Starting again at 1 would give two orders the
    // same number.
    QCOMPARE(next.number(), QStringLiteral("00000002"));
}

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(tst_order_store)
#include "tst_order_store.moc"
