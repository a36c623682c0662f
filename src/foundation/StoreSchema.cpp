/*
 * Defines the tables, indexes and first rows of the main SQLite store, and creates, upgrades and
 * checks store files. A new store is filled in one transaction under a temporary name and then
 * renamed, while an existing one gets just the rows and the index it lacks. Both paths use the
 * same constants and insert helpers. The upgrade reads AccInfo and REPORTINFO and fails without
 * them, so checkTables() belongs before it. Database errors while creating or upgrading are thrown
 * again as DbError with the file name added.
 */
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

// Run from top to bottom, so each table stands before its indexes. A table added or renamed here
// must also be changed in tableNames(), which checkTables() compares with the file.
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

// Positions matter: summaryFunction refers to element 5, so a new row belongs at the end.
const Function catalogue[] = {
    {"sys01", "用户设置", "MSys", "01", "基础资料"}, {"sys03", "部门设置", "MSys", "01", "基础资料"},
    {"sys02", "权限设置", "MSys", "02", "系统管理"}, {"sys04", "外观设置", "MSys", "02", "系统管理"},
    {"out01", "打印送货", "MOut", "11", "送货管理"}, {"out02", "送货汇总", "MOut", "11", "送货管理"},
};

// Added to stores made before the delivery summary existed.
const Function &summaryFunction = catalogue[5];

struct Report {
    const char *id;
    const char *file;
    const char *title;
};

// The upgrade takes the delivery summary as element 2, so this order must hold.
const Report reports[] = {
    {"User", "UserList.rpt", "用户列表"},
    {"Dept", "DeptList.rpt", "部门列表"},
    {"OutSum", "OutSum.rpt", "送货汇总"},
};

// The production date search and the delivery summary read the heads by date.
const char *const dateIndexStatement = "create index TranMain_SBDate on TranMain (SBDate, SBNO)";

const QString administrator = QStringLiteral("admin");

QString text(const char *utf8) {
    return QString::fromUtf8(utf8);
}

void insertReport(const Connection &conn, const Report &r) {
    conn.execute(
        QStringLiteral("insert into REPORTINFO (R_NO, r_chk, r_name, r_path, R_DESC) values (?, ?, ?, ?, ?)"),
        {text(r.id), 0, text(r.file), QString(QLatin1String("")), text(r.title)});
}

bool exists(const Connection &conn, const QString &sql, const QVariantList &params) {
    return conn.open(sql, params).recordCount() > 0;
}

// What a store made by an earlier version lacks, as the statements that add it.
struct Upgrade {
    bool summaryFunction = false; // the catalogue row and the administrator's rights
    bool summaryReport = false;
    // True when no index on TranMain has SBDate as its first column. The unique index on SBNO does
    // not count, since its column at seqno 0 is SBNO.
    bool dateIndex = false;
    bool needed() const { return summaryFunction || summaryReport || dateIndex; }
};

Upgrade missingParts(const Connection &conn) {
    Upgrade u;
    // Either the code or the name counts as present, so a store that lists the summary under
    // another code gets no second entry. The AccInfo indexes are not unique and would not stop
    // one.
    u.summaryFunction =
        !exists(conn, QStringLiteral("select FunCode from AccInfo where FunCode = ? or FunName = ?"),
                {text(summaryFunction.code), text(summaryFunction.name)});
    u.summaryReport =
        !exists(conn, QStringLiteral("select R_NO from REPORTINFO where R_NO = ?"), {text(reports[2].id)});
    // Any index that starts with the date serves; its name does not matter.
    u.dateIndex = !exists(conn,
                          QStringLiteral("select il.name from pragma_index_list(?) il"
                                         " join pragma_index_info(il.name) ii on ii.seqno = 0"
                                         " where ii.name = ? collate nocase"),
                          {QStringLiteral("TranMain"), QStringLiteral("SBDate")});
    return u;
}

const QString insertUserAcc =
    QStringLiteral("insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName,"
                   " FunSrch, FunAdd, FunEdit, FunDel, FunPrint, FunShow)"
                   " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString insertAccInfo = QStringLiteral(
    "insert into AccInfo (FunCode, FunName, MModule, MType, MTypeName) values (?, ?, ?, ?, ?)");

// A catalogue row with every right for the administrator.
void addFunction(const Connection &conn, const QVariantList &row) {
    // The row holds code, name, module, type and type name, in that order. This insert does not
    // check for duplicates; the caller must know that the function is new.
    conn.execute(insertAccInfo, row);
    // A row the administrator already has for this function keeps its rights as they are.
    if (exists(conn, QStringLiteral("select FunCode from UserAcc where UserId = ? and FunCode = ?"),
               {administrator, row.at(0)}))
        return;
    const QString yes = QStringLiteral("1");
    // One user id, five catalogue values and six rights make the twelve parameters, in the column
    // order of insertUserAcc.
    conn.execute(insertUserAcc,
                 QVariantList{administrator} + row + QVariantList{yes, yes, yes, yes, yes, yes});
}

