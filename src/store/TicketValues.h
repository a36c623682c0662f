#pragma once

#include "store/TicketPours.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Connection;

// The values the tickets hold in the boxes a clerk types again and again
// (施工单位, 工地名称, 车号, 驾驶员, ...), each once per box, with how many
// ticket bodies hold it and when one holding it was last saved: what the
// ticket window offers as the clerk types. The table TicketValues is derived
// from the tickets alone, as are the pieces of its values (TicketGrams,
// below) and the pours (TicketPours): the derived tables. Every save and
// correction keeps them up to date in its own transaction, under the
// numbering lock (ReadBefore, Follow); a store made before they existed gets
// them filled from its tickets when it is opened (StoreSchema::upgrade), and
// a copy to a server builds them anew (Rebuild). They are not among the nine
// tables: a backup holds them as part of the store file, and a store without
// them is not incomplete.
namespace TicketValues {

inline QString Table() {
    return QStringLiteral("TicketValues");
}
// The derived tables: TicketValues, TicketGrams and TicketPours, and the
// values of new tickets still to be counted into them (below).
QStringList DerivedTables();
inline QString PendingTable() {
    return QStringLiteral("TicketValuesPending");
}

// The body columns whose values are kept, in the order of the ticket's boxes.
const QStringList &Columns();

// How a value and a typed text are compared: the compatibility forms made
// plain (full-width letters and digits as the half-width ones, Unicode NFKC)
// and the case folded, so that "c30" and "Ｃ３０" find "C30".
QString Folded(const QString &text);

// The statements that create the derived tables and their indexes; none of
// them holds a row.
QStringList CreateStatements(const Connection &conn);
// Whether the store has the derived tables. Throws DbError.
bool Exists(const Connection &conn);
// Fills the derived tables from the tickets, in place of what they held
// (creating them when the store lacks them), in the caller's transaction:
// the one way they are built whole. A value's last use is that of the
// latest body that held it, the current bodies and the versions that
// corrections replaced (TranHist) alike, as a save and a correction keep it.
// Throws DbError.
void Rebuild(const Connection &conn);

// The pieces of one and two characters of a folded text (each once), by
// which a typed text finds the values that contain it through its first
// piece: a value holds every piece of every text it contains.
QStringList Grams(const QString &folded);

// A ticket body as the derived tables count it: the production date of its
// head and its texts by body column (the value columns, and sgdw, gdmc,
// sgbw, lfm for its pour), each as the store keeps it (Connection::keptText).
struct Body {
    QString day;
    QHash<QString, QVariant> cells;
    QString text(const QString &column) const { return cells.value(column).toString(); }
    TicketPours::Pour pour() const;
};
// The body columns a Body holds.
const QStringList &BodyCells();

// What the derived tables hold of a save's ticket, read under the numbering
// lock in one statement, after the caller's own columns (statement
// fragments without values, such as the last ticket number).
struct Before {
    QVariantList own;        // the caller's columns, in their order
    bool correcting = false; // the ticket is stored and is written anew
    bool values =
        true; // what the table holds of the coming values was read (not for a new ticket on a server)
    bool headStored = false;                          // correcting: its head is stored
    QList<Body> bodies;                               // correcting: its stored bodies, the one shown first
    TicketPours::Total comingPour;                    // the total of the coming body's pour before the save
    TicketPours::Total goingPour;                     // correcting: of the pour of its first stored body
    QHash<QPair<QString, QString>, qint64> uses;      // (column, value) of the stored bodies
    QHash<QPair<QString, QString>, QString> lastUsed; // (column, value) of the coming body, if stored
};
// For a new ticket, number is empty. Throws DbError.
Before ReadBefore(const Connection &conn, const QStringList &ownColumns, const QString &number,
                  const Body &coming);
// Counts the stored bodies out and the coming one in, with the time of the
// save (yyyy-MM-dd HH:mm:ss), in the caller's transaction: a value no body
// holds any more goes, with its pieces; pieces are written only for a value
// new to the table or used in a later hour than it was. On a server a new
// ticket's values are left to be counted in (below). Throws DbError.
void Follow(const Connection &conn, const Before &before, const Body &coming, const QString &stamp);

// On a server, a new ticket's save counts its values into no table of its
// own: TicketValues and its pieces are rows that every save would change
// (施工单位, 混凝土标号, ...), and the saves of twenty PCs would wait for each
// other there. The save (TicketStore::add) leaves them in TicketValuesPending,
// in its own transaction, and whoever reads or corrects the values next
// counts every value waiting, in one statement of its own: CatchUp, before
// the offers are read (so that they are the same as if each save had counted
// them), and a correction before it reads the values (CatchUpHere, in its
// transaction). Values left by a program killed after its save wait until
// then too: no save's values are lost or counted twice, whatever the moment
// it stopped. Nothing waits on an embedded store, whose saves count their
// values themselves (Follow).
// CatchUp, in a transaction of its own: when something waits (or always),
// under the counting lock; true when it ran. Throws DbError.
bool CatchUp(const Connection &conn, bool always = false);
// The same inside the caller's transaction, without looking first.
void CatchUpHere(const Connection &conn);

// The statement that finds the values of a column containing the typed
// text, the most recently saved first, at most limit; and its values.
struct Query {
    QString sql;
    QVariantList params;
};
Query OffersQuery(const Connection &conn, const QString &column, const QString &typed, int limit);

} // namespace TicketValues
