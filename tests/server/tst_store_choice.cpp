// 数据库配置 chooses the store the PC works on: a PostgreSQL server (set up
// as `vorlane --use-server` sets it up) and back to the PC's own store; what
// it refuses changes nothing; a server that fails at start is shown there to
// be mended.

#include "DatabaseSettingsDriver.h"
#include "GuiTest.h"
#include "TestHome.h"
#include "TestStore.h"
#include "app/gui/AppFlow.h"
#include "foundation/IniFile.h"
#include "foundation/LocalSecret.h"
#include "login/gui/DatabaseSettingsDialog.h"
#include "login/gui/LoginWindow.h"
#include "store/StoreSchema.h"
#include "store/StoreSetting.h"
#include "store/TicketValues.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

using namespace DatabaseSettingsDriver;

namespace {

// These captions are matched against the entries of the dialog's kind box by exact text, both in
// findText and in the compares, so a changed wording in the dialog has to be changed here too.
const QString embeddedKind = QStringLiteral("本机数据库");
const QString serverKind = QStringLiteral("PostgreSQL服务器");
const QString sqlServerKind = QStringLiteral("SQL Server (ODBC)");
const QString connected = QStringLiteral("数据连接成功！");

// Opens the list, moves to the entry and presses Enter.
void pickKind(QWidget *dialog, const QString &caption) {
    // A check that fails in here returns from this helper only: the slot that called it is marked
    // as failed but still runs its next lines.
    QComboBox *kinds = kindBox(dialog);
    const int index = kinds->findText(caption);
    QVERIFY2(index >= 0, qPrintable(caption));
    // The entry is taken through the open list. Moving the current index there only highlights it;
    // Return is what hands it to the box, and the last compare shows that it arrived. Both waits
    // are needed because the popup may open and close with a delay.
    kinds->showPopup();
    QAbstractItemView *list = kinds->view();
    QTRY_VERIFY(list->isVisible());
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(kinds->currentText(), caption);
}

void click(QWidget *window, const QString &name) {
    auto *button = child<QPushButton>(window, name);
    // Qt drops a mouse click on a disabled button without a word, so the state is checked first;
    // otherwise a later check would fail with no hint of the cause.
    QVERIFY2(button && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// What a person types in 服务器名 for the address.
QString serverName(const ServerAddress &a) {
    return a.host + QLatin1Char(':') + QString::number(a.port);
}

QStringList typedFor(const ServerAddress &a) {
    // The order is that of the four boxes: 0 server, 1 database, 2 user, 3 password. The tests
    // rely on it when they spoil one entry by its index or look at box 3 for the password.
    return {serverName(a), a.database, a.user, a.password};
}

QString storeKey(const QString &ini, const char *key) {
    // Reads the text just as it stands in the file, so a protected password comes back still
    // protected; StoreSetting::read is the way to the plain one.
    return IniFile::read(ini, StoreSetting::Section, QString::fromLatin1(key));
}

// The users the login window lists: which store it opened.
QStringList listedUsers(LoginWindow *login) {
    QStringList users;
    auto *list = child<QComboBox>(login, QStringLiteral("Combo1"));
    // Without a Combo1 the loop does not run and the list comes back empty, so the caller's
    // compare fails instead of the test crashing.
    for (int i = 0; list && i < list->count(); ++i)
        users << list->itemText(i);
    return users;
}

// What a server database holds: its tables, views and sequences (those of
// another schema named with it) and the rows in each.
QStringList tablesAndRows(const ServerAddress &a) {
    // The result is sorted lines such as "userinfo=1". Two results taken before and after an
    // action are equal when no table, view or sequence came or went and no row count changed; what
    // the rows contain is not compared.
    Connection conn(QStringLiteral("look"));
    conn.openServer(a);
    QStringList names;
    // The kinds r, v and S are tables, views and sequences. The backslash keeps the underscore
    // literal: as a wildcard it would also leave out a schema named "pgdata". Names outside the
    // current schema get their schema in front, as in "erp.orders", so that the count below finds
    // them.
    RowStream tables = conn.stream(QStringLiteral(
        "select case when n.nspname = current_schema() then c.relname else n.nspname || '.' || c.relname end "
        "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
        "where n.nspname not like 'pg\\_%' and n.nspname <> 'information_schema' and c.relkind in ('r', 'v', "
        "'S') "
        "order by 1"));
    // The names are read to the end of the stream before the counting starts, because the counts
    // run on the same connection.
    while (tables.next())
        names << tables.value(0).toString();
    QStringList seen;
    // The name goes in unquoted, which suits the lower-case names used here. PostgreSQL lets a
    // sequence be selected from like a table of one row, so invoice_no is listed as
    // "invoice_no=1".
    for (const QString &t : names)
        seen << t + QLatin1Char('=') +
                    conn.open(QStringLiteral("select count(*) as n from %1").arg(t))
                        .value(QStringLiteral("n"))
                        .toString();
    return seen;
}

void savePicture(QWidget *dialog, const QString &name) {
    QVERIFY(dialog->grab().save(QDir::current().filePath(name)));
}

} // namespace

// The slots with a _data partner run once for each row that partner adds, and a run builds its own
// home and asks for its own database, so no run needs what another left behind.
class tst_store_choice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void toAServerAndBack();
    void refusedChangesNothing_data();
    void refusedChangesNothing();
    void serverThatFailsAtStart_data();
    void serverThatFailsAtStart();
    void eachChoiceAsShown();
};

// Qt Test runs this once before the other slots, so a value of the variable inherited from the
// surroundings is gone before the first home is made.
void tst_store_choice::initTestCase() {
    // The homes use their own store file; the server is only what the dialog is given.
    qunsetenv("VORLANE_TEST_STORE");
    TestStore::server();
}

// A PC on its own store is set to an empty server database through the
// dialog, works there, and is set back to its own store.
void tst_store_choice::toAServerAndBack() {
    Session s;
    // There is no [STORE] section, only old SQL Server values under [LOGIN]. The PC therefore
    // starts on its own store, and the old values must still be there after the change to the
    // server.
    writeBytes(s.ini, "[LOGIN]\nLoginId=admin 系统管理员\nserver=old-sql\ndb=ERP\nuid=sa\npwd=older\n");
    // The flow starts before the rows are added: the second connection below inserts into UserInfo
    // and TranMain without making them, so the tables must exist by then.
    QVERIFY(s.flow.start());
    // The PC's own store knows a user and a ticket that the server does not.
    {
        // The block ends this connection before the dialog is opened. The user shows later which
        // store a login window is on; the ticket is the one the dialog has to mention.
        Connection own(QStringLiteral("own"));
        own.openSqliteFile(s.home.storeFile());
        own.execute(QStringLiteral("insert into UserInfo (UserId, UserName) values (?, ?)"),
                    {QStringLiteral("zhang"), QStringLiteral("张三")});
        own.execute(QStringLiteral("insert into TranMain (SBNO) values (?)"), {QStringLiteral("00000001")});
    }
    // A QPointer, because this window is deleted when the flow starts over on the other store; the
    // pointer then turns null, which is waited for further down.
    QPointer<LoginWindow> first = s.flow.loginWindow();
    const ServerAddress db = TestStore::emptyDatabase();

    QString kindAtOpen;
    // Starts as true, the opposite of what is expected, so the check after the dialog fails if the
    // dialog's part never ran.
    bool boxesAtOpen = true;
    ON_DIALOG(
        QStringLiteral("frmDBSet"), [&] { click(first, QStringLiteral("cmdLog(3)")); },
        [&](QWidget *dialog) {
            kindAtOpen = kindBox(dialog)->currentText();
            boxesAtOpen = child<QGroupBox>(dialog, QStringLiteral("Frame1"))->isEnabled();
            chooseKind(dialog, serverKind);
            // The old-sql values of [LOGIN] must not turn up as a suggestion for the PostgreSQL
            // server; its boxes start empty.
            QCOMPARE(boxes(dialog), (QStringList{QString(), QString(), QString(), QString()}));
            fill(dialog, typedFor(db));
            click(dialog, QStringLiteral("Command1(0)"));
        });
    QCOMPARE(kindAtOpen, embeddedKind);
    QVERIFY(!boxesAtOpen);

    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, connected);
    QCOMPARE(shown[0].title, QStringLiteral("数据连接"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Information);
    // The ticket of the PC's own store is not lost from sight.
    QVERIFY2(shown[1].text.startsWith(QStringLiteral("本机数据库中有 1 张送货单")),
             qPrintable(shown[1].text));
    QVERIFY(shown[1].text.contains(QStringLiteral("vorlane --copy-to-server")));

    // As `--use-server` leaves it: the tables made, the setting in [STORE], the password protected.
    QVERIFY(tablesAndRows(db).contains(QStringLiteral("userinfo=1")));
    // The count is exact, so a table left out or one too many fails the test, even though only
    // userinfo is looked at by name.
    QCOMPARE(tablesAndRows(db).size(),
             StoreSchema::tableNames().size() + TicketValues::DerivedTables().size());
    QCOMPARE(storeKey(s.ini, "kind"), QStringLiteral("postgresql"));
    QCOMPARE(storeKey(s.ini, "host"), db.host);
    QCOMPARE(storeKey(s.ini, "port"), QString::number(db.port));
    QCOMPARE(storeKey(s.ini, "database"), db.database);
    QCOMPARE(storeKey(s.ini, "user"), db.user);
    // Three sides of the password: it is stored in protected form, its plain text appears nowhere
    // in the file, and reading the setting gives the same password back.
    QVERIFY(storeKey(s.ini, "password").startsWith(QLatin1String("enc1:")));
    QVERIFY(!readBytes(s.ini).contains(db.password.toUtf8()));
    QCOMPARE(StoreSetting::read(s.ini).server.password, db.password);
    // The SQL Server settings are no part of it.
    QCOMPARE(IniFile::read(s.ini, QStringLiteral("LOGIN"), QStringLiteral("server")),
             QStringLiteral("old-sql"));

    // The login window started over on the server: its users, not the PC's.
    LoginWindow *second = s.flow.loginWindow();
    QVERIFY(second && second != first.data() && second->isVisible());
    QTRY_VERIFY(first.isNull());
    QCOMPARE(listedUsers(second), QStringList{QStringLiteral("admin 系统管理员")});

    // Opened again it shows the server in use, the password only as stars;
    // 本机数据库 is asked about, and 否 changes nothing.
    QStringList shownBoxes;
    QString passwordRead;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    const QByteArray onServer = readBytes(s.ini);
    // The question comes up inside the click on Command1(0), so its answer has to be queued before
    // the dialog is opened.
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    ON_DIALOG(
        QStringLiteral("frmDBSet"), [&] { click(second, QStringLiteral("cmdLog(3)")); },
        [&](QWidget *dialog) {
            kindAtOpen = kindBox(dialog)->currentText();
            shownBoxes = boxes(dialog);
            echo = box(dialog, 3)->echoMode();
            // Reads the box as a screen reader would; hiding the characters on the screen is not
            // enough if this way still gives the plain password.
            passwordRead = QAccessible::queryAccessibleInterface(box(dialog, 3))->text(QAccessible::Value);
            pickKind(dialog, embeddedKind);
            click(dialog, QStringLiteral("Command1(0)"));
            QVERIFY(dialog->isVisible());
            QCOMPARE(readBytes(s.ini), onServer);
            // Back on the server's entry, what it showed is still there.
            chooseKind(dialog, serverKind);
            QCOMPARE(boxes(dialog), shownBoxes);
            click(dialog, QStringLiteral("Command1(1)"));
        });
    QCOMPARE(kindAtOpen, serverKind);
    QCOMPARE(shownBoxes, typedFor(db));
    QCOMPARE(echo, QLineEdit::Password);
    QVERIFY2(!passwordRead.contains(db.password), qPrintable(passwordRead));
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Question);
    QCOMPARE(shown[0].title, QStringLiteral("数据库配置"));
    QVERIFY2(
        shown[0].text.startsWith(
            QStringLiteral("本电脑改回本机数据库 %1 吗？").arg(QDir::toNativeSeparators(s.home.storeFile()))),
        qPrintable(shown[0].text));
    // The same window as before: neither the refused question nor closing the dialog made the flow
    // start over.
    QCOMPARE(s.flow.loginWindow(), second);

