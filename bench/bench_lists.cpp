// Opening the department list on a large store: the program's fill (one name
// look-up per row) against one SQLite join query that gives the same rows.
//
//   bench_lists [--depts N] [--root DIR] [benchmark options]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchStore.h"
#include "masterdata/ListForm.h"
#include "masterdata/gui/DepartmentWindow.h"
#include "store/StoreSchema.h"
#include "widgets/GuiSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int deptCount = 10000;
// Shared handle: prepare opens it to fill a new store and closes it again, then main opens it anew
// for joinRows. check reads its error text from here, so a call whose result goes to check must
// use this connection.
sqlite3 *raw = nullptr;

void check(int rc, const char *what) {
    // Three codes count as success because the same helper takes results of open, exec and prepare
    // (SQLITE_OK) and of sqlite3_step (SQLITE_DONE or SQLITE_ROW). Anything else ends the whole
    // program with exit code 1.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(raw));
        std::exit(1);
    }
}

// A home whose store holds n departments: most name an earlier one as parent,
// every tenth none, every hundredth one that does not exist.
QString prepare(const QString &root, int n) {
    const QString home = QStringLiteral("%1/depts-%2").arg(root).arg(n);
    const QString file = home + QStringLiteral("/rpt/ERP.MDB");
    // The marker file is written last, so a home without it was left half filled and is removed
    // and built again. The count is part of the directory name, so each size keeps its own store
    // for later runs.
    if (QFileInfo::exists(home + QStringLiteral("/complete")))
        return home;
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/rpt"));
    StoreSchema::createStore(file);
    check(sqlite3_open(QFile::encodeName(file).constData(), &raw), "open");
    // One transaction around all inserts; without it SQLite would commit each row on its own,
    // which is very slow for thousands of rows.
    check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(
              raw, "insert into DeptInfo (DeptId, DeptName, ParentDept, Remark) values (?, ?, ?, ?)", -1,
              &insert, nullptr),
          "prepare");
    for (int i = 1; i <= n; ++i) {
        char id[16], name[64], parent[16], remark[64];
        std::snprintf(id, sizeof id, "D%05d", i);
        std::snprintf(name, sizeof name, "第%d生产部", i);
        // For example, 4 gets parent D00002 because (4 + 1) / 2 is 2, and 101 gets X00101, an id
        // no row has. Halving gives a smaller number for every i from 2 on, and 1 itself takes the
        // X branch, so no department is its own parent.
        if (i % 10 == 0)
            parent[0] = '\0';
        else
            std::snprintf(parent, sizeof parent, i % 100 == 1 ? "X%05d" : "D%05d",
                          i % 100 == 1 ? i : (i + 1) / 2);
        std::snprintf(remark, sizeof remark, "搅拌站第%d班组", i % 7 + 1);
        sqlite3_bind_text(insert, 1, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, parent, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, remark, -1, SQLITE_TRANSIENT);
        check(sqlite3_step(insert), "insert");
        // A stepped statement must be reset before it can be bound and run again; the old bindings
        // survive the reset, but all four are replaced in each round.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(raw);
    raw = nullptr;
    QFile(home + QStringLiteral("/complete")).open(QIODevice::WriteOnly);
    return home;
}

// The grid's rows from one join query, as the window shows them.
std::vector<std::vector<std::string>> joinRows() {
    // Prepared on the first call and kept, so raw must be open by then. That first call comes from
    // sameRows, which leaves only stepping and copying the rows to the timed runs.
    static sqlite3_stmt *st = nullptr;
    if (!st)
        check(sqlite3_prepare_v2(
                  raw,
                  "select d.DeptId, d.DeptName, d.ParentDept, p.DeptName, d.Remark from DeptInfo d "
                  "left join DeptInfo p on p.DeptId = d.ParentDept order by d.DeptId",
                  -1, &st, nullptr),
              "prepare join");
    auto text = [](int c) {
        // The left join keeps a department whose parent is not found and gives NULL for the
        // parent's name. This turns NULL into empty text, so parent X00101 is shown as the id
        // followed by a single space.
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        return std::string(t ? t : "");
    };
    std::vector<std::vector<std::string>> rows;
    int k = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back({std::to_string(++k), text(0), text(1), text(2) + " " + text(3), text(4)});
    sqlite3_reset(st);
    return rows;
}

