// The store's part of the next truck of a pour: the running total of a pour,
// the stored values the boxes offer, and the tables that keep them.
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "store/DataStore.h"
#include "store/DeliveryVolume.h"
#include "store/ServerCopy.h"
#include "store/StoreSchema.h"
#include "store/TicketValues.h"
#include "store/TicketValuesBuild.h"
#include "summary/DeliverySummary.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketStore.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

Q_DECLARE_METATYPE(std::function<void(const Connection &)>)

namespace {

const QDateTime morning(QDate(2026, 12, 15), QTime(9, 30));

struct StoreCase {
    TestHome home;
    StoreCase() {
        Clock::setFixed(morning);
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
    }
    ~StoreCase() { Clock::setFixed({}); }
};

Ticket pour(const QString &volume) {
    Ticket t;
    t.date = QStringLiteral("20261215");
    t.contractor = QStringLiteral("城建三公司");
    t.site = QStringLiteral("阳光花园三期");
    t.buildingPart = QStringLiteral("5号楼二层楼板");
    t.volume = volume;
    return t;
}

QString add(const Connection &conn, Ticket t) {
    const TicketStore::SaveResult r = TicketStore(conn).add(t, QStringLiteral("op"));
    if (r.outcome != TicketStore::SaveOutcome::Saved)
        qFatal("not saved: %s", qPrintable(r.failure));
    return t.number;
}

// The derived tables, one line a row, in a fixed order: once the values
// that saves on a server leave to be counted are counted in.
QString dumpValues(const Connection &conn) {
    TicketValues::CatchUp(conn);
    QStringList lines;
    RowStream rows = conn.stream(
        QStringLiteral("select Box, Value, Folded, Uses, LastUsed from TicketValues order by Box, Value"));
    while (rows.next())
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(rows.text(0), rows.text(1), rows.text(2), rows.text(3), rows.text(4));
    RowStream grams = conn.stream(QStringLiteral(
        "select Box, Gram, Value, Folded, LastHour from TicketGrams order by Box, Gram, Value"));
    while (grams.next())
        lines << QStringLiteral("piece %1|%2|%3|%4|%5")
                     .arg(grams.text(0), grams.text(1), grams.text(2), grams.text(3), grams.text(4));
    RowStream pours =
        conn.stream(QStringLiteral("select Day, Contractor, Site, Part, Tickets, Volume, Uncounted "
                                   "from TicketPours order by Day, Contractor, Site, Part"));
    while (pours.next())
        lines << QStringLiteral("pour %1|%2|%3|%4|%5|%6|%7")
                     .arg(pours.text(0), pours.text(1), pours.text(2), pours.text(3), pours.text(4),
                          pours.text(5), pours.text(6));
    return lines.join(QLatin1Char('\n'));
}

// The derived tables as a rebuild from the tickets makes them; the rebuild is rolled back.
QString rebuilt(const Connection &conn) {
    Transaction t(conn);
    TicketValues::Rebuild(conn);
    return dumpValues(conn);
}

// The derived tables rebuilt for good, as when a store of an earlier version is opened.
void rebuildNow(const Connection &conn) {
    Transaction t(conn);
    TicketValues::Rebuild(conn);
    t.commit();
}

// A ticket's rows written as an older program wrote them: a head (unless
// none) and the bodies given, without the derived tables.
void writeOlderTicket(const Connection &conn, const QString &number, const QString &date, bool head,
                      const QList<Ticket> &bodies) {
    if (head)
        conn.execute(QStringLiteral(
                         "insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) values (?, ?, ?, ?, ?)"),
                     {number, date, QStringLiteral("甲公司"), QStringLiteral("2026-12-14 08:00:00"),
                      QStringLiteral("old")});
    for (const Ticket &b : bodies) {
        QVariantList row{number, date, QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("甲公司")};
        for (int i = 2; i < Ticket::BoxCount; ++i)
            row << b.box(i);
        conn.execute(
            QStringLiteral("insert into TranSub (SBNO, SBDate, SBTime, FactId, %1) values (?, ?, ?, ?, %2)")
                .arg(TicketStore::BodyColumns().join(QStringLiteral(", ")),
                     QStringList(Ticket::BoxCount - 2, QStringLiteral("?")).join(QStringLiteral(", "))),
            row);
    }
}

Ticket stored(const Connection &conn, const QString &number) {
    QStringList problems;
    Ticket t = TicketStore(conn).read(number, &problems);
    if (!problems.isEmpty())
        qFatal("not read: %s", qPrintable(problems.join(QLatin1Char(' '))));
    return t;
}

void correct(const Connection &conn, const Ticket &t) {
    const TicketStore::SaveResult r = correctShown(TicketStore(conn), t, QStringLiteral("op"));
    if (r.outcome != TicketStore::SaveOutcome::Saved)
        qFatal("not corrected: %s", qPrintable(r.failure));
}

// A change to the stored tickets, after which the derived tables are checked.
using Change = std::function<void(const Connection &)>;

int box(const char *column) {
    return 2 + static_cast<int>(TicketStore::BodyColumns().indexOf(QLatin1String(column)));
}

} // namespace

