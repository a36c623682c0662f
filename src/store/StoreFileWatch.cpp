#include "store/StoreFileWatch.h"

#include "foundation/DbError.h"
#include "store/StoreCheck.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

quint32 bigEndian(const QByteArray &bytes, qsizetype at, int length) {
    quint32 v = 0;
    for (int i = 0; i < length && at + i < bytes.size(); ++i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

} // namespace

quint32 StoreFileWatch::Mark::counter() const {
    return bigEndian(header, 24, 4);
}

quint32 StoreFileWatch::Mark::identity() const {
    return bigEndian(header, 60, 4); // the user version: the store's own number (StoreSchema)
}

qint64 StoreFileWatch::Mark::pageSize() const {
    const quint32 size = bigEndian(header, 16, 2);
    return size == 1 ? 65536 : size;
}

qint64 StoreFileWatch::Mark::expectedSize() const {
    // The size in pages counts only while it was written with the counter.
    if (bigEndian(header, 92, 4) != counter())
        return 0;
    return qint64(bigEndian(header, 28, 4)) * pageSize();
}

bool StoreFileWatch::Mark::isStore() const {
    return header.startsWith(QByteArrayView("SQLite format 3\0", 16));
}

bool StoreFileWatch::Mark::sparse() const {
    return allocated + pageSize() < size;
}

bool StoreFileWatch::Mark::sameAs(const Mark &other) const {
    return header == other.header && size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

StoreFileWatch::Mark StoreFileWatch::read() const {
    Mark m;
    sqlite3_file *file = nullptr;
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return m;
    m.known = true;
    // Read through SQLite's own handle: a second handle of the file, once
    // closed, would drop the locks SQLite holds on it.
    int moved = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK)
        m.moved = moved != 0;
    char bytes[100] = {};
    const int rc = file->pMethods->xRead(file, bytes, sizeof bytes, 0);
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) // a short file reads as zeros
        m.header = QByteArray(bytes, sizeof bytes);
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) == SQLITE_OK)
        m.size = size;
    struct stat st {};
    if (::stat(QFile::encodeName(file_).constData(), &st) == 0) {
        m.allocated = qint64(st.st_blocks) * 512;
        m.modified = st.st_mtim;
    } else {
        m.moved = true;
    }
    return m;
}

StoreFileWatch::~StoreFileWatch() {
    if (notices_ >= 0)
        ::close(notices_);
}

bool StoreFileWatch::writtenSinceAsked() {
    if (notices_ < 0)
        return false;
    bool written = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(notices_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            written = written || (event->mask & (IN_MODIFY | IN_Q_OVERFLOW)) != 0;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return written;
}

QString StoreFileWatch::whatChanged(const Mark &was, const Mark &now, Expect expect, bool wroteInUnit,
                                    bool writtenSince) const {
    if (!now.known)
        return {}; // nothing to compare: SQLite reports what it meets
    if (now.moved)
        return QStringLiteral("文件被删除、改名或换成了另一个文件");
    if (!was.known || !was.isStore())
        return {}; // a new file: nothing of it was written yet
    if (now.header.isEmpty())
        return QStringLiteral("读不出文件的开头");
    if (now.size == 0)
        return QStringLiteral("文件被清空了");
    if (!now.isStore())
        return QStringLiteral("文件的开头被改写了，已不是数据库");
    // A store made by an earlier version is given its number when it is opened.
    if (was.identity() != 0 && now.identity() != was.identity())
        return QStringLiteral("文件被换成了另一个数据库");
    const qint32 step = qint32(now.counter() - was.counter());
    if (step < 0)
        return QStringLiteral("文件被换成了较早的数据库（例如一份备份）");
    // The size in pages stays under the write lock, unless the unit's pages
    // overflowed the cache (some of them, in any order), and is the unit's
    // own after its commit, unless another program committed since.
    const bool sizeSettled =
        !(expect == Expect::SameFile && wroteInUnit) && !(expect == Expect::OwnCommit && step > 1);
    if (sizeSettled && now.expectedSize() > 0 && now.size < now.expectedSize())
        return QStringLiteral("文件被截短了（只剩 %1 字节，应有 %2 字节）")
            .arg(now.size)
            .arg(now.expectedSize());
    if (sizeSettled && !was.sparse() && now.sparse())
        return QStringLiteral("文件被截短后又写长了，中间缺了一段");
    switch (expect) {
    case Expect::SameFile:
        // Under the write lock nothing but this unit may change the file,
        // and it writes only when its pages overflow the cache.
        if (!wroteInUnit && (writtenSince || !now.sameAs(was)))
            return QStringLiteral("文件在这次保存的过程中被改写或截短了");
        break;
    case Expect::OwnCommit:
        // After another program's commit, its own checks see its file.
        if (step == 0 && !wroteInUnit && !now.sameAs(was))
            return QStringLiteral("文件在这次保存的过程中被改写了");
        break;
    case Expect::AnyLaterCounter:
        // No commit since the last unit, yet the file was written.
        if (step == 0 &&
            (writtenSince || now.size != was.size || now.modified.tv_sec != was.modified.tv_sec ||
             now.modified.tv_nsec != was.modified.tv_nsec))
            return QStringLiteral("文件被其他程序改写了");
        break;
    }
    return {};
}

int StoreFileWatch::cacheSpills() const {
    int current = 0, highest = 0;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_SPILL, &current, &highest, 0);
    return current;
}

