// Saving a new ticket (存档) as a clerk does it: 新增, the boxes typed at the
// clerk's pace with 连此车累计砼量 left to the program (it proposes the
// running total as the pour's boxes are typed and takes it again when it
// saves), then 存档, which alone is timed; against the SQLite library writing
// the same two rows in one transaction on the same file, and apart against
// the same numbered after the highest number under the lock, as the program
// numbers them; at 1,000, 100,000 and 1,000,000 stored tickets (--sizes).
// The saves go to a busy production date holding 5,000 tickets (--day; at
// most half the store). The uses a save leaves to be counted are counted
// before the next one, as the next keystroke in a box that offers values
// does, and timed apart. With --server, on PostgreSQL databases of those
// sizes beside the one named (URL's database with "_1000", "_100000", ...
// after it, created and filled when missing), against libpq.
// With --concurrent N: N programs saving --saves tickets each at once, each
// ticket typed as a clerk types it (the offered values asked, untimed) and
// saved, each save's latency (p50, p99, maximum) next to N programs of the
// reference numbering their tickets under the same lock; with --back-to-back
// the programs save without typing in between. The numbers, running totals
// and offered values are checked afterwards.
// With --kill: a saving program killed (SIGKILL) 100 times.
// With --wire (and --server): the exchanges with the server and the bytes of
// each of a few saves, counted by a relay on the loopback.
//
//   bench_save [--root DIR] [--sizes N,N,...] [--day N] [--server URL] [benchmark options]
//   bench_save --concurrent N [--saves M] [--back-to-back] [--root DIR] [--server URL]
//   bench_save --kill [--root DIR] [--server URL]
//   bench_save --wire --server URL [--sizes N]
//
// URL is postgresql://USER@HOST:PORT/DATABASE of a database for the
// benchmarks alone ("bench" in its name); the password comes from PGPASSWORD
// or ~/.pgpass.
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchServer.h"
#include "BenchStore.h"
#include "BenchWire.h"
#include "store/DeliveryVolume.h"
#include "store/StoreSchema.h"
#include "store/StoreSetting.h"
#include "tickets/TicketForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

std::optional<ServerAddress> server;

QDate busyDay() {
    return QDate::fromString(QString::fromStdString(BenchStore::busyDate()), QStringLiteral("yyyyMMdd"));
}

// A ticket window that types a ticket and saves it; questions answered No.
struct Saver {
    TicketForm form{BenchStore::store().data(), BenchStore::user()};
    int refused = 0;    // saves that found their number taken or the store busy, and were repeated
    bool offers = true; // the boxes ask for their offered values as they are typed

    QString lastWarning; // what the last refused save said

    Saver() {
        form.setPresenter([this](const MsgBox::Shown &m) {
            if (m.icon == MsgBox::Icon::Warning)
                lastWarning = m.text;
            return MsgBox::Answer::No;
        });
        form.load();
    }
    // 新增 and the typing, at the clerk's pace: every box but the running
    // total, which the program proposes as the pour's boxes are typed; a
    // box that offers stored values asks for them once, as the window does
    // while the clerk types in it.
    void type(int i) {
        form.addNew();
        form.setDate(busyDay());
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        form.setText(1, QStringLiteral("杭州某某混凝土有限公司"));
        for (int c = 0; c < 23; ++c) {
            const int box = 2 + c;
            if (TicketFields::OfBox(box).total == TicketField::Total::Sum) // proposed by the program
                continue;
            const QString text = QString::fromStdString(texts[c]);
            form.setText(box, text);
            if (offers && TicketStore::OffersValues(box))
                form.offers(box, text);
        }
    }
    // 存档, again while it was refused, as a clerk would press it again.
    void save() {
        form.save();
        for (int tries = 0; form.adding(); ++tries) {
            if (tries == 100)
                throw std::runtime_error("a ticket could not be saved in 100 tries: " +
                                         lastWarning.toStdString());
            ++refused;
            form.save();
        }
    }
};

