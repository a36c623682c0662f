#pragma once

#include "store/DataStore.h"

#include <QString>
#include <QVariant>

// Small record helpers shared by the windows.
namespace RecordHelpers {

// A statement with its bound values.
struct Statement {
    QString sql;
    QVariantList params;
};

// Null becomes empty text; any other value is returned as it is.
QVariant NullToStr(const QVariant &value);
// Reads a column of the current row; a read that fails gives empty text.
QVariant NullToStr(const RecordSet &rs, const QString &column);

// The result column of the first row whose key column equals the key value,
// as text; empty text when there is no such row.
QString LookupValue(const Connection &conn, const QString &table, const QString &keyColumn,
                    const QString &keyValue, const QString &resultColumn);

// The code part of a list entry "code name": the text before the first blank.
QString CodeOfItem(const QString &item);

// yyyymmdd -> yyyy-mm-dd, without any check.
QString FormatDateStr(const QString &date);

// select table.* from table where table.column = ?
Statement BuildSelectSql(const QString &table, const QString &column, const QVariant &value);

// The number after the highest SBNO of the table, at least eight digits with
// leading zeros. Throws DbError when the highest number is not a number.
// Called inside the transaction that stores the number: no other program
// takes the next number of the table until that transaction ends.
QString GetNextBillNo(const Connection &conn, const QString &table);
// The same for the number column of another table (the orders' OrderNo).
QString GetNextNumber(const Connection &conn, const QString &table, const QString &column);
// Its two halves: the statement fragment that reads the highest stored number
// of a table's number column (a scalar subquery), and the number after it
// (null for none). Throws DbError when that one is not a number.
QString LastNumberQuery(const QString &table, const QString &column = QStringLiteral("SBNO"));
QString NumberAfter(const QVariant &last);

} // namespace RecordHelpers
