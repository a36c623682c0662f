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

// The production date the saving benchmarks write on, yyyymmdd: a busy day
// of its own, after the generated ten years.
std::string busyDate();
// Makes sure that busyDate() holds at least `tickets` tickets of the home's
// store, adding them after the highest number with their offered values.
void fillDay(const QString &home, int tickets);
// How many tickets the store holds, and how many of them on busyDate().
struct Held {
    int tickets = 0;
    int onBusyDay = 0;
};
Held held(const Connection &conn);

// The uses of values that saves and corrections leave to be counted,
// counted in (TicketValues::CatchUp), as the next keystroke in a box that
// offers values does; the time it took is kept for countingReport().
void countLeftUses(const Connection &conn);
// "counting the uses left: median X ms, of N" for the countings since the last report.
std::string countingReport();

// Whether the values tables of the store hold exactly what a full rebuild
// from its tickets makes (the rebuild is rolled back); prints the first
// difference when they do not.
bool derivedTablesMatchRebuild(const Connection &conn);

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