void programFill(benchmark::State &state) {
    for (auto _ : state) {
        // A new form in each round, so that every load starts from an unfilled list.
        ListForm form(ListDefinition::departments(), BenchStore::store(), BenchStore::user());
        form.load();
        benchmark::DoNotOptimize(form.rows().size());
    }
}

void sqliteJoin(benchmark::State &state) {
    for (auto _ : state) {
        const auto rows = joinRows();
        benchmark::DoNotOptimize(rows.size());
    }
}

// The department window from its creation until its list is filled and drawn.
void programWindow(benchmark::State &state) {
    for (auto _ : state) {
        auto *w = new DepartmentWindow(BenchStore::store(), BenchStore::user());
        w->resize(1200, 800);
        w->show();
        // No event loop is running here, so events are processed by hand until the form reports
        // its list loaded. Creating, drawing and deleting the window all fall within the measured
        // time.
        while (!w->form()->isLoaded())
            QCoreApplication::processEvents();
        w->repaint();
        delete w;
    }
}

// Checks that both sides of the benchmark yield the same cells. The row counts are compared first,
// so the index into the form's rows stays in range.
bool sameRows() {
    ListForm form(ListDefinition::departments(), BenchStore::store(), BenchStore::user());
    form.load();
    const auto reference = joinRows();
    if (static_cast<size_t>(form.rows().size()) != reference.size())
        return false;
    for (size_t r = 0; r < reference.size(); ++r) {
        for (size_t c = 0; c < reference[r].size(); ++c) {
            if (form.rows()[static_cast<int>(r)].value(static_cast<int>(c)).toStdString() != reference[r][c])
                return false;
        }
    }
    return true;
}

// One opening, timed by hand, with the bar's steps counted.
void openOnce() {
    QElapsedTimer clock;
    clock.start();
    auto *w = new DepartmentWindow(BenchStore::store(), BenchStore::user());
    w->resize(1200, 800);
    auto *bar = w->findChild<QProgressBar *>(QStringLiteral("pgItem"));
    int steps = 0;
    // Connected before the window is shown, to catch the steps of the fill. The signal comes only
    // when the value really changes, so setting the same value again is not counted. The lambda
    // refers to a local, which is sound because the window and its bar are deleted before the
    // function returns.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int) { ++steps; });
    w->show();
    while (!w->form()->isLoaded())
        QCoreApplication::processEvents();
    w->repaint();
    std::printf("department window with %lld rows: opened and filled in %lld ms; the bar moved %d times\n",
                static_cast<long long>(w->form()->rows().size()), clock.elapsed(), steps);
    delete w;
}

} // namespace

int main(int argc, char **argv) {
    // Must come before the application object is created, since Qt picks its platform plugin then.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VorlaneApplication app(argc, argv);
    GuiSetup::installChinese(app);
    BenchOptions options(argc, argv, {"--depts", "--root"});
    std::vector<char *> &rest = options.rest();
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    deptCount = options.number("--depts", deptCount);
    std::printf("preparing a store of %d departments below %s ...\n", deptCount, qPrintable(root));
    const QString home = prepare(root, deptCount);
    if (!BenchStore::openHome(home))
        return 1;
    // Has to precede sameRows, whose join runs on this connection. A mismatch is only printed as
    // NO; the timings still follow.
    raw = BenchStore::openRaw(home);
    std::printf("the program's rows equal the join's rows: %s\n", sameRows() ? "yes" : "NO");
    openOnce();

    BenchReport::Pairs pairs;
    pairs.add("fill the department list (core)", programFill, sqliteJoin);
    // The reference is again the bare join, so this ratio also contains the cost of building and
    // drawing the window.
    pairs.add("open the department window", programWindow, sqliteJoin);
    const int rc = pairs.run(rest);
    sqlite3_close(raw);
    BenchStore::store().release();
    return rc;
}
