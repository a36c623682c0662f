#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

// The health of a store file, and putting a copy in its place. Works on
// connections of its own through the SQLite library; never changes a file it
// only checks.
namespace StoreCheck {

enum class State {
    Good,       // passes the check and holds every table of the system
    Missing,    // there is no such file
    Empty,      // a file of no bytes
    NotAStore,  // not an SQLite database, or none of the system's tables
    Incomplete, // some of the system's tables are missing
    Damaged,    // the check found damage, or reading met it
    Unreadable, // could not be read now (busy, locked, no permission): says nothing of damage
    // Whole, but not the store the program last wrote: a save it confirmed
    // is not in it (an older file or a copy was put in its place).
    NotAsWritten,
};

// Start: what a start can afford whatever the store's size: the file's
// header and catalogue, every table, the tables of users, rights and
// settings checked whole (quick_check of each), and the way to the last
// ticket's head and body read; the pages of the older tickets are left to the
// full checks of the copies. Quick: SQLite's quick_check (every page read,
// the tree structure checked). Full: integrity_check (indexes against their
// tables too), for a copy that is to be kept or restored, and at a start
// after the store was marked suspect (markSuspect).
enum class Depth { Start, Quick, Full };

struct Verdict {
    State state = State::Good;
    QString detail; // what SQLite reported, for a technician; may be empty
    bool good() const { return state == State::Good; }
    // Unusable as it is: empty, not a store, incomplete or damaged.
    bool broken() const;
};

// Checks the file. A hot journal beside it is rolled back first, as opening
// the store would do. When cancel turns true the check stops early and gives
// Unreadable.
Verdict check(const QString &file, Depth depth, const std::atomic<bool> *cancel = nullptr);

// The mark beside the store (ERP.MDB.suspect) that something found it
// damaged while a program ran: a copy or a build of the offered values
// failing its check, SQLite meeting damage, the file altered under a
// connection (StoreFileWatch). The next start checks the store in full
// (Depth::Full) before the login window, which a start's own check cannot
// afford. A line a finding, with when and what; writing it is best effort.
// It goes when a full check passes, and with the old store when a copy is
// put in its place.
void markSuspect(const QString &store, const QString &finding);
bool suspected(const QString &store);
// The mark's lines (empty when none could be written).
QString suspicion(const QString &store);
void clearSuspicion(const QString &store);
QString suspicionFile(const QString &store);

enum class Reason { Damaged, Replaced }; // what the aside name of the old store says

enum class RestoreOutcome {
    Restored,
    CopyNotGood, // the chosen copy failed its check; nothing changed
    StoreInUse,  // another running program has the store open; nothing changed
    Failed,      // a file could not be copied or moved; nothing changed
};

struct RestoreResult {
    RestoreOutcome outcome = RestoreOutcome::Failed;
    Verdict copyVerdict; // CopyNotGood: what the check of the copy found
    QString asideFile;   // Restored: where the old store went; empty when there was none
    QString detail;      // Failed: why
};

// What is done to the copy in its temporary place before it goes into the
// store's (the saves of the journal written onto it): empty text, or why it
// could not be done.
using Amend = std::function<QString(const QString &placed)>;

// Puts a copy of `copy` in place of `store`. The copy is checked (Full)
// first unless the caller has just done so. The old store and its journal
// files are moved aside under a dated name, never deleted; the copy itself
// stays where it is. The new store is written under a temporary name,
// amended, checked and renamed into place, so a failure at any step leaves
// the old store as it was.
RestoreResult restore(const QString &copy, const QString &store, const QDateTime &when, Reason reason,
                      bool copyAlreadyChecked = false, const Amend &amend = {});

// The name the old store goes aside under: ERP-damaged-20261215-093000.MDB
// beside it (with -2, -3 … when taken).
QString asideName(const QString &store, const QDateTime &when, Reason reason, int sequence = 1);

// Moves `from` to `to` in one step, never replacing a file at `to`. False
// with errno set (EEXIST when `to` exists).
bool renameNoReplace(const QString &from, const QString &to);
// Flushes a file or folder to the disk. False when it could not.
bool syncPath(const QString &path);

} // namespace StoreCheck

// Held by a running program while it has the store open (a shared lock on the
// store's folder). A restore takes the lock exclusively, so it refuses while
// any other program is using the store, and a program that starts during a
// restore waits for it.
class StoreInUse {
public:
    explicit StoreInUse(const QString &store);
    ~StoreInUse();
    StoreInUse(const StoreInUse &) = delete;
    StoreInUse &operator=(const StoreInUse &) = delete;

private:
    int fd_ = -1;
};
