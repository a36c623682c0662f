// Searching and browsing tickets on a large store, against the SQLite
// library running the same statements on the same file; with --server, on a
// PostgreSQL database against libpq running the same statements.
//
//   bench_browse [--tickets N] [--root DIR] [--server URL] [benchmark options]
//
// URL is postgresql://USER@HOST:PORT/DATABASE of a database for the
// benchmarks alone ("bench" in its name); the password comes from PGPASSWORD
// or ~/.pgpass.
//
// Timings suffer from other work on the machine; instruction counts do not.
// With --instructions, each operation runs under callgrind's collection
// alone, and every operation and its reference is written to a dump of its
// own (bench/browse_instructions.sh runs it and prints the table):
//
//   valgrind --tool=callgrind --collect-atstart=no bench_browse --instructions [--tickets N]
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchServer.h"
#include "BenchStore.h"
#include "tickets/TicketForm.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>) // Debian's valgrind, needed only to count
#include <valgrind/callgrind.h>
// Set only when the valgrind header is found at build time; countInstructions() tests it to choose
// between the real counting body and a stub that prints a hint and returns 1.
#define COUNTS_INSTRUCTIONS 1
#endif

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Replaced by --tickets in main before anything reads it. The stepping benchmarks need more than
// 200 tickets, because they take a remainder by ticketCount - 200.
int ticketCount = 1000000;
QString home;
// Opened by main only when no server is given, and null otherwise. RawStatements prepares on it,
// so it must be open before one is built.
sqlite3 *raw = nullptr;
std::optional<ServerAddress> server;
// The libpq counterpart of raw, opened only with --server. Every RawServerStatements prepares on
// this one session and must be gone before PQfinish.
PGconn *rawServer = nullptr;

// What the raw side reads of a shown ticket: the head and the first body row, as text.
void rawShow(sqlite3_stmt *headStmt, sqlite3_stmt *bodyStmt, const std::string &no,
             std::vector<std::string> &out) {
    out.clear();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the number, so the binding does not
    // depend on the lifetime of the caller's string.
    sqlite3_bind_text(headStmt, 1, no.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(headStmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(headStmt); ++c) {
            const auto *t = sqlite3_column_text(headStmt, c);
            // An SQL NULL comes back as a null pointer, which std::string must not be built from,
            // so it is stored as an empty string. The text is copied because SQLite's buffer ends
            // with the reset below.
            out.emplace_back(t ? reinterpret_cast<const char *>(t) : "");
        }
    }
    // A statement that has been stepped must be reset before it can be bound again, so the next
    // call relies on this. It also ends the read after the single row that was fetched.
    sqlite3_reset(headStmt);
    sqlite3_bind_text(bodyStmt, 1, no.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(bodyStmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(bodyStmt); ++c) {
            const auto *t = sqlite3_column_text(bodyStmt, c);
            out.emplace_back(t ? reinterpret_cast<const char *>(t) : "");
        }
    }
    sqlite3_reset(bodyStmt);
}