    // 是: back to the PC's own store, as `--use-embedded` does.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    ON_DIALOG(
        QStringLiteral("frmDBSet"), [&] { click(second, QStringLiteral("cmdLog(3)")); },
        [&](QWidget *dialog) {
            chooseKind(dialog, embeddedKind);
            click(dialog, QStringLiteral("Command1(0)"));
        });
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Question);
    QCOMPARE(
        shown[1].text,
        QStringLiteral("本电脑今后使用本机数据库 %1。").arg(QDir::toNativeSeparators(s.home.storeFile())));
    QCOMPARE(storeKey(s.ini, "kind"), QStringLiteral("embedded"));
    // Going back also takes the server's address and password out of the setting, not just the
    // kind.
    QVERIFY(storeKey(s.ini, "host").isEmpty());
    QVERIFY(storeKey(s.ini, "password").isEmpty());
    LoginWindow *third = s.flow.loginWindow();
    QVERIFY(third && third != second && third->isVisible());
    // zhang exists only in the PC's own store, so the list shows that the store was kept, not made
    // anew, while the PC worked on the server.
    QCOMPARE(listedUsers(third),
             (QStringList{QStringLiteral("admin 系统管理员"), QStringLiteral("zhang 张三")}));
    // The server's database was left as it was.
    QVERIFY(tablesAndRows(db).contains(QStringLiteral("tranmain=0")));
}