class tst_pour_store : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pourTotalUnderTheVolumeRule_data();
    void pourTotalUnderTheVolumeRule();
    void valuesFollowSavesAndCorrections();
    void derivedTablesAreThoseOfTheTickets_data();
    void derivedTablesAreThoseOfTheTickets();
    void offersMostRecentFirst();
    void volumesAddedUpExactly_data();
    void volumesAddedUpExactly();
    void ticketOfTwoBodiesCountsAsTheSummaryCountsIt();
    void textsTheStoreKeepsOtherwise_data();
    void textsTheStoreKeepsOtherwise();
    void derivedTablesAfterProgramsKilledWhileSaving();
    void olderStoreAndServerCopyGetTheValues();
    void twoPcsSaveTrucksOfOnePourAtOnce();
    void formPicksThePourBoxes();
};

void tst_pour_store::pourTotalUnderTheVolumeRule_data() {
    QTest::addColumn<QStringList>("volumes"); // stored tickets of the pour
    QTest::addColumn<QString>("total");
    QTest::addColumn<qint64>("uncounted");
    QTest::newRow("none") << QStringList() << QStringLiteral("0") << qint64(0);
    QTest::newRow("plain and units") << QStringList{QStringLiteral("12"), QStringLiteral("8 方"),
                                                    QStringLiteral("2.5m3"), QStringLiteral("１２．５")}
                                     << QStringLiteral("35") << qint64(0);
    QTest::newRow("no numbers") << QStringList{QStringLiteral("12"),
                                               QStringLiteral("半车"),
                                               QStringLiteral("-5"),
                                               QStringLiteral("1e3"),
                                               QString(),
                                               QStringLiteral("8/9")}
                                << QStringLiteral("12") << qint64(5);
}

void tst_pour_store::pourTotalUnderTheVolumeRule() {
    QFETCH(QStringList, volumes);
    QFETCH(QString, total);
    QFETCH(qint64, uncounted);
    StoreCase c;
    for (const QString &v : volumes)
        add(testConn(), pour(v));
    // Not of the pour: another site, part, contractor or date.
    Ticket other = pour(QStringLiteral("100"));
    other.site = QStringLiteral("阳光花园四期");
    add(testConn(), other);
    other = pour(QStringLiteral("100"));
    other.buildingPart = QStringLiteral("5号楼三层楼板");
    add(testConn(), other);
    other = pour(QStringLiteral("100"));
    other.contractor = QStringLiteral("城建四公司");
    add(testConn(), other);
    other = pour(QStringLiteral("100"));
    other.date = QStringLiteral("20261216");
    add(testConn(), other);

    // Blanks at either end, half or full width, are the same pour.
    Ticket asked = pour(QStringLiteral("10"));
    asked.site = QStringLiteral("　阳光花园三期 ");
    const TicketStore::PourTotal t = TicketStore(testConn()).pourTotal(asked);
    QCOMPARE(t.tickets, qint64(volumes.size()));
    QCOMPARE(t.volume.exact(), total);
    QCOMPARE(t.uncounted, uncounted);
    QCOMPARE(TicketStore::TotalText(t, asked), DeliveryVolume::Text(total.toDouble() + 10));

    // Saved with its total: taken the same way.
    TicketStore::PourTotal taken;
    QCOMPARE(TicketStore(testConn()).add(asked, QStringLiteral("op"), &taken).outcome,
             TicketStore::SaveOutcome::Saved);
    QCOMPARE(asked.cumulativeVolume, DeliveryVolume::Text(total.toDouble() + 10));
    QStringList problems;
    QCOMPARE(TicketStore(testConn()).read(asked.number, &problems).cumulativeVolume, asked.cumulativeVolume);
    // Without the three keys or a volume that is a number, no total is taken.
    Ticket incomplete = pour(QStringLiteral("半车"));
    QVERIFY(!TicketStore::CanTotal(incomplete));
    incomplete = pour(QStringLiteral("3"));
    incomplete.buildingPart = QStringLiteral("  ");
    QVERIFY(!TicketStore::CanTotal(incomplete));
    incomplete.cumulativeVolume = QStringLiteral("as typed");
    QCOMPARE(TicketStore(testConn()).add(incomplete, QStringLiteral("op"), &taken).outcome,
             TicketStore::SaveOutcome::Saved);
    QCOMPARE(incomplete.cumulativeVolume, QStringLiteral("as typed"));
}

