/*
 * Fills stores with tickets, damages store files in chosen ways, and reads back what is left. The
 * filling goes through the test's open connection, while the rest works on files by path, either
 * as plain bytes or through SQLite handles of its own. The alterations made under a running
 * program write into the existing file where they can, because a program that has it open must
 * meet the new bytes.
 */
#include "StoreFiles.h"

#include "StoredTickets.h"
#include "TestHome.h"
#include "tickets/TicketStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "store/StoreSchema.h"

#include <sqlite3.h>

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

// Numbers are padded with zeros to eight digits: fillTickets(3, 5) writes 00000005, 00000006 and
// 00000007.
void fillTickets(int count, int first) {
    Transaction t(testConn());
    for (int i = first; i < first + count; ++i)
        storeTicket({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'))});
    t.commit();
}

void fillManyTickets(int count) {
    Transaction t(testConn());
    // Counts from 1 up to the bound value, so 3 gives 1, 2 and 3. The first row does not depend on
    // the bound, so a count of 0 still gives one ticket.
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n"
                                           " where i < ?) ");
    testConn().execute(numbers + QStringLiteral("insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker)"
                                                " select printf('%08d', i), '20261201', 'company',"
                                                " '2026-12-01 08:00:00', 'admin' from n"),
                       {count});
    // Each body column gets its own name and the ticket number as its text, so a value read back
    // tells which column and ticket it came from.
    QStringList columns, values;
    for (const QString &column : TicketStore::BodyColumns()) {
        columns << column;
        values << QStringLiteral("'%1-' || printf('%08d', i)").arg(column);
    }
    testConn().execute(numbers +
                           QStringLiteral("insert into TranSub (SBNO, SBDate, SBTime, FactId, %1)"
                                          " select printf('%08d', i), '20261201', '2026-12-01 08:00:00',"
                                          " 'company', %2 from n")
                               .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                       {count});
    t.commit();
}

// Opening read-only keeps a missing file from being created. The count stays -1 when opening,
// preparing or stepping fails.
int ticketsIn(const QString &file) {
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from TranMain", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    // SQLite can hand out a handle even when opening fails, so it is closed on every path; closing
    // a null one does nothing.
    sqlite3_close(db);
    return count;
}

void spoil(const QString &file, Spoil how) {
    QByteArray bytes = readBytes(file);
    switch (how) {
    case Spoil::OverwrittenInTheMiddle: {
        const int page = 4096;
        // With ten pages, bytes 4096 to 36863 are overwritten, which is pages two to nine. The
        // first page stays readable, and a file of fewer than three pages is left unchanged.
        const int pages = int(bytes.size() / page);
        // Every page from the second to the one before last.
        for (qsizetype at = page; at < qsizetype(pages - 1) * page; ++at)
            bytes[at] = char(0x5a ^ (at & 0xff));
        break;
    }
    case Spoil::CutShort:
        bytes.truncate(bytes.size() / 2);
        break;
    case Spoil::Emptied:
        bytes.clear();
        break;
    case Spoil::Replaced:
        bytes = "Tickets moved to the new office, ask Li Wei.\n";
        break;
    }
    writeBytes(file, bytes);
}

namespace {
// Writes over the file in place, as a program that opens it for writing does.
void writeInPlace(const QString &file, qint64 at, const QByteArray &bytes, bool truncate) {
    // Without O_CREAT the file must exist already. Truncating first matters when the new bytes are
    // fewer than the old, whose tail would otherwise remain.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | (truncate ? O_TRUNC : 0));
    if (fd < 0 || ::pwrite(fd, bytes.constData(), size_t(bytes.size()), at) != bytes.size())
        throw std::runtime_error("cannot write over the store");
    ::close(fd);
}
} // namespace

void alter(const QString &file, Alteration how, const QByteArray &older, const QByteArray &other) {
    const qint64 size = QFileInfo(file).size();
    const qint64 page = 4096;
    const QByteArray noise = QByteArray(2 * page, '\x5a');
    switch (how) {
    case Alteration::OverwrittenInTheMiddle:
        // The offset is rounded down to a page boundary: a file of ten pages is overwritten from
        // byte 20480, pages six and seven. One of fewer than three pages would grow.
        writeInPlace(file, (size / page / 2) * page, noise, false);
        break;
    case Alteration::OverwrittenAtTheStart:
        writeInPlace(file, 0, noise, false);
        break;
    case Alteration::OlderCopyWrittenOver:
        writeInPlace(file, 0, older, true);
        break;
    case Alteration::OtherStoreWrittenOver:
        writeInPlace(file, 0, other, true);
        break;
    case Alteration::CutShort:
        // The cut falls between pages: eleven pages become five.
        if (::truncate(QFile::encodeName(file).constData(), (size / page / 2) * page) != 0)
            throw std::runtime_error("cannot cut the store");
        break;
    case Alteration::ReplacedByAnother: {
        // The new file is written beside the store and renamed over it, so the name changes hands
        // in one step. A program with the store open keeps the old file, unlike with the in-place
        // writes above.
        const QString put = file + QStringLiteral(".put");
        writeBytes(put, other);
        if (::rename(QFile::encodeName(put).constData(), QFile::encodeName(file).constData()) != 0)
            throw std::runtime_error("cannot replace the store");
        break;
    }
    case Alteration::Deleted:
        // On a Unix system a program that has the file open goes on using it, though its name is
        // gone.
        QFile::remove(file);
        break;
    }
}

QByteArray otherStoreBytes(const QString &folder) {
    const QString file = folder + QStringLiteral("/other-store.mdb");
    QFile::remove(file);
    StoreSchema::createStore(file);
    {
        // The inner block ends the connection before the file is read below.
        Connection other(QStringLiteral("other"));
        other.openSqliteFile(file);
        other.execute(QStringLiteral("insert into ComSet (CFN, CSN) values (?, ?)"),
                      {QStringLiteral("saves"), QStringLiteral("0")});
        // No transaction surrounds these updates, so each commits by itself and counts as a
        // separate save.
        for (int i = 1; i <= 300; ++i)
            other.execute(QStringLiteral("update ComSet set CSN = ? where CFN = ?"),
                          {QString::number(i), QStringLiteral("saves")});
    }
    const QByteArray bytes = readBytes(file);
    QFile::remove(file);
    return bytes;
}

namespace {
void exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite and is copied before it is freed.
        const std::string text = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}
} // namespace

