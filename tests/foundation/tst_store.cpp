/*
 * Tests the life of the program's SQLite data store: creation on first start, reopening, refusal
 * when the file is damaged, read-only or locked, and survival of a killed writer. Each test builds
 * its own TestHome and then usually calls OpenDataStore, which returns an empty string on success
 * and an error text on failure. On success the shared DataConn is open, and the checks query
 * through it. Tests that inspect the file itself, or let another process or connection use it,
 * call ReleaseConnections first. The last test covers the files laid out beside the store and the
 * settings read from them.
 */
#include "TestHome.h"
#include "foundation/AppHome.h"
#include "foundation/Passwords.h"
#include "foundation/ProductSettings.h"
#include "foundation/StoreSchema.h"
#include "foundation/modSqlStr.h"
#include "foundation/modSys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

using namespace modSys;

namespace {

// Fingerprint used to prove that a file was left alone. The hash catches changed content, while
// the modification time catches a rewrite with identical bytes, which hash and size would miss.
struct FileState {
    QByteArray hash;
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const FileState &o) const {
        return hash == o.hash && modified == o.modified && size == o.size;
    }
};

// A missing file gets size -1 and an existing empty one gets 0, so deleting an empty store or
// creating one still shows as a difference.
FileState stateOf(const QString &file) {
    const QFileInfo info(file);
    return {QCryptographicHash::hash(readBytes(file), QCryptographicHash::Sha256), info.lastModified(),
            info.exists() ? info.size() : -1};
}

int count(const QString &sql, const QVariantList &params = {}) {
    return DataConn.open(sql, params).recordCount();
}

} // namespace

// Qt Test runs these slots in declaration order and calls brokenStoresAreRefused once per row of
// the slot with the same name plus _data. Renaming one of that pair without the other breaks the
// link.
class tst_store : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartCreatesStore();
    void seedRowsServeTheWindows();
    void indexesOnKeys();
    void existingStoreIsNeverTouched();
    void brokenStoresAreRefused_data();
    void brokenStoresAreRefused();
    void readOnlyStoreIsRefused();
    void lockedStoreWaitsThenFails();
    void creationFailureLeavesNothing();
    void writesAreDurable();
    void shippedFilesLaidOutOnce();
};

void tst_store::firstStartCreatesStore() {
    TestHome home;
    QVERIFY(!QFileInfo::exists(home.storeFile()));
    // Compared with an empty string rather than tested as a boolean, so a failure prints the error
    // text in the test log.
    QCOMPARE(OpenDataStore(), QString());
    QVERIFY(QFileInfo::exists(home.storeFile()));
    QVERIFY(DataConn.isOpen());
    QCOMPARE(IniPath, home.file(QStringLiteral("login.ini")));
    QCOMPARE(ReportPath, home.file(QStringLiteral("rpt/")));
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("login.ini")))); // made by the first login

    QStringList tables;
    // The query does not filter out SQLite's own tables. A schema using AUTOINCREMENT would add
    // sqlite_sequence here and fail the comparison unless tableNames() listed it too.
    for (RecordSet rs = DataConn.open(QStringLiteral("select name from sqlite_master where type = 'table' "
                                                     "order by name"));
         !rs.eof(); rs.moveNext())
        tables << rs.value(QStringLiteral("name")).toString();
    QStringList expected = StoreSchema::tableNames();
    expected.sort();
    QCOMPARE(tables, expected);
    // No half-built file is left beside the store.
    QCOMPARE(QDir(home.file(QStringLiteral("rpt"))).entryList({QStringLiteral("ERP.MDB*")}, QDir::Files),
             QStringList{QStringLiteral("ERP.MDB")});
}

