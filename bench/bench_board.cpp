// The dispatch board at 1,000,000 tickets and 10,000 orders, 50 of them open
// today (each order 40 trucks):
//  - the board's reading (the open orders with their progress, one
//    statement) against the SQLite library (libpq with --server) running
//    the same statement, and a second way of writing it, on the same store;
//  - the time from a save on one connection to the board's reading on
//    another that holds it, p50 and p99 over --saves saves (1,000): on a
//    PC's own store both for another program's save (SQLite's count of
//    commits, asked every half second) and for the program's own (its
//    commit listener); on a server through the triggers' notices;
//  - with --server, a save with the triggers that notify the boards against
//    the same save without them (blocks of saves, alternating).
// With --concurrent (a server): --programs programs (20) saving --saves
// tickets each (100) while --boards boards (20) listen, against the same
// programs saving without the boards, in the same run (without, with, with,
// without); each save's p50, p99 and maximum.
//
//   bench_board [--root DIR] [--server URL] [--saves N] [benchmark options]
//   bench_board --concurrent --server URL [--programs N] [--boards N] [--saves N]
//
// The embedded store is a copy of the 1,000,000-ticket store of bench_browse
// and the others (ROOT/store-1000000), with the orders added, kept in
// ROOT/board-1000000. URL is postgresql://USER@HOST:PORT/DATABASE of a
// database for the benchmarks alone ("bench" in its name).
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchServer.h"
#include "BenchStore.h"
#include "orders/BoardFeed.h"
#include "orders/Order.h"
#include "orders/OrderStore.h"
#include "store/DeliveryVolume.h"
#include "store/StoreChanges.h"
#include "tickets/TicketStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ticketCount = 1000000;
constexpr int orderCount = 10000;
constexpr int openToday = 50;
constexpr int trucksPerOrder = 40;

QString home;
std::optional<ServerAddress> server;
QString fromDay, toDay; // yesterday and today, yyyymmdd
OrderStore::Query boardQuery;

[[noreturn]] void giveUp(const QString &why) {
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    std::exit(1);
}

void printLoad(const char *when) {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    std::printf("machine load %s: %s (%d cores)\n", when, line.c_str(), QThread::idealThreadCount());
    std::fflush(stdout);
}

QString orderNumber(int k) {
    return QStringLiteral("%1").arg(k, 8, 10, QLatin1Char('0'));
}

// 10,000 orders, ten a day back from today, the last 50 open today and the
// others finished; order k has the tickets (k-1)*40+1 .. k*40.
void fillOrders(const Connection &conn) {
    const int stored =
        conn.open(QStringLiteral("select count(*) as n from PourOrder")).value(QStringLiteral("n")).toInt();
    if (stored >= orderCount)
        return;
    if (stored > 0)
        giveUp(QStringLiteral("%1 holds %2 orders, not none or %3")
                   .arg(conn.storeName())
                   .arg(stored)
                   .arg(orderCount));
    std::printf("adding %d orders and tying %d tickets to them ...\n", orderCount,
                orderCount * trucksPerOrder);
    std::fflush(stdout);
    const QDate today = QDate::currentDate();
    Transaction t(conn);
    int k = 0;
    conn.insertRows(
        QStringLiteral("PourOrder"),
        QStringLiteral("OrderNo ContractNo sgdw gdmc DeliveryPlace sgbw hnid PlannedVolume PlannedDate "
                       "PlannedTime State StateBy StateAt Maker MadeAt")
            .split(QLatin1Char(' ')),
        [&](QVariantList &row) {
            if (k >= orderCount)
                return false;
            ++k;
            const bool open = k > orderCount - openToday;
            const QDate day = open ? today : today.addDays(-1 - (orderCount - openToday - k) / 10);
            row << orderNumber(k) << QStringLiteral("HT-%1").arg(k) << QStringLiteral("城建三公司")
                << QStringLiteral("工地%1").arg(k % 700) << QStringLiteral("东门")
                << QStringLiteral("%1号楼").arg(k % 30) << QStringLiteral("C30")
                << QStringLiteral("%1").arg(open ? 480 + k % 40 : 400)
                << day.toString(QStringLiteral("yyyyMMdd"))
                << QStringLiteral("%1:%2")
                       .arg(6 + k % 14, 2, 10, QLatin1Char('0'))
                       .arg((k * 7) % 60, 2, 10, QLatin1Char('0'))
                << Order::StateText(open ? Order::State::Running : Order::State::Finished)
                << QStringLiteral("admin") << QStringLiteral("2026-01-01 08:00:00") << QStringLiteral("admin")
                << QStringLiteral("2026-01-01 08:00:00");
            return true;
        });
    for (int o = 1; o <= orderCount; ++o)
        conn.execute(QStringLiteral("update TranMain set OrderNo = ? where SBNO between ? and ?"),
                     {orderNumber(o), QString::fromStdString(BenchStore::number((o - 1) * trucksPerOrder)),
                      QString::fromStdString(BenchStore::number(o * trucksPerOrder - 1))});
    t.commit();
}

