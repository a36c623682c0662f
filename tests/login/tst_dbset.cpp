/*
 * Drives the database settings dialog with typed text and mouse clicks, then checks the recorded
 * message boxes, login.ini and the key file that protects the saved password. One PostgreSQL
 * server, started in initTestCase, serves the whole run, and a second loopback address stands for
 * a server that is not there. The dialog tests prepare files in a home of their own before the
 * dialog opens, since it fills its boxes from them. Two tests go through AppFlow to see the login
 * window come back or be replaced, and the last one calls the connection test directly. Recorded
 * messages must be taken before the next step is counted.
 */
#include "DatabaseSettingsDriver.h"
#include "GuiTest.h"
#include "PgServer.h"
#include "TestHome.h"
#include "app/gui/AppFlow.h"
#include "foundation/IniFile.h"
#include "foundation/LocalSecret.h"
#include "login/DbSettings.h"
#include "login/gui/DatabaseSettingsDialog.h"
#include "login/gui/LoginWindow.h"
#include "widgets/Twips.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DatabaseSettingsDriver;

namespace {

// The test server's superuser and database: what a person types to connect.
const QString dbUser = QStringLiteral("clerk");
// The blanks at both ends count: trimmed, this becomes p}w;d={x, which the server must refuse, so
// a dialog that trimmed the password would be caught.
const QString dbPassword = QStringLiteral(" p}w;d={x "); // blanks and ODBC symbols, taken as typed
const QString dbName = QStringLiteral("concrete");

// Expected when one of the first three boxes is empty; an empty password is not part of this rule.
// The tests also use this text to decide which title and icon to expect.
const QString emptyMessage = QStringLiteral("服务器名、数据库名、用户名不能为空！");
const QString failedMessage =
    QStringLiteral("无法连接SQL Server服务器，请检查服务器名、登录名、密码是否正确！");

// A settings file as an older version left it: CRLF, a comment, a plain password.
const QByteArray olderIni = "; 设置\r\n[LOGIN]\r\nLoginId=admin 系统管理员\r\nserver=old-server\r\n"
                            "db=ERP\r\nuid=sa\r\npwd=older plain\r\n";

// The third entry of the kind list, as layout() checks. Tests that use the four boxes choose it
// first, because a new home opens on the PC's own store.
const QString sqlServer = QStringLiteral("SQL Server (ODBC)");

// Button 0 is 保存 and button 1 is 返回; layout() checks these captions.
void click(QWidget *dialog, int button) {
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1(%1)").arg(button)), Qt::LeftButton);
}

// Gives the value as it stands in the [LOGIN] section. A protected password therefore comes back
// still in its enc1: form, and the caller has to unprotect it before comparing.
QString savedKey(const QString &ini, const char *key) {
    return IniFile::read(ini, QStringLiteral("LOGIN"), QString::fromLatin1(key));
}

// Some rows put a folder where the key file belongs. QFile::remove does not delete folders, so
// that case needs the recursive removal, or the next row would start with an unusable key.
void removeKeyFile() {
    const QString key = LocalSecret::keyFilePath();
    if (QFileInfo(key).isDir())
        QDir(key).removeRecursively();
    else
        QFile::remove(key);
}

// Opens a connection text as it is, to show what a value would do unquoted.
bool opensAsIs(const QString &text) {
    bool open = false;
    {
        // A connection name of its own keeps this probe apart from Qt's default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("asIs"));
        db.setDatabaseName(text);
        open = db.open();
        db.close();
    }
    // The block above has ended by now and destroyed db. Qt wants no handle left on a connection
    // when it is removed, and the name must be free again for the next row.
    QSqlDatabase::removeDatabase(QStringLiteral("asIs"));
    return open;
}

// One dialog in a fresh program home and its login.ini.
struct DialogCase {
    TestHome home;
    SeamRecorder seams;
    // Members are initialised in the order they are declared, so home has to stand above ini,
    // which asks it for the path.
    QString ini = home.file(QStringLiteral("login.ini"));
};

} // namespace

