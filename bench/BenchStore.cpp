/*
 * Makes the tickets of the benchmarks, writes them into SQLite stores and measures what the
 * program does with them. Numbers, dates and texts depend only on a ticket's index and the total,
 * so a store can be built again alike, and other fillers can produce the same rows. prepare()
 * builds a store once and reuses it, fillDay() adds a crowded day to it, and openHome() then opens
 * it in the one ProgramStore of the process. Failures while filling are thrown as
 * std::runtime_error.
 */
#include "BenchStore.h"

#include "store/DataStore.h"
#include "store/StoreSchema.h"
#include "store/TicketValues.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// Call it right after the SQLite call it judges: the message is that of the latest call on db.
void check(int rc, sqlite3 *db, const char *what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

long long statusValue(const char *key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Finds the line that begins with the key. stoll skips the blanks before the number and
        // stops at the unit, so "VmRSS:  2048 kB" gives 2048 * 1024 = 2097152. Without such a line
        // the result is -1.
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size())) * 1024;
    }
    return -1;
}

} // namespace

// Counts from 0 while the numbers start at 1: 0 gives "00000001". The fixed width makes the order
// of the texts that of the numbers, on which max(SBNO) relies; it holds up to 99999999.
std::string BenchStore::number(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", i + 1);
    return buf;
}

std::string BenchStore::busyDate() {
    // Lies after the last date dateOf() can give, so the spread tickets never fall on this day.
    return "20261215";
}