// Holds the prepared reference statements for one benchmark run, so the cost of parsing SQL stays
// out of the measured loops. An instance must be destroyed before main calls sqlite3_close(raw),
// which refuses to close while statements are open.
struct RawStatements {
    sqlite3_stmt *search[2] = {nullptr, nullptr}; // by number, by date
    sqlite3_stmt *head = nullptr;
    sqlite3_stmt *body = nullptr;
    RawStatements() {
        sqlite3_prepare_v2(raw, "select SBNO from TranMain where SBNO between ? and ? order by SBNO", -1,
                           &search[0], nullptr);
        sqlite3_prepare_v2(raw, "select SBNO from TranMain where SBDate between ? and ? order by SBNO", -1,
                           &search[1], nullptr);
        sqlite3_prepare_v2(raw, "select * from TranMain where SBNO = ?", -1, &head, nullptr);
        sqlite3_prepare_v2(raw, "select * from TranSub where SBNO = ?", -1, &body, nullptr);
    }
    ~RawStatements() {
        // Finalizing a null pointer does nothing, so a statement that failed to prepare needs no
        // special case here.
        for (sqlite3_stmt *s : {search[0], search[1], head, body})
            sqlite3_finalize(s);
    }
    void show(const std::string &no, std::vector<std::string> &out) { rawShow(head, body, no, out); }
    // Returns the matching ticket numbers in ascending order, with both ends of the range
    // included. by indexes search: 0 compares SBNO and 1 compares SBDate, so find(1, day, day)
    // gives the tickets of one day.
    std::vector<std::string> find(int by, const std::string &from, const std::string &to) {
        std::vector<std::string> numbers;
        sqlite3_stmt *s = search[by];
        sqlite3_bind_text(s, 1, from.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, to.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            numbers.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_reset(s);
        return numbers;
    }
};

// The statements of the program (TicketStore) through libpq,
// prepared once; values read as text.
struct RawServerStatements {
    RawServerStatements() {
        prepare("search0", "select SBNO from TranMain where SBNO between $1 and $2 order by SBNO");
        prepare("search1", "select SBNO from TranMain where SBDate = $1 order by SBNO");
        prepare("head", "select SBNO, SBDate, FactId from TranMain where SBNO = $1");
        prepare("body",
                "select hnid, slkl, snzl, tld, tjj, lfm, sgdw, gdmc, sgbw, jbl, ch, jzfs, rq, pbdh, ljtl, "
                "fcsj, xhsj, czy, jdy, ddsj, xwsj, jsy, qm from TranSub where SBNO = $1");
    }
    // Prepared names belong to the session and outlive this object. Without the deallocate, the
    // next instance on the same connection would fail to prepare "search0" and the others again.
    ~RawServerStatements() {
        for (const char *name : {"search0", "search1", "head", "body"})
            BenchServer::exec(rawServer, (std::string("deallocate ") + name).c_str());
    }
    static void prepare(const char *name, const char *sql) {
        PQclear(PQprepare(rawServer, name, sql, 0, nullptr));
    }
    // Same contract as RawStatements::find, so the benchmark templates take either type. With by =
    // 1 the statement is an equality on from alone, so to is ignored; callers pass the same day
    // for both.
    std::vector<std::string> find(int by, const std::string &from, const std::string &to) {
        const char *values[] = {from.c_str(), to.c_str()};
        // The parameter count must match the statement: one for search1, two for search0. The
        // values array always has two entries, but libpq reads only as many as the count says. The
        // final 0 asks for results as text.
        PGresult *r =
            PQexecPrepared(rawServer, by ? "search1" : "search0", by ? 1 : 2, values, nullptr, nullptr, 0);
        std::vector<std::string> numbers;
        const int n = PQntuples(r);
        numbers.reserve(n);
        // The values point into the result and die with PQclear, so they are copied first. A
        // failed query has zero rows and yields an empty list.
        for (int i = 0; i < n; ++i)
            numbers.emplace_back(PQgetvalue(r, i, 0), PQgetlength(r, i, 0));
        PQclear(r);
        return numbers;
    }
    void show(const std::string &no, std::vector<std::string> &out) {
        out.clear();
        const char *values[] = {no.c_str()};
        for (const char *name : {"head", "body"}) {
            PGresult *r = PQexecPrepared(rawServer, name, 1, values, nullptr, nullptr, 0);
            // Only row 0 is read, as on the SQLite side, though the body query may return several
            // rows. PQgetvalue gives an empty string for NULL, which matches what rawShow stores.
            if (PQntuples(r) > 0)
                for (int c = 0; c < PQnfields(r); ++c)
                    out.emplace_back(PQgetvalue(r, 0, c), PQgetlength(r, 0, c));
            PQclear(r);
        }
    }
};

// Picks the date of the ticket in the middle of the store, so program and reference search the
// same day. With the default count this is dateOf(500000, 1000000).
std::string oneDay() {
    return BenchStore::dateOf(ticketCount / 2, ticketCount);
}

// The operations measured, each once.
void programDaySearchOnce(TicketForm &form, const QString &day) {
    // The search result goes to the form before showFirst, which then works on the new cursor.
    // Both are part of the measured operation.
    form.setCursor(form.store().search(TicketStore::dateColumn(), day, day));
    form.showFirst();
    benchmark::DoNotOptimize(form.text(24));
}

// The references, on the SQLite library (RawStatements) or on libpq (RawServerStatements).
template <typename Statements>
size_t rawDaySearchOnce(Statements &st, const std::string &day, std::vector<std::string> &shown) {
    // The day must have at least one ticket, since front() on an empty vector is undefined. The
    // returned count feeds the "found" counter, so both sides can be compared by the number of
    // hits.
    const std::vector<std::string> numbers = st.find(1, day, day);
    st.show(numbers.front(), shown);
    benchmark::DoNotOptimize(shown.data());
    return numbers.size();
}

// Both bounds are included, so the range spans all eight-digit numbers. The cursor then jumps to
// the far end, and the raw counterpart shows numbers.back() for the same ticket.
void programFullSearchLastOnce(TicketForm &form) {
    form.setCursor(form.store().search(TicketStore::numberColumn(), QStringLiteral("00000000"),
                                       QStringLiteral("99999999")));
    form.showLast();
    benchmark::DoNotOptimize(form.text(0));
}

template <typename Statements> void rawFullSearchLastOnce(Statements &st, std::vector<std::string> &shown) {
    const std::vector<std::string> numbers = st.find(0, "00000000", "99999999");
    st.show(numbers.back(), shown);
    benchmark::DoNotOptimize(shown.data());
}

// The form is built before the loop, so its construction is not timed. The counter is read
// afterwards from the cursor that the last search left in the form.
void programDaySearch(benchmark::State &state) {
    TicketForm form{BenchStore::store().data(), BenchStore::user()};
    const QString day = QString::fromStdString(oneDay());
    for (auto _ : state)
        programDaySearchOnce(form, day);
    state.counters["found"] = form.cursor().count();
}

// The statements and the output vector live outside the loop: preparing is not timed, and the
// vector keeps its capacity from one pass to the next.
template <typename Statements> void rawDaySearch(benchmark::State &state) {
    Statements st;
    std::vector<std::string> shown;
    size_t found = 0;
    const std::string day = oneDay();
    for (auto _ : state)
        found = rawDaySearchOnce(st, day, shown);
    state.counters["found"] = static_cast<double>(found);
}

void programFullSearchLast(benchmark::State &state) {
    TicketForm form{BenchStore::store().data(), BenchStore::user()};
    for (auto _ : state)
        programFullSearchLastOnce(form);
}

template <typename Statements> void rawFullSearchLast(benchmark::State &state) {
    Statements st;
    std::vector<std::string> shown;
    for (auto _ : state)
        rawFullSearchLastOnce(st, shown);
}

// Times 100 showNext calls from a different place in the store on each pass. The full-range search
// runs once, before the loop, and getting to the starting place is excluded by pausing the timer.
void programNext100(benchmark::State &state) {
    TicketForm form{BenchStore::store().data(), BenchStore::user()};
    form.setCursor(form.store().search(TicketStore::numberColumn(), QStringLiteral("00000000"),
                                       QStringLiteral("99999999")));
    int start = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Stays at most ticketCount - 201, so 100 further steps remain inside the store. With a
        // million tickets the passes start at 7919, 15838 and so on, and the 127th wraps round to
        // 5913.
        start = (start + 7919) % (ticketCount - 200);
        form.showFirst();
        // The walk to the start moves a separate cursor, so the form does not have to show each
        // ticket passed on the way. It starts from the first ticket because showFirst was called
        // just before.
        TicketCursor moved = form.cursor();
        for (int i = 0; i < start; ++i)
            moved.moveNext();
        form.setCursor(std::move(moved));
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            form.showNext();
        benchmark::DoNotOptimize(form.text(0));
    }
}