// The server and deadHost are set up once in initTestCase. Qt Test calls the _data functions after
// that, so their rows may already use pg.host() and deadHost.
class tst_dbset : public QObject {
    Q_OBJECT

    PgServer pg;
    QString deadHost; // a loopback address where nothing listens

private Q_SLOTS:
    void initTestCase();
    // Runs before each data row as well, so a key or a key folder left by one row cannot change
    // the outcome of the next.
    void init() { removeKeyFile(); }
    void cleanupTestCase() { pg.stop(); }

    void layout();
    void opensWithSavedValues_data();
    void opensWithSavedValues();
    void refusedOrFailedChangesNothing_data();
    void refusedOrFailedChangesNothing();
    void valuesCannotAddAttributes_data();
    void valuesCannotAddAttributes();
    void savesAndStartsLoginAnew();
    void settingsAfterFailedStart();
    void unsavableSettings_data();
    void unsavableSettings();
    void fileTurnsReadOnlyWhileSaving_data();
    void fileTurnsReadOnlyWhileSaving();
    void silentServerTimesOut();
};

void tst_dbset::initTestCase() {
    // QFAIL returns from this function, and a failed initTestCase makes Qt Test skip the test
    // functions, so none of them runs without a server.
    if (!pg.start(dbUser, dbPassword))
        QFAIL(qPrintable(QStringLiteral("the test PostgreSQL server could not be started: ") + pg.error()));
    // Only this database is added. The "unknown database" row counts on ERP not existing on the
    // server.
    if (!pg.run({QStringLiteral("create database ") + dbName}))
        QFAIL(qPrintable(pg.error()));
    // Draws again until the address differs from the server's own; otherwise the rows that must
    // fail to connect would reach the real server.
    do
        deadHost = PgServer::randomLoopbackAddress();
    while (deadHost == pg.host());
}

// Positions are written in twips, 1440 to the inch, and converted by Twips. At 96 dots per inch,
// 5280 by 3960 twips would be 352 by 264 pixels.
void tst_dbset::layout() {
    // Declared before the dialog so that it is destroyed after it: the home stays in place for as
    // long as the dialog lives.
    DialogCase c;
    DatabaseSettingsDialog dialog(testSkin());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("数据库配置"));
    QCOMPARE(dialog.size(), Twips::size(5280, 3960));
    // An equal minimum and maximum size keeps the window from being resized, which goes with the
    // missing minimise and maximise buttons below.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(dialog.font().family(), QStringLiteral("宋体"));
    // pointSizeF is needed for the half point; pointSize returns a whole number and could not tell
    // 10.5 from its neighbours.
    QCOMPARE(dialog.font().pointSizeF(), 10.5);

    auto *frame = child<QGroupBox>(&dialog, QStringLiteral("Frame1"));
    QVERIFY(frame && frame->title().isEmpty());
    QCOMPARE(frame->geometry(), Twips::rect(240, 600, 4815, 2415));
    // The kind of database above it, the PC's own store chosen in a new home.
    QComboBox *kinds = kindBox(&dialog);
    QVERIFY(kinds);
    QCOMPARE(kinds->accessibleName(), QStringLiteral("数据库种类"));
    QCOMPARE(child<QLabel>(&dialog, QStringLiteral("lblKind"))->text(), QStringLiteral("数据库种类"));
    QCOMPARE(kinds->geometry(), Twips::rect(1920, 150, 2295, 330));
    QStringList items;
    for (int i = 0; i < kinds->count(); ++i)
        items << kinds->itemText(i);
    QCOMPARE(items,
             (QStringList{QStringLiteral("本机数据库"), QStringLiteral("PostgreSQL服务器"), sqlServer}));
    QCOMPARE(kinds->currentText(), QStringLiteral("本机数据库"));
    // In Qt a disabled parent disables its children too, so this one check covers the four labels
    // and boxes inside the frame.
    QVERIFY(!frame->isEnabled());
    const QStringList captions{QStringLiteral("服务器名"), QStringLiteral("数据库名"),
                               QStringLiteral("用 户 名"), QStringLiteral("密    码")};
    // The index order is server, database, user, password. The string lists passed to fill() and
    // compared with boxes() follow the same order throughout.
    const int boxTops[] = {320, 720, 1200, 1680};
    for (int i = 0; i < 4; ++i) {
        auto *label = child<QLabel>(frame, QStringLiteral("Label1(%1)").arg(i));
        QLineEdit *text = box(frame, i);
        QVERIFY(label && text);
        QCOMPARE(label->text(), captions[i]);
        // The alignment is a set of flags that may also hold a vertical part, so the right-hand
        // flag is tested alone instead of comparing the whole value.
        QVERIFY(label->alignment() & Qt::AlignRight);
        QCOMPARE(text->geometry(), Twips::rect(1680, boxTops[i], 2295, 330));
        QCOMPARE(text->accessibleName(), captions[i]);
        // Box 3, the password, is the one that hides its text.
        QCOMPARE(text->echoMode(), i == 3 ? QLineEdit::Password : QLineEdit::Normal);
    }
    QCOMPARE(child<QLabel>(frame, QStringLiteral("Label1(2)"))->geometry(), Twips::rect(480, 1260, 975, 255));
    const QStringList buttons{QStringLiteral("保存"), QStringLiteral("返回")};
    for (int i = 0; i < 2; ++i) {
        auto *b = child<QPushButton>(&dialog, QStringLiteral("Command1(%1)").arg(i));
        QCOMPARE(b->text(), buttons[i]);
        QCOMPARE(b->accessibleName(), buttons[i]);
        QCOMPARE(b->geometry(), Twips::rect(i == 0 ? 1080 : 3000, 3360, 1215, 375));
    }
}

