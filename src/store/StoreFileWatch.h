#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>

struct sqlite3;

// Tells, within one unit of work, when the SQLite file a connection writes is
// no longer the store it wrote: overwritten, cut short, replaced or deleted
// by something other than SQLite. SQLite itself goes on writing into such a
// file while the pages it keeps in memory look right, and reports success.
//
// It compares what the file is at the start of a unit (taken under the write
// lock), before its commit and right after it with what the connection's
// last unit left: the file's first page as read through SQLite's own handle
// (its mark, the store's number, its change counter and its size in pages),
// the file's length, the space it takes on the disk, the time it was last
// written, and whether anything wrote to it since (the system's notice of
// each write, inotify). A commit of another program changes the counter; a
// write that changes the file without it is none of SQLite's. Once the file is
// found altered the connection writes nothing more to it, and the mark beside
// the file (StoreCheck::markSuspect) has the next start check it in full.
class StoreFileWatch {
public:
    StoreFileWatch(sqlite3 *db, const QString &file) : db_(db), file_(file) {}
    ~StoreFileWatch();
    StoreFileWatch(const StoreFileWatch &) = delete;
    StoreFileWatch &operator=(const StoreFileWatch &) = delete;

    // The file was opened and read.
    void opened();
    // A unit began (the write lock is held). Throws DbError (StoreAltered)
    // when the file is not as the connection's last unit left it.
    void unitBegun();
    // Before the unit's commit: the file must be as it was when the unit
    // began. Throws DbError (StoreAltered).
    void beforeCommit();
    // After the commit. Throws DbError (AlteredAtCommit) when the file the
    // unit was written into is not whole.
    void committed();
    // The unit was rolled back.
    void rolledBack();
    // SQLite met damage in the file (SQLITE_CORRUPT, SQLITE_NOTADB).
    void damageMet(const QString &what);
    // The error of a unit that met damage: the file's, as damageMet found it.
    [[noreturn]] void throwAltered() const { throwAltered(false); }

    bool altered() const { return altered_; }
    // Throws DbError (StoreAltered) once the file was found altered.
    void refuseWhenAltered() const;

private:
    // What the file is at one moment.
    struct Mark {
        bool known = false;
        bool moved = false; // the name no longer names the file that is open
        QByteArray header;  // the first 100 bytes
        qint64 size = 0;
        qint64 allocated = 0; // bytes the file takes on the disk
        timespec modified{};
        quint32 counter() const;
        quint32 identity() const;
        qint64 pageSize() const;
        // The size the first page gives; 0 when it gives none.
        qint64 expectedSize() const;
        bool isStore() const;
        // Holes: the file was cut and written beyond the cut again.
        bool sparse() const;
        bool sameAs(const Mark &other) const;
    };
    enum class Expect {
        AnyLaterCounter, // between units: another program may have committed
        SameFile,        // inside a unit: nothing may have changed
        OwnCommit,       // right after a commit: the counter one on, or left as it was
    };

    Mark read() const;
    // Why the file is not as `was` and `expect` allow; empty when it is.
    // `writtenSince`: something wrote to the file since `was`.
    QString whatChanged(const Mark &was, const Mark &now, Expect expect, bool wroteInUnit,
                        bool writtenSince) const;
    // Whether anything wrote to the file since the last time this was
    // asked (the notices are taken); false when the system gives none.
    bool writtenSinceAsked();
    void watchWrites();
    void alter(const QString &why, bool atCommit);
    [[noreturn]] void throwAltered(bool atCommit) const;
    int cacheSpills() const;

    sqlite3 *db_;
    QString file_;
    Mark last_;  // as the last unit (or the opening) left the file
    Mark begun_; // as the unit under way found it
    int spillsAtBegin_ = 0;
    int notices_ = -1; // the inotify descriptor of the file's writes
    bool noticesAsked_ = false;
    bool altered_ = false;
    QString why_;
};
