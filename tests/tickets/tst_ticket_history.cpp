#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "store/ServerCopy.h"
#include "store/StoreCheck.h"
#include "store/StoreSchema.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketStore.h"

#include <QTest>

namespace {

// A fresh home with an open store; the clock at the given moment of 2026-12-15.
struct HistoryCase {
    TestHome home;
    HistoryCase() {
        at(9, 0);
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
    }
    ~HistoryCase() { Clock::setFixed({}); }
    static void at(int hour, int minute) {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(hour, minute)));
    }
};

// A ticket whose every field says which it is and which revision.
Ticket ticketAt(int revision) {
    Ticket t;
    t.date = QStringLiteral("2026121%1").arg(revision);
    t.company = QStringLiteral("公司%1").arg(revision);
    for (int i = 2; i < Ticket::BoxCount; ++i)
        t.box(i) = QStringLiteral("%1-%2").arg(Ticket::BoxCaption(i)).arg(revision);
    t.admixture = QStringLiteral(""); // empty text stays empty text
    return t;
}

int rows(const QString &table) {
    return testConn()
        .open(QStringLiteral("select count(*) as n from %1").arg(table))
        .value(QStringLiteral("n"))
        .toInt();
}

} // namespace

class tst_ticket_history : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void correctionKeepsTheOldVersionWhole();
    void failedCorrectionLeavesNeither_data();
    void failedCorrectionLeavesNeither();
    void journalCountsEachPrint();
    void olderStoreGetsTheTables_data();
    void olderStoreGetsTheTables();
    void copiedToTheServer_data();
    void copiedToTheServer();
};

void tst_ticket_history::correctionKeepsTheOldVersionWhole() {
    HistoryCase c;
    const TicketStore store(testConn());
    Ticket first = ticketAt(0);
    QCOMPARE(store.add(first, QStringLiteral("maker")).outcome, TicketStore::SaveOutcome::Saved);
    Ticket other = ticketAt(7);
    QCOMPARE(store.add(other, QStringLiteral("maker")).outcome, TicketStore::SaveOutcome::Saved);
    // A new ticket is its own first version; nothing is in the history yet.
    QCOMPARE(rows(QStringLiteral("TranHist")), 0);
    QCOMPARE(TicketHistory(testConn()).versions(first.number).size(), 1);

    Ticket second = ticketAt(1);
    second.number = first.number;
    HistoryCase::at(10, 15);
    QCOMPARE(correctShown(store, second, QStringLiteral("op1")).outcome, TicketStore::SaveOutcome::Saved);
    Ticket third = second;
    third.truck = QStringLiteral("浙A00003");
    HistoryCase::at(11, 30);
    QCOMPARE(correctShown(store, third, QStringLiteral("op2")).outcome, TicketStore::SaveOutcome::Saved);

    const QList<TicketHistory::Version> versions = TicketHistory(testConn()).versions(first.number);
    QCOMPARE(versions.size(), 3);
    // Each version whole, with who saved it and when; the stored ticket last.
    const Ticket expected[] = {first, second, third};
    const char *const who[] = {"maker", "op1", "op2"};
    const char *const when[] = {"2026-12-15 09:00:00", "2026-12-15 10:15:00", "2026-12-15 11:30:00"};
    for (int v = 0; v < 3; ++v) {
        QCOMPARE(versions[v].number, v + 1);
        QCOMPARE(versions[v].ticket, expected[v]);
        QCOMPARE(versions[v].savedBy, QLatin1String(who[v]));
        QCOMPARE(versions[v].savedAt, QLatin1String(when[v]));
    }
    // The stored row of the first version keeps the head's maker and editor too.
    const RecordSet kept = testConn().open(
        QStringLiteral("select * from TranHist where SBNO = ? and Version = ?"), {first.number, 2});
    QCOMPARE(kept.value(QStringLiteral("Maker")).toString(), QStringLiteral("maker"));
    QCOMPARE(kept.value(QStringLiteral("Editor")).toString(), QStringLiteral("op1"));
    QVERIFY(!kept.value(QStringLiteral("tjj")).isNull()); // empty text, not null

    // What the window lists: the second correction changed one field.
    const QList<TicketHistory::Change> changed =
        TicketHistory::changes(versions[1].ticket, versions[2].ticket);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0].field, QStringLiteral("车号"));
    QCOMPARE(changed[0].before, QStringLiteral("车号-1"));
    QCOMPARE(changed[0].after, QStringLiteral("浙A00003"));
    // The first: the company, the date and every body field but the empty one.
    QCOMPARE(TicketHistory::changes(versions[0].ticket, versions[1].ticket).size(), 1 + 1 + 22);
    const QList<TicketHistory::Row> lines = TicketHistory::VersionRows(versions);
    QCOMPARE(
        lines.first().cells(),
        (QStringList{QStringLiteral("修改"), QStringLiteral("2026-12-15 11:30:00"), QStringLiteral("op2"),
                     QStringLiteral("车号"), QStringLiteral("车号-1"), QStringLiteral("浙A00003")}));
    QCOMPARE(lines.last().kind, QStringLiteral("新增"));
    QCOMPARE(lines.last().who, QStringLiteral("maker"));
    QCOMPARE(lines.size(), 1 + 24 + 1);

    // The other ticket has no history of its own.
    QCOMPARE(TicketHistory(testConn()).versions(other.number).size(), 1);
    QCOMPARE(rows(QStringLiteral("TranHist")), 2);
}

