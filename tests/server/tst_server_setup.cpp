// The commands that point a PC at a database server, copy its embedded store
// there and return it to the embedded store; the databases they refuse; a
// server that is down at start; a connection lost between two saves.

#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "TicketFormSession.h"
#include "foundation/IniFile.h"
#include "store/StoreBackup.h"
#include "store/StoreSchema.h"
#include "store/StoreSetting.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ran {
    int status = -1;
    QString out;
    QString err;
};

// The program itself, as a person runs it in a shell of this home.
Ran vorlane(const QStringList &args, const QByteArray &input = {}, const QString &home = QString()) {
    QProcess p;
    if (!home.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORLANE_HOME"), home);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(VORLANE_PROGRAM), args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString urlOf(const ServerAddress &a) {
    return a.url();
}

QByteArray passwordLine(const ServerAddress &a) {
    return a.password.toUtf8() + "\n";
}

// Everything a database holds of the program's tables: each table's rows, in
// one order on both stores, as text.
QStringList dump(const Connection &conn) {
    QStringList all;
    for (const QString &table : StoreSchema::tableNames()) {
        QStringList order;
        for (const QString &c : StoreSchema::columnNames(table))
            order << c + QStringLiteral(" nulls first");
        RowStream rows = conn.stream(
            QStringLiteral("select * from %1 order by %2").arg(table, order.join(QStringLiteral(", "))));
        while (rows.next()) {
            QStringList row;
            for (const QString &c : StoreSchema::columnNames(table)) {
                int i = 0;
                while (rows.columnName(i).compare(c, Qt::CaseInsensitive) != 0)
                    ++i;
                const QVariant v = rows.value(i);
                row << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            all << table + QLatin1Char(':') + row.join(QLatin1Char('|'));
        }
    }
    return all;
}

// What a server database holds, tables and rows, whoever made them.
QStringList catalogueAndCounts(const ServerAddress &a) {
    Connection conn(QStringLiteral("look"));
    conn.openServer(a);
    QStringList seen;
    RowStream tables = conn.stream(QStringLiteral(
        "select c.relname, a.attname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
        "where n.nspname = current_schema() and c.relkind = 'r' order by 1, 2"));
    QStringList names;
    while (tables.next()) {
        seen << tables.value(0).toString() + QLatin1Char('.') + tables.value(1).toString();
        if (!names.contains(tables.value(0).toString()))
            names << tables.value(0).toString();
    }
    for (const QString &t : names)
        seen << t + QLatin1Char('=') +
                    conn.open(QStringLiteral("select count(*) as n from %1").arg(t))
                        .value(QStringLiteral("n"))
                        .toString();
    return seen;
}

int count(const Connection &conn, const QString &sql) {
    return conn.open(sql).recordCount();
}

// The program on a terminal of its own: what the terminal showed, typing the
// password when it is asked for.
struct OnTerminal {
    int status = -1;
    QByteArray screen;
};

OnTerminal runOnTerminal(const QStringList &args, const QByteArray &password) {
    QList<QByteArray> owned{QByteArrayLiteral(VORLANE_PROGRAM)};
    for (const QString &a : args)
        owned << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    OnTerminal t;
    bool typed = false;
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 30000) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break; // the program ended
            t.screen.append(buf, n);
        }
        if (!typed && t.screen.contains("的密码：")) {
            QTest::qWait(200); // the echo is off before the line is read
            const QByteArray line = password + "\r";
            if (::write(master, line.constData(), line.size()) != line.size())
                break;
            typed = true;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return t;
}

} // namespace

class tst_server_setup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void setUpAnEmptyDatabase();
    void passwordTypedWithoutEcho();
    void twoPcsSetUpAtOnce();
    void refusedDatabases_data();
    void refusedDatabases();
    void refusedLogins_data();
    void refusedLogins();
    void backToTheEmbeddedStore();
    void copyTheEmbeddedStore();
    void copyRefused();
    void unusableServerAtStart_data();
    void unusableServerAtStart();
    void connectionLostBetweenSaves();
};