void programSave(benchmark::State &state, const QString &home) {
    BenchStore::openHome(home);
    Saver saver;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        saver.offers = false; // the uses left counted apart, timed
        saver.type(i++);
        BenchStore::countLeftUses(BenchStore::store().data()); // as the first keystroke does
        state.ResumeTiming();
        saver.save();
    }
    BenchStore::store().release();
}

const char *const rawHeadSql =
    "insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) values (?, ?, ?, ?, ?)";
const char *const rawBodySql =
    "insert into TranSub (SBNO, SBDate, SBTime, FactId, hnid, slkl, snzl, tld, tjj, lfm, sgdw, "
    "gdmc, sgbw, jbl, ch, jzfs, rq, pbdh, ljtl, fcsj, xhsj, czy, jdy, ddsj, xwsj, jsy, qm) values "
    "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The reference's two rows of a ticket through the SQLite library, in one transaction.
struct RawSqlite {
    sqlite3 *db;
    sqlite3_stmt *head = nullptr, *body = nullptr, *last = nullptr;
    explicit RawSqlite(const QString &home) : db(BenchStore::openRaw(home)) {
        sqlite3_prepare_v2(db, rawHeadSql, -1, &head, nullptr);
        sqlite3_prepare_v2(db, rawBodySql, -1, &body, nullptr);
        sqlite3_prepare_v2(db, "select SBNO from TranMain where SBNO is not null order by SBNO desc limit 1",
                           -1, &last, nullptr);
    }
    ~RawSqlite() {
        sqlite3_finalize(head);
        sqlite3_finalize(body);
        sqlite3_finalize(last);
        sqlite3_close(db);
    }
    bool step(sqlite3_stmt *st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }
    // With no number given, the next one is taken under the write lock.
    bool save(std::string no, int i, const char *maker = "admin") {
        const std::string date = BenchStore::busyDate(), stamp = "2026-12-15 09:30:00",
                          company = "杭州某某混凝土有限公司";
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        if (no.empty()) {
            const bool found = sqlite3_step(last) == SQLITE_ROW;
            const long long n =
                found ? std::atoll(reinterpret_cast<const char *>(sqlite3_column_text(last, 0))) : 0;
            sqlite3_reset(last);
            no = BenchStore::number(static_cast<int>(n));
        }
        const char *headValues[] = {no.c_str(), date.c_str(), company.c_str(), stamp.c_str(), maker};
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_text(head, c + 1, headValues[c], -1, SQLITE_TRANSIENT);
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        const char *bodyHead[] = {no.c_str(), date.c_str(), stamp.c_str(), company.c_str()};
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_text(body, c + 1, bodyHead[c], -1, SQLITE_TRANSIENT);
        for (int c = 0; c < 23; ++c)
            sqlite3_bind_text(body, 5 + c, texts[c].c_str(), -1, SQLITE_TRANSIENT);
        const bool ok = step(head) && step(body);
        sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }
};

void rawSave(benchmark::State &state, const QString &home) {
    RawSqlite raw(home);
    int i = 0;
    for (auto _ : state) {
        const std::string no = "R" + std::to_string(i) + "-" + std::to_string(state.iterations()) + "-" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(&state));
        raw.save(no, i++);
    }
    // The reference's rows are not tickets of the program: remove them again.
    sqlite3_exec(raw.db,
                 "delete from TranSub where SBNO like 'R%'; delete from TranMain where SBNO like 'R%'",
                 nullptr, nullptr, nullptr);
}

// The reference numbering its tickets as the program does, under the
// write lock after the highest number; its tickets are removed again.
void rawNumberedSave(benchmark::State &state, const QString &home) {
    RawSqlite raw(home);
    int i = 0;
    for (auto _ : state) {
        if (!raw.save({}, i++, "bench reference"))
            state.SkipWithError("the reference's save failed");
    }
    sqlite3_exec(
        raw.db,
        "delete from TranSub where SBNO in (select SBNO from TranMain where Maker = 'bench reference');"
        " delete from TranMain where Maker = 'bench reference'",
        nullptr, nullptr, nullptr);
}