void tst_ticket_history::failedCorrectionLeavesNeither_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the store refuses the new body") << "body";
    QTest::newRow("the store refuses the version") << "version";
    QTest::newRow("the connection breaks") << "connection";
}

void tst_ticket_history::failedCorrectionLeavesNeither() {
    QFETCH(QString, how);
    if (how == QLatin1String("connection") && !TestStore::onServer())
        QSKIP("a connection to a store file does not break");
    HistoryCase c;
    const TicketStore store(testConn());
    Ticket t = ticketAt(0);
    QCOMPARE(store.add(t, QStringLiteral("maker")).outcome, TicketStore::SaveOutcome::Saved);
    Ticket once = ticketAt(1);
    once.number = t.number;
    QCOMPARE(correctShown(store, once, QStringLiteral("op1")).outcome, TicketStore::SaveOutcome::Saved);
    if (how == QLatin1String("body"))
        TestStore::failInserts(testConn(), QStringLiteral("TranSub"),
                               QStringLiteral("disk I/O error while writing"));
    else if (how == QLatin1String("version"))
        TestStore::failInserts(testConn(), QStringLiteral("TranHist"),
                               QStringLiteral("disk I/O error while writing"));
    else {
        // The server ends the connection while the new body is written.
        testConn().execute(
            QStringLiteral("create function end_connection() returns trigger language plpgsql as "
                           "$$ begin perform pg_terminate_backend(pg_backend_pid()); return new; end $$"));
        testConn().execute(QStringLiteral(
            "create trigger broken before insert on TranSub for each row execute function end_connection()"));
    }
    const QString before = dumpTickets();
    Ticket twice = ticketAt(2);
    twice.number = t.number;
    const TicketStore::SaveResult result = correctShown(store, twice, QStringLiteral("op2"));
    QCOMPARE(result.outcome, TicketStore::SaveOutcome::Failed);
    QVERIFY(!result.failure.isEmpty());
    // Neither the correction nor its version: the store is as it was, and
    // the ticket's history still ends with the first correction.
    QCOMPARE(dumpTickets(), before);
    const QList<TicketHistory::Version> versions = TicketHistory(testConn()).versions(t.number);
    QCOMPARE(versions.size(), 2);
    QCOMPARE(versions.last().ticket, once);
    if (how == QLatin1String("connection")) {
        testConn().execute(QStringLiteral("drop trigger broken on TranSub"));
        testConn().execute(QStringLiteral("drop function end_connection()"));
    } else {
        TestStore::stopFailing(testConn(), how == QLatin1String("body") ? QStringLiteral("TranSub")
                                                                        : QStringLiteral("TranHist"));
    }
    // The next correction stands with its version.
    QCOMPARE(correctShown(store, twice, QStringLiteral("op2")).outcome, TicketStore::SaveOutcome::Saved);
    QCOMPARE(TicketHistory(testConn()).versions(t.number).size(), 3);
}

