/*
 * Builds the SQL that groups a date range's tickets, runs it, and lists the tickets behind a
 * group. One table of groupings supplies captions and key expressions, and the same expressions
 * select, group and later filter, so the keys that Run reads can be bound again by Tickets.
 * Statements are written for SQLite and pass through forStore just before they are opened. Run and
 * Tickets both call DeliveryVolume::Install on the connection first. Run reads the columns by
 * position, so a change to the select lists must be matched there.
 */
#include "summary/DeliverySummary.h"

#include "store/DataStore.h"
#include "store/DeliveryVolume.h"
#include "summary/SummaryExport.h"

#include <algorithm>
#include <cmath>

namespace {

using DeliverySummary::Grouping;

// The first body row of each head, the one the ticket window shows. The row
// identity is SQLite's rowid; on a server it is the row's place, ctid
// (forStore).
const QString fromHeadsAndBodies =
    QStringLiteral(" from TranMain m left join TranSub s"
                   " on s.rowid = (select min(b.rowid) from TranSub b where b.SBNO = m.SBNO)"
                   " where m.SBDate between ? and ?");

// The statement for the connection's store: a server names the row identity ctid.
QString forStore(const Connection &conn, QString sql) {
    // The replacement works on the whole text of the statement, so no column, alias or literal may
    // contain the letters "rowid" for another purpose. Bound values are not touched.
    if (conn.kind() == StoreKind::Server)
        sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    return sql;
}

// A text key without blanks (half or full width) at either end; a missing body is empty text.
QString trimmedText(const char *column) {
    // A null, a missing body and a text of blanks alone all become '', so these tickets share one
    // group.
    return QStringLiteral("trim(coalesce(s.%1, ''), ' 　')").arg(QLatin1String(column));
}

// What the statements group by, and how the window names it.
struct Key {
    const char *caption;
    // Used in the select list, in "group by" and in the ticket filter; it may refer to the aliases
    // m and s and must hold no placeholder of its own.
    QString expression;
};

struct GroupingInfo {
    Grouping grouping;
    const char *name;
    QList<Key> keys;
};

const QList<GroupingInfo> &groupings() {
    // The order here is the order of Groupings(). A month key is cut from the date text: 20240315
    // gives 202403. A grouping with two expressions yields the columns k0 and k1.
    static const QList<GroupingInfo> all{
        {Grouping::Day, "按日", {{"生产日期", QStringLiteral("m.SBDate")}}},
        {Grouping::Month, "按月", {{"月份", QStringLiteral("substr(m.SBDate, 1, 6)")}}},
        {Grouping::Company, "按施工单位", {{"施工单位", trimmedText("sgdw")}}},
        {Grouping::Site, "按工地名称", {{"工地名称", trimmedText("gdmc")}}},
        {Grouping::Grade, "按混凝土标号", {{"混凝土标号", trimmedText("hnid")}}},
        {Grouping::CompanySite,
         "按施工单位和工地名称",
         {{"施工单位", trimmedText("sgdw")}, {"工地名称", trimmedText("gdmc")}}},
        // The tickets without an order are one group, the empty key.
        {Grouping::Order, "按任务单", {{"任务单号", QStringLiteral("coalesce(m.OrderNo, '')")}}},
    };
    return all;
}

const GroupingInfo &infoOf(Grouping grouping) {
    for (const GroupingInfo &g : groupings()) {
        if (g.grouping == grouping)
            return g;
    }
    // A grouping without a row in the table is treated as the first one, by day, so a new enum
    // value needs its row there.
    return groupings().front();
}

QStringList keyExpressions(Grouping grouping) {
    QStringList expressions;
    for (const Key &k : infoOf(grouping).keys)
        expressions << k.expression;
    return expressions;
}

const QString volume = QStringLiteral("VolumeValue(s.lfm)");

// By order: each group with its order's fields and plan, and what every
// ticket of the order delivered (any date), found through the index of the
// heads by order.
QString withOrders(const QString &groups) {
    // The left join keeps groups whose number has no row in PourOrder, with null fields and plan.
    // Heads with a null OrderNo do not match the empty key in the inner select, as null equals
    // nothing. OrderNo must be unique in PourOrder, or a group would appear once for each matching
    // row.
    return QStringLiteral(
               "select g.*, o.sgdw, o.gdmc, o.sgbw, o.hnid, VolumeValue(o.PlannedVolume) as planned,"
               " (select sum(VolumeValue(os.lfm)) from TranMain om left join TranSub os"
               " on os.rowid = (select min(ob.rowid) from TranSub ob where ob.SBNO = om.SBNO)"
               " where om.OrderNo = g.k0) as delivered"
               " from (%1) g left join PourOrder o on o.OrderNo = g.k0")
        .arg(groups);
}

// Must equal the number of o. text columns in withOrders and of captions in OrderFieldCaptions,
// which also share their order.
constexpr int orderFieldCount = 4;

} // namespace