void createTablesAndRows(const Connection &conn) {
    for (const char *sql : createStatements)
        conn.execute(QString::fromUtf8(sql));
    conn.execute(QString::fromUtf8(dateIndexStatement));

    conn.execute(QStringLiteral("insert into SoftMod (ModId, ModName) values (?, ?)"),
                 {101, QStringLiteral("系统模块")});
    conn.execute(QStringLiteral("insert into SoftMod (ModId, ModName) values (?, ?)"),
                 {102, QStringLiteral("送货模块")});

    for (const Function &f : catalogue)
        addFunction(conn, {text(f.code), text(f.name), text(f.module), text(f.type), text(f.typeName)});

    conn.execute(
        QStringLiteral("insert into UserInfo (UserId, UserName, UserDept, UserPwd) values (?, ?, ?, ?)"),
        {administrator, QStringLiteral("系统管理员"), QString(QLatin1String("")),
         Passwords::hash(ProductSettings::initialPassword())});

    for (const Report &r : reports)
        insertReport(conn, r);
}

void addMissingParts(const Connection &conn) {
    // Only read while nothing is missing: a current store is never written.
    if (!missingParts(conn).needed())
        return;
    // The write lock first: a second program starting at the same moment
    // waits, then finds everything in place.
    Transaction t(conn);
    // The first answer may be out of date by now. Acting on it could put the summary into AccInfo
    // twice or break the unique R_NO of REPORTINFO.
    const Upgrade u = missingParts(conn);
    if (u.summaryFunction) {
        const Function &f = summaryFunction;
        QString type = text(f.type), typeName = text(f.typeName);
        // In the group of 打印送货 when the store has it elsewhere.
        const RecordSet tickets = conn.open(
            QStringLiteral(
                "select MType, MTypeName from AccInfo where FunName = ? and MModule = ? order by FunCode"),
            {QStringLiteral("打印送货"), text(f.module)});
        // The first match by FunCode decides. If that row has MType 12, the summary is stored with
        // 12 and that row's MTypeName. With no match or an empty MType, the catalogue's own 11 and
        // 送货管理 stay, so type and name come from the same source.
        if (tickets.recordCount() && !tickets.value(QStringLiteral("MType")).toString().isEmpty()) {
            type = tickets.value(QStringLiteral("MType")).toString();
            typeName = tickets.value(QStringLiteral("MTypeName")).toString();
        }
        addFunction(conn, {text(f.code), text(f.name), text(f.module), type, typeName});
    }
    if (u.summaryReport)
        insertReport(conn, reports[2]);
    if (u.dateIndex)
        conn.execute(text(dateIndexStatement));
    // The additions take effect together: an error in a statement above skips this line, so a
    // half-done upgrade is not committed.
    t.commit();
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

// An existing target is not overwritten: QFile::rename() refuses to replace a file, and the
// finished copy is then dropped without an error. fill runs inside the transaction opened here and
// needs none of its own.
void StoreSchema::createStoreWith(const QString &file, const std::function<void(const Connection &)> &fill) {
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        throw DbError(SqliteCode::CantOpen,
                      QStringLiteral("无法创建数据库文件夹：%1").arg(info.absolutePath()));
    // With process id 1234, main.db is built as main.db.new-1234. The id keeps two running
    // programs apart, and staying in the same folder makes the rename a move within one file
    // system.
    const QString partial = file + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    try {
        Connection conn(QStringLiteral("create"));
        conn.createSqliteFile(partial);
        Transaction t(conn);
        fill(conn);
        t.commit();
        // Closed before the rename, because some platforms refuse to move a file that is open.
        conn.close();
    } catch (const DbError &e) {
        // Leaving the try block has already destroyed the transaction and then the connection, so
        // neither is still using the files removed here.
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

void StoreSchema::upgrade(const Connection &conn) {
    try {
        addMissingParts(conn);
    } catch (const DbError &e) {
        // Both error numbers are passed on, so a caller can still tell the cause after the message
        // has changed.
        throw DbError(
            e.number(),
            QStringLiteral("无法为本版本更新数据库文件：%1\n%2").arg(conn.fileName(), e.description()),
            e.extendedNumber());
    }
}

void StoreSchema::checkTables(const Connection &conn) {
    const RecordSet rs =
        conn.open(QStringLiteral("select name from sqlite_master where type = ?"), {QStringLiteral("table")});
    QSet<QString> present;
    // SQLite ignores case in table names, so both sides are lowered: a table stored as userinfo
    // counts as UserInfo.
    for (RecordSet it = rs; !it.eof(); it.moveNext())
        present.insert(it.value(QStringLiteral("name")).toString().toLower());
    QStringList missing;
    for (const QString &table : tableNames()) {
        if (!present.contains(table.toLower()))
            missing << table;
    }
    // With none of the tables present the file is taken for something else and reported as NotADb.
    // If just two are missing, it counts as an incomplete store and both are named, with error
    // number 0.
    if (missing.size() == tableNames().size())
        throw DbError(SqliteCode::NotADb,
                      QStringLiteral("文件 %1 不是本系统的数据库。").arg(conn.fileName()));
    if (!missing.isEmpty())
        throw DbError(0, QStringLiteral("数据库文件 %1 不完整，缺少数据表：%2")
                             .arg(conn.fileName(), missing.join(QStringLiteral("、"))));
}