// The first column chooses how login.ini and the key file are prepared. An empty expected password
// means the box stays blank when the stored value cannot be opened, while the other three boxes
// are still filled.
void tst_dbset::opensWithSavedValues_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expectedPassword");
    QTest::newRow("no settings file") << "no file"
                                      << "";
    QTest::newRow("protected password") << "protected"
                                        << "Secret 1}";
    QTest::newRow("older plain password") << "plain"
                                          << "older plain";
    QTest::newRow("key file missing") << "key missing"
                                      << "";
    QTest::newRow("key file unreadable") << "key folder"
                                         << "";
    QTest::newRow("damaged protected password") << "damaged"
                                                << "";
}

void tst_dbset::opensWithSavedValues() {
    QFETCH(QString, stored);
    QFETCH(QString, expectedPassword);
    DialogCase c;
    if (stored != QLatin1String("no file")) {
        QString pwd = QStringLiteral("older plain");
        // Protecting the password also creates the key file, because init() has just removed it.
        // The rows about a missing or unreadable key depend on this value having been made with a
        // key that is then taken away.
        if (stored != QLatin1String("plain"))
            pwd = LocalSecret::protect(QStringLiteral("Secret 1}")).value();
        // Cuts the end of the protected text but leaves its enc1: start, so it still counts as
        // protected and must fail to open instead of being shown as a plain password.
        if (stored == QLatin1String("damaged"))
            pwd.chop(4);
        writeBytes(c.ini, "[LOGIN]\r\nserver=srv1\r\ndb=ERP\r\nuid=sa\r\npwd=" + pwd.toUtf8() + "\r\n");
    }
    // Must come after protect() above, which would otherwise make a new key. The "damaged" row
    // keeps its key, so there the failure comes from the value alone.
    if (stored == QLatin1String("key missing") || stored == QLatin1String("key folder"))
        removeKeyFile();
    // The key file has been removed just above; mkpath could not make a folder where a file still
    // stands.
    if (stored == QLatin1String("key folder"))
        QVERIFY(QDir().mkpath(LocalSecret::keyFilePath()));

    DatabaseSettingsDialog dialog(testSkin());
    dialog.show();
    chooseKind(&dialog, sqlServer);
    const QStringList expected = stored == QLatin1String("no file")
                                     ? QStringList{QString(), QString(), QString(), QString()}
                                     : QStringList{QStringLiteral("srv1"), QStringLiteral("ERP"),
                                                   QStringLiteral("sa"), expectedPassword};
    QCOMPARE(boxes(&dialog), expected);
    // A password that cannot be opened is passed over quietly: the person finds an empty box, not
    // a warning.
    QVERIFY(MsgBox::Test::shown().isEmpty());
    // Opening the dialog must not create login.ini, nor, in the folder row below, replace what
    // stands at the key path.
    QCOMPARE(QFileInfo::exists(c.ini), stored != QLatin1String("no file"));
    if (stored == QLatin1String("key folder"))
        QVERIFY(QFileInfo(LocalSecret::keyFilePath()).isDir());
}