void tst_ticket_history::journalCountsEachPrint() {
    HistoryCase c;
    Ticket t = ticketAt(0);
    QCOMPARE(TicketStore(testConn()).add(t, QStringLiteral("maker")).outcome,
             TicketStore::SaveOutcome::Saved);
    const TicketHistory history(testConn());
    const QDateTime at(QDate(2026, 12, 16), QTime(14, 5, 30));
    // Two prints of the ticket as first saved, one of its correction.
    for (int copy = 1; copy <= 3; ++copy) {
        if (copy == 3) {
            Ticket corrected = t;
            corrected.truck = QStringLiteral("浙A00003");
            HistoryCase::at(10, 15);
            QCOMPARE(correctShown(TicketStore(testConn()), corrected, QStringLiteral("op2")).outcome,
                     TicketStore::SaveOutcome::Saved);
        }
        QCOMPARE(history.nextCopy(t.number), copy);
        QCOMPARE(history.recordPrint(t.number, copy < 3 ? 1 : 2, QStringLiteral("op%1").arg(copy),
                                     QStringLiteral("打印机%1").arg(copy), at.addSecs(60 * copy)),
                 copy);
    }
    // Another ticket counts from 1.
    QCOMPARE(history.nextCopy(QStringLiteral("00000099")), 1);
    const QList<TicketHistory::Print> prints = history.prints(t.number);
    QCOMPARE(prints.size(), 3);
    QCOMPARE(prints[2].copy, 3);
    QCOMPARE(prints[2].printedBy, QStringLiteral("op3"));
    QCOMPARE(prints[2].printer, QStringLiteral("打印机3"));
    QCOMPARE(prints[2].printedAt, QStringLiteral("2026-12-16 14:08:30"));
    QCOMPARE(prints[0].version, 1);
    QCOMPARE(prints[2].version, 2);
    // Newest first in the window, each with the version it put on paper.
    const QList<TicketHistory::Row> rows = TicketHistory::PrintRows(prints, history.versions(t.number));
    QCOMPARE(rows.first().item, QStringLiteral("第3次"));
    QCOMPARE(rows.first().before, QStringLiteral("第1次修改后的内容（2026-12-15 10:15:00 op2）"));
    QCOMPARE(rows.last().before, QStringLiteral("首次保存的内容（2026-12-15 09:00:00 maker）"));
    // The first print carries no mark; copies carry theirs.
    QCOMPARE(TicketHistory::ReprintMark(1, at), QString());
    QCOMPARE(TicketHistory::ReprintMark(2, at), QStringLiteral("补打 第2次 2026-12-16 14:05"));
    QCOMPARE(TicketHistory::ReprintMark(12, at), QStringLiteral("补打 第12次 2026-12-16 14:05"));

    // A copy number another program took meanwhile is not taken twice.
    testConn().execute(QStringLiteral("insert into TranPrint (SBNO, PrintNo) values (?, ?)"), {t.number, 4});
    QCOMPARE(history.recordPrint(t.number, 2, QStringLiteral("op"), QStringLiteral("p"), at), 5);
    // A print journalled without its version (by an earlier version of the program) says so.
    QCOMPARE(TicketHistory::PrintRows(history.prints(t.number), history.versions(t.number))[1].before,
             QStringLiteral("（未记录）"));
}

void tst_ticket_history::olderStoreGetsTheTables_data() {
    QTest::addColumn<bool>("withHistory");
    QTest::newRow("a store made before the history") << false;
    QTest::newRow("a store whose print journal does not name the version printed") << true;
}

// A store made before the history, or before the print journal kept the
// version printed: whole to the store check and the table check; opened, it
// gets the tables, their indexes, the report row and the column, and keeps
// every row it had.
void tst_ticket_history::olderStoreGetsTheTables() {
    QFETCH(bool, withHistory);
    HistoryCase c;
    storeTicket({.number = QStringLiteral("00000001")});
    if (withHistory) {
        testConn().execute(QStringLiteral("drop table TranPrint"));
        testConn().execute(
            QStringLiteral("create table TranPrint (SBNO text, PrintNo integer, PrintedAt text, "
                           "PrintedBy text, Printer text)"));
        testConn().execute(QStringLiteral("create unique index TranPrint_SBNO on TranPrint (SBNO, PrintNo)"));
        testConn().execute(
            QStringLiteral("insert into TranPrint (SBNO, PrintNo, PrintedAt, PrintedBy, Printer) "
                           "values (?, ?, ?, ?, ?)"),
            {QStringLiteral("00000001"), 1, QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("op0"),
             QStringLiteral("p")});
    } else {
        testConn().execute(QStringLiteral("drop table TranHist"));
        testConn().execute(QStringLiteral("drop table TranPrint"));
        testConn().execute(QStringLiteral("delete from REPORTINFO where R_NO = ?"),
                           {QStringLiteral("TicketHist")});
    }
    StoreSchema::checkTables(testConn()); // no complaint
    // A server set up by the earlier version is taken as ours (--use-server, 数据库配置).
    if (TestStore::onServer())
        QCOMPARE(StoreSchema::setUpServer(testConn()), StoreSchema::ServerSetup::Found);
    const QString before = dumpTickets();
    if (!TestStore::onServer()) {
        const QString file = testConn().fileName();
        testStore().release();
        QCOMPARE(StoreCheck::check(file, StoreCheck::Depth::Full).state, StoreCheck::State::Good);
    }
    QCOMPARE(testStore().open(), QString());
    QVERIFY(StoreSchema::hasTable(testConn(), QStringLiteral("TranHist")));
    QVERIFY(StoreSchema::hasTable(testConn(), QStringLiteral("TranPrint")));
    // Each journal row now has an empty version column and an empty code
    // column after its others.
    QStringList expected = before.split(QLatin1Char('\n'));
    for (QString &line : expected) {
        if (line.startsWith(QLatin1String("TranPrint:")))
            line += QStringLiteral("||");
    }
    QCOMPARE(dumpTickets(), expected.join(QLatin1Char('\n')));
    QCOMPARE(testConn()
                 .open(QStringLiteral("select r_name from REPORTINFO where R_NO = ?"),
                       {QStringLiteral("TicketHist")})
                 .value(QStringLiteral("r_name"))
                 .toString(),
             QStringLiteral("TicketHist.rpt"));
    // The history works on it, and its numbering index is there.
    Ticket t = ticketAt(1);
    t.number = QStringLiteral("00000001");
    QCOMPARE(correctShown(TicketStore(testConn()), t, QStringLiteral("op1")).outcome,
             TicketStore::SaveOutcome::Saved);
    QVERIFY_THROWS_EXCEPTION(
        DbError, testConn().execute(QStringLiteral("insert into TranHist (SBNO, Version) values (?, ?)"),
                                    {QStringLiteral("00000001"), 1}));
    const TicketHistory history(testConn());
    QCOMPARE(history.recordPrint(t.number, 2, QStringLiteral("op1"), QStringLiteral("p"), Clock::now()),
             withHistory ? 2 : 1);
    const QList<TicketHistory::Print> prints = history.prints(t.number);
    QCOMPARE(prints.last().version, 2);
    QCOMPARE(prints.first().version, withHistory ? 0 : 2);
}

