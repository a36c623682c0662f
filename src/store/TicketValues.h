#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Connection;

// The values the tickets hold in the boxes a clerk types again and again
// (施工单位, 工地名称, 车号, 驾驶员, ...), each once per box, with how many
// ticket bodies hold it and when one holding it was last saved: what the
// ticket window offers as the clerk types. The table TicketValues is derived
// from the ticket bodies alone. Every ticket save keeps it up to date in its
// own transaction (CountIn, CountOut); a store made before it existed gets it filled from
// its tickets after it is opened, in the background (TicketValuesBuild), and a copy to a
// server builds it anew (Rebuild). It is not one of the nine tables: a
// backup holds it as part of the store file, and a store without it is not
// incomplete.
namespace TicketValues {

inline QString Table() {
    return QStringLiteral("TicketValues");
}
// Both tables kept from the ticket bodies: TicketValues and TicketGrams.
QStringList DerivedTables();

// The body columns whose values are kept, in the order of the ticket's boxes.
const QStringList &Columns();

// How a value and a typed text are compared: the compatibility forms made
// plain (full-width letters and digits as the half-width ones, Unicode NFKC)
// and the case folded, so that "c30" and "Ｃ３０" find "C30".
QString Folded(const QString &text);

// The statements that create the tables (TicketValues, and TicketGrams: the
// pieces of each value, below) and their indexes; none of them holds a value.
QStringList CreateStatements(const Connection &conn);
// Whether the store has the tables. Throws DbError.
bool Exists(const Connection &conn);
// Fills the table from the ticket bodies, in place of what it held (creating
// it when the store lacks it), in the caller's transaction. Throws DbError.
void Rebuild(const Connection &conn);

// The pieces of one and two characters of a folded text (each once), by
// which a typed text finds the values that contain it through its first
// piece: a value holds every piece of every text it contains.
QStringList Grams(const QString &folded);

// A body's value of a column.
struct Use {
    QString column;
    QString value;
};
// Counts a body's values in (each column once), with the time of the save
// (yyyy-MM-dd HH:mm:ss), in the caller's transaction. Values that are empty
// text are not kept. Throws DbError.
void CountIn(const Connection &conn, const QList<Use> &values, const QString &stamp);
// Before the bodies of a ticket go (a correction): counts their values out,
// and takes out those no body holds any more. Throws DbError.
void CountOut(const Connection &conn, const QString &number);

// The statement that finds the values of a column containing the typed
// text, the most recently saved first, at most limit; and its values.
struct Query {
    QString sql;
    QVariantList params;
};
Query OffersQuery(const Connection &conn, const QString &column, const QString &typed, int limit);

} // namespace TicketValues
