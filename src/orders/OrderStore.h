#pragma once

#include "orders/Order.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class Connection;

// The orders in a data store (the table PourOrder), and what the tickets
// tied to an order (their head's OrderNo) have delivered of it. A new order
// is numbered as tickets are: the next of eight digits, under the numbering
// lock, in the unit that stores it, so the numbers have no gaps. Orders are
// never deleted: one that no truck went out for is cancelled.
class OrderStore {
public:
    enum class SaveOutcome {
        Saved,
        NumberTaken, // another program stored the new number first
        NotNumbered, // the highest stored number is no number: no new one follows from it
        Gone,        // the order corrected is not in the store
        Cancelled,   // the order corrected was cancelled meanwhile
        Failed,      // the store refused or failed; nothing was written
    };
    struct SaveResult {
        SaveOutcome outcome = SaveOutcome::Failed;
        QString failure; // why, for NotNumbered and Failed
    };

    // What the window's keys do to an order's state.
    enum class Action {
        Pause,  // 待发 or 进行中 -> 暂停
        Resume, // 暂停 or 完成 -> 进行中 once a truck went out, else 待发
        Finish, // 待发, 进行中 or 暂停 -> 完成
        Cancel, // 待发, 进行中 or 暂停 -> 取消, only while no ticket is tied to it
    };
    enum class ChangeOutcome {
        Changed,
        NotAllowed, // the order's state does not allow it (changed meanwhile by another PC)
        HasTickets, // a cancel of an order that tickets were delivered against
        Gone,
        Failed,
    };
    struct ChangeResult {
        ChangeOutcome outcome = ChangeOutcome::Failed;
        std::optional<Order> order; // as stored afterwards, when it could be read
        qint64 tickets = 0;         // for HasTickets
        QString failure;
    };
    // Whether the action may be taken in that state.
    static bool Allows(Action action, Order::State state);

    // What the tickets of one order have delivered of it, counted as the
    // delivery summary counts: each ticket by its first body row, its 立方米
    // by the volume rule (DeliveryVolume); a ticket whose 立方米 is no
    // number is a truck, but adds no volume (uncounted).
    struct Progress {
        std::optional<double> planned; // none when the stored plan is no number
        double delivered = 0;
        qint64 trucks = 0;
        qint64 uncounted = 0;
        QString lastTicket;    // the number of the last truck, the highest; empty before the first
        QString lastDeparture; // its 发车时间 as typed
        QString lastDate;      // its production date (yyyymmdd), which the 发车时间 is a time of
        // planned - delivered: below 0 when more went than planned.
        double remaining() const { return planned.value_or(0) - delivered; }
    };
    struct Listed {
        Order order;
        Progress progress;
    };

    // Which orders a list shows: planned from .. to (yyyymmdd, both included),
    // in one of the states (all when empty), with the text, when one is
    // given, in the 施工单位, the 工地名称 or the number (letters A-Z in
    // either case).
    struct Filter {
        QString from;
        QString to;
        QList<Order::State> states;
        QString find;
    };

    // A statement with its bound values.
    struct Query {
        QString sql;
        QVariantList params;
    };

    static QString Table() { return QStringLiteral("PourOrder"); }

    explicit OrderStore(const Connection &conn) : conn_(conn) {}
    const Connection &connection() const { return conn_; }

    // Stores a new order, 待发, under the next number, which it takes into
    // order.number(); the maker, and who set its state, is `user`, now.
    SaveResult add(Order &order, const QString &user) const;
    // Writes the fields of a stored order anew (not its state); refused for
    // a cancelled one.
    SaveResult correct(const Order &order, const QString &user) const;
    // Takes the action on the stored order, checked against its state (and,
    // for a cancel, its tickets) in the same statement that writes it.
    ChangeResult change(const QString &number, Action action, const QString &user) const;

    // The order of that number; none when there is none. Throws DbError.
    std::optional<Order> read(const QString &number) const;
    // How many tickets are tied to the order. Throws DbError.
    qint64 ticketCount(const QString &number) const;

    // One order with its progress, in one statement. Throws DbError.
    std::optional<Listed> withProgress(const QString &number) const;
    // The open orders (待发, 进行中, 暂停) planned for the days from .. to
    // (yyyymmdd; one day: from = to), each with its progress, in one
    // statement, by planned date and time. Throws DbError.
    QList<Listed> openOrders(const QString &from, const QString &to) const;
    // The orders of a list with their progress, in one statement, by planned
    // date and time. Throws DbError.
    QList<Listed> list(const Filter &filter) const;

    // The statements behind withProgress, openOrders and list, for the
    // connection's store.
    static Query OrderQuery(const Connection &conn, const QString &number);
    static Query OpenOrdersQuery(const Connection &conn, const QString &from, const QString &to);
    static Query ListQuery(const Connection &conn, const Filter &filter);

private:
    QList<Listed> run(const Query &query) const;

    const Connection &conn_;
};
