#pragma once

#include "tickets/TicketStore.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// A ticket written straight into the open store (testConn()), as another
// program or an older version might have left it, for tests to find, show
// and change.
struct StoredTicket {
    QString number;
    QVariant date = QStringLiteral("20261201"); // SBDate of the head
    QVariant company = QVariant();              // FactId of the head
    QVariant created = QVariant();              // SBTime of the head
    QVariant maker = QVariant();
    // The body rows: each body column not named in a row's map holds its
    // name and the number ("hnid-00000001"), and the body's own date and
    // company are "19990101" and "body company", which no head has, so that
    // a test sees which of the two is shown. No row: a head alone.
    QList<QVariantMap> bodies = {QVariantMap()};
    QVariant order = QVariant(); // OrderNo of the head: the order it was delivered against; null for none
};

void storeTicket(const StoredTicket &ticket);

// The body of a ticket as a clerk writes it (C30 for 城建三公司 at
// 阳光花园三期, truck 湘A12345 driven by 张三, ...), by body column; its
// 日期 is the text given.
QVariantMap clerkWrittenBody(const QString &writtenDate);
// Three tickets of that body (日期 2026-12-02): 00000001 of 甲公司 made on
// 2026-12-01, 00000002 of 乙公司 and 00000003 of 丙公司 made on 2026-12-02.
QList<StoredTicket> threeTickets();

// Every row of the ticket tables (heads, bodies, history, print journal), in a fixed order, one line a row:
// for before-and-after comparisons.
QString dumpTickets();

// A correction of a stored ticket by a clerk who showed it just before:
// written over the version stored now.
TicketStore::SaveResult correctShown(const TicketStore &store, const Ticket &ticket, const QString &editor);
