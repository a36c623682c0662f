// The journal of saved tickets beside the store: what it costs the start and
// a save.
//  - The start's look beyond the quick check (StoreGuard::beyondTheQuickCheck:
//    a journal of 120,000 saves, 30 days of 4,000, read from its end back to
//    the newest copy, taken at the last day's start, and the day's 4,000
//    saves looked up in a store of 1,000,000), against the SQLite library
//    opening the same file and reading one ticket's head by number (what the
//    look cost when it read the journal's last save only).
//  - A save's journal line (TicketJournal::Append), against writing the same
//    bytes to the end of a file and waiting for the disk (write, fdatasync).
//
//   bench_journal [--root DIR] [--large N] [benchmark options]
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchStore.h"
#include "app/gui/StoreGuard.h"
#include "store/StoreCheck.h"
#include "tickets/TicketJournal.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int journalSaves = 120000;
constexpr int savesADay = 4000;
QDateTime newestCopy; // the journal's day before its last save
QString storeFile;
std::string lastNumber;
QString appendJournal, appendPlain;
TicketJournal::Entry appended;

TicketJournal::Entry entryFor(const std::string &number, const QString &savedAt, const QString &maker) {
    TicketJournal::Entry e;
    e.ticket.number = QString::fromStdString(number);
    e.ticket.date = QStringLiteral("20261215");
    e.ticket.company = QStringLiteral("杭州某某混凝土有限公司");
    const std::vector<std::string> texts = BenchStore::bodyTexts(7);
    for (int c = 0; c < 23; ++c)
        e.ticket.box(2 + c) = QString::fromStdString(texts[c]);
    e.savedAt = savedAt;
    e.user = maker;
    return e;
}

// A journal of a month's saves whose last is the store's last ticket.
bool prepareJournal(int tickets) {
    lastNumber = BenchStore::number(tickets - 1);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *head = nullptr;
    sqlite3_prepare_v2(db, "select SBTime, Maker from TranMain where SBNO = ?", -1, &head, nullptr);
    sqlite3_bind_text(head, 1, lastNumber.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(head) != SQLITE_ROW) {
        std::fprintf(stderr, "the store has no ticket %s\n", lastNumber.c_str());
        return false;
    }
    const QString savedAt = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(head, 0)));
    const QString maker = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(head, 1)));
    sqlite3_finalize(head);
    sqlite3_close(db);
    // Written anew each run: a few seconds.
    const QString journal = TicketJournal::FileFor(storeFile);
    QFile out(journal);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Corrections of the store's tickets, 4,000 a day for 30 days up to the
    // stored tickets' own time (a store holds a correction whose ticket was
    // saved then or later), the last line the store's last ticket.
    const QDateTime end = QDateTime::fromString(savedAt, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (int i = journalSaves - 1; i > 0; --i) {
        TicketJournal::Entry e = entryFor(
            BenchStore::number(tickets - 1 - i),
            end.addSecs(-qint64(i) * 24 * 3600 / savesADay).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            maker);
        e.added = false;
        out.write(TicketJournal::Line(e));
    }
    out.write(TicketJournal::Line(entryFor(lastNumber, savedAt, maker)));
    newestCopy = end.addDays(-1);
    return out.flush();
}

void startLook(benchmark::State &state) {
    for (auto _ : state) {
        if (!StoreGuard::beyondTheQuickCheck(storeFile, newestCopy).good())
            state.SkipWithError("the store was not found as written");
    }
}

// The least a look at one ticket costs: open the file, read its head.
void openAndReadOne(benchmark::State &state) {
    const QByteArray file = QFile::encodeName(storeFile);
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *head = nullptr;
        sqlite3_prepare_v2(db, "select SBTime, Maker from TranMain where SBNO = ?", -1, &head, nullptr);
        sqlite3_bind_text(head, 1, lastNumber.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(head) != SQLITE_ROW)
            state.SkipWithError("no such ticket");
        sqlite3_finalize(head);
        sqlite3_close(db);
    }
}

void appendLine(benchmark::State &state) {
    QString why;
    for (auto _ : state) {
        if (!TicketJournal::Append(appendJournal, appended, &why))
            state.SkipWithError(why.toStdString().c_str());
    }
}

void writeAndSync(benchmark::State &state) {
    const QByteArray line = TicketJournal::Line(appended);
    const QByteArray file = QFile::encodeName(appendPlain);
    for (auto _ : state) {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, line.constData(), size_t(line.size())) != line.size() ||
            ::fdatasync(fd) != 0)
            state.SkipWithError("write failed");
        ::close(fd);
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    BenchOptions options(argc, argv, {"--root", "--large"});
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    const int tickets = options.number("--large", 1000000);
    std::printf("preparing a store of %d tickets below %s ...\n", tickets, qPrintable(root));
    const QString home = BenchStore::prepare(root, tickets);
    storeFile = home + QStringLiteral("/rpt/ERP.MDB");
    if (StoreCheck::suspected(storeFile)) {
        std::fprintf(stderr, "%s is noted as damaged: the start would check it in full\n",
                     qPrintable(storeFile));
        return 1;
    }
    if (!prepareJournal(tickets))
        return 1;
    std::printf("journal: %s, %lld bytes\n", qPrintable(TicketJournal::FileFor(storeFile)),
                QFileInfo(TicketJournal::FileFor(storeFile)).size());
    appendJournal = root + QStringLiteral("/append-journal.saved");
    appendPlain = root + QStringLiteral("/append-plain.log");
    QFile::remove(appendJournal);
    QFile::remove(appendPlain);
    appended = entryFor("00000001", QStringLiteral("2026-12-15 09:30:05"), QStringLiteral("admin"));

    BenchReport::Pairs pairs("library");
    pairs.add("start: a day's 4,000 journalled saves in a store of " + std::to_string(tickets), startLook,
              openAndReadOne, 200);
    pairs.add("a save's journal line vs write and fdatasync", appendLine, writeAndSync, 200);
    const int code = pairs.run(options.rest());
    QFile::remove(appendJournal);
    QFile::remove(appendPlain);
    return code;
}
