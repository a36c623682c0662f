/*
 * Runs the ticket store through first creation, refusals, locking, row reading and commits, on a
 * SQLite file or a server, whichever TestStore::onServer() reports. Tests of the shared store open
 * it with testStore().open(), where an empty string is success and other text is the message for
 * the user, then work through testConn(). Tests of streams and changed columns use FiveRows, which
 * has a connection and table of its own. Further Connection objects on the same store play the
 * part of another program. Where a test compares the file or hands it to another program,
 * testStore().release() has to come first.
 */
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/AppHome.h"
#include "foundation/Passwords.h"
#include "foundation/ProductSettings.h"
#include "rights/UserRights.h"
#include "store/RecordHelpers.h"
#include "store/StoreSchema.h"
#include "store/TicketValues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A file's fingerprint, to show that an open left it alone. The hash alone would miss a rewrite
// with the same bytes, so the modification time is compared too. A size of -1 stands for a missing
// file and tells it apart from an empty one, whose size is 0.
struct FileState {
    QByteArray hash;
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const FileState &o) const {
        return hash == o.hash && modified == o.modified && size == o.size;
    }
};

// Reads the whole file for its hash. Callers take the first state after releasing the store, so
// that a write of the test's own connection is not counted as a change.
FileState stateOf(const QString &file) {
    const QFileInfo info(file);
    return {QCryptographicHash::hash(readBytes(file), QCryptographicHash::Sha256), info.lastModified(),
            info.exists() ? info.size() : -1};
}

// Counts the rows the query returns, so pass a plain select: a "select count(*)" would always give
// 1 here. The params fill the question marks in order.
int count(const QString &sql, const QVariantList &params = {}) {
    return testConn().open(sql, params).recordCount();
}

// A store of its own holding the table numbers (x) with the five rows 1 to 5.
struct FiveRows {
    // Declared before conn on purpose: members are destroyed in reverse order, so the connection
    // goes before the home that holds five.db.
    TestHome home;
    // Filled in only when the tests run on a server. connect() needs it to reach the very database
    // the constructor was given.
    ServerAddress server;
    Connection conn{QStringLiteral("five")};
    // Kept as one string so that two readers run exactly the same text, the case in which they
    // could meet in one kept statement.
    const QString query = QStringLiteral("select x from numbers order by x");
    FiveRows() {
        if (TestStore::onServer()) {
            server = TestStore::emptyDatabase();
            conn.openServer(server);
        } else {
            conn.createSqliteFile(home.file(QStringLiteral("five.db")));
        }
        // Shared by both branches above, so the table and its rows are the same on either store.
        // The tests count on the values 1 to 5 and on there being no sixth row.
        conn.execute(QStringLiteral("create table numbers (x integer)"));
        for (int x = 1; x <= 5; ++x)
            conn.execute(QStringLiteral("insert into numbers (x) values (?)"), {x});
    }
    // Another program on the same store.
    void connect(Connection &other) const {
        // Call it with a connection that is not open yet. The constructor has already made the
        // table, so the file is opened here, not created.
        if (TestStore::onServer())
            other.openServer(server);
        else
            other.openSqliteFile(home.file(QStringLiteral("five.db")));
    }
};

// The tables or indexes of the open store (testConn()), names as the store keeps them.
QStringList storeObjects(const QString &type, const QString &table = QString()) {
    // An empty table name means no filter. The names come back in no set order and, on the server,
    // in lower case, so callers sort and fold them before comparing.
    QStringList names;
    QString sql;
    QVariantList params;
    if (testConn().kind() == StoreKind::Server) {
        // Limiting the catalog to the current schema keeps PostgreSQL's own tables and indexes out
        // of the list.
        sql = type == QLatin1String("table")
                  ? QStringLiteral(
                        "select tablename as name from pg_tables where schemaname = current_schema()")
                  : QStringLiteral(
                        "select indexname as name from pg_indexes where schemaname = current_schema()");
        if (!table.isEmpty()) {
            // PostgreSQL folds unquoted names to lower case, so TranMain is listed as tranmain and
            // the wanted name is folded to match.
            sql += QStringLiteral(" and tablename = lower(?)");
            params << table;
        }
    } else {
        // The SQLite catalog also lists the indexes that SQLite makes itself for primary keys and
        // unique columns, so those count as indexes here. It keeps names as they were spelled at
        // creation, and the comparison below minds case.
        sql = QStringLiteral("select name from sqlite_master where type = ?");
        params << type;
        if (!table.isEmpty()) {
            sql += QStringLiteral(" and tbl_name = ?");
            params << table;
        }
    }
    for (RecordSet rs = testConn().open(sql, params); !rs.eof(); rs.moveNext())
        names << rs.value(QStringLiteral("name")).toString();
    return names;
}

