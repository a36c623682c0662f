/*
 * Runs the delivery summary's SQL against a live PostgreSQL server and compares the outcome with
 * the same summary taken from the SQLite test store. Setup starts the server, opens one named
 * connection and installs the volume function; the tests share that connection until cleanup
 * closes it. One test feeds the shared volume cases through the SQL function. The other fills the
 * SQLite store, copies its tickets and orders across as text, then for each grouping turns both
 * results into lines of text and compares them. It also checks the statements that list a group's
 * tickets and the uncounted ones.
 */
#include "PgServer.h"
#include "StoredTickets.h"
#include "SummaryFixture.h"
#include "TestHome.h"
#include "store/DeliveryVolume.h"
#include "summary/DeliverySummary.h"
#include "tickets/TicketForm.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using DeliverySummary::Grouping;

// The delivery summary's statements and its volume rule on a PostgreSQL
// database: what a PostgreSQL store will need, shown to give what SQLite gives.
class tst_summary_postgres : public QObject {
    Q_OBJECT

    PgServer pg;
    // Invalid until initTestCase opens it; both helpers below build their queries on it.
    QSqlDatabase db;

    // Ends the whole run on failure: a QtTest check here would only return from the helper, and
    // the test would carry on.
    void execute(const QString &sql) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("exec: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    }

    // Runs a statement with its values bound; the rows as text, null as "<null>".
    QList<QStringList> rows(const QString &sql, const QVariantList &params = {}) {
        // Also used for inserts, which have no result rows and so give an empty list. Values are
        // bound in list order, one for each question mark.
        QSqlQuery q(db);
        if (!q.prepare(sql))
            qFatal("prepare: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
        for (const QVariant &p : params)
            q.addBindValue(p);
        if (!q.exec())
            qFatal("exec: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
        QList<QStringList> result;
        while (q.next()) {
            QStringList cells;
            // Marks null apart from an empty string, since toString() would give empty text for
            // both.
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            result << cells;
        }
        return result;
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void volumeRule();
    void sameStatementsSameSummary();
};

void tst_summary_postgres::initTestCase() {
    if (!pg.start(QStringLiteral("vorlane"), QStringLiteral("summary-test"), /*anyPort=*/true))
        QFAIL(qPrintable(QStringLiteral("the test PostgreSQL server could not be started: ") + pg.error()));
    db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("summary"));
    db.setHostName(pg.host());
    db.setPort(pg.port());
    db.setDatabaseName(QStringLiteral("postgres"));
    db.setUserName(QStringLiteral("vorlane"));
    db.setPassword(QStringLiteral("summary-test"));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    // Must come before the tests: volumeRule calls VolumeValue by name.
    execute(DeliveryVolume::PostgresFunction());
}

void tst_summary_postgres::cleanupTestCase() {
    db.close();
    // Qt wants no QSqlDatabase object still holding the connection when it is removed by name, so
    // the member is emptied first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("summary"));
    pg.stop();
}

void tst_summary_postgres::volumeRule() {
    for (const auto &[text, volume] : volumeCases()) {
        const QList<QStringList> r = rows(QStringLiteral("select VolumeValue(?)"), {text});
        // A case whose volume is NaN must come back from SQL as null. Numbers on both sides go
        // through QString::number, so 12.50 and 12.5 compare as equal.
        const QString expected = std::isnan(volume) ? QStringLiteral("<null>") : QString::number(volume);
        QVERIFY2(r.size() == 1, qPrintable(text));
        const QString got =
            r[0][0] == QLatin1String("<null>") ? r[0][0] : QString::number(r[0][0].toDouble());
        QVERIFY2(got == expected, qPrintable(QStringLiteral("%1: %2, not %3").arg(text, got, expected)));
    }
}

void tst_summary_postgres::sameStatementsSameSummary() {
    TestHome home;
    QCOMPARE(home.openStore(), QString());
    storeSummaryFixture();
    // Two orders, one of them with a plan that is no number, and a ticket of
    // one of them outside the range.
    testConn().execute(QStringLiteral("insert into PourOrder (OrderNo, sgdw, gdmc, sgbw, hnid, PlannedVolume)"
                                      " values ('00000001', '城建三公司', '阳光花园', '一层', 'C30', '40'),"
                                      " ('00000002', '华建集团', '滨江一号', '二层', 'C25', '约20')"));
    testConn().execute(QStringLiteral("update TranMain set OrderNo = '00000001' where SBNO in "
                                      "('00000001', '00000002', '00000003', '00000008')"));
    testConn().execute(
        QStringLiteral("update TranMain set OrderNo = '00000002' where SBNO in ('00000005', '00000006')"));
    // The tickets, copied in the order SQLite keeps them, so that the first
    // body row of a ticket is the same in both.
    const QStringList body = QStringList{QStringLiteral("SBNO")} + TicketStore::BodyColumns();
    // Every column is text, so a plan such as 约20 goes in unchanged and the statements have to
    // deal with it themselves.
    execute(QStringLiteral("create table TranMain (SBNO text, SBDate text, OrderNo text)"));
    execute(QStringLiteral("create table TranSub (%1 text)").arg(body.join(QStringLiteral(" text, "))));
    execute(QStringLiteral("create table PourOrder (OrderNo text, sgdw text, gdmc text, sgbw text, hnid text,"
                           " PlannedVolume text)"));
    execute(QStringLiteral("create index TranMain_SBDate on TranMain (SBDate, SBNO)"));
    execute(QStringLiteral("create index TranSub_SBNO on TranSub (SBNO)"));
    for (RecordSet rs =
             testConn().open(QStringLiteral("select SBNO, SBDate, OrderNo from TranMain order by rowid"));
         !rs.eof(); rs.moveNext())
        rows(QStringLiteral("insert into TranMain values (?, ?, ?)"),
             {rs.value(QStringLiteral("SBNO")), rs.value(QStringLiteral("SBDate")),
              rs.value(QStringLiteral("OrderNo"))});
    for (RecordSet rs = testConn().open(
             QStringLiteral("select OrderNo, sgdw, gdmc, sgbw, hnid, PlannedVolume from PourOrder"));
         !rs.eof(); rs.moveNext())
        rows(QStringLiteral("insert into PourOrder values (?, ?, ?, ?, ?, ?)"),
             {rs.value(QStringLiteral("OrderNo")), rs.value(QStringLiteral("sgdw")),
              rs.value(QStringLiteral("gdmc")), rs.value(QStringLiteral("sgbw")),
              rs.value(QStringLiteral("hnid")), rs.value(QStringLiteral("PlannedVolume"))});
    // One question mark per column: three columns would give "?,?,?".
    const QString marks = QStringList(body.size(), QStringLiteral("?")).join(QLatin1Char(','));
    for (RecordSet rs =
             testConn().open(QStringLiteral("select %1 from TranSub order by rowid").arg(body.join(',')));
         !rs.eof(); rs.moveNext()) {
        // The list body names the columns of both the select and the insert, so values must be
        // gathered in its order.
        QVariantList values;
        for (const QString &c : body)
            values << rs.value(c);
        rows(QStringLiteral("insert into TranSub (%1) values (%2)").arg(body.join(','), marks), values);
    }

    // The statements as the program runs them on SQLite; only the row
    // identity is PostgreSQL's own (ctid for rowid).
    const auto onPostgres = [](QString sql) {
        return sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    };
    // The same dates Run gets below. As year, month, day digits they sort as text in date order,
    // across the new year too.
    const QVariantList range{QStringLiteral("20261101"), QStringLiteral("20270131")};
    for (Grouping g : DeliverySummary::Groupings()) {
        const DeliverySummary::Summary s = DeliverySummary::Run(testConn(), "20261101", "20270131", g);
        // Null becomes empty text, so a missing plan looks the same as an unset planned on the
        // SQLite side.
        const auto number = [](const QString &text) {
            return text == QLatin1String("<null>") ? QString() : DeliverySummary::VolumeText(text.toDouble());
        };
        QStringList sqlite;
        for (const DeliverySummary::Group &group : s.groups) {
            // One line per group: keys a and b with 3 tickets, volume 20.5 and 1 uncounted read
            // "a|b;3;20.5;1". The PostgreSQL lines below must keep exactly this format.
            sqlite << QStringLiteral("%1;%2;%3;%4")
                          .arg(group.keys.join('|'))
                          .arg(group.tickets)
                          .arg(DeliverySummary::VolumeText(group.volume))
                          .arg(group.uncounted);
            if (g == Grouping::Order)
                sqlite.last() +=
                    QStringLiteral(";%1;%2;%3")
                        .arg(group.order.fields.join('|'),
                             group.order.planned ? DeliverySummary::VolumeText(*group.order.planned)
                                                 : QString(),
                             DeliverySummary::VolumeText(group.order.delivered));
        }
        QStringList postgres;
        // By order: the order's four fields, its plan and all it delivered after the numbers.
        const int orderColumns = g == Grouping::Order ? 6 : 0;
        for (const QStringList &r : rows(onPostgres(DeliverySummary::Statement(g)), range)) {
            // A row holds the keys, then tickets, volume and uncounted, then by order six more. A
            // row of 10 columns by order thus has 10 - 3 - 6 = 1 key: tickets at 1, volume at 2,
            // uncounted at 3, order fields at 4 to 7, plan at 8, delivered at 9.
            const int keys = static_cast<int>(r.size()) - 3 - orderColumns;
            // A sum over nothing but nulls is null in SQL; such a group is compared as 0.
            const double volume = r[keys + 1] == QLatin1String("<null>") ? 0 : r[keys + 1].toDouble();
            postgres << QStringLiteral("%1;%2;%3;%4")
                            .arg(r.mid(0, keys).join('|'), r[keys], DeliverySummary::VolumeText(volume),
                                 r[keys + 2]);
            if (g == Grouping::Order) {
                QStringList fields = r.mid(keys + 3, 4);
                fields.replaceInStrings(QStringLiteral("<null>"), QString());
                // Unlike the plan, which stays empty when null, a null delivered amount is written
                // as 0.
                const QString delivered = number(r[keys + 8]);
                postgres.last() += QStringLiteral(";%1;%2;%3")
                                       .arg(fields.join('|'), number(r[keys + 7]),
                                            delivered.isEmpty() ? QStringLiteral("0") : delivered);
            }
        }
        // The two databases may sort text differently, so only the set of groups is compared, not
        // their order.
        std::sort(postgres.begin(), postgres.end());
        std::sort(sqlite.begin(), sqlite.end());
        QCOMPARE(postgres, sqlite);
        // Two empty lists would also compare as equal.
        QVERIFY(!sqlite.isEmpty());

        // A group's tickets, and those not counted.
        const DeliverySummary::Group &first = s.groups.first();
        // The keys are bound after the two dates, in the group's own key order. They come from the
        // SQLite result, so this also shows that they find the same tickets in PostgreSQL.
        const QList<QStringList> tickets = rows(onPostgres(DeliverySummary::TicketsStatement(g, true, false)),
                                                range + QVariantList(first.keys.begin(), first.keys.end()));
        QCOMPARE(tickets.size(), first.tickets);
        const QList<QStringList> uncounted =
            rows(onPostgres(DeliverySummary::TicketsStatement(g, false, true)), range);
        QStringList numbers;
        for (const QStringList &r : uncounted)
            numbers << r[0].right(2);
        // No keys are bound here, so the uncounted tickets of the whole range are expected, the
        // same four for every grouping. The list isn't sorted first, so the statement's own order
        // is checked as well.
        QCOMPARE(numbers.join(' '), QStringLiteral("05 07 08 09"));
    }
}

QTEST_GUILESS_MAIN(tst_summary_postgres)
#include "tst_summary_postgres.moc"
