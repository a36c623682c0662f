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
        body.insert(given);
        QStringList columns{QStringLiteral("SBNO")};
        QVariantList values{ticket.number};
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

QString dumpTickets() {
    QStringList all;
    for (const QString &t : {QStringLiteral("TranMain"), QStringLiteral("TranSub"),
                             QStringLiteral("TranHist"), QStringLiteral("TranPrint")}) {
        if (!StoreSchema::hasTable(testConn(), t))
            continue;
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

TicketStore::SaveResult correctShown(const TicketStore &store, const Ticket &ticket, const QString &editor) {
    QStringList problems;
    return store.correct(ticket, store.readVersion(ticket.number, &problems), editor);
}