void tst_pour_store::valuesFollowSavesAndCorrections() {
    StoreCase c;
    const TicketStore store(testConn());
    const int site = box("gdmc"), mix = box("hnid"), driver = box("jsy");
    Ticket a = pour(QStringLiteral("12"));
    a.mix = QStringLiteral("C30");
    a.driver = QStringLiteral(" 张三 ");      // offered exactly as stored
    a.mixingPlant = QStringLiteral("𠀀号楼"); // a character outside the basic plane
    add(testConn(), a);
    Clock::setFixed(morning.addSecs(60));
    Ticket b = pour(QStringLiteral("12"));
    b.site = QStringLiteral("花园路二期");
    b.mix = QStringLiteral("c35");
    const QString bNumber = add(testConn(), b);
    Clock::setFixed(morning.addSecs(120));
    Ticket typo = pour(QStringLiteral("12"));
    typo.site = QStringLiteral("花园路二期X");
    typo.number = add(testConn(), typo);

    QCOMPARE(store.offers(site, QStringLiteral("花园")),
             (QStringList{QStringLiteral("花园路二期X"), QStringLiteral("花园路二期"),
                          QStringLiteral("阳光花园三期")}));
    QCOMPARE(store.offers(site, QStringLiteral("花园"), 2).size(), 2);
    QCOMPARE(store.offers(mix, QStringLiteral("Ｃ3")),
             (QStringList{QStringLiteral("c35"), QStringLiteral("C30")}));
    QCOMPARE(store.offers(driver, QStringLiteral("张")), QStringList{QStringLiteral(" 张三 ")});
    for (const QString &typed : {QStringLiteral("𠀀"), QStringLiteral("𠀀号"), QStringLiteral("号楼")})
        QCOMPARE(store.offers(box("jbl"), typed), QStringList{QStringLiteral("𠀀号楼")});
    QCOMPARE(store.offers(site, QString()), QStringList());
    QCOMPARE(store.offers(box("lfm"), QStringLiteral("1")), QStringList()); // the volume is not offered
    QCOMPARE(store.offers(site, QStringLiteral("%")), QStringList());       // no pattern, plain text

    // Corrected away: no longer offered; a value another ticket holds stays,
    // now as recently used as the correction.
    Clock::setFixed(morning.addSecs(180));
    typo.site = QStringLiteral("阳光花园三期");
    QCOMPARE(correctShown(store, typo, QStringLiteral("op")).outcome, TicketStore::SaveOutcome::Saved);
    QCOMPARE(store.offers(site, QStringLiteral("花园")),
             (QStringList{QStringLiteral("阳光花园三期"), QStringLiteral("花园路二期")}));
    // Kept in the save's transaction: what it holds is what the tickets hold.
    const QString kept = dumpValues(testConn());
    QVERIFY(kept.contains(QStringLiteral("gdmc|阳光花园三期|阳光花园三期|2|2026-12-15 09:33:00")));
    {
        Transaction t(testConn());
        TicketValues::Rebuild(testConn());
        t.commit();
    }
    QCOMPARE(dumpValues(testConn()), kept);

    // Used again in a later hour: the value's pieces move on to that hour,
    // those of values not used again stay where they were.
    Clock::setFixed(morning.addSecs(7200));
    add(testConn(), pour(QStringLiteral("12")));
    const QString later = dumpValues(testConn());
    QVERIFY(later.contains(QStringLiteral("piece gdmc|阳光|阳光花园三期|阳光花园三期|2026-12-15 11\n")));
    QVERIFY(later.contains(QStringLiteral("piece gdmc|二期|花园路二期|花园路二期|2026-12-15 09\n")));
    {
        Transaction t(testConn());
        TicketValues::Rebuild(testConn());
        t.commit();
    }
    QCOMPARE(dumpValues(testConn()), later);
    Q_UNUSED(bNumber);
}

