#include "store/StoreSchema.h"

#include "foundation/Passwords.h"
#include "foundation/ProductSettings.h"
#include "store/DataStore.h"
#include "store/StoreChanges.h"
#include "store/TicketValues.h"
#include "store/TicketValuesBuild.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <iterator>

namespace {

struct Table {
    const char *name;
    // Column names in their order; ":integer" marks a whole-number column, the others hold text.
    const char *columns;
    // Added by a later version: a store made before it lacks the table until
    // it is opened (upgrade), and is whole without it.
    bool added = false;
    // Holds the tickets, their versions or their prints: grows with them.
    bool tickets = false;
};

const Table tables[] = {
    {"UserInfo", "UserId UserName UserDept UserPwd"},
    {"DeptInfo", "DeptId DeptName ParentDept Remark"},
    // The column order is fixed: rows are inserted by position.
    {"UserAcc",
     "UserId FunCode FunName MModule MType MTypeName FunSrch FunAdd FunEdit FunDel FunPrint FunShow"},
    {"AccInfo", "FunCode FunName MModule MType MTypeName"},
    {"SoftMod", "ModId:integer ModName"},
    // OrderNo: the order (PourOrder) the ticket was delivered against, and
    // ContractNo its contract; null for a ticket without one. Added by a
    // later version (addedColumns).
    {"TranMain", "SBNO SBDate FactId SBTime Maker Editor OrderNo ContractNo", false, true},
    {"TranSub",
     "SBNO SBDate SBTime FactId hnid slkl snzl tld tjj lfm sgdw gdmc sgbw jbl ch jzfs rq pbdh ljtl "
     "fcsj xhsj czy jdy ddsj xwsj jsy qm",
     false, true},
    {"ComSet", "CFN CSN CTel"},
    {"REPORTINFO", "R_NO r_chk:integer r_name r_path R_DESC"},
    // The ticket's history: each version a correction replaced, whole (the
    // head's date and company, who made it and who last changed it, the
    // body), numbered from 1 for each ticket, with when it was saved and by
    // whom. Rows are only ever added.
    {"TranHist",
     "SBNO Version:integer SBDate FactId SBTime SavedBy Maker Editor hnid slkl snzl tld tjj lfm sgdw gdmc "
     "sgbw "
     "jbl ch jzfs rq pbdh ljtl fcsj xhsj czy jdy ddsj xwsj jsy qm OrderNo ContractNo",
     true, true},
    // The print journal: every ticket put on paper, its copy counted from 1,
    // and which version of the ticket it was (TranHist's numbering: the
    // stored ticket is one more than its kept versions), and the signed text
    // its code held (empty for a print without a code).
    {"TranPrint", "SBNO PrintNo:integer PrintedAt PrintedBy Printer Version:integer Code", true, true},
    // The plant's signing keys (signing/PlantKeys): the public key with its
    // dates, the secret key wrapped, wiped when the key is retired.
    {"PlantKey", "KeyId PublicKey ValidFrom ValidUntil Secret", true},
    // The orders (任务单): a planned pour that trucks are sent against, under
    // a number of its own. The fields a ticket also has are named as in
    // TranSub; the state (待发, 进行中, 暂停, 完成, 取消) with who set it and
    // when. Orders are never deleted.
    {"PourOrder",
     "OrderNo ContractNo sgdw gdmc DeliveryPlace sgbw hnid slkl snzl tld tjj jzfs pbdh PlannedVolume "
     "PlannedDate PlannedTime Contact Phone Remark State StateBy StateAt Maker MadeAt Editor EditedAt",
     true},
};

// Columns a later version added to a table an older store already has: such
// a store lacks them until it is opened (upgrade), and is whole without them.
// Each with the index that serves it, created with it.
const struct {
    const char *table;
    const char *column;
    const char *index;
} addedColumns[] = {
    // Which version of the ticket a print put on paper.
    {"TranPrint", "Version", nullptr},
    // What the code on each printed ticket held.
    {"TranPrint", "Code", nullptr},
    // The tickets of an order, found by its number; a ticket without one is not in the index.
    {"TranMain", "OrderNo",
     "create index TranMain_OrderNo on TranMain (OrderNo, SBNO) where OrderNo is not null"},
    {"TranHist", "OrderNo", nullptr},
    // The contract of the ticket's order.
    {"TranMain", "ContractNo", nullptr},
    {"TranHist", "ContractNo", nullptr},
};

bool isAddedColumn(const QString &table, const QString &column) {
    for (const auto &c : addedColumns) {
        if (table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0 &&
            column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The indexes of the tables added later, created with them.
const struct {
    const char *table;
    const char *statement;
} addedIndexes[] = {
    {"TranHist", "create unique index TranHist_SBNO on TranHist (SBNO, Version)"},
    {"TranPrint", "create unique index TranPrint_SBNO on TranPrint (SBNO, PrintNo)"},
    {"PlantKey", "create unique index PlantKey_KeyId on PlantKey (KeyId)"},
    {"PourOrder", "create unique index PourOrder_OrderNo on PourOrder (OrderNo)"},
    // The orders of a day (the list, the open orders).
    {"PourOrder", "create index PourOrder_PlannedDate on PourOrder (PlannedDate, OrderNo)"},
};

// These run only when a store is created, so an index added here does not reach existing stores;
// missingParts() would have to look for it too. The tables declare no keys of their own: the
// unique indexes are what make a second row with the same UserId or SBNO fail, while the plain
// ones let duplicates in.
const char *const indexStatements[] = {
    "create unique index UserInfo_UserId on UserInfo (UserId)",
    "create unique index DeptInfo_DeptId on DeptInfo (DeptId)",
    "create index UserAcc_UserId_FunCode on UserAcc (UserId, FunCode)",
    "create index UserAcc_UserId_MModule on UserAcc (UserId, MModule, MType)",
    "create index AccInfo_FunCode on AccInfo (FunCode)",
    "create index AccInfo_MModule on AccInfo (MModule, FunName)",
    "create index SoftMod_ModId on SoftMod (ModId)",
    "create unique index TranMain_SBNO on TranMain (SBNO)",
    "create index TranSub_SBNO on TranSub (SBNO)",
    "create unique index ComSet_CFN on ComSet (CFN)",
    "create unique index REPORTINFO_R_NO on REPORTINFO (R_NO)",
};

// Ignores case, as SQL does with unquoted names. The result points into the constant array, so
// nobody frees it; null means the name is not one of the tables.
const Table *findTable(const QString &name) {
    for (const Table &t : tables) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// For SoftMod in a file this gives "create table SoftMod (ModId integer, ModName text)"; on a
// server ModName also gets collate "C". There is no "if not exists", so running it on a table that
// is already there fails.
QString createStatement(const Table &t, StoreKind kind) {
    QStringList definitions;
    for (const QString &column : QString::fromUtf8(t.columns).split(QLatin1Char(' '))) {
        const QStringList parts = column.split(QLatin1Char(':'));
        const bool integer = parts.size() > 1;
        QString definition = parts[0] + (integer ? QStringLiteral(" integer") : QStringLiteral(" text"));
        // PostgreSQL accepts a collation only on types that can be collated, so whole-number
        // columns must not get one.
        if (!integer && kind == StoreKind::Server)
            definition += QStringLiteral(" collate \"C\"");
        definitions << definition;
    }
    return QStringLiteral("create table %1 (%2)")
        .arg(QLatin1String(t.name), definitions.join(QStringLiteral(", ")));
}

// The fields stand in the order of the AccInfo columns, which is also the order addFunction()
// expects in its row.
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
    {"out01", "打印送货", "MOut", "11", "送货管理"}, {"out02", "送货汇总", "MOut", "11", "送货管理"},
    {"out03", "任务单", "MOut", "11", "送货管理"},   {"out04", "调度看板", "MOut", "11", "送货管理"},
};

// Added to stores made before the delivery summary existed, before the
// orders, and before the dispatch board.
const Function &summaryFunction = catalogue[5];
const Function &ordersFunction = catalogue[6];
const Function &boardFunction = catalogue[7];

// On insertion id goes to R_NO, file to r_name and title to R_DESC.
struct Report {
    const char *id;
    const char *file;
    const char *title;
};

const Report reports[] = {
    {"User", "UserList.rpt", "用户列表"}, {"Dept", "DeptList.rpt", "部门列表"},
    {"OutSum", "OutSum.rpt", "送货汇总"}, {"TicketHist", "TicketHist.rpt", "送货单历史"},
    {"Order", "Order.rpt", "任务单"},     {"OrderSum", "OrderSum.rpt", "送货汇总（按任务单）"},
};

// The production date search and the delivery summary read the heads by date.
const char *const dateIndexStatement = "create index TranMain_SBDate on TranMain (SBDate, SBNO)";

// Used both for the first user's UserId and for the rights rows in UserAcc; the two must agree, or
// the rights would belong to nobody.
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
    bool dateIndex = false;
    bool historyReport = false;
    bool ticketValues = false;   // the values the ticket window offers as the clerk types
    QStringList addedTables;     // tables of a later version the store lacks
    bool ordersFunction = false; // 任务单: the catalogue row and the administrator's rights
    bool ordersReport = false;
    QList<int> addedColumns;    // places in addedColumns of those the store's tables lack
    bool boardFunction = false; // 调度看板: the catalogue row and the administrator's rights
    bool orderSummaryReport = false;
    QStringList unnotifyingTables; // a server's tables that lack the trigger of the change notices
    bool needed() const {
        return summaryFunction || summaryReport || dateIndex || historyReport || ticketValues ||
               !addedTables.isEmpty() || ordersFunction || ordersReport || !addedColumns.isEmpty() ||
               boardFunction || orderSummaryReport || !unnotifyingTables.isEmpty();
    }
};

bool hasTable(const Connection &conn, const QString &table) {
    if (conn.kind() == StoreKind::Server)
        return exists(conn,
                      QStringLiteral("select c.relname from pg_class c"
                                     " join pg_namespace n on n.oid = c.relnamespace"
                                     " where n.nspname = current_schema() and c.relname = lower(?)"),
                      {table});
    return exists(conn,
                  QStringLiteral("select name from sqlite_master where type = ? and name = ? collate nocase"),
                  {QStringLiteral("table"), table});
}

bool hasColumn(const Connection &conn, const QString &table, const QString &column) {
    if (conn.kind() == StoreKind::Server)
        return exists(conn,
                      QStringLiteral("select a.attname from pg_attribute a"
                                     " join pg_class c on c.oid = a.attrelid"
                                     " join pg_namespace n on n.oid = c.relnamespace"
                                     " where n.nspname = current_schema() and c.relname = lower(?)"
                                     " and a.attname = lower(?) and a.attnum > 0 and not a.attisdropped"),
                      {table, column});
    return exists(conn, QStringLiteral("select name from pragma_table_info(?) where name = ? collate nocase"),
                  {table, column});
}

bool lacksFunction(const Connection &conn, const Function &f) {
    return !exists(conn, QStringLiteral("select FunCode from AccInfo where FunCode = ? or FunName = ?"),
                   {text(f.code), text(f.name)});
}

// The tables of a server database whose writes send no change notice (their
// trigger is missing): all of them on a file, which needs none.
QStringList unnotifyingTables(const Connection &conn) {
    if (conn.kind() != StoreKind::Server)
        return {};
    QStringList lacking;
    for (const QString &table : StoreChanges::NotifyingTables()) {
        if (!exists(conn,
                    QStringLiteral("select t.tgname from pg_trigger t join pg_class c on c.oid = t.tgrelid"
                                   " join pg_namespace n on n.oid = c.relnamespace"
                                   " where n.nspname = current_schema() and c.relname = lower(?)"
                                   " and t.tgname = lower(?)"),
                    {table, StoreChanges::TriggerName(table)}))
            lacking << table;
    }
    return lacking;
}

// On a server: the triggers that notify the dispatch boards of the tables' writes.
void addChangeNotices(const Connection &conn, const QStringList &tables) {
    if (conn.kind() != StoreKind::Server || tables.isEmpty())
        return;
    conn.execute(StoreChanges::ServerFunction());
    for (const QString &table : tables)
        conn.execute(StoreChanges::TriggerStatement(table));
}

Upgrade missingParts(const Connection &conn) {
    Upgrade u;
    u.summaryFunction = lacksFunction(conn, summaryFunction);
    u.ordersFunction = lacksFunction(conn, ordersFunction);
    u.boardFunction = lacksFunction(conn, boardFunction);
    u.orderSummaryReport =
        !exists(conn, QStringLiteral("select R_NO from REPORTINFO where R_NO = ?"), {text(reports[5].id)});
    u.ordersReport =
        !exists(conn, QStringLiteral("select R_NO from REPORTINFO where R_NO = ?"), {text(reports[4].id)});
    u.summaryReport =
        !exists(conn, QStringLiteral("select R_NO from REPORTINFO where R_NO = ?"), {text(reports[2].id)});
    u.historyReport =
        !exists(conn, QStringLiteral("select R_NO from REPORTINFO where R_NO = ?"), {text(reports[3].id)});
    for (const Table &t : tables) {
        if (t.added && !hasTable(conn, QLatin1String(t.name)))
            u.addedTables << QLatin1String(t.name);
    }
    // A table created by the upgrade has them already.
    for (int i = 0; i < int(std::size(addedColumns)); ++i) {
        const QString table = QLatin1String(addedColumns[i].table);
        if (!u.addedTables.contains(table) && hasTable(conn, table) &&
            !hasColumn(conn, table, QLatin1String(addedColumns[i].column)))
            u.addedColumns << i;
    }
    // Any index that starts with the date serves; its name does not matter.
    if (conn.kind() == StoreKind::Server)
        u.dateIndex =
            !exists(conn,
                    QStringLiteral("select i.indexrelid from pg_index i"
                                   " join pg_class c on c.oid = i.indrelid"
                                   " join pg_namespace n on n.oid = c.relnamespace"
                                   " join pg_attribute a on a.attrelid = c.oid and a.attnum = i.indkey[0]"
                                   " where n.nspname = current_schema() and c.relname = lower(?)"
                                   " and a.attname = lower(?)"),
                    {QStringLiteral("TranMain"), QStringLiteral("SBDate")});
    else
        u.dateIndex = !exists(conn,
                              QStringLiteral("select il.name from pragma_index_list(?) il"
                                             " join pragma_index_info(il.name) ii on ii.seqno = 0"
                                             " where ii.name = ? collate nocase"),
                              {QStringLiteral("TranMain"), QStringLiteral("SBDate")});
    // A store whose derived tables an earlier version was still building
    // holds that build's one-row marker under the name that now is the table
    // of the uses waiting to be counted: it is built anew.
    u.ticketValues = !TicketValues::Exists(conn) ||
                     hasColumn(conn, TicketValues::PendingTable(), QStringLiteral("Through"));
    // Tables still to be created get theirs with them.
    for (const QString &table : unnotifyingTables(conn)) {
        if (!u.addedTables.contains(table))
            u.unnotifyingTables << table;
    }
    return u;
}

// Twelve values: the user, the five of a catalogue row, then the six rights. addFunction() joins
// its list in exactly this order.
const QString insertUserAcc =
    QStringLiteral("insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName,"
                   " FunSrch, FunAdd, FunEdit, FunDel, FunPrint, FunShow)"
                   " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString insertAccInfo = QStringLiteral(
    "insert into AccInfo (FunCode, FunName, MModule, MType, MTypeName) values (?, ?, ?, ?, ?)");

// A catalogue row with every right for the administrator.
void addFunction(const Connection &conn, const QVariantList &row) {
    // Nothing in the store stops a duplicate here, because AccInfo_FunCode is not a unique index.
    // The callers make sure the function is absent: one fills new tables, the other has just asked
    // missingParts().
    conn.execute(insertAccInfo, row);
    // A store may lack the catalogue row and still hold the administrator's rights for that code.
    // Those rights stay as they are, and no second row is added beside them.
    if (exists(conn, QStringLiteral("select FunCode from UserAcc where UserId = ? and FunCode = ?"),
               {administrator, row.at(0)}))
        return;
    const QString yes = QStringLiteral("1");
    conn.execute(insertUserAcc,
                 QVariantList{administrator} + row + QVariantList{yes, yes, yes, yes, yes, yes});
}

// A table and its indexes.
void createTable(const Connection &conn, const Table &t) {
    conn.execute(createStatement(t, conn.kind()));
    for (const auto &index : addedIndexes) {
        if (qstrcmp(index.table, t.name) == 0)
            conn.execute(QString::fromUtf8(index.statement));
    }
}

void createTablesAndRows(const Connection &conn) {
    for (const Table &t : tables)
        createTable(conn, t);
    for (const char *sql : indexStatements)
        conn.execute(QString::fromUtf8(sql));
    conn.execute(QString::fromUtf8(dateIndexStatement));
    for (const auto &c : addedColumns) {
        if (c.index)
            conn.execute(QString::fromUtf8(c.index));
    }
    for (const QString &sql : TicketValues::CreateStatements(conn))
        conn.execute(sql);
    addChangeNotices(conn, StoreChanges::NotifyingTables());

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

// A store file has a number of its own in its first page (SQLite's user
// version, which nothing else uses), carried by its copies: a running
// program tells its file from another store put in its place
// (StoreFileWatch). Given once to a file that has none.
void giveStoreItsNumber(const Connection &conn) {
    if (conn.kind() != StoreKind::Embedded)
        return;
    const RecordSet rs = conn.open(QStringLiteral("PRAGMA user_version"));
    if (rs.recordCount() == 0 || rs.value(QStringLiteral("user_version")).toLongLong() != 0)
        return;
    // A pragma takes no bound value; the number is the program's own, never typed.
    const quint32 number = QRandomGenerator::global()->bounded(1u, 0x7fffffffu);
    conn.execute(QStringLiteral("PRAGMA user_version = %1").arg(number));
}

// A function of a later version, in the group of 打印送货 when the store has
// it elsewhere, with every right for the administrator.
void addLaterFunction(const Connection &conn, const Function &f) {
    QString type = text(f.type), typeName = text(f.typeName);
    const RecordSet tickets = conn.open(
        QStringLiteral(
            "select MType, MTypeName from AccInfo where FunName = ? and MModule = ? order by FunCode"),
        {QStringLiteral("打印送货"), text(f.module)});
    if (tickets.recordCount() && !tickets.value(QStringLiteral("MType")).toString().isEmpty()) {
        type = tickets.value(QStringLiteral("MType")).toString();
        typeName = tickets.value(QStringLiteral("MTypeName")).toString();
    }
    addFunction(conn, {text(f.code), text(f.name), text(f.module), type, typeName});
}

// A column of a later version, added to a table an older store has, with its index.
void addColumn(const Connection &conn, int place) {
    const auto &c = addedColumns[place];
    const QString table = QLatin1String(c.table), column = QLatin1String(c.column);
    conn.execute(QStringLiteral("alter table %1 add column %2 %3")
                     .arg(table, column,
                          StoreSchema::holdsWholeNumbers(table, column) ? QStringLiteral("integer")
                          : conn.kind() == StoreKind::Server            ? QStringLiteral("text collate \"C\"")
                                                                        : QStringLiteral("text")));
    if (c.index)
        conn.execute(QString::fromUtf8(c.index));
}

void addMissingParts(const Connection &conn) {
    // Only read while nothing is missing: a current store is never written.
    if (!missingParts(conn).needed())
        return;
    // The write lock (a server's setup lock) first: a second program
    // starting at the same moment waits, then finds everything in place.
    Transaction t(conn);
    conn.lockSetup();
    const Upgrade u = missingParts(conn);
    if (u.summaryFunction)
        addLaterFunction(conn, summaryFunction);
    if (u.ordersFunction)
        addLaterFunction(conn, ordersFunction);
    if (u.ordersReport)
        insertReport(conn, reports[4]);
    if (u.boardFunction)
        addLaterFunction(conn, boardFunction);
    if (u.orderSummaryReport)
        insertReport(conn, reports[5]);
    if (u.summaryReport)
        insertReport(conn, reports[2]);
    if (u.dateIndex)
        conn.execute(text(dateIndexStatement));
    if (u.historyReport)
        insertReport(conn, reports[3]);
    for (const QString &name : u.addedTables)
        createTable(conn, *findTable(name));
    for (int place : u.addedColumns)
        addColumn(conn, place);
    QStringList unnotifying = u.unnotifyingTables;
    for (const QString &table : u.addedTables) {
        if (StoreChanges::NotifyingTables().contains(table))
            unnotifying << table;
    }
    addChangeNotices(conn, unnotifying);
    // Empty, and built from the tickets after the login window (TicketValuesBuild).
    if (u.ticketValues) {
        if (hasColumn(conn, TicketValues::PendingTable(), QStringLiteral("Through")))
            conn.execute(QStringLiteral("drop table %1").arg(TicketValues::PendingTable()));
        TicketValuesBuild::Prepare(conn);
    }
    t.commit();
}

// The tables of a server database's schema with their columns, names in lower case.
QHash<QString, QSet<QString>> serverTables(const Connection &conn) {
    QHash<QString, QSet<QString>> found;
    RowStream rows = conn.stream(QStringLiteral(
        "select c.relname, a.attname from pg_class c"
        " join pg_namespace n on n.oid = c.relnamespace"
        " left join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped"
        " where n.nspname = current_schema() and c.relkind in ('r', 'p', 'v', 'm', 'f')"));
    QSet<QString> derived; // kept from the tickets: neither ours to check nor another program's
    for (const QString &t : TicketValues::DerivedTables())
        derived.insert(t.toLower());
    while (rows.next()) {
        if (derived.contains(rows.value(0).toString().toLower()))
            continue;
        QSet<QString> &columns = found[rows.value(0).toString().toLower()];
        const QVariant column = rows.value(1);
        if (!column.isNull())
            columns.insert(column.toString().toLower());
    }
    return found;
}

// What another program keeps in a server database, for one that holds none
// of our tables: every table, view and sequence in any schema but the
// server's own, the tables derived from the tickets left out. Those of the
// current schema are named alone, the others with their schema, a view or
// sequence with what it is. Empty text when there is none; otherwise the
// part of the refusal that names them.
QString otherProgramsData(const Connection &conn) {
    QSet<QString> derived;
    for (const QString &t : TicketValues::DerivedTables())
        derived.insert(t.toLower());
    RowStream rows = conn.stream(QStringLiteral(
        "select case when n.nspname = current_schema() then 0 else 1 end as elsewhere, n.nspname, c.relname, "
        "c.relkind from pg_class c join pg_namespace n on n.oid = c.relnamespace"
        " where n.nspname not like 'pg\\_%' and n.nspname <> 'information_schema'"
        " and c.relkind in ('r', 'p', 'v', 'm', 'f', 'S') order by 1, 2, 3"));
    QStringList names;
    bool tablesOnly = true;
    int count = 0;
    while (rows.next()) {
        const bool elsewhere = rows.value(0).toInt() != 0;
        const QString name = rows.value(2).toString();
        if (!elsewhere && derived.contains(name.toLower()))
            continue;
        const QString kind = rows.value(3).toString();
        const QString what = kind == QLatin1String("S") ? QStringLiteral("序列 ")
                             : kind == QLatin1String("v") || kind == QLatin1String("m")
                                 ? QStringLiteral("视图 ")
                                 : QString();
        tablesOnly = tablesOnly && what.isEmpty();
        if (++count <= 10)
            names << what + (elsewhere ? rows.value(1).toString() + QLatin1Char('.') + name : name);
    }
    if (count == 0)
        return {};
    QString listed = names.join(QStringLiteral("、"));
    if (count > names.size())
        listed += QStringLiteral(" 等 %1 个").arg(count);
    return QStringLiteral("中已有别的%1（%2），不是本系统的数据库。")
        .arg(tablesOnly ? QStringLiteral("数据表") : QStringLiteral("数据表、视图或序列"), listed);
}

QString databaseName(const Connection &conn) {
    const RecordSet rs = conn.open(QStringLiteral("select current_database() as name"));
    return rs.value(QStringLiteral("name")).toString();
}

// Whether the tables found are ours, all of them with every column. Empty
// text when they are; otherwise why not.
QString differenceFromOurs(const QHash<QString, QSet<QString>> &found, bool checkColumns) {
    QStringList missingTables, otherTables, missingColumns;
    for (const Table &t : tables) {
        const auto it = found.constFind(QString::fromLatin1(t.name).toLower());
        if (it == found.constEnd()) {
            // A database set up by an earlier version gets it when opened.
            if (!t.added)
                missingTables << QString::fromLatin1(t.name);
            continue;
        }
        if (!checkColumns)
            continue;
        QStringList lacking;
        for (const QString &column : StoreSchema::columnNames(QString::fromLatin1(t.name))) {
            // Added to a database set up by an earlier version when it is opened.
            if (!it->contains(column.toLower()) && !isAddedColumn(QString::fromLatin1(t.name), column))
                lacking << column;
        }
        if (!lacking.isEmpty())
            missingColumns << QStringLiteral("数据表 %1 缺少数据列 %2")
                                  .arg(QString::fromLatin1(t.name), lacking.join(QStringLiteral("、")));
    }
    if (missingTables.size() == StoreSchema::requiredTableNames().size()) {
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            otherTables << it.key();
        otherTables.sort();
        return QStringLiteral("中已有别的数据表（%1），不是本系统的数据库。")
            .arg(otherTables.join(QStringLiteral("、")));
    }
    if (!missingTables.isEmpty())
        return QStringLiteral("中的数据表与本系统的不一致：缺少数据表 %1。")
            .arg(missingTables.join(QStringLiteral("、")));
    if (!missingColumns.isEmpty())
        return QStringLiteral("中的数据表与本系统的不一致：%1。")
            .arg(missingColumns.join(QStringLiteral("；")));
    return {};
}

} // namespace

QStringList StoreSchema::tableNames() {
    QStringList names;
    for (const Table &t : tables)
        names << QString::fromLatin1(t.name);
    return names;
}

QStringList StoreSchema::requiredTableNames() {
    QStringList names;
    for (const Table &t : tables) {
        if (!t.added)
            names << QString::fromLatin1(t.name);
    }
    return names;
}

QStringList StoreSchema::settingTableNames() {
    QStringList names;
    for (const Table &t : tables) {
        if (!t.tickets && !t.added)
            names << QString::fromLatin1(t.name);
    }
    return names;
}

bool StoreSchema::hasTable(const Connection &conn, const QString &table) {
    return ::hasTable(conn, table);
}

QStringList StoreSchema::columnNames(const QString &table) {
    const Table *t = findTable(table);
    if (!t)
        return {};
    QStringList names;
    // Cuts off the type mark: "ModId:integer ModName" gives ModId and ModName.
    for (const QString &column : QString::fromUtf8(t->columns).split(QLatin1Char(' ')))
        names << column.section(QLatin1Char(':'), 0, 0);
    return names;
}

// An unknown table or column also gives false, so the answer does not tell a text column from a
// name that does not exist.
bool StoreSchema::holdsWholeNumbers(const QString &table, const QString &column) {
    const Table *t = findTable(table);
    if (!t)
        return false;
    for (const QString &c : QString::fromUtf8(t->columns).split(QLatin1Char(' '))) {
        if (c.section(QLatin1Char(':'), 0, 0).compare(column, Qt::CaseInsensitive) == 0)
            return c.contains(QLatin1Char(':'));
    }
    return false;
}

void StoreSchema::createTablesAndRows(const Connection &conn) {
    ::createTablesAndRows(conn);
}

void StoreSchema::createStore(const QString &file) {
    createStoreWith(file, ::createTablesAndRows);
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
        giveStoreItsNumber(conn);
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

void StoreSchema::upgrade(const Connection &conn) {
    try {
        giveStoreItsNumber(conn);
        addMissingParts(conn);
    } catch (const DbError &e) {
        throw DbError(e.number(),
                      QStringLiteral("无法为本版本更新数据库：%1\n%2").arg(conn.storeName(), e.description()),
                      e.extendedNumber());
    }
}

void StoreSchema::checkTables(const Connection &conn) {
    if (conn.kind() == StoreKind::Server) {
        const QHash<QString, QSet<QString>> found = serverTables(conn);
        if (found.isEmpty())
            throw DbError(SqliteCode::NotADb,
                          QStringLiteral("数据库服务器上的数据库“%1”中还没有本系统的数据表。"
                                         "请在一台电脑上运行：vorlane --use-server %2")
                              .arg(databaseName(conn), conn.storeName()));
        // Columns are checked when a statement names them, as with a file.
        const QString difference = differenceFromOurs(found, false);
        if (!difference.isEmpty())
            throw DbError(SqliteCode::NotADb,
                          QStringLiteral("数据库服务器上的数据库“%1”%2").arg(databaseName(conn), difference));
        return;
    }
    const RecordSet rs =
        conn.open(QStringLiteral("select name from sqlite_master where type = ?"), {QStringLiteral("table")});
    QSet<QString> present;
    for (RecordSet it = rs; !it.eof(); it.moveNext())
        present.insert(it.value(QStringLiteral("name")).toString().toLower());
    QStringList missing;
    for (const QString &table : requiredTableNames()) {
        if (!present.contains(table.toLower()))
            missing << table;
    }
    if (missing.size() == requiredTableNames().size())
        throw DbError(SqliteCode::NotADb,
                      QStringLiteral("文件 %1 不是本系统的数据库。").arg(conn.fileName()));
    if (!missing.isEmpty())
        throw DbError(0, QStringLiteral("数据库文件 %1 不完整，缺少数据表：%2")
                             .arg(conn.fileName(), missing.join(QStringLiteral("、"))));
}

StoreSchema::ServerSetup StoreSchema::setUpServer(const Connection &conn) {
    Transaction t(conn);
    // A second PC setting up at the same moment waits here, then finds the tables.
    conn.lockSetup();
    const QHash<QString, QSet<QString>> found = serverTables(conn);
    if (!found.isEmpty()) {
        const QString difference = differenceFromOurs(found, true);
        if (!difference.isEmpty())
            throw DbError(SqliteCode::NotADb,
                          QStringLiteral("数据库服务器上的数据库“%1”%2为了不改动其中的数据，程序没有使用它，"
                                         "也没有改动它。请为本系统另建一个空的数据库。")
                              .arg(databaseName(conn), difference));
        t.commit();
        return ServerSetup::Found;
    }
    // None of ours: only a database that holds nothing of another program's
    // anywhere the role can see is taken as empty.
    const QString others = otherProgramsData(conn);
    if (!others.isEmpty())
        throw DbError(SqliteCode::NotADb,
                      QStringLiteral("数据库服务器上的数据库“%1”%2为了不改动其中的数据，程序没有使用它，"
                                     "也没有改动它。请为本系统另建一个空的数据库。")
                          .arg(databaseName(conn), others));
    ::createTablesAndRows(conn);
    t.commit();
    return ServerSetup::Created;
}
