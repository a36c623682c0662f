// Saving a new ticket (存档), against the SQLite library writing the same two
// rows in one transaction on the same file; at 1,000 and at 1,000,000 stored
// tickets. With --server, on a PostgreSQL database at 1,000,000 tickets,
// against libpq writing the same two rows in one transaction.
// With --concurrent: four programs saving 250 tickets each at once.
// With --kill: a saving program killed (SIGKILL) 100 times.
//
//   bench_save [--root DIR] [--large N] [--server URL] [benchmark options]
//   bench_save --concurrent [--root DIR] [--server URL]
//   bench_save --kill [--root DIR] [--server URL]
//
// URL is postgresql://USER@HOST:PORT/DATABASE of a database for the
// benchmarks alone ("bench" in its name); the password comes from PGPASSWORD
// or ~/.pgpass.
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchServer.h"
#include "BenchStore.h"
#include "store/StoreSchema.h"
#include "tickets/TicketForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

QString smallHome, largeHome;
std::optional<ServerAddress> server;

// A ticket window that types a ticket and saves it; questions answered No.
struct Saver {
    TicketForm form{BenchStore::store().data(), BenchStore::user()};
    int refused = 0; // saves that found their number taken or the store busy, and were repeated

    Saver() {
        form.setPresenter([](const MsgBox::Shown &) { return MsgBox::Answer::No; });
        form.load();
    }
    // 新增, typing and 存档. With a benchmark state, only 存档 is timed: 新增
    // and the typing come before it, at the clerk's pace.
    void save(int i, benchmark::State *timed = nullptr) {
        if (timed)
            timed->PauseTiming();
        form.addNew();
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        form.setText(1, QStringLiteral("杭州某某混凝土有限公司"));
        for (int c = 0; c < 23; ++c)
            form.setText(2 + c, QString::fromStdString(texts[c]));
        if (timed)
            timed->ResumeTiming();
        form.save();
        for (int tries = 0; form.adding(); ++tries) { // not saved: press 存档 again, as a clerk would
            if (tries == 100)
                throw std::runtime_error("a ticket could not be saved in 100 tries");
            ++refused;
            form.save();
        }
    }
};

void programSave(benchmark::State &state, const QString &home) {
    BenchStore::openHome(home);
    Saver saver;
    int i = 0;
    for (auto _ : state)
        saver.save(i++, &state);
    BenchStore::store().release();
}

void rawSave(benchmark::State &state, const QString &home) {
    sqlite3 *db = BenchStore::openRaw(home);
    sqlite3_stmt *head = nullptr, *body = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) values (?, ?, ?, ?, ?)",
                       -1, &head, nullptr);
    sqlite3_prepare_v2(
        db,
        "insert into TranSub (SBNO, SBDate, SBTime, FactId, hnid, slkl, snzl, tld, tjj, lfm, sgdw, "
        "gdmc, sgbw, jbl, ch, jzfs, rq, pbdh, ljtl, fcsj, xhsj, czy, jdy, ddsj, xwsj, jsy, qm) values "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &body, nullptr);
    int i = 0;
    for (auto _ : state) {
        const std::string no = "R" + std::to_string(state.iterations()) + "-" + std::to_string(i++) + "-" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(&state));
        const std::string date = "20261215", stamp = "2026-12-15 09:30:00",
                          company = "杭州某某混凝土有限公司";
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const char *headValues[] = {no.c_str(), date.c_str(), company.c_str(), stamp.c_str(), "admin"};
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_text(head, c + 1, headValues[c], -1, SQLITE_TRANSIENT);
        sqlite3_step(head);
        sqlite3_reset(head);
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        const char *bodyHead[] = {no.c_str(), date.c_str(), stamp.c_str(), company.c_str()};
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_text(body, c + 1, bodyHead[c], -1, SQLITE_TRANSIENT);
        for (int c = 0; c < 23; ++c)
            sqlite3_bind_text(body, 5 + c, texts[c].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(body);
        sqlite3_reset(body);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(head);
    sqlite3_finalize(body);
    // The reference's rows are not tickets of the program: remove them again.
    sqlite3_exec(db, "delete from TranSub where SBNO like 'R%'; delete from TranMain where SBNO like 'R%'",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The reference on the server: the same two rows through libpq, prepared
// once, in one transaction.
void rawServerSave(benchmark::State &state) {
    PGconn *db = BenchServer::openRaw(*server);
    const char *headSql =
        "insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) values ($1, $2, $3, $4, $5)";
    const char *bodySql =
        "insert into TranSub (SBNO, SBDate, SBTime, FactId, hnid, slkl, snzl, tld, tjj, lfm, sgdw, "
        "gdmc, sgbw, jbl, ch, jzfs, rq, pbdh, ljtl, fcsj, xhsj, czy, jdy, ddsj, xwsj, jsy, qm) values "
        "($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, "
        "$22, "
        "$23, $24, $25, $26, $27)";
    PQclear(PQprepare(db, "head", headSql, 0, nullptr));
    PQclear(PQprepare(db, "body", bodySql, 0, nullptr));
    int i = 0;
    for (auto _ : state) {
        const std::string no = "R" + std::to_string(i++) + "-" +
                               std::to_string(QCoreApplication::applicationPid()) + "-" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(&state));
        const std::string date = "20261215", stamp = "2026-12-15 09:30:00",
                          company = "杭州某某混凝土有限公司";
        BenchServer::exec(db, "BEGIN");
        const char *headValues[] = {no.c_str(), date.c_str(), company.c_str(), stamp.c_str(), "admin"};
        PGresult *r = PQexecPrepared(db, "head", 5, headValues, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(r));
        PQclear(r);
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        std::vector<const char *> bodyValues{no.c_str(), date.c_str(), stamp.c_str(), company.c_str()};
        for (const std::string &t : texts)
            bodyValues.push_back(t.c_str());
        r = PQexecPrepared(db, "body", 27, bodyValues.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(r));
        PQclear(r);
        BenchServer::exec(db, "COMMIT");
    }
    // The reference's rows are not tickets of the program: remove them again.
    BenchServer::exec(db, "delete from TranSub where SBNO like 'R%'");
    BenchServer::exec(db, "delete from TranMain where SBNO like 'R%'");
    PQfinish(db);
}

int saverProcess(const QString &home, int count, qint64 startAt) {
    if (!BenchStore::openHome(home))
        return 1;
    Saver saver;
    // All programs begin together, once each has started up.
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::msleep(1);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < count; ++i)
        saver.save(i);
    std::printf("%d %lld %lld\n", saver.refused, started, QDateTime::currentMSecsSinceEpoch());
    BenchStore::store().release();
    return 0;
}