void StoreFileWatch::opened() {
    last_ = read();
}

void StoreFileWatch::watchWrites() {
    // The system tells of every write to the file, whoever makes it; the
    // program's own are taken after each of its units. Asked for by a
    // connection that writes: closing the notices takes the system a moment.
    noticesAsked_ = true;
    notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notices_ >= 0 && ::inotify_add_watch(notices_, QFile::encodeName(file_).constData(), IN_MODIFY) < 0) {
        ::close(notices_);
        notices_ = -1;
    }
}

void StoreFileWatch::unitBegun() {
    refuseWhenAltered();
    const bool written = writtenSinceAsked();
    const Mark now = read();
    const QString why = whatChanged(last_, now, Expect::AnyLaterCounter, false, written);
    if (!why.isEmpty()) {
        alter(why, false);
        throwAltered(false);
    }
    begun_ = now;
    spillsAtBegin_ = cacheSpills();
    if (!noticesAsked_)
        watchWrites();
}

void StoreFileWatch::beforeCommit() {
    refuseWhenAltered();
    const bool written = writtenSinceAsked();
    const QString why =
        whatChanged(begun_, read(), Expect::SameFile, cacheSpills() != spillsAtBegin_, written);
    if (!why.isEmpty()) {
        alter(why, false);
        throwAltered(false);
    }
}

void StoreFileWatch::committed() {
    writtenSinceAsked(); // the commit's own writes
    const Mark now = read();
    const QString why = whatChanged(begun_, now, Expect::OwnCommit, cacheSpills() != spillsAtBegin_, false);
    if (!why.isEmpty()) {
        alter(why, true);
        throwAltered(true);
    }
    last_ = now;
}

void StoreFileWatch::rolledBack() {
    // Pages spilled to the file were written back: the file is the unit's own again.
    if (cacheSpills() != spillsAtBegin_ && !altered_) {
        writtenSinceAsked();
        last_ = read();
    }
}

void StoreFileWatch::damageMet(const QString &what) {
    if (altered_)
        return;
    // Said as what befell the file where that shows, else as SQLite found it.
    const QString why = whatChanged(last_, read(), Expect::AnyLaterCounter, false, false);
    alter(why.isEmpty() ? QStringLiteral("读写时发现文件已损坏（%1）").arg(what) : why, false);
}

void StoreFileWatch::alter(const QString &why, bool atCommit) {
    altered_ = true;
    why_ = why;
    StoreCheck::markSuspect(file_, atCommit ? QStringLiteral("保存时发现：") + why : why);
}

void StoreFileWatch::refuseWhenAltered() const {
    if (altered_)
        throwAltered(false);
}

void StoreFileWatch::throwAltered(bool atCommit) const {
    const QString file = QDir::toNativeSeparators(file_);
    const QString after =
        QStringLiteral("本程序不再往这个文件里写任何数据：请关闭本程序后重新启动，程序会检查数据库，"
                       "并用备份和保存记录恢复它。");
    if (atCommit)
        throw DbError(
            DbError::Kind::AlteredAtCommit, SqliteCode::Corrupt,
            QStringLiteral("数据库文件 %1 在这次保存时被其他程序改写或截短，已经损坏：%2。").arg(file, why_) +
                after);
    throw DbError(
        DbError::Kind::StoreAltered, SqliteCode::Corrupt,
        QStringLiteral("数据库文件 %1 已不是本程序写入的数据库：%2，这次没有保存。").arg(file, why_) + after);
}