// Times 100 lookups by number. The list of numbers is fetched before the loop, just as the
// program's cursor is.
template <typename Statements> void rawNext100(benchmark::State &state) {
    Statements st;
    const std::vector<std::string> numbers = st.find(0, "00000000", "99999999");
    std::vector<std::string> shown;
    int start = 0;
    for (auto _ : state) {
        start = (start + 7919) % (ticketCount - 200);
        // Begins at 1 because showNext leaves the starting ticket before showing one. On the first
        // pass both sides therefore show positions 7920 to 8019.
        for (int i = 1; i <= 100; ++i)
            st.show(numbers[start + i], shown);
        benchmark::DoNotOptimize(shown.data());
    }
}

// Each operation once to warm up (statements prepared, pages cached), then
// counted in a callgrind dump of its own, named "<operation>/<side> xN" for N runs.
int countInstructions() {
#ifndef COUNTS_INSTRUCTIONS
    std::fprintf(stderr, "--instructions needs valgrind (apt-get install valgrind) and a new build\n");
    return 1;
#else
    // Outside Valgrind the client requests below do nothing, so no dump would be written; the run
    // stops with an error code instead.
    if (!RUNNING_ON_VALGRIND) {
        std::fprintf(stderr,
                     "--instructions counts only under valgrind --tool=callgrind --collect-atstart=no\n");
        return 1;
    }
    const auto counted = [](const std::string &name, int runs, const auto &operation) {
        operation(); // warm-up, not counted
        // Collection starts switched off by --collect-atstart=no, so this toggle turns it on and
        // the one after the loop turns it off. Started with collection on, the two would work the
        // other way round.
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < runs; ++i)
            operation();
        CALLGRIND_TOGGLE_COLLECT;
        const std::string dump = name + " x" + std::to_string(runs);
        // Dumping also resets the counters to zero, so each dump holds the cost of its own
        // operation alone.
        CALLGRIND_DUMP_STATS_AT(dump.c_str());
    };
    TicketForm form{BenchStore::store().data(), BenchStore::user()};
    RawStatements st;
    std::vector<std::string> shown;
    const std::string day = oneDay();
    const QString programDay = QString::fromStdString(day);
    counted("one-day date search + first ticket/program", 10,
            [&] { programDaySearchOnce(form, programDay); });
    counted("one-day date search + first ticket/sqlite", 10, [&] { rawDaySearchOnce(st, day, shown); });

    const std::vector<std::string> numbers = st.find(0, "00000000", "99999999");
    // The day searches left the form with a cursor over one day. This puts the full range back
    // before the walk to the middle of the store.
    programFullSearchLastOnce(form);
    form.showFirst();
    const int start = ticketCount / 2;
    TicketCursor moved = form.cursor();
    for (int i = 0; i < start; ++i)
        moved.moveNext();
    form.setCursor(std::move(moved));
    int at = start;
    counted("one step of next ticket/program", 100, [&] { form.showNext(); });
    // The pre-increment keeps pace with showNext, warm-up included. With a million tickets the
    // warm-up shows index 500001 and the 100 counted runs show 500002 to 500101.
    counted("one step of next ticket/sqlite", 100, [&] { rawShow(st.head, st.body, numbers[++at], shown); });

    // Comes after the stepping counts because it replaces the form's cursor and leaves it on the
    // last ticket, with no next ticket to step to.
    counted("full number-range search + last ticket/program", 1, [&] { programFullSearchLastOnce(form); });
    counted("full number-range search + last ticket/sqlite", 1, [&] { rawFullSearchLastOnce(st, shown); });
    return 0;
