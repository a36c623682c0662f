#include "OrderFixture.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "orders/BoardFeed.h"
#include "orders/BoardSettings.h"
#include "orders/DispatchBoard.h"
#include "orders/OrderStore.h"
#include "rights/UserRights.h"
#include "store/DeliveryVolume.h"
#include "store/StoreChanges.h"
#include "store/StoreSchema.h"
#include "summary/DeliverySummary.h"
#include "tickets/TicketStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace OrderFixture;
using Mark = DispatchBoard::Mark;

namespace {

const QDate today(2026, 12, 15);
const QString todayText = QStringLiteral("20261215");
const QString yesterdayText = QStringLiteral("20261214");
constexpr int followMs = 2000; // how soon the board shows another PC's save

// A fresh home with an open store; the clock at 2026-12-15 09:45.
struct BoardCase {
    TestHome home;
    BoardCase() {
        Clock::setFixed(QDateTime(today, QTime(9, 45)));
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        testUser().userId = QStringLiteral("admin");
    }
    ~BoardCase() { Clock::setFixed({}); }
};

// A board of the case's program, loaded and showing its first reading.
struct OpenBoard {
    DispatchBoard board{testStore(), testUser()};
    QList<MsgBox::Shown> shown;
    OpenBoard() {
        board.setPresenter([this](const MsgBox::Shown &m) {
            shown << m;
            return MsgBox::unanswered(m.buttons);
        });
    }
    bool load() {
        if (!board.Load())
            return false;
        return QTest::qWaitFor([this] { return board.hasRead(); }, 10000);
    }
    // The row of the order, as the grid shows it; empty when it is not shown.
    QStringList row(const QString &number) const {
        for (const QStringList &r : board.Rows())
            if (r.value(DispatchBoard::NumberColumn) == number)
                return r;
        return {};
    }
    QString cell(const QString &number, int column) const { return row(number).value(column); }
    // Waits until the order's cell reads `text`; the milliseconds it took, or -1.
    qint64 waitFor(const QString &number, int column, const QString &text, int ms = followMs * 3) {
        QElapsedTimer took;
        took.start();
        if (!QTest::qWaitFor([&] { return cell(number, column) == text; }, ms))
            return -1;
        return took.elapsed();
    }
};

OrderStore::Listed listed(const QString &state, const QVariant &planned, double delivered, qint64 trucks) {
    OrderStore::Listed l;
    l.order.stateText = state;
    if (planned.isValid())
        l.progress.planned = planned.toDouble();
    l.progress.delivered = delivered;
    l.progress.trucks = trucks;
    return l;
}

QString marksText(DispatchBoard::Marks marks) {
    QStringList texts;
    for (const Mark m : {Mark::Late, Mark::LastTruck, Mark::PlanMet})
        if (marks.testFlag(m))
            texts << DispatchBoard::MarkText(m);
    return texts.join(QLatin1Char(' '));
}

// Another PC's program: its own connection to the case's store.
struct OtherPc {
    Connection conn{QStringLiteral("other PC")};
    OtherPc() { TestHome::current().connect(conn); }
    // A truck saved as the ticket window saves it, then tied to the order.
    QString saveTruck(const QString &order, const QString &volume, const QString &departure) {
        Ticket t;
        t.date = todayText;
        t.site = QStringLiteral("阳光花园");
        t.volume = volume;
        t.departureTime = departure;
        const TicketStore::SaveResult saved = TicketStore(conn).add(t, QStringLiteral("op2"));
        if (saved.outcome != TicketStore::SaveOutcome::Saved)
            qFatal("save: %s", qPrintable(saved.failure));
        conn.execute(QStringLiteral("update TranMain set OrderNo = ? where SBNO = ?"), {order, t.number});
        return t.number;
    }
};

} // namespace

class tst_dispatch_board : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void minutesSinceTheLastTruck_data();
    void minutesSinceTheLastTruck();
    void marksOfAnOrder_data();
    void marksOfAnOrder();
    void showsTheOpenOrdersOfTodayWithTheirMarks();
    void followsTheClock();
    void followsAnotherPcsSaveCorrectionAndOrderChange();
    void manySavesAreReadTogether();
    void followsTheProgramsOwnSave();
    void followsAnotherProgramOnThisPc();
    void saysWhenTheServerIsGoneAndCatchesUp();
    void totalsAgreeWithTheVolumeRule();
    void settingsAreThePlantsAndChecked_data();
    void settingsAreThePlantsAndChecked();
    void refusalsAndTicketRequests();
    void olderStoreGetsTheBoard();
};