void tst_pour_store::derivedTablesAreThoseOfTheTickets_data() {
    QTest::addColumn<Change>("change");
    const auto later = [](int seconds) {
        Clock::setFixed(morning.addSecs(seconds));
    };
    QTest::newRow("a corrected typo: one value goes, one comes") << Change([=](const Connection &conn) {
        later(60);
        Ticket t = stored(conn, QStringLiteral("00000003"));
        t.truck = QStringLiteral("湘A99999X");
        correct(conn, t);
        later(120);
        t.truck = QStringLiteral("湘A99999");
        correct(conn, t);
    });
    QTest::newRow("the last holder of a value corrected to another") << Change([=](const Connection &conn) {
        // 阳光花园三期 stays with the older tickets; its last use stays the
        // correction's, as the version replaced keeps it.
        later(300);
        Ticket t = stored(conn, QStringLiteral("00000004"));
        t.site = QStringLiteral("花园路二期");
        correct(conn, t);
    });
    QTest::newRow("a ticket moved to another day and back") << Change([=](const Connection &conn) {
        later(60);
        Ticket t = stored(conn, QStringLiteral("00000002"));
        t.date = QStringLiteral("20261216");
        correct(conn, t);
        t.date = QStringLiteral("20261215");
        correct(conn, t);
    });
    QTest::newRow("volumes corrected within the pour") << Change([=](const Connection &conn) {
        Ticket t = stored(conn, QStringLiteral("00000001"));
        for (const QString &v :
             {QStringLiteral("半车"), QStringLiteral("12.25"), QString(), QStringLiteral("8 方")}) {
            t.volume = v;
            correct(conn, t);
        }
    });
    QTest::newRow("out of every pour and the last of its own") << Change([=](const Connection &conn) {
        Ticket t = stored(conn, QStringLiteral("00000005"));
        t.buildingPart = QStringLiteral("　 ");
        correct(conn, t);
    });
    QTest::newRow("the same values an hour later") << Change([=](const Connection &conn) {
        later(3600);
        add(conn, pour(QStringLiteral("7")));
        Ticket t = stored(conn, QStringLiteral("00000001"));
        correct(conn, t);
    });
    QTest::newRow("an older store's ticket of two bodies") << Change([=](const Connection &conn) {
        Ticket first = pour(QStringLiteral("5")), second = pour(QStringLiteral("6"));
        second.site = QStringLiteral("阳光花园四期");
        second.driver = QStringLiteral("钱七");
        writeOlderTicket(conn, QStringLiteral("00000100"), QStringLiteral("20261215"), true, {first, second});
        rebuildNow(conn);
        later(60);
        Ticket t = stored(conn, QStringLiteral("00000100"));
        t.volume = QStringLiteral("9");
        correct(conn, t);
    });
    QTest::newRow("an older store's body without its head") << Change([=](const Connection &conn) {
        Ticket lone = pour(QStringLiteral("4"));
        lone.truck = QStringLiteral("湘B00001");
        writeOlderTicket(conn, QStringLiteral("00000200"), QStringLiteral("20261215"), false, {lone});
        rebuildNow(conn);
        // No ticket without its head: the correction writes nothing.
        lone.number = QStringLiteral("00000200");
        lone.truck = QStringLiteral("湘B00002");
        if (correctShown(TicketStore(conn), lone, QStringLiteral("op")).outcome !=
            TicketStore::SaveOutcome::Gone)
            qFatal("a body without its head was corrected");
    });
    QTest::newRow("an older store's head without its body") << Change([=](const Connection &conn) {
        writeOlderTicket(conn, QStringLiteral("00000201"), QStringLiteral("20261215"), true, {});
        rebuildNow(conn);
        // Given its body by a correction, it joins its pour.
        Ticket filled = pour(QStringLiteral("6"));
        filled.number = QStringLiteral("00000201");
        filled.truck = QStringLiteral("湘B00003");
        correct(conn, filled);
    });
}