// QSKIP returns from the function it stands in, so use this in the body of the test itself; in a
// helper it would leave only the helper. It is an if without braces, so no else may follow it.
#define SQLITE_FILE_ONLY()                                                                                   \
    if (TestStore::onServer())                                                                               \
    QSKIP("a property of the SQLite file")

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name. Each test makes its own TestHome, directly or through
// FiveRows, so none builds on the tickets of another.
class tst_store : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartCreatesStore();
    void seedRowsServeTheWindows();
    void indexesOnKeys();
    void textComparesAsBytes();
    void functionsOfBothDrivers();
    void existingStoreIsNeverTouched();
    void brokenStoresAreRefused_data();
    void brokenStoresAreRefused();
    void readOnlyStoreIsRefused();
    void lockedStoreWaitsThenFails();
    void busyStoreIsWaitedFor();
    void sameQueryInsideItsOwnLoop_data();
    void sameQueryInsideItsOwnLoop();
    void streamOutlivesManyOtherStatements();
    void streamOutlivesItsConnection();
    void columnsFollowAChangedTable();
    void streamReadsEveryValueAsText();
    void missingTableOrColumnDescribed_data();
    void missingTableOrColumnDescribed();
    void creationFailureLeavesNothing();
    void writesAreDurable();
    void commitAfterAFailedStatementThrows();
    void shippedFilesLaidOutOnce();
};

void tst_store::firstStartCreatesStore() {
    TestHome home;
    QVERIFY(!QFileInfo::exists(home.storeFile()));
    QCOMPARE(testStore().open(), QString());
    QVERIFY(testConn().isOpen());

    // Both lists are folded to lower case and sorted, because the server returns folded names and
    // neither store promises an order. Comparing whole lists makes a table too many fail just as a
    // missing one does.
    QStringList tables;
    for (const QString &t : storeObjects(QStringLiteral("table")))
        tables << t.toLower();
    tables.sort();
    QStringList expected;
    for (const QString &t : StoreSchema::tableNames())
        expected << t.toLower();
    // and the tables kept from the tickets (the values the ticket window
    // offers, their pieces, the pours, the values still to be counted)
    expected << QStringLiteral("ticketvalues") << QStringLiteral("ticketgrams")
             << QStringLiteral("ticketpours") << QStringLiteral("ticketvaluespending");
    expected.sort();
    QCOMPARE(tables, expected);
    if (TestStore::onServer()) {
        // The server holds the tickets; no file of the PC is made beside it.
        QCOMPARE(testConn().kind(), StoreKind::Server);
        QVERIFY(!QFileInfo::exists(home.storeFile()));
        return;
    }
    QVERIFY(QFileInfo::exists(home.storeFile()));
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("login.ini")))); // made by the first login
    // No half-built file is left beside the store.
    QCOMPARE(QDir(home.file(QStringLiteral("rpt"))).entryList({QStringLiteral("ERP.MDB*")}, QDir::Files),
             QStringList{QStringLiteral("ERP.MDB")});
}

void tst_store::seedRowsServeTheWindows() {
    TestHome home;
    QCOMPARE(testStore().open(), QString());

    RecordSet mods = testConn().open(QStringLiteral("select * from SoftMod order by ModId"));
    QCOMPARE(mods.recordCount(), 2);
    // The same column is asked for as Modid here and as ModId two lines on: looking up a column by
    // name ignores case.
    QCOMPARE(mods.value(QStringLiteral("Modid")).toInt(), 101);
    mods.moveNext();
    QCOMPARE(mods.value(QStringLiteral("ModId")).toInt(), 102);

    // The eight functions the panel opens, with the codes the windows test.
    const QList<QPair<QString, QString>> functions{{QStringLiteral("用户设置"), QStringLiteral("sys01")},
                                                   {QStringLiteral("权限设置"), QStringLiteral("sys02")},
                                                   {QStringLiteral("部门设置"), QStringLiteral("sys03")},
                                                   {QStringLiteral("外观设置"), QString()},
                                                   {QStringLiteral("打印送货"), QString()},
                                                   {QStringLiteral("送货汇总"), QStringLiteral("out02")},
                                                   {QStringLiteral("任务单"), QStringLiteral("out03")},
                                                   {QStringLiteral("调度看板"), QStringLiteral("out04")}};
    for (const auto &[name, code] : functions) {
        // Exactly one row is required, so a function seeded twice fails as well as one left out.
        const RecordSet f =
            testConn().open(QStringLiteral("select * from AccInfo where FunName = ?"), {name});
        QCOMPARE(f.recordCount(), 1);
        // An empty code in the list means that the code is not checked for that function, not that
        // the column has to be empty.
        if (!code.isEmpty())
            QCOMPARE(f.value(QStringLiteral("FunCode")).toString(), code);
        QVERIFY(QStringList({QStringLiteral("MSys"), QStringLiteral("MOut")})
                    .contains(f.value(QStringLiteral("MModule")).toString()));
    }
    QCOMPARE(count(QStringLiteral("select * from AccInfo where FunName = ? and MModule = ?"),
                   {QStringLiteral("打印送货"), QStringLiteral("MOut")}),
             1);

    // The administrator holds every right on every function and can log in
    // with the initial password the login window names.
    const RecordSet admin = testConn().open(QStringLiteral("select * from UserInfo"));
    // With a single user in the table, the row read here can only be the administrator's, so no
    // user name is needed in the query.
    QCOMPARE(admin.recordCount(), 1);
    const QVariant stored = admin.value(QStringLiteral("UserPwd"));
    // What is stored has to be a hash and must not contain the password as typed, yet the check
    // two lines on has to accept that password.
    QVERIFY(Passwords::isHash(stored.toString()));
    QVERIFY(!stored.toString().contains(ProductSettings::initialPassword()));
    QCOMPARE(Passwords::check(stored, ProductSettings::initialPassword()), Passwords::Match::Yes);
    QCOMPARE(ProductSettings::initialPassword().size(), 3);
    // CheckRight takes its user from testUser(), so the id has to be set before the rights are
    // asked. It comes from the seeded row, not from a fixed name.
    testUser().userId = admin.value(QStringLiteral("UserId")).toString();
    QCOMPARE(count(QStringLiteral("select * from UserAcc where UserId = ? and FunShow = '1'"),
                   {testUser().userId}),
             8);
    // Six codes with five rights each make 30 checks. The two functions listed above without a
    // code are covered only by the count of 8 shown functions.
    for (const QString &code : {QStringLiteral("sys01"), QStringLiteral("sys02"), QStringLiteral("sys03"),
                                QStringLiteral("out02"), QStringLiteral("out03"), QStringLiteral("out04")})
        for (const QString &right :
             {QStringLiteral("FunSrch"), QStringLiteral("FunAdd"), QStringLiteral("FunEdit"),
              QStringLiteral("FunDel"), QStringLiteral("FunPrint")})
            QCOMPARE(UserRights::CheckRight(testConn(), testUser(), code, right), true);

    // The list windows, the delivery summary and the orders find their reports.
    for (const QString &id : {QStringLiteral("User"), QStringLiteral("Dept"), QStringLiteral("OutSum"),
                              QStringLiteral("Order")}) {
        // The helper returns the statement together with its parameters, and both have to go to
        // open(): the id is looked up through them, one report row for each.
        const RecordHelpers::Statement st =
            RecordHelpers::BuildSelectSql(QStringLiteral("REPORTINFO"), QStringLiteral("R_NO"), id);
        const RecordSet r = testConn().open(st.sql, st.params);
        QCOMPARE(r.recordCount(), 1);
        QCOMPARE(r.value(QStringLiteral("r_chk")).toInt(), 0);
        QVERIFY(!r.value(QStringLiteral("R_DESC")).toString().isEmpty());
    }
    // The seed rows end here: a new store starts with no tickets, so numbering begins with the
    // first real one.
    QCOMPARE(count(QStringLiteral("select * from TranMain")), 0);
    QCOMPARE(count(QStringLiteral("select * from ComSet")), 0);
}

