// Another program of the same PC: it saves one truck into the store file
// given, as the ticket window saves it, and ties it to the order (as a
// program that writes tickets of orders would), then prints the moment of
// that commit (milliseconds since the epoch).
//
//   board_save_process STORE ORDER SITE VOLUME DEPARTURE DATE
#include "store/DataStore.h"
#include "tickets/TicketStore.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 7)
        return 2;
    const QStringList a = app.arguments();
    try {
        Connection conn(QStringLiteral("other program"));
        conn.openSqliteFile(a[1]);
        Ticket t;
        t.date = a[6];
        t.site = a[3];
        t.volume = a[4];
        t.departureTime = a[5];
        const TicketStore::SaveResult saved = TicketStore(conn).add(t, QStringLiteral("op2"));
        if (saved.outcome != TicketStore::SaveOutcome::Saved)
            return 3;
        conn.execute(QStringLiteral("update TranMain set OrderNo = ? where SBNO = ?"), {a[2], t.number});
        std::printf("%lld\n", QDateTime::currentMSecsSinceEpoch());
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