void tst_store::seedRowsServeTheWindows() {
    TestHome home;
    QCOMPARE(OpenDataStore(), QString());

    RecordSet mods = DataConn.open(QStringLiteral("select * from SoftMod order by ModId"));
    QCOMPARE(mods.recordCount(), 2);
    // Spelled "Modid" here and "ModId" below: field lookup has to ignore case, as callers mix
    // spellings. The same holds for r_chk further down.
    QCOMPARE(mods.value(QStringLiteral("Modid")).toInt(), 101);
    mods.moveNext();
    QCOMPARE(mods.value(QStringLiteral("ModId")).toInt(), 102);

    // The six functions the panel opens, with the codes the windows test.
    const QList<QPair<QString, QString>> functions{{QStringLiteral("用户设置"), QStringLiteral("sys01")},
                                                   {QStringLiteral("权限设置"), QStringLiteral("sys02")},
                                                   {QStringLiteral("部门设置"), QStringLiteral("sys03")},
                                                   {QStringLiteral("外观设置"), QString()},
                                                   {QStringLiteral("打印送货"), QString()},
                                                   {QStringLiteral("送货汇总"), QStringLiteral("out02")}};
    for (const auto &[name, code] : functions) {
        const RecordSet f = DataConn.open(QStringLiteral("select * from AccInfo where FunName = ?"), {name});
        QCOMPARE(f.recordCount(), 1);
        // An empty code in the list means the stored FunCode is not checked for that function, not
        // that it must be empty.
        if (!code.isEmpty())
            QCOMPARE(f.value(QStringLiteral("FunCode")).toString(), code);
        QVERIFY(QStringList({QStringLiteral("MSys"), QStringLiteral("MOut")})
                    .contains(f.value(QStringLiteral("MModule")).toString()));
    }
    // The loop accepts either module for every function; this one must be in MOut.
    QCOMPARE(count(QStringLiteral("select * from AccInfo where FunName = ? and MModule = ?"),
                   {QStringLiteral("打印送货"), QStringLiteral("MOut")}),
             1);

    // The administrator holds every right on every function and can log in
    // with the initial password the login window names.
    const RecordSet admin = DataConn.open(QStringLiteral("select * from UserInfo"));
    QCOMPARE(admin.recordCount(), 1);
    const QVariant stored = admin.value(QStringLiteral("UserPwd"));
    QVERIFY(Passwords::isHash(stored.toString()));
    QVERIFY(!stored.toString().contains(ProductSettings::initialPassword()));
    QCOMPARE(Passwords::check(stored, ProductSettings::initialPassword()), Passwords::Match::Yes);
    QCOMPARE(ProductSettings::initialPassword().size(), 3);
    // CheckRight receives only a function code and a right, so the user it checks has to be set
    // here before the calls below.
    CurrentUserId = admin.value(QStringLiteral("UserId")).toString();
    // Six rows match the six functions listed above, so the two without a code are covered here
    // although the CheckRight loop skips them.
    QCOMPARE(
        count(QStringLiteral("select * from UserAcc where UserId = ? and FunShow = '1'"), {CurrentUserId}),
        6);
    // Four codes times five rights gives 20 checks, each of which must return 1.
    for (const QString &code :
         {QStringLiteral("sys01"), QStringLiteral("sys02"), QStringLiteral("sys03"), QStringLiteral("out02")})
        for (const QString &right :
             {QStringLiteral("FunSrch"), QStringLiteral("FunAdd"), QStringLiteral("FunEdit"),
              QStringLiteral("FunDel"), QStringLiteral("FunPrint")})
            QCOMPARE(CheckRight(code, right), qint16(1));

    // The list windows and the delivery summary find their reports.
    for (const QString &id : {QStringLiteral("User"), QStringLiteral("Dept"), QStringLiteral("OutSum")}) {
        // The statement carries its SQL and its bound values separately; both have to be passed to
        // open().
        const modSqlStr::Statement st =
            modSqlStr::BuildSelectSql(QStringLiteral("REPORTINFO"), QStringLiteral("R_NO"), id);
        const RecordSet r = DataConn.open(st.sql, st.params);
        QCOMPARE(r.recordCount(), 1);
        QCOMPARE(r.value(QStringLiteral("r_chk")).toInt(), 0);
        QVERIFY(!r.value(QStringLiteral("R_DESC")).toString().isEmpty());
    }
    QCOMPARE(count(QStringLiteral("select * from TranMain")), 0);
    QCOMPARE(count(QStringLiteral("select * from ComSet")), 0);
}

void tst_store::indexesOnKeys() {
    TestHome home;
    QCOMPARE(OpenDataStore(), QString());
    const QStringList indexed{
        QStringLiteral("UserInfo"), QStringLiteral("DeptInfo"), QStringLiteral("UserAcc"),
        QStringLiteral("AccInfo"),  QStringLiteral("SoftMod"),  QStringLiteral("TranMain"),
        QStringLiteral("TranSub"),  QStringLiteral("ComSet"),   QStringLiteral("REPORTINFO")};
    // An index that SQLite creates itself for a unique or primary key also counts, since
    // sqlite_master lists it with type 'index'.
    for (const QString &table : indexed)
        QVERIFY2(count(QStringLiteral("select * from sqlite_master where type = 'index' and tbl_name = ?"),
                       {table}) > 0,
                 qPrintable(table));

    // Two tickets can never share a number.
    DataConn.execute(QStringLiteral("insert into TranMain (SBNO) values (?)"), {QStringLiteral("00000001")});
    // QFAIL leaves the test without throwing DbError, so the catch block is reached only when the
    // insert itself is rejected.
    try {
        DataConn.execute(QStringLiteral("insert into TranMain (SBNO) values (?)"),
                         {QStringLiteral("00000001")});
        QFAIL("a second ticket 00000001 was stored");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), SqliteCode::Constraint);
        QVERIFY(e.description().contains(QStringLiteral("重复")));
    }
    QCOMPARE(count(QStringLiteral("select * from TranMain")), 1);
}