// The open orders are today's, whatever day the store was made.
void openOrdersToday(const Connection &conn) {
    conn.execute(QStringLiteral("update PourOrder set PlannedDate = ? where State = ?"),
                 {toDay, Order::StateText(Order::State::Running)});
}

QString prepareEmbedded(const QString &root) {
    const QString source = BenchStore::prepare(root, ticketCount);
    const QString board = root + QStringLiteral("/board-1000000");
    const QString done = board + QStringLiteral("/orders-complete");
    if (!QFileInfo::exists(done)) {
        QDir(board).removeRecursively();
        QDir().mkpath(board + QStringLiteral("/rpt"));
        std::printf("copying %s ...\n", qPrintable(source));
        std::fflush(stdout);
        if (!QFile::copy(source + QStringLiteral("/rpt/ERP.MDB"), board + QStringLiteral("/rpt/ERP.MDB")))
            giveUp(QStringLiteral("cannot copy the store of %1").arg(source));
        if (!BenchStore::openHome(board))
            std::exit(1);
        try {
            fillOrders(BenchStore::store().data());
        } catch (const DbError &e) {
            giveUp(e.description());
        }
        BenchStore::store().release();
        QFile(done).open(QIODevice::WriteOnly);
    }
    return board;
}

QString prepareServer(const QString &root) {
    BenchServer::prepare(*server, ticketCount);
    const QString h = BenchServer::homeFor(root, *server);
    if (!BenchStore::openHome(h))
        std::exit(1);
    try {
        fillOrders(BenchStore::store().data());
    } catch (const DbError &e) {
        giveUp(e.description());
    }
    BenchStore::store().release();
    PGconn *raw = BenchServer::openRaw(*server);
    BenchServer::exec(raw, "vacuum analyze PourOrder");
    BenchServer::exec(raw, "vacuum analyze TranMain");
    PQfinish(raw);
    return h;
}

// ---- the board's reading ------------------------------------------------

void programRead(benchmark::State &state) {
    Connection conn(QStringLiteral("BoardConn"));
    BenchStore::store().connector()(conn);
    DeliveryVolume::Install(conn);
    const OrderStore orders(conn);
    for (auto _ : state) {
        const QList<OrderStore::Listed> rows = orders.openOrders(fromDay, toDay);
        if (rows.size() != openToday)
            state.SkipWithError("not the 50 open orders");
        benchmark::DoNotOptimize(rows);
    }
}

// The same rows written another way: the orders joined to their trucks,
// in that order (SQLite's "cross join" keeps it; a server plans it as it likes).
QString otherStatement() {
    QString sql = QStringLiteral(
        "select o.*, VolumeValue(o.PlannedVolume), t.trucks, t.delivered, t.uncounted, t.lastNo, ls.fcsj, "
        "lm.SBDate"
        " from PourOrder o left join (select p.OrderNo as OrderNo, count(*) as trucks,"
        " sum(VolumeValue(s.lfm)) as delivered, count(*) - count(VolumeValue(s.lfm)) as uncounted,"
        " max(m.SBNO) as lastNo from PourOrder p cross join TranMain m"
        " left join TranSub s on s.rowid = (select min(b.rowid) from TranSub b where b.SBNO = m.SBNO)"
        " where m.OrderNo = p.OrderNo and p.PlannedDate between ? and ? and p.State in (?, ?, ?)"
        " group by p.OrderNo) t on t.OrderNo = o.OrderNo"
        " left join TranMain lm on lm.SBNO = t.lastNo"
        " left join TranSub ls on ls.rowid = (select min(b.rowid) from TranSub b where b.SBNO = t.lastNo)"
        " where o.PlannedDate between ? and ? and o.State in (?, ?, ?)"
        " order by o.PlannedDate nulls first, o.PlannedTime nulls first, o.OrderNo");
    if (server)
        sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    return sql;
}