const QList<Grouping> &DeliverySummary::Groupings() {
    static const QList<Grouping> all = [] {
        QList<Grouping> list;
        for (const GroupingInfo &g : groupings())
            list << g.grouping;
        return list;
    }();
    return all;
}

QString DeliverySummary::GroupingName(Grouping grouping) {
    return QString::fromUtf8(infoOf(grouping).name);
}

QStringList DeliverySummary::KeyCaptions(Grouping grouping) {
    QStringList captions;
    for (const Key &k : infoOf(grouping).keys)
        captions << QString::fromUtf8(k.caption);
    return captions;
}

QStringList DeliverySummary::OrderFieldCaptions(Grouping grouping) {
    if (grouping != Grouping::Order)
        return {};
    return {QStringLiteral("施工单位"), QStringLiteral("工地名称"), QStringLiteral("施工部位"),
            QStringLiteral("混凝土标号")};
}

DeliverySummary::Group DeliverySummary::Summary::total() const {
    Group t;
    for (const Group &g : groups) {
        t.tickets += g.tickets;
        t.volume += g.volume;
        t.uncounted += g.uncounted;
        // The plan stays empty until one group has one. With order A planned 100 and delivered 40,
        // and order B without a plan and delivered 25, the total has planned 100, delivered 65 and
        // deliveredWithoutPlan 25, so remaining() gives 100 - (65 - 25) = 60.
        if (g.order.planned)
            t.order.planned = t.order.planned.value_or(0) + *g.order.planned;
        else
            t.order.deliveredWithoutPlan += g.order.delivered;
        t.order.delivered += g.order.delivered;
    }
    return t;
}

QString DeliverySummary::Statement(Grouping grouping) {
    const QStringList keys = keyExpressions(grouping);
    QStringList selected;
    // The aliases k0, k1 are needed by withOrders, which joins on g.k0.
    for (int i = 0; i < keys.size(); ++i)
        selected << QStringLiteral("%1 as k%2").arg(keys[i]).arg(i);
    // sum and count(expression) skip nulls: volumes 6, 8 and null give 3 tickets, volume 14 and
    // uncounted 3 - 2 = 1.
    const QString groups = QStringLiteral("select %1, count(*) as tickets, sum(%2) as volume,"
                                          " count(*) - count(%2) as uncounted%3 group by %4")
                               .arg(selected.join(QStringLiteral(", ")), volume, fromHeadsAndBodies,
                                    keys.join(QStringLiteral(", ")));
    return grouping == Grouping::Order ? withOrders(groups) : groups;
}

QString DeliverySummary::TicketsStatement(Grouping grouping, bool withKeys, bool uncountedOnly) {
    // The shared text ends inside its where clause, so further conditions are appended with "and".
    // Placeholders must stay in the order start, end, keys, as Tickets binds them.
    QString sql = QStringLiteral("select m.SBNO") + fromHeadsAndBodies;
    if (withKeys) {
        for (const QString &key : keyExpressions(grouping))
            sql += QStringLiteral(" and %1 = ?").arg(key);
    }
    // The same null test that Statement counts as uncounted, so the list agrees with that number.
    if (uncountedOnly)
        sql += QStringLiteral(" and %1 is null").arg(volume);
    return sql + QStringLiteral(" order by m.SBNO");
}

