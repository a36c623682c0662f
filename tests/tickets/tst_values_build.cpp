// The tables of the offered values built for a store of an earlier version:
// opened at once, built afterwards beside the clerks' saves and corrections,
// equal to a whole rebuild when done, also after a build killed in the middle.
#include "StoreFiles.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "store/DataStore.h"
#include "store/StoreCheck.h"
#include "store/TicketValues.h"
#include "store/TicketValuesBuild.h"
#include "tickets/TicketStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <functional>

using Outcome = TicketValuesBuilder::Outcome;
using Step = TicketValuesBuilder::Step;
using TicketValuesBuild::State;

namespace {

const QDateTime morning(QDate(2026, 12, 15), QTime(9, 30));

int box(const char *column) {
    return 2 + static_cast<int>(TicketStore::BodyColumns().indexOf(QLatin1String(column)));
}

// A truck of one of a few pours, told apart by i.
Ticket truck(int i) {
    Ticket t;
    t.date = QStringLiteral("20261215");
    t.contractor = QStringLiteral("城建%1公司").arg(i % 5);
    t.site = QStringLiteral("花园%1期").arg(i % 7);
    t.buildingPart = QStringLiteral("%1号楼").arg(i % 3);
    t.mix = QStringLiteral("C%1").arg(20 + i % 4 * 5);
    t.truck = QStringLiteral("浙A%1").arg(i % 13, 4, 10, QLatin1Char('0'));
    t.driver = QStringLiteral("司机%1").arg(i % 11);
    t.volume = QStringLiteral("12");
    return t;
}

QString add(const Connection &conn, Ticket t) {
    const TicketStore::SaveResult r = TicketStore(conn).add(t, QStringLiteral("op"));
    if (r.outcome != TicketStore::SaveOutcome::Saved)
        qFatal("not saved: %s", qPrintable(r.failure));
    return t.number;
}

void correct(const Connection &conn, const QString &number, const QString &site) {
    QStringList problems;
    Ticket t = TicketStore(conn).read(number, &problems);
    if (!problems.isEmpty())
        qFatal("not read: %s", qPrintable(problems.join(QLatin1Char(' '))));
    t.site = site;
    const TicketStore::SaveResult r = correctShown(TicketStore(conn), t, QStringLiteral("op"));
    if (r.outcome != TicketStore::SaveOutcome::Saved)
        qFatal("not corrected: %s", qPrintable(r.failure));
}

// Many tickets at once, written straight into the store as an earlier version left them.
void writeOlderTickets(const Connection &conn, int count) {
    const bool server = conn.kind() == StoreKind::Server;
    const QString number =
        server ? QStringLiteral("lpad(cast(i as text), 8, '0')") : QStringLiteral("printf('%08d', i)");
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n"
                                           " where i < %1) ")
                                .arg(count);
    Transaction t(conn);
    conn.execute(numbers +
                 QStringLiteral("insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker)"
                                " select %1, '20261201', 'company', '2026-12-01 08:00:00', 'op' from n")
                     .arg(number));
    conn.execute(numbers +
                 QStringLiteral("insert into TranSub (SBNO, SBDate, SBTime, FactId, sgdw, gdmc, sgbw,"
                                " hnid, ch, jsy, lfm) select %1, '20261201',"
                                " '2026-12-01 0' || (i % 10) || ':00:00', 'company',"
                                " '城建' || (i % 5) || '公司', '花园' || (i % 40) || '期', '楼板',"
                                " 'C' || (20 + i % 4 * 5), '浙A' || (i % 700), '司机' || (i % 90), '12'"
                                " from n")
                     .arg(number));
    t.commit();
}

