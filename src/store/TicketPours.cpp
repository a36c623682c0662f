/*
 * Keeps one summary row for each pour, so that its total is read without going through the
 * tickets. Fill counts all tickets anew and CountIn adds a range of numbers, both through poursOf.
 * Write stores a whole total, not a difference: the caller reads the old one, changes it and
 * writes it back in the same transaction. Other queries can join the row with Columns and
 * JoinCondition, and read and bind it with TotalOf and JoinValues, whose orders must stay in step.
 */
#include "store/TicketPours.h"

#include "store/DataStore.h"

#include <QHash>

namespace {

bool onServer(const Connection &conn) {
    return conn.kind() == StoreKind::Server;
}

// The separator keeps the parts apart: without it "ab" and "c" would give the same key as "a" and
// "bc".
QString keyOf(const TicketPours::Pour &p) {
    return QStringList{p.day, p.contractor, p.site, p.part}.join(QChar(0x1f));
}

} // namespace

// Blanks inside the text stay, and so do tabs. A text of blanks alone gives an empty key, which
// makes the pour none. The SQL trim in readBeforeSql must strip the same two characters, or a
// correction would not find its pour's row.
QString TicketPours::Key(const QString &text) {
    qsizetype from = 0, to = text.size();
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QChar(0x3000);
    };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

TicketPours::Pour TicketPours::Of(const QString &day, const QString &contractor, const QString &site,
                                  const QString &part) {
    return {day, Key(contractor), Key(site), Key(part)};
}

// A ticket must be taken out with the same cell it was counted in with. Counting in "7.5" and
// "abc" gives 2 tickets, volume 7.5 and 1 uncounted; taking out "abc" leaves 1, 7.5 and 0.
void TicketPours::Total::count(const QVariant &volume, int sign) {
    tickets += sign;
    if (const std::optional<DeliveryVolume::Decimal> v = DeliveryVolume::ExactOfStored(volume)) {
        if (sign > 0)
            this->volume += *v;
        else
            this->volume -= *v;
    } else {
        uncounted += sign;
    }
}

QStringList TicketPours::CreateStatements(const Connection &conn) {
    const QString t = onServer(conn) ? QStringLiteral("text collate \"C\"") : QStringLiteral("text");
    // Write's "on conflict" needs the unique index over these four columns. Volume is text so that
    // the exact decimal sum is not rounded by a number column.
    return {
        QStringLiteral("create table if not exists TicketPours (Day %1, Contractor %1, Site %1, Part %1, "
                       "Tickets integer, Volume %1, Uncounted integer)")
            .arg(t),
        QStringLiteral("create unique index if not exists TicketPours_Pour on TicketPours (Day, Contractor, "
                       "Site, Part)"),
    };
}

namespace {

// The pours of the tickets whose numbers the condition on s.SBNO picks
// (empty: all), each ticket by its first body row: the bodies of a number
// come in the order they were stored (a server names the row identity ctid).
QHash<QString, QPair<TicketPours::Pour, TicketPours::Total>>
poursOf(const Connection &conn, const QString &condition, const QVariantList &params) {
    using namespace TicketPours;
    QString sql = QStringLiteral("select s.SBNO, m.SBDate, s.sgdw, s.gdmc, s.sgbw, s.lfm from TranSub s"
                                 " join TranMain m on m.SBNO = s.SBNO%1 order by s.SBNO, s.rowid")
                      .arg(condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition);
    if (onServer(conn))
        sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    QHash<QString, QPair<Pour, Total>> pours;
    QString last;
    // Without this flag a first ticket with an empty number would equal the empty last and be
    // skipped.
    bool first = true;
    RowStream rows = conn.stream(sql, params);
    while (rows.next()) {
        const QString number = rows.text(0);
        // Works only because the rows are ordered by number: of 12, 12, 13 the first and third are
        // counted.
        if (!first && number == last)
            continue; // a later body of the same ticket
        first = false;
        last = number;
        const Pour pour = Of(rows.text(1), rows.text(2), rows.text(3), rows.text(4));
        // The number is already remembered, so when the first body has no pour, a later body of
        // that ticket does not count in its place.
        if (pour.isNone())
            continue;
        QPair<Pour, Total> &p = pours[keyOf(pour)];
        p.first = pour;
        p.second.count(rows.value(5), 1);
    }
    return pours;
}

} // namespace

