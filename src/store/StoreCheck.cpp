#include "store/StoreCheck.h"

#include "foundation/Clock.h"
#include "foundation/SafeFile.h"
#include "store/StoreSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using StoreCheck::State;
using StoreCheck::Verdict;

// The files SQLite keeps beside a store while it works on it.
const char *const companionSuffixes[] = {"-journal", "-wal", "-shm"};

QString errorText(sqlite3 *db, int rc) {
    // Without a handle there is no message to ask for, so the text then comes from the code alone.
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

Verdict fromError(sqlite3 *db, int rc) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff gives 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return {State::NotAStore, errorText(db, rc)};
    case SQLITE_CORRUPT:
    case SQLITE_IOERR:
    case SQLITE_FORMAT:
        return {State::Damaged, errorText(db, rc)};
    default: // busy, locked, no permission, interrupted, out of memory
        return {State::Unreadable, errorText(db, rc)};
    }
}

// A nonzero return makes SQLite end the running statement with SQLITE_INTERRUPT, which fromError()
// turns into Unreadable. A caller that cancels must therefore look at its own flag before it
// trusts the verdict, as StoreCopy::checkAndKeep() does.
int stopWhenCancelled(void *cancel) {
    return static_cast<const std::atomic<bool> *>(cancel)->load() ? 1 : 0;
}

// The rows of a statement that gives one text column.
int textRows(sqlite3 *db, const char *sql, QStringList *rows) {
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        rows->append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Runs one of SQLite's checks; Good when it found nothing.
Verdict pageCheck(sqlite3 *db, const QByteArray &pragma) {
    QStringList findings;
    const int rc = textRows(db, pragma.constData(), &findings);
    if (rc != SQLITE_OK)
        return fromError(db, rc);
    if (findings != QStringList{QStringLiteral("ok")})
        return {State::Damaged, findings.mid(0, 3).join(QLatin1Char('\n'))};
    return {State::Good, {}};
}

// Reads every column of the rows a statement gives for one text value.
int readRows(sqlite3 *db, const char *sql, const QByteArray &value) {
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sqlite3_column_text(stmt, c);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The part of the check whose cost does not grow with the tickets: the tables
// of users, rights and settings whole, and the newest ticket's head and body
// through the number indexes (the pages the last saves wrote).
Verdict startCheck(sqlite3 *db) {
    for (const QString &table : StoreSchema::settingTableNames()) {
        const Verdict v = pageCheck(db, "PRAGMA quick_check(" + table.toLatin1() + ")");
        if (!v.good())
            return v;
    }
    QStringList last;
    int rc =
        textRows(db, "select SBNO from TranMain where SBNO is not null order by SBNO desc limit 1", &last);
    for (const char *sql :
         {"select * from TranMain where SBNO = ?", "select * from TranSub where SBNO = ?"}) {
        if (rc == SQLITE_OK && !last.isEmpty())
            rc = readRows(db, sql, last.first().toUtf8());
    }
    if (rc != SQLITE_OK)
        return fromError(db, rc);
    return {State::Good, {}};
}

Verdict checkOpen(sqlite3 *db, StoreCheck::Depth depth) {
    if (depth != StoreCheck::Depth::Start) {
        const Verdict pages = pageCheck(db, depth == StoreCheck::Depth::Quick ? "PRAGMA quick_check"
                                                                              : "PRAGMA integrity_check");
        if (!pages.good())
            return pages;
    }

    // Reading the catalogue also reads the header: a file cut short, or one
    // that is no database, fails here.
    QStringList tables;
    int rc = textRows(db, "select name from sqlite_master where type = 'table'", &tables);
    if (rc != SQLITE_OK)
        return fromError(db, rc);
    QSet<QString> present;
    for (const QString &t : std::as_const(tables))
        present.insert(t.toLower());
    QStringList missing;
    // A copy made before the ticket history existed is whole without it: the
    // history tables are added when the store is opened.
    for (const QString &table : StoreSchema::requiredTableNames()) {
        if (!present.contains(table.toLower()))
            missing << table;
    }
    if (missing.size() == StoreSchema::requiredTableNames().size())
        return {State::NotAStore, {}};
    if (!missing.isEmpty())
        return {State::Incomplete, missing.join(QStringLiteral("、"))};
    if (depth == StoreCheck::Depth::Start)
        return startCheck(db);
    return {State::Good, {}};
}

// A byte-for-byte copy under a new name that must not exist yet, on the disk
// before this returns.
bool copyFileSynced(const QString &from, const QString &to, QString *error) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = SafeFile::reason(errno);
        return false;
    }
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        *error = SafeFile::reason(errno);
        ::close(in);
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.constData() + done, got - done);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    if (ok && ::fsync(out) != 0)
        ok = false;
    if (!ok)
        *error = SafeFile::reason(errno);
    ::close(in);
    if (::close(out) != 0 && ok) {
        *error = SafeFile::reason(errno);
        ok = false;
    }
    if (!ok)
        QFile::remove(to);
    return ok;
}

