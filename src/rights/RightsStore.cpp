#include "rights/RightsStore.h"

#include "store/RecordHelpers.h"

using namespace RecordHelpers;

namespace {

QString text(const RecordSet &rs, const QString &column) {
    return NullToStr(rs.value(column)).toString();
}

QList<QStringList> rowsOf(RecordSet rs, const QStringList &columns) {
    QList<QStringList> rows;
    rows.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (const QString &column : columns)
            row << text(rs, column);
        rows << row;
    }
    return rows;
}

QStringList entries(RecordSet rs, const QString &idColumn, const QString &nameColumn) {
    QStringList items;
    for (; !rs.eof(); rs.moveNext())
        items << text(rs, idColumn) + QLatin1Char(' ') + text(rs, nameColumn);
    return items;
}

} // namespace

RightsStore::RightsStore(const Connection &conn) : conn_(conn) {}

const QStringList &RightsStore::RightColumns() {
    static const QStringList columns =
        QStringLiteral("FunCode FunName MModule MType MTypeName FunSrch FunAdd FunEdit FunDel FunPrint")
            .split(QLatin1Char(' '));
    return columns;
}

QStringList RightsStore::departmentEntries() const {
    return entries(conn_.open(QStringLiteral("select * from DeptInfo")), QStringLiteral("DeptId"),
                   QStringLiteral("DeptName"));
}

QStringList RightsStore::usersOf(const QString &deptId) const {
    return entries(conn_.open(QStringLiteral("select * from UserInfo where UserDept = ?"), {deptId}),
                   QStringLiteral("UserId"), QStringLiteral("UserName"));
}

QList<QStringList> RightsStore::functions(const QString &module) const {
    return rowsOf(
        conn_.open(QStringLiteral("select * from AccInfo where MModule = ? order by FunName nulls first"),
                   {module}),
        RightColumns().mid(0, 5));
}

QList<QStringList> RightsStore::rightsOf(const QString &userId, const QString &module) const {
    return rowsOf(
        conn_.open(QStringLiteral(
                       "select * from UserAcc where UserId = ? and MModule = ? order by FunName nulls first"),
                   {userId, module}),
        RightColumns());
}

AdminGuard::Verdict RightsStore::guardedWrite(const std::function<void()> &writes) const {
    return AdminGuard::Write(conn_, writes);
}

void RightsStore::removeRights(const QString &userId, const QString &module) const {
    conn_.execute(QStringLiteral("delete from UserAcc where UserId = ? and MModule = ?"), {userId, module});
}

void RightsStore::removeAllRights(const QString &userId) const {
    conn_.execute(QStringLiteral("delete from UserAcc where UserId = ?"), {userId});
}

void RightsStore::addRight(const QString &userId, const QVariantList &values) const {
    conn_.execute(
        QStringLiteral(
            "insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName, FunSrch, "
            "FunAdd, FunEdit, FunDel, FunPrint, FunShow) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        QVariantList{userId} + values);
}

void RightsStore::copyRights(const QString &targetId, const QString &sourceId) const {
    conn_.execute(QStringLiteral("insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName, "
                                 "FunSrch, FunAdd, FunEdit, FunDel, FunPrint, FunShow) "
                                 "select ?, FunCode, FunName, MModule, MType, MTypeName, FunSrch, FunAdd, "
                                 "FunEdit, FunDel, FunPrint, FunShow from UserAcc where UserId = ?"),
                  {targetId, sourceId});
}