void tst_store_choice::refusedChangesNothing_data() {
    // The name picks the branch that causes the trouble in the test. A name that matches no branch
    // there leaves the database and the entries good, so a new row needs a branch of its own.
    QTest::addColumn<QString>("fault");
    // The host, port and database are not known when the rows are made, so the texts hold marks
    // like <host> that the test replaces.
    QTest::addColumn<QString>("expected"); // the start of what the message says
    // Critical rows fail against the server or its database, and their message must also say that
    // nothing was changed; the others are faults in the typed text itself.
    QTest::addColumn<bool>("critical");    // else a warning
    QTest::newRow("wrong password") << "password"
                                    << QStringLiteral(
                                           "数据库服务器 <host>（端口 <port>）拒绝了用户“clerk”的密码")
                                    << true;
    QTest::newRow("server not reachable")
        << "unreachable" << QStringLiteral("无法连接数据库服务器 127.0.0.1（端口 1）") << true;
    QTest::newRow("no such database")
        << "no database" << QStringLiteral("数据库服务器 <host>（端口 <port>）上没有数据库“nodb”") << true;
    QTest::newRow("another program's database")
        << "other tables"
        << QStringLiteral(
               "数据库服务器上的数据库“<database>”中已有别的数据表（orders），不是本系统的数据库。")
        << true;
    // Another program's data anywhere the role can see: in a schema of its
    // own, a view, a sequence.
    QTest::newRow("a table in another schema")
        << "other schema"
        << QStringLiteral(
               "数据库服务器上的数据库“<database>”中已有别的数据表（erp.orders），不是本系统的数据库。")
        << true;
    QTest::newRow("a view in another schema")
        << "other view"
        << QStringLiteral("数据库服务器上的数据库“<database>”中已有别的数据表、视图或序列（视图 "
                          "reports.today），不是本系统的数据库。")
        << true;
    QTest::newRow("a sequence") << "sequence"
                                << QStringLiteral("数据库服务器上的数据库“<database>”中已有别的数据表、视图或"
                                                  "序列（序列 invoice_no），不是本系统的数据库。")
                                << true;
    QTest::newRow("port out of range")
        << "port" << QStringLiteral("服务器名“<host>:65536”中的端口“65536”不是 1 到 65535 之间的数。")
        << false;
    QTest::newRow("two servers") << "two hosts"
                                 << QStringLiteral("服务器名“<host>,<host>”不是服务器的名字或地址。")
                                 << false;
    QTest::newRow("server of blanks")
        << "blank server" << QStringLiteral("服务器名、数据库名、用户名不能为空！") << false;
    QTest::newRow("database empty") << "no database name"
                                    << QStringLiteral("服务器名、数据库名、用户名不能为空！") << false;
}