void tst_dispatch_board::minutesSinceTheLastTruck_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("departure");
    QTest::addColumn<int>("minutes"); // -1: none
    QTest::newRow("today") << todayText << "08:50" << 55;
    QTest::newRow("typed without colon") << todayText << "850" << 55;
    QTest::newRow("full-width colon") << todayText << "9：40" << 5;
    QTest::newRow("just left") << todayText << "09:45" << 0;
    QTest::newRow("last night") << yesterdayText << "23:50" << 595;
    QTest::newRow("after now") << todayText << "10:10" << -1;
    QTest::newRow("no time") << todayText << "" << -1;
    QTest::newRow("not a time") << todayText << "早上" << -1;
    QTest::newRow("no date") << ""
                             << "08:50" << -1;
}

// Minutes since the truck left by its production date and 发车时间 as typed.
void tst_dispatch_board::minutesSinceTheLastTruck() {
    QFETCH(QString, date);
    QFETCH(QString, departure);
    QFETCH(int, minutes);
    const std::optional<int> got =
        DispatchBoard::MinutesSince(date, departure, QDateTime(today, QTime(9, 45)));
    QCOMPARE(got.value_or(-1), minutes);
}

void tst_dispatch_board::marksOfAnOrder_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QVariant>("planned");
    QTest::addColumn<double>("delivered");
    QTest::addColumn<int>("minutes"); // -1: no truck yet, or a time not read
    QTest::addColumn<QString>("marks");
    // The plant's settings: 40 minutes, 12 m³ a truck.
    QTest::newRow("waiting too long") << "进行中" << QVariant(120.0) << 36.0 << 41 << "超时";
    QTest::newRow("at the limit") << "进行中" << QVariant(120.0) << 36.0 << 40 << "";
    QTest::newRow("paused site waits for nothing") << "暂停" << QVariant(120.0) << 36.0 << 90 << "";
    QTest::newRow("one truck left") << "进行中" << QVariant(120.0) << 108.0 << 5 << "末车";
    QTest::newRow("last truck and late") << "进行中" << QVariant(120.0) << 110.5 << 60 << "超时 末车";
    QTest::newRow("delivered whole") << "进行中" << QVariant(120.0) << 120.0 << 60 << "已送足";
    QTest::newRow("more than planned") << "进行中" << QVariant(120.0) << 126.0 << 5 << "已送足";
    QTest::newRow("no truck yet") << "待发" << QVariant(30.0) << 0.0 << -1 << "";
    QTest::newRow("small order") << "待发" << QVariant(8.0) << 0.0 << -1 << "末车";
    QTest::newRow("plan no number") << "进行中" << QVariant() << 36.0 << 60 << "超时";
}

void tst_dispatch_board::marksOfAnOrder() {
    QFETCH(QString, state);
    QFETCH(QVariant, planned);
    QFETCH(double, delivered);
    QFETCH(int, minutes);
    QFETCH(QString, marks);
    const std::optional<int> since = minutes < 0 ? std::nullopt : std::optional<int>(minutes);
    QCOMPARE(marksText(DispatchBoard::MarksOf(listed(state, planned, delivered, 3), since, {})), marks);
}

