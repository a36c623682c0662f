#include "store/TicketValues.h"

#include "store/DataStore.h"
#include "store/StoreSchema.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace {

bool onServer(const Connection &conn) {
    return conn.kind() == StoreKind::Server;
}

// Text columns of a server compare as bytes, as every text column of ours does.
QString textColumn(const Connection &conn) {
    return onServer(conn) ? QStringLiteral("text collate \"C\"") : QStringLiteral("text");
}

} // namespace

const QStringList &TicketValues::Columns() {
    // 混凝土标号 石料颗粒 水泥种类 塌落度 添加剂 施工单位 工地名称 施工部位
    // 搅拌楼 车号 浇注方式 操作员 级配监督员 驾驶员
    static const QStringList columns =
        QStringLiteral("hnid slkl snzl tld tjj sgdw gdmc sgbw jbl ch jzfs czy jdy jsy")
            .split(QLatin1Char(' '));
    return columns;
}

QString TicketValues::Folded(const QString &text) {
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    return (ascii ? text : text.normalized(QString::NormalizationForm_KC)).toCaseFolded();
}

QStringList TicketValues::CreateStatements(const Connection &conn) {
    const QString t = textColumn(conn);
    QStringList statements{
        QStringLiteral("create table if not exists TicketValues (Box %1, Value %1, Folded %1, Uses integer, "
                       "LastUsed %1)")
            .arg(t),
        QStringLiteral("create unique index if not exists TicketValues_Value on TicketValues (Box, Value)"),
        // A typed text reads the values holding its first piece from the
        // most recent hour backwards, in the index alone, and stops at the
        // hour that holds the limit's last; a piece no value holds answers
        // at once. A piece keeps the hour of its value's last use
        // (yyyy-MM-dd HH), so that the next truck of a pour, saved within the
        // hour, writes none of its pieces again.
        QStringLiteral(
            "create table if not exists TicketGrams (Box %1, Gram %1, Value %1, Folded %1, LastHour %1)")
            .arg(t),
        QStringLiteral(
            "create unique index if not exists TicketGrams_Value on TicketGrams (Box, Gram, Value)"),
        QStringLiteral("create index if not exists TicketGrams_Recent on TicketGrams (Box, Gram, LastHour, "
                       "Value, Folded)"),
        // On a server, the values of the new tickets saved and not yet
        // counted in (CatchUp): read whole and emptied, never searched.
        QStringLiteral("create table if not exists TicketValuesPending (Box %1, Value %1, Folded %1, "
                       "Uses integer, LastUsed %1)")
            .arg(t),
    };
    return statements + TicketPours::CreateStatements(conn);
}

bool TicketValues::Exists(const Connection &conn) {
    QVariantList names;
    for (const QString &t : DerivedTables())
        names << t.toLower();
    const QString marks = QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    if (onServer(conn))
        return conn.open(
                       QStringLiteral("select c.relname from pg_class c join pg_namespace n on n.oid = "
                                      "c.relnamespace where n.nspname = current_schema() and c.relkind = 'r'"
                                      " and c.relname in (%1)")
                           .arg(marks),
                       names)
                   .recordCount() == names.size();
    return conn.open(QStringLiteral("select name from sqlite_master where type = 'table'"
                                    " and lower(name) in (%1)")
                         .arg(marks),
                     names)
               .recordCount() == names.size();
}

namespace {

// The characters of a text as a person counts them: a character outside the
// basic plane (two UTF-16 units) is never cut in half.
QStringList charactersOf(const QString &text) {
    QStringList characters;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        characters << text.mid(i, n);
        i += n;
    }
    return characters;
}

} // namespace

QStringList TicketValues::Grams(const QString &folded) {
    const QStringList characters = charactersOf(folded);
    QStringList grams;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        for (const QString &gram :
             {characters[i], i + 1 < characters.size() ? characters[i] + characters[i + 1] : QString()}) {
            if (!gram.isEmpty() && !grams.contains(gram))
                grams << gram;
        }
    }
    return grams;
}

