#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>

struct sqlite3;
struct sqlite3_backup;
class QThread;

// Copies of the store in the folder backup/ of the program's home, named by
// the time they were taken: ERP-20261215-093000.MDB (-2, -3 … when two are
// taken in the same second).
namespace StoreBackup {

// Whether the program takes copies and checks the store at start: only of
// its own embedded store file. A store on a database server is copied by the
// server.
bool storeIsEmbeddedFile();

QString storeFile(); // rpt/ERP.MDB of the home
QString folder();    // backup/ of the home
// How many copies are kept: key BackupCopies of vorlane.ini; 30.
int copiesKept();

struct Copy {
    QString file;
    QDateTime takenAt;
    int sequence = 1;
};
// The copies in the folder, newest first. Other files are not copies.
QList<Copy> copies(const QString &folder);
QString copyName(const QDateTime &when, int sequence = 1);
// True when no copy in the folder was taken on that day.
bool dueToday(const QString &folder, const QDate &today);
// Removes the oldest copies beyond `keep`.
void prune(const QString &folder, int keep);
// False when the store was not written since a copy in the folder finished
// writing: that copy holds it as it is, and another would only push an older
// copy out of the ones kept.
bool changedSinceLastCopy(const QString &store, const QString &folder);

} // namespace StoreBackup

// One copy of the store, taken with SQLite's online backup a few pages at a
// time, so that the program (and any other) keeps saving while it runs.
// The copy is written under a temporary name, checked (integrity_check) and
// only then renamed to its dated name, never over another copy; the oldest
// copies beyond the number kept are removed after that. A copy that fails
// leaves nothing behind and removes nothing.
class StoreCopy : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Running,
        Kept,
        FolderUnusable,  // the backup folder cannot be created or used
        WriteFailed,     // writing the copy failed (a full disk, no permission)
        StoreUnreadable, // the store could not be read (missing, kept busy)
        StoreDamaged,    // reading the store met damage
        CheckFailed,     // the finished copy failed its check; thrown away
        Abandoned,       // stopped before it was done; nothing left behind
    };

    StoreCopy(const QString &store, const QString &folder, const QDateTime &when, int keep,
              QObject *parent = nullptr);
    ~StoreCopy() override; // abandons a copy under way

    // Reads through the program's own connection to the store (used in this
    // thread only) instead of one of its own: the program's saves then go
    // into the copy as they happen, where a save through another connection
    // makes SQLite start the copy over. Call before start().
    void readThrough(sqlite3 *programConnection);
    // Pages copied in one step (4 KiB each; -1: all at once), and for how
    // long steps follow one another before the event loop turns (0: one step
    // a turn). A save of the program waits for one turn's steps at most;
    // another program's save for one step. When other programs change the
    // store, SQLite starts the copy over: each fresh start doubles the step,
    // and after ten the rest is copied in one step.
    void setPagesPerStep(int pages);
    void setTurnMs(int ms);

    // Runs between turns of the event loop; the check of the finished copy
    // runs in a thread of its own. finished() follows.
    void start();
    // Runs, or finishes a started copy, here and now: steps with short pauses.
    void runToEnd();
    void abandon();
    bool done() const { return outcome_ != Outcome::Running; }
    // Still reading the store; how many of its pages are in the copy so far.
    bool reading() const { return phase_ == Phase::Reading; }
    int pagesCopied() const { return lastCopied_; }

    Outcome outcome() const { return outcome_; }
    QString keptFile() const { return keptFile_; }
    QString detail() const { return detail_; } // what the system reported
    int sqliteCode() const { return sqliteCode_; }
    int restarts() const { return restarts_; }
    qint64 readingMs() const { return readingMs_; }
    qint64 checkingMs() const { return checkingMs_; }

    // The program is about to close this connection: copies reading through
    // it are abandoned first.
    static void connectionClosing(sqlite3 *connection);

Q_SIGNALS:
    void finished();

private:
    enum class Phase { Idle, Reading, Checking, Done };
    enum class Step { More, Wait, Copied, Failed };
    struct CheckResult {
        Outcome outcome = Outcome::Abandoned;
        QString keptFile, detail;
    };

    bool prepare();
    Step stepOnce();
    Step stepsForOneTurn();
    void writeBackSoFar();
    void stepLater();
    void startChecking();
    void takeCheckResult();
    void closeReading();
    void fail(Outcome outcome, int code, const QString &detail);
    void finish(Outcome outcome);
    CheckResult checkAndKeep();

    QString store_, folder_, partial_;
    QDateTime when_;
    int keep_;
    int pagesPerStep_ = 64;
    int turnMs_ = 4;
    sqlite3 *borrowed_ = nullptr;
    sqlite3 *source_ = nullptr, *target_ = nullptr;
    sqlite3_backup *backup_ = nullptr;
    int writeBackFd_ = -1;
    qint64 writtenBack_ = 0;
    int pageSize_ = 4096;
    Phase phase_ = Phase::Idle;
    Outcome outcome_ = Outcome::Running;
    QString keptFile_, detail_;
    int sqliteCode_ = 0;
    int restarts_ = 0;
    int lastCopied_ = 0;
    qint64 busySinceMs_ = -1;
    QElapsedTimer clock_;
    qint64 readingMs_ = 0, checkingMs_ = 0;
    QTimer timer_;
    QThread *checker_ = nullptr;
    CheckResult checkResult_;
    std::atomic<bool> cancel_{false};
};
