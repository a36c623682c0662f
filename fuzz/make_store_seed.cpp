// Writes the seed of fuzz_store_file: a new store as the program creates it,
// in pages of 512 bytes so that the fuzzer's inputs stay small.
#include "store/DataStore.h"
#include "store/StoreSchema.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_store_seed OUTPUT\n");
        return 2;
    }
    QTemporaryDir dir;
    // Set before createStore, so the variable is in place when the store code runs.
    qputenv("VORLANE_HOME", QFile::encodeName(dir.path()));
    const QString store = dir.path() + QStringLiteral("/ERP.MDB");
    try {
        StoreSchema::createStore(store);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    sqlite3 *db = nullptr;
    // The path sits inside an SQL string literal, so each single quote in it is doubled: a'b
    // becomes a''b.
    const QByteArray into =
        "VACUUM INTO '" + QFile::encodeName(QString::fromLocal8Bit(argv[1])).replace("'", "''") + "'";
    // VACUUM INTO fails when its target already holds data, so the output of an earlier run goes
    // first.
    QFile::remove(QString::fromLocal8Bit(argv[1]));
    const bool ok = sqlite3_open_v2(QFile::encodeName(store).constData(), &db, SQLITE_OPEN_READWRITE,
                                    nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "PRAGMA page_size = 512", nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, into.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok ? 0 : 1;
}