void tst_pour_store::derivedTablesAreThoseOfTheTickets() {
    QFETCH(Change, change);
    StoreCase c;
    // Three pours over two days, values shared between them.
    Ticket a = pour(QStringLiteral("12"));
    a.truck = QStringLiteral("湘A00001");
    a.driver = QStringLiteral("张三");
    add(testConn(), a);
    Clock::setFixed(morning.addSecs(10));
    Ticket b = pour(QStringLiteral("10"));
    b.truck = QStringLiteral("湘A00002");
    b.driver = QStringLiteral("张三");
    add(testConn(), b);
    Clock::setFixed(morning.addSecs(20));
    Ticket other = pour(QStringLiteral("9"));
    other.site = QStringLiteral("花园路二期");
    other.truck = QStringLiteral("湘A00001");
    add(testConn(), other);
    Clock::setFixed(morning.addSecs(30));
    add(testConn(), pour(QStringLiteral("半车")));
    Clock::setFixed(morning.addSecs(40));
    Ticket alone = pour(QStringLiteral("3"));
    alone.buildingPart = QStringLiteral("6号楼基础");
    alone.date = QStringLiteral("20261216");
    add(testConn(), alone);
    QCOMPARE(dumpValues(testConn()), rebuilt(testConn()));

    change(testConn());
    const QString kept = dumpValues(testConn());
    QCOMPARE(kept, rebuilt(testConn()));
    // The running totals read from the pours are those of the tickets read one by one.
    QList<QStringList> pours;
    for (RowStream rows =
             testConn().stream(QStringLiteral("select Day, Contractor, Site, Part, Volume, Tickets, "
                                              "Uncounted from TicketPours"));
         rows.next();)
        pours << QStringList{rows.text(0), rows.text(1), rows.text(2), rows.text(3),
                             rows.text(4), rows.text(5), rows.text(6)};
    QVERIFY(!pours.isEmpty());
    for (const QStringList &p : pours) {
        Ticket asked;
        asked.date = p[0];
        asked.contractor = p[1];
        asked.site = p[2];
        asked.buildingPart = p[3];
        Transaction t(testConn());
        for (const QString &table : TicketValues::DerivedTables())
            testConn().execute(QStringLiteral("drop table %1").arg(table));
        const TicketStore::PourTotal byTickets = TicketStore(testConn()).pourTotal(asked);
        QCOMPARE(QStringList({byTickets.volume.exact(), QString::number(byTickets.tickets),
                              QString::number(byTickets.uncounted)}),
                 p.mid(4));
    }
}

void tst_pour_store::offersMostRecentFirst() {
    StoreCase c;
    // Fifteen grades within a few minutes, the last in value order first:
    // the ten most recent are offered, the most recent first.
    QStringList savedLast;
    for (int i = 14; i >= 0; --i) {
        Clock::setFixed(morning.addSecs(20 * (14 - i)));
        Ticket t = pour(QStringLiteral("8"));
        t.mix = QStringLiteral("C3-%1").arg(i, 2, 10, QLatin1Char('0'));
        add(testConn(), t);
        savedLast.prepend(t.mix);
    }
    QCOMPARE(TicketStore(testConn()).offers(box("hnid"), QStringLiteral("C3")), savedLast.mid(0, 10));
    // Within one second, the value order decides; an older hour comes after.
    Clock::setFixed(morning.addSecs(-3600));
    Ticket early = pour(QStringLiteral("8"));
    early.mix = QStringLiteral("C3-99");
    add(testConn(), early);
    QCOMPARE(TicketStore(testConn()).offers(box("hnid"), QStringLiteral("C3"), 20),
             savedLast + QStringList{QStringLiteral("C3-99")});
    // A value used again moves to the front.
    Clock::setFixed(morning.addSecs(400));
    Ticket again = pour(QStringLiteral("8"));
    again.mix = QStringLiteral("C3-12");
    add(testConn(), again);
    QCOMPARE(TicketStore(testConn()).offers(box("hnid"), QStringLiteral("C3"), 3),
             (QStringList{QStringLiteral("C3-12"), QStringLiteral("C3-00"), QStringLiteral("C3-01")}));
}

void tst_pour_store::volumesAddedUpExactly_data() {
    QTest::addColumn<QStringList>("volumes"); // stored tickets of the pour
    QTest::addColumn<QString>("volume");      // the new truck's
    QTest::addColumn<QString>("total");       // empty: refused, it does not fit the box
    const QString nines23 = QString(23, QLatin1Char('9')), nines80 = QString(80, QLatin1Char('9'));
    QTest::newRow("a huge volume, exactly") << QStringList() << nines23 << nines23;
    QTest::newRow("and one more") << QStringList{nines23} << QStringLiteral("1")
                                  << QStringLiteral("1") + QString(23, QLatin1Char('0'));
    QTest::newRow("decimals without a trace of binary")
        << QStringList{QStringLiteral("0.1"), QStringLiteral("0.2")} << QStringLiteral("0.3")
        << QStringLiteral("0.6");
    QTest::newRow("three decimals at most, half up")
        << QStringList{QStringLiteral("1.0004")} << QStringLiteral("0.0001") << QStringLiteral("1.001");
    QTest::newRow("as long as the box") << QStringList() << nines80 << nines80;
    QTest::newRow("longer than the box") << QStringList{nines80} << QStringLiteral("1") << QString();
}