// The same two rows through libpq, prepared once, in one transaction.
struct RawServer {
    PGconn *db;
    explicit RawServer(const ServerAddress &a) : db(BenchServer::openRaw(a)) {
        auto numbered = [](const char *sql) {
            std::string s;
            int n = 0;
            for (const char *c = sql; *c; ++c)
                s += *c == '?' ? "$" + std::to_string(++n) : std::string(1, *c);
            return s;
        };
        PQclear(PQprepare(db, "head", numbered(rawHeadSql).c_str(), 0, nullptr));
        PQclear(PQprepare(db, "body", numbered(rawBodySql).c_str(), 0, nullptr));
        PQclear(PQprepare(db, "lock", "select pg_advisory_xact_lock(1450144364, hashtext('number:TranMain'))",
                          0, nullptr));
        PQclear(PQprepare(db, "last",
                          "select SBNO from TranMain where SBNO is not null order by SBNO desc limit 1", 0,
                          nullptr));
    }
    ~RawServer() { PQfinish(db); }
    bool run(const char *name, int n, const char *const *values, std::string *first = nullptr) {
        PGresult *r = PQexecPrepared(db, name, n, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (first && ok && PQntuples(r) > 0)
            *first = PQgetvalue(r, 0, 0);
        PQclear(r);
        return ok;
    }
    // With no number given, the next one is taken under the program's numbering lock.
    bool save(std::string no, int i, const char *maker = "admin") {
        const std::string date = BenchStore::busyDate(), stamp = "2026-12-15 09:30:00",
                          company = "杭州某某混凝土有限公司";
        BenchServer::exec(db, "BEGIN");
        bool ok = true;
        if (no.empty()) {
            std::string lastNo = "0";
            ok = run("lock", 0, nullptr) && run("last", 0, nullptr, &lastNo);
            no = BenchStore::number(std::atoi(lastNo.c_str()));
        }
        const char *headValues[] = {no.c_str(), date.c_str(), company.c_str(), stamp.c_str(), maker};
        ok = ok && run("head", 5, headValues);
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        std::vector<const char *> bodyValues{no.c_str(), date.c_str(), stamp.c_str(), company.c_str()};
        for (const std::string &t : texts)
            bodyValues.push_back(t.c_str());
        ok = ok && run("body", 27, bodyValues.data());
        BenchServer::exec(db, ok ? "COMMIT" : "ROLLBACK");
        return ok;
    }
};

void rawServerSave(benchmark::State &state, const ServerAddress &a) {
    RawServer raw(a);
    int i = 0;
    for (auto _ : state) {
        const std::string no = "R" + std::to_string(i) + "-" +
                               std::to_string(QCoreApplication::applicationPid()) + "-" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(&state));
        if (!raw.save(no, i++))
            state.SkipWithError("the reference's save failed");
    }
    // The reference's rows are not tickets of the program: remove them again.
    BenchServer::exec(raw.db, "delete from TranSub where SBNO like 'R%'");
    BenchServer::exec(raw.db, "delete from TranMain where SBNO like 'R%'");
}

// The same numbered under the program's numbering lock after the highest
// number; its tickets are removed again.
void rawServerNumberedSave(benchmark::State &state, const ServerAddress &a) {
    RawServer raw(a);
    int i = 0;
    for (auto _ : state) {
        if (!raw.save({}, i++, "bench reference"))
            state.SkipWithError("the reference's save failed");
    }
    BenchServer::exec(raw.db, "delete from TranSub where SBNO in (select SBNO from TranMain where Maker = "
                              "'bench reference')");
    BenchServer::exec(raw.db, "delete from TranMain where Maker = 'bench reference'");
}

