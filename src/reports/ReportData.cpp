/*
 * Turns a report template into a select over its source table and collects the result as text
 * rows. The table and column names are first looked up in the store's own schema, ignoring case,
 * and the statement is built from the names found there. Failures end in an empty optional with
 * the text in reason, which must not be null.
 */
#include "reports/ReportData.h"

#include "store/DataStore.h"

#include <QHash>

namespace {

// Makes an SQL identifier; inner quotes are doubled, so a"b becomes "a""b".
QString quoted(const QString &name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

std::optional<ReportData> ReportData::read(const Connection &store, const ReportTemplate &t,
                                           QString *reason) {
    try {
        // The names come from a file a person may edit: only names the store
        // itself gives back are written into the statement.
        const RecordSet tables = store.open(
            QStringLiteral("select name from sqlite_master where type = ? and name = ? collate nocase"),
            {QStringLiteral("table"), t.source});
        if (tables.recordCount() == 0) {
            *reason = QStringLiteral("报表数据库中没有数据表“%1”。").arg(t.source);
            return std::nullopt;
        }
        const QString table = tables.value(QStringLiteral("name")).toString();
        QHash<QString, QString> fields; // lower case -> as stored
        for (RecordSet rs = store.open(QStringLiteral("select name from pragma_table_info(?)"), {table});
             !rs.eof(); rs.moveNext()) {
            const QString name = rs.value(QStringLiteral("name")).toString();
            fields.insert(name.toLower(), name);
        }
        QStringList selected;
        for (const ReportTemplate::Column &c : t.columns) {
            // A missing key yields an empty string, which serves below as the sign for an unknown
            // field.
            const QString name = fields.value(c.field.toLower());
            if (name.isEmpty()) {
                *reason = QStringLiteral("报表数据表“%1”中没有字段“%2”。").arg(table, c.field);
                return std::nullopt;
            }
            selected << quoted(name);
        }
        // The two-argument arg fills both places in one pass, so a column name containing %2 is
        // not taken for a place marker.
        const QString sql = QStringLiteral("select %1 from %2 order by rowid")
                                .arg(selected.join(QStringLiteral(", ")), quoted(table));
        ReportData data;
        RowStream rows = store.stream(sql);
        const int n = static_cast<int>(selected.size());
        // next runs before the first read too, so an empty table gives a value with no rows, not a
        // failure.
        while (rows.next()) {
            QStringList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row << QString::fromUtf8(rows.utf8(i));
            data.rows << row;
        }
        return data;
    } catch (const DbError &e) {
        *reason = e.description();
        return std::nullopt;
    }
}