void tst_pour_store::volumesAddedUpExactly() {
    QFETCH(QStringList, volumes);
    QFETCH(QString, volume);
    QFETCH(QString, total);
    StoreCase c;
    for (const QString &v : volumes)
        add(testConn(), pour(v));
    Ticket t = pour(volume);
    TicketStore::PourTotal taken;
    const TicketStore::SaveResult r = TicketStore(testConn()).add(t, QStringLiteral("op"), &taken);
    if (total.isEmpty()) {
        // Nothing stored: the total is refused whole, never cut to the box.
        QCOMPARE(r.outcome, TicketStore::SaveOutcome::TotalTooLong);
        QCOMPARE(r.failure, QStringLiteral("1") + QString(80, QLatin1Char('0')));
        QCOMPARE(t.number, QString()); // no number taken
        QCOMPARE(testConn()
                     .open(QStringLiteral("select count(*) as n from TranMain"))
                     .value(QStringLiteral("n"))
                     .toInt(),
                 volumes.size());
        QCOMPARE(dumpValues(testConn()), rebuilt(testConn()));
        return;
    }
    QCOMPARE(r.outcome, TicketStore::SaveOutcome::Saved);
    QCOMPARE(t.cumulativeVolume, total);
    QCOMPARE(stored(testConn(), t.number).cumulativeVolume, total);
    QCOMPARE(TicketStore::TotalText(TicketStore(testConn()).pourTotal(t), pour(QStringLiteral("0"))), total);
}

void tst_pour_store::ticketOfTwoBodiesCountsAsTheSummaryCountsIt() {
    StoreCase c;
    // Written by an older program: the ticket's first body is of the pour,
    // its second of another site, and of another volume.
    Ticket first = pour(QStringLiteral("5")), second = pour(QStringLiteral("7"));
    second.site = QStringLiteral("阳光花园四期");
    writeOlderTicket(testConn(), QStringLiteral("00000001"), QStringLiteral("20261215"), true,
                     {first, second});
    Ticket other = pour(QStringLiteral("半车"));
    other.site = QStringLiteral("阳光花园四期");
    writeOlderTicket(testConn(), QStringLiteral("00000002"), QStringLiteral("20261215"), true,
                     {second, other});
    // The summary of the day by site: the first body of each.
    const DeliverySummary::Summary summary = DeliverySummary::Run(
        testConn(), QStringLiteral("20261215"), QStringLiteral("20261215"), DeliverySummary::Grouping::Site);
    QCOMPARE(summary.groups.size(), 2);
    QStringList bySummary;
    for (const DeliverySummary::Group &g : summary.groups)
        bySummary << QStringLiteral("%1 %2 %3 %4")
                         .arg(g.keys.value(0))
                         .arg(g.tickets)
                         .arg(DeliverySummary::VolumeText(g.volume))
                         .arg(g.uncounted);
    QCOMPARE(bySummary,
             (QStringList{QStringLiteral("阳光花园三期 1 5 0"), QStringLiteral("阳光花园四期 1 7 0")}));
    const auto totals = [] {
        QStringList t;
        for (const QString &site : {QStringLiteral("阳光花园三期"), QStringLiteral("阳光花园四期")}) {
            Ticket asked = pour(QStringLiteral("1"));
            asked.site = site;
            const TicketStore::PourTotal p = TicketStore(testConn()).pourTotal(asked);
            t << QStringLiteral("%1 %2 %3 %4")
                     .arg(site)
                     .arg(p.tickets)
                     .arg(p.volume.exact())
                     .arg(p.uncounted);
        }
        return t;
    };
    // Read ticket by ticket while the store has no derived tables, and from
    // them once it has.
    for (const QString &table : TicketValues::DerivedTables())
        testConn().execute(QStringLiteral("drop table %1").arg(table));
    QCOMPARE(totals(), bySummary);
    rebuildNow(testConn());
    QCOMPARE(totals(), bySummary);
    // Corrected, the ticket has one body: the one it was shown with.
    Ticket t = stored(testConn(), QStringLiteral("00000001"));
    QCOMPARE(t.volume, QStringLiteral("5"));
    t.volume = QStringLiteral("6");
    correct(testConn(), t);
    QCOMPARE(totals(),
             (QStringList{QStringLiteral("阳光花园三期 1 6 0"), QStringLiteral("阳光花园四期 1 7 0")}));
    QCOMPARE(dumpValues(testConn()), rebuilt(testConn()));
}

