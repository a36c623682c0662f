#include "orders/OrderStore.h"

#include "foundation/Clock.h"
#include "store/DataStore.h"
#include "store/DeliveryVolume.h"
#include "store/RecordHelpers.h"

namespace {

using State = Order::State;

const QString stampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Stored text is never null: an empty box stores empty text.
QString textValue(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// The columns after the fields: the state, who set it and when, the maker and the last editor.
const QStringList &recordColumns() {
    static const QStringList columns =
        QStringLiteral("State StateBy StateAt Maker MadeAt Editor EditedAt").split(QLatin1Char(' '));
    return columns;
}

// Every column of an order, in the order of Order::Fields() and then recordColumns().
const QStringList &orderColumns() {
    static const QStringList columns = [] {
        QStringList c;
        for (int f = 0; f < Order::FieldCount; ++f)
            c << Order::Column(f);
        return c + recordColumns();
    }();
    return columns;
}

QString aliased(const QString &alias) {
    return alias + QLatin1Char('.') + orderColumns().join(QStringLiteral(", ") + alias + QLatin1Char('.'));
}

// Reads an order from a row whose first columns are orderColumns().
Order orderFrom(const RowStream &row) {
    Order o;
    for (int f = 0; f < Order::FieldCount; ++f)
        o[f] = row.text(f);
    int c = Order::FieldCount;
    o.stateText = row.text(c++);
    o.stateBy = row.text(c++);
    o.stateAt = row.text(c++);
    o.maker = row.text(c++);
    o.madeAt = row.text(c++);
    o.editor = row.text(c++);
    o.editedAt = row.text(c++);
    return o;
}

// The first body row of a ticket, the one the window shows and the summary
// counts. The row identity is SQLite's rowid; on a server, ctid.
QString forStore(const Connection &conn, QString sql) {
    if (conn.kind() == StoreKind::Server)
        sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    return sql;
}

// The orders that `where` chooses (written for the alias %1, binding
// `params`), each with what its tickets delivered: one statement. The
// orders chosen come first (through their own indexes), their tickets
// through the index of the heads by order ("in": a join would let SQLite
// begin with every ticket of every order, 130 ms at 400,000 of them against
// 3), their first bodies through the bodies' number index; each truck's
// volume is read once, and the trucks are summed once ("materialized": a
// server would otherwise sum them again for each order, 290 ms against
// 20); the last truck's head (its production date) and body by the highest
// number.
OrderStore::Query progressQuery(const Connection &conn, const QString &where, const QVariantList &params) {
    const QString sql =
        QStringLiteral(
            "with trucks as materialized (select m.OrderNo as OrderNo, m.SBNO as SBNO, VolumeValue(s.lfm) as "
            "v"
            " from TranMain m"
            " left join TranSub s on s.rowid = (select min(b.rowid) from TranSub b where b.SBNO = m.SBNO)"
            " where m.OrderNo in (select p.OrderNo from PourOrder p where %2)),"
            " t as materialized (select OrderNo, count(*) as trucks, sum(v) as delivered,"
            " count(*) - count(v) as uncounted, max(SBNO) as lastNo from trucks group by OrderNo)"
            " select %1, VolumeValue(o.PlannedVolume), t.trucks, t.delivered, t.uncounted, t.lastNo, ls.fcsj,"
            " lm.SBDate"
            " from PourOrder o left join t on t.OrderNo = o.OrderNo"
            " left join TranMain lm on lm.SBNO = t.lastNo"
            " left join TranSub ls on ls.rowid = (select min(b.rowid) from TranSub b where b.SBNO = t.lastNo)"
            " where %3"
            " order by o.PlannedDate nulls first, o.PlannedTime nulls first, o.OrderNo")
            .arg(aliased(QStringLiteral("o")), where.arg(QStringLiteral("p")),
                 where.arg(QStringLiteral("o")));
    return {forStore(conn, sql), params + params};
}

QString stateList(const QList<State> &states, QVariantList *params) {
    QStringList marks;
    for (State s : states) {
        marks << QStringLiteral("?");
        *params << Order::StateText(s);
    }
    return QStringLiteral("%1.State in (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The text to look for inside a column, for "like ... escape '!'".
QString containing(const QString &text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The states an action starts from.
QList<State> statesFor(OrderStore::Action action) {
    switch (action) {
    case OrderStore::Action::Pause:
        return {State::Waiting, State::Running};
    case OrderStore::Action::Resume:
        return {State::Paused, State::Finished};
    case OrderStore::Action::Finish:
    case OrderStore::Action::Cancel:
        return {State::Waiting, State::Running, State::Paused};
    }
    return {};
}

const QString ticketOfOrder = QStringLiteral("exists (select m.SBNO from TranMain m where m.OrderNo = ?)");

} // namespace

bool OrderStore::Allows(Action action, Order::State state) {
    return statesFor(action).contains(state);
}

OrderStore::SaveResult OrderStore::add(Order &order, const QString &user) const {
    try {
        Transaction t(conn_);
        // Numbered under the numbering lock (SQLite: the write lock), held
        // until the commit: no other program takes this number meanwhile.
        try {
            order[Order::Number] = RecordHelpers::GetNextNumber(conn_, Table(), Order::Column(Order::Number));
        } catch (const DbError &e) {
            if (e.number() != 0)
                throw;
            return {SaveOutcome::NotNumbered, e.description()};
        }
        const QString stamp = Clock::now().toString(stampFormat);
        order.stateText = Order::StateText(State::Waiting);
        order.stateBy = order.maker = user;
        order.stateAt = order.madeAt = stamp;
        order.editor = order.editedAt = QString(QLatin1String(""));
        QVariantList values;
        for (const QString &f : order.fields)
            values << textValue(f);
        for (const QString &v : {order.stateText, order.stateBy, order.stateAt, order.maker, order.madeAt,
                                 order.editor, order.editedAt})
            values << textValue(v);
        QStringList marks;
        for (qsizetype i = 0; i < orderColumns().size(); ++i)
            marks << QStringLiteral("?");
        conn_.executeWithNext(
            QStringLiteral("insert into PourOrder (%1) values (%2)")
                .arg(orderColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
        t.commit();
        return {SaveOutcome::Saved, {}};
    } catch (const DbError &e) {
        // The unique index on the number refused it: another program took it first.
        if (e.isUniqueRefusal())
            return {SaveOutcome::NumberTaken, {}};
        return {SaveOutcome::Failed, e.description()};
    }
}

OrderStore::SaveResult OrderStore::correct(const Order &order, const QString &user) const {
    try {
        Transaction t(conn_);
        QStringList sets;
        QVariantList values;
        for (int f = Order::Number + 1; f < Order::FieldCount; ++f) {
            sets << Order::Column(f) + QStringLiteral(" = ?");
            values << textValue(order[f]);
        }
        sets << QStringLiteral("Editor = ?") << QStringLiteral("EditedAt = ?");
        values << textValue(user) << Clock::now().toString(stampFormat);
        values << order.number() << Order::StateText(State::Cancelled);
        const int changed = conn_.execute(
            QStringLiteral("update PourOrder set %1 where OrderNo = ? and (State is null or State <> ?)")
                .arg(sets.join(QStringLiteral(", "))),
            values);
        if (changed == 0)
            return {read(order.number()) ? SaveOutcome::Cancelled : SaveOutcome::Gone, {}};
        t.commit();
        return {SaveOutcome::Saved, {}};
    } catch (const DbError &e) {
        return {SaveOutcome::Failed, e.description()};
    }
}

OrderStore::ChangeResult OrderStore::change(const QString &number, Action action, const QString &user) const {
    ChangeResult result;
    try {
        Transaction t(conn_);
        // A server locks the order's row until the commit (SQLite: the write lock already is one).
        if (conn_.kind() == StoreKind::Server)
            conn_.open(QStringLiteral("select OrderNo from PourOrder where OrderNo = ? for update"),
                       {number});
        QVariantList params;
        QString target = QStringLiteral("?");
        if (action == Action::Resume) {
            // Back to 进行中 once a truck went out for it, else to 待发.
            target = QStringLiteral("case when %1 then ? else ? end").arg(ticketOfOrder);
            params << number << Order::StateText(State::Running) << Order::StateText(State::Waiting);
        } else {
            params << Order::StateText(action == Action::Pause    ? State::Paused
                                       : action == Action::Finish ? State::Finished
                                                                  : State::Cancelled);
        }
        params << textValue(user) << Clock::now().toString(stampFormat) << number;
        QString sql =
            QStringLiteral("update PourOrder set State = %1, StateBy = ?, StateAt = ? where OrderNo = ? and ")
                .arg(target) +
            stateList(statesFor(action), &params).arg(QStringLiteral("PourOrder"));
        if (action == Action::Cancel) {
            sql += QStringLiteral(" and not ") + ticketOfOrder;
            params << number;
        }
        const int changed = conn_.execute(sql, params);
        result.order = read(number);
        if (changed == 0) {
            if (!result.order) {
                result.outcome = ChangeOutcome::Gone;
            } else {
                const std::optional<State> now = result.order->state();
                result.tickets = action == Action::Cancel ? ticketCount(number) : 0;
                result.outcome = now && Allows(action, *now) && result.tickets > 0
                                     ? ChangeOutcome::HasTickets
                                     : ChangeOutcome::NotAllowed;
            }
            return result;
        }
        t.commit();
        result.outcome = ChangeOutcome::Changed;
    } catch (const DbError &e) {
        result.outcome = ChangeOutcome::Failed;
        result.failure = e.description();
    }
    return result;
}

std::optional<Order> OrderStore::read(const QString &number) const {
    RowStream row = conn_.stream(
        QStringLiteral("select %1 from PourOrder o where o.OrderNo = ?").arg(aliased(QStringLiteral("o"))),
        {number});
    if (!row.next())
        return std::nullopt;
    return orderFrom(row);
}

qint64 OrderStore::ticketCount(const QString &number) const {
    RowStream row = conn_.stream(QStringLiteral("select count(*) from TranMain where OrderNo = ?"), {number});
    return row.next() ? row.value(0).toLongLong() : 0;
}

OrderStore::Query OrderStore::OrderQuery(const Connection &conn, const QString &number) {
    return progressQuery(conn, QStringLiteral("%1.OrderNo = ?"), {number});
}

OrderStore::Query OrderStore::OpenOrdersQuery(const Connection &conn, const QString &from,
                                              const QString &to) {
    QVariantList params{from, to};
    const QString states = stateList({State::Waiting, State::Running, State::Paused}, &params);
    return progressQuery(conn, QStringLiteral("%1.PlannedDate between ? and ? and ") + states, params);
}

OrderStore::Query OrderStore::ListQuery(const Connection &conn, const Filter &filter) {
    QVariantList params{filter.from, filter.to};
    QString where = QStringLiteral("%1.PlannedDate between ? and ?");
    if (!filter.states.isEmpty())
        where += QStringLiteral(" and ") + stateList(filter.states, &params);
    const QString find = filter.find.trimmed();
    if (!find.isEmpty()) {
        // lower() on both sides: A-Z in either case on both stores, every other character as it is.
        where +=
            QStringLiteral(" and (lower(%1.sgdw) like lower(?) escape '!'"
                           " or lower(%1.gdmc) like lower(?) escape '!' or %1.OrderNo like ? escape '!')");
        params << containing(find) << containing(find) << containing(find);
    }
    return progressQuery(conn, where, params);
}

QList<OrderStore::Listed> OrderStore::run(const Query &query) const {
    DeliveryVolume::Install(conn_);
    QList<Listed> found;
    RowStream rows = conn_.stream(query.sql, query.params);
    const int c = static_cast<int>(orderColumns().size());
    while (rows.next()) {
        Listed l;
        l.order = orderFrom(rows);
        const QVariant planned = rows.value(c);
        if (!planned.isNull())
            l.progress.planned = planned.toDouble();
        l.progress.trucks = rows.value(c + 1).toLongLong(); // null without a ticket
        l.progress.delivered = rows.value(c + 2).toDouble();
        l.progress.uncounted = rows.value(c + 3).toLongLong();
        l.progress.lastTicket = rows.text(c + 4);
        l.progress.lastDeparture = rows.text(c + 5);
        l.progress.lastDate = rows.text(c + 6);
        found << l;
    }
    return found;
}

std::optional<OrderStore::Listed> OrderStore::withProgress(const QString &number) const {
    const QList<Listed> found = run(OrderQuery(conn_, number));
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<OrderStore::Listed> OrderStore::openOrders(const QString &from, const QString &to) const {
    return run(OpenOrdersQuery(conn_, from, to));
}

QList<OrderStore::Listed> OrderStore::list(const Filter &filter) const {
    return run(ListQuery(conn_, filter));
}