void tst_server_setup::initTestCase() {
    // Every home of these cases names a database of the test server.
    qputenv("VORLANE_TEST_STORE", "postgresql");
    TestStore::server();
}

void tst_server_setup::setUpAnEmptyDatabase() {
    TestHome home;
    QFile::remove(home.file(QStringLiteral("login.ini")));
    const ServerAddress db = TestStore::emptyDatabase();
    const Ran ran = vorlane({QStringLiteral("--use-server"), urlOf(db)}, passwordLine(db));
    QVERIFY2(ran.status == 0, qPrintable(ran.err));
    QVERIFY2(ran.out.contains(QStringLiteral("已在数据库“%1”中建立本系统的数据表。").arg(db.database)),
             qPrintable(ran.out));

    // The setting: a section of its own, the password never in the clear.
    const QString ini = home.file(QStringLiteral("login.ini"));
    QCOMPARE(IniFile::read(ini, StoreSetting::Section, QStringLiteral("kind")), QStringLiteral("postgresql"));
    QCOMPARE(IniFile::read(ini, StoreSetting::Section, QStringLiteral("host")), db.host);
    QCOMPARE(IniFile::read(ini, StoreSetting::Section, QStringLiteral("port")), QString::number(db.port));
    QCOMPARE(IniFile::read(ini, StoreSetting::Section, QStringLiteral("database")), db.database);
    QCOMPARE(IniFile::read(ini, StoreSetting::Section, QStringLiteral("user")), db.user);
    QVERIFY(!readBytes(ini).contains(db.password.toUtf8()));
    QVERIFY(IniFile::read(ini, StoreSetting::Section, QStringLiteral("password"))
                .startsWith(QStringLiteral("enc1:")));
    QVERIFY(IniFile::read(ini, QStringLiteral("LOGIN"), QStringLiteral("server")).isEmpty());

    // The program opens it at start, with its first rows; no file of the PC is made.
    QCOMPARE(testStore().open(), QString());
    QCOMPARE(testConn().kind(), StoreKind::Server);
    QVERIFY(!QFileInfo::exists(home.storeFile()));
    QCOMPARE(count(testConn(), QStringLiteral("select * from UserInfo where UserId = 'admin'")), 1);
    QCOMPARE(count(testConn(), QStringLiteral("select * from SoftMod")), 2);
    // Every text column of the tables compares as bytes.
    int textColumns = 0;
    for (const QString &t : StoreSchema::tableNames())
        for (const QString &c : StoreSchema::columnNames(t))
            textColumns += StoreSchema::holdsWholeNumbers(t, c) ? 0 : 1;
    textColumns +=
        4 + 5 + 5 + 4; // kept from the tickets: TicketValues, TicketGrams, TicketPours, TicketValuesPending
    const QString columns =
        QStringLiteral("select a.attname from pg_attribute a join pg_class c on c.oid = a.attrelid "
                       "join pg_namespace n on n.oid = c.relnamespace "
                       "left join pg_collation k on k.oid = a.attcollation "
                       "where n.nspname = current_schema() and c.relkind = 'r' and a.attnum > 0 "
                       "and a.atttypid = 'text'::regtype");
    QCOMPARE(count(testConn(), columns), textColumns);
    QCOMPARE(count(testConn(), columns + QStringLiteral(" and k.collname = 'C'")), textColumns);

    // Run again, by another PC: the tables are found and kept.
    testConn().execute(QStringLiteral("insert into TranMain (SBNO) values ('00000001')"));
    const Ran again = vorlane({QStringLiteral("--use-server"), urlOf(db)}, passwordLine(db));
    QCOMPARE(again.status, 0);
    QVERIFY2(again.out.contains(QStringLiteral("中已有本系统的数据表")), qPrintable(again.out));
    QCOMPARE(count(testConn(), QStringLiteral("select * from TranMain")), 1);
}