// A saving program of --concurrent and --kill: COUNT saves from ticket
// FIRST on, beginning at START (ms since the epoch), typing as a clerk (the
// offered values asked) or not; each save's latency on a line of its own
// ("us N"), the typing's ("ty N"), then "refused started ended".
int saverProcess(const QString &home, int count, qint64 startAt, int first, bool typing) {
    if (!BenchStore::openHome(home))
        return 1;
    Saver saver;
    saver.offers = typing;
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::msleep(1);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer took;
    for (int i = 0; i < count; ++i) {
        took.start();
        saver.type(first + i);
        std::printf("ty %lld\n", static_cast<long long>(took.nsecsElapsed() / 1000));
        took.start();
        saver.save();
        std::printf("us %lld\n", static_cast<long long>(took.nsecsElapsed() / 1000));
    }
    std::printf("%d %lld %lld\n", saver.refused, started, QDateTime::currentMSecsSinceEpoch());
    BenchStore::store().release();
    return 0;
}

// The reference's saving program: the same rows numbered under the same
// lock, without the offered values or the running total.
int rawSaverProcess(const QString &where, int count, qint64 startAt, int first) {
    std::optional<RawSqlite> embedded;
    std::optional<RawServer> onServer;
    if (where.startsWith(QLatin1String("postgresql:")))
        onServer.emplace(BenchServer::address(where));
    else
        embedded.emplace(where);
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::msleep(1);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer took;
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        took.start();
        while (!(onServer ? onServer->save({}, first + i) : embedded->save({}, first + i)))
            ++refused;
        std::printf("us %lld\n", static_cast<long long>(took.nsecsElapsed() / 1000));
    }
    std::printf("%d %lld %lld\n", refused, started, QDateTime::currentMSecsSinceEpoch());
    return 0;
}

// A home for the runs that number from 1: a new embedded store, or a
// server's database of its own emptied of tickets.
QString freshHome(const QString &root, const QString &name) {
    const QString home = root + QLatin1Char('/') + name;
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/rpt"));
    if (server) {
        const ServerAddress a = BenchServer::sibling(*server, name);
        BenchServer::removeTickets(a);
        return BenchServer::homeFor(root, a);
    }
    StoreSchema::createStore(home + QStringLiteral("/rpt/ERP.MDB"));
    return home;
}

// The pour of a ticket as the running total takes it: date and the three
// boxes without blanks at either end.
QString pourOf(const RowStream &r) {
    QStringList key{r.text(1)};
    for (int c = 2; c <= 4; ++c) {
        QString t = r.text(c);
        while (!t.isEmpty() && (t.front() == QLatin1Char(' ') || t.front() == QChar(0x3000)))
            t.remove(0, 1);
        while (!t.isEmpty() && (t.back() == QLatin1Char(' ') || t.back() == QChar(0x3000)))
            t.chop(1);
        key << t;
    }
    return key.join(QChar(0x1f));
}

