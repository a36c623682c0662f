#pragma once

#include "store/DeliveryVolume.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// The pours of the stored tickets, kept from the tickets as the offered
// values are (TicketValues, which creates and rebuilds this table with its
// own): for each production date and 施工单位, 工地名称 and 施工部位 (compared
// without blanks, half or full width, at either end), how many tickets, the
// exact sum of their volumes that read as numbers (DeliveryVolume) and how
// many do not. A ticket counts by its first body row, the one the ticket
// window shows and the delivery summary counts; a ticket with one of the
// three empty belongs to no pour. The running total of a new ticket reads
// its pour's row instead of every ticket of the day.
namespace TicketPours {

inline QString Table() {
    return QStringLiteral("TicketPours");
}

// A text as the pour compares it: without blanks, half or full width, at either end.
QString Key(const QString &text);

// A pour: the production date as stored and the three keys.
struct Pour {
    QString day, contractor, site, part;
    // A ticket with one of the three empty belongs to none.
    bool isNone() const { return contractor.isEmpty() || site.isEmpty() || part.isEmpty(); }
    bool operator==(const Pour &other) const = default;
};
Pour Of(const QString &day, const QString &contractor, const QString &site, const QString &part);

// What the stored tickets of a pour add up to.
struct Total {
    qint64 tickets = 0;
    DeliveryVolume::Decimal volume; // of the tickets whose 立方米 reads as a number
    qint64 uncounted = 0;           // the tickets whose 立方米 does not
    // A ticket of the given 立方米 (a stored cell) counted in (sign 1) or out (-1).
    void count(const QVariant &volume, int sign);
};

// The statements that create the table and its index.
QStringList CreateStatements(const Connection &conn);
// Fills the table from the tickets, in the caller's transaction, after its
// rows were deleted. Throws DbError.
void Fill(const Connection &conn);
// Adds the tickets numbered above `after` up to `upTo` to their pours, in
// the caller's transaction. Throws DbError.
void CountIn(const Connection &conn, const QString &after, const QString &upTo);

// The columns of a pour's row that a read gives (tickets, volume, uncounted),
// for a table of the pours named `alias` joined to it; and the total they
// read as (none found: an empty total).
QString Columns(const QString &alias);
Total TotalOf(const QVariant &tickets, const QVariant &volume, const QVariant &uncounted);
// The condition that joins the row of a pour given by four values.
QString JoinCondition(const QString &alias);
QVariantList JoinValues(const Pour &pour);

// The total of one pour. Throws DbError.
Total Read(const Connection &conn, const Pour &pour);
// Writes a pour's total, as it stands after the save, in the caller's
// transaction; a pour of no ticket goes. Throws DbError.
void Write(const Connection &conn, const Pour &pour, const Total &total);

} // namespace TicketPours