// A home for the runs that number from 1: a new embedded store, or the
// server's database emptied of tickets.
QString freshHome(const QString &root, const QString &name) {
    const QString home = root + QLatin1Char('/') + name;
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/rpt"));
    if (server) {
        BenchServer::removeTickets(*server);
        return BenchServer::homeFor(home, *server);
    }
    StoreSchema::createStore(home + QStringLiteral("/rpt/ERP.MDB"));
    return home;
}

// What the store holds: every ticket whole (one head, one body) and the
// numbers 1 to n without a gap. Printed; true when it is so.
bool checkTickets(const QString &home, int expected) {
    BenchStore::openHome(home);
    const int heads = BenchStore::store().data().open(QStringLiteral("select * from TranMain")).recordCount();
    const RecordSet numbers = BenchStore::store().data().open(
        QStringLiteral("select min(SBNO) as lo, max(SBNO) as hi, count(distinct SBNO) as n from TranMain"));
    const int withOneBody =
        BenchStore::store()
            .data()
            .open(QStringLiteral("select m.SBNO from TranMain m where (select count(*) from "
                                 "TranSub s where s.SBNO = m.SBNO) = 1"))
            .recordCount();
    const int bodiesWithoutHead =
        BenchStore::store()
            .data()
            .open(QStringLiteral("select s.SBNO from TranSub s where not exists (select 1 from TranMain m "
                                 "where m.SBNO = s.SBNO)"))
            .recordCount();
    const QString hi = numbers.value(QStringLiteral("hi")).toString();
    const bool gapless =
        heads == 0 || (numbers.value(QStringLiteral("lo")).toString() == QLatin1String("00000001") &&
                       hi.toInt() == heads && numbers.value(QStringLiteral("n")).toInt() == heads);
    std::printf("%s: %d tickets, %d distinct numbers %s to %s (%s), %d with exactly one body, %d bodies "
                "without a head\n",
                qPrintable(BenchStore::store().data().storeName()), heads,
                numbers.value(QStringLiteral("n")).toInt(),
                qPrintable(numbers.value(QStringLiteral("lo")).toString()), qPrintable(hi),
                gapless ? "no gap" : "GAPS", withOneBody, bodiesWithoutHead);
    BenchStore::store().release();
    return gapless && withOneBody == heads && bodiesWithoutHead == 0 && (expected < 0 || heads == expected);
}

