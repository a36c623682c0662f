#pragma once

#include "store/ProgramStore.h"
#include "store/UserSession.h"

#include <QString>

#include <sqlite3.h>

#include <string>
#include <vector>

// Stores for the benchmarks: the program's own schema, filled with generated
// tickets through the SQLite library directly (quick to build).
namespace BenchStore {

// A program home holding a store with `tickets` tickets (head and body),
// dates spread over ten years. Built once below `root` and reused.
QString prepare(const QString &root, int tickets);

// The ticket number of index i (0-based): "00000001" for 0.
std::string number(int i);
// The production date of ticket i of n, yyyymmdd.
std::string dateOf(int i, int n);
// The 23 body texts of a generated ticket.
std::vector<std::string> bodyTexts(int i);

// The benchmark program's store and logged-in user, held as the application holds them.
ProgramStore &store();
UserSession &user();

// Opens the program's store of the home (VORLANE_HOME) with admin logged
// in; false after saying why on standard error.
bool openHome(const QString &home);

// A raw connection with the program's settings (busy timeout, synchronous writes).
sqlite3 *openRaw(const QString &home);

// Peak resident memory of this process since the last reset, in bytes.
long long peakResidentBytes();
void resetPeakResident();
long long residentBytes();

} // namespace BenchStore