void tst_store::existingStoreIsNeverTouched() {
    TestHome home;
    QCOMPARE(OpenDataStore(), QString());
    DataConn.execute(QStringLiteral("insert into TranMain (SBNO) values (?)"), {QStringLiteral("00000007")});
    ReleaseConnections();
    // Taken with the connection closed, so both snapshots describe the file at rest.
    const FileState before = stateOf(home.storeFile());
    QTest::qWait(20); // a rewrite would show in the modification time

    QCOMPARE(OpenDataStore(), QString());
    // The highest stored number is 00000007, so the next is 00000008. The unchanged file
    // afterwards shows that asking for a number reserves nothing on disk.
    QCOMPARE(modSqlStr::GetNextBillNo(QStringLiteral("TranMain")), QStringLiteral("00000008"));
    ReleaseConnections();
    QVERIFY(stateOf(home.storeFile()) == before);
}

// An empty dropTable means content is written as the whole store file. Otherwise a proper store is
// created first, content is ignored, and the named table is dropped; "*" drops them all.
void tst_store::brokenStoresAreRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("dropTable");
    QTest::addColumn<QString>("expected");
    // The explicit length is needed because the text holds NUL bytes: without it QByteArray would
    // stop after the 15 characters of "Standard Jet DB". The 42 bytes include the literal's
    // closing NUL.
    QTest::newRow("not a store") << QByteArray("Standard Jet DB\0\0\0 this is no SQLite file", 42)
                                 << QString() << QStringLiteral("不是有效的数据库");
    // SQLite accepts a zero-byte file as a valid empty database, so the refusal has to come from
    // the check on tables. An empty file must not be treated as a first start either.
    QTest::newRow("empty file") << QByteArray() << QString() << QStringLiteral("不是本系统的数据库");
    // The message has to name the missing table, not just report a bad store.
    QTest::newRow("missing a table") << QByteArray() << QStringLiteral("TranSub")
                                     << QStringLiteral("TranSub");
    QTest::newRow("foreign store") << QByteArray() << QStringLiteral("*")
                                   << QStringLiteral("不是本系统的数据库");
}

void tst_store::brokenStoresAreRefused() {
    QFETCH(QByteArray, content);
    QFETCH(QString, dropTable);
    QFETCH(QString, expected);
    TestHome home;
    if (dropTable.isEmpty()) {
        writeBytes(home.storeFile(), content);
    } else {
        QCOMPARE(OpenDataStore(), QString());
        if (dropTable == QLatin1String("*")) {
            // Table names are put into the text with arg() because SQL parameters can stand for
            // values only, not identifiers.
            for (const QString &t : StoreSchema::tableNames())
                DataConn.execute(QStringLiteral("drop table %1").arg(t));
            // Leaves a sound SQLite file that has a table, but none of the expected ones.
            DataConn.execute(QStringLiteral("create table Other (x text)"));
        } else {
            DataConn.execute(QStringLiteral("drop table %1").arg(dropTable));
        }
        ReleaseConnections();
    }
    // Taken after the damage is done, so the comparison below covers only what the refused open
    // did.
    const FileState before = stateOf(home.storeFile());
    const QString error = OpenDataStore();
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY(!DataConn.isOpen());
    QVERIFY(stateOf(home.storeFile()) == before);
}