void rawVolumeValue(sqlite3_context *context, int, sqlite3_value **args) {
    if (sqlite3_value_type(args[0]) == SQLITE_INTEGER || sqlite3_value_type(args[0]) == SQLITE_FLOAT) {
        sqlite3_result_double(context, sqlite3_value_double(args[0]));
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    const std::optional<double> v = DeliveryVolume::ValueOfUtf8(text, sqlite3_value_bytes(args[0]));
    if (v)
        sqlite3_result_double(context, *v);
    else
        sqlite3_result_null(context);
}

void sqliteRead(benchmark::State &state, const QString &sql) {
    sqlite3 *db = BenchStore::openRaw(home);
    sqlite3_create_function_v2(db, "VolumeValue", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               rawVolumeValue, nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        giveUp(QString::fromUtf8(sqlite3_errmsg(db)));
    std::vector<QByteArray> params;
    for (const QVariant &v : boardQuery.params)
        params.push_back(v.toString().toUtf8());
    for (auto _ : state) {
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), params[i].constData(), int(params[i].size()), SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        }
        sqlite3_reset(st);
        if (rows != openToday)
            state.SkipWithError("not the 50 open orders");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

QByteArray numbered(const QString &sql) {
    QByteArray out;
    int n = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            out += '$' + QByteArray::number(++n);
        else
            out += QString(c).toUtf8();
    }
    return out;
}

void libpqRead(benchmark::State &state, const QString &sql) {
    PGconn *db = BenchServer::openRaw(*server);
    PGresult *prepared = PQprepare(db, "board", numbered(sql).constData(), 0, nullptr);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
        giveUp(QString::fromUtf8(PQresultErrorMessage(prepared)));
    PQclear(prepared);
    std::vector<QByteArray> params;
    std::vector<const char *> values;
    for (const QVariant &v : boardQuery.params)
        params.push_back(v.toString().toUtf8());
    for (const QByteArray &p : params)
        values.push_back(p.constData());
    for (auto _ : state) {
        PGresult *res = PQexecPrepared(db, "board", int(values.size()), values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_TUPLES_OK || PQntuples(res) != openToday)
            state.SkipWithError("not the 50 open orders");
        for (int r = 0; r < PQntuples(res); ++r)
            for (int c = 0; c < PQnfields(res); ++c)
                benchmark::DoNotOptimize(PQgetvalue(res, r, c));
        PQclear(res);
    }
    PQfinish(db);
}

// ---- from a save to the board -------------------------------------------

// A board of its own: the feed in its own thread, its readings noted here.
struct Board {
    QThread thread;
    BoardFeed *feed;
    std::mutex lock;
    std::condition_variable read;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> readings; // started, done
    std::atomic<int> count{0};

    Board() : feed(new BoardFeed(BenchStore::store().connector())) {
        feed->moveToThread(&thread);
        QObject::connect(
            feed, &BoardFeed::readingDone, feed,
            [this](const BoardFeed::Reading &r) {
                if (!r.read) {
                    std::fprintf(stderr, "board: %s\n", qPrintable(r.failure));
                    return;
                }
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    readings.emplace_back(r.started, Clock::now());
                }
                ++count;
                read.notify_all();
            },
            Qt::DirectConnection);
        QObject::connect(&thread, &QThread::finished, feed, &QObject::deleteLater);
        thread.start();
        QMetaObject::invokeMethod(feed, "setDays", Qt::QueuedConnection, Q_ARG(QString, fromDay),
                                  Q_ARG(QString, toDay));
    }
    ~Board() {
        QMetaObject::invokeMethod(feed, &BoardFeed::stop, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    std::size_t readingCount() {
        const std::lock_guard<std::mutex> hold(lock);
        return readings.size();
    }
    // On a server, where only notices make the board read: how long after
    // `committed` the first reading after the first `before` was done, 0 when
    // it was done before the saving program's commit returned (the notice
    // can reach the board before the answer to COMMIT reaches the saver, so
    // its reading may start before `committed`); -1 when none came.
    double msAfterNotice(std::size_t before, Clock::time_point committed, int timeoutMs) {
        std::unique_lock<std::mutex> hold(lock);
        if (!read.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                           [&] { return readings.size() > before; }))
            return -1;
        return std::max(
            0.0, std::chrono::duration<double, std::milli>(readings[before].second - committed).count());
    }
    // How long after `committed` a reading that holds it (started after it) was done; -1 when none came.
    double msAfter(Clock::time_point committed, int timeoutMs) {
        std::unique_lock<std::mutex> hold(lock);
        const auto found = [&] {
            for (const auto &[started, done] : readings)
                if (started >= committed)
                    return true;
            return false;
        };
        if (!read.wait_for(hold, std::chrono::milliseconds(timeoutMs), found))
            return -1;
        for (const auto &[started, done] : readings)
            if (started >= committed)
                return std::chrono::duration<double, std::milli>(done - committed).count();
        return -1;
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

Ticket benchTicket(int i) {
    Ticket t;
    const std::vector<std::string> texts = BenchStore::bodyTexts(i);
    t.date = toDay;
    t.company = QStringLiteral("杭州某某混凝土有限公司");
    for (int c = 0; c < 23; ++c)
        t.box(2 + c) = QString::fromStdString(texts[c]);
    return t;
}

QString highestTicket() {
    return BenchStore::store()
        .data()
        .open(QStringLiteral("select max(SBNO) as n from TranMain"))
        .value(QStringLiteral("n"))
        .toString();
}

// The tickets the benchmark saved, taken out again (their offered values stay counted).
void removeSavedAfter(const QString &highest) {
    BenchStore::store().data().execute(QStringLiteral("delete from TranSub where SBNO > ?"), {highest});
    BenchStore::store().data().execute(QStringLiteral("delete from TranMain where SBNO > ?"), {highest});
}

void saveToBoard(int saves, bool ownProgram) {
    BenchStore::openHome(home);
    const QString highest = highestTicket();
    Board board;
    // The moment of each commit, noted by the first of the commit's listeners:
    // the save goes on after it (its journal line), and a reading may start meanwhile.
    Clock::time_point committed;
    const int stamp = BenchStore::store().data().addCommitListener([&] { committed = Clock::now(); });
    int listener = 0;
    if (ownProgram)
        listener = BenchStore::store().data().addCommitListener(
            [&] { QMetaObject::invokeMethod(board.feed, &BoardFeed::readNow, Qt::QueuedConnection); });
    if (board.msAfter(Clock::time_point{}, 30000) < 0)
        giveUp(QStringLiteral("the board read nothing"));
    const TicketStore tickets(BenchStore::store().data());
    std::mt19937 random(20261215);
    std::vector<double> latencies;
    int missed = 0;
    for (int i = 0; i < saves; ++i) {
        Ticket t = benchTicket(i);
        const std::size_t before = board.readingCount();
        if (tickets.add(t, QStringLiteral("admin")).outcome != TicketStore::SaveOutcome::Saved)
            giveUp(QStringLiteral("a save failed"));
        const double ms =
            server ? board.msAfterNotice(before, committed, 5000) : board.msAfter(committed, 5000);
        if (ms < 0)
            ++missed;
        else
            latencies.push_back(ms);
        // Saves come at any moment of SQLite's half second of asking, and
        // of the board's least time between two readings of a server.
        const int spread = server ? BoardFeed::ReadGapMs : !ownProgram ? BoardFeed::PollMs : 20;
        QThread::msleep(std::uniform_int_distribution<int>(5, spread + 5)(random));
    }
    BenchStore::store().data().removeCommitListener(stamp);
    if (listener)
        BenchStore::store().data().removeCommitListener(listener);
    std::printf("%-62s p50 %8.1f ms  p99 %8.1f ms  max %8.1f ms  (%zu saves, %d not read within 5 s)\n",
                server       ? "save -> board on another connection, server (notice)"
                : ownProgram ? "save -> board, this program's own save (commit listener)"
                             : "save -> board, another program's save (data_version, 500 ms)",
                percentile(latencies, 0.5), percentile(latencies, 0.99),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()),
                latencies.size(), missed);
    std::fflush(stdout);
    removeSavedAfter(highest);
    BenchStore::store().release();
}

// A save with the triggers that notify the boards against the same save
// without them: blocks of 50 saves, alternating, the median of each.
void triggerCost(int blocks) {
    BenchStore::openHome(home);
    const QString highest = highestTicket();
    PGconn *raw = BenchServer::openRaw(*server);
    const TicketStore tickets(BenchStore::store().data());
    std::vector<double> with, without;
    int i = 0;
    for (int b = 0; b < blocks * 2; ++b) {
        const bool triggers = b % 4 == 0 || b % 4 == 3; // with, without, without, with, ...
        for (const QString &table : StoreChanges::NotifyingTables()) {
            const QString sql = triggers ? QStringLiteral("alter table %1 enable trigger %2")
                                         : QStringLiteral("alter table %1 disable trigger %2");
            BenchServer::exec(raw, sql.arg(table, StoreChanges::TriggerName(table)).toUtf8().constData());
        }
        for (int s = 0; s < 50; ++s) {
            Ticket t = benchTicket(i++);
            const Clock::time_point start = Clock::now();
            if (tickets.add(t, QStringLiteral("admin")).outcome != TicketStore::SaveOutcome::Saved)
                giveUp(QStringLiteral("a save failed"));
            (triggers ? with : without)
                .push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    for (const QString &table : StoreChanges::NotifyingTables())
        BenchServer::exec(raw, QStringLiteral("alter table %1 enable trigger %2")
                                   .arg(table, StoreChanges::TriggerName(table))
                                   .toUtf8()
                                   .constData());
    PQfinish(raw);
    std::printf("%-62s p50 %8.3f ms  p99 %8.3f ms  (%zu saves)\n", "save with the boards' triggers",
                percentile(with, 0.5), percentile(with, 0.99), with.size());
    std::printf("%-62s p50 %8.3f ms  p99 %8.3f ms  (%zu saves)  ratio p50 %.2f\n",
                "save without them (reference)", percentile(without, 0.5), percentile(without, 0.99),
                without.size(), percentile(with, 0.5) / percentile(without, 0.5));
    std::fflush(stdout);
    removeSavedAfter(highest);
    BenchStore::store().release();
}

// ---- many programs saving while many boards listen ----------------------

// A saving program: COUNT saves from the moment START (ms since the
// epoch), a pause of 0 to 40 ms between them; each save's time in ms printed.
int saverProcess(const QString &saverHome, int count, qint64 startAt) {
    if (!BenchStore::openHome(saverHome))
        return 1;
    fromDay = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    toDay = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const TicketStore tickets(BenchStore::store().data());
    std::mt19937 random(static_cast<unsigned>(QCoreApplication::applicationPid()));
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::msleep(1);
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        Ticket t = benchTicket(i);
        const Clock::time_point start = Clock::now();
        TicketStore::SaveResult saved = tickets.add(t, QStringLiteral("admin"));
        for (int tries = 0; saved.outcome == TicketStore::SaveOutcome::NumberTaken && tries < 100; ++tries)
            saved = tickets.add(t, QStringLiteral("admin"));
        if (saved.outcome != TicketStore::SaveOutcome::Saved) {
            std::fprintf(stderr, "save: %s\n", qPrintable(saved.failure));
            return 1;
        }
        out +=
            QByteArray::number(std::chrono::duration<double, std::milli>(Clock::now() - start).count()) + ' ';
        QThread::msleep(std::uniform_int_distribution<int>(0, 40)(random));
    }
    std::printf("%s\n", out.constData());
    return 0;
}

std::vector<double> runSavers(const char *self, int programs, int saves) {
    QList<QProcess *> savers;
    const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 3000);
    for (int p = 0; p < programs; ++p) {
        auto *saver = new QProcess;
        saver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver->start(QString::fromLocal8Bit(self),
                     {QStringLiteral("--saver"), home, QString::number(saves), startAt});
        savers << saver;
    }
    std::vector<double> times;
    for (QProcess *saver : savers) {
        // The boards' threads read meanwhile; this thread only waits.
        if (!saver->waitForFinished(1800000) || saver->exitCode() != 0)
            giveUp(QStringLiteral("a saving program failed"));
        for (const QByteArray &t : saver->readAllStandardOutput().trimmed().split(' '))
            if (!t.isEmpty())
                times.push_back(t.toDouble());
        delete saver;
    }
    return times;
}

int concurrent(const char *self, int programs, int boards, int saves) {
    BenchStore::openHome(home);
    const QString highest = highestTicket();
    BenchStore::store().release();
    std::vector<double> without, with;
    int readings = 0;
    for (const bool withBoards : {false, true, true, false}) {
        std::vector<std::unique_ptr<Board>> listening;
        if (withBoards) {
            BenchStore::openHome(home);
            for (int b = 0; b < boards; ++b)
                listening.push_back(std::make_unique<Board>());
            for (auto &b : listening)
                if (b->msAfter(Clock::time_point{}, 30000) < 0)
                    giveUp(QStringLiteral("a board read nothing"));
        }
        const std::vector<double> times = runSavers(self, programs, saves);
        (withBoards ? with : without).insert((withBoards ? with : without).end(), times.begin(), times.end());
        for (auto &b : listening)
            readings += b->count - 1;
        listening.clear();
        if (withBoards)
            BenchStore::store().release();
        std::printf("  %s: %zu saves, p99 %.1f ms\n", withBoards ? "with the boards" : "without boards",
                    times.size(), percentile(times, 0.99));
        std::fflush(stdout);
    }
    const auto line = [](const char *what, const std::vector<double> &t) {
        std::printf("%-40s p50 %8.1f ms  p99 %8.1f ms  max %8.1f ms  (%zu saves)\n", what, percentile(t, 0.5),
                    percentile(t, 0.99), t.empty() ? 0.0 : *std::max_element(t.begin(), t.end()), t.size());
    };
    std::printf("\n%d programs saving %d tickets each, twice without and twice with %d boards listening\n",
                programs, saves, boards);
    line("without boards (reference)", without);
    line("with the boards", with);
    std::printf("ratio of the p99s (with / without): %.2f; the boards read %d times\n",
                percentile(with, 0.99) / percentile(without, 0.99), readings);
    BenchStore::openHome(home);
    removeSavedAfter(highest);
    BenchStore::store().release();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::string(argv[1]) == "--saver")
        return saverProcess(QString::fromLocal8Bit(argv[2]), std::stoi(argv[3]), std::stoll(argv[4]));
    BenchOptions options(argc, argv, {"--root", "--server", "--saves", "--programs", "--boards"},
                         {"--concurrent"});
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    if (options.has("--server"))
        server = BenchServer::address(options.text("--server"));
    fromDay = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    toDay = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    printLoad("at the start");
    home = server ? prepareServer(root) : prepareEmbedded(root);
    if (!BenchStore::openHome(home))
        return 1;
    openOrdersToday(BenchStore::store().data());
    boardQuery = OrderStore::OpenOrdersQuery(BenchStore::store().data(), fromDay, toDay);
    BenchStore::store().release();

    if (options.has("--concurrent")) {
        if (!server)
            giveUp(QStringLiteral("--concurrent runs on a server (--server URL)"));
        const int result = concurrent(argv[0], options.number("--programs", 20),
                                      options.number("--boards", 20), options.number("--saves", 100));
        printLoad("at the end");
        return result;
    }

    const int saves = options.number("--saves", 1000);
    if (server) {
        saveToBoard(saves, false);
        triggerCost(10);
    } else {
        saveToBoard(saves, true);
        saveToBoard(saves, false);
    }
    printLoad("after the saves");

    BenchStore::openHome(home);
    BenchReport::Pairs pairs(server ? "libpq" : "sqlite");
    const std::string where = server ? ", server" : ", embedded";
    const QString same = boardQuery.sql;
    pairs.add("board's reading vs same statement" + where, programRead,
              [same](benchmark::State &s) { server ? libpqRead(s, same) : sqliteRead(s, same); });
    pairs.add("board's reading vs the other way" + where, programRead, [](benchmark::State &s) {
        server ? libpqRead(s, otherStatement()) : sqliteRead(s, otherStatement());
    });
    const int result = pairs.run(options.rest());
    BenchStore::store().release();
    printLoad("at the end");
    return result;
}
