#include "store/TicketValues.h"

#include "store/DataStore.h"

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
    return {
        QStringLiteral("create table if not exists TicketValues (Box %1, Value %1, Folded %1, Uses integer, "
                       "LastUsed %1)")
            .arg(t),
        QStringLiteral("create unique index if not exists TicketValues_Value on TicketValues (Box, Value)"),
        // A typed text reads the values holding its first piece from the
        // most recent backwards, in the index alone, and stops at the limit;
        // a piece no value holds answers at once. A piece keeps the hour of
        // its value's last use (yyyy-MM-dd HH), so that the next truck of a
        // pour, saved within the hour, writes none of its pieces again.
        QStringLiteral(
            "create table if not exists TicketGrams (Box %1, Gram %1, Value %1, Folded %1, LastHour %1)")
            .arg(t),
        QStringLiteral(
            "create unique index if not exists TicketGrams_Value on TicketGrams (Box, Gram, Value)"),
        QStringLiteral("create index if not exists TicketGrams_Recent on TicketGrams (Box, Gram, LastHour, "
                       "Value, Folded)"),
    };
}

bool TicketValues::Exists(const Connection &conn) {
    const QVariantList names{Table().toLower(), QStringLiteral("ticketgrams")};
    if (onServer(conn))
        return conn.open(
                       QStringLiteral("select c.relname from pg_class c join pg_namespace n on n.oid = "
                                      "c.relnamespace where n.nspname = current_schema() and c.relkind = 'r'"
                                      " and c.relname in (?, ?)"),
                       names)
                   .recordCount() == 2;
    return conn.open(QStringLiteral("select name from sqlite_master where type = 'table'"
                                    " and lower(name) in (?, ?)"),
                     names)
               .recordCount() == 2;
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
    return {QStringLiteral("TicketValues"), QStringLiteral("TicketGrams")};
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

// One statement counts in every value of a ticket.
QString valuesStatement(qsizetype count) {
    QStringList rows;
    for (qsizetype i = 0; i < count; ++i)
        rows << QStringLiteral("(?, ?, ?, 1, ?)");
    // The same upserts on both stores (SQLite 3.24, PostgreSQL 9.5).
    return QStringLiteral(
               "insert into TicketValues (Box, Value, Folded, Uses, LastUsed) values %1"
               " on conflict (Box, Value) do update set Uses = TicketValues.Uses + 1,"
               " LastUsed = case when excluded.LastUsed > TicketValues.LastUsed then excluded.LastUsed"
               " else TicketValues.LastUsed end")
        .arg(rows.join(QStringLiteral(", ")));
}

// The hour of last use of those of the values that are stored, by box and
// value; asked of an embedded store only, where asking costs no exchange.
QHash<QPair<QString, QString>, QString> storedHours(const Connection &conn,
                                                    const QList<TicketValues::Use> &uses) {
    QStringList terms;
    QVariantList params;
    for (const TicketValues::Use &u : uses) {
        terms << QStringLiteral("(Box = ? and Value = ?)");
        params << u.column << u.value;
    }
    QHash<QPair<QString, QString>, QString> hours;
    RowStream rows = conn.stream(QStringLiteral("select Box, Value, LastUsed from TicketValues where %1")
                                     .arg(terms.join(QStringLiteral(" or "))),
                                 params);
    while (rows.next())
        hours.insert({rows.text(0), rows.text(1)}, hourOf(rows.text(2)));
    return hours;
}

} // namespace

void TicketValues::Rebuild(const Connection &conn) {
    for (const QString &sql : CreateStatements(conn))
        conn.execute(sql);
    conn.execute(QStringLiteral("delete from TicketGrams"));
    conn.execute(QStringLiteral("delete from TicketValues"));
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
    // A server plans the offers by the tables' statistics: they are taken
    // now rather than when the server gets round to it.
    if (onServer(conn)) {
        conn.execute(QStringLiteral("analyze TicketValues"));
        conn.execute(QStringLiteral("analyze TicketGrams"));
    }
}

void TicketValues::CountIn(const Connection &conn, const QList<Use> &values, const QString &stamp) {
    QList<Use> uses;
    for (const Use &u : values) {
        if (!u.value.isEmpty())
            uses << u;
    }
    if (uses.isEmpty())
        return;
    // An embedded store is asked first which values it holds already within
    // this hour: their pieces stand as they are and are not sent at all. A
    // server is sent every piece with the save, in its one exchange, and
    // leaves those of the hour as they are.
    const QHash<QPair<QString, QString>, QString> hours =
        onServer(conn) ? QHash<QPair<QString, QString>, QString>() : storedHours(conn, uses);
    const QString hour = hourOf(stamp);
    QVariantList valueRows, gramRows;
    for (const Use &u : uses) {
        const QString folded = Folded(u.value);
        valueRows << u.column << u.value << folded << stamp;
        const auto stored = hours.constFind({u.column, u.value});
        if (stored != hours.cend() && !(hour > *stored))
            continue;
        for (const QString &gram : Grams(folded))
            gramRows << u.column << gram << u.value << folded << hour;
    }
    conn.executeWithNext(valuesStatement(uses.size()), valueRows);
    writeGrams(conn, gramRows);
}

void TicketValues::CountOut(const Connection &conn, const QString &number) {
    for (const QString &column : Columns()) {
        conn.executeWithNext(
            QStringLiteral("update TicketValues set Uses = Uses - (select count(*) from TranSub s"
                           " where s.SBNO = ? and s.%1 = TicketValues.Value)"
                           " where Box = ? and Value in (select %1 from TranSub where SBNO = ?)")
                .arg(column),
            {number, column, number});
        const QString gone = QStringLiteral("select Value from TicketValues where Box = ? and Uses <= 0"
                                            " and Value in (select %1 from TranSub where SBNO = ?)")
                                 .arg(column);
        conn.executeWithNext(
            QStringLiteral("delete from TicketGrams where Box = ? and Value in (%1)").arg(gone),
            {column, column, number});
        conn.executeWithNext(
            QStringLiteral("delete from TicketValues where Box = ? and Value in (%1)").arg(gone),
            {column, column, number});
    }
}

TicketValues::Query TicketValues::OffersQuery(const Connection &conn, const QString &column,
                                              const QString &typed, int limit) {
    const QString folded = Folded(typed);
    // Its first piece: the first two characters, or the only one.
    const QStringList characters = charactersOf(folded);
    const QString piece = characters.size() > 1 ? characters[0] + characters[1] : characters.value(0);
    const QString contains =
        onServer(conn) ? QStringLiteral("strpos(Folded, ?) > 0") : QStringLiteral("instr(Folded, ?) > 0");
    // The values of the most recent hours that hold the text, then in the
    // order of their last use to the second.
    return {
        QStringLiteral("select g.Value from (select Value from TicketGrams where Box = ? and Gram = ? and %1"
                       " order by LastHour desc, Value desc limit ?) g"
                       " join TicketValues v on v.Box = ? and v.Value = g.Value"
                       " order by v.LastUsed desc, v.Value desc")
            .arg(contains),
        {column, piece, folded, limit, column}};
}