// Works in three connections, because SQLite keeps the schema it has read: the first removes the
// index from the catalogue, the second adds a ticket without knowing of the index, the third
// restores the entry. The index's own pages stay in the file throughout.
void breakNumberIndex(const QString &file) {
    const QByteArray path = QFile::encodeName(file);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The index's catalogue row is taken away while a ticket is added, then put back unchanged.
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "select rootpage, sql from sqlite_master where name = 'TranMain_SBNO'", -1, &stmt,
                       nullptr);
    if (sqlite3_step(stmt) != SQLITE_ROW)
        throw std::runtime_error("no index TranMain_SBNO");
    const int rootPage = sqlite3_column_int(stmt, 0);
    // The column's text is gone once the statement is finalized, so it is copied here.
    const QByteArray sql(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    exec(db, "PRAGMA writable_schema = ON");
    exec(db, "delete from sqlite_master where name = 'TranMain_SBNO'");
    sqlite3_close(db);

    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "insert into TranMain (SBNO, SBDate) values ('99999999', '20261215')");
    sqlite3_close(db);

    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // This setting belongs to a connection, so it is turned on again.
    exec(db, "PRAGMA writable_schema = ON");
    sqlite3_prepare_v2(db,
                       "insert into sqlite_master (type, name, tbl_name, rootpage, sql) "
                       "values ('index', 'TranMain_SBNO', 'TranMain', ?, ?)",
                       -1, &stmt, nullptr);
    // The same root page leads back to the old index tree, which has no entry for 99999999.
    sqlite3_bind_int(stmt, 1, rootPage);
    sqlite3_bind_text(stmt, 2, sql.constData(), int(sql.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

void spoilPageOf(const QString &file, const QString &table) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    int page = 0, pageSize = 0;
    // The plain ? and ?1 are the same parameter, so one bind serves both. With five leaf pages the
    // offset is 2, which picks the third. If dbstat is not available, preparing fails and page
    // stays 0.
    if (sqlite3_prepare_v2(db,
                           "select pageno, pgsize from dbstat where name = ? and pagetype = 'leaf'"
                           " order by pageno limit 1 offset (select count(*) / 2 from dbstat"
                           " where name = ?1 and pagetype = 'leaf')",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            page = sqlite3_column_int(stmt, 0);
            pageSize = sqlite3_column_int(stmt, 1);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // This covers both no page found and page 1, which holds the file header and the catalogue.
    if (page < 2)
        throw std::runtime_error("no page of the table in the middle of the file");
    QByteArray bytes = readBytes(file);
    // SQLite numbers pages from 1: page 7 of 4096 bytes covers bytes 24576 to 28671.
    for (qsizetype at = qsizetype(page - 1) * pageSize; at < qsizetype(page) * pageSize; ++at)
        bytes[at] = char(0xa5 ^ (at & 0xff));
    writeBytes(file, bytes);
}

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A file added, removed or renamed changes the map as well as one with new content; subfolders are
// not looked at.
QMap<QString, QByteArray> folderState(const QString &folder) {
    QMap<QString, QByteArray> state;
    for (const QString &name : filesIn(folder))
        state.insert(name, QCryptographicHash::hash(readBytes(folder + QLatin1Char('/') + name),
                                                    QCryptographicHash::Sha256));
    return state;
}

// The condition is called again and again, so it should be quick and free of side effects. It is
// first tested inside the loop, so events get a turn even if it already holds.
bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || waited.elapsed() > timeoutMs)
            loop.quit();
    });
    // An interval of 0 fires whenever the loop has handled its waiting events.
    poll.start(0);
    loop.exec();
    // Asking once more lets the condition decide, not the clock, when both come at the same
    // moment.
    return done();
}
