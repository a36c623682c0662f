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
        QStringLiteral("hnid slkl snzl tld tjj sgdw gdmc sgbw jbl ch jzfs czy jdy jsy").split(QLatin1Char(' '));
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
        // The offers are read from the most recent backwards, and stop at the limit.
        QStringLiteral("create index if not exists TicketValues_LastUsed on TicketValues (Box, LastUsed, Value)"),
    };
}

bool TicketValues::Exists(const Connection &conn) {
    if (onServer(conn))
        return conn.open(QStringLiteral("select c.relname from pg_class c join pg_namespace n on n.oid = "
                                        "c.relnamespace where n.nspname = current_schema() and c.relname = ?"),
                         {Table().toLower()})
                   .recordCount() > 0;
    return conn.open(QStringLiteral("select name from sqlite_master where type = ? and name = ? collate nocase"),
                     {QStringLiteral("table"), Table()})
               .recordCount() > 0;
}

void TicketValues::Rebuild(const Connection &conn) {
    for (const QString &sql : CreateStatements(conn))
        conn.execute(sql);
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
        conn.insertRows(Table(), {QStringLiteral("Box"), QStringLiteral("Value"), QStringLiteral("Folded"),
                                  QStringLiteral("Uses"), QStringLiteral("LastUsed")},
                        [&](QVariantList &row) {
                            if (it == uses.cend())
                                return false;
                            row << column << it.key() << Folded(it.key()) << it->bodies << it->last;
                            ++it;
                            return true;
                        });
    }
}

QString TicketValues::AddStatement(const Connection &) {
    // The same upsert on both stores (SQLite 3.24, PostgreSQL 9.5).
    return QStringLiteral(
        "insert into TicketValues (Box, Value, Folded, Uses, LastUsed) values (?, ?, ?, 1, ?)"
        " on conflict (Box, Value) do update set Uses = TicketValues.Uses + 1,"
        " LastUsed = case when excluded.LastUsed > TicketValues.LastUsed then excluded.LastUsed"
        " else TicketValues.LastUsed end");
}

QString TicketValues::RemoveStatement(const QString &column) {
    return QStringLiteral("update TicketValues set Uses = Uses - (select count(*) from TranSub s"
                          " where s.SBNO = ? and s.%1 = TicketValues.Value)"
                          " where Box = ? and Value in (select %1 from TranSub where SBNO = ?)")
        .arg(column);
}

QString TicketValues::RemovedStatement(const QString &column) {
    return QStringLiteral("delete from TicketValues where Box = ? and Uses <= 0"
                          " and Value in (select %1 from TranSub where SBNO = ?)")
        .arg(column);
}

QString TicketValues::OffersStatement(const Connection &conn) {
    return QStringLiteral("select Value from TicketValues where Box = ? and %1 > 0"
                          " order by LastUsed desc, Value desc limit ?")
        .arg(onServer(conn) ? QStringLiteral("strpos(Folded, ?)") : QStringLiteral("instr(Folded, ?)"));
}