QStringList TicketValues::DerivedTables() {
    return {QStringLiteral("TicketValues"), QStringLiteral("TicketGrams"), TicketPours::Table(),
            PendingTable()};
}

namespace {

// The hour of a time yyyy-MM-dd HH:mm:ss.
QString hourOf(const QString &stamp) {
    return stamp.left(13);
}

// Adds the pieces of values, or moves their hour of last use on; a value
// used again within the hour changes nothing. Rows of five: box, piece,
// value, folded value, hour.
QString gramsStatement(qsizetype count) {
    QStringList rows;
    for (qsizetype i = 0; i < count; ++i)
        rows << QStringLiteral("(?, ?, ?, ?, ?)");
    return QStringLiteral("insert into TicketGrams (Box, Gram, Value, Folded, LastHour) values %1"
                          " on conflict (Box, Gram, Value) do update set LastHour = excluded.LastHour"
                          " where excluded.LastHour > TicketGrams.LastHour")
        .arg(rows.join(QStringLiteral(", ")));
}

// The pieces go in statements of a few fixed sizes, so that the store keeps
// each prepared: a value's one and two character pieces number from one to
// some dozens.
void writeGrams(const Connection &conn, const QVariantList &rows) {
    constexpr int fields = 5;
    qsizetype at = 0;
    const qsizetype total = rows.size() / fields;
    for (const qsizetype size : {64, 16, 4, 1}) {
        while (total - at >= size) {
            conn.executeWithNext(gramsStatement(size), rows.mid(at * fields, size * fields));
            at += size;
        }
    }
}

// One statement counts values in, or their uses on: rows of box, value,
// folded value, how many uses more and the time of the save. A value
// counted in anew gets its uses; a stored one those more and the later of
// the two times.
QString valuesStatement(qsizetype count) {
    QStringList rows;
    for (qsizetype i = 0; i < count; ++i)
        rows << QStringLiteral("(?, ?, ?, ?, ?)");
    // The same upserts on both stores (SQLite 3.24, PostgreSQL 9.5).
    return QStringLiteral(
               "insert into TicketValues (Box, Value, Folded, Uses, LastUsed) values %1"
               " on conflict (Box, Value) do update set Uses = TicketValues.Uses + excluded.Uses,"
               " LastUsed = case when excluded.LastUsed > TicketValues.LastUsed then excluded.LastUsed"
               " else TicketValues.LastUsed end")
        .arg(rows.join(QStringLiteral(", ")));
}

using ValueKey = QPair<QString, QString>; // column, value

// Whether a table is in the store (an older store lacks the ticket history).
bool storeHas(const Connection &conn, const QString &table) {
    return StoreSchema::hasTable(conn, table);
}

// The latest save of a body holding each value of a column, among the
// versions that corrections replaced.
QHash<QString, QString> replacedLastUses(const Connection &conn, const QString &column) {
    QHash<QString, QString> last;
    RowStream rows = conn.stream(
        QStringLiteral("select %1, max(SBTime) from TranHist where %1 is not null group by %1").arg(column));
    while (rows.next()) {
        QString &l = last[rows.text(0)];
        if (rows.text(1) > l)
            l = rows.text(1);
    }
    return last;
}

} // namespace

