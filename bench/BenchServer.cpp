/*
 * Fills, tops up and empties the PostgreSQL databases of the benchmarks, partly through the
 * program's own Connection and partly through plain libpq. An address should come from address(),
 * the one place where the database's name is checked; the other functions take it as given.
 * Tickets and the tables derived from them are committed together, and the vacuum follows on a
 * separate libpq connection. Failures end the process through giveUp(), so callers get no error
 * back.
 */
#include "BenchServer.h"

#include "BenchStore.h"
#include "store/StoreSchema.h"
#include "store/StoreSetting.h"
#include "store/TicketValues.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// std::exit does not unwind the stack: open connections and results of the callers are left to the
// end of the process. Being noreturn, it lets callers go on as if their check had passed.
[[noreturn]] void giveUp(const QString &why) {
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    std::exit(1);
}

void requireBenchDatabase(const ServerAddress &a) {
    // The comparison minds the case: "vorlane_bench" passes, "vorlane_Bench" ends the program.
    if (!a.database.contains(QLatin1String("bench")))
        giveUp(QStringLiteral("the benchmarks add and remove tickets: give them a database of their own, "
                              "with \"bench\" in its name (not %1)")
                   .arg(a.database));
}

} // namespace

ServerAddress BenchServer::address(const QString &url) {
    QString why;
    const std::optional<ServerAddress> a = StoreSetting::parseUrl(url, &why);
    if (!a)
        giveUp(why);
    requireBenchDatabase(*a);
    return *a;
}

void BenchServer::prepare(const ServerAddress &a, int tickets) {
    try {
        Connection conn(QStringLiteral("bench"));
        conn.openServer(a);
        // Comes before the count, which needs TranMain to exist.
        StoreSchema::setUpServer(conn);
        const int stored = conn.open(QStringLiteral("select count(*) as n from TranMain"))
                               .value(QStringLiteral("n"))
                               .toInt();
        if (stored >= tickets)
            return;
        // A partly filled database cannot be topped up here, because dateOf() spreads the dates
        // over the total number. With 100000 wanted, 120000 stored are kept as they are, and 40000
        // end the program.
        if (stored > 0)
            giveUp(QStringLiteral("%1 holds %2 tickets, not none or at least %3")
                       .arg(a.url())
                       .arg(stored)
                       .arg(tickets));
        std::printf("filling %s with %d tickets (COPY) ...\n", qPrintable(a.url()), tickets);
        std::fflush(stdout);
        QElapsedTimer took;
        took.start();
        const QString company = QStringLiteral("杭州某某混凝土有限公司");
        const QString stamp = QStringLiteral("2025-06-01 08:30:00");
        // One transaction for both tables and the derived values: if a step fails nothing is
        // committed, and the next run finds the database still empty and can fill it.
        Transaction t(conn);
        int i = 0;
        // The callback fills one row a call and returns false when there are no more. Its values
        // must stand in the order of the first five column names.
        conn.insertRows(QStringLiteral("TranMain"),
                        StoreSchema::columnNames(QStringLiteral("TranMain")).mid(0, 5),
                        [&](QVariantList &row) {
                            if (i >= tickets)
                                return false;
                            row << QString::fromStdString(BenchStore::number(i))
                                << QString::fromStdString(BenchStore::dateOf(i, tickets)) << company << stamp
                                << QStringLiteral("admin");
                            ++i;
                            return true;
                        });
        // The second pass starts over, so that each body gets the same number and date as its
        // head.
        i = 0;
        conn.insertRows(QStringLiteral("TranSub"), StoreSchema::columnNames(QStringLiteral("TranSub")),
                        [&](QVariantList &row) {
                            if (i >= tickets)
                                return false;
                            // Here the stamp comes before the company, the other way round than in
                            // TranMain. These 4 values and the 23 of bodyTexts() make up the 27
                            // columns.
                            row << QString::fromStdString(BenchStore::number(i))
                                << QString::fromStdString(BenchStore::dateOf(i, tickets)) << stamp << company;
                            for (const std::string &text : BenchStore::bodyTexts(i))
                                row << QString::fromStdString(text);
                            ++i;
                            return true;
                        });
        // Has to follow both inserts, since it works from the tickets stored so far.
        TicketValues::Rebuild(conn); // as the saves would have kept them
        t.commit();
        std::printf("filled in %.1f s\n", took.elapsed() / 1000.0);
    } catch (const DbError &e) {
        giveUp(e.description());
    }
    // Statistics and the visibility map, as autovacuum leaves them on a plant's server.
    PGconn *raw = openRaw(a);
    // PostgreSQL refuses VACUUM inside a transaction block, so it runs after the commit, as a
    // statement of its own.
    exec(raw, "vacuum analyze TranMain");
    exec(raw, "vacuum analyze TranSub");
    PQfinish(raw);
}

void BenchServer::removeTickets(const ServerAddress &a) {
    try {
        Connection conn(QStringLiteral("bench"));
        conn.openServer(a);
        // Makes sure that the ticket tables are there for the deletes below. They are only
        // emptied, while the derived tables are dropped.
        StoreSchema::setUpServer(conn);
        for (const QString &table : {QStringLiteral("TranSub"), QStringLiteral("TranMain"),
                                     QStringLiteral("TranHist"), QStringLiteral("TranPrint")})
            conn.execute(QStringLiteral("delete from %1").arg(table));
        // Built anew, empty, when the program opens the database.
        for (const QString &table : TicketValues::DerivedTables())
            conn.execute(QStringLiteral("drop table if exists %1").arg(table));
    } catch (const DbError &e) {
        giveUp(e.description());
    }
}