// The board lists the open orders of today and yesterday, never those
// ended or of other days, each with its progress, minutes and marks.
void tst_dispatch_board::showsTheOpenOrdersOfTodayWithTheirMarks() {
    BoardCase c;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("120"), todayText,
               QStringLiteral("07:00"), QStringLiteral("进行中"));
    storeOrder(QStringLiteral("00000002"), QStringLiteral("滨江一号"), QStringLiteral("30"), todayText,
               QStringLiteral("08:00"), QStringLiteral("进行中"));
    storeOrder(QStringLiteral("00000003"), QStringLiteral("东区二期"), QStringLiteral("60"), yesterdayText,
               QStringLiteral("22:00"), QStringLiteral("进行中"));
    storeOrder(QStringLiteral("00000004"), QStringLiteral("完成了"), QStringLiteral("60"), todayText,
               QStringLiteral("06:00"), QStringLiteral("完成"));
    storeOrder(QStringLiteral("00000005"), QStringLiteral("前天的"), QStringLiteral("60"),
               QStringLiteral("20261213"), QStringLiteral("06:00"), QStringLiteral("进行中"));
    storeOrder(QStringLiteral("00000006"), QStringLiteral("明天的"), QStringLiteral("60"),
               QStringLiteral("20261216"), QStringLiteral("06:00"), QStringLiteral("待发"));
    // A site whose last truck left at 08:50, 55 minutes ago.
    storeTruck(QStringLiteral("00000001"), QStringLiteral("00000001"), QStringLiteral("阳光花园"),
               QStringLiteral("12"), QStringLiteral("08:10"), todayText);
    storeTruck(QStringLiteral("00000002"), QStringLiteral("00000001"), QStringLiteral("阳光花园"),
               QStringLiteral("半车"), QStringLiteral("08:50"), todayText);
    // One truck to go: 24 of 30 delivered, the last truck 10 minutes ago.
    storeTruck(QStringLiteral("00000003"), QStringLiteral("00000002"), QStringLiteral("滨江一号"),
               QStringLiteral("12"), QStringLiteral("09:20"), todayText);
    storeTruck(QStringLiteral("00000004"), QStringLiteral("00000002"), QStringLiteral("滨江一号"),
               QStringLiteral("１２方"), QStringLiteral("0935"), todayText);
    // Last night's pour, still going: its last truck left at 23:30.
    storeTruck(QStringLiteral("00000005"), QStringLiteral("00000003"), QStringLiteral("东区二期"),
               QStringLiteral("10"), QStringLiteral("23:30"), yesterdayText);
    storeTruck(QStringLiteral("00000006"), QVariant(), QStringLiteral("阳光花园"), QStringLiteral("12"),
               QStringLiteral("09:40"), todayText);

    OpenBoard b;
    QVERIFY(b.load());
    QCOMPARE(DispatchBoard::Headers().size(), int(DispatchBoard::ColumnCount));
    QCOMPARE(b.board.Rows(), (QList<QStringList>{
                                 {"00000003", "进行中", "超时", "城建三公司", "东区二期", "", "", "60", "10",
                                  "50", "1", "23:30", "615"},
                                 {"00000001", "进行中", "超时", "城建三公司", "阳光花园", "", "", "120",
                                  "12（1 车未计）", "108", "2", "08:50", "55"},
                                 {"00000002", "进行中", "末车", "城建三公司", "滨江一号", "", "", "30", "24",
                                  "6", "2", "0935", "10"},
                             }));
    QCOMPARE(b.board.RowName(1), QStringLiteral("任务单 00000001，超时：55 分钟没有发车"));
    QCOMPARE(b.board.RowName(2), QStringLiteral("任务单 00000002，末车：还剩 6 方"));
    QVERIFY2(b.board.Description().startsWith(
                 QStringLiteral("昨天和今天未结束的任务单 3 张，超时 2 张，末车 1 张（09:45:00 更新）。")),
             qPrintable(b.board.Description()));
    QVERIFY(b.board.Description().contains(
        QStringLiteral("超过 40 分钟没有发车为“超时”，剩余不超过 12 方（一车）为“末车”。")));
    QVERIFY(b.board.following());
    QCOMPARE(b.board.StoreLine(), QString());
    QVERIFY(b.shown.isEmpty());
}

// The minutes and the marks follow the clock without a reading; at midnight the days move on.
void tst_dispatch_board::followsTheClock() {
    BoardCase c;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("120"), todayText,
               QStringLiteral("07:00"), QStringLiteral("进行中"));
    storeOrder(QStringLiteral("00000002"), QStringLiteral("明天的"), QStringLiteral("60"),
               QStringLiteral("20261216"), QStringLiteral("06:00"), QStringLiteral("待发"));
    storeTruck(QStringLiteral("00000001"), QStringLiteral("00000001"), QStringLiteral("阳光花园"),
               QStringLiteral("12"), QStringLiteral("09:30"), todayText);
    OpenBoard b;
    QVERIFY(b.load());
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::MinutesColumn), QStringLiteral("15"));
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::MarksColumn), QString());
    Clock::setFixed(QDateTime(today, QTime(10, 11)));
    b.board.Tick();
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::MinutesColumn), QStringLiteral("41"));
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::MarksColumn), QStringLiteral("超时"));
    // The next day: today's order is yesterday's, tomorrow's is today's.
    Clock::setFixed(QDateTime(today.addDays(1), QTime(0, 5)));
    b.board.Tick();
    QVERIFY(b.waitFor(QStringLiteral("00000002"), DispatchBoard::StateColumn, QStringLiteral("待发")) >= 0);
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::MinutesColumn), QStringLiteral("875"));
}

