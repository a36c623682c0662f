#include "store/TicketValues.h"

#include "store/DataStore.h"
#include "store/StoreSchema.h"

#include <QHash>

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
        // The uses of values that saves and corrections left to be counted
        // (CatchUp): read whole and emptied, never searched.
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
    const bool history = StoreSchema::hasTable(conn, QStringLiteral("TranHist")); // older stores lack it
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
QString readBeforeSql(const Connection &conn, const QStringList &own, bool correcting) {
    QStringList columns = own;
    QStringList joins;
    if (correcting) {
        columns << QStringLiteral("m.SBNO") << QStringLiteral("m.SBDate") << QStringLiteral("s.SBNO");
        for (const QString &c : TicketValues::BodyCells())
            columns << QStringLiteral("s.") + c;
        columns << TicketPours::Columns(QStringLiteral("op"));
        joins << QStringLiteral("left join TranMain m on m.SBNO = ?")
              << QStringLiteral("left join TranSub s on s.SBNO = ?")
              << QStringLiteral("left join TicketPours op on op.Day = m.SBDate"
                                " and op.Contractor = trim(coalesce(s.sgdw, ''), ' 　')"
                                " and op.Site = trim(coalesce(s.gdmc, ''), ' 　')"
                                " and op.Part = trim(coalesce(s.sgbw, ''), ' 　')");
    }
    columns << TicketPours::Columns(QStringLiteral("np"));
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
    // The values in the order of the statement's text.
    QVariantList params;
    if (b.correcting)
        params << number << number;
    params << TicketPours::JoinValues(coming.pour());

    RowStream rows = conn.stream(readBeforeSql(conn, ownColumns, b.correcting), params);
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
            if (first && b.headStored)
                b.goingPour = TicketPours::TotalOf(rows.value(at), rows.value(at + 1), rows.value(at + 2));
            at += 3;
            if (body)
                b.bodies << stored;
        }
        if (first)
            b.comingPour = TicketPours::TotalOf(rows.value(at), rows.value(at + 1), rows.value(at + 2));
    }
    return b;
}

