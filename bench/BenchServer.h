#pragma once

#include "store/DataStore.h"

#include <QString>

#include <libpq-fe.h>

#include <string>
#include <vector>

// A PostgreSQL database for the benchmarks (--server postgresql://USER@HOST:PORT/DB).
// The password comes from PGPASSWORD or ~/.pgpass, as for psql. Only a
// database whose name holds "bench" is written to: the benchmarks add and
// remove tickets.
namespace BenchServer {

// The address of the URL; ends the program with the reason when it is none.
ServerAddress address(const QString &url);

// Makes sure the database holds the program's tables and at least `tickets`
// tickets, filling an empty one with COPY (dates spread over ten years, as in
// BenchStore). Ends the program with the reason when it cannot.
void prepare(const ServerAddress &a, int tickets);

// Removes every ticket, with its history, prints and offered values, for
// the runs that number from 1.
void removeTickets(const ServerAddress &a);

// The database of the same server named after a's, with "_" and the suffix
// after it (vorlane_bench_100000), created when it does not exist yet.
ServerAddress sibling(const ServerAddress &a, const QString &suffix);

// Makes sure that the production date BenchStore::busyDate() holds at least
// `tickets` tickets, adding them after the highest number (COPY) with their
// offered values.
void fillDay(const ServerAddress &a, int tickets);

// A program home whose login.ini names the database (one home a database).
QString homeFor(const QString &root, const ServerAddress &a);

// A libpq connection of the same address, for the reference.
PGconn *openRaw(const ServerAddress &a);

// Runs a statement through libpq and ends the program when it fails.
void exec(PGconn *conn, const char *sql);

} // namespace BenchServer