void TicketValues::Rebuild(const Connection &conn) {
    for (const QString &sql : CreateStatements(conn))
        conn.execute(sql);
    for (const QString &table : DerivedTables())
        conn.execute(QStringLiteral("delete from %1").arg(table));
    const bool history = storeHas(conn, QStringLiteral("TranHist"));
    for (const QString &column : Columns()) {
        // Counted here, by the text the window shows: a store written by
        // another program may hold a number where the text is expected.
        struct Use {
            qint64 bodies = 0;
            QString last;
        };
        QHash<QString, Use> uses;
        RowStream rows = conn.stream(
            QStringLiteral("select %1, count(*), max(SBTime) from TranSub where %1 is not null group by %1")
                .arg(column));
        while (rows.next()) {
            const QString value = rows.text(0);
            if (value.isEmpty())
                continue;
            Use &u = uses[value];
            u.bodies += rows.value(1).toLongLong();
            const QString last = rows.text(2);
            if (last > u.last)
                u.last = last;
        }
        if (history) {
            const QHash<QString, QString> replaced = replacedLastUses(conn, column);
            for (auto it = uses.begin(); it != uses.end(); ++it) {
                const QString last = replaced.value(it.key());
                if (last > it->last)
                    it->last = last;
            }
        }
        auto it = uses.cbegin();
        conn.insertRows(Table(),
                        {QStringLiteral("Box"), QStringLiteral("Value"), QStringLiteral("Folded"),
                         QStringLiteral("Uses"), QStringLiteral("LastUsed")},
                        [&](QVariantList &row) {
                            if (it == uses.cend())
                                return false;
                            row << column << it.key() << Folded(it.key()) << it->bodies << it->last;
                            ++it;
                            return true;
                        });
        it = uses.cbegin();
        QStringList grams;
        conn.insertRows(QStringLiteral("TicketGrams"),
                        {QStringLiteral("Box"), QStringLiteral("Gram"), QStringLiteral("Value"),
                         QStringLiteral("Folded"), QStringLiteral("LastHour")},
                        [&](QVariantList &row) {
                            while (grams.isEmpty()) {
                                if (it == uses.cend())
                                    return false;
                                grams = Grams(Folded(it.key()));
                                if (grams.isEmpty())
                                    ++it;
                            }
                            row << column << grams.takeFirst() << it.key() << Folded(it.key())
                                << hourOf(it->last);
                            if (grams.isEmpty())
                                ++it;
                            return true;
                        });
    }
    TicketPours::Fill(conn);
    // A server plans the offers by the tables' statistics: they are taken
    // now rather than when the server gets round to it.
    if (onServer(conn)) {
        for (const QString &table : DerivedTables())
            conn.execute(QStringLiteral("analyze %1").arg(table));
    }
}

TicketPours::Pour TicketValues::Body::pour() const {
    return TicketPours::Of(day, text(QStringLiteral("sgdw")), text(QStringLiteral("gdmc")),
                           text(QStringLiteral("sgbw")));
}

const QStringList &TicketValues::BodyCells() {
    static const QStringList cells = Columns() + QStringList{QStringLiteral("sgdw"), QStringLiteral("gdmc"),
                                                             QStringLiteral("sgbw"), QStringLiteral("lfm")};
    static const QStringList unique = [] {
        QStringList u;
        for (const QString &c : cells)
            if (!u.contains(c))
                u << c;
        return u;
    }();
    return unique;
}

namespace {

// The statement of ReadBefore, for a new ticket or a correction: one row, or
// one row for each stored body of a correction, first the one shown.
QString readBeforeSql(const Connection &conn, const QStringList &own, bool correcting, bool values) {
    QStringList columns = own;
    QStringList joins;
    const QString lastUse =
        QStringLiteral("(select coalesce(LastUsed, '') from TicketValues where Box = ? and Value = ?)");
    if (correcting) {
        columns << QStringLiteral("m.SBNO") << QStringLiteral("m.SBDate") << QStringLiteral("s.SBNO");
        for (const QString &c : TicketValues::BodyCells())
            columns << QStringLiteral("s.") + c;
        for (const QString &c : TicketValues::Columns())
            columns << QStringLiteral("(select Uses from TicketValues v where v.Box = ? and v.Value = s.%1)")
                           .arg(c);
        columns << TicketPours::Columns(QStringLiteral("op"));
        joins << QStringLiteral("left join TranMain m on m.SBNO = ?")
              << QStringLiteral("left join TranSub s on s.SBNO = ?")
              << QStringLiteral("left join TicketPours op on op.Day = m.SBDate"
                                " and op.Contractor = trim(coalesce(s.sgdw, ''), ' 　')"
                                " and op.Site = trim(coalesce(s.gdmc, ''), ' 　')"
                                " and op.Part = trim(coalesce(s.sgbw, ''), ' 　')");
    }
    columns << TicketPours::Columns(QStringLiteral("np"));
    for (qsizetype i = 0; values && i < TicketValues::Columns().size(); ++i)
        columns << lastUse;
    joins << QStringLiteral("left join TicketPours np on ") +
                 TicketPours::JoinCondition(QStringLiteral("np"));
    QString sql = QStringLiteral("select %1 from (select 1 as one) o %2")
                      .arg(columns.join(QStringLiteral(", ")), joins.join(QLatin1Char(' ')));
    if (correcting)
        sql += conn.kind() == StoreKind::Server ? QStringLiteral(" order by s.ctid")
                                                : QStringLiteral(" order by s.rowid");
    return sql;
}

} // namespace