// The whole of the derived tables, one line a row, in a fixed order, as the
// offers read them: once the uses that saves left to be counted are counted.
QString dumpValues(const Connection &conn) {
    TicketValues::CatchUp(conn);
    QStringList lines;
    for (const QString &table : TicketValues::DerivedTables()) {
        RowStream rows = conn.stream(QStringLiteral("select * from %1").arg(table));
        while (rows.next()) {
            QStringList fields{table};
            for (int c = 0; c < rows.columnCount(); ++c)
                fields << rows.text(c);
            lines << fields.join(QLatin1Char('|'));
        }
    }
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

// What a whole rebuild from the tickets gives, the store left as it was.
QString rebuilt(const Connection &conn) {
    Transaction t(conn);
    TicketValues::Rebuild(conn);
    return dumpValues(conn); // rolled back
}

// The store as an earlier version left it: tickets, no tables of values.
void makeOlder(const Connection &conn) {
    for (const QString &table : TicketValues::DerivedTables())
        conn.execute(QStringLiteral("drop table %1").arg(table));
}

struct BuildCase {
    TestHome home;
    BuildCase() {
        Clock::setFixed(morning);
        if (!home.openStore().isEmpty())
            qFatal("store");
    }
    ~BuildCase() { Clock::setFixed({}); }
    std::unique_ptr<TicketValuesBuilder> builder() {
        return std::make_unique<TicketValuesBuilder>(testConn(), [this](Connection &c) { home.connect(c); });
    }
};

} // namespace

class tst_values_build : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void olderStoreOpensAtOnceAndIsBuiltAfterwards_data();
    void olderStoreOpensAtOnceAndIsBuiltAfterwards();
    void savesAndCorrectionsWhileItBuilds_data();
    void savesAndCorrectionsWhileItBuilds();
    void anotherProgramStartsWhileItBuilds();
    void killedBuildGoesOnAtTheNextStart();
    void stoppedInTheBackgroundAndGoneOnWith();
    void damagedStoreIsNotBuiltFrom();
};

void tst_values_build::olderStoreOpensAtOnceAndIsBuiltAfterwards_data() {
    QTest::addColumn<QStringList>("lacking"); // the derived tables the store lacks
    // The row of a build of the last version, under way, in the table that
    // now holds the uses waiting to be counted.
    QTest::addColumn<bool>("buildUnderWay");
    QTest::newRow("an earlier version: none of them") << TicketValues::DerivedTables() << false;
    // Its offered values and their pieces, but neither the pours nor the uses waiting.
    const QStringList last{TicketPours::Table(), TicketValues::PendingTable()};
    QTest::newRow("the last version: the pours and the uses waiting") << last << false;
    QTest::newRow("the last version, its build under way") << last << true;
}

void tst_values_build::olderStoreOpensAtOnceAndIsBuiltAfterwards() {
    QFETCH(QStringList, lacking);
    QFETCH(bool, buildUnderWay);
    BuildCase c;
    for (int i = 0; i < 30; ++i)
        add(testConn(), truck(i));
    const QString kept = dumpValues(testConn());
    for (const QString &table : lacking)
        testConn().execute(QStringLiteral("drop table %1").arg(table));
    if (buildUnderWay) {
        // Its snapshot moved in, 20 of the tickets counted, a correction
        // seen: a row no save or build of this version can read.
        testConn().execute(QStringLiteral("create table %1 (Through text, Corrections integer, Seen integer)")
                               .arg(TicketValues::PendingTable()));
        testConn().execute(QStringLiteral("insert into %1 (Through, Corrections, Seen) values (?, ?, ?)")
                               .arg(TicketValues::PendingTable()),
                           {QStringLiteral("00000020"), 1, 1});
    }
    const bool none = lacking.size() == TicketValues::DerivedTables().size();

    // Opened: the tables are there (those it lacked empty) and marked to be
    // built; nothing is offered and a save keeps nothing meanwhile.
    QCOMPARE(c.home.openStore(), QString());
    QCOMPARE(TicketValuesBuild::StateOf(testConn()), State::Pending);
    const QString opened = dumpValues(testConn());
    if (none)
        QCOMPARE(opened, QString());
    const TicketStore window(testConn());
    QCOMPARE(window.offers(box("gdmc"), QStringLiteral("花园")), QStringList());
    // The running total meanwhile is that of the day's tickets: truck 3 is
    // the only one stored of its pour.
    Ticket late = truck(3);
    TicketStore::PourTotal total;
    QCOMPARE(TicketStore(testConn()).add(late, QStringLiteral("op"), &total).outcome,
             TicketStore::SaveOutcome::Saved);
    QCOMPARE(total.tickets, qint64(1));
    QCOMPARE(late.cumulativeVolume, QStringLiteral("24"));
    late = truck(3);
    late.site = QStringLiteral("滨江大厦");
    add(testConn(), late);
    QCOMPARE(dumpValues(testConn()), opened);

    std::unique_ptr<TicketValuesBuilder> builder = c.builder();
    builder->runToEnd();
    QCOMPARE(builder->outcome(), Outcome::Built);
    QCOMPARE(TicketValuesBuild::StateOf(testConn()), State::Kept);
    QVERIFY(!QFileInfo::exists(TicketValuesBuilder::ScratchFolder(c.home.storeFile())));
    const QString built = dumpValues(testConn());
    QCOMPARE(built, rebuilt(testConn()));
    QVERIFY(built.size() > kept.size()); // the tickets saved meanwhile are in
    // The window that asked while it was built offers now, the ticket saved meanwhile first.
    QCOMPARE(window.offers(box("gdmc"), QStringLiteral("大厦")), QStringList{QStringLiteral("滨江大厦")});
    Clock::setFixed(morning.addSecs(600));
    add(testConn(), truck(40));
    QCOMPARE(dumpValues(testConn()), rebuilt(testConn())); // every save keeps them again
    late = truck(3);
    QCOMPARE(TicketStore(testConn()).add(late, QStringLiteral("op"), &total).outcome,
             TicketStore::SaveOutcome::Saved);
    QCOMPARE(late.cumulativeVolume, QStringLiteral("36")); // from the pours' row now
}