// Another PC's save, its correction and a change of an order reach the
// board within two seconds, without the board reading the tables meanwhile.
void tst_dispatch_board::followsAnotherPcsSaveCorrectionAndOrderChange() {
    BoardCase c;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("120"), todayText,
               QStringLiteral("07:00"), QStringLiteral("进行中"));
    OpenBoard b;
    QVERIFY(b.load());
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::TrucksColumn), QStringLiteral("0"));
    OtherPc other;
    const int shownBefore = b.board.shownNumber();
    // Nothing changes: nothing is read.
    QTest::qWait(BoardFeed::PollMs * 3);
    QCOMPARE(b.board.shownNumber(), shownBefore);

    const QString number =
        other.saveTruck(QStringLiteral("00000001"), QStringLiteral("12"), QStringLiteral("09:40"));
    qint64 took = b.waitFor(QStringLiteral("00000001"), DispatchBoard::DeliveredColumn, QStringLiteral("12"));
    QVERIFY2(took >= 0 && took <= followMs, qPrintable(QString::number(took)));
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::DepartureColumn), QStringLiteral("09:40"));

    // A correction of its volume.
    QStringList problems;
    Ticket corrected = TicketStore(other.conn).read(number, &problems);
    corrected.volume = QStringLiteral("8");
    TicketStore store(other.conn);
    QCOMPARE(store.correct(corrected, store.readVersion(number, &problems), QStringLiteral("op2")).outcome,
             TicketStore::SaveOutcome::Saved);
    took = b.waitFor(QStringLiteral("00000001"), DispatchBoard::DeliveredColumn, QStringLiteral("8"));
    QVERIFY2(took >= 0 && took <= followMs, qPrintable(QString::number(took)));

    // The order paused on the other PC.
    QCOMPARE(OrderStore(other.conn)
                 .change(QStringLiteral("00000001"), OrderStore::Action::Pause, QStringLiteral("op2"))
                 .outcome,
             OrderStore::ChangeOutcome::Changed);
    took = b.waitFor(QStringLiteral("00000001"), DispatchBoard::StateColumn, QStringLiteral("暂停"));
    QVERIFY2(took >= 0 && took <= followMs, qPrintable(QString::number(took)));
    QVERIFY(b.board.following());
}

// While other PCs save truck after truck, the board reads a few times a
// second, not once for each save, and its last reading holds them all.
void tst_dispatch_board::manySavesAreReadTogether() {
    BoardCase c;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("400"), todayText,
               QStringLiteral("07:00"), QStringLiteral("进行中"));
    OpenBoard b;
    QVERIFY(b.load());
    OtherPc other;
    const int shownBefore = b.board.shownNumber();
    QElapsedTimer saving;
    saving.start();
    constexpr int trucks = 30;
    for (int t = 0; t < trucks; ++t) {
        other.saveTruck(QStringLiteral("00000001"), QStringLiteral("8"), QStringLiteral("09:40"));
        // The board's thread reads meanwhile; the events of this one are its answers.
        QTest::qWait(20);
    }
    const qint64 savedIn = saving.elapsed();
    QVERIFY(b.waitFor(QStringLiteral("00000001"), DispatchBoard::TrucksColumn, QString::number(trucks)) >= 0);
    QTest::qWait(BoardFeed::ReadGapMs * 2);
    const int readings = b.board.shownNumber() - shownBefore;
    // Once a gap while the saves went on, and the last after them.
    const int most = static_cast<int>(savedIn / BoardFeed::ReadGapMs) + 3;
    QVERIFY2(readings <= most,
             qPrintable(
                 QStringLiteral("%1 readings for %2 saves in %3 ms").arg(readings).arg(trucks).arg(savedIn)));
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::DeliveredColumn), QStringLiteral("240"));
}

// On the PC's own store the program's own save is read at once, on a
// server as every PC's is.
void tst_dispatch_board::followsTheProgramsOwnSave() {
    BoardCase c;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("120"), todayText,
               QStringLiteral("07:00"), QStringLiteral("进行中"));
    OpenBoard b;
    QVERIFY(b.load());
    // Read for each commit, not for SQLite's count, which the board asks
    // only every half second (five saves all within a quarter of a second
    // by the count alone would be chance, 1 in 32).
    const int within = TestStore::onServer() ? followMs : BoardFeed::PollMs / 2;
    for (int truck = 1; truck <= 5; ++truck) {
        const QString number = QStringLiteral("%1").arg(truck, 8, 10, QLatin1Char('0'));
        {
            // One unit on the program's own connection, as its windows write.
            Transaction unit(testConn());
            testConn().execute(
                QStringLiteral("insert into TranMain (SBNO, SBDate, OrderNo) values (?, ?, ?)"),
                {number, todayText, QStringLiteral("00000001")});
            testConn().execute(
                QStringLiteral("insert into TranSub (SBNO, SBDate, lfm, fcsj) values (?, ?, ?, ?)"),
                {number, todayText, QStringLiteral("9"), QStringLiteral("09:44")});
            unit.commit();
        }
        const qint64 took =
            b.waitFor(QStringLiteral("00000001"), DispatchBoard::TrucksColumn, QString::number(truck));
        QVERIFY2(took >= 0 && took < within,
                 qPrintable(QStringLiteral("truck %1: %2 ms").arg(truck).arg(took)));
    }
}