void tst_dbset::refusedOrFailedChangesNothing_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message");
    const QString host = pg.host();
    QTest::newRow("server empty") << QStringList{"", dbName, dbUser, dbPassword} << emptyMessage;
    QTest::newRow("database empty") << QStringList{host, "", dbUser, dbPassword} << emptyMessage;
    QTest::newRow("user empty") << QStringList{host, dbName, "", dbPassword} << emptyMessage;
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << emptyMessage;
    // Three blanks get past the check for empty boxes, so the expected answer is the connection
    // failure and not the message about empty names.
    QTest::newRow("server of blanks passes, then is empty")
        << QStringList{"   ", dbName, dbUser, dbPassword} << failedMessage;
    QTest::newRow("wrong password") << QStringList{host, dbName, dbUser, "p}w;d={x"} << failedMessage;
    QTest::newRow("password taken untrimmed")
        << QStringList{host, dbName, dbUser, dbPassword.trimmed()} << failedMessage;
    QTest::newRow("unknown user") << QStringList{host, dbName, "sa", dbPassword} << failedMessage;
    QTest::newRow("unknown database") << QStringList{host, "ERP", dbUser, dbPassword} << failedMessage;
    QTest::newRow("nothing listening") << QStringList{deadHost, dbName, dbUser, dbPassword} << failedMessage;
}

void tst_dbset::refusedOrFailedChangesNothing() {
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    DialogCase c;
    // The older file holds comments, CRLF line ends and a plain password, so a careless rewrite
    // would show up in the byte comparison below.
    writeBytes(c.ini, olderIni);
    DatabaseSettingsDialog dialog(testSkin());
    dialog.show();
    chooseKind(&dialog, sqlServer);
    // The plain password is shown as it is. Having old values in the boxes first also makes sure
    // that the last comparison sees the typed ones.
    QCOMPARE(boxes(&dialog), (QStringList{"old-server", "ERP", "sa", "older plain"}));
    fill(&dialog, typed);
    click(&dialog, 0);

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    // A refused entry is a warning under the dialog's own title, while a failed connection is a
    // critical message under the program's title.
    if (message == emptyMessage) {
        QCOMPARE(shown[0].title, QStringLiteral("数据库配置"));
        QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    } else {
        QCOMPARE(shown[0].title, QStringLiteral("Ombrel软件"));
        QCOMPARE(shown[0].icon, MsgBox::Icon::Critical);
    }
    QCOMPARE(readBytes(c.ini), olderIni);
    // init() removed the key and the old password is plain, so a key found here would mean that
    // the new password was protected before the connection had succeeded.
    QVERIFY(!QFileInfo::exists(LocalSecret::keyFilePath()));
    QVERIFY(dialog.isVisible());
    // The typed text stays in the boxes, ready to be corrected and tried again.
    QCOMPARE(boxes(&dialog), typed);
}

