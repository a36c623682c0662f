// A correction (更新, 存档) with the version it replaces kept and the offered
// values following it, against the SQLite library (with --server, libpq)
// writing the same correction without the offered values: the version, the
// head, the body deleted and written again, in one transaction; at 1,000,
// 100,000 and 1,000,000 stored tickets (--sizes). The correction is that of a
// typo in 车号: the ticket's truck, itself a corrected typo that no other
// ticket holds, corrected again, so that one value loses its last use and a
// new one comes. A print's journal write (its copy number read, its row
// written) is timed against the same reference. With --server, on PostgreSQL
// databases of those sizes beside the one named (as bench_save). With --kill:
// a correcting program killed (SIGKILL) 100 times, after which every
// ticket's versions must match its corrections and the offered values those
// of its tickets. With --wire (and --server): the exchanges with the server
// and the bytes of a few corrections.
//
//   bench_history [--root DIR] [--sizes N,N,...] [--server URL] [benchmark options]
//   bench_history --kill [--root DIR] [--server URL]
//   bench_history --wire --server URL [--sizes N]
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchServer.h"
#include "BenchStore.h"
#include "BenchWire.h"
#include "foundation/Clock.h"
#include "store/DataStore.h"
#include "store/StoreSchema.h"
#include "store/StoreSetting.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