void tst_values_build::savesAndCorrectionsWhileItBuilds_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("corrects");
    for (const auto &[name, step] :
         {std::pair{"snapshot", Step::Snapshot}, std::pair{"counted", Step::Counted},
          std::pair{"caught up", Step::CaughtUp}}) {
        QTest::addRow("saved after %s", name) << int(step) << true << false;
        QTest::addRow("corrected after %s", name) << int(step) << false << true;
        QTest::addRow("both after %s", name) << int(step) << true << true;
    }
}

void tst_values_build::savesAndCorrectionsWhileItBuilds() {
    QFETCH(int, step);
    QFETCH(bool, saves);
    QFETCH(bool, corrects);
    BuildCase c;
    for (int i = 0; i < 20; ++i)
        add(testConn(), truck(i));
    makeOlder(testConn());
    QCOMPARE(c.home.openStore(), QString());

    std::unique_ptr<TicketValuesBuilder> builder = c.builder();
    int times = 0;
    bool busy = false;
    builder->setAfterStep([&](Step at) {
        // Clerks go on saving once the snapshot is fixed: more tickets than
        // one step of the catching up counts in.
        if (at == Step::Snapshot && !busy) {
            busy = true;
            for (int i = 0; i < 230; ++i)
                add(testConn(), truck(100 + i));
        }
        if (int(at) != step || times++ > 0)
            return;
        // Another clerk saves and corrects in between, through the program's connection.
        Clock::setFixed(morning.addSecs(3600));
        if (saves) {
            Ticket t = truck(7);
            t.truck = QStringLiteral("沪B7777");
            add(testConn(), t);
        }
        if (corrects)
            correct(testConn(), QStringLiteral("00000002"), QStringLiteral("更正后的工地"));
    });
    builder->runToEnd();
    QCOMPARE(builder->outcome(), Outcome::Built);
    QVERIFY(times > 0);
    const QString built = dumpValues(testConn());
    QCOMPARE(built, rebuilt(testConn()));
    if (saves)
        QVERIFY(built.contains(QStringLiteral("沪B7777")));
    if (corrects) {
        QVERIFY(built.contains(QStringLiteral("更正后的工地")));
        QCOMPARE(TicketStore(testConn()).offers(box("gdmc"), QStringLiteral("更正")),
                 QStringList{QStringLiteral("更正后的工地")});
    }
}

