// The store's part of the next truck of a pour: the running total of a pour,
// the stored values the boxes offer, and the table that keeps them.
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
#include "tickets/TicketForm.h"
#include "tickets/TicketStore.h"

#include <QTest>

#include <atomic>
#include <thread>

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

// The whole table of values, one line a value, in a fixed order.
QString dumpValues(const Connection &conn) {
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
    return lines.join(QLatin1Char('\n'));
}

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
    void olderStoreAndServerCopyGetTheValues();
    void twoPcsSaveTrucksOfOnePourAtOnce();
    void formPicksThePourBoxes();
};

void tst_pour_store::pourTotalUnderTheVolumeRule_data() {
    QTest::addColumn<QStringList>("volumes"); // stored tickets of the pour
    QTest::addColumn<double>("total");
    QTest::addColumn<qint64>("uncounted");
    QTest::newRow("none") << QStringList() << 0.0 << qint64(0);
    QTest::newRow("plain and units") << QStringList{QStringLiteral("12"), QStringLiteral("8 方"),
                                                    QStringLiteral("2.5m3"), QStringLiteral("１２．５")}
                                     << 35.0 << qint64(0);
    QTest::newRow("no numbers") << QStringList{QStringLiteral("12"),
                                               QStringLiteral("半车"),
                                               QStringLiteral("-5"),
                                               QStringLiteral("1e3"),
                                               QString(),
                                               QStringLiteral("8/9")}
                                << 12.0 << qint64(5);
}

void tst_pour_store::pourTotalUnderTheVolumeRule() {
    QFETCH(QStringList, volumes);
    QFETCH(double, total);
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
    QCOMPARE(t.volume, total);
    QCOMPARE(t.uncounted, uncounted);
    QCOMPARE(TicketStore::TotalText(t, asked), DeliveryVolume::Text(total + 10));

    // Saved with its total: taken the same way.
    TicketStore::PourTotal taken;
    QCOMPARE(TicketStore(testConn()).add(asked, QStringLiteral("op"), &taken).outcome,
             TicketStore::SaveOutcome::Saved);
    QCOMPARE(asked.cumulativeVolume, DeliveryVolume::Text(total + 10));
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
    QCOMPARE(dumpValues(server), dumpValues(pc));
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