// What the store holds: every ticket whole (one head, one body), the
// numbers 1 to n without a gap; with totals, each running total the sum of
// its pour's volumes up to it in number order; and the offered values those
// of a rebuild. Printed; true when it is so.
bool checkTickets(const QString &home, int expected, bool totals) {
    BenchStore::openHome(home);
    const Connection &conn = BenchStore::store().data();
    const int heads =
        conn.open(QStringLiteral("select count(*) as n from TranMain")).value(QStringLiteral("n")).toInt();
    const RecordSet numbers = conn.open(
        QStringLiteral("select min(SBNO) as lo, max(SBNO) as hi, count(distinct SBNO) as n from TranMain"));
    const int withOneBody =
        conn.open(QStringLiteral("select m.SBNO from TranMain m where (select count(*) from "
                                 "TranSub s where s.SBNO = m.SBNO) = 1"))
            .recordCount();
    const int bodiesWithoutHead =
        conn.open(QStringLiteral("select s.SBNO from TranSub s where not exists (select 1 from TranMain m "
                                 "where m.SBNO = s.SBNO)"))
            .recordCount();
    const QString hi = numbers.value(QStringLiteral("hi")).toString();
    const bool gapless =
        heads == 0 || (numbers.value(QStringLiteral("lo")).toString() == QLatin1String("00000001") &&
                       hi.toInt() == heads && numbers.value(QStringLiteral("n")).toInt() == heads);
    std::printf("%s: %d tickets, %d distinct numbers %s to %s (%s), %d with exactly one body, %d bodies "
                "without a head\n",
                qPrintable(conn.storeName()), heads, numbers.value(QStringLiteral("n")).toInt(),
                qPrintable(numbers.value(QStringLiteral("lo")).toString()), qPrintable(hi),
                gapless ? "no gap" : "GAPS", withOneBody, bodiesWithoutHead);
    int wrongTotals = 0;
    if (totals) {
        QHash<QString, double> running;
        RowStream rows = conn.stream(
            QStringLiteral("select s.SBNO, m.SBDate, s.sgdw, s.gdmc, s.sgbw, s.lfm, s.ljtl from TranMain m "
                           "join TranSub s on s.SBNO = m.SBNO order by s.SBNO"));
        while (rows.next()) {
            double &sum = running[pourOf(rows)];
            sum += DeliveryVolume::Value(rows.text(5)).value_or(0);
            if (rows.text(6) != DeliveryVolume::Text(sum))
                ++wrongTotals;
        }
        std::printf("running totals: %d not the sum of the pour's volumes up to the ticket\n", wrongTotals);
    }
    const bool values = !totals || BenchStore::derivedTablesMatchRebuild(conn);
    BenchStore::store().release();
    return gapless && withOneBody == heads && bodiesWithoutHead == 0 && (expected < 0 || heads == expected) &&
           wrongTotals == 0 && values;
}

struct Round {
    std::vector<qint64> latenciesUs;
    std::vector<qint64> typingUs;
    int refused = 0;
    bool ok = true;
    qint64 firstStart = std::numeric_limits<qint64>::max(), lastStart = 0,
           firstEnd = std::numeric_limits<qint64>::max(), lastEnd = 0;
};

// N saving programs started together, each with its share of the tickets.
Round runSavers(const char *self, const QString &mode, const QString &where, int programs, int saves,
                bool typing) {
    QList<QProcess *> savers;
    const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 2000 + 100 * programs);
    for (int p = 0; p < programs; ++p) {
        auto *saver = new QProcess;
        saver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver->start(QString::fromLocal8Bit(self),
                     {mode, where, QString::number(saves), startAt, QString::number(p * saves),
                      typing ? QStringLiteral("1") : QStringLiteral("0")});
        savers << saver;
    }
    Round r;
    for (QProcess *saver : savers) {
        r.ok = saver->waitForFinished(1800000) && saver->exitCode() == 0 && r.ok;
        const QList<QByteArray> lines = saver->readAllStandardOutput().trimmed().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("us "))
                r.latenciesUs.push_back(line.mid(3).toLongLong());
            if (line.startsWith("ty "))
                r.typingUs.push_back(line.mid(3).toLongLong());
        }
        const QList<QByteArray> report = lines.value(lines.size() - 1).split(' ');
        r.refused += report.value(0).toInt();
        const qint64 started = report.value(1).toLongLong(), ended = report.value(2).toLongLong();
        r.firstStart = std::min(r.firstStart, started);
        r.lastStart = std::max(r.lastStart, started);
        r.firstEnd = std::min(r.firstEnd, ended);
        r.lastEnd = std::max(r.lastEnd, ended);
        delete saver;
    }
    std::sort(r.latenciesUs.begin(), r.latenciesUs.end());
    std::sort(r.typingUs.begin(), r.typingUs.end());
    return r;
}

double percentileMs(const std::vector<qint64> &sorted, double p) {
    if (sorted.empty())
        return 0;
    const size_t at =
        std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[at]) / 1000.0;
}