void tst_server_setup::passwordTypedWithoutEcho() {
    TestHome home;
    const ServerAddress db = TestStore::emptyDatabase();
    const OnTerminal t = runOnTerminal({QStringLiteral("--use-server"), urlOf(db)}, db.password.toUtf8());
    const QString screen = QString::fromUtf8(t.screen);
    QVERIFY2(t.status == 0, qPrintable(screen));
    QVERIFY2(screen.contains(QStringLiteral("数据库用户“clerk”的密码：")), qPrintable(screen));
    QVERIFY2(!screen.contains(db.password), qPrintable(screen)); // not echoed
    QVERIFY2(screen.contains(QStringLiteral("本电脑今后使用数据库服务器")), qPrintable(screen));
    QCOMPARE(StoreSetting::read(home.file(QStringLiteral("login.ini"))).server.password, db.password);
}

// Two PCs run the setup at the same moment on the new database: the tables and
// first rows are made once, and both PCs use them.
void tst_server_setup::twoPcsSetUpAtOnce() {
    TestHome first, second;
    const ServerAddress db = TestStore::emptyDatabase();
    QList<QProcess *> pcs;
    for (const TestHome *home : {&first, &second}) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORLANE_HOME"), home->path());
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(VORLANE_PROGRAM), {QStringLiteral("--use-server"), urlOf(db)});
        pcs << p;
    }
    for (QProcess *p : pcs)
        QVERIFY(p->waitForStarted());
    for (QProcess *p : pcs) { // the passwords typed at the same moment
        p->write(passwordLine(db));
        p->closeWriteChannel();
    }
    QStringList said;
    for (QProcess *p : pcs) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        said << QString::fromUtf8(p->readAllStandardOutput());
        delete p;
    }
    QCOMPARE(said.filter(QStringLiteral("建立本系统的数据表")).size(), 1);
    QCOMPARE(said.filter(QStringLiteral("已有本系统的数据表")).size(), 1);
    Connection conn(QStringLiteral("look"));
    conn.openServer(db);
    // The first rows of a new store file, once.
    StoreSchema::createStore(first.storeFile());
    Connection file(QStringLiteral("file"));
    file.openSqliteFile(first.storeFile());
    for (const QString &table : StoreSchema::tableNames())
        QCOMPARE(count(conn, QStringLiteral("select * from %1").arg(table)),
                 count(file, QStringLiteral("select * from %1").arg(table)));
    QCOMPARE(count(conn, QStringLiteral("select * from UserInfo")), 1);
    for (const TestHome *home : {&first, &second})
        QCOMPARE(StoreSetting::read(home->file(QStringLiteral("login.ini"))).server.database, db.database);
}

void tst_server_setup::refusedDatabases_data() {
    QTest::addColumn<QStringList>("statements"); // run as the database's owner first
    QTest::addColumn<QString>("expected");
    QTest::newRow("another program's tables")
        << QStringList{QStringLiteral("create table orders (id integer, customer text)"),
                       QStringLiteral("insert into orders values (1, 'x')")}
        << QStringLiteral("中已有别的数据表（orders），不是本系统的数据库。");
    QTest::newRow("some of our tables")
        << QStringList{QStringLiteral("create table TranMain (SBNO text, SBDate text)"),
                       QStringLiteral("create table TranSub (SBNO text)")}
        << QStringLiteral("中的数据表与本系统的不一致：缺少数据表 "
                          "UserInfo、DeptInfo、UserAcc、AccInfo、SoftMod、ComSet、REPORTINFO。");
    QTest::newRow("our tables, a column missing")
        << QStringList{QStringLiteral("<set up>"), QStringLiteral("alter table TranMain drop column Editor")}
        << QStringLiteral("中的数据表与本系统的不一致：数据表 TranMain 缺少数据列 Editor。");
}