void tst_dbset::valuesCannotAddAttributes_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("asIs"); // the same values put into the text without quotes
    const QString host = pg.host();
    // Braces around the value and a doubled closing brace keep it whole: the password becomes
    // pwd={ p}}w;d={x }. The copy is needed because replace() changes the string it is called on.
    const QString pwd = QStringLiteral("pwd={") +
                        QString(dbPassword).replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
    // In the server row this gives server=<deadHost>;server=<host>, two attributes where the
    // person filled in one box.
    const QString inject = QStringLiteral(";server=") + host;
    QTest::newRow("in the server") << QStringList{deadHost + inject, dbName, dbUser, dbPassword}
                                   << QStringLiteral("Driver={sql server};server=%1%2;uid=%3;%4;database=%5")
                                          .arg(deadHost, inject, dbUser, pwd, dbName);
    QTest::newRow("in the user") << QStringList{deadHost, dbName, dbUser + inject, dbPassword}
                                 << QStringLiteral("Driver={sql server};server=%1;uid=%2%3;%4;database=%5")
                                        .arg(deadHost, dbUser, inject, pwd, dbName);
    QTest::newRow("in the database") << QStringList{deadHost, dbName + inject, dbUser, dbPassword}
                                     << QStringLiteral(
                                            "Driver={sql server};server=%1;uid=%2;%3;database=%4%5")
                                            .arg(deadHost, dbUser, pwd, dbName, inject);
}

// Each row hides a second server attribute in a box. Put into the text as it
// is, it would win over the server box and connect; kept inside its value it
// names no server that exists.
void tst_dbset::valuesCannotAddAttributes() {
    QFETCH(QStringList, typed);
    QFETCH(QString, asIs);
    // The control for this test. If the driver ignored the second server attribute, the failure
    // checked below would happen with or without quoting and would prove nothing.
    QVERIFY2(opensAsIs(asIs), "the row must connect when its values are not kept whole");

    DialogCase c;
    DatabaseSettingsDialog dialog(testSkin());
    dialog.show();
    chooseKind(&dialog, sqlServer);
    fill(&dialog, typed);
    click(&dialog, 0);
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, failedMessage);
    // The home started without a settings file, so one found here could only come from a save.
    QVERIFY(!QFileInfo::exists(c.ini));
    QVERIFY(dialog.isVisible());
}

