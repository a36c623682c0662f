/*
 * Drives the login window as a user would, through typed text, key presses and mouse clicks, and
 * checks what appears on screen, in login.ini and in the stored password. A test that needs the
 * program creates a Session, which owns a temporary home and the running AppFlow. Data can be put
 * into the home first. Then start() brings up the login window, type() fills it and a button click
 * sends it off. Message boxes are recorded instead of answered, so tests read them back through
 * MsgBox::Test. Calling start() again in the same Session shows what one run leaves for the next.
 */
#include "GuiTest.h"
#include "TestHome.h"
#include "app/gui/AppFlow.h"
#include "app/gui/MainWindow.h"
#include "foundation/IniFile.h"
#include "foundation/Passwords.h"
#include "foundation/ProductSettings.h"
#include "login/gui/LoginWindow.h"
#include "widgets/Twips.h"

#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// The form of a list entry is the user code, a blank and the user's name. Tests use this text both
// to pick the administrator from the list and to type the same entry by hand.
const QString adminEntry = QStringLiteral("admin 系统管理员");

// One start of the program in a fresh home.
struct Session {
    // Members are destroyed in reverse order, so flow, declared last, goes before seams and home.
    // Keep that order, or the program would outlive the directory it works in.
    TestHome home;
    SeamRecorder seams;

    ~Session() {
        // The flow may be unset if a test fails before start(), hence the null checks. The windows
        // are taken down while the flow still exists, because it is the flow that is asked for
        // them.
        if (flow && flow->mainWindow())
            flow->mainWindow()->close();
        if (flow && flow->loginWindow())
            delete flow->loginWindow();
    }

    // Starts the program anew in the same home (the previous main window closed).
    bool start() {
        if (flow && flow->mainWindow())
            flow->mainWindow()->close();
        // The new AppFlow is built before the assignment destroys the old one, so for a moment
        // both exist. That is why the old main window is closed first.
        flow = std::make_unique<AppFlow>(testStore(), testUser(), testWindows(), testSkin());
        return flow->start();
    }

    // Needs a flow, so start() must have run. The pointer is null once the window is gone, for
    // example after a successful login, so the box and button helpers below must not be used then.
    LoginWindow *login() const { return flow->loginWindow(); }
    QComboBox *userBox() const { return child<QComboBox>(login(), QStringLiteral("Combo1")); }
    QLineEdit *passwordBox() const { return child<QLineEdit>(login(), QStringLiteral("Text1(2)")); }
    QPushButton *button(int i) const {
        return child<QPushButton>(login(), QStringLiteral("cmdLog(%1)").arg(i));
    }

    // Both boxes are emptied first, so a second call in the same session replaces the earlier
    // entry. An empty password simply leaves its box empty.
    void type(const QString &user, const QString &password) {
        userBox()->lineEdit()->clear();
        typeText(userBox()->lineEdit(), user);
        passwordBox()->clear();
        typeText(passwordBox(), password);
    }

    bool loggedIn() const { return flow->mainWindow() && flow->mainWindow()->isVisible(); }
    // Reads the file in the home, not the window, so it also works after login has destroyed the
    // login window.
    QString rememberedEntry() const {
        return IniFile::read(home.file(QStringLiteral("login.ini")), QStringLiteral("LOGIN"),
                             QStringLiteral("LoginId"));
    }

    // Set by start(), except where a test must connect to the flow before it starts and builds it
    // directly.
    std::unique_ptr<AppFlow> flow;
};

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data supplies the rows for
// the slot of the same name without that ending, which then runs once per row, with a new Session
// where it uses one.
class tst_login : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartAndLogin();
    void typedCodeIsRememberedAsTyped();
    void refusals_data();
    void refusals();
    void typedUserCodeIsNotCompleted();
    void enterKeyLogsIn();
    void storedPasswordForms_data();
    void storedPasswordForms();
    void unusualUserCodes_data();
    void unusualUserCodes();
    void settingsFileProblems_data();
    void settingsFileProblems();
    void overlongEntries();
    void unusableStoreShowsDatabaseSettings();
    void otherButtonsAndLinks();
    void layoutFontsAndAccessibility();
    void qtTextsAreChinese();
    void passwordChangeFromLoginWindow();
};