void tst_values_build::anotherProgramStartsWhileItBuilds() {
    BuildCase c;
    writeOlderTickets(testConn(), 3000);
    makeOlder(testConn());
    QCOMPARE(c.home.openStore(), QString());

    std::unique_ptr<TicketValuesBuilder> builder = c.builder();
    qint64 openedInMs = -1;
    QString otherOpened, otherBuilt, otherSaved;
    builder->setAfterStep([&](Step at) {
        if (at != Step::Snapshot || openedInMs >= 0)
            return;
        // Another PC (or program of this PC) starts and saves while the
        // tickets are being counted: it opens at once, builds nothing, saves.
        ProgramStore other;
        QElapsedTimer took;
        took.start();
        otherOpened = other.open();
        openedInMs = took.elapsed();
        if (!otherOpened.isEmpty())
            return;
        TicketValuesBuilder second(other.data(), other.connector());
        second.runToEnd();
        if (second.outcome() != Outcome::BuiltElsewhere)
            otherBuilt = QStringLiteral("the second build ended with %1").arg(int(second.outcome()));
        Ticket t = truck(5);
        t.driver = QStringLiteral("另一台电脑的司机");
        const TicketStore::SaveResult r = TicketStore(other.data()).add(t, QStringLiteral("pc2"));
        if (r.outcome != TicketStore::SaveOutcome::Saved)
            otherSaved = r.failure;
    });
    builder->runToEnd();
    QCOMPARE(otherOpened, QString());
    QVERIFY2(openedInMs < 1000, qPrintable(QString::number(openedInMs)));
    QCOMPARE(otherBuilt, QString());
    QCOMPARE(otherSaved, QString());
    QCOMPARE(builder->outcome(), Outcome::Built);
    const QString built = dumpValues(testConn());
    QVERIFY(built.contains(QStringLiteral("另一台电脑的司机")));
    QCOMPARE(built, rebuilt(testConn()));
}

void tst_values_build::killedBuildGoesOnAtTheNextStart() {
    BuildCase c;
    writeOlderTickets(testConn(), 3000);
    makeOlder(testConn());
    QCOMPARE(c.home.openStore(), QString());
    QRandomGenerator random(34);
    // Each round kills a build at one of these moments (the step it has last
    // finished, -1: before its snapshot), in turn.
    const int moments[] = {-1, int(Step::Snapshot), int(Step::Counted), int(Step::CaughtUp)};
    QMap<int, int> killedAfter; // the last step a killed build had finished → how often
    int kills = 0, saved = 0, round = 0;
    // The last round ends after the snapshot is in and is followed by no
    // correction: the next build goes on from there without a new snapshot.
    for (; round < 13; ++round) {
        const int moment = round == 12 ? int(Step::Counted) : moments[round % 4];
        QProcess build;
        build.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        build.start(QStringLiteral(VALUES_BUILD_PROCESS), {});
        QVERIFY(build.waitForReadyRead(30000)); // it has opened the store
        QByteArray said = build.readAllStandardOutput();
        const auto waitFor = [&](const QByteArray &line) {
            while (!said.contains(line) && build.state() == QProcess::Running) {
                build.waitForReadyRead(10);
                said += build.readAllStandardOutput();
            }
        };
        if (moment < 0) {
            QTest::qWait(int(random.bounded(30)));
        } else {
            waitFor("step 0");
            // Clerks save while it counts: more tickets than one step of the catching up.
            if (moment == int(Step::CaughtUp))
                for (int i = 0; i < 230; ++i)
                    add(testConn(), truck(1000 + round * 1000 + i));
            if (moment == int(Step::Snapshot))
                QTest::qWait(int(random.bounded(80)));
            else
                waitFor("step " + QByteArray::number(moment));
        }
        if (build.state() == QProcess::Running) {
            build.kill();
            build.waitForFinished(30000);
            said += build.readAllStandardOutput();
            ++kills;
            int last = -1;
            for (const QByteArray &line : said.split('\n')) {
                if (line.startsWith("step "))
                    last = line.mid(5).toInt();
            }
            ++killedAfter[last];
        }
        build.waitForFinished(30000);
        // The clerks work on between the starts: a new ticket, and a correction
        // that makes the next build begin from a newer snapshot.
        Clock::setFixed(morning.addSecs(60 * round));
        Ticket t = truck(round);
        t.truck = QStringLiteral("苏E%1").arg(round);
        add(testConn(), t);
        ++saved;
        if (round == 12)
            break;
        correct(testConn(), QStringLiteral("%1").arg(1 + round * 7, 8, 10, QLatin1Char('0')),
                QStringLiteral("第%1次更正").arg(round));
        ++saved;
    }
    QStringList when;
    for (auto it = killedAfter.cbegin(); it != killedAfter.cend(); ++it)
        when << QStringLiteral("%1 after step %2").arg(it.value()).arg(it.key());
    // Killed in the counting, once the snapshot was in the store, and between
    // two steps of the catching up.
    for (const int moment : {int(Step::Snapshot), int(Step::Counted), int(Step::CaughtUp)})
        QVERIFY2(killedAfter.value(moment) > 0, qPrintable(when.join(QStringLiteral(", "))));
    std::unique_ptr<TicketValuesBuilder> builder = c.builder();
    QList<Step> steps;
    builder->setAfterStep([&](Step step) { steps << step; });
    builder->runToEnd();
    QVERIFY(builder->outcome() == Outcome::Built);
    QCOMPARE(steps, QList<Step>{Step::CaughtUp}); // the ticket saved after the last kill
    QCOMPARE(TicketValuesBuild::StateOf(testConn()), State::Kept);
    QCOMPARE(dumpValues(testConn()), rebuilt(testConn()));
    if (!TestStore::onServer()) {
        QVERIFY(StoreCheck::check(c.home.storeFile(), StoreCheck::Depth::Full).good());
        QVERIFY(!QFileInfo::exists(TicketValuesBuilder::ScratchFolder(c.home.storeFile())));
    }
    qInfo("%d builds killed (%s), %d saves and corrections between them", kills,
          qPrintable(when.join(QStringLiteral(", "))), saved);
}

