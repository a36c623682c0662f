#pragma once

#include <QStringList>

class Connection;

// The nine tables of the main store, their indexes and the first rows of a new store.
namespace StoreSchema {

QStringList tableNames();

// Creates a new store file with its tables and first rows. The file is built
// under a temporary name and moved into place when complete, so a crash never
// leaves half a store behind. Throws DbError.
void createStore(const QString &file);

// Throws DbError naming the tables that an opened store lacks.
void checkTables(const Connection &conn);

} // namespace StoreSchema