// A database that is not empty and not ours is refused, with nothing changed
// in it and the setting left as it was.
void tst_server_setup::refusedDatabases() {
    QFETCH(QStringList, statements);
    QFETCH(QString, expected);
    TestHome home;
    const QString ini = home.file(QStringLiteral("login.ini"));
    const QByteArray settingBefore = readBytes(ini);
    const ServerAddress db = TestStore::emptyDatabase();
    {
        Connection owner(QStringLiteral("owner"));
        owner.openServer(db);
        for (const QString &s : statements) {
            if (s == QLatin1String("<set up>"))
                StoreSchema::setUpServer(owner);
            else
                owner.execute(s);
        }
    }
    const QStringList before = catalogueAndCounts(db);
    const Ran ran = vorlane({QStringLiteral("--use-server"), urlOf(db)}, passwordLine(db));
    QCOMPARE(ran.status, 1);
    QVERIFY2(ran.err.contains(QStringLiteral("数据库服务器上的数据库“%1”").arg(db.database) + expected),
             qPrintable(ran.err));
    QVERIFY2(ran.err.contains(QStringLiteral("没有改动它")), qPrintable(ran.err));
    QVERIFY(ran.err.contains(QStringLiteral("设置没有改变。")));
    QCOMPARE(catalogueAndCounts(db), before);
    QCOMPARE(readBytes(ini), settingBefore);
}

void tst_server_setup::refusedLogins_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    const ServerAddress db = TestStore::clerkAt(QStringLiteral("postgres"));
    const QString url = db.url();
    QTest::newRow("wrong password") << QStringList{QStringLiteral("--use-server"), url}
                                    << QStringLiteral("wrong") << 1
                                    << QStringLiteral("拒绝了用户“clerk”的密码");
    QTest::newRow("no such database")
        << QStringList{QStringLiteral("--use-server"),
                       QString(url).replace(QStringLiteral("/postgres"), QStringLiteral("/nodb"))}
        << db.password << 1 << QStringLiteral("上没有数据库“nodb”");
    QTest::newRow("server not reachable")
        << QStringList{QStringLiteral("--use-server"), QStringLiteral("postgresql://clerk@127.0.0.1:1/x")}
        << db.password << 1 << QStringLiteral("无法连接数据库服务器 127.0.0.1（端口 1）");
    QTest::newRow("a UTF8 database only")
        << QStringList{QStringLiteral("--use-server"),
                       db.url().replace(QStringLiteral("/postgres"), QStringLiteral("/latin"))}
        << db.password << 1 << QStringLiteral("字符编码是 LATIN1，不能保存中文");
    QTest::newRow("password in the address")
        << QStringList{QStringLiteral("--use-server"),
                       QStringLiteral("postgresql://clerk:secret@127.0.0.1/x")}
        << QString() << 2 << QStringLiteral("地址中不能写密码");
    QTest::newRow("another kind of address")
        << QStringList{QStringLiteral("--use-server"), QStringLiteral("mysql://clerk@127.0.0.1/x")}
        << QString() << 2 << QStringLiteral("不是数据库服务器的地址");
    QTest::newRow("no database name")
        << QStringList{QStringLiteral("--use-server=postgresql://clerk@127.0.0.1")} << QString() << 2
        << QStringLiteral("缺少数据库名");
    QTest::newRow("no address") << QStringList{QStringLiteral("--use-server")} << QString() << 2
                                << QStringLiteral("用法：vorlane --use-server");
    QTest::newRow("more arguments") << QStringList{QStringLiteral("--use-embedded"), QStringLiteral("x")}
                                    << QString() << 2 << QStringLiteral("后面不能再有其他参数");
}

// Nothing is written when the server cannot be used or the command is wrong.
void tst_server_setup::refusedLogins() {
    QFETCH(QStringList, args);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, expected);
    static bool latinMade = false;
    if (!latinMade) {
        TestStore::asSuperuser({QStringLiteral("create database latin owner clerk encoding 'LATIN1' "
                                               "lc_collate 'C' lc_ctype 'C' template template0")});
        latinMade = true;
    }
    TestHome home;
    const QString ini = home.file(QStringLiteral("login.ini"));
    const QByteArray before = readBytes(ini);
    QElapsedTimer took;
    took.start();
    const Ran ran = vorlane(args, password.toUtf8() + "\n");
    QCOMPARE(ran.status, status);
    QVERIFY2(ran.err.contains(expected), qPrintable(ran.err));
    QVERIFY(took.elapsed() < 15000);
    QCOMPARE(readBytes(ini), before);
}