void printRound(const char *who, const Round &r) {
    const double seconds = static_cast<double>(std::max<qint64>(1, r.lastEnd - r.firstStart)) / 1000.0;
    std::printf("%-10s p50 %8.2f ms  p99 %8.2f ms  max %8.2f ms  %7.0f saves/s  (%zu saves, %d repeated; "
                "all saving at once for %lld ms)\n",
                who, percentileMs(r.latenciesUs, 0.5), percentileMs(r.latenciesUs, 0.99),
                r.latenciesUs.empty() ? 0.0 : static_cast<double>(r.latenciesUs.back()) / 1000.0,
                static_cast<double>(r.latenciesUs.size()) / seconds, r.latenciesUs.size(), r.refused,
                std::max<qint64>(0, r.firstEnd - r.lastStart));
}

int concurrent(const QString &root, const char *self, int programs, int saves, bool typing) {
    const QString home = freshHome(root, QStringLiteral("concurrent"));
    const Round program = runSavers(self, QStringLiteral("--saver"), home, programs, saves, typing);
    const QString rawHome = freshHome(root, QStringLiteral("concurrent_reference"));
    const QString rawWhere =
        server ? BenchServer::sibling(*server, QStringLiteral("concurrent_reference")).url() : rawHome;
    const Round reference = runSavers(self, QStringLiteral("--raw-saver"), rawWhere, programs, saves, false);
    std::printf("\n%d programs x %d saves each, the running total left to the program, %s; reference: %s "
                "numbering the same rows under the same lock (load %s)\n",
                programs, saves,
                typing ? "each ticket typed with its offered values asked before 存档"
                       : "saved back to back (no typing in between)",
                server ? "libpq" : "sqlite", BenchReport::load().c_str());
    printRound("program", program);
    if (typing)
        std::printf(
            "typing     p50 %8.2f ms  p99 %8.2f ms  (a ticket's boxes typed, 14 asking for their offered "
            "values; not timed in the saves)\n",
            percentileMs(program.typingUs, 0.5), percentileMs(program.typingUs, 0.99));
    printRound(server ? "libpq" : "sqlite", reference);
    if (!program.latenciesUs.empty() && !reference.latenciesUs.empty())
        std::printf("ratio      p50 %8.2f     p99 %8.2f     max %8.2f\n",
                    percentileMs(program.latenciesUs, 0.5) / percentileMs(reference.latenciesUs, 0.5),
                    percentileMs(program.latenciesUs, 0.99) / percentileMs(reference.latenciesUs, 0.99),
                    static_cast<double>(program.latenciesUs.back()) /
                        static_cast<double>(reference.latenciesUs.back()));
    const bool ok = checkTickets(home, programs * saves, true);
    const bool rawOk = checkTickets(rawHome, programs * saves, false);
    return ok && rawOk && program.ok && reference.ok ? 0 : 1;
}

// A saving program killed while it saves, again and again: every ticket
// stands whole or is not there, the numbers have no gap, the running totals
// add up and the offered values are those of the tickets.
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
                    {QStringLiteral("--saver"), home, QStringLiteral("100000000"), QStringLiteral("0"),
                     QString::number(before), QStringLiteral("1")});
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
    return checkTickets(home, -1, true) ? 0 : 1;
}