namespace {

std::optional<ServerAddress> server;

// The tickets whose trucks are corrected: the first of the store.
constexpr int correctedTickets = 100;
// The tickets the reference corrects: others, so that the reference (which
// keeps no offered values) never writes a ticket the program corrects.
constexpr int referenceFirst = 500;

// The i-th ticket as the ticket window reads it: the version a correction is written over.
TicketHistory::Version readTicket(int i) {
    QStringList problems;
    return TicketStore(BenchStore::store().data())
        .readVersion(QString::fromStdString(BenchStore::number(i)), &problems);
}

// A truck number no other ticket holds, as long as the others ("浙X3K9QZ"):
// six letters and digits from a random start, one on at each call.
QString typo() {
    static quint64 next = QRandomGenerator::global()->bounded(Q_UINT64_C(2176782336));
    QString text = QString::number(next++ % Q_UINT64_C(2176782336), 36).toUpper();
    return QStringLiteral("浙X") + text.rightJustified(6, QLatin1Char('0'));
}

// Each corrected ticket once given a truck of its own, so that every timed
// correction takes a value out.
void giveTrucksOfTheirOwn() {
    const TicketStore store(BenchStore::store().data());
    for (int i = 0; i < correctedTickets; ++i) {
        const TicketHistory::Version shown = readTicket(i);
        Ticket t = shown.ticket;
        if (t.truck.startsWith(QStringLiteral("浙X")) && t.truck.size() == 8)
            continue;
        t.truck = typo();
        store.correct(t, shown, QStringLiteral("admin"));
    }
}

void correctTypo(benchmark::State &state, const QString &home) {
    BenchStore::openHome(home);
    giveTrucksOfTheirOwn();
    std::mt19937 random(1);
    const TicketStore store(BenchStore::store().data());
    BenchStore::countLeftUses(BenchStore::store().data());
    BenchStore::countingReport(); // those of the trucks given above
    for (auto _ : state) {
        state.PauseTiming();
        const TicketHistory::Version shown =
            readTicket(std::uniform_int_distribution<int>(0, correctedTickets - 1)(random));
        Ticket t = shown.ticket;
        t.truck = typo();
        state.ResumeTiming();
        if (store.correct(t, shown, QStringLiteral("admin")).outcome != TicketStore::SaveOutcome::Saved)
            state.SkipWithError("correction failed");
        state.PauseTiming();
        BenchStore::countLeftUses(BenchStore::store().data()); // as the next keystroke does
        state.ResumeTiming();
    }
    BenchStore::store().release();
}

// The correction's statements as the reference writes them, with ? for the values.
const QString &versionSql() {
    static const QString sql =
        QStringLiteral(
            "insert into TranHist (SBNO, Version, SBDate, FactId, SBTime, SavedBy, Maker, Editor, OrderNo, "
            "%1) "
            "select m.SBNO, (select coalesce(max(h.Version), 0) + 1 from TranHist h where h.SBNO = ?), "
            "m.SBDate, m.FactId, coalesce(s.SBTime, m.SBTime), "
            "coalesce(nullif(Editor, ''), Maker), Maker, Editor, m.OrderNo, %2 "
            "from TranMain m left join TranSub s on s.SBNO = m.SBNO where m.SBNO = ? limit 1")
            .arg(TicketStore::BodyColumns().join(QStringLiteral(", ")),
                 QStringLiteral("s.") + TicketStore::BodyColumns().join(QStringLiteral(", s.")));
    return sql;
}
const QString headSql =
    QStringLiteral("update TranMain set SBDate = ?, FactId = ?, Editor = ? where SBNO = ?");
const QString deleteSql = QStringLiteral("delete from TranSub where SBNO = ?");
const QString &bodySql() {
    static const QString sql =
        QStringLiteral("insert into TranSub (SBNO, SBDate, SBTime, FactId, %1) values (?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(TicketStore::BodyColumns().join(QStringLiteral(", ")));
    return sql;
}

// The values of the four statements of a correction of t.
std::vector<std::vector<std::string>> correctionValues(const Ticket &t) {
    const std::string no = t.number.toStdString(), date = t.date.toStdString(),
                      company = t.company.toStdString(),
                      stamp = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    std::vector<std::string> body{no, date, stamp, company};
    for (int b = 2; b < Ticket::BoxCount; ++b)
        body.push_back(t.box(b).toStdString());
    return {{no, no}, {date, company, "admin", no}, {no}, body};
}

// The reference through the SQLite library, on the same file.
void rawCorrection(benchmark::State &state, const QString &home) {
    BenchStore::openHome(home); // to read the tickets, untimed
    sqlite3 *db = BenchStore::openRaw(home);
    std::vector<sqlite3_stmt *> statements;
    for (const QString &sql : {versionSql(), headSql, deleteSql, bodySql()}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        statements.push_back(st);
    }
    std::mt19937 random(2);
    for (auto _ : state) {
        state.PauseTiming();
        const Ticket t =
            readTicket(referenceFirst + std::uniform_int_distribution<int>(0, correctedTickets - 1)(random))
                .ticket;
        const std::vector<std::vector<std::string>> values = correctionValues(t);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bool ok = true;
        for (size_t s = 0; s < statements.size(); ++s) {
            for (size_t v = 0; v < values[s].size(); ++v)
                sqlite3_bind_text(statements[s], static_cast<int>(v + 1), values[s][v].c_str(), -1,
                                  SQLITE_TRANSIENT);
            ok = sqlite3_step(statements[s]) == SQLITE_DONE && ok;
            sqlite3_reset(statements[s]);
        }
        sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        if (!ok)
            state.SkipWithError("the reference's correction failed");
    }
    for (sqlite3_stmt *st : statements)
        sqlite3_finalize(st);
    sqlite3_close(db);
    BenchStore::store().release();
}

// The reference through libpq, prepared once, each statement in its turn.
void rawServerCorrection(benchmark::State &state, const QString &home, const ServerAddress &a) {
    BenchStore::openHome(home); // to read the tickets, untimed
    PGconn *db = BenchServer::openRaw(a);
    const QStringList sqls{versionSql(), headSql, deleteSql, bodySql()};
    for (int s = 0; s < sqls.size(); ++s) {
        QString sql = sqls[s];
        int n = 0;
        for (qsizetype i = sql.indexOf(QLatin1Char('?')); i >= 0; i = sql.indexOf(QLatin1Char('?'), i))
            sql.replace(i, 1, QStringLiteral("$%1").arg(++n));
        PQclear(PQprepare(db, ("c" + std::to_string(s)).c_str(), sql.toUtf8().constData(), 0, nullptr));
    }
    std::mt19937 random(2);
    for (auto _ : state) {
        state.PauseTiming();
        const Ticket t =
            readTicket(referenceFirst + std::uniform_int_distribution<int>(0, correctedTickets - 1)(random))
                .ticket;
        const std::vector<std::vector<std::string>> values = correctionValues(t);
        state.ResumeTiming();
        BenchServer::exec(db, "BEGIN");
        bool ok = true;
        for (int s = 0; s < sqls.size() && ok; ++s) {
            std::vector<const char *> v;
            for (const std::string &text : values[s])
                v.push_back(text.c_str());
            PGresult *r = PQexecPrepared(db, ("c" + std::to_string(s)).c_str(), static_cast<int>(v.size()),
                                         v.data(), nullptr, nullptr, 0);
            ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        BenchServer::exec(db, ok ? "COMMIT" : "ROLLBACK");
        if (!ok)
            state.SkipWithError("the reference's correction failed");
    }
    PQfinish(db);
    BenchStore::store().release();
}

void recordPrint(benchmark::State &state, const QString &home, int tickets) {
    BenchStore::openHome(home);
    std::mt19937 random(3);
    const TicketHistory history(BenchStore::store().data());
    for (auto _ : state) {
        state.PauseTiming();
        const QString number = QString::fromStdString(
            BenchStore::number(std::uniform_int_distribution<int>(0, tickets - 1)(random)));
        state.ResumeTiming();
        history.nextCopy(number); // the mark is decided before printing
        history.recordPrint(number, 1, QStringLiteral("admin"), QStringLiteral("默认打印机"), Clock::now());
    }
    BenchStore::store().release();
}

// --kill: the tickets each carry their correction count in 配比单号 ("rev 3").
constexpr int killTickets = 50;

int revisionOf(const Ticket &t) {
    return t.mixDesignNumber.mid(4).toInt();
}

// A correcting program: corrects tickets at random, each one revision on,
// with a truck of its own now and then (a typo, and its correction).
int correctorProcess(const QString &home) {
    if (!BenchStore::openHome(home))
        return 1;
    const TicketStore store(BenchStore::store().data());
    std::mt19937 random(static_cast<unsigned>(QCoreApplication::applicationPid()));
    for (int k = 0;; ++k) {
        const int i = std::uniform_int_distribution<int>(0, killTickets - 1)(random);
        QStringList problems;
        const TicketHistory::Version shown =
            store.readVersion(QString::fromStdString(BenchStore::number(i)), &problems);
        if (!problems.isEmpty())
            continue;
        Ticket t = shown.ticket;
        t.mixDesignNumber = QStringLiteral("rev %1").arg(revisionOf(t) + 1);
        t.truck = k % 2 ? typo() : QString::fromStdString(BenchStore::bodyTexts(i)[10]);
        store.correct(t, shown, QStringLiteral("op%1").arg(revisionOf(t)));
    }
}

// The other connections to the server's database.
int otherSessions() {
    return BenchStore::store()
        .data()
        .open(QStringLiteral("select count(*) as n from pg_stat_activity where datname = current_database()"
                             " and pid <> pg_backend_pid()"))
        .value(QStringLiteral("n"))
        .toInt();
}

int storedVersions() {
    return BenchStore::store()
        .data()
        .open(QStringLiteral("select count(*) as n from TranHist"))
        .value(QStringLiteral("n"))
        .toInt();
}

// Every ticket at revision R has exactly the versions 1 .. R, version v
// holding revision v - 1 whole; the corrections add up to the versions; the
// offered values are those of a rebuild from the tickets.
bool checkVersions() {
    int corrections = 0, wrong = 0;
    for (int i = 0; i < killTickets; ++i) {
        const QString number = QString::fromStdString(BenchStore::number(i));
        const QList<TicketHistory::Version> versions =
            TicketHistory(BenchStore::store().data()).versions(number);
        const int revision = revisionOf(versions.last().ticket);
        corrections += revision;
        bool ok = versions.size() == revision + 1;
        for (int v = 0; ok && v < versions.size(); ++v) {
            const Ticket &t = versions[v].ticket;
            ok = versions[v].number == v + 1 && revisionOf(t) == v &&
                 t.mixDesignNumber == QStringLiteral("rev %1").arg(v) &&
                 t.company == QStringLiteral("杭州某某混凝土有限公司");
        }
        wrong += ok ? 0 : 1;
    }
    const Connection &conn = BenchStore::store().data();
    const int heads =
        conn.open(QStringLiteral("select count(*) as n from TranMain")).value(QStringLiteral("n")).toInt();
    const int bodies =
        conn.open(QStringLiteral("select count(*) as n from TranSub")).value(QStringLiteral("n")).toInt();
    std::printf(
        "%s: %d tickets, %d bodies, %d corrections stored, %d versions kept, %d tickets whose versions "
        "do not match their corrections\n",
        qPrintable(conn.storeName()), heads, bodies, corrections, storedVersions(), wrong);
    const bool values = BenchStore::derivedTablesMatchRebuild(conn);
    return wrong == 0 && heads == killTickets && bodies == killTickets && corrections == storedVersions() &&
           values;
}

int killWhileCorrecting(const QString &root, const char *self, int kills) {
    QString home = root + QStringLiteral("/history-kill");
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/rpt"));
    if (server) {
        const ServerAddress a = BenchServer::sibling(*server, QStringLiteral("history_kill"));
        BenchServer::removeTickets(a);
        home = BenchServer::homeFor(root, a);
    } else {
        StoreSchema::createStore(home + QStringLiteral("/rpt/ERP.MDB"));
    }
    BenchStore::openHome(home);
    for (int i = 0; i < killTickets; ++i) {
        Ticket t;
        t.date = QStringLiteral("20261215");
        t.company = QStringLiteral("杭州某某混凝土有限公司");
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        for (int b = 2; b < Ticket::BoxCount; ++b)
            t.box(b) = QString::fromStdString(texts[b - 2]);
        t.mixDesignNumber = QStringLiteral("rev 0");
        TicketStore(BenchStore::store().data()).add(t, QStringLiteral("maker"));
    }
    std::mt19937 random(20261216);
    for (int k = 0; k < kills; ++k) {
        const int before = storedVersions();
        QProcess corrector;
        corrector.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        corrector.start(QString::fromLocal8Bit(self), {QStringLiteral("--corrector"), home});
        corrector.waitForStarted();
        // Killed at a random moment once it is correcting.
        while (storedVersions() == before && corrector.state() == QProcess::Running)
            QThread::usleep(200);
        QThread::usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        ::kill(static_cast<pid_t>(corrector.processId()), SIGKILL);
        corrector.waitForFinished();
        // A server may still commit what the killed program had sent: the
        // next program starts once it is through, so that it does not
        // correct a ticket it read before that (a correction from a stale
        // read, which this check is not about).
        for (int wait = 0; server && wait < 200 && otherSessions() > 0; ++wait)
            QThread::msleep(10);
    }
    QThread::msleep(500); // the server notices the last connection's end
    std::printf("%d kills of a correcting program\n", kills);
    const bool ok = checkVersions();
    BenchStore::store().release();
    return ok ? 0 : 1;
}

// The exchanges with the server and the bytes of a few corrections of a typo.
int wire(const QString &root, const ServerAddress &a) {
    WireCount relay(a);
    QString why;
    const QString home = root + QStringLiteral("/wire-home-") + a.database;
    QDir().mkpath(home);
    if (!StoreSetting::writeServer(home + QStringLiteral("/login.ini"), relay.address(), &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    if (!BenchStore::openHome(home))
        return 1;
    giveTrucksOfTheirOwn();
    const TicketStore store(BenchStore::store().data());
    std::printf("one correction of a typo in 车号 (the old value loses its last use) on %s, counted on the "
                "wire:\n",
                qPrintable(a.url()));
    for (int i = 0; i < 6; ++i) {
        const TicketHistory::Version shown = readTicket(i);
        Ticket t = shown.ticket;
        t.truck = typo();
        relay.reset();
        const TicketStore::SaveResult r = store.correct(t, shown, QStringLiteral("admin"));
        const WireCount::Totals w = relay.totals();
        std::printf("  correction %d%s: %lld exchanges, %lld bytes sent, %lld received%s\n", i + 1,
                    i == 0 ? " (prepares its statements)" : "", static_cast<long long>(w.exchanges),
                    static_cast<long long>(w.sent), static_cast<long long>(w.received),
                    r.outcome == TicketStore::SaveOutcome::Saved ? "" : " (FAILED)");
    }
    BenchStore::store().release();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--corrector" && argc != 3) {
        std::fprintf(stderr, "--corrector takes HOME\n");
        return 2;
    }
    if (argc == 3 && std::string(argv[1]) == "--corrector")
        return correctorProcess(QString::fromLocal8Bit(argv[2]));
    BenchOptions options(argc, argv, {"--root", "--sizes", "--server"}, {"--kill", "--wire"});
    std::vector<char *> &rest = options.rest();
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    if (options.has("--server"))
        server = BenchServer::address(options.text("--server"));
    if (options.has("--kill"))
        return killWhileCorrecting(root, argv[0], 100);
    QList<int> sizes;
    for (const QString &s : options.text("--sizes", QStringLiteral("1000,100000,1000000"))
                                .split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes << s.toInt();

    struct Sized {
        int tickets;
        QString home;
        std::optional<ServerAddress> database;
    };
    std::vector<Sized> stores;
    for (const int n : sizes) {
        Sized s{n, {}, {}};
        if (server) {
            s.database = BenchServer::sibling(*server, QString::number(n));
            BenchServer::prepare(*s.database, n);
            s.home = BenchServer::homeFor(root, *s.database);
        } else {
            std::printf("preparing a store of %d tickets below %s ...\n", n, qPrintable(root));
            s.home = BenchStore::prepare(root, n);
        }
        stores.push_back(s);
    }
    if (options.has("--wire")) {
        if (!server) {
            std::fprintf(stderr, "--wire counts the exchanges with a server: give --server URL\n");
            return 2;
        }
        return wire(root, *stores.back().database);
    }

    BenchReport::Pairs pairs(server ? "libpq, no values" : "sqlite, no values");
    for (const Sized &s : stores) {
        const std::string size = std::to_string(s.tickets) + " stored";
        const std::string where = server ? "server, " : "";
        if (server) {
            pairs.add(
                "correct a typo, " + where + size, [s](benchmark::State &st) { correctTypo(st, s.home); },
                [s](benchmark::State &st) { rawServerCorrection(st, s.home, *s.database); }, 50);
            pairs.add(
                "record a print, " + where + size,
                [s](benchmark::State &st) { recordPrint(st, s.home, s.tickets); },
                [s](benchmark::State &st) { rawServerCorrection(st, s.home, *s.database); }, 50);
        } else {
            pairs.add(
                "correct a typo, " + size, [s](benchmark::State &st) { correctTypo(st, s.home); },
                [s](benchmark::State &st) { rawCorrection(st, s.home); }, 50);
            pairs.add(
                "record a print, " + size, [s](benchmark::State &st) { recordPrint(st, s.home, s.tickets); },
                [s](benchmark::State &st) { rawCorrection(st, s.home); }, 50);
        }
    }
    const int rc = pairs.run(rest);
    std::printf("%s\n", BenchStore::countingReport().c_str());
    return rc;
}