void tst_values_build::stoppedInTheBackgroundAndGoneOnWith() {
    BuildCase c;
    writeOlderTickets(testConn(), 20000);
    makeOlder(testConn());
    QCOMPARE(c.home.openStore(), QString());
    std::unique_ptr<TicketValuesBuilder> builder = c.builder();
    std::atomic<bool> counting{false};
    builder->setAfterStep([&](Step at) {
        // In the builder's thread: the counting is about to begin.
        if (at == Step::Snapshot)
            counting = true;
    });
    builder->start();
    QVERIFY(spinUntil([&] { return counting.load(); }));
    QVERIFY(!builder->done());
    // As when the program ends: the statement under way is stopped, at once.
    QElapsedTimer took;
    took.start();
    builder->stop();
    QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(builder->outcome(), Outcome::Stopped);
    QCOMPARE(TicketValuesBuild::StateOf(testConn()), State::Pending);
    QCOMPARE(dumpValues(testConn()), QString());

    std::unique_ptr<TicketValuesBuilder> again = c.builder();
    QSignalSpy finished(again.get(), &TicketValuesBuilder::finished);
    again->start();
    QVERIFY(finished.wait(60000));
    QCOMPARE(again->outcome(), Outcome::Built);
    QCOMPARE(dumpValues(testConn()), rebuilt(testConn()));
}

void tst_values_build::damagedStoreIsNotBuiltFrom() {
    if (TestStore::onServer())
        QSKIP("a server's database is checked by the server");
    BuildCase c;
    writeOlderTickets(testConn(), 3000);
    makeOlder(testConn());
    QCOMPARE(c.home.openStore(), QString());
    testStore().release();
    spoilPageOf(c.home.storeFile(), QStringLiteral("TranSub"));
    QCOMPARE(c.home.openStore(), QString());
    std::unique_ptr<TicketValuesBuilder> builder = c.builder();
    builder->runToEnd();
    QCOMPARE(builder->outcome(), Outcome::StoreDamaged);
    QCOMPARE(TicketValuesBuild::StateOf(testConn()), State::Pending);
    QCOMPARE(TicketStore(testConn()).offers(box("gdmc"), QStringLiteral("花园")), QStringList());
}

QTEST_GUILESS_MAIN(tst_values_build)
#include "tst_values_build.moc"