void TicketPours::Fill(const Connection &conn) {
    const QHash<QString, QPair<Pour, Total>> pours = poursOf(conn, {}, {});
    auto it = pours.cbegin();
    conn.insertRows(
        Table(),
        {QStringLiteral("Day"), QStringLiteral("Contractor"), QStringLiteral("Site"), QStringLiteral("Part"),
         QStringLiteral("Tickets"), QStringLiteral("Volume"), QStringLiteral("Uncounted")},
        [&](QVariantList &row) {
            // The end of the hash ends the insert, so a store without pours gets no row.
            if (it == pours.cend())
                return false;
            const Pour &p = it->first;
            const Total &t = it->second;
            row << p.day << p.contractor << p.site << p.part << t.tickets << t.volume.exact() << t.uncounted;
            ++it;
            return true;
        });
}

// The lower end is left out and the upper one included, so ranges that follow each other share no
// ticket. Running the same range twice would count its tickets twice.
void TicketPours::CountIn(const Connection &conn, const QString &after, const QString &upTo) {
    const QHash<QString, QPair<Pour, Total>> pours =
        poursOf(conn, QStringLiteral("s.SBNO > ? and s.SBNO <= ?"), {after, upTo});
    for (const auto &[pour, added] : pours) {
        // A pour without a row reads as an empty total, so new pours need no case of their own. A
        // stored 3 tickets and 24 with 2 tickets and 15.5 added become 5 and 39.5.
        Total total = Read(conn, pour);
        total.tickets += added.tickets;
        total.volume += added.volume;
        total.uncounted += added.uncounted;
        Write(conn, pour, total);
    }
}

QString TicketPours::Columns(const QString &alias) {
    return QStringLiteral("%1.Tickets, %1.Volume, %1.Uncounted").arg(alias);
}

TicketPours::Total TicketPours::TotalOf(const QVariant &tickets, const QVariant &volume,
                                        const QVariant &uncounted) {
    Total t;
    // A left join that found no row gives null here.
    if (tickets.isNull())
        return t;
    t.tickets = tickets.toLongLong();
    t.volume = DeliveryVolume::Decimal::FromText(volume.toString()).value_or(DeliveryVolume::Decimal());
    t.uncounted = uncounted.toLongLong();
    return t;
}

QString TicketPours::JoinCondition(const QString &alias) {
    return QStringLiteral("%1.Day = ? and %1.Contractor = ? and %1.Site = ? and %1.Part = ?").arg(alias);
}

QVariantList TicketPours::JoinValues(const Pour &pour) {
    // In SQL nothing equals null, so the join finds no row, while the statement still gets its
    // four values.
    if (pour.isNone()) // matches no row
        return {QVariant(), QVariant(), QVariant(), QVariant()};
    return {pour.day, pour.contractor, pour.site, pour.part};
}

TicketPours::Total TicketPours::Read(const Connection &conn, const Pour &pour) {
    if (pour.isNone())
        return {};
    RowStream rows = conn.stream(QStringLiteral("select %1 from TicketPours p where %2")
                                     .arg(Columns(QStringLiteral("p")), JoinCondition(QStringLiteral("p"))),
                                 JoinValues(pour));
    if (!rows.next())
        return {};
    return TotalOf(rows.value(0), rows.value(1), rows.value(2));
}

void TicketPours::Write(const Connection &conn, const Pour &pour, const Total &total) {
    if (pour.isNone())
        return;
    // When a pour's only ticket is corrected to another pour, 1 - 1 gives 0 and the row goes.
    if (total.tickets <= 0) {
        conn.executeWithNext(
            QStringLiteral("delete from TicketPours where Day = ? and Contractor = ? and Site = ? "
                           "and Part = ?"),
            JoinValues(pour));
        return;
    }
    // The stored numbers are replaced, not added to, so writing the same total twice leaves the
    // same row.
    conn.executeWithNext(
        QStringLiteral(
            "insert into TicketPours (Day, Contractor, Site, Part, Tickets, Volume, Uncounted)"
            " values (?, ?, ?, ?, ?, ?, ?) on conflict (Day, Contractor, Site, Part) do update set"
            " Tickets = excluded.Tickets, Volume = excluded.Volume, Uncounted = excluded.Uncounted"),
        JoinValues(pour) + QVariantList{total.tickets, total.volume.exact(), total.uncounted});
}
