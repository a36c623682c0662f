// The next truck of a pour on a large store: the values a box offers for a
// two-character text, and the running total of a pour, as the ticket window
// asks for them while the clerk types, against the SQLite library (with
// --server, libpq) running the best single statement for the same answer on
// the same store: the same statement on the tables the program keeps (the
// values, the pours). For scale, the best statements on the tickets alone
// (no such tables) are timed too.
//
// --start: the program's start to its login window on that store (median of
// --runs starts, 7 unless told), next to the same program starting on a new
// store and to SQLite's own shell (sqlite3) opening the file and reading its
// catalogue, all in the same run; with --cold, the system's file cache is
// emptied before every one of them (as root).
// --older: the same store as an earlier version left it (no tables of the
// offered values): the program's login window on it and a second start a
// second later; then, in this process, its opening, the build behind the
// login window with a start of the program while it counts, the build's time
// next to the whole rebuild in one transaction (what the opening did before),
// and whether the tables equal that rebuild's.
// --program PATH: the program to start (build/vorlane beside this one).
//
//   bench_pour [--tickets N] [--root DIR] [--server URL] [--start [--cold] [--runs K]] [--older]
//              [--program PATH] [benchmark options]
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchServer.h"
#include "BenchStart.h"
#include "BenchStore.h"
#include "store/DeliveryVolume.h"
#include "store/TicketPours.h"
#include "store/TicketValues.h"
#include "store/TicketValuesBuild.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

int ticketCount = 1000000;
QString home;
std::optional<ServerAddress> server;
sqlite3 *raw = nullptr;
PGconn *rawServer = nullptr;

void rawVolumeValue(sqlite3_context *context, int, sqlite3_value **args) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    const std::optional<double> v = DeliveryVolume::ValueOfUtf8(text, sqlite3_value_bytes(args[0]));
    if (v)
        sqlite3_result_double(context, *v);
    else
        sqlite3_result_null(context);
}

// One statement through the library itself, prepared once: runs it with the
// values and reads every column of every row. Gives the number of rows.
class RawQuery {
public:
    explicit RawQuery(QString sql) {
        if (server) {
            // Planned for its values at each run, as the program's statements
            // are: a plan made once for any value reads a common piece slowly.
            int n = 0;
            for (qsizetype i = sql.indexOf(QLatin1Char('?')); i >= 0; i = sql.indexOf(QLatin1Char('?'), i))
                sql.replace(i, 1, QStringLiteral("$%1").arg(++n));
            sql_ = sql.toStdString();
        } else if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st_, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(raw));
        }
    }
    ~RawQuery() {
        if (st_)
            sqlite3_finalize(st_);
    }
    int run(const std::vector<std::string> &values) {
        int rows = 0;
        if (server) {
            std::vector<const char *> v;
            for (const std::string &s : values)
                v.push_back(s.c_str());
            PGresult *r = PQexecParams(rawServer, sql_.c_str(), static_cast<int>(v.size()), nullptr, v.data(),
                                       nullptr, nullptr, 0);
            rows = PQntuples(r);
            for (int i = 0; i < rows; ++i)
                for (int c = 0; c < PQnfields(r); ++c)
                    benchmark::DoNotOptimize(PQgetvalue(r, i, c));
            PQclear(r);
            return rows;
        }
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            sqlite3_bind_text(st_, i + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st_) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st_); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st_, c));
        }
        sqlite3_reset(st_);
        return rows;
    }

private:
    sqlite3_stmt *st_ = nullptr;
    std::string sql_;
};

// The generated ticket in the middle of the ten years: its pour is asked for.
Ticket middleTicket() {
    const int i = ticketCount / 2;
    const std::vector<std::string> texts = BenchStore::bodyTexts(i);
    Ticket t;
    t.date = QString::fromStdString(BenchStore::dateOf(i, ticketCount));
    for (int b = 2; b < Ticket::BoxCount; ++b)
        t.box(b) = QString::fromStdString(texts[b - 2]);
    return t;
}

int boxOf(const char *column) {
    return 2 + static_cast<int>(TicketStore::BodyColumns().indexOf(QLatin1String(column)));
}

struct Offer {
    const char *column;
    QString typed;
};

// The window's form asks while a new ticket is typed.
std::unique_ptr<TicketForm> newTicketForm() {
    auto form = std::make_unique<TicketForm>(BenchStore::store().data(), BenchStore::user());
    form->load();
    form->clickToolbar(QStringLiteral("add"));
    return form;
}

void programOffers(benchmark::State &state, const Offer &o) {
    const std::unique_ptr<TicketForm> form = newTicketForm();
    qsizetype n = 0;
    for (auto _ : state)
        n = form->offers(boxOf(o.column), o.typed).size();
    state.counters["offers"] = static_cast<double>(n);
}