void tst_login::firstStartAndLogin() {
    Session s;
    QVERIFY(s.start());
    QVERIFY(s.login()->isVisible());
    QCOMPARE(s.login()->windowTitle(), QStringLiteral("登录系统"));
    QCOMPARE(s.userBox()->currentText(), QString()); // no login.ini yet
    QCOMPARE(s.userBox()->count(), 1);
    QCOMPARE(s.userBox()->itemText(0), adminEntry);
    QCOMPARE(child<QLabel>(s.login(), QStringLiteral("lbl(2)"))->text(),
             QStringLiteral("初始密码:") + ProductSettings::initialPassword());

    // Picking from the list puts the full entry, code and name, into the box. That full text is
    // what must be remembered, in contrast to the bare code in typedCodeIsRememberedAsTyped.
    s.userBox()->setCurrentIndex(0); // picked from the list
    typeText(s.passwordBox(), ProductSettings::initialPassword());
    // The window is destroyed after a successful login. QPointer turns null when that happens,
    // while a plain pointer would dangle.
    QPointer<LoginWindow> login = s.login();
    QTest::mouseClick(s.button(0), Qt::LeftButton);

    QCOMPARE(MsgBox::Test::shown().size(), 0);
    QVERIFY(s.loggedIn());
    QCOMPARE(testUser().userId, QStringLiteral("admin"));
    // The deletion may come only with a later turn of the event loop, so this waits for it instead
    // of checking once.
    QTRY_VERIFY(login.isNull());
    QCOMPARE(s.rememberedEntry(), adminEntry);

    // The next start shows the same entry.
    QVERIFY(s.start());
    QCOMPARE(s.userBox()->currentText(), adminEntry);
    QVERIFY(s.passwordBox()->text().isEmpty());
}

void tst_login::typedCodeIsRememberedAsTyped() {
    Session s;
    QVERIFY(s.start());
    s.type(QStringLiteral("admin"), ProductSettings::initialPassword());
    QTest::mouseClick(s.button(0), Qt::LeftButton);
    QVERIFY(s.loggedIn());
    // The code is not expanded to the full list entry: "admin" is stored as "admin", and the next
    // start shows just that.
    QCOMPARE(s.rememberedEntry(), QStringLiteral("admin"));

    QVERIFY(s.start());
    QCOMPARE(s.userBox()->currentText(), QStringLiteral("admin"));
}

void tst_login::refusals_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // True where the user is not found, so only the name needs correcting. False where the user
    // exists but the password fails: the box is then emptied and gets the focus.
    QTest::addColumn<bool>("passwordKept");
    QTest::newRow("wrong password") << adminEntry << QStringLiteral("999") << QStringLiteral("密码错误")
                                    << false;
    QTest::newRow("empty password") << adminEntry << QString() << QStringLiteral("密码错误") << false;
    QTest::newRow("unknown user") << QStringLiteral("nobody") << QStringLiteral("888")
                                  << QStringLiteral("无此用户") << true;
    // User codes are matched with regard to case, so "ADMIN" is a different and unknown user.
    QTest::newRow("code case differs")
        << QStringLiteral("ADMIN") << QStringLiteral("888") << QStringLiteral("无此用户") << true;
    QTest::newRow("empty user box") << QString() << QStringLiteral("888") << QStringLiteral("无此用户")
                                    << true;
    // The blank is not trimmed away. It separates code from name, so an entry that begins with one
    // does not lead to admin.
    QTest::newRow("leading blank") << QStringLiteral(" admin") << QStringLiteral("888")
                                   << QStringLiteral("无此用户") << true;
}

