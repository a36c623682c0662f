#include "store/RecordHelpers.h"

namespace RecordHelpers {

QVariant NullToStr(const QVariant &value) {
    if (value.isNull())
        return QString(QLatin1String(""));
    return value;
}

QVariant NullToStr(const RecordSet &rs, const QString &column) {
    try {
        return NullToStr(rs.value(column));
    } catch (const DbError &) {
        return QString(QLatin1String(""));
    }
}

QString LookupValue(const Connection &conn, const QString &table, const QString &keyColumn,
                    const QString &keyValue, const QString &resultColumn) {
    const RecordSet rs =
        conn.open(QStringLiteral("select * from %1 where %2 = ?").arg(table, keyColumn), {keyValue});
    if (rs.recordCount() == 0)
        return {};
    return NullToStr(rs.value(resultColumn)).toString();
}

QString CodeOfItem(const QString &item) {
    const int blank = item.indexOf(QLatin1Char(' '));
    return blank < 0 ? item : item.left(blank);
}

QString FormatDateStr(const QString &date) {
    // Expects eight characters: "20240315" gives "2024-03-15", while empty text gives "--".
    return date.left(4) + QLatin1Char('-') + date.mid(4, 2) + QLatin1Char('-') + date.right(2);
}

Statement BuildSelectSql(const QString &table, const QString &column, const QVariant &value) {
    return {QStringLiteral("select %1.* from %1 where %1.%2 = ?").arg(table, column), {value}};
}

QString GetNextBillNo(const Connection &conn, const QString &table) {
    return GetNextNumber(conn, table, QStringLiteral("SBNO"));
}

QString GetNextNumber(const Connection &conn, const QString &table, const QString &column) {
    // Inside the caller's transaction, no other program takes a number until
    // this one is stored (a server's lock; SQLite's write lock already is one).
    conn.lockNumbering(table);
    const RecordSet rs = conn.open(QStringLiteral("select %1 as Last").arg(LastNumberQuery(table, column)));
    return NumberAfter(rs.value(QStringLiteral("Last")));
}

QString LastNumberQuery(const QString &table, const QString &column) {
    // The unique index on the number answers this without reading the table.
    return QStringLiteral("(select %2 from %1 where %2 is not null order by %2 desc limit 1)")
        .arg(table, column);
}

QString NumberAfter(const QVariant &stored) {
    if (stored.isNull())
        return QStringLiteral("00000001");
    const QString last = stored.toString();
    const QString digits = last.trimmed();
    bool ok = !digits.isEmpty() && digits.size() <= 18;
    for (const QChar c : digits)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qulonglong number = ok ? digits.toULongLong(&ok) : 0;
    if (!ok)
        throw DbError(0, QStringLiteral("最后一张单据的编号“%1”不是数字，无法生成新的单据编号。").arg(last));
    return QString::number(number + 1).rightJustified(8, QLatin1Char('0'));
}

} // namespace RecordHelpers