void tst_store::indexesOnKeys() {
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    // storeObjects() compares table names with case in a SQLite file, so this relies on
    // tableNames() spelling them as the tables were created. The message names the table that has
    // no index.
    for (const QString &table : StoreSchema::tableNames())
        QVERIFY2(!storeObjects(QStringLiteral("index"), table).isEmpty(), qPrintable(table));

    // Two tickets can never share a number.
    testConn().execute(QStringLiteral("insert into TranMain (SBNO) values (?)"),
                       {QStringLiteral("00000001")});
    try {
        testConn().execute(QStringLiteral("insert into TranMain (SBNO) values (?)"),
                           {QStringLiteral("00000001")});
        QFAIL("a second ticket 00000001 was stored");
    } catch (const DbError &e) {
        // The number is SQLite's constraint code on the server as well, so callers can test one
        // code whichever store refused the row.
        QCOMPARE(e.number(), SqliteCode::Constraint);
        QVERIFY(e.isUniqueRefusal());
        QVERIFY(e.description().contains(QStringLiteral("重复")));
    }
    // Other refusals are not taken for a taken key.
    try {
        testConn().execute(QStringLiteral("insert into NoSuchTable (SBNO) values (?)"),
                           {QStringLiteral("1")});
        QFAIL("a row went into a missing table");
    } catch (const DbError &e) {
        QVERIFY(!e.isUniqueRefusal());
    }
    // The refused insert left the first ticket in place, and the connection still answers after
    // two failed statements outside a transaction.
    QCOMPARE(count(QStringLiteral("select * from TranMain")), 1);
}

// Keys compare as their bytes (UTF-8) on both stores, so that a number or
// date range and the order of browsing are the same whichever store holds
// the tickets.
void tst_store::textComparesAsBytes() {
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    // Chosen so that byte order differs from alphabetical order: both cases of b, a sign that
    // falls between capitals and small letters, a space inside a key, and letters of two and three
    // bytes in UTF-8.
    QStringList keys{QStringLiteral("b"),  QStringLiteral("B"),        QStringLiteral("a"),
                     QStringLiteral("_"),  QStringLiteral("0"),        QStringLiteral("中"),
                     QStringLiteral("Z"),  QStringLiteral("é"),        QStringLiteral("a b"),
                     QStringLiteral("ab"), QStringLiteral("00000010"), QStringLiteral("9")};
    for (const QString &k : keys) {
        // The key goes into the date column too, so that ordering by a column other than the
        // ticket number is checked with the same list.
        testConn().execute(QStringLiteral("insert into TranMain (SBNO, SBDate) values (?, ?)"), {k, k});
        testConn().execute(QStringLiteral("insert into UserInfo (UserId) values (?)"), {k});
    }
    // Comparing the UTF-8 bytes gives 0, 00000010, 9, B, Z, _, a, "a b", ab, b, é, 中. QString's
    // own comparison works on UTF-16 units, so the bytes are compared explicitly to match what the
    // store does.
    std::sort(keys.begin(), keys.end(),
              [](const QString &x, const QString &y) { return x.toUtf8() < y.toUtf8(); });
    auto column = [](const QString &sql, const QVariantList &params = {}) {
        QStringList values;
        for (RecordSet rs = testConn().open(sql, params); !rs.eof(); rs.moveNext())
            values << rs.value(QStringLiteral("k")).toString();
        return values;
    };
    QCOMPARE(column(QStringLiteral("select SBNO as k from TranMain order by SBNO")), keys);
    QCOMPARE(column(QStringLiteral("select SBNO as k from TranMain order by SBDate")), keys);
    // The seeded administrator is left out because the list holds only the keys inserted above.
    QCOMPARE(
        column(QStringLiteral("select UserId as k from UserInfo where UserId <> 'admin' order by UserId")),
        keys);
    // In bytes B is 42, Z is 5A, _ is 5F and a is 61 (hex), so the range holds these four. "a b"
    // begins with the upper bound but is longer, so it sorts after it and stays out; b at 62 does
    // too.
    QCOMPARE(
        column(QStringLiteral("select SBNO as k from TranMain where SBNO between ? and ? order by SBNO"),
               {QStringLiteral("B"), QStringLiteral("a")}),
        (QStringList{QStringLiteral("B"), QStringLiteral("Z"), QStringLiteral("_"), QStringLiteral("a")}));
    // Equality minds case as well: a is stored, A is not, so nothing is found.
    QCOMPARE(column(QStringLiteral("select SBNO as k from TranMain where SBNO = ?"), {QStringLiteral("A")}),
             QStringList());
}