void tst_store::readOnlyStoreIsRefused() {
    TestHome home;
    QCOMPARE(OpenDataStore(), QString());
    // An already open handle could keep its write access after the permissions change, so the
    // store is closed first and opened afresh.
    ReleaseConnections();
    QFile::setPermissions(home.storeFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const FileState before = stateOf(home.storeFile());
    const QString error = OpenDataStore();
    QVERIFY2(error.contains(QStringLiteral("只读")), qPrintable(error));
    QVERIFY(stateOf(home.storeFile()) == before);
}

void tst_store::lockedStoreWaitsThenFails() {
    TestHome home;
    QCOMPARE(OpenDataStore(), QString());
    ReleaseConnections();

    // Another program holds the store locked.
    {
        // The inner block destroys the query and the database handle before removeDatabase is
        // called; Qt requires that no handle to a connection is in use when it is removed.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(home.storeFile());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // A plain BEGIN takes no lock until the first statement needs one. EXCLUSIVE takes it at
        // once.
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(lock.exec(QStringLiteral("insert into TranMain (SBNO) values ('00000001')")));

        QElapsedTimer waited;
        waited.start();
        const QString error = OpenDataStore();
        QVERIFY2(error.contains(QStringLiteral("其他程序占用")), qPrintable(error));
        // Elapsed time is in milliseconds: an open that fails in under 4 seconds gave up without
        // giving the other program a fair chance to finish.
        QVERIFY2(waited.elapsed() >= 4000, "the open should wait for the lock first");

        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    // Released, the store opens and holds what was committed: nothing.
    QCOMPARE(OpenDataStore(), QString());
    QCOMPARE(count(QStringLiteral("select * from TranMain")), 0);
}

void tst_store::creationFailureLeavesNothing() {
    TestHome home;
    // The store lives in the rpt folder, so a plain file of that name makes creating the folder
    // impossible. The last check makes sure this file was not removed to make room.
    writeBytes(home.file(QStringLiteral("rpt")), "a file where the folder should be");
    const QString error = OpenDataStore();
    QVERIFY2(error.contains(QStringLiteral("无法创建")), qPrintable(error));
    QVERIFY(!DataConn.isOpen());
    QCOMPARE(readBytes(home.file(QStringLiteral("rpt"))), QByteArray("a file where the folder should be"));
}

void tst_store::writesAreDurable() {
    TestHome home;
    QCOMPARE(OpenDataStore(), QString());
    // synchronous and busy_timeout belong to a connection, not to the file, so they are read
    // through DataConn itself. For the same reason the sqlite3 process below sets its own
    // synchronous mode.
    const RecordSet sync = DataConn.open(QStringLiteral("PRAGMA synchronous"));
    QCOMPARE(sync.value(QStringLiteral("synchronous")).toInt(), 2); // FULL
    const RecordSet timeout = DataConn.open(QStringLiteral("PRAGMA busy_timeout"));
    QVERIFY(timeout.value(QStringLiteral("timeout")).toInt() >= 1000);

    // A committed save survives the program being killed right after it.
    QProcess writer;
    writer.setProgram(QStringLiteral("sqlite3"));
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("sqlite3 shell not installed");
    ReleaseConnections();
    writer.setArguments({home.storeFile()});
    writer.start();
    QVERIFY(writer.waitForStarted());
    // The first ticket is committed; the second stays in an open transaction. The select comes
    // last, so its output shows that the statements before it have been processed and the kill
    // lands between the two states.
    writer.write("PRAGMA synchronous=FULL; BEGIN; insert into TranMain (SBNO) values ('00000001'); COMMIT;\n"
                 "BEGIN; insert into TranMain (SBNO) values ('00000002');\n"
                 "select 'ready';\n");
    QVERIFY(writer.waitForReadyRead(5000));
    writer.kill(); // the second save never finished
    // The process must be gone before the store is reopened, since its locks last as long as it
    // does.
    writer.waitForFinished();
    QCOMPARE(OpenDataStore(), QString());
    // Only the committed ticket remains. The number 00000002 from the unfinished save is therefore
    // free and is handed out again.
    QCOMPARE(count(QStringLiteral("select * from TranMain")), 1);
    QCOMPARE(modSqlStr::GetNextBillNo(QStringLiteral("TranMain")), QStringLiteral("00000002"));
}

void tst_store::shippedFilesLaidOutOnce() {
    TestHome home;
    QCOMPARE(AppHome::path(), QDir(home.path()).absolutePath());
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    for (const QString &f : {QStringLiteral("rpt/UserList.rpt"), QStringLiteral("rpt/DeptList.rpt"),
                             QStringLiteral("Styles/WinXP.Luna.cjstyles"), QStringLiteral("vorlane.ini"),
                             QStringLiteral("fonts.conf")}) {
        QVERIFY2(QFileInfo(home.file(f)).isFile(), qPrintable(f));
        // The user is meant to be able to edit these files, so being present is not enough.
        QVERIFY2(QFileInfo(home.file(f)).isWritable(), qPrintable(f));
    }
    // A file the user changed is kept as it is.
    writeBytes(home.file(QStringLiteral("rpt/UserList.rpt")), "changed by the user");
    // Replaces the whole file, leaving InitialPassword as its only key, so webSite() below has no
    // local value to read.
    writeBytes(home.file(QStringLiteral("vorlane.ini")), "[Product]\nInitialPassword=246\n");
    // The second run must report success even though all the files already exist.
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    QCOMPARE(readBytes(home.file(QStringLiteral("rpt/UserList.rpt"))), QByteArray("changed by the user"));
    // The local setting wins; a key left out takes the shipped value.
    QCOMPARE(ProductSettings::initialPassword(), QStringLiteral("246"));
    QVERIFY(ProductSettings::webSite().startsWith(QStringLiteral("http")));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_store)
#include "tst_store.moc"