QString reasonWord(StoreCheck::Reason reason) {
    return reason == StoreCheck::Reason::Damaged ? QStringLiteral("damaged") : QStringLiteral("replaced");
}

// The store itself comes first; restore() relies on this order when it reports the name of the
// file set aside.
QStringList withCompanions(const QString &file) {
    QStringList files{file};
    for (const char *suffix : companionSuffixes)
        files << file + QLatin1String(suffix);
    return files;
}

} // namespace

bool StoreCheck::Verdict::broken() const {
    return state == State::Empty || state == State::NotAStore || state == State::Incomplete ||
           state == State::Damaged || state == State::NotAsWritten;
}

Verdict StoreCheck::check(const QString &file, Depth depth, const std::atomic<bool> *cancel) {
    const QFileInfo info(file);
    if (!info.exists())
        return {State::Missing, {}};
    if (!info.isFile())
        return {State::Unreadable, {}};
    // SQLite takes a file of zero bytes for a valid empty database, so this case has to be caught
    // before opening.
    if (info.size() == 0)
        return {State::Empty, {}};

    sqlite3 *db = nullptr;
    // Read-write, so that a hot journal left by a power cut is rolled back
    // before the check, as the program's own opening would do. Never created.
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle, so it is fetched before the close. SQLite usually
        // hands out a handle even when opening fails, and it must be closed too.
        const Verdict v = fromError(db, rc);
        sqlite3_close(db);
        return v;
    }
    sqlite3_busy_timeout(db, 5000);
    if (cancel)
        sqlite3_progress_handler(db, 1000, stopWhenCancelled, const_cast<std::atomic<bool> *>(cancel));
    const Verdict v = checkOpen(db, depth);
    sqlite3_close(db);
    return v;
}