// A function that statements call, defined for each driver, works on both stores.
void tst_store::functionsOfBothDrivers() {
    // The form SQLite calls: a lambda without captures turns into the plain function pointer it
    // needs. The server cannot call it and gets the SQL definition below, so both have to compute
    // the same thing.
    const auto twice = [](sqlite3_context *c, int, sqlite3_value **v) {
        sqlite3_result_int64(c, 2 * sqlite3_value_int64(v[0]));
    };
    const QString definition = QStringLiteral("create or replace function twice_of(x bigint) returns bigint "
                                              "language sql immutable as $$ select 2 * x $$");
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    testConn().addFunction("twice_of", 1, twice, definition);
    QCOMPARE(testConn()
                 .open(QStringLiteral("select twice_of(?) as v"), {21})
                 .value(QStringLiteral("v"))
                 .toLongLong(),
             42);
    // Again after the connection opened anew.
    testStore().release();
    QCOMPARE(testStore().open(), QString());
    // In SQLite an added function belongs to the connection, so it is gone once the store is
    // released and has to be added again after each open.
    testConn().addFunction("twice_of", 1, twice, definition);
    QCOMPARE(
        testConn().open(QStringLiteral("select twice_of(5) as v")).value(QStringLiteral("v")).toLongLong(),
        10);
    // A second PC adding it to the same store: the server's is kept, made once.
    Connection other(QStringLiteral("other"));
    // Added before the connection is open, so the connection has to remember it and put it in
    // place when home.connect() opens the store.
    other.addFunction("twice_of", 1, twice, definition);
    home.connect(other);
    QCOMPARE(other.open(QStringLiteral("select twice_of(4) as v")).value(QStringLiteral("v")).toLongLong(),
             8);
    // The catalog has one row for each signature, so two connections defining the same function
    // must still leave one row.
    if (TestStore::onServer())
        QCOMPARE(other.open(QStringLiteral("select proname from pg_proc where proname = 'twice_of'"))
                     .recordCount(),
                 1);
}

void tst_store::existingStoreIsNeverTouched() {
    SQLITE_FILE_ONLY();
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    testConn().execute(QStringLiteral("insert into TranMain (SBNO) values (?)"),
                       {QStringLiteral("00000007")});
    testStore().release();
    const FileState before = stateOf(home.storeFile());
    QTest::qWait(20); // a rewrite would show in the modification time

    QCOMPARE(testStore().open(), QString());
    // The last ticket is 00000007, so the next number is 00000008. Asking for it only reads: the
    // comparison below shows that no number is reserved in the file.
    QCOMPARE(RecordHelpers::GetNextBillNo(testConn(), QStringLiteral("TranMain")),
             QStringLiteral("00000008"));
    testStore().release();
    QVERIFY(stateOf(home.storeFile()) == before);
}

void tst_store::brokenStoresAreRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("dropTable");
    QTest::addColumn<QString>("expected");
    // The length is given because the text contains zero bytes; without it QByteArray would stop
    // at the first one.
    QTest::newRow("not a store") << QByteArray("Standard Jet DB\0\0\0 this is no SQLite file", 42)
                                 << QString() << QStringLiteral("不是有效的数据库");
    // SQLite takes a file of no bytes as a valid empty database, so the message is that it is not
    // this system's, not that it is no database. It must not be taken for a first start and filled
    // with tables either.
    QTest::newRow("empty file") << QByteArray() << QString() << QStringLiteral("不是本系统的数据库");
    QTest::newRow("missing a table") << QByteArray() << QStringLiteral("TranSub")
                                     << QStringLiteral("TranSub");
    QTest::newRow("foreign store") << QByteArray() << QStringLiteral("*")
                                   << QStringLiteral("不是本系统的数据库");
}