// Tops up the day in a store that prepare() has built, and does nothing when it holds enough
// already. Head and body of each ticket go in together, and all of them are committed with the
// rebuilt values or not at all.
void BenchStore::fillDay(const QString &home, int tickets) {
    const QString file = home + QStringLiteral("/rpt/ERP.MDB");
    Connection conn(QStringLiteral("bench"));
    try {
        conn.openSqliteFile(file);
        const Held h = held(conn);
        if (h.onBusyDay >= tickets)
            return;
        const int last = conn.open(QStringLiteral("select max(SBNO) as n from TranMain"))
                             .value(QStringLiteral("n"))
                             .toInt();
        std::printf("adding %d tickets on %s to %s ...\n", tickets - h.onBusyDay, busyDate().c_str(),
                    qPrintable(file));
        std::fflush(stdout);
        const QString day = QString::fromStdString(busyDate());
        const QString company = QStringLiteral("杭州某某混凝土有限公司");
        const QString stamp = QStringLiteral("2026-12-15 08:30:00");
        Transaction t(conn);
        // last is a number counted from 1 and i an index from 0, so i = last is the next free
        // ticket: after 00050000 comes number(50000), "00050001".
        for (int i = last; i < last + tickets - h.onBusyDay; ++i) {
            const QString no = QString::fromStdString(number(i));
            conn.execute(
                QStringLiteral("insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) values (?, "
                               "?, ?, ?, 'admin')"),
                {no, day, company, stamp});
            // Four leading values, then the 23 of bodyTexts(), for the 27 columns named below in
            // the same order.
            QVariantList row{no, day, stamp, company};
            for (const std::string &text : bodyTexts(i))
                row << QString::fromStdString(text);
            conn.execute(
                QStringLiteral("insert into TranSub (SBNO, SBDate, SBTime, FactId, hnid, slkl, snzl, tld, "
                               "tjj, lfm, sgdw, gdmc, sgbw, jbl, ch, jzfs, rq, pbdh, ljtl, fcsj, xhsj, "
                               "czy, jdy, ddsj, xwsj, jsy, qm) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                row);
        }
        TicketValues::Rebuild(conn);
        t.commit();
    } catch (const DbError &e) {
        throw std::runtime_error(e.description().toStdString());
    }
}

namespace {

// Shared by countLeftUses(), which adds to it, and countingReport(), which empties it. There is no
// lock, so both belong on one thread.
std::vector<double> &countings() {
    static std::vector<double> ms;
    return ms;
}

} // namespace

// Times the catching up by itself, so that a benchmark can keep it apart from the operation it
// measures.
void BenchStore::countLeftUses(const Connection &conn) {
    QElapsedTimer took;
    took.start();
    TicketValues::CatchUp(conn);
    countings().push_back(static_cast<double>(took.nsecsElapsed()) / 1e6);
}

std::string BenchStore::countingReport() {
    std::vector<double> &ms = countings();
    if (ms.empty())
        return "no uses left to be counted";
    std::sort(ms.begin(), ms.end());
    char line[160];
    // The median is the upper of the two middle values when their number is even: of 4 it is the
    // third smallest. For p99, 200 values give index 198, and 10 give index 9, the largest.
    std::snprintf(
        line, sizeof line,
        "the uses left counted in at the next keystroke (not in the figures above): median %.3f ms, "
        "p99 %.3f ms, of %zu",
        ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.size());
    // The next report starts from nothing.
    ms.clear();
    return line;
}

BenchStore::Held BenchStore::held(const Connection &conn) {
    // One query for both counts. Over no rows the sum is null, which coalesce turns into 0.
    const RecordSet rs = conn.open(
        QStringLiteral("select count(*) as n, coalesce(sum(case when SBDate = ? then 1 else 0 end), 0) as d "
                       "from TranMain"),
        {QString::fromStdString(busyDate())});
    return {rs.value(QStringLiteral("n")).toInt(), rs.value(QStringLiteral("d")).toInt()};
}

namespace {

// Writes the three derived tables as lines, each marked with its kind and sorted by its key
// columns, so that two readings can be compared line by line.
QStringList derivedRows(const Connection &conn) {
    QStringList lines;
    RowStream values = conn.stream(
        QStringLiteral("select Box, Value, Folded, Uses, LastUsed from TicketValues order by Box, Value"));
    while (values.next())
        lines << QStringLiteral("value %1|%2|%3|%4|%5")
                     .arg(values.text(0), values.text(1), values.text(2), values.text(3), values.text(4));
    RowStream grams = conn.stream(QStringLiteral(
        "select Box, Gram, Value, Folded, LastHour from TicketGrams order by Box, Gram, Value"));
    while (grams.next())
        lines << QStringLiteral("piece %1|%2|%3|%4|%5")
                     .arg(grams.text(0), grams.text(1), grams.text(2), grams.text(3), grams.text(4));
    RowStream pours =
        conn.stream(QStringLiteral("select Day, Contractor, Site, Part, Tickets, Volume, Uncounted "
                                   "from TicketPours order by Day, Contractor, Site, Part"));
    while (pours.next())
        lines << QStringLiteral("pour %1|%2|%3|%4|%5|%6|%7")
                     .arg(pours.text(0), pours.text(1), pours.text(2), pours.text(3), pours.text(4),
                          pours.text(5), pours.text(6));
    return lines;
}

} // namespace

bool BenchStore::derivedTablesMatchRebuild(const Connection &conn) {
    try {
        TicketValues::CatchUp(conn); // what saves on a server left to be counted
        const QStringList kept = derivedRows(conn);
        QStringList rebuilt;
        {
            // Rebuilds over the kept tables and reads the result inside the transaction. As there
            // is no commit, the end of this block restores the kept rows, and the check leaves
            // them as they were.
            Transaction t(conn);
            TicketValues::Rebuild(conn);
            rebuilt = derivedRows(conn);
        } // rolled back
        if (kept == rebuilt) {
            std::printf("offered values: %lld rows, the same as a rebuild from the tickets\n",
                        static_cast<long long>(kept.size()));
            return true;
        }
        // When one list is the beginning of the other, i ends at the shorter one's size, and
        // value(i) then gives an empty text instead of reading past the end.
        qsizetype i = 0;
        while (i < kept.size() && i < rebuilt.size() && kept[i] == rebuilt[i])
            ++i;
        std::printf("offered values DIFFER from a rebuild (%lld rows kept, %lld rebuilt); first difference: "
                    "kept \"%s\", rebuilt \"%s\"\n",
                    static_cast<long long>(kept.size()), static_cast<long long>(rebuilt.size()),
                    qPrintable(kept.value(i)), qPrintable(rebuilt.value(i)));
        return false;
    } catch (const DbError &e) {
        std::printf("offered values could not be compared: %s\n", qPrintable(e.description()));
        // A comparison that could not be made counts as a failed one; only the printed line tells
        // them apart.
        return false;
    }
}

// Spreads n tickets evenly over the 3653 days from 2016-01-01 to 2025-12-31, in rising order.
// Ticket 50000 of 100000 falls on day 50000 * 3653 / 100000 = 1826, "20201231". n must not be 0.
std::string BenchStore::dateOf(int i, int n) {
    const QDate first(2016, 1, 1);
    const qint64 days = first.daysTo(QDate(2026, 1, 1));
    // Widened before multiplying: a million tickets times 3653 days would overflow an int.
    return first.addDays(static_cast<qint64>(i) * days / n)
        .toString(QStringLiteral("yyyyMMdd"))
        .toStdString();
}

// The values of TranSub from hnid to qm, in the order of its columns; the inserts rely on there
// being exactly 23. Sites repeat every 40 tickets and companies every 25, so values recur as they
// would in use: ticket 57 has site 18 and company 8. The other texts are the same on every ticket,
// apart from truck and sheet.
std::vector<std::string> BenchStore::bodyTexts(int i) {
    char truck[16], sheet[16], site[64], company[64];
    std::snprintf(truck, sizeof truck, "浙A%05d", i % 100000);
    std::snprintf(sheet, sizeof sheet, "PB%06d", i % 1000000);
    std::snprintf(site, sizeof site, "滨江花园%d期", i % 40 + 1);
    std::snprintf(company, sizeof company, "城建第%d工程公司", i % 25 + 1);
    return {"C30",      "5-25mm", "P.O42.5", "180±20", "泵送剂",     "12",   company, site,
            "二层楼板", "1号楼",  truck,     "泵送",   "2025-06-01", sheet,  "36",    "08:30",
            "09:10",    "张三",   "李四",    "09:00",  "09:40",      "王五", ""};
}

QString BenchStore::prepare(const QString &root, int tickets) {
    const QString home = QStringLiteral("%1/store-%2").arg(root).arg(tickets);
    const QString file = home + QStringLiteral("/rpt/ERP.MDB");
    const QString done = home + QStringLiteral("/complete");
    // The mark is written as the very last step, so a home without it was left half built and is
    // made again from nothing.
    if (QFileInfo::exists(done))
        return home;
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/rpt"));
    StoreSchema::createStore(file);

    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(file).constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; BEGIN", nullptr, nullptr,
                       nullptr),
          db, "begin");
    sqlite3_stmt *head = nullptr, *body = nullptr;
    check(sqlite3_prepare_v2(
              db, "insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) values (?, ?, ?, ?, 'admin')",
              -1, &head, nullptr),
          db, "prepare head");
    check(sqlite3_prepare_v2(
              db,
              "insert into TranSub (SBNO, SBDate, SBTime, FactId, hnid, slkl, snzl, tld, tjj, lfm, sgdw, "
              "gdmc, sgbw, jbl, ch, jzfs, rq, pbdh, ljtl, fcsj, xhsj, czy, jdy, ddsj, xwsj, jsy, qm) "
              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              -1, &body, nullptr),
          db, "prepare body");
    const std::string company = "杭州某某混凝土有限公司";
    const std::string stamp = "2025-06-01 08:30:00";
    for (int i = 0; i < tickets; ++i) {
        const std::string no = number(i), date = dateOf(i, tickets);
        // SQLITE_TRANSIENT makes SQLite copy the text, as no and date last for one round only.
        // company and stamp outlive the loop, so SQLITE_STATIC lends them without a copy.
        sqlite3_bind_text(head, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(head, 2, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(head, 3, company.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(head, 4, stamp.c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(head), db, "insert head");
        // A statement must be reset before it can be bound and run again.
        sqlite3_reset(head);
        sqlite3_bind_text(body, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(body, 2, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(body, 3, stamp.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(body, 4, company.c_str(), -1, SQLITE_STATIC);
        const std::vector<std::string> texts = bodyTexts(i);
        // Parameters 5 to 27, after the four bound above.
        for (int c = 0; c < 23; ++c)
            sqlite3_bind_text(body, 5 + c, texts[c].c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(body), db, "insert body");
        sqlite3_reset(body);
    }
    // Both statements must be finalized before sqlite3_close, which refuses to close while one is
    // left.
    sqlite3_finalize(head);
    sqlite3_finalize(body);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    // The values the ticket window offers, as a save would have kept them.
    try {
        Connection conn(QStringLiteral("bench"));
        conn.openSqliteFile(file);
        Transaction t(conn);
        TicketValues::Rebuild(conn);
        t.commit();
    } catch (const DbError &e) {
        throw std::runtime_error(e.description().toStdString());
    }
    QFile(done).open(QIODevice::WriteOnly);
    return home;
}

ProgramStore &BenchStore::store() {
    // Never destroyed: the driver registry the connections live in may be gone at exit.
    static ProgramStore &program = *new ProgramStore;
    return program;
}

UserSession &BenchStore::user() {
    static UserSession session;
    return session;
}

bool BenchStore::openHome(const QString &home) {
    // Set first, so that the variable is in place by the time the store opens.
    qputenv("VORLANE_HOME", home.toLocal8Bit());
    const QString failure = BenchStore::store().open();
    // An empty text means success. The user is set only then.
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return false;
    }
    BenchStore::user().userId = QStringLiteral("admin");
    return true;
}

sqlite3 *BenchStore::openRaw(const QString &home) {
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(home + QStringLiteral("/rpt/ERP.MDB"));
    // Without the create flag a missing store is an error, not a new empty file. The caller closes
    // the handle.
    check(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open raw");
    // Waits up to 5 seconds for a lock held by another connection before giving up as busy.
    sqlite3_busy_timeout(db, 5000);
    // Makes each commit wait for the disk. The setting belongs to this connection and is not kept
    // in the file.
    check(sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db, "pragma");
    return db;
}

// The highest value since the process began, or since resetPeakResident() last took effect.
long long BenchStore::peakResidentBytes() {
    return statusValue("VmHWM:");
}
long long BenchStore::residentBytes() {
    return statusValue("VmRSS:");
}

void BenchStore::resetPeakResident() {
    // Writing 5 here makes Linux lower the peak to the present resident size. If the file cannot
    // be opened nothing is reported, and the old peak stays.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