// Whatever stands in the way, the PC keeps its store and settings, the
// server's database is as it was, and the dialog keeps what was typed.
void tst_store_choice::refusedChangesNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    QFETCH(bool, critical);
    TestHome home;
    SeamRecorder seams;
    const QString ini = home.file(QStringLiteral("login.ini"));
    // Written with CR LF line ends on purpose of the byte compare below: a file saved again with
    // other line ends would count as changed.
    writeBytes(ini, "[LOGIN]\r\nLoginId=admin 系统管理员\r\n");
    const ServerAddress db = TestStore::emptyDatabase();
    {
        Connection owner(QStringLiteral("owner"));
        owner.openServer(db);
        if (fault == QLatin1String("other tables")) {
            owner.execute(QStringLiteral("create table orders (id integer, customer text)"));
            owner.execute(QStringLiteral("insert into orders values (1, 'x')"));
        } else if (fault == QLatin1String("other schema")) {
            owner.execute(QStringLiteral("create schema erp"));
            owner.execute(QStringLiteral("create table erp.orders (id integer, customer text)"));
            owner.execute(QStringLiteral("insert into erp.orders values (1, 'x')"));
        } else if (fault == QLatin1String("other view")) {
            owner.execute(QStringLiteral("create schema reports"));
            owner.execute(QStringLiteral("create view reports.today as select 1 as tickets"));
        } else if (fault == QLatin1String("sequence")) {
            owner.execute(QStringLiteral("create sequence invoice_no"));
        }
    }
    // Taken after the foreign tables, views or sequences are in place, so they belong to the
    // expected state: "orders=1" has to be there afterwards as well.
    const QStringList before = tablesAndRows(db);
    const QByteArray settingsBefore = readBytes(ini);

    // All four entries start out right and at most one is spoilt, so the message can be traced to
    // that one fault.
    QStringList typed = typedFor(db);
    if (fault == QLatin1String("password"))
        typed[3] = QStringLiteral("wrong");
    else if (fault == QLatin1String("unreachable"))
        typed[0] = QStringLiteral("127.0.0.1:1");
    else if (fault == QLatin1String("no database"))
        typed[1] = QStringLiteral("nodb");
    else if (fault == QLatin1String("port"))
        typed[0] = db.host + QStringLiteral(":65536");
    else if (fault == QLatin1String("two hosts"))
        typed[0] = db.host + QLatin1Char(',') + db.host;
    else if (fault == QLatin1String("blank server"))
        typed[0] = QStringLiteral("   ");
    else if (fault == QLatin1String("no database name"))
        typed[1].clear();

    DatabaseSettingsDialog dialog(testSkin());
    QSignalSpy saved(&dialog, &DatabaseSettingsDialog::settingsSaved);
    dialog.show();
    chooseKind(&dialog, serverKind);
    fill(&dialog, typed);
    click(&dialog, QStringLiteral("Command1(0)"));

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    // The replacing changes the string in place, so it works on a copy. It takes all occurrences,
    // which the row with two servers needs for "<host>,<host>".
    const QString lead = QString(expected)
                             .replace(QLatin1String("<host>"), db.host)
                             .replace(QLatin1String("<port>"), QString::number(db.port))
                             .replace(QLatin1String("<database>"), db.database);
    QVERIFY2(shown[0].text.startsWith(lead), qPrintable(shown[0].text));
    if (critical)
        QVERIFY2(shown[0].text.endsWith(QStringLiteral("\n\n数据库配置没有改变。")),
                 qPrintable(shown[0].text));
    QCOMPARE(shown[0].title, QStringLiteral("数据库配置"));
    QCOMPARE(shown[0].icon, critical ? MsgBox::Icon::Critical : MsgBox::Icon::Warning);
    QCOMPARE(readBytes(ini), settingsBefore);
    QCOMPARE(tablesAndRows(db), before);
    QCOMPARE(saved.size(), 0);
    if (fault == QLatin1String("other schema"))
        saveMessagePicture(shown[0], QStringLiteral("dbsettings-other-program-refused.png"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(kindBox(&dialog)->currentText(), serverKind);
    // The boxes must hold exactly what was typed, down to the three blanks of the blank server;
    // the dialog may not tidy the text when it refuses it.
    QCOMPARE(boxes(&dialog), typed);
}

void tst_store_choice::serverThatFailsAtStart_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");    // the start of the message at start
    QTest::addColumn<int>("shownServer"); // what the dialog shows: 0 the old address, 1 the right one
    QTest::addColumn<bool>("passwordShown");
    QTest::newRow("the server moved")
        << "moved" << QStringLiteral("无法连接数据库服务器 127.0.0.1（端口 1）") << 0 << true;
    QTest::newRow("its password changed")
        << "password" << QStringLiteral("数据库服务器 <host>（端口 <port>）拒绝了用户“clerk”的密码") << 1
        << true;
    QTest::newRow("the key of the password lost")
        << "key" << QStringLiteral("设置文件 <ini> 中 [STORE] 一节的数据库设置无法使用：保存的密码无法解密")
        << 1 << false;
}

