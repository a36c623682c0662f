#pragma once

#include <QStringList>

#include <functional>

class Connection;

// The twelve tables of the main store, their indexes and the first rows of a
// new store, on both kinds of store. Nine make a whole store; the ticket
// history and the print journal (TranHist, TranPrint), the plant's signing
// keys (PlantKey) and the orders (PourOrder) came later and are added to an
// older store when it is opened (upgrade), as is the order column of the
// ticket heads and versions (TranMain.OrderNo, TranHist.OrderNo).
namespace StoreSchema {

QStringList tableNames();
// The nine tables every store has, however old.
QStringList requiredTableNames();
// The required tables that do not grow with the tickets: users, departments,
// rights, modules, company and report settings. Small in any store.
QStringList settingTableNames();
// Whether the open store has a table of that name. Throws DbError.
bool hasTable(const Connection &conn, const QString &table);
// The columns of one of the tables, in their order; empty for another name.
QStringList columnNames(const QString &table);
// Whether a column of the tables holds whole numbers (the others hold text).
bool holdsWholeNumbers(const QString &table, const QString &column);

// Creates a new store file with its tables and first rows. The file is built
// under a temporary name and moved into place when complete, so a crash never
// leaves half a store behind. Throws DbError.
void createStore(const QString &file);

// Creates a new store file filled by fill, in the same safe way: built under a
// temporary name inside one transaction, then moved into place. Throws
// DbError; nothing is left behind on failure.
void createStoreWith(const QString &file, const std::function<void(const Connection &)> &fill);

// Creates the tables, their indexes and the first rows in the open store, in
// the caller's transaction. On a server every text column compares as bytes
// (collation "C"), as SQLite compares text, so that ranges and order are the
// same on both stores.
void createTablesAndRows(const Connection &conn);

// Throws DbError naming the tables that an opened store lacks (a file), or
// saying that a server database holds none of them or not all.
void checkTables(const Connection &conn);

// Adds to a store made by an earlier version what this one needs, without
// touching any other row: the function 送货汇总 (out02) in the catalogue with
// every right for the administrator (others get it granted), the report rows
// of the delivery summary and of a ticket's history, an index of the heads by
// production date, the tables of the ticket history and the print journal
// with their indexes, the print journal's column of the version printed,
// and the values the ticket window offers (TicketValues: created empty,
// built from the tickets afterwards, TicketValuesBuild); the orders: their
// table, the function 任务单 (out03) given to the administrator as 送货汇总
// is, its report row, and the order column of the ticket heads and versions
// with the index of the tickets by order; the function 调度看板 (out04),
// given to the administrator as 任务单 is, the report row of the summary by
// order, and on a server the triggers that notify the dispatch boards of the
// writes of tickets and orders (StoreChanges). A store that has them all is
// only read. Throws DbError.
void upgrade(const Connection &conn);

// What the setup of a server database found.
enum class ServerSetup {
    Created, // the database was empty: the tables and first rows are there now
    Found,   // the database already held the tables (set up by another PC)
};

// Sets up the database of a server connection: creates the tables, indexes
// and first rows in an empty database, once, even when several PCs do it at
// the same moment. A database that holds other tables, or tables of ours with
// other columns, is refused with a DbError that says why, and nothing in it is
// changed.
ServerSetup setUpServer(const Connection &conn);

} // namespace StoreSchema
