#pragma once

#include "PgServer.h"
#include "store/DataStore.h"

#include <QString>

// The store the store, numbering, saving and browsing tests run against: the
// embedded SQLite file, or, when VORLANE_TEST_STORE=postgresql, a PostgreSQL
// server that the test program starts for itself (PgServer), with a fresh
// database for every case, reached by the role a plant would create for the
// program (not a superuser).
namespace TestStore {

bool onServer();

// The test program's server, started at the first call; a server that cannot
// start ends the test program with the reason.
PgServer &server();

// The role the program logs in with, its password and the server's address.
ServerAddress clerkAt(const QString &database);
// The same for the server's superuser.
ServerAddress superuserAt(const QString &database);

// A new empty UTF8 database owned by the clerk.
ServerAddress emptyDatabase();
// A new database holding the program's tables and first rows.
ServerAddress preparedDatabase();

// Runs statements on the server as the superuser; the test program ends when one fails.
void asSuperuser(const QStringList &statements);

// Statement text that differs between the stores in tests.
// The order in which rows were written: rowid / ctid.
QString writeOrder();
// Makes every insert into the table fail with the message, as a broken disk
// would; stopFailing() removes that again.
void failInserts(const Connection &conn, const QString &table, const QString &message);
void stopFailing(const Connection &conn, const QString &table);

// Returns once another connection waits for a lock that `conn` holds: on a
// server when the server shows a session waiting (at most 5 s); a file's lock
// is waited for in silence, so there after 300 ms.
void untilAnotherWaits(const Connection &conn);

} // namespace TestStore
