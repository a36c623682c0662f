/*
 * Turns stored orders into the TicketOrder form that ticket writing uses, on whichever connection
 * the caller passes in. Reads go through OrderStore's progress queries and then asTicketOrder, so
 * one order and a list of open ones are mapped alike. When saving a ticket, hold belongs before
 * start, in the caller's transaction, since neither begins or commits one.
 */
#include "orders/TicketOrderSource.h"

#include "orders/OrderStore.h"
#include "store/DataStore.h"

#include <utility>

namespace {

// The ticket fields an order fills, and the order's field each takes.
const QList<std::pair<QString Ticket::*, Order::Field>> &pourFields() {
    static const QList<std::pair<QString Ticket::*, Order::Field>> fields = {
        {&Ticket::mix, Order::Grade},
        {&Ticket::aggregate, Order::Aggregate},
        {&Ticket::cement, Order::Cement},
        {&Ticket::slump, Order::Slump},
        {&Ticket::admixture, Order::Admixture},
        {&Ticket::contractor, Order::Contractor},
        {&Ticket::site, Order::Site},
        {&Ticket::buildingPart, Order::BuildingPart},
        {&Ticket::pouringMethod, Order::PourMethod},
        {&Ticket::mixDesignNumber, Order::MixSheet},
    };
    return fields;
}

TicketOrder asTicketOrder(const OrderStore::Listed &l) {
    TicketOrder t;
    const Order &o = l.order;
    t.number = o.number();
    t.contract = o[Order::Contract];
    t.stateText = o.stateText;
    const std::optional<Order::State> state = o.state();
    // An order whose state is unreadable (none) equals neither value, so it becomes Closed, as 暂停,
    // 完成 and 取消 do; stateText still tells them apart.
    t.state = state == Order::State::Waiting   ? TicketOrder::State::Waiting
              : state == Order::State::Running ? TicketOrder::State::Running
                                               : TicketOrder::State::Closed;
    t.plannedDate = o[Order::PlannedDate];
    t.plannedTime = o[Order::PlannedTime];
    for (const auto &[member, field] : pourFields()) {
        // Every mapped field is listed in fills, even when the order's text for it is empty.
        t.fills << member;
        t.pour.*member = o[field];
    }
    t.planned = l.progress.planned;
    t.delivered = l.progress.delivered;
    t.trucks = l.progress.trucks;
    t.uncounted = l.progress.uncounted;
    return t;
}

} // namespace

std::optional<TicketOrder> TicketOrderSource::read(const Connection &conn, const QString &number) const {
    const std::optional<OrderStore::Listed> found = OrderStore(conn).withProgress(number);
    if (!found)
        return std::nullopt;
    return asTicketOrder(*found);
}

QList<TicketOrder> TicketOrderSource::open(const Connection &conn, const QString &from,
                                           const QString &to) const {
    QList<TicketOrder> open;
    for (const OrderStore::Listed &l : OrderStore(conn).openOrders(from, to)) {
        TicketOrder t = asTicketOrder(l);
        // openOrders also returns 暂停 orders, which are Closed by now; takesTickets decides on the
        // mapped state.
        if (t.takesTickets())
            open << t;
    }
    return open;
}

std::optional<TicketOrder> TicketOrderSource::hold(const Connection &conn, const QString &number) const {
    // Two PCs saving trucks of one order, or a PC pausing it, go one after the other.
    if (conn.kind() == StoreKind::Server)
        conn.open(QStringLiteral("select OrderNo from PourOrder where OrderNo = ? for update"), {number});
    // Read after locking, so that a change this call waited for is not missed. An unknown number
    // locks no row and gives none.
    return read(conn, number);
}

void TicketOrderSource::start(const Connection &conn, const QString &number, const QString &user,
                              const QString &stamp) const {
    // Only a 待发 order matches: the first truck moves it to 进行中, and a second changes nothing, so
    // StateBy and StateAt keep the first truck's values.
    conn.executeWithNext(
        QStringLiteral(
            "update PourOrder set State = ?, StateBy = ?, StateAt = ? where OrderNo = ? and State = ?"),
        {Order::StateText(Order::State::Running), user, stamp, number,
         Order::StateText(Order::State::Waiting)});
}