void tst_store::brokenStoresAreRefused() {
    SQLITE_FILE_ONLY();
    QFETCH(QByteArray, content);
    QFETCH(QString, dropTable);
    QFETCH(QString, expected);
    TestHome home;
    // Without a table to drop, the row's content becomes the store file as it is. Otherwise a real
    // store is created first and then damaged, so that nothing but the dropped tables sets it
    // apart from a good one.
    if (dropTable.isEmpty()) {
        writeBytes(home.storeFile(), content);
    } else {
        QCOMPARE(testStore().open(), QString());
        if (dropTable == QLatin1String("*")) {
            for (const QString &t : StoreSchema::tableNames())
                testConn().execute(QStringLiteral("drop table %1").arg(t));
            // Leaves a database that SQLite reads without complaint and that has a table, but none
            // of those in StoreSchema::tableNames().
            testConn().execute(QStringLiteral("create table Other (x text)"));
        } else {
            testConn().execute(QStringLiteral("drop table %1").arg(dropTable));
        }
        testStore().release();
    }
    // Taken after the damage is done, so the last comparison shows that the refused open neither
    // repaired nor rewrote the file.
    const FileState before = stateOf(home.storeFile());
    const QString error = testStore().open();
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY(!testConn().isOpen());
    QVERIFY(stateOf(home.storeFile()) == before);
}