TicketValues::Before TicketValues::ReadBefore(const Connection &conn, const QStringList &ownColumns,
                                              const QString &number, const Body &coming) {
    Before b;
    b.correcting = !number.isEmpty();
    // A new ticket's values wait on a server (Follow): what the table holds
    // of them is not asked.
    b.values = b.correcting || !onServer(conn);
    // The values in the order of the statement's text.
    QVariantList params;
    if (b.correcting) {
        for (const QString &c : Columns())
            params << c;
    }
    for (qsizetype i = 0; b.values && i < Columns().size(); ++i)
        params << Columns()[i] << coming.text(Columns()[i]);
    if (b.correcting)
        params << number << number;
    params << TicketPours::JoinValues(coming.pour());

    RowStream rows = conn.stream(readBeforeSql(conn, ownColumns, b.correcting, b.values), params);
    for (bool first = true; rows.next(); first = false) {
        int at = 0;
        for (qsizetype i = 0; i < ownColumns.size(); ++i, ++at) {
            if (first)
                b.own << rows.value(at);
        }
        if (b.correcting) {
            b.headStored = !rows.value(at++).isNull();
            const QString day = rows.text(at++);
            const bool body = !rows.value(at++).isNull();
            Body stored;
            stored.day = day;
            for (const QString &c : BodyCells())
                stored.cells.insert(c, rows.value(at++));
            for (const QString &c : Columns()) {
                const QVariant uses = rows.value(at++);
                if (!uses.isNull())
                    b.uses.insert({c, stored.text(c)}, uses.toLongLong());
            }
            if (first && b.headStored)
                b.goingPour = TicketPours::TotalOf(rows.value(at), rows.value(at + 1), rows.value(at + 2));
            at += 3;
            if (body)
                b.bodies << stored;
        }
        if (!first)
            continue;
        b.comingPour = TicketPours::TotalOf(rows.value(at), rows.value(at + 1), rows.value(at + 2));
        at += 3;
        for (qsizetype i = 0; b.values && i < Columns().size(); ++i) {
            const QString &c = Columns()[i];
            const QVariant last = rows.value(at++);
            if (!last.isNull())
                b.lastUsed.insert({c, coming.text(c)}, last.toString());
        }
    }
    return b;
}