// A second program on this PC saves a truck; the board follows within two seconds.
void tst_dispatch_board::followsAnotherProgramOnThisPc() {
    if (TestStore::onServer())
        QSKIP("another PC's program on a server is followsAnotherPcsSaveCorrectionAndOrderChange");
    BoardCase c;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("120"), todayText,
               QStringLiteral("07:00"), QStringLiteral("进行中"));
    OpenBoard b;
    QVERIFY(b.load());
    QProcess other;
    other.start(QStringLiteral(BOARD_SAVE_PROCESS),
                {c.home.storeFile(), QStringLiteral("00000001"), QStringLiteral("阳光花园"),
                 QStringLiteral("7.5"), QStringLiteral("09:42"), todayText});
    QVERIFY(other.waitForFinished(20000));
    QCOMPARE(other.exitCode(), 0);
    const qint64 committedAt = other.readAllStandardOutput().trimmed().toLongLong();
    QVERIFY(committedAt > 0);
    QVERIFY(b.waitFor(QStringLiteral("00000001"), DispatchBoard::DeliveredColumn, QStringLiteral("7.5")) >=
            0);
    const qint64 took = QDateTime::currentMSecsSinceEpoch() - committedAt;
    QVERIFY2(took <= followMs, qPrintable(QString::number(took)));
}

// A board that loses the server says so in a line of its own, keeps the
// rows it had, and reads the store again as soon as the server is back.
void tst_dispatch_board::saysWhenTheServerIsGoneAndCatchesUp() {
    if (!TestStore::onServer())
        QSKIP("a PC's own store does not go away");
    BoardCase c;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("120"), todayText,
               QStringLiteral("07:00"), QStringLiteral("进行中"));
    OpenBoard b;
    QVERIFY(b.load());
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::TrucksColumn), QStringLiteral("0"));
    TestStore::server().stop();
    QVERIFY(QTest::qWaitFor([&] { return !b.board.following(); }, 10000));
    QVERIFY2(b.board.StoreLine().startsWith(QStringLiteral("看板暂时不能更新：")),
             qPrintable(b.board.StoreLine()));
    QVERIFY2(b.board.StoreLine().endsWith(QStringLiteral("下面是 09:45:00 的情况，数据库恢复后自动更新。")),
             qPrintable(b.board.StoreLine()));
    // The rows stay; no message box.
    QCOMPARE(b.cell(QStringLiteral("00000001"), DispatchBoard::TrucksColumn), QStringLiteral("0"));
    QVERIFY(b.shown.isEmpty());
    // A try while it is away fails again, and says so again.
    QTest::qWait(BoardFeed::RetryMs + 500);
    QVERIFY(!b.board.following());

    QVERIFY(TestStore::server().startAgain());
    // What was saved while the board was away (here, just after the server came back) is shown.
    OtherPc other;
    other.saveTruck(QStringLiteral("00000001"), QStringLiteral("12"), QStringLiteral("09:44"));
    QVERIFY(b.waitFor(QStringLiteral("00000001"), DispatchBoard::TrucksColumn, QStringLiteral("1"),
                      BoardFeed::RetryMs * 5) >= 0);
    QVERIFY(b.board.following());
    QCOMPARE(b.board.StoreLine(), QString());
    // And it listens again: the next save is there within two seconds.
    other.saveTruck(QStringLiteral("00000001"), QStringLiteral("12"), QStringLiteral("09:45"));
    const qint64 took =
        b.waitFor(QStringLiteral("00000001"), DispatchBoard::TrucksColumn, QStringLiteral("2"));
    QVERIFY2(took >= 0 && took <= followMs, qPrintable(QString::number(took)));
    QVERIFY(b.shown.isEmpty());
}

