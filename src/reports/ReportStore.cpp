#include "reports/ReportStore.h"

#include "foundation/AppHome.h"
#include "store/DataStore.h"
#include "store/StoreCheck.h"
#include "store/StoreSchema.h"

#include <QFileInfo>

namespace {

struct Table {
    const char *name;
    QStringList columns;
};

const QList<Table> &tables() {
    static const QList<Table> list{
        {"UserInfo",
         {QStringLiteral("UserId"), QStringLiteral("UserName"), QStringLiteral("UserDept"),
          QStringLiteral("Remark")}},
        {"DeptInfo",
         {QStringLiteral("DeptId"), QStringLiteral("DeptName"), QStringLiteral("ParentDept"),
          QStringLiteral("Remark")}},
        {"OutSum",
         {QStringLiteral("GroupName"), QStringLiteral("Tickets"), QStringLiteral("Volume"),
          QStringLiteral("Uncounted")}},
        {"TicketHist",
         {QStringLiteral("Ticket"), QStringLiteral("Kind"), QStringLiteral("At"), QStringLiteral("Who"),
          QStringLiteral("Item"), QStringLiteral("Before"), QStringLiteral("After")}},
        {"OrderSheet", {QStringLiteral("Item"), QStringLiteral("Value")}},
        {"OrderSum",
         QStringLiteral(
             "OrderNo Contractor Site Part Grade Tickets Volume Uncounted Planned Delivered Remaining")
             .split(QLatin1Char(' '))},
    };
    return list;
}

// The match is exact in case. The pointer goes into the static list in tables(), so it stays valid
// for the caller.
const Table *findTable(const QString &name) {
    for (const Table &t : tables()) {
        if (name == QLatin1String(t.name))
            return &t;
    }
    return nullptr;
}

QString createStatement(const Table &t) {
    QStringList defs;
    for (const QString &c : t.columns)
        defs << c + QStringLiteral(" text");
    return QStringLiteral("create table %1 (%2)").arg(QLatin1String(t.name), defs.join(QStringLiteral(", ")));
}

void createTables(const Connection &conn) {
    for (const Table &t : tables())
        conn.execute(createStatement(t));
}

// Adds the tables an existing store lacks; the rows it holds stay.
void addMissingTables(const Connection &conn) {
    for (const Table &t : tables()) {
        const RecordSet rs = conn.open(
            QStringLiteral("select name from sqlite_master where type = ? and name = ? collate nocase"),
            {QStringLiteral("table"), QLatin1String(t.name)});
        // SQLite ignores case in table names, hence the nocase in the query: a table stored as
        // userinfo counts as present, and creating UserInfo beside it would fail.
        if (rs.recordCount() == 0)
            conn.execute(createStatement(t));
    }
}

// The grid's cells are text: an empty cell is stored as empty text, not null.
QVariant textValue(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

QString ReportStore::filePath() {
    return AppHome::filePath(QStringLiteral("rpt/REPORT.MDB"));
}

void ReportStore::Open(Connection &conn) {
    const QString file = filePath();
    if (conn.isOpen() && conn.fileName() == file) {
        if (QFileInfo::exists(file))
            return;
        // The file was taken away while the program ran: the connection
        // still holds the removed file, where nothing can be written; the
        // store is made again.
        conn.close();
    }
    try {
        if (!QFileInfo::exists(file))
            StoreSchema::createStoreWith(file, createTables);
        conn.openSqliteFile(file);
        addMissingTables(conn);
    } catch (const DbError &e) {
        conn.close();
        throw DbError(e.number(), QStringLiteral("无法打开报表数据库：%1\n%2").arg(file, e.description()),
                      e.extendedNumber());
    }
}

QStringList ReportStore::Columns(const QString &table) {
    const Table *t = findTable(table);
    return t ? t->columns : QStringList();
}

void ReportStore::CopyRows(Connection &conn, const QString &table, const QStringList &columns,
                           const QList<QStringList> &rows) {
    const Table *t = findTable(table);
    if (!t)
        throw DbError(0, QStringLiteral("报表数据库中没有数据表 %1。").arg(table));
    for (const QString &c : columns) {
        if (!t->columns.contains(c))
            throw DbError(0, QStringLiteral("报表数据表 %1 中没有字段 %2。").arg(table, c));
    }
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert =
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    auto write = [&] {
        Open(conn);
        Transaction transaction(conn);
        conn.execute(QStringLiteral("delete from %1").arg(table));
        QVariantList values;
        for (const QStringList &row : rows) {
            values.clear();
            for (qsizetype i = 0; i < columns.size(); ++i)
                values << textValue(i < row.size() ? row.at(i) : QString());
            conn.execute(insert, values);
        }
        transaction.commit();
    };
    try {
        write();
    } catch (const DbError &e) {
        // The file was altered, or moved away and another put in its place,
        // while the store was open: the connection is made again on the file
        // there now (the report rows are written anew each time, so nothing
        // is lost), and the mark its watch left goes.
        if (!e.isStoreAltered())
            throw;
        conn.close();
        StoreCheck::clearSuspicion(filePath());
        write();
    }
}
