#pragma once

#include "TestHome.h"
#include "store/DataStore.h"

#include <QStringList>
#include <QVariant>

// Departments, users, catalogue functions and stored rights for the tests of
// the access-rights window, and the rights table read back as text.
namespace RightsData {

// The tests of the rights window make the delivery module's catalogue of
// their own (out02, out03, ...): the seeded 送货汇总 (out02), 任务单 (out03)
// and 调度看板 (out04) are taken out, so that the module holds 打印送货 and
// what each test adds.
inline void withoutSummaryFunction() {
    testConn().execute(QStringLiteral("delete from AccInfo where FunCode in ('out02', 'out03', 'out04')"));
    testConn().execute(QStringLiteral("delete from UserAcc where FunCode in ('out02', 'out03', 'out04')"));
}

inline void addDept(const QString &id, const QVariant &name) {
    testConn().execute(QStringLiteral("insert into DeptInfo (DeptId, DeptName) values (?, ?)"), {id, name});
}

inline void addUser(const QString &id, const QString &name, const QString &dept) {
    testConn().execute(QStringLiteral("insert into UserInfo (UserId, UserName, UserDept) values (?, ?, ?)"),
                       {id, name, dept});
}

inline void addFunction(const QString &code, const QVariant &name, const QString &module,
                        const QString &type = QStringLiteral("T1"),
                        const QString &typeName = QStringLiteral("组一")) {
    testConn().execute(
        QStringLiteral(
            "insert into AccInfo (FunCode, FunName, MModule, MType, MTypeName) values (?, ?, ?, ?, ?)"),
        {code, name, module, type, typeName});
}

// A stored right; flags is the five flags and FunShow, blank-separated ("1 0 0 0 0 1").
inline void grant(const QString &user, const QString &code, const QVariant &name, const QString &module,
                  const QString &flags, const QString &type = QStringLiteral("T1"),
                  const QString &typeName = QStringLiteral("组一")) {
    QVariantList row{user, code, name, module, type, typeName};
    for (const QString &f : flags.split(QLatin1Char(' ')))
        row << (f == QLatin1String("null") ? QVariant() : QVariant(f));
    testConn().execute(
        QStringLiteral(
            "insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName, FunSrch, FunAdd, "
            "FunEdit, FunDel, FunPrint, FunShow) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        row);
}

// The rows of UserAcc (of one user, or all), one line each, columns joined
// by '|', null shown as "<null>", in a fixed order.
inline QStringList rights(const QString &user = QString()) {
    const QString columns = QStringLiteral(
        "UserId, FunCode, FunName, MModule, MType, MTypeName, FunSrch, FunAdd, FunEdit, FunDel, "
        "FunPrint, FunShow");
    const QString order = QStringLiteral(" order by ") + columns;
    RecordSet rs =
        user.isNull()
            ? testConn().open(QStringLiteral("select ") + columns + QStringLiteral(" from UserAcc") + order)
            : testConn().open(QStringLiteral("select ") + columns +
                                  QStringLiteral(" from UserAcc where UserId = ?") + order,
                              {user});
    QStringList lines;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (const QString &c : columns.split(QStringLiteral(", "))) {
            const QVariant v = rs.value(c);
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// The same lines with the user code replaced, to compare a copy with its source.
inline QStringList rightsAs(const QString &user, const QString &shownAs) {
    QStringList lines = rights(user);
    for (QString &line : lines)
        line = shownAs + line.mid(user.size());
    return lines;
}

} // namespace RightsData
