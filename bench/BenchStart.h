#pragma once

#include "store/DataStore.h"

#include <QString>

#include <optional>

// The program's own start, timed from outside: the program is run with
// VORLANE_STARTUP_PROBE=1 (it prints a line once its login window is painted,
// then ends) on the offscreen platform, in a home given to it.
namespace BenchStart {

struct Run {
    double ms = -1; // from the process's creation to the login window; -1: none came
    QString said;   // what it wrote on its error channel, when no login window came
    bool shown() const { return ms >= 0; }
};

// Runs the program in the home; waits at most timeoutMs for the login window.
Run startProgram(const QString &program, const QString &home, int timeoutMs = 60000);
// The reference: the SQLite library's own shell (sqlite3) opening the file
// and reading its catalogue, from its process's creation to its end.
Run openWithShell(const QString &file);

// Empties the system's file cache (root only): false when it could not.
bool dropFileCache();

// Today's copy of the store, as a file of no bytes, so that the program takes
// no copy of a large store at its start or its end.
void noCopyToday(const QString &home);

// The program beside this benchmark (build/vorlane).
QString defaultProgram();

// The tables of the offered values, as one hash of all their rows (sorted).
QByteArray valuesHash(const Connection &conn);

// Leaves the store as an earlier version left it: tickets without the
// tables of the offered values (nor the mark of their build).
void makeOlder(const Connection &conn);

double median(std::vector<double> values);

} // namespace BenchStart