DeliverySummary::Summary DeliverySummary::Run(const Connection &conn, const QString &from, const QString &to,
                                              Grouping grouping) {
    DeliveryVolume::Install(conn);
    Summary summary;
    summary.from = from;
    summary.to = to;
    summary.grouping = grouping;
    const int keyCount = static_cast<int>(keyExpressions(grouping).size());
    RowStream rows = conn.stream(forStore(conn, Statement(grouping)), {from, to});
    while (rows.next()) {
        Group g;
        for (int i = 0; i < keyCount; ++i)
            g.keys << QString::fromUtf8(rows.utf8(i));
        g.tickets = rows.value(keyCount).toLongLong();
        g.volume = rows.value(keyCount + 1).toDouble(); // null when no volume was a number
        g.uncounted = rows.value(keyCount + 2).toLongLong();
        if (grouping == Grouping::Order) {
            // The order's columns follow the key and the three numbers: with one key the fields
            // are columns 4 to 7, the plan 8 and the delivered volume 9.
            int c = keyCount + 3;
            for (int f = 0; f < orderFieldCount; ++f)
                g.order.fields << rows.text(c++);
            const QVariant planned = rows.value(c++);
            // Null must stay apart from 0: a plan of 0 counts as a plan in total(), while none
            // sends the delivery to deliveredWithoutPlan.
            if (!planned.isNull())
                g.order.planned = planned.toDouble();
            g.order.delivered = rows.value(c).toDouble(); // null without a ticket that counts
        }
        summary.groups << g;
    }
    // Ordered here, by the characters' codes, so that every store orders
    // alike; the tickets without an order after the orders.
    std::sort(summary.groups.begin(), summary.groups.end(), [grouping](const Group &a, const Group &b) {
        // When just one of the two keys is empty, the other sorts first.
        if (grouping == Grouping::Order && a.keys.value(0).isEmpty() != b.keys.value(0).isEmpty())
            return b.keys.value(0).isEmpty();
        return a.keys < b.keys;
    });
    return summary;
}

TicketCursor DeliverySummary::Tickets(const Connection &conn, const Summary &summary, int group,
                                      bool uncountedOnly) {
    DeliveryVolume::Install(conn);
    QVariantList params{summary.from, summary.to};
    // An index outside the groups, not just -1, drops the key conditions and lists the whole
    // range. The index refers to the groups as Run sorted them.
    const bool withKeys = group >= 0 && group < summary.groups.size();
    if (withKeys) {
        for (const QString &key : summary.groups.at(group).keys)
            params << key;
    }
    return TicketCursor::select(
        conn, forStore(conn, TicketsStatement(summary.grouping, withKeys, uncountedOnly)), params);
}

QString DeliverySummary::KeyText(Grouping grouping, const QString &key) {
    // True for exactly n ASCII digits; a date stored in another form is shown unchanged instead of
    // being cut in the wrong places.
    const auto digits = [&key](int n) {
        return key.size() == n && std::all_of(key.begin(), key.end(), [](QChar c) {
                   return c >= QLatin1Char('0') && c <= QLatin1Char('9');
               });
    };
    if (grouping == Grouping::Day && digits(8))
        return key.left(4) + QLatin1Char('-') + key.mid(4, 2) + QLatin1Char('-') + key.mid(6, 2);
    if (grouping == Grouping::Month && digits(6))
        return key.left(4) + QLatin1Char('-') + key.mid(4, 2);
    if (key.isEmpty())
        return grouping == Grouping::Order ? QStringLiteral("（无任务单）") : QStringLiteral("（空）");
    return key;
}

double DeliverySummary::RoundedVolume(double volume) {
    // 2.3456 becomes 2346 / 1000 = 2.346; -0.0002 rounds to -0, which the next line turns into 0.
    const double rounded = std::round(volume * 1000) / 1000;
    return rounded == 0 ? 0 : rounded; // never -0
}

QString DeliverySummary::VolumeText(double volume) {
    return SummaryExport::NumberText(volume);
}