// The server of the setting cannot be used at start: the message says why
// and offers the dialog, which shows that server; mended there, the login
// window comes on the server.
void tst_store_choice::serverThatFailsAtStart() {
    QFETCH(QString, fault);
    QFETCH(QString, said);
    QFETCH(int, shownServer);
    QFETCH(bool, passwordShown);
    Session s;
    const ServerAddress db = TestStore::preparedDatabase();
    // db stays the right address for mending and comparing; stored is the copy that is spoilt and
    // written as the setting.
    ServerAddress stored = db;
    if (fault == QLatin1String("moved")) {
        stored.host = QStringLiteral("127.0.0.1");
        stored.port = 1; // where the server was before it moved
    } else if (fault == QLatin1String("password")) {
        stored.password = QStringLiteral("an older password");
    }
    // The setting is written before the key file is removed, so its password is protected with a
    // key that is then gone. The other way round there would be no lost key to test.
    QVERIFY(StoreSetting::writeServer(s.ini, stored, nullptr));
    if (fault == QLatin1String("key"))
        QVERIFY(QFile::remove(LocalSecret::keyFilePath()));
    {
        Connection owner(QStringLiteral("owner"));
        owner.openServer(db);
        owner.execute(QStringLiteral("insert into UserInfo (UserId, UserName) values (?, ?)"),
                      {QStringLiteral("li"), QStringLiteral("李四")});
    }
    // Set before the start, to show at the end that the failed start and the mending did not
    // finish the flow.
    QSignalSpy finished(&s.flow, &AppFlow::finished);
    QVERIFY(!s.flow.start());
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("初始化设置"));
    const QString lead = QString(said)
                             .replace(QLatin1String("<host>"), db.host)
                             .replace(QLatin1String("<port>"), QString::number(db.port))
                             .replace(QLatin1String("<ini>"), s.ini);
    QVERIFY2(shown[0].text.startsWith(lead), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.endsWith(QStringLiteral("请在接下来的“数据库配置”中检查数据库服务器的设置后保存，"
                                                   "或改回本机数据库。")),
             qPrintable(shown[0].text));
    if (fault == QLatin1String("moved"))
        saveMessagePicture(shown[0], QStringLiteral("dbsettings-server-failed-at-start.png"));

    QPointer<QWidget> dialog = findTopLevel(QStringLiteral("frmDBSet"));
    QVERIFY(dialog);
    QTRY_VERIFY(!s.flow.loginWindow());
    QCOMPARE(kindBox(dialog)->currentText(), serverKind);
    // For "moved" the password shown is the right one, for "password" it is "an older password",
    // and for "key" the box is empty, since the stored one cannot be decrypted.
    QCOMPARE(boxes(dialog), (QStringList{shownServer ? serverName(db) : QStringLiteral("127.0.0.1:1"),
                                         db.database, db.user, passwordShown ? stored.password : QString()}));

    // The right address and password typed over what was there.
    fill(dialog, typedFor(db));
    click(dialog, QStringLiteral("Command1(0)"));
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, connected);
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(s.flow.loginWindow() && s.flow.loginWindow()->isVisible());
    // li was added on the server alone, so the list shows that the mended setting led to that
    // database.
    QCOMPARE(listedUsers(s.flow.loginWindow()),
             (QStringList{QStringLiteral("admin 系统管理员"), QStringLiteral("li 李四")}));
    QCOMPARE(StoreSetting::read(s.ini).server.url(), db.url());
    QCOMPARE(StoreSetting::read(s.ini).server.password, db.password);
    // The failed start must not have created the PC's own store as a way out.
    QVERIFY(!QFileInfo::exists(s.home.storeFile()));
    QCOMPARE(finished.size(), 0);
}