void tst_login::refusals() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(bool, passwordKept);
    Session s;
    QVERIFY(s.start());
    s.type(user, password);
    QTest::mouseClick(s.button(0), Qt::LeftButton);

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    QCOMPARE(shown[0].title, QStringLiteral("用户登录"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY(!s.loggedIn());
    QVERIFY(s.login()->isVisible());
    // The user object comes from outside the Session, so this also requires that no login from an
    // earlier test is left in it.
    QVERIFY(testUser().userId.isEmpty());
    QCOMPARE(s.userBox()->currentText(), user);
    QCOMPARE(s.passwordBox()->text(), passwordKept ? password : QString());
    // focusWidget() names the child that has the focus within its window, so the check does not
    // depend on the window being the active one on the desktop.
    if (!passwordKept)
        QCOMPARE(s.login()->focusWidget(), s.passwordBox());
    // The file is written only by a login that succeeds. A refused name must not be offered at the
    // next start.
    QVERIFY(!QFileInfo::exists(s.home.file(QStringLiteral("login.ini"))));
}

void tst_login::typedUserCodeIsNotCompleted() {
    Session s;
    QVERIFY(s.start());
    s.userBox()->lineEdit()->clear();
    s.userBox()->lineEdit()->setFocus();
    // The keys go to the box one by one, because completion reacts to typing and not to text set
    // by the program. An editable QComboBox by default completes inline, which would turn "ad"
    // into the administrator's entry.
    QTest::keyClicks(s.userBox(), QStringLiteral("ad"));
    QCOMPARE(s.userBox()->currentText(), QStringLiteral("ad"));
    // Leaving the box is a second moment at which the text could be replaced by a list entry, so
    // the Tab comes before the login.
    QTest::keyClick(s.userBox(), Qt::Key_Tab);
    typeText(s.passwordBox(), ProductSettings::initialPassword());
    QTest::mouseClick(s.button(0), Qt::LeftButton);
    // "ad" is nobody, though the administrator's code begins so.
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("无此用户"));
    QVERIFY(!s.loggedIn());
    QCOMPARE(s.userBox()->currentText(), QStringLiteral("ad"));
}

void tst_login::enterKeyLogsIn() {
    Session s;
    QVERIFY(s.start());
    s.type(QStringLiteral("admin"), ProductSettings::initialPassword());
    // Return in the password box must do the same as a click on button 0.
    QTest::keyClick(s.passwordBox(), Qt::Key_Return);
    QVERIFY(s.loggedIn());
}

void tst_login::storedPasswordForms_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("in");
    // Null means that no password was ever set. It differs from an empty password, and nothing
    // that is typed may match it.
    const QVariant null;
    const QVariant legacyEmpty = Passwords::Scramble(QString(), Passwords::ScrambleSeed); // "1"
    const QVariant legacyAbc = Passwords::Scramble(QStringLiteral("abc"), Passwords::ScrambleSeed);
    QTest::newRow("null, empty typed") << null << QString() << false;
    // "1" is the older form of an empty password, so this row makes sure that a missing password
    // is not treated as that form.
    QTest::newRow("null, 1 typed") << null << QStringLiteral("1") << false;
    QTest::newRow("older empty password") << legacyEmpty << QString() << true;
    // The stored text itself is not the password. Typing "1" against a stored "1" would succeed if
    // the two were compared without scrambling the typed text.
    QTest::newRow("older empty password, 1 typed") << legacyEmpty << QStringLiteral("1") << false;
    QTest::newRow("older abc") << legacyAbc << QStringLiteral("abc") << true;
    QTest::newRow("older abc, case differs") << legacyAbc << QStringLiteral("ABC") << false;
    QTest::newRow("hash of empty text") << QVariant(Passwords::hash(QString())) << QString() << true;
    QTest::newRow("hash, wrong") << QVariant(Passwords::hash(QStringLiteral("x"))) << QStringLiteral("X")
                                 << false;
    // The quotes, percent sign, backslash and Chinese characters must reach the check exactly as
    // typed.
    QTest::newRow("hash of odd text")
        << QVariant(Passwords::hash(QStringLiteral("密码 '%\"\\"))) << QStringLiteral("密码 '%\"\\") << true;
}

