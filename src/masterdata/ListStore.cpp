/*
 * Builds and runs the SQL for one list table, with table and column names taken from the
 * definition and the values bound. Field 0 is the id and valueColumns() fixes the order of the
 * others; add, correct, remove and values all rely on that order to pair values with columns. A
 * correction or delete carries the values the record was shown with in its where clause, and when
 * no row matches, notWritten() reads the record again to tell Changed from Gone.
 */
#include "masterdata/ListStore.h"

#include "store/RecordHelpers.h"

using namespace RecordHelpers;

ListStore::ListStore(const Connection &conn, const ListDefinition &definition)
    : conn_(conn), definition_(definition) {}

QStringList ListStore::departmentEntries() const {
    QStringList items;
    for (RecordSet rs = conn_.open(QStringLiteral("select * from DeptInfo order by DeptId nulls first"));
         !rs.eof(); rs.moveNext()) {
        // Id "01" with name "Sales" gives "01 Sales"; the first blank ends the id as long as the
        // id holds none.
        items << NullToStr(rs, QStringLiteral("DeptId")).toString() + QLatin1Char(' ') +
                     NullToStr(rs, QStringLiteral("DeptName")).toString();
    }
    return items;
}

QString ListStore::departmentName(const QString &id) const {
    return LookupValue(conn_, QStringLiteral("DeptInfo"), QStringLiteral("DeptId"), id,
                       QStringLiteral("DeptName"));
}

RecordSet ListStore::list() const {
    return conn_.open(QStringLiteral("select * from %1 order by %2 nulls first")
                          .arg(definition_.table, definition_.idColumn));
}

// Both bounds are included, so equal texts find exact matches, and a lower text that sorts after
// the upper one finds no rows.
RecordSet ListStore::search(const QString &column, const QString &from, const QString &to) const {
    return conn_.open(QStringLiteral("select * from %1 where %2 between ? and ? order by %3 nulls first")
                          .arg(definition_.table, column, definition_.idColumn),
                      {from, to});
}

QStringList ListStore::valueColumns() const {
    QStringList columns;
    for (int i = 1; i < definition_.fields.size(); ++i)
        columns << definition_.fields[i].column;
    return columns;
}

bool ListStore::add(const QString &id, const QVariantList &values) const {
    const QStringList columns = valueColumns();
    Transaction transaction(conn_);
    // The look-up and the insert share one transaction; a taken id returns before anything is
    // written.
    if (conn_
            .open(
                QStringLiteral("select %1 from %2 where %1 = ?").arg(definition_.idColumn, definition_.table),
                {id})
            .recordCount() > 0)
        return false;
    // One mark more than the value columns, for the id that leads both the column list and the
    // bound values: three value columns give four marks.
    QStringList marks(columns.size() + 1, QStringLiteral("?"));
    conn_.execute(QStringLiteral("insert into %1 (%2, %3) values (%4)")
                      .arg(definition_.table, definition_.idColumn, columns.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", "))),
                  QVariantList{id} + values);
    transaction.commit();
    return true;
}

// Its marks take the id first, then the shown values in valueColumns() order. Coalesce turns a
// stored null into empty text, as values() does, since a plain comparison with null would never
// match.
QString ListStore::unchanged() const {
    QStringList same{definition_.idColumn + QStringLiteral(" = ?")};
    for (const QString &c : valueColumns())
        same << QStringLiteral("coalesce(%1, '') = ?").arg(c);
    return same.join(QStringLiteral(" and "));
}

ListStore::Written ListStore::notWritten(const QString &id) const {
    return values(id).isEmpty() ? Written::Gone : Written::Changed;
}

ListStore::Written ListStore::correct(const QString &id, const QVariantList &values,
                                      const QStringList &shown) const {
    QStringList sets;
    for (const QString &c : valueColumns())
        sets << c + QStringLiteral(" = ?");
    // Bound in the order of the marks: new values for the set list, then the id, then the shown
    // values. With columns a and b that is new a, new b, id, old a, old b.
    QVariantList params = values + QVariantList{id};
    for (const QString &v : shown)
        params << v;
    Transaction transaction(conn_);
    if (conn_.execute(QStringLiteral("update %1 set %2 where %3")
                          .arg(definition_.table, sets.join(QStringLiteral(", ")), unchanged()),
                      params) == 0)
        return notWritten(id);
    transaction.commit();
    return Written::Done;
}

ListStore::Written ListStore::remove(const QString &id, const QStringList &shown) const {
    QVariantList params{id};
    for (const QString &v : shown)
        params << v;
    if (conn_.execute(QStringLiteral("delete from %1 where %2").arg(definition_.table, unchanged()),
                      params) == 0)
        return notWritten(id);
    return Written::Done;
}

// An empty result means no such record, which notWritten() relies on; a record with blank columns
// still gives one text per column.
QStringList ListStore::values(const QString &id) const {
    const RecordSet rs = conn_.open(
        QStringLiteral("select * from %1 where %2 = ?").arg(definition_.table, definition_.idColumn), {id});
    QStringList found;
    if (rs.recordCount() == 0)
        return found;
    for (const QString &c : valueColumns())
        found << NullToStr(rs.value(c)).toString();
    return found;
}