// Follows a save through the running program: the login window opens the dialog, the dialog tests
// and saves, and the flow then puts a new login window in place of the old one.
void tst_dbset::savesAndStartsLoginAnew() {
    Session s;
    const QString ini = s.home.file(QStringLiteral("login.ini"));
    writeBytes(ini, "[LOGIN]\nLoginId=admin 系统管理员\n");
    QVERIFY(s.flow.start());
    // A QPointer turns null when its window is deleted, which lets the test wait for the old
    // window to go.
    QPointer<LoginWindow> first = s.flow.loginWindow();

    // Filled in while the dialog is open and compared after it has closed. A failed QCOMPARE
    // inside the handler would return before the click that closes the modal dialog.
    QStringList shownAtOpen;
    QString wasModal, kindAtOpen;
    ON_DIALOG(
        QStringLiteral("frmDBSet"),
        [&] { QTest::mouseClick(child<QPushButton>(first, QStringLiteral("cmdLog(3)")), Qt::LeftButton); },
        [&](QWidget *dialog) {
            kindAtOpen = kindBox(dialog)->currentText();
            chooseKind(dialog, sqlServer);
            shownAtOpen = boxes(dialog);
            wasModal = dialog->isModal() ? QStringLiteral("modal") : QStringLiteral("not modal");
            // Blanks are typed around the first three values to see them trimmed; the blanks in
            // the password belong to it and must survive.
            fill(dialog, {QStringLiteral("  ") + pg.host() + QStringLiteral(" "),
                          QStringLiteral(" concrete "), QStringLiteral(" clerk "), dbPassword});
            click(dialog, 0);
        });
    QCOMPARE(wasModal, QStringLiteral("modal"));
    QCOMPARE(kindAtOpen, QStringLiteral("本机数据库"));
    QCOMPARE(shownAtOpen, (QStringList{QString(), QString(), QString(), QString()}));

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // Exactly one message: a failed save would have added a second one after the success.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("数据连接成功！"));
    QCOMPARE(shown[0].title, QStringLiteral("数据连接"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Information);

    // Saved trimmed, the password as typed and protected; the rest kept.
    QCOMPARE(savedKey(ini, "server"), pg.host());
    QCOMPARE(savedKey(ini, "db"), dbName);
    QCOMPARE(savedKey(ini, "uid"), dbUser);
    QCOMPARE(savedKey(ini, "LoginId"), QStringLiteral("admin 系统管理员"));
    const QString pwd = savedKey(ini, "pwd");
    QVERIFY2(pwd.startsWith(QLatin1String("enc1:")) && !pwd.contains(QLatin1String("p}w")), qPrintable(pwd));
    // Searches the whole file, so a plain copy of the password under another key or in a comment
    // would be found as well.
    QVERIFY(!readBytes(ini).contains("p}w"));
    // Only tested and kept: the PC still works on its own store.
    QVERIFY(!readBytes(ini).contains("[STORE]"));
    QCOMPARE(LocalSecret::unprotect(pwd), std::optional<QString>(dbPassword));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(LocalSecret::keyFilePath()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions. Owner-only access matters
    // because this key opens the saved password.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));

    // The dialog closed and the login window started anew, loading again.
    QVERIFY(!findTopLevel(QStringLiteral("frmDBSet")));
    LoginWindow *second = s.flow.loginWindow();
    QVERIFY(second && second != first.data() && second->isVisible());
    // The old window may be deleted only once events are processed, so this waits instead of
    // checking at once.
    QTRY_VERIFY(first.isNull());
    auto *userBox = child<QComboBox>(second, QStringLiteral("Combo1"));
    QCOMPARE(userBox->count(), 1);
    QCOMPARE(userBox->currentText(), QStringLiteral("admin 系统管理员"));

    // Opened again, the dialog shows what was saved; 返回 changes nothing.
    const QByteArray saved = readBytes(ini);
    ON_DIALOG(
        QStringLiteral("frmDBSet"),
        [&] { QTest::mouseClick(child<QPushButton>(second, QStringLiteral("cmdLog(3)")), Qt::LeftButton); },
        [&](QWidget *dialog) {
            kindAtOpen = kindBox(dialog)->currentText();
            chooseKind(dialog, sqlServer);
            shownAtOpen = boxes(dialog);
            // An edit to be thrown away. Without a changed box, the file comparison below could
            // not tell closing from saving.
            box(dialog, 0)->clear();
            click(dialog, 1);
            QVERIFY(!dialog->isVisible()); // 返回 closed it
        });
    QCOMPARE(kindAtOpen, QStringLiteral("本机数据库"));
    QCOMPARE(shownAtOpen, (QStringList{pg.host(), dbName, dbUser, dbPassword}));
    QVERIFY(MsgBox::Test::shown().isEmpty());
    QCOMPARE(readBytes(ini), saved);
    // After 返回 the same login window stays; only a save starts a new one.
    QCOMPARE(s.flow.loginWindow(), second);
    QVERIFY(second->isVisible());
}

// A store file that cannot be read makes the start fail. The flow reports it and then offers the
// settings dialog by itself, and a later save tries the start again.
void tst_dbset::settingsAfterFailedStart() {
    Session s;
    writeBytes(s.home.storeFile(), "not a data store at all, but a stray text file of some length");
    QSignalSpy finished(&s.flow, &AppFlow::finished);
    QVERIFY(!s.flow.start());
    // value(0) gives an empty record when nothing was shown, so the comparison fails cleanly
    // instead of reading past the list.
    QCOMPARE(MsgBox::Test::takeShown().value(0).title, QStringLiteral("初始化设置"));
    QPointer<QWidget> dialog = findTopLevel(QStringLiteral("frmDBSet"));
    QVERIFY(dialog);
    QVERIFY(!dialog->isModal()); // shown without waiting
    QTRY_VERIFY(!s.flow.loginWindow());

    // Saved while the store still cannot be opened: the same way once more.
    chooseKind(dialog, sqlServer);
    fill(dialog, {pg.host(), dbName, dbUser, dbPassword});
    click(dialog, 0);
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // The connection test succeeds first, then the repeated start reports the same unreadable
    // store.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("数据连接成功！"));
    QCOMPARE(shown[1].title, QStringLiteral("初始化设置"));
    // The first dialog must be gone before the next search, or findTopLevel could return the old
    // one in place of its successor.
    QTRY_VERIFY(dialog.isNull());
    dialog = findTopLevel(QStringLiteral("frmDBSet"));
    QVERIFY(dialog);
    chooseKind(dialog, sqlServer);
    QCOMPARE(boxes(dialog), (QStringList{pg.host(), dbName, dbUser, dbPassword}));

    // Once the store opens, a successful test brings the login window.
    QVERIFY(QFile::remove(s.home.storeFile()));
    // The unreadable file no longer stands in the way. The boxes already hold the saved values, so
    // nothing has to be typed again.
    click(dialog, 0);
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("数据连接成功！"));
    QVERIFY(s.flow.loginWindow() && s.flow.loginWindow()->isVisible());
    QCOMPARE(child<QComboBox>(s.flow.loginWindow(), QStringLiteral("Combo1"))->count(), 1);
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(!findTopLevel(QStringLiteral("frmDBSet")));
    // The flow must not report its end while it passes from one window to the next, although at
    // times no login window exists.
    QCOMPARE(finished.size(), 0);
}

void tst_dbset::unsavableSettings_data() {
    QTest::addColumn<bool>("readOnlyFile");
    QTest::newRow("key file unusable") << false;
    QTest::newRow("settings file read-only") << true;
}

// The test connected, but the settings cannot be kept: the person is told so
// and nothing is written, least of all a plain password.
void tst_dbset::unsavableSettings() {
    QFETCH(bool, readOnlyFile);
    DialogCase c;
    writeBytes(c.ini, olderIni);
    // Each row blocks one file. With login.ini read-only the key path stays usable; with a folder
    // at the key path login.ini stays writable.
    if (readOnlyFile)
        QVERIFY(QFile::setPermissions(c.ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    else
        QVERIFY(QDir().mkpath(LocalSecret::keyFilePath()));
    DatabaseSettingsDialog dialog(testSkin());
    dialog.show();
    chooseKind(&dialog, sqlServer);
    fill(&dialog, {pg.host(), dbName, dbUser, dbPassword});
    click(&dialog, 0);

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("数据连接成功！"));
    QVERIFY2(shown[1].text.startsWith(QStringLiteral("无法保存数据库配置：\n")), qPrintable(shown[1].text));
    // The message has to name the file that stands in the way, which differs between the two rows.
    QVERIFY2(shown[1].text.contains(readOnlyFile ? c.ini : LocalSecret::keyFilePath()),
             qPrintable(shown[1].text));
    QCOMPARE(shown[1].title, QStringLiteral("数据库配置"));
    QCOMPARE(shown[1].icon, MsgBox::Icon::Warning);
    QCOMPARE(readBytes(c.ini), olderIni);
    QVERIFY(dialog.isVisible());
    // The dialog must not report acceptance, which would tell its caller that the settings were
    // saved.
    QVERIFY(dialog.result() != QDialog::Accepted);
}

void tst_dbset::fileTurnsReadOnlyWhileSaving_data() {
    QTest::addColumn<int>("turnsReadOnlyAt"); // before this replacement of the file
    QTest::newRow("before the first write") << 1;
    QTest::newRow("after the first write") << 2;
}

// The settings file becomes unwritable part way through a save: the four keys
// are all new or all as they were, never a new server with the old password.
void tst_dbset::fileTurnsReadOnlyWhileSaving() {
    QFETCH(int, turnsReadOnlyAt);
    DialogCase c;
    writeBytes(c.ini, olderIni);
    int replacements = 0;
    // The hook is told which file is about to be replaced, and only login.ini is counted. With
    // turnsReadOnlyAt at 2, the first replacement raises the count to 1 and goes through, and the
    // second one finds the file read-only.
    IniFile::Test::setBeforeReplace([&](const QString &file) {
        if (file == c.ini && ++replacements == turnsReadOnlyAt)
            QFile::setPermissions(c.ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    });
    DatabaseSettingsDialog dialog(testSkin());
    dialog.show();
    chooseKind(&dialog, sqlServer);
    fill(&dialog, {pg.host(), dbName, dbUser, dbPassword});
    click(&dialog, 0);
    // Taken out before any check can return early: the hook holds references to c and
    // replacements, which end with this function.
    IniFile::Test::setBeforeReplace({});

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.value(0).text, QStringLiteral("数据连接成功！"));
    // A password that cannot be opened becomes "?", which matches neither the old nor the new one,
    // so it cannot pass for either outcome.
    const QStringList keys{savedKey(c.ini, "server"), savedKey(c.ini, "db"), savedKey(c.ini, "uid"),
                           LocalSecret::unprotect(savedKey(c.ini, "pwd")).value_or(QStringLiteral("?"))};
    // The second row allows two endings. If saving replaces the file once, the count never reaches
    // 2 and the save succeeds; if it replaces it again and fails, everything must be back as it
    // was.
    if (turnsReadOnlyAt == 1 || shown.size() > 1) {
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].text.startsWith(QStringLiteral("无法保存数据库配置：\n")),
                 qPrintable(shown[1].text));
        QCOMPARE(keys, (QStringList{QStringLiteral("old-server"), QStringLiteral("ERP"), QStringLiteral("sa"),
                                    QStringLiteral("older plain")}));
        QCOMPARE(readBytes(c.ini), olderIni);
        QVERIFY(dialog.isVisible());
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(keys, (QStringList{pg.host(), dbName, dbUser, dbPassword}));
        QCOMPARE(savedKey(c.ini, "LoginId"), QStringLiteral("admin 系统管理员"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

// A server that takes the connection but never answers: the test gives up
// after its login timeout instead of freezing the dialog.
void tst_dbset::silentServerTimesOut() {
    QString silentHost;
    do
        silentHost = PgServer::randomLoopbackAddress();
    while (silentHost == pg.host() || silentHost == deadHost);
    // Nothing ever calls accept(). The kernel completes connections to a listening socket by
    // itself, so the client connects and then waits for an answer that does not come.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // PostgreSQL's usual port; the values passed below name no other.
    addr.sin_port = htons(5432);
    ::inet_pton(AF_INET, silentHost.toLatin1().constData(), &addr.sin_addr);
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0);

    QElapsedTimer clock;
    clock.start();
    const bool connected = DbSettings::CanConnect({silentHost, dbName, dbUser, dbPassword}, 2);
    const qint64 ms = clock.elapsed();
    ::close(fd);
    QVERIFY(!connected);
    // The limit passed above is 2 seconds. Less than 1500 ms would mean the connection was refused
    // at once and no timeout was tested; the upper bound leaves room for a slow machine.
    QVERIFY2(ms >= 1500 && ms < 6000, qPrintable(QStringLiteral("gave up after %1 ms").arg(ms)));
}

VORLANE_GUI_TEST_MAIN(tst_dbset)
#include "tst_dbset.moc"