void tst_server_setup::backToTheEmbeddedStore() {
    TestHome home;
    QCOMPARE(testStore().open(), QString());
    QCOMPARE(testConn().kind(), StoreKind::Server);
    testStore().release();
    // The copies of a PC's own store file are not taken, nor put back, for a server.
    QVERIFY(!StoreBackup::storeIsEmbeddedFile());
    const Ran restore = vorlane({QStringLiteral("--restore"), home.file(QStringLiteral("some-copy.MDB"))});
    QCOMPARE(restore.status, 1);
    QVERIFY2(restore.err.contains(QStringLiteral("不能用备份文件恢复")), qPrintable(restore.err));

    const Ran ran = vorlane({QStringLiteral("--use-embedded")});
    QVERIFY2(ran.status == 0, qPrintable(ran.err));
    QVERIFY(ran.out.contains(home.storeFile()));
    const QString ini = home.file(QStringLiteral("login.ini"));
    QCOMPARE(IniFile::read(ini, StoreSetting::Section, QStringLiteral("kind")), QStringLiteral("embedded"));
    QVERIFY(IniFile::read(ini, StoreSetting::Section, QStringLiteral("password")).isEmpty());
    QCOMPARE(testStore().open(), QString());
    QCOMPARE(testConn().kind(), StoreKind::Embedded);
    QVERIFY(QFileInfo::exists(home.storeFile()));
    QVERIFY(StoreBackup::storeIsEmbeddedFile());
}

