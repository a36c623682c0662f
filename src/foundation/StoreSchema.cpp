#include "foundation/StoreSchema.h"

#include "foundation/DataStore.h"
#include "foundation/Passwords.h"
#include "foundation/ProductSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const char *const createStatements[] = {
    "create table UserInfo (UserId text, UserName text, UserDept text, UserPwd text)",
    "create unique index UserInfo_UserId on UserInfo (UserId)",

    "create table DeptInfo (DeptId text, DeptName text, ParentDept text, Remark text)",
    "create unique index DeptInfo_DeptId on DeptInfo (DeptId)",

    // The column order is fixed: rows are inserted by position.
    "create table UserAcc (UserId text, FunCode text, FunName text, MModule text, MType text, MTypeName text,"
    " FunSrch text, FunAdd text, FunEdit text, FunDel text, FunPrint text, FunShow text)",
    "create index UserAcc_UserId_FunCode on UserAcc (UserId, FunCode)",
    "create index UserAcc_UserId_MModule on UserAcc (UserId, MModule, MType)",

    "create table AccInfo (FunCode text, FunName text, MModule text, MType text, MTypeName text)",
    "create index AccInfo_FunCode on AccInfo (FunCode)",
    "create index AccInfo_MModule on AccInfo (MModule, FunName)",

    "create table SoftMod (ModId integer, ModName text)",
    "create index SoftMod_ModId on SoftMod (ModId)",

    "create table TranMain (SBNO text, SBDate text, FactId text, SBTime text, Maker text, Editor text)",
    "create unique index TranMain_SBNO on TranMain (SBNO)",
    "create index TranMain_SBDate on TranMain (SBDate, SBNO)",

    "create table TranSub (SBNO text, SBDate text, SBTime text, FactId text, hnid text, slkl text, snzl text,"
    " tld text, tjj text, lfm text, sgdw text, gdmc text, sgbw text, jbl text, ch text, jzfs text, rq text,"
    " pbdh text, ljtl text, fcsj text, xhsj text, czy text, jdy text, ddsj text, xwsj text, jsy text, qm "
    "text)",
    "create index TranSub_SBNO on TranSub (SBNO)",

    "create table ComSet (CFN text, CSN text, CTel text)",
    "create unique index ComSet_CFN on ComSet (CFN)",

    "create table REPORTINFO (R_NO text, r_chk integer, r_name text, r_path text, R_DESC text)",
    "create unique index REPORTINFO_R_NO on REPORTINFO (R_NO)",
};

struct Function {
    const char *code;
    const char *name;
    const char *module;
    const char *type;
    const char *typeName;
};

const Function catalogue[] = {
    {"sys01", "用户设置", "MSys", "01", "基础资料"}, {"sys03", "部门设置", "MSys", "01", "基础资料"},
    {"sys02", "权限设置", "MSys", "02", "系统管理"}, {"sys04", "外观设置", "MSys", "02", "系统管理"},
    {"out01", "打印送货", "MOut", "11", "送货管理"},
};

const QString administrator = QStringLiteral("admin");

void createTablesAndRows(const Connection &conn) {
    for (const char *sql : createStatements)
        conn.execute(QString::fromUtf8(sql));

    conn.execute(QStringLiteral("insert into SoftMod (ModId, ModName) values (?, ?)"),
                 {101, QStringLiteral("系统模块")});
    conn.execute(QStringLiteral("insert into SoftMod (ModId, ModName) values (?, ?)"),
                 {102, QStringLiteral("送货模块")});

    for (const Function &f : catalogue) {
        const QVariantList row{QString::fromUtf8(f.code), QString::fromUtf8(f.name),
                               QString::fromUtf8(f.module), QString::fromUtf8(f.type),
                               QString::fromUtf8(f.typeName)};
        conn.execute(QStringLiteral("insert into AccInfo (FunCode, FunName, MModule, MType, MTypeName) "
                                    "values (?, ?, ?, ?, ?)"),
                     row);
        const QString yes = QStringLiteral("1");
        conn.execute(
            QStringLiteral("insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName,"
                           " FunSrch, FunAdd, FunEdit, FunDel, FunPrint, FunShow)"
                           " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            QVariantList{administrator} + row + QVariantList{yes, yes, yes, yes, yes, yes});
    }

    conn.execute(
        QStringLiteral("insert into UserInfo (UserId, UserName, UserDept, UserPwd) values (?, ?, ?, ?)"),
        {administrator, QStringLiteral("系统管理员"), QString(QLatin1String("")),
         Passwords::hash(ProductSettings::initialPassword())});

    const QString insertReport =
        QStringLiteral("insert into REPORTINFO (R_NO, r_chk, r_name, r_path, R_DESC) values (?, ?, ?, ?, ?)");
    conn.execute(insertReport, {QStringLiteral("User"), 0, QStringLiteral("UserList.rpt"),
                                QString(QLatin1String("")), QStringLiteral("用户列表")});
    conn.execute(insertReport, {QStringLiteral("Dept"), 0, QStringLiteral("DeptList.rpt"),
                                QString(QLatin1String("")), QStringLiteral("部门列表")});
}

} // namespace

QStringList StoreSchema::tableNames() {
    return {QStringLiteral("UserInfo"), QStringLiteral("DeptInfo"), QStringLiteral("UserAcc"),
            QStringLiteral("AccInfo"),  QStringLiteral("SoftMod"),  QStringLiteral("TranMain"),
            QStringLiteral("TranSub"),  QStringLiteral("ComSet"),   QStringLiteral("REPORTINFO")};
}

void StoreSchema::createStore(const QString &file) {
    createStoreWith(file, createTablesAndRows);
}

void StoreSchema::createStoreWith(const QString &file, const std::function<void(const Connection &)> &fill) {
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        throw DbError(SqliteCode::CantOpen,
                      QStringLiteral("无法创建数据库文件夹：%1").arg(info.absolutePath()));
    const QString partial = file + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    try {
        Connection conn(QStringLiteral("create"));
        conn.createSqliteFile(partial);
        Transaction t(conn);
        fill(conn);
        t.commit();
        conn.close();
    } catch (const DbError &e) {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
        throw DbError(e.number(), QStringLiteral("无法创建数据库文件：%1\n%2").arg(file, e.description()));
    }
    if (!QFile::rename(partial, file)) {
        QFile::remove(partial);
        // Another program may have created it in the meantime; that one is used.
        if (!QFileInfo::exists(file))
            throw DbError(SqliteCode::CantOpen, QStringLiteral("无法创建数据库文件：%1").arg(file));
    }
}

void StoreSchema::checkTables(const Connection &conn) {
    const RecordSet rs =
        conn.open(QStringLiteral("select name from sqlite_master where type = ?"), {QStringLiteral("table")});
    QSet<QString> present;
    for (RecordSet it = rs; !it.eof(); it.moveNext())
        present.insert(it.value(QStringLiteral("name")).toString().toLower());
    QStringList missing;
    for (const QString &table : tableNames()) {
        if (!present.contains(table.toLower()))
            missing << table;
    }
    if (missing.size() == tableNames().size())
        throw DbError(SqliteCode::NotADb,
                      QStringLiteral("文件 %1 不是本系统的数据库。").arg(conn.fileName()));
    if (!missing.isEmpty())
        throw DbError(0, QStringLiteral("数据库文件 %1 不完整，缺少数据表：%2")
                             .arg(conn.fileName(), missing.join(QStringLiteral("、"))));
}