ServerAddress BenchServer::sibling(const ServerAddress &a, const QString &suffix) {
    ServerAddress s = a;
    s.database = a.database + QLatin1Char('_') + suffix;
    // Connects to the database of a, which must exist already, since the sibling may not.
    PGconn *raw = openRaw(a);
    const QByteArray name = s.database.toUtf8();
    const char *values[] = {name.constData()};
    PGresult *found = PQexecParams(raw, "select 1 from pg_database where datname = $1", 1, nullptr, values,
                                   nullptr, nullptr, 0);
    const bool exists = PQntuples(found) > 0;
    PQclear(found);
    if (!exists) {
        // A database name cannot be a bound parameter of CREATE DATABASE, so it is quoted into the
        // text. The quotes also keep its case: unquoted, "Bench_1" would be created as "bench_1",
        // and the lookup above would miss it on the next run.
        char *quoted = PQescapeIdentifier(raw, name.constData(), name.size());
        // template0 allows an encoding other than that of template1, which a server set up with
        // another encoding would refuse.
        const std::string create =
            std::string("create database ") + quoted + " encoding 'UTF8' template template0";
        PQfreemem(quoted);
        PGresult *r = PQexec(raw, create.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            giveUp(QStringLiteral("the benchmark needs the database %1 beside %2, and cannot create it: %3")
                       .arg(s.database, a.database, QString::fromUtf8(PQresultErrorMessage(r))));
        PQclear(r);
    }
    PQfinish(raw);
    return s;
}

// Unlike prepare(), this tops up a day that is partly filled. It expects the tables to exist
// already.
void BenchServer::fillDay(const ServerAddress &a, int tickets) {
    try {
        Connection conn(QStringLiteral("bench"));
        conn.openServer(a);
        const QString day = QString::fromStdString(BenchStore::busyDate());
        const int held =
            conn.open(QStringLiteral("select count(*) as n from TranMain where SBDate = ?"), {day})
                .value(QStringLiteral("n"))
                .toInt();
        if (held >= tickets)
            return;
        // The largest text is also the largest number, because number() pads with zeros to eight
        // digits.
        const int last = conn.open(QStringLiteral("select max(SBNO) as n from TranMain"))
                             .value(QStringLiteral("n"))
                             .toInt();
        std::printf("adding %d tickets on %s to %s ...\n", tickets - held, qPrintable(day),
                    qPrintable(a.url()));
        std::fflush(stdout);
        const QString company = QStringLiteral("杭州某某混凝土有限公司");
        const QString stamp = QStringLiteral("2026-12-15 08:30:00");
        Transaction t(conn);
        // number(i) gives i + 1, so starting at the last number yields the next free one. With 300
        // held, 500 wanted and 100000 as the last, i runs from 100000 to 100199 and the numbers
        // from 00100001 to 00100200.
        int i = last;
        conn.insertRows(QStringLiteral("TranMain"),
                        StoreSchema::columnNames(QStringLiteral("TranMain")).mid(0, 5),
                        [&](QVariantList &row) {
                            if (i >= last + tickets - held)
                                return false;
                            row << QString::fromStdString(BenchStore::number(i)) << day << company << stamp
                                << QStringLiteral("admin");
                            ++i;
                            return true;
                        });
        // Back to the same start, so that the bodies pair with the heads just added.
        i = last;
        conn.insertRows(QStringLiteral("TranSub"), StoreSchema::columnNames(QStringLiteral("TranSub")),
                        [&](QVariantList &row) {
                            if (i >= last + tickets - held)
                                return false;
                            row << QString::fromStdString(BenchStore::number(i)) << day << stamp << company;
                            for (const std::string &text : BenchStore::bodyTexts(i))
                                row << QString::fromStdString(text);
                            ++i;
                            return true;
                        });
        TicketValues::Rebuild(conn);
        t.commit();
    } catch (const DbError &e) {
        giveUp(e.description());
    }
    PGconn *raw = openRaw(a);
    exec(raw, "vacuum analyze TranMain");
    exec(raw, "vacuum analyze TranSub");
    PQfinish(raw);
}

QString BenchServer::homeFor(const QString &root, const ServerAddress &a) {
    const QString home = root + QStringLiteral("/server-home-") + a.database;
    QDir().mkpath(home);
    QString why;
    // Written anew at each call, so a home that exists already follows the address given last.
    if (!StoreSetting::writeServer(home + QStringLiteral("/login.ini"), a, &why))
        giveUp(why);
    return home;
}

PGconn *BenchServer::openRaw(const ServerAddress &a) {
    // These byte arrays must live until the connection is made: the array of values below holds
    // only pointers into them.
    const QByteArray host = a.host.toUtf8(), port = QByteArray::number(a.port), db = a.database.toUtf8(),
                     user = a.user.toUtf8(), password = a.password.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    // Runs parallel to keys, and both end with a null pointer. libpq skips an empty value, so an
    // empty password leaves it to look in PGPASSWORD and the password file. The caller closes the
    // connection with PQfinish.
    const char *values[] = {host.constData(), port.constData(),     db.constData(),
                            user.constData(), password.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK)
        giveUp(QString::fromUtf8(PQerrorMessage(conn)));
    return conn;
}

void BenchServer::exec(PGconn *conn, const char *sql) {
    PGresult *res = PQexec(conn, sql);
    const ExecStatusType st = PQresultStatus(res);
    // Statements that return rows pass as well, but their rows are dropped.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        giveUp(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql),
                                            QString::fromUtf8(PQresultErrorMessage(res))));
    PQclear(res);
}
