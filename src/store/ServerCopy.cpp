#include "store/ServerCopy.h"

#include "store/DataStore.h"
#include "store/StoreSchema.h"
#include "store/TicketValues.h"

#include <QHash>

namespace {

// What goes into a text column: SQLite may hold a number or bytes there.
QVariant asText(const QVariant &v) {
    if (v.isNull())
        return v;
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

int rowCount(const Connection &conn, const QString &table) {
    return conn.open(QStringLiteral("select count(*) as n from %1").arg(table))
        .value(QStringLiteral("n"))
        .toInt();
}

} // namespace

QList<std::pair<QString, int>>
ServerCopy::copyToServer(const Connection &from, const Connection &to,
                         const std::function<void(const QString &)> &progress,
                         const std::function<void(const Connection &)> &beforeCommit) {
    // Nothing is written to the PC's store while it is read: one consistent state is copied.
    Transaction reading(from);
    Transaction writing(to);
    // No other PC sets up the tables or saves a ticket meanwhile.
    to.lockSetup();
    to.lockNumbering(QStringLiteral("TranMain"));
    const int heads = rowCount(to, QStringLiteral("TranMain"));
    const int bodies = rowCount(to, QStringLiteral("TranSub"));
    if (heads > 0 || bodies > 0)
        throw DbError(
            0,
            QStringLiteral("数据库服务器上的数据库中已有 %1 张送货单，不能再复制，以免两边的送货单混在一起。"
                           "没有复制任何数据，也没有改动服务器上的数据。")
                .arg(std::max(heads, bodies)));
    // Orders typed on the server would be lost under the PC's.
    const QString orders = QStringLiteral("PourOrder");
    if (const int typed = StoreSchema::hasTable(to, orders) ? rowCount(to, orders) : 0; typed > 0)
        throw DbError(
            0,
            QStringLiteral("数据库服务器上的数据库中已有 %1 张任务单，不能再复制，以免两边的任务单混在一起。"
                           "没有复制任何数据，也没有改动服务器上的数据。")
                .arg(typed));
    const QStringList tables = StoreSchema::tableNames();
    for (const QString &table : tables)
        to.execute(QStringLiteral("delete from %1").arg(table));

    QList<std::pair<QString, int>> copied;
    for (const QString &table : tables) {
        if (progress)
            progress(table);
        // A PC's store made before the ticket history has none to copy.
        if (!StoreSchema::hasTable(from, table)) {
            copied.append({table, 0});
            continue;
        }
        const QStringList columns = StoreSchema::columnNames(table);
        RowStream rows = from.stream(QStringLiteral("select * from %1").arg(table));
        // The columns by name, without regard to case; one the PC's store lacks stays empty.
        QHash<QString, int> source;
        for (int i = 0; i < rows.columnCount(); ++i)
            source.insert(rows.columnName(i).toLower(), i);
        QList<int> places;
        QList<bool> textual;
        for (const QString &column : columns) {
            places << source.value(column.toLower(), -1);
            textual << !StoreSchema::holdsWholeNumbers(table, column);
        }
        int n = 0;
        try {
            to.insertRows(table, columns, [&](QVariantList &row) {
                if (!rows.next())
                    return false;
                for (int c = 0; c < columns.size(); ++c) {
                    const QVariant v = places[c] < 0 ? QVariant() : rows.value(places[c]);
                    row << (textual[c] ? asText(v) : v);
                }
                ++n;
                return true;
            });
        } catch (const DbError &e) {
            throw DbError(
                e.kind(), e.number(),
                QStringLiteral("复制数据表 %1 时出错，没有复制任何数据：%2").arg(table, e.description()));
        }
        copied.append({table, n});
    }
    // The values the ticket window offers follow from the tickets copied.
    TicketValues::Rebuild(to);
    if (beforeCommit)
        beforeCommit(to);
    writing.commit();
    return copied;
}
