// A store file given to `vorlane --restore` (or left in place of the store
// by a damaged disk): the quick check the program makes at start, the full
// check and the restore, and opening the restored store as the login does.
#include "FuzzSupport.h"

#include "store/ProgramStore.h"
#include "store/StoreCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    Fuzz::start(argc, argv, Fuzz::App::Core);
    QDir(Fuzz::home()).mkpath(QStringLiteral("backup"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString copy = Fuzz::put(QStringLiteral("backup/ERP-20261215-093000.MDB"), data, size);
    const QString store = Fuzz::home() + QStringLiteral("/rpt/ERP.MDB");

    const StoreCheck::Verdict quick = StoreCheck::check(copy, StoreCheck::Depth::Quick);
    const StoreCheck::RestoreResult restored = StoreCheck::restore(
        copy, store, QDateTime(QDate(2026, 12, 16), QTime(8, 0)), StoreCheck::Reason::Replaced);
    if (restored.outcome == StoreCheck::RestoreOutcome::Restored) {
        Fuzz::require(quick.good(), "a copy good enough to restore passes the quick check too");
        Fuzz::require(StoreCheck::check(store, StoreCheck::Depth::Full).good(), "a restored store is good");
        // The login opens it, checks its tables and brings it up to date.
        ProgramStore program;
        program.open();
        program.release();
    } else {
        Fuzz::require(restored.outcome == StoreCheck::RestoreOutcome::CopyNotGood,
                      "a copy that is not good is refused as such");
        Fuzz::require(!restored.copyVerdict.good(), "a refused copy has its verdict");
    }
    // Every run starts without a store.
    for (const QString &f : QDir(Fuzz::home() + QStringLiteral("/rpt")).entryList(QDir::Files))
        QFile::remove(Fuzz::home() + QStringLiteral("/rpt/") + f);
    return 0;
}