// A plant that grows: the tickets, users, departments, rights and settings of
// the first PC's store go to the server once, as they are.
void tst_server_setup::copyTheEmbeddedStore() {
    TestHome home;
    const ServerAddress db = TestStore::emptyDatabase();
    StoreSchema::createStore(home.storeFile());
    const QString awkward = QStringLiteral("tab\there, line\nbreak, back\\slash, \\N, 'quote' \"双\" 𠀀");
    QStringList original;
    {
        Connection pc(QStringLiteral("pc"));
        pc.openSqliteFile(home.storeFile());
        Transaction t(pc);

        pc.execute(
            QStringLiteral("insert into UserInfo (UserId, UserName, UserDept, UserPwd) values (?, ?, ?, ?)"),
            {QStringLiteral("op1"), awkward, QStringLiteral("D1"), QVariant()});
        pc.execute(
            QStringLiteral("insert into DeptInfo (DeptId, DeptName, ParentDept, Remark) values (?, ?, ?, ?)"),
            {QStringLiteral("D1"), QStringLiteral("调度室"), QString(QLatin1String("")), QVariant()});
        // Flags an older version stored as numbers.
        pc.execute(QStringLiteral("insert into UserAcc (UserId, FunCode, FunName, FunSrch, FunAdd, FunShow) "
                                  "values ('op1', 'out01', '打印送货', 1, 0, 1)"));
        pc.execute(QStringLiteral("insert into ComSet (CFN, CSN) values ('company', ?)"),
                   {QStringLiteral("杭州某某混凝土有限公司")});
        pc.execute(QStringLiteral("insert into ComSet (CFN, CSN, CTel) values ('print', '24.5', '-1')"));
        pc.execute(QStringLiteral("update REPORTINFO set r_chk = 1, r_path = ? where R_NO = 'User'"),
                   {QStringLiteral("/模板/用户.rpt")});
        int i = 0;
        pc.insertRows(QStringLiteral("TranMain"),
                      {QStringLiteral("SBNO"), QStringLiteral("SBDate"), QStringLiteral("FactId")},
                      [&i](QVariantList &row) {
                          ++i;
                          row << QString::number(i).rightJustified(8, QLatin1Char('0'))
                              << QStringLiteral("20261215") << QStringLiteral("公司%1").arg(i);
                          return i <= 3000;
                      });
        i = 0;
        pc.insertRows(QStringLiteral("TranSub"),
                      {QStringLiteral("SBNO"), QStringLiteral("gdmc"), QStringLiteral("qm")},
                      [&](QVariantList &row) {
                          ++i;
                          row << QString::number(i).rightJustified(8, QLatin1Char('0'))
                              << (i == 7 ? awkward : QStringLiteral("工地%1").arg(i)) << QVariant();
                          return i < 3000; // ticket 3000 has no body
                      });
        t.commit();
        original = dump(pc);
    }
    QVERIFY(original.size() > 6000);

    const Ran setup = vorlane({QStringLiteral("--use-server"), urlOf(db)}, passwordLine(db));
    QVERIFY2(setup.status == 0, qPrintable(setup.err));
    QVERIFY2(setup.out.contains(QStringLiteral("有 3000 张送货单")) &&
                 setup.out.contains(QStringLiteral("--copy-to-server")),
             qPrintable(setup.out));
    const QByteArray pcStore = readBytes(home.storeFile());
    const Ran copy = vorlane({QStringLiteral("--copy-to-server")});
    QVERIFY2(copy.status == 0, qPrintable(copy.err));
    QVERIFY2(copy.out.contains(QStringLiteral("TranMain 3000 行，TranSub 2999 行")), qPrintable(copy.out));

    Connection server(QStringLiteral("server"));
    server.openServer(db);
    QCOMPARE(dump(server), original); // the first rows of the new database gave way
    QCOMPARE(readBytes(home.storeFile()), pcStore);

    // The program goes on with the copied tickets.
    {
        QCOMPARE(testStore().open(), QString());
        QCOMPARE(testConn().kind(), StoreKind::Server);
        testUser().userId = QStringLiteral("op1");
        TicketForm form{testConn(), testUser()};
        QStringList said;
        form.setPresenter([&said](const MsgBox::Shown &m) {
            said << m.text;
            return MsgBox::Answer::No;
        });
        form.load();
        form.clickToolbar(QStringLiteral("add"));
        QCOMPARE(form.text(1), QStringLiteral("杭州某某混凝土有限公司"));
        form.clickToolbar(QStringLiteral("save"));
        QCOMPARE(said.value(0), QStringLiteral("送货单 00003001 保存成功!"));
        form.showSearchResult(form.store().search(TicketStore::numberColumn(), QStringLiteral("00000007"),
                                                  QStringLiteral("00000007")));
        QCOMPARE(form.text(9), awkward);
        testStore().release();
    }

    // Once only: the server holds tickets now.
    const Ran again = vorlane({QStringLiteral("--copy-to-server")});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QStringLiteral("已有 3001 张送货单，不能再复制")), qPrintable(again.err));
    QCOMPARE(count(server, QStringLiteral("select * from TranMain")), 3001);
}

