/*
 * Reads and writes the rights tables with bound SQL over one borrowed connection. Query results go
 * through rightsIn() or entries(), which walk them to the end and turn rows into rights or list
 * items. The removing and inserting methods open no transaction of their own: they belong inside
 * the function passed to guardedWrite(), where a removal and the inserts that follow it stand or
 * fall together.
 */
#include "rights/RightsStore.h"

#include "store/RecordHelpers.h"

using namespace RecordHelpers;

namespace {

QString text(const RecordSet &rs, const QString &column) {
    // A null becomes empty text, which RightFlag::fromStored() keeps as a foreign flag.
    return NullToStr(rs.value(column)).toString();
}

// Each row as a function right; its flags read from the store when withFlags.
QList<FunctionRight> rightsIn(RecordSet rs, bool withFlags) {
    QList<FunctionRight> rights;
    rights.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext()) {
        FunctionRight right{text(rs, QStringLiteral("FunCode")), text(rs, QStringLiteral("FunName")),
                            text(rs, QStringLiteral("MModule")), text(rs, QStringLiteral("MType")),
                            text(rs, QStringLiteral("MTypeName"))};
        // Catalogue rows are read without flags and keep the default, not granted.
        if (withFlags)
            for (const Right r : AllRights)
                right.flag(r) = RightFlag::fromStored(text(rs, RightsStore::flagColumn(r)));
        rights << right;
    }
    return rights;
}

// Id "07" and name "Stock" give "07 Stock"; RightsForm passes the chosen item to CodeOfItem() to
// get the id for its queries.
QStringList entries(RecordSet rs, const QString &idColumn, const QString &nameColumn) {
    QStringList items;
    for (; !rs.eof(); rs.moveNext())
        items << text(rs, idColumn) + QLatin1Char(' ') + text(rs, nameColumn);
    return items;
}

} // namespace

// Only a reference is kept, so the connection must outlive the store.
RightsStore::RightsStore(const Connection &conn) : conn_(conn) {}

QString RightsStore::flagColumn(Right right) {
    switch (right) {
    case Right::Search:
        return QStringLiteral("FunSrch");
    case Right::Add:
        return QStringLiteral("FunAdd");
    case Right::Edit:
        return QStringLiteral("FunEdit");
    case Right::Delete:
        return QStringLiteral("FunDel");
    case Right::Print:
        return QStringLiteral("FunPrint");
    }
    // Reached only by a value outside the enum.
    return {};
}

QStringList RightsStore::departmentEntries() const {
    return entries(conn_.open(QStringLiteral("select * from DeptInfo")), QStringLiteral("DeptId"),
                   QStringLiteral("DeptName"));
}

QStringList RightsStore::usersOf(const QString &deptId) const {
    return entries(conn_.open(QStringLiteral("select * from UserInfo where UserDept = ?"), {deptId}),
                   QStringLiteral("UserId"), QStringLiteral("UserName"));
}

QList<FunctionRight> RightsStore::functions(const QString &module) const {
    // SQLite sorts nulls first by default and PostgreSQL last; naming the order makes both list
    // alike.
    return rightsIn(
        conn_.open(QStringLiteral("select * from AccInfo where MModule = ? order by FunName nulls first"),
                   {module}),
        false);
}

QList<FunctionRight> RightsStore::rightsOf(const QString &userId, const QString &module) const {
    return rightsIn(
        conn_.open(QStringLiteral(
                       "select * from UserAcc where UserId = ? and MModule = ? order by FunName nulls first"),
                   {userId, module}),
        true);
}

AdminGuard::Verdict RightsStore::guardedWrite(const std::function<void()> &writes) const {
    // The transaction is opened on conn_, so the writes must use this same connection to be part
    // of it.
    return AdminGuard::Write(conn_, writes);
}

void RightsStore::removeRights(const QString &userId, const QString &module) const {
    conn_.execute(QStringLiteral("delete from UserAcc where UserId = ? and MModule = ?"), {userId, module});
}

void RightsStore::removeAllRights(const QString &userId) const {
    conn_.execute(QStringLiteral("delete from UserAcc where UserId = ?"), {userId});
}

void RightsStore::addRight(const QString &userId, const FunctionRight &right) const {
    // The flags stay text, as every program that reads the table expects them.
    QVariantList values{userId, right.code, right.name, right.module, right.group, right.groupName};
    // The array follows the order of Right, which must match FunSrch to FunPrint in the statement.
    // Six texts, five flags and FunShow fill the twelve places.
    for (const RightFlag &flag : right.flags)
        values << flag.text();
    // Worked out from the flags at each write: 0, 1, 0, 0, 0 stores FunShow "1", and five zeros
    // store "0".
    values << (right.shown() ? QStringLiteral("1") : QStringLiteral("0"));
    conn_.execute(
        QStringLiteral(
            "insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName, FunSrch, "
            "FunAdd, FunEdit, FunDel, FunPrint, FunShow) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        values);
}

void RightsStore::copyRights(const QString &targetId, const QString &sourceId) const {
    // The first parameter becomes the UserId of each inserted row, the second picks the source.
    // Flags and FunShow are copied within the database without passing through RightFlag, so
    // foreign texts and nulls arrive as they were; a source without rows adds nothing.
    conn_.execute(QStringLiteral("insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName, "
                                 "FunSrch, FunAdd, FunEdit, FunDel, FunPrint, FunShow) "
                                 "select ?, FunCode, FunName, MModule, MType, MTypeName, FunSrch, FunAdd, "
                                 "FunEdit, FunDel, FunPrint, FunShow from UserAcc where UserId = ?"),
                  {targetId, sourceId});
}