void tst_login::storedPasswordForms() {
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, in);
    Session s;
    // The store has to be open before a user can be added, and the user has to be there before the
    // program starts. An empty return value means that opening succeeded.
    QVERIFY(s.home.openStore().isEmpty());
    s.home.addUser(QStringLiteral("u1"), QStringLiteral("用户一"), stored);
    QVERIFY(s.start());
    s.type(QStringLiteral("u1 用户一"), typed);
    QTest::mouseClick(s.button(0), Qt::LeftButton);
    QCOMPARE(s.loggedIn(), in);
    if (!in) {
        QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("密码错误"));
        const QVariant now = s.home.storedPassword(QStringLiteral("u1")); // untouched
        // Null and empty text both give an empty toString(), so isNull() is compared as well.
        // Otherwise a null password overwritten by an empty one would go unnoticed.
        QCOMPARE(now.isNull(), stored.isNull());
        QCOMPARE(now.toString(), stored.toString());
        return;
    }
    QCOMPARE(testUser().userId, QStringLiteral("u1"));
    // Whatever form it had, the password is now kept as a hash that still matches.
    const QVariant now = s.home.storedPassword(QStringLiteral("u1"));
    QVERIFY(Passwords::isHash(now.toString()));
    // For the row "older abc", the scrambled text has been replaced by a hash, and "abc" must
    // still match it. Otherwise the user could log in once and never again.
    QCOMPARE(Passwords::check(now, typed), Passwords::Match::Yes);
}

// These codes hold characters that mean something in SQL text, in LIKE patterns or in settings
// files. None contains a blank, since that is where the code ends in a list entry.
void tst_login::unusualUserCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("apostrophe") << QStringLiteral("o'neil");
    QTest::newRow("double quotes") << QStringLiteral("\"q\"");
    QTest::newRow("percent") << QStringLiteral("100%");
    QTest::newRow("underscore") << QStringLiteral("a_b");
    QTest::newRow("chinese") << QStringLiteral("张三");
    QTest::newRow("backslash") << QStringLiteral("c:\\x");
    QTest::newRow("statement") << QStringLiteral("x';drop");
}

void tst_login::unusualUserCodes() {
    QFETCH(QString, code);
    // The password mixes quotes, a percent sign, Chinese characters and a blank. Unlike the user
    // entry, it must not be cut at the blank.
    const QString password = QStringLiteral("pw'%\"中 文");
    Session s;
    QVERIFY(s.home.openStore().isEmpty());
    s.home.addUser(code, QStringLiteral("某人"), Passwords::hash(password));
    QVERIFY(s.start());
    QVERIFY(s.userBox()->findText(code + QStringLiteral(" 某人")) >= 0);

    // A wildcard finds nobody.
    s.type(QStringLiteral("%"), password);
    QTest::mouseClick(s.button(0), Qt::LeftButton);
    // value(0) yields an empty record when no message was shown, so the comparison fails cleanly
    // where indexing with [0] would run past the end.
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("无此用户"));

    s.type(code, password);
    QTest::mouseClick(s.button(0), Qt::LeftButton);
    QVERIFY(s.loggedIn());
    QCOMPARE(testUser().userId, code);
    QCOMPARE(s.rememberedEntry(), code);
    QVERIFY(s.start());
    // The code has now gone through login.ini and back. A reader that dropped outer quotes, for
    // instance, would show q instead of "q".
    QCOMPARE(s.userBox()->currentText(), code);
    // The tables are all still there.
    QCOMPARE(testConn().open(QStringLiteral("select * from UserInfo")).recordCount(), 2);
}

void tst_login::settingsFileProblems_data() {
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("shownAtStart");
    QTest::newRow("missing") << QByteArray() << false << QString();
    QTest::newRow("empty") << QByteArray("") << false << QString();
    // The length is given because the content has zero bytes. Without it the array would end
    // before the first one, after two bytes.
    QTest::newRow("garbled") << QByteArray("\xff\xfe\x00[LOG\x01IN\nLoginId\x00=\x80\x81\x82", 20) << false
                             << QString();
    QTest::newRow("read-only") << QByteArray("[LOGIN]\r\nLoginId=admin\r\n") << true
                               << QStringLiteral("admin");
}

void tst_login::settingsFileProblems() {
    QFETCH(QByteArray, content);
    QFETCH(bool, readOnly);
    QFETCH(QString, shownAtStart);
    Session s;
    const QString ini = s.home.file(QStringLiteral("login.ini"));
    // QByteArray() is null and leaves the file missing, while QByteArray("") is not null and
    // creates an empty file.
    if (!content.isNull())
        writeBytes(ini, content);
    if (readOnly)
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    QVERIFY(s.start());
    QCOMPARE(s.userBox()->currentText(), shownAtStart);
    // In the read-only row the typed entry differs from the remembered "admin", so there is
    // something new to write and the failure to do so must be reported.
    s.type(adminEntry, ProductSettings::initialPassword());
    QTest::mouseClick(s.button(0), Qt::LeftButton);
    QVERIFY(s.loggedIn()); // the login never depends on the settings file

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    if (readOnly) {
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("无法记住")), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
        QCOMPARE(readBytes(ini), content); // nothing lost, nothing changed
    } else {
        QCOMPARE(shown.size(), 0);
        // The new entry may only be added after the old bytes, even if these make no sense as
        // settings. With no or empty content this holds trivially, so the garbled row is the one
        // that tests it.
        QVERIFY(readBytes(ini).startsWith(content)); // what was there stays
        QCOMPARE(s.rememberedEntry(), adminEntry);
    }
}