// Three orders of 40 trucks, with corrections, volumes that are no number,
// a ticket of two body rows and one moved to another order: the board's
// and the summary's totals by order are the volume rule's over the trucks
// as the test wrote them.
void tst_dispatch_board::totalsAgreeWithTheVolumeRule() {
    BoardCase c;
    const QStringList orders{QStringLiteral("00000001"), QStringLiteral("00000002"),
                             QStringLiteral("00000003")};
    const QList<double> plans{400, 350.5, 300};
    for (int o = 0; o < orders.size(); ++o)
        storeOrder(orders[o], QStringLiteral("工地%1").arg(o + 1), QString::number(plans[o]),
                   o == 2 ? yesterdayText : todayText, QStringLiteral("07:00"), QStringLiteral("进行中"));
    const QStringList volumes{QStringLiteral("12"),   QStringLiteral("8.5方"), QStringLiteral("１０"),
                              QStringLiteral("半车"), QStringLiteral(""),      QStringLiteral("6 m3"),
                              QStringLiteral("8/9"),  QStringLiteral(" 11 "),  QStringLiteral("12立方米"),
                              QStringLiteral("1e3"),  QStringLiteral("-5"),    QStringLiteral("9.25")};
    // What each ticket holds in the end: its order and 立方米 (first body row).
    QMap<QString, QPair<QString, QString>> finalTickets;
    int n = 0;
    for (int o = 0; o < orders.size(); ++o) {
        for (int t = 0; t < 40; ++t) {
            const QString number = QStringLiteral("%1").arg(++n, 8, 10, QLatin1Char('0'));
            const QString volume = volumes[(t + o) % volumes.size()];
            StoredTicket ticket{.number = number, .date = o == 2 && t < 20 ? yesterdayText : todayText};
            ticket.order = orders[o];
            ticket.bodies = {QVariantMap{{QStringLiteral("lfm"), volume},
                                         {QStringLiteral("fcsj"), QStringLiteral("08:00")}}};
            // A second body row is never counted.
            if (t == 7)
                ticket.bodies << QVariantMap{{QStringLiteral("lfm"), QStringLiteral("100")}};
            storeTicket(ticket);
            finalTickets[number] = {orders[o], volume};
        }
    }
    // Corrections, as a clerk makes them: some to a number, some away from one.
    TicketStore store(testConn());
    for (const int k : {3, 17, 45, 46, 80, 99, 118}) {
        const QString number = QStringLiteral("%1").arg(k, 8, 10, QLatin1Char('0'));
        QStringList problems;
        Ticket ticket = store.read(number, &problems);
        ticket.volume = k % 2 ? QStringLiteral("7.75") : QStringLiteral("约8");
        QCOMPARE(correctShown(store, ticket, QStringLiteral("op2")).outcome, TicketStore::SaveOutcome::Saved);
        finalTickets[number].second = ticket.volume;
    }
    // A ticket moved to another order.
    testConn().execute(QStringLiteral("update TranMain set OrderNo = ? where SBNO = ?"),
                       {orders[2], QStringLiteral("00000010")});
    finalTickets[QStringLiteral("00000010")].first = orders[2];

    struct Expected {
        double delivered = 0;
        qint64 trucks = 0;
        qint64 uncounted = 0;
    };
    QMap<QString, Expected> expected;
    for (const auto &[order, volume] : std::as_const(finalTickets)) {
        Expected &e = expected[order];
        ++e.trucks;
        if (const std::optional<double> v = DeliveryVolume::Value(volume))
            e.delivered += *v;
        else
            ++e.uncounted;
    }
    QVERIFY(expected[orders[0]].uncounted > 0);

    OpenBoard b;
    QVERIFY(b.load());
    const DeliverySummary::Summary summary =
        DeliverySummary::Run(testConn(), yesterdayText, todayText, DeliverySummary::Grouping::Order);
    int mismatches = 0;
    const auto same = [&](double a, double b2, const QString &what) {
        if (std::abs(a - b2) > 1e-9) {
            ++mismatches;
            qWarning("%s: %g, not %g", qPrintable(what), a, b2);
        }
    };
    QCOMPARE(b.board.rows().size(), orders.size());
    for (int o = 0; o < orders.size(); ++o) {
        const Expected &e = expected[orders[o]];
        const auto row =
            std::find_if(b.board.rows().begin(), b.board.rows().end(),
                         [&](const DispatchBoard::Row &r) { return r.listed.order.number() == orders[o]; });
        QVERIFY(row != b.board.rows().end());
        const OrderStore::Progress &p = row->listed.progress;
        same(p.delivered, e.delivered, orders[o] + QStringLiteral(" board delivered"));
        same(p.trucks, e.trucks, orders[o] + QStringLiteral(" board trucks"));
        same(p.uncounted, e.uncounted, orders[o] + QStringLiteral(" board uncounted"));
        same(p.remaining(), plans[o] - e.delivered, orders[o] + QStringLiteral(" board remaining"));
        QCOMPARE(b.row(orders[o]).value(DispatchBoard::RemainingColumn),
                 DeliveryVolume::Text(plans[o] - e.delivered));

        const DeliverySummary::Group &g = summary.groups.at(o);
        QCOMPARE(g.keys, QStringList{orders[o]});
        same(g.volume, e.delivered, orders[o] + QStringLiteral(" summary volume"));
        same(g.tickets, e.trucks, orders[o] + QStringLiteral(" summary tickets"));
        same(g.uncounted, e.uncounted, orders[o] + QStringLiteral(" summary uncounted"));
        same(g.order.delivered, e.delivered, orders[o] + QStringLiteral(" summary delivered"));
        same(g.order.planned.value_or(-1), plans[o], orders[o] + QStringLiteral(" summary planned"));
        same(g.order.remaining().value_or(-1), plans[o] - e.delivered,
             orders[o] + QStringLiteral(" summary remaining"));
    }
    QCOMPARE(summary.groups.size(), orders.size()); // no ticket without an order
    QCOMPARE(mismatches, 0);
}