void tst_store::readOnlyStoreIsRefused() {
    SQLITE_FILE_ONLY();
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    testStore().release();
    // The store is complete and released before it loses its write permission, so the refusal can
    // only come from the permission. The state is taken afterwards and has to survive the failed
    // open.
    QFile::setPermissions(home.storeFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const FileState before = stateOf(home.storeFile());
    const QString error = testStore().open();
    QVERIFY2(error.contains(QStringLiteral("只读")), qPrintable(error));
    QVERIFY(stateOf(home.storeFile()) == before);
}

void tst_store::lockedStoreWaitsThenFails() {
    SQLITE_FILE_ONLY();
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    testStore().release();

    // Another program holds the store locked.
    {
        Connection other(QStringLiteral("other"));
        other.openSqliteFile(home.storeFile());
        // The lock is held by this same thread, so it cannot be let go while open() waits, and the
        // wait has to run out. The ticket inserted under it stays uncommitted and gives the count
        // at the end something to catch.
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        other.execute(QStringLiteral("insert into TranMain (SBNO) values ('00000001')"));

        QElapsedTimer waited;
        waited.start();
        const QString error = testStore().open();
        QVERIFY2(error.contains(QStringLiteral("其他程序占用")), qPrintable(error));
        // An error that comes much sooner than BusyWaitMs means that the open gave up without
        // waiting. The second taken off leaves room for coarse timing.
        QVERIFY2(waited.elapsed() >= Connection::BusyWaitMs - 1000,
                 "the open should wait for the lock first");

        other.execute(QStringLiteral("ROLLBACK"));
    }

    // Released, the store opens and holds what was committed: nothing.
    QCOMPARE(testStore().open(), QString());
    QCOMPARE(count(QStringLiteral("select * from TranMain")), 0);
}

// Another program's save that ends within the busy wait is waited for.
void tst_store::busyStoreIsWaitedFor() {
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    // Tells this thread that the other one holds its locks, so that the save below surely meets
    // them. It is atomic because both threads use it at once. otherFailure is not, and is
    // therefore read only after join().
    std::atomic<bool> locked{false};
    QString otherFailure;
    std::thread other([&] {
        try {
            Connection conn(QStringLiteral("other"));
            home.connect(conn);
            conn.beginTransaction();
            // The two saves use different ticket numbers, so the wait comes from the locks and not
            // from a clash of keys.
            conn.lockNumbering(QStringLiteral("TranMain"));
            conn.execute(QStringLiteral("insert into TranMain (SBNO) values ('00000001')"));
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            conn.commit();
        } catch (const DbError &e) {
            otherFailure = e.description();
            // Set on failure too, or the loop that waits for the flag would never end.
            locked = true;
        }
    });
    while (!locked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QElapsedTimer waited;
    waited.start();
    try {
        Transaction t(testConn());
        testConn().lockNumbering(QStringLiteral("TranMain"));
        testConn().execute(QStringLiteral("insert into TranMain (SBNO) values ('00000002')"));
        t.commit();
    } catch (const DbError &e) {
        // The thread has to be joined before QFAIL returns, because destroying a std::thread that
        // can still be joined ends the whole program.
        other.join();
        QFAIL(qPrintable(e.description()));
    }
    // Read before join(), so that time spent waiting for the thread to finish is not counted as
    // waiting for the lock. The other side sleeps 300 ms; asking for 200 allows for the delay
    // before the timer starts.
    const qint64 elapsed = waited.elapsed();
    other.join();
    QVERIFY2(otherFailure.isEmpty(), qPrintable(otherFailure));
    QVERIFY2(elapsed >= 200, "the write should have waited for the other program");
    QCOMPARE(count(QStringLiteral("select * from TranMain")), 2);
}

// A look-up inside a loop over the same query (a helper called for every row)
// must neither restart nor disturb the loop around it.
void tst_store::sameQueryInsideItsOwnLoop_data() {
    QTest::addColumn<QString>("inner");
    QTest::newRow("stream in stream") << QStringLiteral("stream");
    QTest::newRow("record set in stream") << QStringLiteral("recordset");
    QTest::newRow("two streams read in turn") << QStringLiteral("interleaved");
}

void tst_store::sameQueryInsideItsOwnLoop() {
    QFETCH(QString, inner);
    FiveRows store;
    QList<qlonglong> outerRows, innerRows;
    RowStream outer = store.conn.stream(store.query);
    while (outer.next()) {
        outerRows << outer.value(0).toLongLong();
        // A restarted outer query would loop without end; the limit of five rows turns that into a
        // failure.
        QVERIFY2(outerRows.size() <= 5, "the outer loop started over");
        // The inner reader runs once, at the third row, so the outer loop has rows both behind it
        // and still to come.
        if (outerRows.size() != 3)
            continue;
        if (inner == QLatin1String("recordset")) {
            for (RecordSet rs = store.conn.open(store.query); !rs.eof(); rs.moveNext())
                innerRows << rs.value(QStringLiteral("x")).toLongLong();
        } else if (inner == QLatin1String("stream")) {
            RowStream again = store.conn.stream(store.query);
            while (again.next())
                innerRows << again.value(0).toLongLong();
        } else {
            // The second reader and the first one step by turns.
            RowStream again = store.conn.stream(store.query);
            while (again.next()) {
                innerRows << again.value(0).toLongLong();
                // The outer stream stands at 3 when this starts. Inner row 1 moves it to 4 and
                // inner row 2 to 5; from then on the size test stops it, and the inner stream
                // reads 3, 4 and 5 alone. The outer while then finds no more rows.
                if (outerRows.size() < 5 && outer.next())
                    outerRows << outer.value(0).toLongLong();
            }
        }
    }
    QCOMPARE(outerRows, (QList<qlonglong>{1, 2, 3, 4, 5}));
    QCOMPARE(innerRows, (QList<qlonglong>{1, 2, 3, 4, 5}));
    // Afterwards the query runs as before.
    QCOMPARE(store.conn.open(store.query).recordCount(), 5);
}

// The kept statements are bounded; a statement that a stream still reads is
// never the one let go.
void tst_store::streamOutlivesManyOtherStatements() {
    FiveRows store;
    RowStream rows = store.conn.stream(store.query);
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toLongLong(), 1);
    // Six more than the cache holds, so statements have to be let go while the stream is still on
    // its first row.
    const int others = Connection::StatementCacheSize + 6;
    for (int i = 0; i < others; ++i) {
        // The number is written into the text, not bound, so each turn is a statement of its own.
        // With x = 5 the result is 5 + i, which shows that the right statement ran.
        const RecordSet rs =
            store.conn.open(QStringLiteral("select x + %1 as y from numbers where x = ?").arg(i), {5});
        QCOMPARE(rs.value(QStringLiteral("y")).toLongLong(), 5 + i);
    }
    QList<qlonglong> rest;
    while (rows.next()) {
        rest << rows.value(0).toLongLong();
        QVERIFY(rest.size() <= 4);
    }
    QCOMPARE(rest, (QList<qlonglong>{2, 3, 4, 5}));
    // The statements that were let go are prepared again when they come back.
    QCOMPARE(store.conn.open(QStringLiteral("select x + 0 as y from numbers where x = ?"), {2})
                 .value(QStringLiteral("y"))
                 .toLongLong(),
             2);
}

// Closing the connection under a stream ends the stream with an error, not
// with a read of released memory; the file is free afterwards.
void tst_store::streamOutlivesItsConnection() {
    FiveRows store;
    RowStream rows = store.conn.stream(store.query);
    QVERIFY(rows.next());
    store.conn.close();
    QVERIFY(!store.conn.isOpen());
    try {
        rows.next();
        QFAIL("a stream read on after its connection closed");
    } catch (const DbError &e) {
        QVERIFY2(e.description().contains(QStringLiteral("关闭")), qPrintable(e.description()));
    }
    // The error is reported once. After it the stream counts as ended, so next() returns false
    // instead of throwing again, while reading a value still throws.
    QVERIFY(!rows.next());
    QVERIFY_THROWS_EXCEPTION(DbError, rows.value(0));
    QVERIFY_THROWS_EXCEPTION(DbError, store.conn.stream(store.query));

    // Another program can take the store's strongest lock at once.
    Connection other(QStringLiteral("other"));
    store.connect(other);
    if (TestStore::onServer()) {
        other.beginTransaction();
        // With nowait the lock fails at once if anything still reads the table, so a read left
        // open by the closed connection would show up here.
        other.execute(QStringLiteral("lock table numbers in access exclusive mode nowait"));
        other.rollback();
    } else {
        // Without a busy wait, a lock left by the closed connection fails at once instead of being
        // waited out.
        other.execute(QStringLiteral("PRAGMA busy_timeout = 0"));
        other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        other.execute(QStringLiteral("ROLLBACK"));
    }
}

// Another program (or an older version's repair) changes a table between two
// runs of the same prepared query: the record set reads the columns as they
// are now, never a dropped column's place.
void tst_store::columnsFollowAChangedTable() {
    FiveRows store;
    store.conn.execute(QStringLiteral("alter table numbers add column name text"));
    store.conn.execute(QStringLiteral("alter table numbers add column note text"));
    // Row 2 now holds n2 and r2, so the text itself tells which column was really read.
    store.conn.execute(QStringLiteral("update numbers set name = 'n' || x, note = 'r' || x"));
    const QString all = QStringLiteral("select * from numbers where x = ?");
    RecordSet before = store.conn.open(all, {2});
    QCOMPARE(before.value(QStringLiteral("name")).toString(), QStringLiteral("n2"));
    QCOMPARE(before.value(QStringLiteral("note")).toString(), QStringLiteral("r2"));

    Connection other(QStringLiteral("other"));
    store.connect(other);
    // Dropping the middle column moves note from third place to second. A reader that kept the old
    // list of columns would return r2 under the name "name".
    other.execute(QStringLiteral("alter table numbers drop column name"));

    const RecordSet after = store.conn.open(all, {2});
    QCOMPARE(after.columns(), (QStringList{QStringLiteral("x"), QStringLiteral("note")}));
    QCOMPARE(after.value(QStringLiteral("note")).toString(), QStringLiteral("r2"));
    QVERIFY_THROWS_EXCEPTION(DbError, after.value(QStringLiteral("name")));
    // An empty result still knows its columns.
    const RecordSet none = store.conn.open(all, {99});
    QVERIFY(none.eof());
    QVERIFY(none.hasColumn(QStringLiteral("note")) && !none.hasColumn(QStringLiteral("name")));
    // A record set opened before the change takes on the new columns when it is run again: three
    // became two.
    before.requery();
    QCOMPARE(before.columns().size(), 2);
}

// A column read as text gives what its value gives as text, whatever was
// stored: empty text for a null.
void tst_store::streamReadsEveryValueAsText() {
    SQLITE_FILE_ONLY(); // a column of no type, holding every kind of value
    FiveRows store;
    store.conn.execute(QStringLiteral("create table mixed (n integer, v)")); // v keeps every value as it is
    // A column without a type stores each value as it was bound, so text, null, integer, real and
    // blob all reach the stream as themselves. The empty text and the null are both listed because
    // both have to read as empty.
    const QVariantList stored{
        QStringLiteral("甲公司 C30"),  QString(QLatin1String("")), QVariant(), 42, 1.5, 20250601.0,
        QByteArray("blob\xe4\xb9\x99")};
    for (int i = 0; i < stored.size(); ++i)
        store.conn.execute(QStringLiteral("insert into mixed (n, v) values (?, ?)"), {i, stored[i]});
    const QStringList expected{QStringLiteral("甲公司 C30"),
                               QString(),
                               QString(),
                               QStringLiteral("42"),
                               QStringLiteral("1.5"),
                               QStringLiteral("20250601"),
                               QStringLiteral("blob乙")};
    RowStream rows = store.conn.stream(QStringLiteral("select v from mixed order by n"));
    for (int i = 0; i < stored.size(); ++i) {
        QVERIFY(rows.next());
        QCOMPARE(rows.text(0), expected[i]);
        QCOMPARE(rows.text(0), rows.value(0).toString());
    }
    QVERIFY(!rows.next());
    // Past the last row, reading text throws. It does not return empty text, which would look like
    // a stored null.
    QVERIFY_THROWS_EXCEPTION(DbError, rows.text(0));
}

// The engine names a missing table or column in English only; the clerk reads
// what is missing in Chinese, with the engine's words after it.
void tst_store::missingTableOrColumnDescribed_data() {
    // Each row damages a good store with the first statement and then runs the second, which has
    // exactly one question mark for the ticket number that the test binds.
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    const QString missingTable = QStringLiteral(
        "数据库中缺少数据表“TranSub”，数据库文件可能不完整或不是本版本的。（no such table: TranSub）");
    const QString missingEditor = QStringLiteral(
        "数据库中缺少数据列“Editor”，数据库文件可能不完整或不是本版本的。（no such column: Editor）");
    QTest::newRow("table, read") << QStringLiteral("drop table TranSub")
                                 << QStringLiteral("select * from TranSub where SBNO = ?") << missingTable;
    QTest::newRow("table, write") << QStringLiteral("drop table TranSub")
                                  << QStringLiteral("delete from TranSub where SBNO = ?") << missingTable;
    QTest::newRow("column, update") << QStringLiteral("alter table TranMain drop column Editor")
                                    << QStringLiteral("update TranMain set Editor = 'op1' where SBNO = ?")
                                    << missingEditor;
    QTest::newRow("column, read") << QStringLiteral("alter table TranMain drop column Editor")
                                  << QStringLiteral("select Editor from TranMain where SBNO = ?")
                                  << missingEditor;
    // For an insert SQLite's message names the table along with the column, so this text does so
    // too, unlike the two rows above.
    QTest::newRow("column, insert")
        << QStringLiteral("alter table TranMain drop column Maker")
        << QStringLiteral("insert into TranMain (SBNO, Maker) values (?, 'op1')")
        << QStringLiteral("数据表“TranMain”中缺少数据列“Maker”，数据库文件可能不完整或不是本版本的。"
                          "（table TranMain has no column named Maker）");
}

void tst_store::missingTableOrColumnDescribed() {
    QFETCH(QString, drop);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    testConn().execute(drop);
    try {
        testConn().execute(statement, {QStringLiteral("00000001")});
        QFAIL("the statement ran");
    } catch (const DbError &e) {
        // SQLite's general code for a statement it cannot run. The server's refusal has to carry
        // the same number.
        QCOMPARE(e.number(), 1);
        if (!TestStore::onServer()) {
            QCOMPARE(e.description(), expected);
            return;
        }
        // The server names the missing column with its table where SQLite
        // does not, in words of its own, and names stay as the statement
        // spells them.
        const QString lead = expected.left(expected.indexOf(QStringLiteral("（")));
        const QString missing = lead.mid(lead.indexOf(QStringLiteral("缺少")));
        QVERIFY2(e.description().contains(missing.left(missing.indexOf(QStringLiteral("，")))),
                 qPrintable(e.description()));
        QVERIFY2(e.description().contains(QStringLiteral("数据库可能不完整或不是本版本的。\n服务器的答复：")),
                 qPrintable(e.description()));
    }
}

void tst_store::creationFailureLeavesNothing() {
    SQLITE_FILE_ONLY();
    TestHome home;
    // A file takes the name of the folder that the store belongs in, so the folder cannot be made.
    // It has to be still there, unchanged, at the end: the failed creation may not clear it out of
    // the way.
    writeBytes(home.file(QStringLiteral("rpt")), "a file where the folder should be");
    const QString error = testStore().open();
    QVERIFY2(error.contains(QStringLiteral("无法创建")), qPrintable(error));
    QVERIFY(!testConn().isOpen());
    QCOMPARE(readBytes(home.file(QStringLiteral("rpt"))), QByteArray("a file where the folder should be"));
}

void tst_store::writesAreDurable() {
    SQLITE_FILE_ONLY();
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    // SQLite keeps this setting for each connection, not in the file, so it has to be asked on the
    // connection that saves the tickets.
    const RecordSet sync = testConn().open(QStringLiteral("PRAGMA synchronous"));
    QCOMPARE(sync.value(QStringLiteral("synchronous")).toInt(), 2); // FULL

    // A committed save survives the program being killed right after it.
    QProcess writer;
    writer.setProgram(QStringLiteral("sqlite3"));
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("sqlite3 shell not installed");
    // The store is released so that the sqlite3 shell is the only program holding the file when it
    // is killed.
    testStore().release();
    writer.setArguments({home.storeFile()});
    writer.start();
    QVERIFY(writer.waitForStarted());
    // The first save is committed, the second is left open. The shell runs the statements in
    // order, so output from the last one means that the commit is done and the second insert has
    // been made.
    writer.write("PRAGMA synchronous=FULL; BEGIN; insert into TranMain (SBNO) values ('00000001'); COMMIT;\n"
                 "BEGIN; insert into TranMain (SBNO) values ('00000002');\n"
                 "select 'ready';\n");
    QVERIFY(writer.waitForReadyRead(5000));
    writer.kill(); // the second save never finished
    writer.waitForFinished();
    QCOMPARE(testStore().open(), QString());
    // The reopened store drops the unfinished second save and keeps the first. Its number 00000002
    // is free again, which the next check shows.
    QCOMPARE(count(QStringLiteral("select * from TranMain")), 1);
    QCOMPARE(RecordHelpers::GetNextBillNo(testConn(), QStringLiteral("TranMain")),
             QStringLiteral("00000002"));
}

// A server ends a transaction at its first failed statement. A commit after
// one (its failure caught by the caller) throws and stores nothing of the
// transaction, and the connection takes the next one.
void tst_store::commitAfterAFailedStatementThrows() {
    if (!TestStore::onServer())
        QSKIP("SQLite keeps a transaction going after a failed statement");
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    {
        // The block ends this transaction before the next one begins on the same connection. The
        // insert succeeds by itself, so its absence later is due to the failed select after it.
        Transaction t(testConn());
        testConn().execute(QStringLiteral("insert into TranMain (SBNO) values ('00000001')"));
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 testConn().open(QStringLiteral("select NoSuchColumn from TranMain")));
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
    }
    Connection other(QStringLiteral("other"));
    home.connect(other);
    // Looked up through a second connection, which sees only what was committed; testConn() could
    // also see rows of its own open transaction.
    QCOMPARE(other.open(QStringLiteral("select * from TranMain")).recordCount(), 0);
    Transaction next(testConn());
    testConn().execute(QStringLiteral("insert into TranMain (SBNO) values ('00000003')"));
    next.commit();
    QCOMPARE(other.open(QStringLiteral("select SBNO from TranMain")).value(QStringLiteral("SBNO")).toString(),
             QStringLiteral("00000003"));
}

