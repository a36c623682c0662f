#pragma once

#include <QStringList>

#include <functional>

class Connection;

// The nine tables of the main store, their indexes and the first rows of a new store.
namespace StoreSchema {

QStringList tableNames();

// Creates a new store file with its tables and first rows. The file is built
// under a temporary name and moved into place when complete, so a crash never
// leaves half a store behind. Throws DbError.
void createStore(const QString &file);

// Creates a new store file filled by fill, in the same safe way: built under a
// temporary name inside one transaction, then moved into place. Throws
// DbError; nothing is left behind on failure.
void createStoreWith(const QString &file, const std::function<void(const Connection &)> &fill);

// Throws DbError naming the tables that an opened store lacks.
void checkTables(const Connection &conn);

} // namespace StoreSchema