void tst_dispatch_board::settingsAreThePlantsAndChecked_data() {
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("load");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("lateMinutes");
    QTest::addColumn<double>("truckLoad");
    using P = BoardSettings::Problem;
    QTest::newRow("plain") << "30"
                           << "10" << int(P::None) << 30 << 10.0;
    QTest::newRow("full width, units") << "４５分钟"
                                       << "８．５方" << int(P::None) << 45 << 8.5;
    QTest::newRow("minutes word") << " 60 分 "
                                  << "12m3" << int(P::None) << 60 << 12.0;
    QTest::newRow("no minutes") << ""
                                << "12" << int(P::MinutesNotANumber) << 0 << 0.0;
    QTest::newRow("half minutes") << "40.5"
                                  << "12" << int(P::MinutesNotANumber) << 0 << 0.0;
    QTest::newRow("zero minutes") << "0"
                                  << "12" << int(P::MinutesOutOfRange) << 0 << 0.0;
    QTest::newRow("over a day") << "1441"
                                << "12" << int(P::MinutesOutOfRange) << 0 << 0.0;
    QTest::newRow("load no number") << "40"
                                    << "一车" << int(P::LoadNotANumber) << 0 << 0.0;
    QTest::newRow("no load") << "40"
                             << "0" << int(P::LoadOutOfRange) << 0 << 0.0;
    QTest::newRow("too big a truck") << "40"
                                     << "120" << int(P::LoadOutOfRange) << 0 << 0.0;
}

// The settings are checked as typed, stored for every PC of the store, and
// read back; a stored value that is none counts as not set.
void tst_dispatch_board::settingsAreThePlantsAndChecked() {
    QFETCH(QString, minutes);
    QFETCH(QString, load);
    QFETCH(int, problem);
    QFETCH(int, lateMinutes);
    QFETCH(double, truckLoad);
    const BoardSettings::Checked checked = BoardSettings::Check(minutes, load);
    QCOMPARE(int(checked.problem), problem);
    if (checked.problem != BoardSettings::Problem::None)
        return;
    QCOMPARE(checked.values.lateMinutes, lateMinutes);
    QCOMPARE(checked.values.truckLoad, truckLoad);

    BoardCase c;
    QCOMPARE(BoardSettings::Read(testConn()), BoardSettings::Values{});
    OpenBoard b;
    QVERIFY(b.load());
    QVERIFY(b.board.SaveSettings(minutes, load));
    QCOMPARE(b.board.settings(), checked.values);
    // Another PC of the store reads the same.
    OtherPc other;
    QCOMPARE(BoardSettings::Read(other.conn), checked.values);
    // Changed on another PC: this board takes them at 刷新.
    const BoardSettings::Values others{checked.values.lateMinutes + 5, checked.values.truckLoad + 1};
    BoardSettings::Save(other.conn, others);
    QCOMPARE(b.board.settings(), checked.values);
    b.board.ToolbarClick(QStringLiteral("srch"));
    QCOMPARE(b.board.settings(), others);
    QVERIFY(b.shown.isEmpty());
    // Written by another program as no value: the default.
    testConn().execute(QStringLiteral("update ComSet set CSN = '很久', CTel = '-3' where CFN = 'board'"));
    QCOMPARE(BoardSettings::Read(other.conn), BoardSettings::Values{});
}

