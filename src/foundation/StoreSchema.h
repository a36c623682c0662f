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

// Adds to a store made by an earlier version what this one needs, without
// touching any other row: the function 送货汇总 (out02) in the catalogue with
// every right for the administrator (others get it granted), the report row
// of the delivery summary and an index of the heads by production date. A
// store that has them all is only read. Throws DbError.
void upgrade(const Connection &conn);

} // namespace StoreSchema