namespace {

// A new ticket's values, left on a server to be counted in (CatchUp): one
// statement of a fixed form, the empty values left out by the server.
void leaveValues(const Connection &conn, const TicketValues::Body &coming, const QString &stamp) {
    static const QString sql = [] {
        QStringList rows;
        for (qsizetype i = 0; i < TicketValues::Columns().size(); ++i)
            rows << QStringLiteral("(?, ?, ?)");
        return QStringLiteral("insert into TicketValuesPending (Box, Value, Folded, Uses, LastUsed)"
                              " select v.Box, v.Value, v.Folded, 1, ? from (values %1) v (Box, Value, Folded)"
                              " where v.Value <> ''")
            .arg(rows.join(QStringLiteral(", ")));
    }();
    QVariantList params{stamp};
    for (const QString &c : TicketValues::Columns())
        params << c << coming.text(c) << TicketValues::Folded(coming.text(c));
    conn.executeWithNext(sql, params);
}

void countValues(const Connection &conn, const TicketValues::Before &before, const TicketValues::Body &coming,
                 const QString &stamp) {
    using namespace TicketValues;
    const QString hour = hourOf(stamp);
    // How many of the stored bodies hold each value, and the values of the coming one.
    QHash<ValueKey, qint64> going;
    for (const Body &stored : before.bodies) {
        for (const QString &c : Columns()) {
            const QString v = stored.text(c);
            if (!v.isEmpty())
                ++going[{c, v}];
        }
    }
    QVariantList valueRows, gramRows;
    qsizetype counted = 0;
    QSet<ValueKey> comingKeys;
    for (const QString &c : Columns()) {
        const QString v = coming.text(c);
        if (v.isEmpty())
            continue;
        const ValueKey key{c, v};
        comingKeys.insert(key);
        const QString folded = Folded(v);
        const auto stored = before.lastUsed.constFind(key);
        // A stored value gains the uses the ticket adds (none when it held
        // the value already); one not stored comes with its one use.
        const bool isStored = stored != before.lastUsed.cend();
        valueRows << c << v << folded << (isStored ? 1 - going.value(key) : 1) << stamp;
        ++counted;
        // Its pieces carry the hour of its last use: written for a new value,
        // or when this save moves that hour on.
        if (isStored && !(hour > hourOf(*stored)))
            continue;
        for (const QString &gram : Grams(folded))
            gramRows << c << gram << v << folded << hour;
    }
    if (counted > 0)
        conn.executeWithNext(valuesStatement(counted), valueRows);
    writeGrams(conn, gramRows);
    // The values only the stored bodies held: their uses go, and a value no
    // body holds any more goes with its pieces.
    for (auto it = going.cbegin(); it != going.cend(); ++it) {
        if (comingKeys.contains(it.key()))
            continue;
        const auto uses = before.uses.constFind(it.key());
        if (uses == before.uses.cend())
            continue; // not in the table: nothing to count out
        const QString &column = it.key().first, &value = it.key().second;
        conn.executeWithNext(
            QStringLiteral("update TicketValues set Uses = Uses - ? where Box = ? and Value = ?"),
            {*it, column, value});
        if (*uses - *it > 0)
            continue;
        // What the tables held when they were read: the value's last use.
        conn.executeWithNext(
            QStringLiteral("delete from TicketValues where Box = ? and Value = ? and Uses <= 0"),
            {column, value});
        for (const QString &gram : Grams(Folded(value)))
            conn.executeWithNext(
                QStringLiteral("delete from TicketGrams where Box = ? and Gram = ? and Value = ?"),
                {column, gram, value});
    }
}

// The pours count tickets by their heads: a correction of a body without a
// head changes none. The stored ticket's first body leaves its pour, the
// coming body joins its own.
void followPours(const Connection &conn, const TicketValues::Before &before,
                 const TicketValues::Body &coming) {
    using namespace TicketValues;
    if (before.correcting && !before.headStored)
        return;
    const TicketPours::Pour comingPour = coming.pour();
    TicketPours::Total comingTotal = before.comingPour;
    if (before.correcting && !before.bodies.isEmpty()) {
        const Body &shown = before.bodies.first();
        const TicketPours::Pour goingPour = shown.pour();
        if (goingPour == comingPour) {
            comingTotal.count(shown.cells.value(QStringLiteral("lfm")), -1);
        } else if (!goingPour.isNone()) {
            TicketPours::Total goingTotal = before.goingPour;
            goingTotal.count(shown.cells.value(QStringLiteral("lfm")), -1);
            TicketPours::Write(conn, goingPour, goingTotal);
        }
    }
    if (!comingPour.isNone()) {
        comingTotal.count(coming.cells.value(QStringLiteral("lfm")), 1);
        TicketPours::Write(conn, comingPour, comingTotal);
    }
}

} // namespace

void TicketValues::Follow(const Connection &conn, const Before &before, const Body &coming,
                          const QString &stamp) {
    if (before.values)
        countValues(conn, before, coming, stamp);
    else
        leaveValues(conn, coming, stamp);
    followPours(conn, before, coming);
}