void tst_ticket_history::copiedToTheServer_data() {
    QTest::addColumn<bool>("older");
    QTest::addColumn<bool>("withoutPrintedVersion");
    QTest::newRow("a PC's store") << false << false;
    QTest::newRow("a PC's store made before the history") << true << false;
    QTest::newRow("a PC's store whose print journal does not name the version") << false << true;
}

// --copy-to-server: the PC's history and print journal go with its tickets.
void tst_ticket_history::copiedToTheServer() {
    QFETCH(bool, older);
    QFETCH(bool, withoutPrintedVersion);
    if (!TestStore::onServer())
        QSKIP("a copy to a database server");
    HistoryCase c;
    const QString file = c.home.file(QStringLiteral("pc/ERP.MDB"));
    StoreSchema::createStore(file);
    Connection pc(QStringLiteral("pc"));
    pc.openSqliteFile(file);
    Ticket t = ticketAt(0);
    QCOMPARE(TicketStore(pc).add(t, QStringLiteral("maker")).outcome, TicketStore::SaveOutcome::Saved);
    Ticket changed = ticketAt(1);
    changed.number = t.number;
    QCOMPARE(correctShown(TicketStore(pc), changed, QStringLiteral("op1")).outcome,
             TicketStore::SaveOutcome::Saved);
    TicketHistory(pc).recordPrint(t.number, 2, QStringLiteral("op1"), QStringLiteral("票据打印机"),
                                  Clock::now());
    if (older) {
        pc.execute(QStringLiteral("drop table TranHist"));
        pc.execute(QStringLiteral("drop table TranPrint"));
    }
    if (withoutPrintedVersion)
        pc.execute(QStringLiteral("alter table TranPrint drop column Version"));
    QMap<QString, int> copied;
    for (const auto &[table, n] : ServerCopy::copyToServer(pc, testConn()))
        copied.insert(table, n);
    QCOMPARE(copied.value(QStringLiteral("TranMain")), 1);
    QCOMPARE(copied.value(QStringLiteral("TranHist")), older ? 0 : 1);
    QCOMPARE(copied.value(QStringLiteral("TranPrint")), older ? 0 : 1);
    const QList<TicketHistory::Version> versions = TicketHistory(testConn()).versions(t.number);
    QCOMPARE(versions.size(), older ? 1 : 2);
    QCOMPARE(versions.first().ticket, older ? changed : t);
    QCOMPARE(TicketHistory(testConn()).nextCopy(t.number), older ? 1 : 2);
    if (!older)
        QCOMPARE(TicketHistory(testConn()).prints(t.number).value(0).version, withoutPrintedVersion ? 0 : 2);
}

QTEST_GUILESS_MAIN(tst_ticket_history)
#include "tst_ticket_history.moc"
