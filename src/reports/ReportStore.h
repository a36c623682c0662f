#pragma once

#include "store/DataStore.h"

#include <QList>
#include <QString>
#include <QStringList>

// The report store: a small store of its own in the program's home
// (rpt/REPORT.MDB), apart from the main store, reached through the
// program's report connection (ProgramStore::reports()). The list windows copy the rows they show into it
// before they open the report viewer, and the report templates read it.
//
// Its tables hold the list windows' grid text as shown (a department column
// holds "code name"):
//   UserInfo: UserId, UserName, UserDept, Remark
//   DeptInfo: DeptId, DeptName, ParentDept, Remark
// and the delivery summary copies its grid, the keys of a row joined by " / ":
//   OutSum: GroupName, Tickets, Volume, Uncounted
// and the history window of a ticket its corrections and prints:
//   TicketHist: Ticket, Kind, At, Who, Item, Before, After
// and the 任务单 window one order, a row for each of its items:
//   OrderSheet: Item, Value
namespace ReportStore {

// Full path of the report store file.
QString filePath();

// Opens the connection on the report store unless it is open already, creating
// the store with its tables when the file is missing (and a table that is
// missing from an existing store); a store whose file was removed while it
// was open is made again. An existing file is never replaced.
// Throws DbError with a Chinese description.
void Open(Connection &conn);

// The columns of a table of the report store, in order; empty for a table it
// does not have.
QStringList Columns(const QString &table);

// Replaces every row of the table by the given rows, in this order, in one
// transaction: afterwards the table holds exactly these rows, or, on an
// error, what it held before. Each row gives the values of columns, in that
// order (columns a subset of Columns(table); the others stay null). Opens
// the store first. Throws DbError.
void CopyRows(Connection &conn, const QString &table, const QStringList &columns,
              const QList<QStringList> &rows);

} // namespace ReportStore