void tst_pour_store::textsTheStoreKeepsOtherwise_data() {
    QTest::addColumn<QString>("text");
    // What a paste can leave in a box, and what another program can store.
    QTest::newRow("a NUL") << QStringLiteral("湘A") + QChar(0) + QStringLiteral("123");
    QTest::newRow("a NUL between equal halves") << QStringLiteral("ab") + QChar(0) + QStringLiteral("ab");
    QTest::newRow("halves of surrogate pairs")
        << QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") + QChar(0xD801) + QStringLiteral("y");
    QTest::newRow("a half at the end") << QStringLiteral("湘A1") + QChar(0xDC00);
}

void tst_pour_store::textsTheStoreKeepsOtherwise() {
    QFETCH(QString, text);
    StoreCase c;
    Ticket t = pour(QStringLiteral("12"));
    t.truck = text;
    t.driver = text;
    t.site = text;
    const TicketStore::SaveResult r = TicketStore(testConn()).add(t, QStringLiteral("op"));
    if (TestStore::onServer() && text.contains(QChar(0))) {
        // A server would keep the text only up to its NUL: refused whole,
        // with nothing stored, derived or left to be counted.
        QCOMPARE(r.outcome, TicketStore::SaveOutcome::Failed);
        QVERIFY2(r.failure.contains(QStringLiteral("NUL")), qPrintable(r.failure));
        QCOMPARE(testConn()
                     .open(QStringLiteral("select count(*) as n from TranMain"))
                     .value(QStringLiteral("n"))
                     .toInt(),
                 0);
        QCOMPARE(dumpValues(testConn()), rebuilt(testConn()));
        return;
    }
    QCOMPARE(r.failure, QString());
    QCOMPARE(r.outcome, TicketStore::SaveOutcome::Saved);
    add(testConn(), t); // the same texts again
    QCOMPARE(dumpValues(testConn()), rebuilt(testConn()));
    t.truck = QStringLiteral("湘A12345");
    correct(testConn(), t);
    QCOMPARE(dumpValues(testConn()), rebuilt(testConn()));
    // Offered as the store holds them.
    const QString kept = testConn().keptText(text);
    QCOMPARE(TicketStore(testConn()).offers(box("jsy"), kept.left(1)), QStringList{kept});
}

void tst_pour_store::derivedTablesAfterProgramsKilledWhileSaving() {
    StoreCase c;
    add(testConn(), pour(QStringLiteral("12")));
    // Killed at random moments while it saves and corrects (SIGKILL: no
    // rollback of its own, no goodbye to a server).
    QRandomGenerator random(20261215);
    int confirmed = 0;
    for (int round = 0; round < 12; ++round) {
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QStringLiteral(TICKET_SAVING_PROCESS), {QString::number(round)});
        QVERIFY(saver.waitForStarted());
        const int wanted = 1 + random.bounded(4);
        int lines = 0;
        while (lines < wanted && saver.state() == QProcess::Running) {
            saver.waitForReadyRead(5000);
            while (saver.canReadLine()) {
                saver.readLine();
                ++lines;
            }
        }
        QCOMPARE(saver.state(), QProcess::Running);
        QThread::usleep(random.bounded(15000));
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        saver.waitForFinished();
        confirmed += lines;
    }
    QVERIFY(confirmed >= 12);
    if (TestStore::onServer())
        QThread::msleep(300); // the server ends the killed connections' transactions
    // Whatever the moment: each ticket whole, the numbers without a gap, the
    // derived tables those of the tickets.
    const RecordSet numbers = testConn().open(QStringLiteral(
        "select count(*) as n, max(SBNO) as hi, (select count(*) from TranSub) as bodies from TranMain"));
    const int heads = numbers.value(QStringLiteral("n")).toInt();
    QCOMPARE(numbers.value(QStringLiteral("hi")).toInt(), heads);
    QCOMPARE(numbers.value(QStringLiteral("bodies")).toInt(), heads);
    QCOMPARE(dumpValues(testConn()), rebuilt(testConn()));
}

