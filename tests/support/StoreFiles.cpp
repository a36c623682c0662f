#include "StoreFiles.h"

#include "StoredTickets.h"
#include "TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <sqlite3.h>

#include <stdexcept>

void fillTickets(int count, int first) {
    Transaction t(testConn());
    for (int i = first; i < first + count; ++i)
        storeTicket({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'))});
    t.commit();
}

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
    sqlite3_close(db);
    return count;
}

void spoil(const QString &file, Spoil how) {
    QByteArray bytes = readBytes(file);
    switch (how) {
    case Spoil::OverwrittenInTheMiddle: {
        const int page = 4096;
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
void exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}
} // namespace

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
    const QByteArray sql(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    exec(db, "PRAGMA writable_schema = ON");
    exec(db, "delete from sqlite_master where name = 'TranMain_SBNO'");
    sqlite3_close(db);

    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "insert into TranMain (SBNO, SBDate) values ('99999999', '20261215')");
    sqlite3_close(db);

    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "PRAGMA writable_schema = ON");
    sqlite3_prepare_v2(db,
                       "insert into sqlite_master (type, name, tbl_name, rootpage, sql) "
                       "values ('index', 'TranMain_SBNO', 'TranMain', ?, ?)",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, rootPage);
    sqlite3_bind_text(stmt, 2, sql.constData(), int(sql.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QMap<QString, QByteArray> folderState(const QString &folder) {
    QMap<QString, QByteArray> state;
    for (const QString &name : filesIn(folder))
        state.insert(name, QCryptographicHash::hash(readBytes(folder + QLatin1Char('/') + name),
                                                    QCryptographicHash::Sha256));
    return state;
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || waited.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(0);
    loop.exec();
    return done();
}
