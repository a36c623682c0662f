#pragma once

#include "store/ProgramStore.h"
#include "store/StoreBackup.h"
#include "store/StoreCheck.h"

#include <QObject>
#include <QPointer>

#include <memory>

// Keeps the store safe at start and end: the check before the login window
// with the offer to restore the newest good copy, the day's first copy while
// the program works, and a copy when the program ends.
class StoreGuard : public QObject {
    Q_OBJECT
public:
    // Guards the store that the program opens on store.data().
    explicit StoreGuard(ProgramStore &store, QObject *parent = nullptr);
    ~StoreGuard() override;

    // Before the login window. True: go on, with a good or restored store, or
    // with one the login window opens (or creates) as ever. False: the store
    // cannot be used; `why` is the description for the way of a store that
    // cannot be opened. Asks whether to restore when the store is damaged, or
    // missing while copies exist.
    bool checkAtStart(QString *why);

    // The login window has opened the store: it is marked in use, and the
    // day's first copy begins when none was taken today.
    void storeOpened();

    // The program ends: a copy under way is finished, and one more is taken
    // when the store was in use. A failure is shown.
    void programEnds();

    // The copy under way or last taken in this run; null before any.
    StoreCopy *lastCopy() const { return copy_; }

    // What a warning of damage found while the program runs (a copy, the
    // build of the offered values) says of the store's mark: the next start.
    static QString CheckedAtNextStart();
    // What a failed copy says, for the warning.
    static QString failureText(const StoreCopy &copy);
    // `vorlane --restore FILE`: restores the copy in FILE. The text for the
    // terminal goes to `out`; gives the exit code.
    static int restoreFromCommandLine(const QString &file, QString *out);

    // Entries of the journal of saved tickets are kept from this many days
    // before the oldest copy kept: a restore of any copy finds every save it lacks.
    static constexpr int JournalDaysBeforeCopies = 2;

    // What the start check of the file (StoreCheck::Depth::Start) cannot
    // see: the store was marked suspect (StoreCheck::markSuspect: it is
    // checked in full then, and the mark goes when it passes), or a save
    // of the journal is not in it: one since `newestCopy` (the newest copy
    // kept; every one when not valid), or its last. Reads the journal from
    // its end and looks the tickets up in one statement; the whole file
    // only after a mark.
    static StoreCheck::Verdict beyondTheQuickCheck(const QString &store, const QDateTime &newestCopy);

private:
    void copyFinished();
    // Drops what no kept copy can lack from the journal of saved tickets.
    void trimJournal();
    // What the restore question says of what came after the copy.
    static QString afterTheCopy(const QString &store, const QDateTime &taken);

    ProgramStore &store_;
    std::unique_ptr<StoreInUse> inUse_;
    QPointer<StoreCopy> copy_;
    bool storeWasOpened_ = false;
};
