#pragma once

#include "tickets/TicketOrders.h"

// The orders of the store (OrderStore) as a ticket sees them: what the
// ticket window and its save are handed by the program.
class TicketOrderSource : public TicketOrders {
public:
    std::optional<TicketOrder> read(const Connection &conn, const QString &number) const override;
    QList<TicketOrder> open(const Connection &conn, const QString &from, const QString &to) const override;
    std::optional<TicketOrder> hold(const Connection &conn, const QString &number) const override;
    void start(const Connection &conn, const QString &number, const QString &user,
               const QString &stamp) const override;
};