void tst_login::overlongEntries() {
    Session s;
    writeBytes(s.home.file(QStringLiteral("login.ini")), "[LOGIN]\nLoginId=" + QByteArray(300, 'z') + "\n");
    QVERIFY(s.start());
    // Of the 300 characters in the file, the first 254 reach the box. The rest is dropped without
    // a message.
    QCOMPARE(s.userBox()->currentText(), QString(254, QLatin1Char('z')));

    // This entry has 300 Chinese characters, so it takes 900 bytes in UTF-8. It must end in the
    // ordinary refusal with the window still open.
    s.type(QString(300, QChar(0x6C34)), QStringLiteral("888"));
    QTest::mouseClick(s.button(0), Qt::LeftButton);
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("无此用户"));
    QVERIFY(s.login()->isVisible());
}

void tst_login::unusableStoreShowsDatabaseSettings() {
    Session s;
    writeBytes(s.home.storeFile(), "not a data store at all, but a stray text file of some length");
    // Session::start() is not used here, because the spy must be connected before the flow starts
    // or it could miss an early finished signal.
    s.flow = std::make_unique<AppFlow>(testStore(), testUser(), testWindows(), testSkin());
    QSignalSpy finished(s.flow.get(), &AppFlow::finished);
    QVERIFY(!s.flow->start());

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("初始化设置"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY2(shown[0].text.contains(s.home.storeFile()), qPrintable(shown[0].text));
    // The login window may be deleted with a delay, so this waits. The settings window takes its
    // place, and the flow must not have finished yet.
    QTRY_VERIFY(!s.flow->loginWindow());
    QPointer<QWidget> settings = findTopLevel(QStringLiteral("frmDBSet"));
    QVERIFY(settings);
    QCOMPARE(finished.size(), 0);

    // Leaving the settings without a successful test ends the program.
    QTest::mouseClick(child<QPushButton>(settings, QStringLiteral("Command1(1)")), Qt::LeftButton);
    QTRY_VERIFY(settings.isNull());
    QCOMPARE(finished.size(), 1);
    // The first argument of the only finished signal is 1, which tells this ending from one with
    // 0.
    QCOMPARE(finished[0][0].toInt(), 1);
    QVERIFY(MsgBox::Test::shown().isEmpty());
    // A file that cannot be opened as a store must be left byte for byte as it was, neither
    // repaired nor replaced.
    QCOMPARE(readBytes(s.home.storeFile()),
             QByteArray("not a data store at all, but a stray text file of some length"));
}

void tst_login::otherButtonsAndLinks() {
    Session s;
    QVERIFY(s.start());
    QTest::mouseClick(child<QLabel>(s.login(), QStringLiteral("lbl(0)")), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(s.login(), QStringLiteral("Image1")), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(s.login(), QStringLiteral("lbl(2)")), Qt::LeftButton);
    const QUrl site(ProductSettings::webSite());
    // Three labels were clicked but two addresses opened: lbl(2), which shows the initial
    // password, is not a link.
    QCOMPARE(Shell::Test::opened(), (QList<QUrl>{site, site}));

    QPointer<LoginWindow> login = s.login();
    QTest::mouseClick(s.button(1), Qt::LeftButton); // 离开
    QTRY_VERIFY(login.isNull());
    QVERIFY(!s.loggedIn());
}

void tst_login::layoutFontsAndAccessibility() {
    Session s;
    QVERIFY(s.start());
    LoginWindow *w = s.login();
    QCOMPARE(w->size(), Twips::size(7080, 4380));
    // Equal minimum and maximum sizes mean that the user cannot resize the window, so the fixed
    // positions checked below stay valid.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(s.userBox()->geometry(), Twips::rect(3000, 1440, 2415, 360));
    QCOMPARE(s.passwordBox()->geometry(), Twips::rect(3000, 2040, 2415, 360));
    QCOMPARE(s.button(3)->geometry(), Twips::rect(5520, 3840, 1455, 375));
    QCOMPARE(s.passwordBox()->echoMode(), QLineEdit::Password);

    // The order follows the button index, which the other tests rely on: 0 logs in, 1 leaves and 2
    // changes the password.
    const QStringList captions{QStringLiteral("登录"), QStringLiteral("离开"), QStringLiteral("密码修改"),
                               QStringLiteral("数据配置")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(s.button(i)->text(), captions[i]);
        QCOMPARE(s.button(i)->accessibleName(), captions[i]);
    }
    QCOMPARE(s.userBox()->accessibleName(), QStringLiteral("用 户 名"));
    QCOMPARE(s.passwordBox()->accessibleName(), QStringLiteral("密    码"));
    // The banner shows the program's version, and a screen reader reads it.
    const QString version = child<QLabel>(w, QStringLiteral("Image1"))->accessibleDescription();
    QVERIFY2(QRegularExpression(QStringLiteral("^版本 \\d+\\.\\d+\\.\\d+$")).match(version).hasMatch(),
             qPrintable(version));

    // 宋体 12 point, drawn with the Song face.
    QCOMPARE(s.userBox()->font().family(), QStringLiteral("宋体"));
    QCOMPARE(s.userBox()->font().pointSizeF(), 12.0);
    // font() gives the family that was asked for, QFontInfo the one actually found. The test
    // therefore needs this font on the machine it runs on.
    QCOMPARE(QFontInfo(s.userBox()->font()).family(), QStringLiteral("AR PL UMing CN"));

    // The focus goes to the password box.
    QCOMPARE(w->focusWidget(), s.passwordBox());
    // The picture is for looking at only. Whether it could be saved does not affect the result.
    w->grab().save(QDir::current().filePath(QStringLiteral("login-window.png")));
}

void tst_login::qtTextsAreChinese() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    // Only the beginning is compared, since Qt's translations of Yes and No can carry a shortcut
    // letter after the word.
    QVERIFY(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    QVERIFY(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

void tst_login::passwordChangeFromLoginWindow() {
    Session s;
    QVERIFY(s.start());
    // Only the user entry matters to the dialog. The password box stays empty to show that no
    // login is needed first.
    s.type(adminEntry, QString());
    bool dialogSeen = false;
    // The first function opens the dialog and the second works in it while it is open. A QVERIFY
    // that fails in there leaves only that function, so dialogSeen is checked outside as well.
    ON_DIALOG(
        QStringLiteral("frmPwd"), [&] { QTest::mouseClick(s.button(2), Qt::LeftButton); },
        [&](QWidget *dialog) {
            dialogSeen = true;
            typeText(child<QLineEdit>(dialog, QStringLiteral("txt(0)")), ProductSettings::initialPassword());
            typeText(child<QLineEdit>(dialog, QStringLiteral("txt(1)")), QStringLiteral("新密码1"));
            typeText(child<QLineEdit>(dialog, QStringLiteral("txt(2)")), QStringLiteral("新密码1"));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cmd(0)")), Qt::LeftButton);
            QVERIFY(!dialog->isVisible()); // changed and closed
        });
    QVERIFY(dialogSeen);
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("密码已修改。"));
    QVERIFY(!findTopLevel(QStringLiteral("frmPwd")));

    // The old password must be refused before the new one is tried. Since takeShown() was called
    // above, the first message it returns now belongs to this attempt.
    s.type(adminEntry, ProductSettings::initialPassword());
    QTest::mouseClick(s.button(0), Qt::LeftButton);
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("密码错误"));
    s.type(adminEntry, QStringLiteral("新密码1"));
    QTest::mouseClick(s.button(0), Qt::LeftButton);
    QVERIFY(s.loggedIn());
}

// The moc file has to be included below because the class with Q_OBJECT is declared in this source
// file and not in a header.
VORLANE_GUI_TEST_MAIN(tst_login)
#include "tst_login.moc"