void tst_server_setup::copyRefused() {
    TestHome home;
    // Still on the embedded store: there is no server to copy to.
    const ServerAddress db = TestStore::emptyDatabase();
    QVERIFY(StoreSetting::writeEmbedded(home.file(QStringLiteral("login.ini")), nullptr));
    Ran ran = vorlane({QStringLiteral("--copy-to-server")});
    QCOMPARE(ran.status, 1);
    QVERIFY2(ran.err.contains(QStringLiteral("还没有设置数据库服务器")), qPrintable(ran.err));
    // A server, but no store of the PC.
    QVERIFY(StoreSetting::writeServer(home.file(QStringLiteral("login.ini")), db, nullptr));
    ran = vorlane({QStringLiteral("--copy-to-server")});
    QCOMPARE(ran.status, 1);
    QVERIFY2(ran.err.contains(QStringLiteral("找不到本机数据库")), qPrintable(ran.err));
    // A ticket that the copy cannot store: nothing is copied.
    StoreSchema::createStore(home.storeFile());
    {
        Connection pc(QStringLiteral("pc"));
        pc.openSqliteFile(home.storeFile());
        pc.execute(QStringLiteral("insert into TranMain (SBNO) values ('00000001')"));
        pc.execute(QStringLiteral("insert into SoftMod (ModId, ModName) values ('一〇三', 'x')"));
    }
    ran = vorlane({QStringLiteral("--copy-to-server")});
    QCOMPARE(ran.status, 1);
    QVERIFY2(ran.err.contains(QStringLiteral("复制数据表 SoftMod 时出错，没有复制任何数据")),
             qPrintable(ran.err));
    Connection server(QStringLiteral("server"));
    server.openServer(db);
    QCOMPARE(count(server, QStringLiteral("select * from TranMain")), 0);
    QCOMPARE(count(server, QStringLiteral("select * from UserInfo where UserId = 'admin'")), 1);

    // The server holds part of a ticket (a head without its body, or a body
    // without its head, as another program or a failed copy may leave): it
    // holds tickets, and nothing is copied over them.
    {
        Connection pc(QStringLiteral("pc"));
        pc.openSqliteFile(home.storeFile());
        pc.execute(QStringLiteral("delete from SoftMod where ModId = '一〇三'"));
    }
    const QStringList halves[] = {
        {QStringLiteral("insert into TranMain (SBNO, FactId) values ('00000009', '服务器的')")},
        {QStringLiteral("delete from TranMain"),
         QStringLiteral("insert into TranSub (SBNO, gdmc) values ('00000009', '服务器的')")}};
    for (const QStringList &statements : halves) {
        for (const QString &statement : statements)
            server.execute(statement);
        ran = vorlane({QStringLiteral("--copy-to-server")});
        QCOMPARE(ran.status, 1);
        QVERIFY2(ran.err.contains(QStringLiteral("已有 1 张送货单，不能再复制")), qPrintable(ran.err));
        QCOMPARE(count(server, QStringLiteral("select * from TranMain where FactId = '服务器的'")) +
                     count(server, QStringLiteral("select * from TranSub where gdmc = '服务器的'")),
                 1);
        QCOMPARE(count(server, QStringLiteral("select * from TranMain where SBNO = '00000001'")), 0);
        QCOMPARE(count(server, QStringLiteral("select * from UserInfo where UserId = 'admin'")), 1);
    }
}

void tst_server_setup::unusableServerAtStart_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("server down") << "down" << QStringLiteral("无法连接数据库服务器");
    QTest::newRow("password refused") << "password" << QStringLiteral("拒绝了用户“clerk”的密码");
    QTest::newRow("tables missing")
        << "no tables"
        << QStringLiteral(
               "中还没有本系统的数据表。请在一台电脑上运行：vorlane --use-server postgresql://clerk@");
    QTest::newRow("a table missing") << "no TranSub" << QStringLiteral("缺少数据表 TranSub");
    QTest::newRow("setting damaged") << "port" << QStringLiteral("端口“54x2”不是 1 到 65535 之间的数");
}

// A server that cannot be used at start is reported with its reason; the
// program never falls back to the embedded store, which would split the
// tickets over two stores.
void tst_server_setup::unusableServerAtStart() {
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    TestHome home;
    const QString ini = home.file(QStringLiteral("login.ini"));
    if (fault == QLatin1String("password")) {
        ServerAddress a = home.server();
        a.password = QStringLiteral("an older password");
        QVERIFY(StoreSetting::writeServer(ini, a, nullptr));
    } else if (fault == QLatin1String("port")) {
        QVERIFY(IniFile::write(ini, StoreSetting::Section, QStringLiteral("port"), QStringLiteral("54x2")));
    } else if (fault != QLatin1String("down")) {
        Connection owner(QStringLiteral("owner"));
        owner.openServer(home.server());
        for (const QString &t : StoreSchema::tableNames()) {
            if (fault == QLatin1String("no tables") || t == QLatin1String("TranSub"))
                owner.execute(QStringLiteral("drop table %1").arg(t));
        }
    }
    if (fault == QLatin1String("down"))
        TestStore::server().stop();
    QElapsedTimer took;
    took.start();
    const QString error = testStore().open();
    const qint64 elapsed = took.elapsed();
    if (fault == QLatin1String("down"))
        QVERIFY(TestStore::server().startAgain());
    QVERIFY2(error.contains(expected), qPrintable(error));
    if (fault != QLatin1String("port"))
        QVERIFY2(error.contains(home.server().url()), qPrintable(error));
    QVERIFY(elapsed < 10000);
    QVERIFY(!testConn().isOpen());
    QVERIFY(!QFileInfo::exists(home.storeFile()));
    if (fault == QLatin1String("down"))
        QCOMPARE(testStore().open(), QString()); // up again: it opens
}

