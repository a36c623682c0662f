#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class Connection;

// Copies a PC's embedded store into a server database that holds no tickets
// yet, so that a plant that grows from one PC to several keeps its tickets.
namespace ServerCopy {

// Copies all twelve tables of `from` (an SQLite store; the ticket history,
// the print journal and the orders, when it has them) into `to` (a server
// database with the program's tables), in one transaction: the rows `to`
// held (the first rows of a new database) are replaced. Refused with a
// DbError, nothing changed, when `to` already holds a ticket or an order. The values the
// ticket window offers (TicketValues) are built anew from the copied tickets. `progress` is
// told each table before it is copied; `beforeCommit` runs on `to` after the
// last table, in the copy's transaction (the plant's keys take the server's
// wrap there). Gives the number of rows of each table.
QList<std::pair<QString, int>>
copyToServer(const Connection &from, const Connection &to,
             const std::function<void(const QString &table)> &progress = {},
             const std::function<void(const Connection &to)> &beforeCommit = {});

} // namespace ServerCopy