// For ERP.MDB, reason Damaged and sequence 2 this gives ERP-damaged-20261215-093000-2.MDB in the
// store's own folder; sequence 1 adds no number.
QString StoreCheck::asideName(const QString &store, const QDateTime &when, Reason reason, int sequence) {
    const QFileInfo info(store);
    QString name = QStringLiteral("%1-%2-%3")
                       .arg(info.completeBaseName(), reasonWord(reason),
                            when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (sequence > 1)
        name += QStringLiteral("-%1").arg(sequence);
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return info.absolutePath() + QLatin1Char('/') + name;
}

QString StoreCheck::suspicionFile(const QString &store) {
    return store + QStringLiteral(".suspect");
}

void StoreCheck::markSuspect(const QString &store, const QString &finding) {
    // A line for each finding, with its time; appended, so that two programs
    // (or a copy and a save) that find something at once each leave theirs.
    // Best effort: the mark's being there is what counts.
    const QByteArray line = (Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
                             finding.simplified() + QLatin1Char('\n'))
                                .toUtf8();
    const QString mark = suspicionFile(store);
    const int fd =
        ::open(QFile::encodeName(mark).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    if (written)
        ::fsync(fd);
    ::close(fd);
    if (written)
        syncPath(QFileInfo(mark).absolutePath()); // the mark's name too
}

bool StoreCheck::suspected(const QString &store) {
    return QFileInfo::exists(suspicionFile(store));
}

QString StoreCheck::suspicion(const QString &store) {
    QFile mark(suspicionFile(store));
    if (!mark.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(mark.read(1 << 16)).trimmed();
}

void StoreCheck::clearSuspicion(const QString &store) {
    QFile::remove(suspicionFile(store));
}

// On failure errno tells why, and callers use it: StoreCopy::checkAndKeep() tries the next name on
// EEXIST, and restore() puts the reason into its detail.
bool StoreCheck::renameNoReplace(const QString &from, const QString &to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without that kind of rename: a hard link never replaces either.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

// Given a folder, this puts the renames made in it on the disk; syncing a file's contents does not
// cover its name.
bool StoreCheck::syncPath(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

StoreCheck::RestoreResult StoreCheck::restore(const QString &copy, const QString &store,
                                              const QDateTime &when, Reason reason, bool copyAlreadyChecked,
                                              const Amend &amend) {
    RestoreResult result;
    const QFileInfo copyInfo(copy), storeInfo(store);
    if (!copyInfo.isFile()) {
        result.outcome = RestoreOutcome::CopyNotGood;
        result.copyVerdict = {copyInfo.exists() ? State::Unreadable : State::Missing, {}};
        return result;
    }
    if (storeInfo.exists() && copyInfo.canonicalFilePath() == storeInfo.canonicalFilePath()) {
        result.detail = QStringLiteral("备份文件就是数据库文件本身。");
        return result;
    }
    if (!copyAlreadyChecked) {
        result.copyVerdict = check(copy, Depth::Full);
        if (!result.copyVerdict.good()) {
            result.outcome = RestoreOutcome::CopyNotGood;
            return result;
        }
    }

    const QString folder = storeInfo.absolutePath();
    if (!QDir().mkpath(folder)) {
        result.detail = QStringLiteral("无法创建文件夹 %1。").arg(folder);
        return result;
    }
    // No program may use the store while it is swapped.
    const int lock = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(lock);
        result.outcome = RestoreOutcome::StoreInUse;
        return result;
    }
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0)
                ::close(fd);
        }
    } unlock{lock};

    const QString partial = store + QStringLiteral(".restore-%1-%2")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QString error;
    if (!copyFileSynced(copy, partial, &error)) {
        result.detail = QStringLiteral("无法把备份复制到 %1（%2）。").arg(folder, error);
        return result;
    }
    if (amend) {
        const QString failed = amend(partial);
        clearSuspicion(partial); // what the writing onto it may have marked
        if (!failed.isEmpty()) {
            for (const QString &f : withCompanions(partial))
                QFile::remove(f);
            result.detail = failed;
            return result;
        }
    }
    const Verdict placed = check(partial, Depth::Quick);
    if (!placed.good()) {
        QFile::remove(partial);
        result.detail = QStringLiteral("复制出的文件未通过检查（%1）。").arg(placed.detail);
        return result;
    }

    // The old store and its journals go aside together, so that a journal is
    // never applied to the copy and stays with the file it belongs to.
    const QStringList present = [&] {
        QStringList files;
        for (const QString &f : withCompanions(store)) {
            if (QFileInfo::exists(f))
                files << f;
        }
        return files;
    }();
    QString aside;
    for (int sequence = 1; aside.isEmpty(); ++sequence) {
        const QString candidate = asideName(store, when, reason, sequence);
        bool free = true;
        for (const QString &f : withCompanions(candidate))
            free = free && !QFileInfo::exists(f);
        if (free)
            aside = candidate;
    }
    QStringList moved;
    // A failed step puts back what was moved and says why; nothing is left changed.
    const auto undo = [&](const QString &what) {
        const QString reason = SafeFile::reason(errno);
        for (const QString &back : std::as_const(moved))
            renameNoReplace(aside + back.mid(store.size()), back);
        QFile::remove(partial);
        result.detail = what + QStringLiteral("（") + reason + QStringLiteral("）。");
        return result;
    };
    for (const QString &f : present) {
        if (!renameNoReplace(f, aside + f.mid(store.size())))
            return undo(QStringLiteral("无法把 %1 改名").arg(f));
        moved << f;
    }
    if (!renameNoReplace(partial, store))
        return undo(QStringLiteral("无法把恢复的文件放到 %1").arg(store));
    result.outcome = RestoreOutcome::Restored;
    if (!moved.isEmpty())
        result.asideFile = aside + moved.first().mid(store.size());
    // The mark of what was found wrong with the old store goes with it; it
    // is never the new file's.
    if (suspected(store) && (moved.isEmpty() || !renameNoReplace(suspicionFile(store), suspicionFile(aside))))
        clearSuspicion(store);
    syncPath(folder);
    return result;
}

// The shared lock lasts as long as the object, and several programs can hold it at once; while one
// does, restore() answers StoreInUse.
StoreInUse::StoreInUse(const QString &store) {
    fd_ = ::open(QFile::encodeName(QFileInfo(store).absolutePath()).constData(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Waits while a restore is swapping the store; without locks (a file
    // system that has none) the program still runs.
    if (fd_ >= 0) {
        // Only a wait interrupted by a signal is taken up again; any other error ends the loop
        // without a lock.
        while (::flock(fd_, LOCK_SH) != 0 && errno == EINTR) {
        }
    }
}

StoreInUse::~StoreInUse() {
    if (fd_ >= 0)
        ::close(fd_);
}
