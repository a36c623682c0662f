#pragma once

#include "tickets/Ticket.h"

#include <QList>
#include <QString>

#include <optional>

class Connection;

// What a ticket needs of the order (任务单) it is delivered against: its
// number, 合同编号, whether it takes trucks, the ticket fields it fills, and
// what its stored trucks delivered (counted as the delivery summary counts).
// The orders feature gives it (orders/TicketOrderSource): tickets never
// include orders, whose windows start tickets.
struct TicketOrder {
    enum class State {
        Waiting, // 待发: its first truck sets it 进行中
        Running, // 进行中
        Closed,  // 暂停, 完成, 取消 (or a state the program does not know): takes no ticket
    };
    QString number;
    QString contract;  // 合同编号
    QString stateText; // as stored
    State state = State::Closed;
    QString plannedDate; // yyyymmdd
    QString plannedTime; // HH:mm
    // The fields of a ticket the order fills (混凝土标号, 施工单位, ...), in
    // `pour`, whose other fields are empty.
    QList<QString Ticket::*> fills;
    Ticket pour;
    std::optional<double> planned; // none when the stored plan is no number
    double delivered = 0;
    qint64 trucks = 0;
    qint64 uncounted = 0; // trucks whose 立方米 is no number

    bool takesTickets() const { return state != State::Closed; }
    // planned - delivered: below 0 when more went than planned.
    double remaining() const { return planned.value_or(0) - delivered; }
};

// The orders as a ticket sees them. Every call throws DbError.
class TicketOrders {
public:
    virtual ~TicketOrders() = default;
    // The order of that number; none when there is none.
    virtual std::optional<TicketOrder> read(const Connection &conn, const QString &number) const = 0;
    // The orders that take tickets (待发, 进行中) planned from .. to
    // (yyyymmdd, both included), by planned date and time.
    virtual QList<TicketOrder> open(const Connection &conn, const QString &from, const QString &to) const = 0;
    // Inside a save's transaction: the order held against every other writer
    // until the commit (a server's row lock; SQLite's write lock already is
    // one), then read.
    virtual std::optional<TicketOrder> hold(const Connection &conn, const QString &number) const = 0;
    // Inside that transaction: a 待发 order set 进行中 by its first truck,
    // recording who and when.
    virtual void start(const Connection &conn, const QString &number, const QString &user,
                       const QString &stamp) const = 0;
};