// The server restarts between two saves, is down during a third and drops
// the connection in the middle of a fourth: a save either stands whole or
// is not there, the typed ticket stays, and the next save connects again.
void tst_server_setup::connectionLostBetweenSaves() {
    TicketFormSession w(QStringLiteral("op1"));
    Connection other(QStringLiteral("other"));
    auto add = [&](const QString &site) {
        w.form.clickToolbar(QStringLiteral("add"));
        w.type(9, site);
        w.form.clickToolbar(QStringLiteral("save"));
        return w.texts();
    };
    QCOMPARE(add(QStringLiteral("甲工地")).value(0), QStringLiteral("送货单 00000001 保存成功!"));

    // Restarted while the clerk types: the save connects again first.
    QVERIFY(w.form.adding() == false);
    TestStore::server().stop();
    QVERIFY(TestStore::server().startAgain());
    QCOMPARE(add(QStringLiteral("乙工地")).value(0), QStringLiteral("送货单 00000002 保存成功!"));

    // Down while the clerk saves: told why, the ticket stays to be saved again.
    w.form.clickToolbar(QStringLiteral("add"));
    w.type(9, QStringLiteral("丙工地"));
    TestStore::server().stop();
    w.form.clickToolbar(QStringLiteral("save"));
    QStringList said = w.texts();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].startsWith(QStringLiteral("数据保存出错。与数据库服务器的连接断开后，无法重新连接。")) &&
                 said[0].contains(QStringLiteral("无法连接数据库服务器")),
             qPrintable(said[0]));
    QVERIFY(w.form.adding());
    QCOMPARE(w.form.text(9), QStringLiteral("丙工地"));
    QVERIFY(TestStore::server().startAgain());
    w.form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 00000003 保存成功!"));

    // The connection breaks after the head was written.
    w.home.connect(other);
    other.execute(
        QStringLiteral("create function cut() returns trigger language plpgsql as "
                       "$$ begin perform pg_terminate_backend(pg_backend_pid()); return new; end $$"));
    other.execute(
        QStringLiteral("create trigger cut before insert on TranSub for each row execute function cut()"));
    said = add(QStringLiteral("丁工地"));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains(QStringLiteral("与数据库服务器的连接断开了")) &&
                 said[0].contains(QStringLiteral("没有保存任何改动")),
             qPrintable(said[0]));
    QVERIFY(w.form.adding());
    QCOMPARE(w.form.text(9), QStringLiteral("丁工地"));
    QCOMPARE(count(other, QStringLiteral("select * from TranMain")), 3); // no head without its body
    other.execute(QStringLiteral("drop trigger cut on TranSub"));
    w.form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 00000004 保存成功!"));

    // Browsing after a restart works without a word.
    TestStore::server().stop();
    QVERIFY(TestStore::server().startAgain());
    QCOMPARE(w.search(TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("99999999")),
             4);
    QVERIFY(w.texts().isEmpty());
    QStringList sites;
    for (int i = 0; i < 4; ++i, w.form.clickToolbar(QStringLiteral("next")))
        sites << w.form.text(9);
    QCOMPARE(sites, (QStringList{QStringLiteral("甲工地"), QStringLiteral("乙工地"), QStringLiteral("丙工地"),
                                 QStringLiteral("丁工地")}));
    other.close();
    other.openServer(w.home.server());
    QCOMPARE(
        count(other, QStringLiteral("select m.SBNO from TranMain m where (select count(*) from TranSub s "
                                    "where s.SBNO = m.SBNO) = 1")),
        4);
}

QTEST_GUILESS_MAIN(tst_server_setup)
#include "tst_server_setup.moc"
