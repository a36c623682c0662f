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
// numbering lock (ReadBefore, Follow; a new ticket's values are counted a
// moment later, see CatchUp); a store made before they existed gets them
// created empty when it is opened and built from its tickets afterwards, in
// the background (TicketValuesBuild), and a copy to a server builds them
// anew (Rebuild). They are not among the nine tables: a backup holds them
// as part of the store file, and a store without them is not incomplete.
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

// What a save needs to know of the stored ticket and of the pours, read
// under the numbering lock in one statement, after the caller's own columns
// (statement fragments without values, such as the last ticket number).
struct Before {
    QVariantList own;              // the caller's columns, in their order
    bool correcting = false;       // the ticket is stored and is written anew
    bool headStored = false;       // correcting: its head is stored
    QList<Body> bodies;            // correcting: its stored bodies, the one shown first
    TicketPours::Total comingPour; // the total of the coming body's pour before the save
    TicketPours::Total goingPour;  // correcting: of the pour of its first stored body
};
// For a new ticket, number is empty. Throws DbError.
Before ReadBefore(const Connection &conn, const QStringList &ownColumns, const QString &number,
                  const Body &coming);
// Follows a save, in the caller's transaction, under the numbering lock:
// the stored ticket's first body leaves its pour and the coming body joins
// its own (TicketPours), and the values the save takes away and brings are
// left to be counted (below), with the time of the save (yyyy-MM-dd
// HH:mm:ss). Throws DbError.
void Follow(const Connection &conn, const Before &before, const Body &coming, const QString &stamp);
// The stored tickets numbered above `after` up to `upTo`, counted in as
// their saves would have counted them, in the caller's transaction, under
// the numbering lock: each first body joins its pour, and the values of
// every body are left to be counted with the time that body was saved. For
// the tickets saved while the tables were being built (TicketValuesBuild),
// which kept none of them. Throws DbError.
void CountIn(const Connection &conn, const QString &after, const QString &upTo);

// A save counts no value itself. The rows of TicketValues that every save
// would change (施工单位, 混凝土标号, ...) would make the saves of twenty PCs
// wait for each other on a server, and the pieces of a truck not seen for a
// while (or of a corrected typo) would cost an embedded save the writing of
// pages all over the file. A save leaves the uses it adds (and a correction
// those it takes away) in TicketValuesPending, in its own transaction, and
// whoever reads the values next counts every use waiting (CatchUp), before
// the offers are read: they are the same as if each save had counted its
// own. A value no body holds any more then goes, with its pieces; pieces are
// written only for a value new to the table or used in a later hour than it
// was. Uses left by a program killed or a server stopped after its save
// wait until then too: none is lost or counted twice, whatever the moment
// it stopped, because they are left and taken away each in one transaction.
// On a server the counting is done by the server, which splits each folded
// value into its pieces as Grams() does, so that the counting lock is held
// for no exchange with the program.
// CatchUp, in a transaction of its own, under the counting lock: when
// something waits (or always); true when it ran. Throws DbError.
bool CatchUp(const Connection &conn, bool always = false);

// The statement that finds the values of a column containing the typed
// text, the most recently saved first, at most limit; and its values.
struct Query {
    QString sql;
    QVariantList params;
};
Query OffersQuery(const Connection &conn, const QString &column, const QString &typed, int limit);

} // namespace TicketValues
