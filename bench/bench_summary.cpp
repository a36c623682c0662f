// The delivery summary on a large store, against the SQLite library running
// the same group by (with the same volume rule registered) on the same file.
//
//   bench_summary [--tickets N] [--root DIR] [benchmark options]
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchStore.h"
#include "store/DeliveryVolume.h"
#include "summary/DeliverySummary.h"
#include "summary/SummaryForm.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using DeliverySummary::Grouping;

namespace {

// The default for a run without --tickets. main overwrites it before the store is prepared and
// before a Case is built, because the date ranges are worked out from it.
int ticketCount = 1000000;
QString home;
// A second handle on the same store, beside the one the program uses. reference() and ruleCost()
// run on it, so main closes it after both are done.
sqlite3 *raw = nullptr;

// The program's rule, registered on the raw handle as the program registers it.
void rawVolumeValue(sqlite3_context *context, int, sqlite3_value **args) {
    // A number stored as such needs no parsing. Other types go to the text rule below, where SQL
    // NULL arrives as a null pointer with length 0.
    if (sqlite3_value_type(args[0]) == SQLITE_INTEGER || sqlite3_value_type(args[0]) == SQLITE_FLOAT) {
        sqlite3_result_double(context, sqlite3_value_double(args[0]));
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    // The length is asked for after the text: sqlite3_value_text may convert the value to UTF-8,
    // and sqlite3_value_bytes then counts the bytes of that form.
    const std::optional<double> v = DeliveryVolume::ValueOfUtf8(text, sqlite3_value_bytes(args[0]));
    if (v)
        sqlite3_result_double(context, *v);
    else
        sqlite3_result_null(context);
}

// One measured query. Both dates are yyyyMMdd texts, bound as they are in the reference and parsed
// into QDate for the form.
struct Case {
    Grouping grouping;
    std::string from;
    std::string to;
};

// The month in the middle of the ten years, and all ten years.
Case oneMonth() {
    // The ticket halfway through the store picks the month: a date of 20210714 leaves 202107 after
    // substr(0, 6).
    const std::string middle = BenchStore::dateOf(ticketCount / 2, ticketCount);
    return {Grouping::CompanySite, middle.substr(0, 6) + "01", middle.substr(0, 6) + "31"};
}
Case tenYears(Grouping g) {
    // Ticket indexes start at 0, so the last of 1000000 tickets is 999999.
    return {g, BenchStore::dateOf(0, ticketCount), BenchStore::dateOf(ticketCount - 1, ticketCount)};
}

// 汇总 in the window without its widgets: the right, the statement, the grid's rows.
void program(benchmark::State &state, const Case &c) {
    // The form is built and set up before the loop, which keeps this work out of the measured
    // time.
    SummaryForm form{BenchStore::store(), BenchStore::user()};
    form.setGrouping(c.grouping);
    form.setFromDate(QDate::fromString(QString::fromStdString(c.from), QStringLiteral("yyyyMMdd")));
    form.setToDate(QDate::fromString(QString::fromStdString(c.to), QStringLiteral("yyyyMMdd")));
    qint64 tickets = 0;
    int rows = 0;
    for (auto _ : state) {
        form.run();
        rows = static_cast<int>(form.rows().size());
        tickets = form.summary().total().tickets;
    }
    // One of the grid's rows is no group: 13 rows count as 12 groups, comparable with the rows
    // reference() steps through.
    state.counters["groups"] = rows - 1;
    state.counters["tickets"] = static_cast<double>(tickets);
}

// The same statement through the SQLite library, every column read.
void reference(benchmark::State &state, const Case &c, const QString &sql) {
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(raw, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(raw));
        return;
    }
    long long tickets = 0;
    int groups = 0;
    for (auto _ : state) {
        // SQLITE_TRANSIENT makes SQLite copy the text. Binding inside the loop makes it part of
        // each measured iteration.
        sqlite3_bind_text(st, 1, c.from.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, c.to.c_str(), -1, SQLITE_TRANSIENT);
        // Cleared each time, so the counters show one run of the statement and not the sum over
        // the iterations.
        tickets = 0;
        groups = 0;
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
            // The ticket count is found from the end of the row: index 2 of 5 columns, index 3 of
            // 6.
            tickets += sqlite3_column_int64(st, n - 3);
            ++groups;
        }
        // Without the reset, the binds of the next iteration would fail with SQLITE_MISUSE.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["groups"] = groups;
    state.counters["tickets"] = static_cast<double>(tickets);
}

// The lambdas keep their own copy of the case, as the caller's is a temporary that is gone when
// pairs.run calls them. The SQL is built before reference() starts its loop, so it isn't timed.
void add(BenchReport::Pairs &pairs, const std::string &name, const Case &c, int iterations) {
    pairs.add(
        name, [c](benchmark::State &s) { program(s, c); },
        [c](benchmark::State &s) { reference(s, c, DeliverySummary::Statement(c.grouping)); }, iterations);
}

// What the volume rule costs: the same group by with SQLite's own cast in its place.
void ruleCost(const Case &c) {
    QString sql = DeliverySummary::Statement(c.grouping);
    // The text must match the spelling in Statement exactly. If it doesn't, nothing is replaced
    // and both passes time the volume rule.
    sql.replace(QStringLiteral("VolumeValue(s.lfm)"), QStringLiteral("cast(s.lfm as real)"));
    for (const QString &s : {DeliverySummary::Statement(c.grouping), sql}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw, s.toUtf8().constData(), -1, &st, nullptr);
        // A start value far above a real run, so the first time measured replaces it.
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            sqlite3_bind_text(st, 1, c.from.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, c.to.c_str(), -1, SQLITE_TRANSIENT);
            // Rows are only stepped, no column is read, so these times are not comparable with
            // those of reference().
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_reset(st);
            best = std::min(
                best,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        sqlite3_finalize(st);
        std::printf("ten years by month on SQLite, %s: best of 3 %.1f ms\n",
                    s.contains(QStringLiteral("VolumeValue")) ? "with VolumeValue" : "with cast(lfm as real)",
                    best);
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    BenchOptions options(argc, argv, {"--tickets", "--root"});
    std::vector<char *> &rest = options.rest();
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    ticketCount = options.number("--tickets", ticketCount);
    std::printf("preparing a store of %d tickets below %s ...\n", ticketCount, qPrintable(root));
    home = BenchStore::prepare(root, ticketCount);
    if (!BenchStore::openHome(home))
        return 1;
    raw = BenchStore::openRaw(home);
    // Functions belong to one connection, so the rule has to be registered on this handle before
    // ruleCost() or reference() prepares a statement that calls VolumeValue.
    sqlite3_create_function_v2(raw, "VolumeValue", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               rawVolumeValue, nullptr, nullptr, nullptr);
    ruleCost(tenYears(Grouping::Month));

    BenchReport::Pairs pairs;
    add(pairs, "one month by company and site", oneMonth(), 0);
    add(pairs, "ten years by month", tenYears(Grouping::Month), 3);
    add(pairs, "ten years by company and site", tenYears(Grouping::CompanySite), 3);
    const int rc = pairs.run(rest);
    sqlite3_close(raw);
    BenchStore::store().release();
    return rc;
}