// Without 查询 the board shows nothing; without 更新 the settings stay;
// a double click on a paused order's row starts no ticket.
void tst_dispatch_board::refusalsAndTicketRequests() {
    BoardCase c;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("120"), todayText,
               QStringLiteral("07:00"), QStringLiteral("进行中"));
    storeOrder(QStringLiteral("00000002"), QStringLiteral("滨江一号"), QStringLiteral("30"), todayText,
               QStringLiteral("08:00"), QStringLiteral("暂停"));
    {
        OpenBoard b;
        QVERIFY(b.load());
        QSignalSpy asked(&b.board, &DispatchBoard::ticketRequested);
        b.board.StartTicket(1);
        b.board.StartTicket(2);
        b.board.StartTicket(3); // no such row
        b.board.StartTicket(0); // the header
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].toString(), QStringLiteral("00000001"));
        QCOMPARE(b.shown.size(), 1);
        QCOMPARE(
            b.shown[0].text,
            QStringLiteral("任务单 00000002 已暂停，不能发车。要继续送货，请先在“任务单”窗口中点“恢复”。"));
        // 送货单 without a chosen row.
        b.shown.clear();
        b.board.ToolbarClick(QStringLiteral("ticket"));
        QCOMPARE(b.shown.size(), 1);
        QCOMPARE(b.shown[0].text, QStringLiteral("请先在表格中选中一张任务单。"));
        b.board.setCurrentRow(1);
        b.board.ToolbarClick(QStringLiteral("ticket"));
        QCOMPARE(asked.size(), 2);
        // Settings refused as typed: the message names the box, nothing is stored.
        b.shown.clear();
        QVERIFY(!b.board.SaveSettings(QStringLiteral("四十"), QStringLiteral("12")));
        QCOMPARE(b.shown.value(0).text,
                 QStringLiteral("超时分钟“四十”不对，请输入 1 到 1440 之间的整数分钟，如 40。"));
        QVERIFY(!b.board.SaveSettings(QStringLiteral("40"), QStringLiteral("0")));
        QCOMPARE(b.shown.value(1).text,
                 QStringLiteral("每车方量“0”不对，请输入大于 0、不超过 100 的方数，如 12 或 8.5。"));
        QCOMPARE(testConn().open(QStringLiteral("select * from ComSet where CFN = 'board'")).recordCount(),
                 0);
    }
    // A clerk with the panel entry alone.
    testConn().execute(
        QStringLiteral("update UserAcc set FunSrch = '0', FunEdit = '0' where FunCode = 'out04'"));
    OpenBoard b;
    QVERIFY(!b.board.Load());
    QCOMPARE(b.shown.value(0).text, QStringLiteral("您无权限操作！"));
    QVERIFY(!b.board.hasRead());
    testConn().execute(QStringLiteral("update UserAcc set FunSrch = '1' where FunCode = 'out04'"));
    QVERIFY(b.load());
    b.shown.clear();
    QVERIFY(!b.board.SaveSettings(QStringLiteral("30"), QStringLiteral("10")));
    b.board.ToolbarClick(QStringLiteral("set"));
    QCOMPARE(b.shown.size(), 2);
    QCOMPARE(b.shown[0].text, QStringLiteral("无权限操作。"));
    QCOMPARE(b.shown[1].text, QStringLiteral("无权限操作。"));
}

// A store (or server database) of an earlier version gets the board's
// function for the administrator, the report of the summary by order and,
// on a server, the triggers of the notices; opened again, nothing is added twice.
void tst_dispatch_board::olderStoreGetsTheBoard() {
    BoardCase c;
    QStringList older{QStringLiteral("delete from AccInfo where FunCode = 'out04'"),
                      QStringLiteral("delete from UserAcc where FunCode = 'out04'"),
                      QStringLiteral("delete from REPORTINFO where R_NO = 'OrderSum'")};
    if (TestStore::onServer()) {
        for (const QString &table : StoreChanges::NotifyingTables())
            older << QStringLiteral("drop trigger %1 on %2").arg(StoreChanges::TriggerName(table), table);
        older << QStringLiteral("drop function vorlane_changed()");
    }
    for (const QString &sql : older)
        testConn().execute(sql);
    QCOMPARE(testStore().open(), QString());
    QCOMPARE(testConn()
                 .open(QStringLiteral("select * from AccInfo where FunCode = 'out04' and FunName = '调度看板'"
                                      " and MModule = 'MOut' and MType = '11'"))
                 .recordCount(),
             1);
    for (const char *right : {"FunSrch", "FunAdd", "FunEdit", "FunDel", "FunPrint"})
        QVERIFY(
            UserRights::CheckRight(testConn(), testUser(), QStringLiteral("out04"), QLatin1String(right)));
    QCOMPARE(testConn()
                 .open(QStringLiteral("select r_name from REPORTINFO where R_NO = 'OrderSum'"))
                 .value(QStringLiteral("r_name"))
                 .toString(),
             QStringLiteral("OrderSum.rpt"));
    if (TestStore::onServer())
        QCOMPARE(
            testConn()
                .open(QStringLiteral("select t.tgname from pg_trigger t join pg_class r on r.oid = t.tgrelid"
                                     " where t.tgname like '%_changed'"))
                .recordCount(),
            3);
    QCOMPARE(testStore().open(), QString());
    QCOMPARE(testConn().open(QStringLiteral("select * from UserAcc where FunCode = 'out04'")).recordCount(),
             1);
    // And the board follows a save there.
    storeOrder(QStringLiteral("00000001"), QStringLiteral("阳光花园"), QStringLiteral("120"), todayText,
               QStringLiteral("07:00"), QStringLiteral("进行中"));
    OpenBoard b;
    QVERIFY(b.load());
    OtherPc other;
    other.saveTruck(QStringLiteral("00000001"), QStringLiteral("12"), QStringLiteral("09:40"));
    const qint64 took =
        b.waitFor(QStringLiteral("00000001"), DispatchBoard::TrucksColumn, QStringLiteral("1"));
    QVERIFY2(took >= 0 && took <= followMs, qPrintable(QString::number(took)));
}

QTEST_GUILESS_MAIN(tst_dispatch_board)
#include "tst_dispatch_board.moc"
