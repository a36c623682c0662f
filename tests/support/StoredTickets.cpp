/*
 * Puts ticket rows into the current case's store with plain SQL, without going through
 * TicketStore's saving, and turns the ticket tables back into text. storeTicket writes one head
 * and then its bodies; clerkWrittenBody and threeTickets only build values, which reach the store
 * when they are handed to storeTicket. The SQL here runs on testConn(), so a TestHome must be
 * alive with its store open. correctShown works through the TicketStore it is given instead.
 */
#include "StoredTickets.h"
#include "store/StoreSchema.h"

#include "TestHome.h"
#include "TestStore.h"
#include "tickets/TicketForm.h"

void storeTicket(const StoredTicket &ticket) {
    // The order column only when one is named: a store made before it lacks it.
    if (ticket.order.isNull())
        testConn().execute(
            QStringLiteral(
                "insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) values (?, ?, ?, ?, ?)"),
            {ticket.number, ticket.date, ticket.company, ticket.created, ticket.maker});
    else
        testConn().execute(
            QStringLiteral("insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker, OrderNo) "
                           "values (?, ?, ?, ?, ?, ?)"),
            {ticket.number, ticket.date, ticket.company, ticket.created, ticket.maker, ticket.order});
    for (const QVariantMap &given : ticket.bodies) {
        QVariantMap body{{QStringLiteral("SBDate"), QStringLiteral("19990101")},
                         {QStringLiteral("FactId"), QStringLiteral("body company")}};
        for (const QString &column : TicketStore::BodyColumns())
            body.insert(column, column + QLatin1Char('-') + ticket.number);
        // Comes last because inserting a map replaces the values of keys already there: what the
        // test gave wins over the defaults above.
        body.insert(given);
        QStringList columns{QStringLiteral("SBNO")};
        QVariantList values{ticket.number};
        // Column and value are added in the same round, so the nth placeholder gets the value of
        // the nth column. SBNO heads both lists already, so a row's map must leave it out.
        for (auto it = body.cbegin(); it != body.cend(); ++it) {
            columns << it.key(); // column names of the test's own choosing
            values << it.value();
        }
        testConn().execute(
            QStringLiteral("insert into TranSub (%1) values (%2)")
                .arg(columns.join(QStringLiteral(", ")),
                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            values);
    }
}

QVariantMap clerkWrittenBody(const QString &writtenDate) {
    // Matched by position: entry i goes into BodyColumns()[i], so there must be an entry for every
    // column, in that order. The nullptr at index 12 marks the place of writtenDate.
    const char *const texts[] = {
        "C30",           "5-25mm", "P.O42.5",  "180±20", "减水剂", "12",      "城建三公司", "阳光花园三期",
        "5号楼二层楼板", "2号楼",  "湘A12345", "泵送",   nullptr,  "PB-0231", "36",         "08:10",
        "08:55",         "李四",   "赵六",     "08:40",  "09:20",  "张三",    "王五"};
    QVariantMap body;
    for (int i = 0; i < TicketStore::BodyColumns().size(); ++i)
        body.insert(TicketStore::BodyColumns()[i], texts[i] ? QString::fromUtf8(texts[i]) : writtenDate);
    return body;
}

QList<StoredTicket> threeTickets() {
    // One body serves all three, so the first ticket's head date (20261201) differs from the 日期
    // written in its body.
    const QVariantMap body = clerkWrittenBody(QStringLiteral("2026-12-02"));
    return {{.number = QStringLiteral("00000001"),
             .date = QStringLiteral("20261201"),
             .company = QStringLiteral("甲公司"),
             .bodies = {body}},
            {.number = QStringLiteral("00000002"),
             .date = QStringLiteral("20261202"),
             .company = QStringLiteral("乙公司"),
             .bodies = {body}},
            {.number = QStringLiteral("00000003"),
             .date = QStringLiteral("20261202"),
             .company = QStringLiteral("丙公司"),
             .bodies = {body}}};
}

QString dumpTickets() {
    QStringList all;
    for (const QString &t : {QStringLiteral("TranMain"), QStringLiteral("TranSub"),
                             QStringLiteral("TranHist"), QStringLiteral("TranPrint")}) {
        // A store without this table adds no lines for it, where the select would fail.
        if (!StoreSchema::hasTable(testConn(), t))
            continue;
        // SBNO alone would leave several rows of one ticket in no fixed order; the write order
        // settles such ties.
        for (RecordSet rs = testConn().open(
                 QStringLiteral("select * from %1 order by SBNO, %2").arg(t, TestStore::writeOrder()));
             !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (const QString &c : rs.columns())
                row << rs.value(c).toString();
            all << t + QLatin1Char(':') + row.join(QLatin1Char('|'));
        }
    }
    return all.join(QLatin1Char('\n'));
}

// The version is read at this moment, not when the test first got the ticket, so changes stored in
// between count as seen. Problems met while reading are dropped.
TicketStore::SaveResult correctShown(const TicketStore &store, const Ticket &ticket, const QString &editor) {
    QStringList problems;
    return store.correct(ticket, store.readVersion(ticket.number, &problems), editor);
}
