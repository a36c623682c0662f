#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class Connection;
class QThread;
class StoreCopy;

// When the tables derived from the tickets (TicketValues: the offered
// values, their pieces, the pours, the uses waiting to be counted) are built
// for a store that holds tickets but not all of the tables: a store of an
// earlier version, or a copy of one. Opening it (StoreSchema::upgrade) only
// creates them empty and marks them to be built, with the one row of the
// table TicketValuesBuilding; the program then builds them in the background
// (TicketValuesBuilder) through TicketValues::Rebuild on a snapshot of the
// tickets, while clerks log in and save. Until they are built no save keeps
// them (a running total is taken from the day's tickets, as in a store
// without them, and no use is left to be counted) and no box offers
// anything: a clerk never gets a value the tickets do not hold.
//
// The row says how far the build has come:
// - Through: null until the tables hold every ticket of a snapshot; then
//   the last ticket number of that snapshot. The tickets saved after it are
//   counted in afterwards (TicketValues::CountIn, as their saves would
//   have), a few hundred tickets a step under the numbering lock, and when
//   none is left the row's table goes: from then on every save keeps the
//   tables (TicketStore).
// - Corrections, Seen: the corrections saved while the tables were not kept,
//   and how many of them the snapshot held. A correction after the snapshot
//   changed a ticket the tables count as it was before: the build begins
//   again from a new snapshot.
// A build stopped at any moment (the program ends or is killed, the server
// goes away) leaves the row as its last finished step wrote it; the next
// start goes on from there. New tickets are numbered upwards under the
// numbering lock, so every body the snapshot lacks is a correction (counted)
// or has a number above Through.
namespace TicketValuesBuild {

// The table of the row that marks the tables to be built.
QString MarkerTable();

enum class State {
    Absent,  // the store has no such tables (one of an earlier version, before its upgrade)
    Pending, // the tables do not hold every ticket yet: no save keeps them, none is offered
    Kept,    // they hold every ticket, and every save keeps them
};
// Throws DbError.
State StateOf(const Connection &conn);

// For the upgrade of a store, in its transaction: creates the tables, empty,
// and, when the store holds ticket bodies, marks them to be built. Throws DbError.
void Prepare(const Connection &conn);

// A correction saved while the tables are Pending, in its transaction and
// after the numbering lock: a build whose snapshot lacks it begins again.
// Throws DbError.
void NoteCorrection(const Connection &conn);

} // namespace TicketValuesBuild

// Builds a store's pending tables, in the background (start) or here and now
// (runToEnd). A server's tickets are read in one transaction's snapshot on a
// connection of its own, in a thread, and counted straight into the tables,
// which no save touches meanwhile; no lock is held that another PC's start or
// save waits for, and only one PC builds at a time (the others find it
// building and leave it). An embedded store's snapshot is a copy of the file
// (StoreCopy, read through the program's own connection, so that its saves go
// into the copy), whose tables are built in a thread and then moved into the
// store in one short transaction. The tickets saved meanwhile are then
// counted in. Nothing of the program's own connection is used in the thread.
class TicketValuesBuilder : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Running,
        Built,          // the tables hold every ticket; saves keep them
        BuiltElsewhere, // another program or PC is building them and finishes them
        StoreDamaged,   // the copy of an embedded store failed its check (detail)
        Failed,         // could not go on now (detail); the next start goes on
        Stopped,        // stop() came first; the next start goes on
    };
    // Where a build stands, for a test to save or correct tickets in between.
    enum class Step {
        Snapshot, // the tickets to count are fixed (a server: the snapshot taken; a file: copied)
        Counted,  // the tables hold the tickets of the snapshot
        CaughtUp, // a step of the tickets saved since then is counted in
    };

    // `program`: the program's connection to the store, whose tables are
    // pending; `connect` opens another connection to the same store (in the
    // builder's thread).
    TicketValuesBuilder(const Connection &program, std::function<void(Connection &)> connect,
                        QObject *parent = nullptr);
    ~TicketValuesBuilder() override; // stops a build under way

    // Builds between turns of the event loop and in a thread; finished() follows.
    void start();
    // Builds here and now.
    void runToEnd();
    // Stops a build under way, at once: the statement running is interrupted.
    void stop();

    bool done() const { return outcome_ != Outcome::Running; }
    Outcome outcome() const { return outcome_; }
    QString detail() const { return detail_; }
    // Called after each step, in the thread that runs it.
    void setAfterStep(std::function<void(Step)> hook) { afterStep_ = std::move(hook); }

    // The folder beside an embedded store that holds the copy while it is counted.
    static QString ScratchFolder(const QString &store);

Q_SIGNALS:
    void finished();

private:
    enum class Next { Kept, BeginAgain, Elsewhere, Failed, Stopped };
    struct Result {
        Next next = Next::Failed;
        QString detail;
    };

    void round();
    void copied();
    void count(const QString &snapshot);
    void counted();
    Result work(const QString &snapshot);
    bool claimFolder();
    void releaseFolder();
    void opened(Connection *conn);
    void closing(Connection *conn);
    void finish(Outcome outcome, const QString &detail = {});

    const Connection &program_;
    std::function<void(Connection &)> connect_;
    std::function<void(Step)> afterStep_;
    bool embedded_ = false;
    QString store_;
    bool synchronous_ = false;
    int rounds_ = 0;
    Outcome outcome_ = Outcome::Running;
    QString detail_;
    QPointer<StoreCopy> copy_;
    QString snapshot_;
    QThread *worker_ = nullptr;
    Result result_;
    int folderLock_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex activeMutex_;
    std::vector<Connection *> active_; // the thread's open connections, for stop()
};
