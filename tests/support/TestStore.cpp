/*
 * Chooses between the file and the server for the tests and hands out server databases. Everything
 * on the server side goes through server(), which starts it on first use and creates the clerk
 * role, so an address from clerkAt() can be used at once. Databases are created by the superuser
 * but owned by the clerk. A server step that fails here ends the whole process through giveUp()
 * instead of failing one case.
 */
#include "TestStore.h"

#include "store/StoreSchema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

const QString superuser = QStringLiteral("vorlane_admin");
const QString clerk = QStringLiteral("clerk");

// Up to 13 base-36 digits and a non-ASCII tail. There is no quote among them, so the text can
// stand inside a quoted SQL literal as it is.
QString randomPassword() {
    return QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral("-密码");
}

// Made once per process: the server is started with this password, and later addresses must carry
// the same one.
const QString &superuserPassword() {
    static const QString password = randomPassword();
    return password;
}

const QString &clerkPassword() {
    static const QString password = randomPassword();
    return password;
}

[[noreturn]] void giveUp(const QString &why) {
    std::fprintf(stderr, "test server: %s\n", qPrintable(why));
    std::fflush(stderr);
    // Ends at once, without static destructors or Qt's post routines, hence the flush before it.
    std::_Exit(3);
}

// Process 4711 gets case_4711_0, then case_4711_1, and so on; the model database uses up one of
// these numbers too.
QString newDatabaseName() {
    static QAtomicInt counter;
    return QStringLiteral("case_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

// Only this exact spelling selects the server; any other value, or none, means the file. It is
// read at each call, so it must not change during a run.
bool TestStore::onServer() {
    return qEnvironmentVariable("VORLANE_TEST_STORE") == QLatin1String("postgresql");
}

PgServer &TestStore::server() {
    static PgServer *pg = nullptr;
    if (!pg) {
        // Stopped, and its folder removed, when the application object ends
        // (a test program that dies is stopped by the server's death signal).
        pg = new PgServer;
        // pg is static, so the lambda captures nothing and converts to the plain function pointer
        // that qAddPostRoutine takes.
        qAddPostRoutine([] {
            delete pg;
            pg = nullptr;
        });
        if (!pg->start(superuser, superuserPassword(), true))
            giveUp(pg->error());
        if (!pg->run({QStringLiteral("create role %1 login password '%2'").arg(clerk, clerkPassword())}))
            giveUp(pg->error());
    }
    return *pg;
}

ServerAddress TestStore::superuserAt(const QString &database) {
    // Also brings the server up, through clerkAt(); only the login is then replaced.
    ServerAddress a = clerkAt(database);
    a.user = superuser;
    a.password = superuserPassword();
    return a;
}

ServerAddress TestStore::clerkAt(const QString &database) {
    ServerAddress a;
    a.host = server().host();
    a.port = server().port();
    a.database = database;
    a.user = clerk;
    a.password = clerkPassword();
    return a;
}

void TestStore::asSuperuser(const QStringList &statements) {
    if (!server().run(statements))
        giveUp(server().error());
}

ServerAddress TestStore::emptyDatabase() {
    const QString name = newDatabaseName();
    // PostgreSQL accepts an encoding other than the template's only when it copies template0.
    asSuperuser(
        {QStringLiteral("create database %1 owner %2 encoding 'UTF8' template template0").arg(name, clerk)});
    return clerkAt(name);
}

ServerAddress TestStore::preparedDatabase() {
    // Tables and first rows are set up once and copied for every case.
    static const QString model = [] {
        const ServerAddress a = emptyDatabase();
        try {
            // PostgreSQL refuses to copy a database that other sessions are connected to, so no
            // connection to the model may outlast this block.
            Connection conn(QStringLiteral("model"));
            conn.openServer(a);
            StoreSchema::setUpServer(conn);
        } catch (const DbError &e) {
            giveUp(e.description());
        }
        return a.database;
    }();
    const QString name = newDatabaseName();
    asSuperuser({QStringLiteral("create database %1 owner %2 template %3").arg(name, clerk, model)});
    return clerkAt(name);
}

// Both name a row's place in its table. On the server an update writes a new row version with
// another ctid, so there an updated row can change its place in this order.
QString TestStore::writeOrder() {
    return onServer() ? QStringLiteral("ctid") : QStringLiteral("rowid");
}

void TestStore::failInserts(const Connection &conn, const QString &table, const QString &message) {
    if (conn.kind() == StoreKind::Server) {
        QString quoted = message;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        // The function must exist before the trigger that names it. The message becomes the format
        // text of raise, where a percent sign calls for an argument, so it must hold none.
        conn.execute(QStringLiteral("create function fail_%1() returns trigger language plpgsql as "
                                    "$$ begin raise exception '%2'; end $$")
                         .arg(table, quoted));
        conn.execute(QStringLiteral("create trigger broken before insert on %1 for each row execute "
                                    "function fail_%1()")
                         .arg(table));
    } else {
        // A quote inside an SQL literal is doubled: can't becomes can''t.
        QString quoted = message;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        // Trigger names are unique in a whole SQLite file but only per table on the server, so in
        // a file one table at a time can be made to fail.
        conn.execute(
            QStringLiteral("create trigger broken before insert on %1 begin select raise(abort, '%2'); end")
                .arg(table, quoted));
    }
}

void TestStore::stopFailing(const Connection &conn, const QString &table) {
    if (conn.kind() == StoreKind::Server) {
        // The trigger goes first, as PostgreSQL will not drop a function that a trigger still
        // uses.
        conn.execute(QStringLiteral("drop trigger broken on %1").arg(table));
        conn.execute(QStringLiteral("drop function fail_%1()").arg(table));
    } else {
        conn.execute(QStringLiteral("drop trigger broken"));
    }
}

void TestStore::untilAnotherWaits(const Connection &conn) {
    if (conn.kind() != StoreKind::Server) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return;
    }
    // 500 rounds with 10 ms pauses make up the 5 s. When they run out the function returns just
    // the same, without telling the caller.
    for (int i = 0; i < 500; ++i) {
        // Counts sessions of this database that wait for a lock, whoever holds it. An ordinary
        // role sees the wait state of its own role's sessions only, so the waiting one must have
        // logged in as the same role.
        if (conn.open(QStringLiteral("select count(*) as n from pg_stat_activity where datname = "
                                     "current_database() and wait_event_type = ?"),
                      {QStringLiteral("Lock")})
                .value(QStringLiteral("n"))
                .toInt() > 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