void tst_pour_store::olderStoreAndServerCopyGetTheValues() {
    StoreCase c;
    Ticket a = pour(QStringLiteral("12"));
    a.truck = QStringLiteral("湘A12345");
    add(testConn(), a);
    const QString kept = dumpValues(testConn());
    QVERIFY(!kept.isEmpty());
    // A store of an earlier version has no such table: opened, it gets it,
    // filled after the login window (tst_values_build).
    testConn().execute(QStringLiteral("drop table TicketValues"));
    QVERIFY(!TicketValues::Exists(testConn()));
    QCOMPARE(TicketStore(testConn()).offers(box("ch"), QStringLiteral("A1")), QStringList());
    QCOMPARE(c.home.openStore(), QString());
    TicketValuesBuilder(testConn(), [&](Connection &conn) { c.home.connect(conn); }).runToEnd();
    QCOMPARE(dumpValues(testConn()), kept);
    QCOMPARE(TicketStore(testConn()).offers(box("ch"), QStringLiteral("A1")),
             QStringList{QStringLiteral("湘A12345")});

    if (!TestStore::onServer())
        return;
    // A PC's store copied to a server: its values come along, made from its tickets.
    const QString file = c.home.file(QStringLiteral("pc.mdb"));
    StoreSchema::createStore(file);
    Connection pc(QStringLiteral("pc"));
    pc.openSqliteFile(file);
    Ticket b = pour(QStringLiteral("8"));
    b.driver = QStringLiteral("王五");
    add(pc, b);
    Connection server(QStringLiteral("server"));
    server.openServer(TestStore::preparedDatabase());
    ServerCopy::copyToServer(pc, server);
    const QString pcValues = dumpValues(pc);
    QCOMPARE(dumpValues(server), pcValues);
    QCOMPARE(TicketStore(server).offers(box("jsy"), QStringLiteral("王")),
             QStringList{QStringLiteral("王五")});
}

void tst_pour_store::twoPcsSaveTrucksOfOnePourAtOnce() {
    StoreCase c;
    constexpr int PerPc = 15;
    std::atomic<bool> go{false};
    QStringList failures[2];
    const auto pc = [&](int which) {
        try {
            Connection conn(QStringLiteral("pc%1").arg(which));
            c.home.connect(conn);
            const TicketStore store(conn);
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < PerPc; ++i) {
                Ticket t = pour(which == 0 ? QStringLiteral("1") : QStringLiteral("10"));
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
    QCOMPARE(failures[0], QStringList());
    QCOMPARE(failures[1], QStringList());
    // In number order every total is the one before it plus its own volume:
    // each truck counted every truck saved before it, whichever PC saved it.
    RowStream rows = testConn().stream(QStringLiteral("select SBNO, lfm, ljtl from TranSub order by SBNO"));
    double running = 0;
    int n = 0;
    while (rows.next()) {
        ++n;
        QCOMPARE(rows.text(0), QString::number(n).rightJustified(8, QLatin1Char('0')));
        running += rows.text(1).toDouble();
        QCOMPARE(rows.text(2), DeliveryVolume::Text(running));
    }
    QCOMPARE(n, 2 * PerPc);
}

void tst_pour_store::formPicksThePourBoxes() {
    // 同上 copies the pour and leaves the truck's own boxes and the total.
    QStringList pour, left;
    for (int i = 1; i < Ticket::BoxCount; ++i)
        (TicketForm::pourBoxes().contains(i) ? pour : left) << Ticket::BoxCaption(i);
    QCOMPARE(pour.join(QLatin1Char(' ')),
             QStringLiteral("公司名称 混凝土标号 石料颗粒 水泥种类 塌落度 添加剂 施工单位 工地名称 施工部位 "
                            "搅拌楼 浇注方式 日期 配比单号 操作员 级配监督员"));
    QCOMPARE(left.join(QLatin1Char(' ')),
             QStringLiteral("立方米(M3) 车号 连此车累计砼量(M3) 发车时间 卸货时间 到点时间 卸完时间 驾驶员 "
                            "客户收货签名/盖章"));
    // The boxes that offer stored values.
    QStringList offering;
    for (int i = 0; i < Ticket::BoxCount; ++i)
        if (TicketStore::OffersValues(i))
            offering << Ticket::BoxCaption(i);
    QCOMPARE(
        offering.join(QLatin1Char(' ')),
        QStringLiteral("混凝土标号 石料颗粒 水泥种类 塌落度 添加剂 施工单位 工地名称 施工部位 搅拌楼 车号 "
                       "浇注方式 操作员 级配监督员 驾驶员"));
}

QTEST_GUILESS_MAIN(tst_pour_store)
#include "tst_pour_store.moc"