#endif
}

// Reports what a full-range search costs in memory: the cursor's own size, and the rise of the
// peak above the resident size taken just before. The form is built first, so it does not count
// towards the growth.
void measureMemory() {
    TicketForm form{BenchStore::store().data(), BenchStore::user()};
    const long long before = BenchStore::residentBytes();
    BenchStore::resetPeakResident();
    form.setCursor(form.store().search(TicketStore::numberColumn(), QStringLiteral("00000000"),
                                       QStringLiteral("99999999")));
    form.showLast();
    const long long peak = BenchStore::peakResidentBytes();
    std::printf(
        "full-range search of %d tickets: cursor holds %.1f MB; peak resident memory grew by %.1f MB\n",
        form.cursor().count(), form.cursor().memoryUsed() / 1048576.0, (peak - before) / 1048576.0);
}

} // namespace

// Prepares the data, opens the store and then runs one of three modes: against libpq, instruction
// counting, or against SQLite. Once the store is open, each path closes its raw connection and
// releases the store while the QCoreApplication still exists.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    BenchOptions options(argc, argv, {"--tickets", "--root", "--server"});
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
    if (!BenchStore::openHome(home))
        return 1;
    if (server) {
        // Runs before the benchmarks, since memory they had freed but the process still held could
        // be reused by the search and hide its growth.
        measureMemory();
        rawServer = BenchServer::openRaw(*server);
        BenchReport::Pairs pairs("libpq");
        pairs.add("one-day date search + first ticket", programDaySearch, rawDaySearch<RawServerStatements>);
        pairs.add("full number-range search + last ticket", programFullSearchLast,
                  rawFullSearchLast<RawServerStatements>, 3);
        pairs.add("100 steps of next ticket", programNext100, rawNext100<RawServerStatements>);
        const int rc = pairs.run(rest);
        PQfinish(rawServer);
        BenchStore::store().release();
        return rc;
    }
    raw = BenchStore::openRaw(home);
    // Comparing with a string_view compares the characters; two plain char pointers would be
    // compared by address and not match.
    if (std::find(rest.begin(), rest.end(), std::string_view("--instructions")) != rest.end()) {
        // The RawStatements inside is destroyed when the call returns, so its statements are
        // finalized before sqlite3_close.
        const int rc = countInstructions();
        sqlite3_close(raw);
        BenchStore::store().release();
        return rc;
    }
    measureMemory();

    BenchReport::Pairs pairs;
    pairs.add("one-day date search + first ticket", programDaySearch, rawDaySearch<RawStatements>);
    pairs.add("full number-range search + last ticket", programFullSearchLast,
              rawFullSearchLast<RawStatements>, 3);
    pairs.add("100 steps of next ticket", programNext100, rawNext100<RawStatements>);
    const int rc = pairs.run(rest);
    sqlite3_close(raw);
    BenchStore::store().release();
    return rc;
}