TicketValues::Query TicketValues::OffersQuery(const Connection &conn, const QString &column,
                                              const QString &typed, int limit) {
    const QString folded = Folded(typed);
    // Its first piece: the first two characters, or the only one.
    const QStringList characters = charactersOf(folded);
    const QString piece = characters.size() > 1 ? characters[0] + characters[1] : characters.value(0);
    const QString contains =
        onServer(conn) ? QStringLiteral("strpos(Folded, ?) > 0") : QStringLiteral("instr(Folded, ?) > 0");
    // The values that hold the text, the most recently used first to the
    // second. A piece knows its value's hour of last use: the values of the
    // hours that hold the limit's most recent are the candidates, read from
    // the index alone, and only they are ordered by their time.
    return {
        QStringLiteral(
            "select g.Value from TicketGrams g join TicketValues v on v.Box = g.Box and v.Value = g.Value"
            " where g.Box = ? and g.Gram = ? and %1 and g.LastHour >= coalesce((select LastHour from"
            " TicketGrams where Box = ? and Gram = ? and %2 order by LastHour desc limit 1 offset ?), '')"
            " order by v.LastUsed desc, v.Value desc limit ?")
            .arg(QString(contains).replace(QStringLiteral("Folded"), QStringLiteral("g.Folded")), contains),
        {column, piece, folded, column, piece, folded, qMax(0, limit - 1), limit}};
}

namespace {

// Counts the values of the saved tickets waiting in TicketValuesPending
// into TicketValues, and their pieces into TicketGrams: one statement on a
// server, which splits each folded value into its pieces as Grams() does (by
// characters, one and two) and writes them only for a value new to the table
// or used in a later hour than it was, as Follow does.
const QString &catchUpSql() {
    static const QString sql = QStringLiteral(
        "with waiting as (delete from TicketValuesPending returning Box, Value, Folded, Uses, LastUsed),"
        " counted as (select Box, Value, min(Folded) as Folded, sum(Uses)::integer as Uses,"
        " max(LastUsed) as LastUsed from waiting group by Box, Value),"
        " pieces as (insert into TicketGrams (Box, Gram, Value, Folded, LastHour)"
        " select c.Box, p.Gram, c.Value, c.Folded, left(c.LastUsed, 13) from counted c"
        " cross join lateral (select distinct substr(c.Folded, i, n) as Gram"
        " from generate_series(1, length(c.Folded)) i, (values (1), (2)) k(n) where i + n - 1 <= "
        "length(c.Folded)) p"
        " where not exists (select 1 from TicketValues v where v.Box = c.Box and v.Value = c.Value"
        " and left(v.LastUsed, 13) >= left(c.LastUsed, 13))"
        " on conflict (Box, Gram, Value) do update set LastHour = excluded.LastHour"
        " where excluded.LastHour > TicketGrams.LastHour)"
        " insert into TicketValues (Box, Value, Folded, Uses, LastUsed)"
        " select Box, Value, Folded, Uses, LastUsed from counted"
        " on conflict (Box, Value) do update set Uses = TicketValues.Uses + excluded.Uses,"
        " LastUsed = case when excluded.LastUsed > TicketValues.LastUsed then excluded.LastUsed"
        " else TicketValues.LastUsed end");
    return sql;
}

} // namespace

void TicketValues::CatchUpHere(const Connection &conn) {
    if (!onServer(conn))
        return;
    conn.lockCounting();
    conn.executeWithNext(catchUpSql());
}

bool TicketValues::CatchUp(const Connection &conn, bool always) {
    if (!onServer(conn))
        return false;
    if (!always &&
        conn.open(QStringLiteral("select 1 as n from TicketValuesPending limit 1")).recordCount() == 0)
        return false;
    Transaction t(conn);
    // Lost with the server, it is done again: its values wait until it is.
    conn.executeWithNext(QStringLiteral("SET LOCAL synchronous_commit TO off"));
    CatchUpHere(conn);
    t.commit();
    return true;
}