void rawOffers(benchmark::State &state, const Offer &o) {
    const TicketValues::Query offers =
        TicketValues::OffersQuery(BenchStore::store().data(), QLatin1String(o.column), o.typed, 10);
    RawQuery q(offers.sql);
    std::vector<std::string> values;
    for (const QVariant &v : offers.params)
        values.push_back(v.toString().toStdString());
    int n = 0;
    for (auto _ : state)
        n = q.run(values);
    state.counters["offers"] = n;
}

// Without a values table: the distinct values of the bodies, the most
// recently saved first.
void bodiesOnce(const Offer &o) {
    const QString sql =
        QStringLiteral("select %1 from TranSub where %2(%1, ?) > 0 group by %1"
                       " order by max(SBTime) desc, %1 desc limit 10")
            .arg(QLatin1String(o.column), server ? QStringLiteral("strpos") : QStringLiteral("instr"));
    RawQuery q(sql);
    const auto start = std::chrono::steady_clock::now();
    const int n = q.run({o.typed.toStdString()});
    std::printf(
        "  %s \"%s\" over the ticket bodies alone: %.1f ms (%d values)\n", o.column, qPrintable(o.typed),
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), n);
}

// Typing the volume of a truck of a known pour: the proposal follows each key.
void programTotal(benchmark::State &state) {
    const std::unique_ptr<TicketForm> form = newTicketForm();
    const Ticket t = middleTicket();
    form->setDate(t.productionDate());
    for (const int b : {8, 9, 10})
        form->setText(b, t.box(b));
    bool odd = false;
    for (auto _ : state) {
        form->setText(7, (odd = !odd) ? QStringLiteral("12") : QStringLiteral("10"));
        benchmark::DoNotOptimize(form->text(16));
    }
    state.counters["total"] = form->text(16).toDouble();
}

// The best single statement for the same answer: the pour's row, as the
// program reads it.
void rawTotal(benchmark::State &state) {
    RawQuery q(
        QStringLiteral("select %1 from TicketPours p where %2")
            .arg(TicketPours::Columns(QStringLiteral("p")), TicketPours::JoinCondition(QStringLiteral("p"))));
    const Ticket t = middleTicket();
    const TicketPours::Pour pour = TicketPours::Of(t.date, t.contractor, t.site, t.buildingPart);
    const std::vector<std::string> values{pour.day.toStdString(), pour.contractor.toStdString(),
                                          pour.site.toStdString(), pour.part.toStdString()};
    for (auto _ : state)
        q.run(values);
}