int concurrent(const QString &root, const char *self) {
    const QString home = freshHome(root, QStringLiteral("concurrent"));
    QList<QProcess *> savers;
    const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 2000);
    for (int p = 0; p < 4; ++p) {
        auto *saver = new QProcess;
        saver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver->start(QString::fromLocal8Bit(self),
                     {QStringLiteral("--saver"), home, QStringLiteral("250"), startAt});
        savers << saver;
    }
    int refused = 0;
    bool ok = true;
    qint64 lastStart = 0, firstEnd = std::numeric_limits<qint64>::max();
    for (QProcess *saver : savers) {
        ok = saver->waitForFinished(600000) && saver->exitCode() == 0 && ok;
        const QList<QByteArray> report = saver->readAllStandardOutput().trimmed().split(' ');
        refused += report.value(0).toInt();
        lastStart = std::max(lastStart, report.value(1).toLongLong());
        firstEnd = std::min(firstEnd, report.value(2).toLongLong());
        delete saver;
    }
    std::printf("the four programs were all saving at once for %lld ms\n",
                std::max<qint64>(0, firstEnd - lastStart));
    std::printf("four programs x 250 saves: %d saves had to be repeated; all programs finished: %s\n",
                refused, ok ? "yes" : "no");
    return checkTickets(home, 1000) && ok && refused == 0 ? 0 : 1;
}

// A saving program killed while it saves, again and again: every ticket
// stands whole or is not there, and the numbers have no gap.
int killWhileSaving(const QString &root, const char *self, int kills) {
    const QString home = freshHome(root, QStringLiteral("kill"));
    BenchStore::openHome(home);
    auto stored = [] {
        return BenchStore::store()
            .data()
            .open(QStringLiteral("select count(*) as n from TranMain"))
            .value(QStringLiteral("n"))
            .toInt();
    };
    auto rollbacks = [] {
        if (BenchStore::store().data().kind() != StoreKind::Server)
            return 0LL;
        return BenchStore::store()
            .data()
            .open(QStringLiteral(
                "select xact_rollback as n from pg_stat_database where datname = current_database()"))
            .value(QStringLiteral("n"))
            .toLongLong();
    };
    const long long rollbacksBefore = rollbacks();
    std::mt19937 random(20261215);
    for (int k = 0; k < kills; ++k) {
        const int before = stored();
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QString::fromLocal8Bit(self),
                    {QStringLiteral("--saver"), home, QStringLiteral("100000000"), QStringLiteral("0")});
        saver.waitForStarted();
        // Killed at a random moment once it is saving.
        while (stored() == before && saver.state() == QProcess::Running)
            QThread::usleep(200);
        QThread::usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        saver.waitForFinished();
    }
    QThread::msleep(500); // the server notices the last connection's end
    const long long rolledBack = rollbacks() - rollbacksBefore;
    BenchStore::store().release();
    std::printf("%d kills of a saving program", kills);
    if (server)
        std::printf("; the server rolled back %lld transactions meanwhile", rolledBack);
    std::printf("\n");
    return checkTickets(home, -1) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // A saving program started by --concurrent or --kill: --saver HOME COUNT START.
    if (argc == 5 && std::string(argv[1]) == "--saver")
        return saverProcess(QString::fromLocal8Bit(argv[2]), std::stoi(argv[3]), std::stoll(argv[4]));
    BenchOptions options(argc, argv, {"--root", "--large", "--server"}, {"--concurrent", "--kill"});
    std::vector<char *> &rest = options.rest();
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    const int large = options.number("--large", 1000000);
    if (options.has("--server"))
        server = BenchServer::address(options.text("--server"));
    if (options.has("--concurrent"))
        return concurrent(root, argv[0]);
    if (options.has("--kill"))
        return killWhileSaving(root, argv[0], 100);
    if (server) {
        BenchServer::prepare(*server, large);
        largeHome = BenchServer::homeFor(root, *server);
        BenchReport::Pairs pairs("libpq");
        pairs.add(
            "save a new ticket, server, " + std::to_string(large) + " stored",
            [](benchmark::State &s) { programSave(s, largeHome); }, rawServerSave, 500);
        return pairs.run(rest);
    }
    std::printf("preparing stores of 1000 and %d tickets below %s ...\n", large, qPrintable(root));
    smallHome = BenchStore::prepare(root, 1000);
    largeHome = BenchStore::prepare(root, large);

    BenchReport::Pairs pairs;
    pairs.add(
        "save a new ticket, 1000 stored", [](benchmark::State &s) { programSave(s, smallHome); },
        [](benchmark::State &s) { rawSave(s, smallHome); }, 50);
    pairs.add(
        "save a new ticket, " + std::to_string(large) + " stored",
        [](benchmark::State &s) { programSave(s, largeHome); },
        [](benchmark::State &s) { rawSave(s, largeHome); }, 50);
    return pairs.run(rest);
}