void tst_store::shippedFilesLaidOutOnce() {
    TestHome home;
    QCOMPARE(AppHome::path(), QDir(home.path()).absolutePath());
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    for (const QString &f : {QStringLiteral("rpt/UserList.rpt"), QStringLiteral("rpt/DeptList.rpt"),
                             QStringLiteral("Styles/WinXP.Luna.cjstyles"), QStringLiteral("vorlane.ini"),
                             QStringLiteral("fonts.conf")}) {
        QVERIFY2(QFileInfo(home.file(f)).isFile(), qPrintable(f));
        // The copies have to be writable even if the shipped files are not, since users change
        // their reports and settings in place.
        QVERIFY2(QFileInfo(home.file(f)).isWritable(), qPrintable(f));
    }
    // A file the user changed is kept as it is.
    writeBytes(home.file(QStringLiteral("rpt/UserList.rpt")), "changed by the user");
    // Only the password is set, so the web site has no local value and has to come from the
    // shipped settings. The new password has to show although this process may have read the
    // setting before.
    writeBytes(home.file(QStringLiteral("vorlane.ini")), "[Product]\nInitialPassword=246\n");
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    QCOMPARE(readBytes(home.file(QStringLiteral("rpt/UserList.rpt"))), QByteArray("changed by the user"));
    // The local setting wins; a key left out takes the shipped value.
    QCOMPARE(ProductSettings::initialPassword(), QStringLiteral("246"));
    QVERIFY(ProductSettings::webSite().startsWith(QStringLiteral("http")));
}

// Starts the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_store)
#include "tst_store.moc"