// For scale: the same total from the tickets of the day alone (no table of
// the pours), each by its first body, summed by the store.
void totalFromTheTickets() {
    QString sql = QStringLiteral(
        "select count(*), sum(VolumeValue(s.lfm)), count(*) - count(VolumeValue(s.lfm))"
        " from TranMain m join TranSub s"
        " on s.rowid = (select min(b.rowid) from TranSub b where b.SBNO = m.SBNO)"
        " where m.SBDate = ? and trim(coalesce(s.sgdw, ''), ' 　') = ?"
        " and trim(coalesce(s.gdmc, ''), ' 　') = ? and trim(coalesce(s.sgbw, ''), ' 　') = ?");
    if (server)
        sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    RawQuery q(sql);
    const Ticket t = middleTicket();
    const auto start = std::chrono::steady_clock::now();
    q.run({t.date.toStdString(), t.contractor.toStdString(), t.site.toStdString(),
           t.buildingPart.toStdString()});
    std::printf("  running total over the tickets of the day alone: %.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

QString loadNow() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QString();
}

bool requireShown(const BenchStart::Run &run, const char *what) {
    if (!run.shown())
        std::fprintf(stderr, "%s: no login window (%s)\n", what, qPrintable(run.said));
    return run.shown();
}

QString startWords(const BenchStart::Run &run) {
    return run.shown() ? QStringLiteral("login window after %1 ms").arg(run.ms, 0, 'f', 1)
                       : QStringLiteral("refused: no login window (%1)").arg(run.said);
}

// Start to the login window on the store, on a new store, and sqlite3 opening the file.
int startFigures(const QString &program, const QString &home, const QString &root, int runs, bool cold) {
    const QString fresh = root + QStringLiteral("/start-new");
    QDir().mkpath(fresh);
    if (!requireShown(BenchStart::startProgram(program, fresh), "a new store")) // lays out and creates it
        return 1;
    BenchStart::noCopyToday(fresh);
    BenchStart::noCopyToday(home);
    const QString file = home + QStringLiteral("/rpt/ERP.MDB");
    const bool withShell = !server && BenchStart::openWithShell(file).shown();
    std::printf("\nstart to the login window (%s), %d runs each, in random order; load %s\n",
                cold ? "the file cache emptied before each" : "files cached", runs, qPrintable(loadNow()));
    std::vector<double> big, small, shell;
    std::vector<int> order{0, 1, 2};
    for (int r = 0; r < runs; ++r) {
        std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        for (const int which : order) {
            if (which == 2 && !withShell)
                continue;
            if (cold && !BenchStart::dropFileCache()) {
                std::fprintf(stderr, "--cold empties the system's file cache: run it as root\n");
                return 1;
            }
            const BenchStart::Run run = which == 0   ? BenchStart::startProgram(program, home)
                                        : which == 1 ? BenchStart::startProgram(program, fresh)
                                                     : BenchStart::openWithShell(file);
            if (!requireShown(run, which == 0 ? "the store" : which == 1 ? "a new store" : "sqlite3"))
                return 1;
            (which == 0 ? big : which == 1 ? small : shell).push_back(run.ms);
        }
    }
    const double b = BenchStart::median(big), s = BenchStart::median(small);
    std::printf("  %d tickets%s: %.1f ms (min %.1f, max %.1f)\n", ticketCount, server ? " on the server" : "",
                b, *std::min_element(big.begin(), big.end()), *std::max_element(big.begin(), big.end()));
    std::printf("  a new store of this PC: %.1f ms; ratio %.2f\n", s, b / s);
    if (withShell) {
        const double sh = BenchStart::median(shell);
        std::printf("  sqlite3 opening the file and reading its catalogue: %.1f ms; ratio %.2f\n", sh,
                    b / sh);
    }
    std::printf("  load after: %s\n", qPrintable(loadNow()));
    return 0;
}

// A store of an earlier version: the login window, a start meanwhile, the build behind it.
int olderFigures(const QString &program, const QString &benchHome, const QString &root) {
    QString home = benchHome;
    if (!server) {
        home = root + QStringLiteral("/older-%1").arg(ticketCount);
        const QString file = home + QStringLiteral("/rpt/ERP.MDB");
        if (!QFileInfo::exists(file)) {
            std::printf("copying the store to %s ...\n", qPrintable(file));
            std::fflush(stdout);
            QDir().mkpath(home + QStringLiteral("/rpt"));
            if (!QFile::copy(benchHome + QStringLiteral("/rpt/ERP.MDB"), file))
                return 1;
        }
        BenchStart::noCopyToday(home);
    }
    qputenv("VORLANE_HOME", home.toLocal8Bit());
    const auto makeOlder = [] {
        ProgramStore admin;
        const QString failure = admin.open();
        if (!failure.isEmpty())
            throw DbError(0, failure);
        BenchStart::makeOlder(admin.data());
    };
    std::printf("\na store of an earlier version, %d tickets%s, its offered values to build; load %s\n",
                ticketCount, server ? " on the server" : "", qPrintable(loadNow()));
    try {
        makeOlder();
        // The program started on it, and another a second later (another PC,
        // or another program of this PC).
        BenchStart::Run first, second;
        std::thread later([&] {
            QThread::msleep(1000);
            second = BenchStart::startProgram(program, home);
        });
        first = BenchStart::startProgram(program, home);
        later.join();
        std::printf("  %s: %s\n", qPrintable(program), qPrintable(startWords(first)));
        std::printf("  a second start 1 s after it: %s\n", qPrintable(startWords(second)));

        // The build behind the login window, in this process.
        makeOlder();
        ProgramStore store;
        QElapsedTimer took;
        took.start();
        const QString failure = store.open();
        const double openMs = double(took.nsecsElapsed()) / 1e6;
        if (!failure.isEmpty() ||
            TicketValuesBuild::StateOf(store.data()) != TicketValuesBuild::State::Pending) {
            std::fprintf(stderr, "the store did not open with its values pending: %s\n", qPrintable(failure));
            return 1;
        }
        TicketValuesBuilder builder(store.data(), store.connector());
        BenchStart::Run meanwhile;
        std::thread during;
        builder.setAfterStep([&](TicketValuesBuilder::Step step) {
            // Half a second into the counting, another start.
            if (step == TicketValuesBuilder::Step::Snapshot && !during.joinable())
                during = std::thread([&] {
                    QThread::msleep(500);
                    meanwhile = BenchStart::startProgram(program, home);
                });
        });
        took.restart();
        builder.runToEnd();
        const double buildMs = double(took.nsecsElapsed()) / 1e6;
        if (during.joinable())
            during.join();
        if (builder.outcome() != TicketValuesBuilder::Outcome::Built) {
            std::fprintf(stderr, "the build ended with %d: %s\n", int(builder.outcome()),
                         qPrintable(builder.detail()));
            return 1;
        }
        const QByteArray built = BenchStart::valuesHash(store.data());
        store.release();
        // The references: the opening and the start once the values are kept,
        // and the whole rebuild in one transaction (rolled back) with the
        // tables it makes.
        ProgramStore again;
        took.restart();
        again.open();
        const double keptOpenMs = double(took.nsecsElapsed()) / 1e6;
        double rebuildMs = 0;
        QByteArray rebuilt;
        {
            Transaction t(again.data());
            BenchStart::makeOlder(again.data()); // from no tables, as the opening did
            took.restart();
            TicketValues::Rebuild(again.data());
            rebuildMs = double(took.nsecsElapsed()) / 1e6;
            rebuilt = BenchStart::valuesHash(again.data());
        }
        again.release();
        const BenchStart::Run kept = BenchStart::startProgram(program, home);
        std::printf("  this build: the store opened in %.1f ms; once built in %.1f ms; ratio %.2f\n", openMs,
                    keptOpenMs, openMs / keptOpenMs);
        std::printf(
            "  the build behind the login window: %.1f s; the whole rebuild in one transaction %.1f s;"
            " ratio %.2f\n",
            buildMs / 1000, rebuildMs / 1000, buildMs / rebuildMs);
        std::printf("  a start while it counted: %s; a start once built: %s",
                    qPrintable(startWords(meanwhile)), qPrintable(startWords(kept)));
        if (meanwhile.shown() && kept.shown())
            std::printf("; ratio %.2f", meanwhile.ms / kept.ms);
        std::printf("\n  the tables equal the whole rebuild's: %s (%s, %s)\n",
                    built == rebuilt ? "yes" : "NO", built.constData(), rebuilt.constData());
        std::printf("  load after: %s\n", qPrintable(loadNow()));
        return built == rebuilt ? 0 : 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    BenchOptions options(argc, argv, {"--tickets", "--root", "--server", "--runs", "--program"},
                         {"--start", "--cold", "--older"});
    std::vector<char *> &rest = options.rest();
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    ticketCount = options.number("--tickets", ticketCount);
    if (options.has("--server"))
        server = BenchServer::address(options.text("--server"));
    if (server) {
        BenchServer::prepare(*server, ticketCount);
        home = BenchServer::homeFor(root, *server);
    } else {
        std::printf("preparing a store of %d tickets below %s ...\n", ticketCount, qPrintable(root));
        home = BenchStore::prepare(root, ticketCount);
    }
    const QString program = options.text("--program", BenchStart::defaultProgram());
    if (options.has("--start") || options.has("--older")) {
        int rc = 0;
        if (options.has("--start"))
            rc = startFigures(program, home, root, options.number("--runs", 7), options.has("--cold"));
        if (rc == 0 && options.has("--older"))
            rc = olderFigures(program, home, root);
        return rc;
    }
    const auto opening = std::chrono::steady_clock::now();
    if (!BenchStore::openHome(home)) // gives an older store its values tables
        return 1;
    std::printf("store opened in %.1f s (a store without the values tables gets them filled)\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count());
    DeliveryVolume::Install(BenchStore::store().data());
    if (server) {
        rawServer = BenchServer::openRaw(*server);
    } else {
        raw = BenchStore::openRaw(home);
        sqlite3_create_function_v2(raw, "VolumeValue", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   rawVolumeValue, nullptr, nullptr, nullptr);
    }
    const RecordSet kept = BenchStore::store().data().open(
        QStringLiteral("select Box, count(*) as n from TicketValues group by Box order by Box"));
    std::printf("values kept:");
    for (RecordSet r = kept; !r.eof(); r.moveNext())
        std::printf(" %s %d", qPrintable(r.value(QStringLiteral("Box")).toString()),
                    r.value(QStringLiteral("n")).toInt());
    std::printf("\n");

    // 工地名称: a middle word found in every site; 车号 (100,000 trucks):
    // texts of one and two characters that many hold, and that none holds.
    const Offer offers[] = {
        {"gdmc", QStringLiteral("花园")}, {"ch", QStringLiteral("1")},
        {"ch", QStringLiteral("京")}, // one character none holds: every value is read
        {"ch", QStringLiteral("A1")},     {"ch", QStringLiteral("京B")},
    };
    std::printf("for scale, the best single statement without the values table:\n");
    for (const Offer &o : offers)
        bodiesOnce(o);
    totalFromTheTickets();

    BenchReport::Pairs pairs(server ? "libpq" : "sqlite");
    for (const Offer &o : offers)
        pairs.add(
            std::string("type-ahead ") + o.column + " \"" + o.typed.toStdString() + "\"",
            [o](benchmark::State &s) { programOffers(s, o); }, [o](benchmark::State &s) { rawOffers(s, o); });
    pairs.add("running total of a pour", programTotal, rawTotal);
    const int rc = pairs.run(rest);
    if (raw)
        sqlite3_close(raw);
    if (rawServer)
        PQfinish(rawServer);
    BenchStore::store().release();
    return rc;
}