QList<int> sizesOf(const QString &text) {
    QList<int> sizes;
    for (const QString &s : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes << s.toInt();
    return sizes;
}

// The exchanges with the server and the bytes of a few saves, after a first
// that prepares the statements.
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
    Saver saver;
    std::printf("one save (存档, the running total left to the program) on %s, counted on the wire:\n",
                qPrintable(a.url()));
    for (int i = 0; i < 6; ++i) {
        saver.type(i);
        relay.reset();
        saver.save();
        const WireCount::Totals t = relay.totals();
        std::printf("  save %d%s: %lld exchanges, %lld bytes sent, %lld received\n", i + 1,
                    i == 0 ? " (prepares its statements)" : "", static_cast<long long>(t.exchanges),
                    static_cast<long long>(t.sent), static_cast<long long>(t.received));
    }
    BenchStore::store().release();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // A saving program started by --concurrent or --kill: --saver HOME COUNT START FIRST TYPING.
    // Never the benchmarks themselves, with the defaults, in place of a saving program.
    if (argc > 1 && (std::string(argv[1]) == "--saver" || std::string(argv[1]) == "--raw-saver") &&
        argc != 7) {
        std::fprintf(stderr, "%s: a saving program takes HOME COUNT START FIRST TYPING\n", argv[1]);
        return 2;
    }
    if (argc == 7 && std::string(argv[1]) == "--saver")
        return saverProcess(QString::fromLocal8Bit(argv[2]), std::stoi(argv[3]), std::stoll(argv[4]),
                            std::stoi(argv[5]), std::string(argv[6]) == "1");
    if (argc == 7 && std::string(argv[1]) == "--raw-saver")
        return rawSaverProcess(QString::fromLocal8Bit(argv[2]), std::stoi(argv[3]), std::stoll(argv[4]),
                               std::stoi(argv[5]));
    BenchOptions options(argc, argv, {"--root", "--sizes", "--day", "--server", "--concurrent", "--saves"},
                         {"--kill", "--wire", "--back-to-back"});
    std::vector<char *> &rest = options.rest();
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    const QList<int> sizes = sizesOf(options.text("--sizes", QStringLiteral("1000,100000,1000000")));
    const int day = options.number("--day", 5000);
    if (options.has("--server"))
        server = BenchServer::address(options.text("--server"));
    if (options.has("--concurrent"))
        return concurrent(root, argv[0], options.number("--concurrent", 4), options.number("--saves", 100),
                          !options.has("--back-to-back"));
    if (options.has("--kill"))
        return killWhileSaving(root, argv[0], 100);

    // The stores of each size, each with its busy day.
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
            BenchServer::fillDay(*s.database, std::min(day, n / 2));
            s.home = BenchServer::homeFor(root, *s.database);
        } else {
            std::printf("preparing a store of %d tickets below %s ...\n", n, qPrintable(root));
            s.home = BenchStore::prepare(root, n);
            BenchStore::fillDay(s.home, std::min(day, n / 2));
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
    for (const Sized &s : stores) {
        BenchStore::openHome(s.home);
        const BenchStore::Held h = BenchStore::held(BenchStore::store().data());
        BenchStore::store().release();
        std::printf("%s: %d tickets, %d of them on %s, the day the saves go to\n",
                    qPrintable(s.database ? s.database->url() : s.home), h.tickets, h.onBusyDay,
                    BenchStore::busyDate().c_str());
    }
    BenchReport::Pairs pairs(server ? "libpq" : "sqlite");
    for (const Sized &s : stores) {
        const std::string name = std::string("save a new ticket, ") + (server ? "server, " : "") +
                                 std::to_string(s.tickets) + " stored";
        // Against the two rows alone, and against them numbered as the
        // program numbers them.
        const std::string numbered = name + ", numbered";
        if (server) {
            pairs.add(
                name, [s](benchmark::State &st) { programSave(st, s.home); },
                [s](benchmark::State &st) { rawServerSave(st, *s.database); }, 200);
            pairs.add(
                numbered, [s](benchmark::State &st) { programSave(st, s.home); },
                [s](benchmark::State &st) { rawServerNumberedSave(st, *s.database); }, 200);
        } else {
            pairs.add(
                name, [s](benchmark::State &st) { programSave(st, s.home); },
                [s](benchmark::State &st) { rawSave(st, s.home); }, 50);
            pairs.add(
                numbered, [s](benchmark::State &st) { programSave(st, s.home); },
                [s](benchmark::State &st) { rawNumberedSave(st, s.home); }, 50);
        }
    }
    const int rc = pairs.run(rest);
    std::printf("%s\n", BenchStore::countingReport().c_str());
    return rc;
}