// The dialog with each choice, as the manual shows it.
void tst_store_choice::eachChoiceAsShown() {
    TestHome home;
    SeamRecorder seams;
    const QString ini = home.file(QStringLiteral("login.ini"));
    ServerAddress a;
    a.host = QStringLiteral("192.168.1.10");
    a.database = QStringLiteral("vorlane");
    a.user = QStringLiteral("vorlane");
    a.password = QStringLiteral("secret");
    // The SQL Server password is protected in the file, while the third choice below expects its
    // box to hold the plain "sa-password".
    writeBytes(ini, "[LOGIN]\nserver=erp-server\ndb=ERP\nuid=sa\npwd=" +
                        LocalSecret::protect(QStringLiteral("sa-password")).value().toUtf8() + "\n");

    const struct {
        QString kind;
        QString picture;
        QStringList boxes;
    } choices[] = {
        {embeddedKind,
         QStringLiteral("dbsettings-embedded.png"),
         {QString(), QString(), QString(), QString()}},
        {serverKind,
         QStringLiteral("dbsettings-postgresql.png"),
         {QStringLiteral("192.168.1.10"), QStringLiteral("vorlane"), QStringLiteral("vorlane"),
          QStringLiteral("secret")}},
        {sqlServerKind,
         QStringLiteral("dbsettings-sqlserver.png"),
         {QStringLiteral("erp-server"), QStringLiteral("ERP"), QStringLiteral("sa"),
          QStringLiteral("sa-password")}},
    };
    // On its own store the dialog opens on 本机数据库; on a server, on it.
    for (const bool onServer : {false, true}) {
        // The setting is written before the dialog of the second round is made, so that dialog
        // already opens on the server.
        if (onServer)
            QVERIFY(StoreSetting::writeServer(ini, a, nullptr));
        DatabaseSettingsDialog dialog(testSkin());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(kindBox(&dialog)->currentText(), onServer ? serverKind : embeddedKind);
        // The first round only checks which entry the dialog opens on; the walk through the
        // choices needs both the [STORE] and the [LOGIN] settings in the file.
        if (!onServer)
            continue;
        // The order matters a little: the PC's own store comes first and empties the boxes, so the
        // server's values in the next step must have been brought back by the change of kind.
        for (const auto &c : choices) {
            chooseKind(&dialog, c.kind);
            QCOMPARE(boxes(&dialog), c.boxes);
            QCOMPARE(child<QGroupBox>(&dialog, QStringLiteral("Frame1"))->isEnabled(),
                     c.kind != embeddedKind);
            savePicture(&dialog, c.picture);
        }
    }
    // Looking through the kinds must not bring up a message; nothing was saved here.
    QVERIFY(MsgBox::Test::shown().isEmpty());
}

VORLANE_GUI_TEST_MAIN(tst_store_choice)
#include "tst_store_choice.moc"