namespace {

// A use of a value left to be counted in (or out, for a negative number):
// the box, the value, its folded form, how many, and the time of the save
// that used it (empty for uses taken away: they do not move its last use).
struct Use {
    QString column, value, folded;
    qint64 uses;
    QString stamp;
};

// Uses left to be counted, in statements of a fixed form of as many rows as
// a ticket has values: the rows of empty values are left out by the store.
// A list of values names its columns column1, column2, ... on both stores.
void leaveUses(const Connection &conn, const QList<Use> &uses) {
    const qsizetype perStatement = TicketValues::Columns().size();
    static const QString sql = [perStatement] {
        QStringList rows;
        for (qsizetype i = 0; i < perStatement; ++i)
            rows << QStringLiteral("(?, ?, ?, ?, ?)");
        return QStringLiteral("insert into TicketValuesPending (Box, Value, Folded, Uses, LastUsed)"
                              " select v.column1, v.column2, v.column3, cast(v.column4 as integer), v.column5"
                              " from (values %1) v where v.column2 <> ''")
            .arg(rows.join(QStringLiteral(", ")));
    }();
    for (qsizetype at = 0; at < uses.size(); at += perStatement) {
        QVariantList params;
        for (qsizetype i = at; i < at + perStatement; ++i) {
            const Use u = i < uses.size() ? uses[i] : Use{QString(), QString(), QString(), 0, QString()};
            params << u.column << QString(u.value.isNull() ? QLatin1String("") : u.value) << u.folded
                   << QString::number(u.uses) << u.stamp;
        }
        conn.executeWithNext(sql, params);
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
    // The values each body holds, once for each body: the coming body's
    // first, with the time of the save, then those of the bodies that go.
    QList<Use> uses;
    for (const QString &c : Columns())
        uses.append({c, coming.text(c), Folded(coming.text(c)), 1, stamp});
    for (const Body &stored : before.bodies) {
        for (const QString &c : Columns())
            uses.append({c, stored.text(c), Folded(stored.text(c)), -1, QString(QLatin1String(""))});
    }
    leaveUses(conn, uses);
    followPours(conn, before, coming);
}

void TicketValues::CountIn(const Connection &conn, const QString &after, const QString &upTo) {
    // Every body holds its values once, counted by the text the window
    // shows, as the whole rebuild counts them.
    QList<Use> uses;
    {
        RowStream rows =
            conn.stream(QStringLiteral("select SBTime, %1 from TranSub where SBNO > ? and SBNO <= ?")
                            .arg(Columns().join(QStringLiteral(", "))),
                        {after, upTo});
        while (rows.next()) {
            const QString stamp = rows.text(0);
            for (int i = 0; i < Columns().size(); ++i) {
                const QString value = rows.text(i + 1);
                uses.append({Columns()[i], value, Folded(value), 1, stamp});
            }
        }
    }
    leaveUses(conn, uses);
    TicketPours::CountIn(conn, after, upTo);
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

// The uses waiting, counted in by a server in one statement: the values
// gain (or lose) their uses and keep the later last use, and the pieces of
// a value new to the table or used in a later hour than it was are written,
// split from its folded form as Grams() splits it (by characters, one and
// two); a value no body holds any more goes with its pieces. Each row is
// changed by one part of the statement only, and the uses taken are those
// that the statement sees, whatever other saves leave meanwhile.
// The pieces of a folded text as the server splits it: its characters, and
// each two that follow each other, once each (as Grams()).
QString piecesOf(const QString &folded) {
    return QStringLiteral("(select distinct substr(%1, i, n) as Gram from generate_series(1, length(%1)) i,"
                          " (values (1), (2)) lengths(n) where i + n - 1 <= length(%1))")
        .arg(folded);
}

const QString &catchUpSql() {
    static const QString sql =
        QStringLiteral(
            "with waiting as (delete from TicketValuesPending returning Box, Value, Folded, Uses, LastUsed),"
            " counted as (select Box, Value, min(Folded) as Folded, sum(Uses)::integer as Uses,"
            " max(LastUsed) as LastUsed from waiting group by Box, Value),"
            " judged as (select c.Box, c.Value, c.Folded, c.Uses, c.LastUsed, v.Uses as StoredUses,"
            " v.LastUsed as StoredLast from counted c left join TicketValues v on v.Box = c.Box"
            " and v.Value = c.Value),"
            " gone as (delete from TicketValues v using judged j where v.Box = j.Box and v.Value = j.Value"
            " and j.StoredUses + j.Uses <= 0 returning v.Box, v.Value, v.Folded),"
            " gonePieces as (delete from TicketGrams g using gone d cross join lateral %1 p"
            " where g.Box = d.Box and g.Gram = p.Gram and g.Value = d.Value),"
            " kept as (select * from judged where coalesce(StoredUses, 0) + Uses > 0),"
            " pieces as (insert into TicketGrams (Box, Gram, Value, Folded, LastHour)"
            " select k.Box, p.Gram, k.Value, k.Folded, left(k.LastUsed, 13) from kept k cross join lateral "
            "%2 p"
            " where k.LastUsed <> '' and (k.StoredLast is null or left(k.LastUsed, 13) > left(k.StoredLast, "
            "13))"
            " on conflict (Box, Gram, Value) do update set LastHour = excluded.LastHour"
            " where excluded.LastHour > TicketGrams.LastHour)"
            " insert into TicketValues (Box, Value, Folded, Uses, LastUsed)"
            " select Box, Value, Folded, Uses, LastUsed from kept"
            " on conflict (Box, Value) do update set Uses = TicketValues.Uses + excluded.Uses,"
            " LastUsed = case when excluded.LastUsed > TicketValues.LastUsed then excluded.LastUsed"
            " else TicketValues.LastUsed end")
            .arg(piecesOf(QStringLiteral("d.Folded")), piecesOf(QStringLiteral("k.Folded")));
    return sql;
}

// The same in the program, on an embedded store: what the table holds of the
// values waiting, read with them.
void catchUpHere(const Connection &conn) {
    struct Waiting {
        QString column, value, folded;
        qint64 uses;
        QString last;
        bool stored;
        qint64 storedUses;
        QString storedLast;
    };
    QList<Waiting> waiting;
    RowStream rows = conn.stream(QStringLiteral(
        "select p.Box, p.Value, min(p.Folded), sum(p.Uses), max(p.LastUsed), v.Uses, v.LastUsed"
        " from TicketValuesPending p left join TicketValues v on v.Box = p.Box and v.Value = p.Value"
        " group by p.Box, p.Value"));
    while (rows.next())
        waiting.append({rows.text(0), rows.text(1), rows.text(2), rows.value(3).toLongLong(), rows.text(4),
                        !rows.value(5).isNull(), rows.value(5).toLongLong(), rows.text(6)});
    if (waiting.isEmpty())
        return;
    QVariantList valueRows, gramRows;
    qsizetype counted = 0;
    for (const Waiting &w : waiting) {
        if (w.stored && w.storedUses + w.uses <= 0) {
            // No body holds it any more: it goes with its pieces.
            conn.executeWithNext(QStringLiteral("delete from TicketValues where Box = ? and Value = ?"),
                                 {w.column, w.value});
            for (const QString &gram : TicketValues::Grams(w.folded))
                conn.executeWithNext(
                    QStringLiteral("delete from TicketGrams where Box = ? and Gram = ? and Value = ?"),
                    {w.column, gram, w.value});
            continue;
        }
        if (!w.stored && w.uses <= 0)
            continue; // saved and corrected away before it was counted
        valueRows << w.column << w.value << w.folded << w.uses << w.last;
        ++counted;
        // Its pieces carry the hour of its last use.
        const QString hour = hourOf(w.last);
        if (w.last.isEmpty() || (w.stored && !(hour > hourOf(w.storedLast))))
            continue;
        for (const QString &gram : TicketValues::Grams(w.folded))
            gramRows << w.column << gram << w.value << w.folded << hour;
    }
    // In statements of at most a ticket's number of values, so that the
    // store keeps a few prepared.
    const qsizetype perStatement = TicketValues::Columns().size();
    constexpr int fields = 5;
    for (qsizetype at = 0; at < counted; at += perStatement) {
        const qsizetype n = qMin(perStatement, counted - at);
        conn.executeWithNext(valuesStatement(n), valueRows.mid(at * fields, n * fields));
    }
    writeGrams(conn, gramRows);
    conn.executeWithNext(QStringLiteral("delete from TicketValuesPending"));
}

} // namespace

bool TicketValues::CatchUp(const Connection &conn, bool always) {
    if (!always &&
        conn.open(QStringLiteral("select 1 as n from TicketValuesPending limit 1")).recordCount() == 0)
        return false;
    Transaction t(conn);
    conn.lockCounting();
    if (onServer(conn)) {
        // Lost with the server, it is done again: its uses wait until it is.
        conn.executeWithNext(QStringLiteral("SET LOCAL synchronous_commit TO off"));
        conn.executeWithNext(catchUpSql());
    } else {
        catchUpHere(conn);
    }
    t.commit();
    return true;
}
