/*
 * Tests the dialog that changes a password, directly and without the login window. The dialog gets
 * the connection and the text of the user box, which it must split into code and name itself. A
 * change is tested by filling the three boxes, clicking a button and comparing the message, the
 * dialog's state and the password in the store. The table in change_data() covers refusals and
 * successes alike, and the expected message decides which outcome change() then checks.
 */
#include "GuiTest.h"
#include "TestHome.h"
#include "foundation/Passwords.h"
#include "login/gui/PasswordDialog.h"
#include "widgets/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class tst_pwd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void change_data();
    void change();
    void leaveChangesNothing();
    void layout();
};

void tst_pwd::change_data() {
    // The text as it would stand in the login window's user box: a bare code, or a code, a blank
    // and a name.
    QTest::addColumn<QString>("userBox");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");

    const QVariant hashOld = Passwords::hash(QStringLiteral("Old'1"));
    // The same password in the older scrambled form, which must still be accepted as the old
    // password.
    const QVariant legacyOld = Passwords::Scramble(QStringLiteral("Old'1"), Passwords::ScrambleSeed);
    const QString nu = QStringLiteral("n%\"ew 新");
    QTest::newRow("empty user box") << QString() << hashOld << "Old'1" << nu << nu << "用户名为空。";
    // The code is what stands before the first blank, so here it is empty, and the message is the
    // one for an empty box.
    QTest::newRow("leading blank") << QStringLiteral(" u1 甲") << hashOld << "Old'1" << nu << nu
                                   << "用户名为空。";
    // The store holds only u1 besides what a fresh one contains, so the stored password of this
    // row belongs to a user who is not asked for.
    QTest::newRow("unknown user") << QStringLiteral("u9 甲") << hashOld << "Old'1" << nu << nu
                                  << "无此用户名。";
    QTest::newRow("old wrong") << QStringLiteral("u1 甲") << hashOld << "old'1" << nu << nu << "原密码不对。";
    // Without a stored password there is no old one that could be right, neither empty text nor
    // "1", the older form of an empty password.
    QTest::newRow("no password yet") << QStringLiteral("u1") << QVariant() << "" << nu << nu
                                     << "原密码不对。";
    QTest::newRow("no password yet, 1 typed")
        << QStringLiteral("u1") << QVariant() << "1" << nu << nu << "原密码不对。";
    // The old password is right here, so the refusal can come only from comparing "abc" with
    // "ABC".
    QTest::newRow("confirmation differs in case")
        << QStringLiteral("u1 甲") << hashOld << "Old'1" << QStringLiteral("abc") << QStringLiteral("ABC")
        << "新密码不一致！";
    QTest::newRow("changed") << QStringLiteral("u1 甲") << hashOld << "Old'1" << nu << nu << "密码已修改。";
    QTest::newRow("changed from an older form")
        << QStringLiteral("u1") << legacyOld << "Old'1" << nu << nu << "密码已修改。";
    // The stored "1" stands for an empty password, so leaving the first box empty is the right
    // answer.
    QTest::newRow("older empty password")
        << QStringLiteral("u1") << QVariant(QStringLiteral("1")) << "" << nu << nu << "密码已修改。";
    // An empty new password is allowed, provided that the confirmation is empty too.
    QTest::newRow("to empty") << QStringLiteral("u1 甲") << hashOld << "Old'1" << QString() << QString()
                              << "密码已修改。";
}

void tst_pwd::change() {
    QFETCH(QString, userBox);
    QFETCH(QVariant, stored);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);

    TestHome home;
    SeamRecorder seams;
    QVERIFY(home.openStore().isEmpty());
    home.addUser(QStringLiteral("u1"), QStringLiteral("甲"), stored);

    // The dialog is declared after home and is therefore destroyed before it, while its connection
    // is still in place.
    PasswordDialog dialog(testConn(), userBox);
    // Opened with show(), which returns at once. exec() would block here until the dialog closed,
    // and the boxes could not be filled.
    dialog.show();
    QLineEdit *boxes[3];
    for (int i = 0; i < 3; ++i) {
        boxes[i] = child<QLineEdit>(&dialog, QStringLiteral("txt(%1)").arg(i));
        QVERIFY(boxes[i] && boxes[i]->text().isEmpty());
    }
    typeText(boxes[0], oldPassword);
    typeText(boxes[1], newPassword);
    typeText(boxes[2], confirmation);
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("cmd(0)")), Qt::LeftButton);

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    QCOMPARE(shown[0].title, QStringLiteral("密码修改"));
    // The message column also tells success from refusal, so a row needs no separate flag. A
    // changed wording must be updated here too.
    const bool changed = message == QStringLiteral("密码已修改。");
    QCOMPARE(shown[0].icon, changed ? MsgBox::Icon::Information : MsgBox::Icon::Warning);

    const QVariant now = home.storedPassword(QStringLiteral("u1"));
    if (changed) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(Passwords::isHash(now.toString()));
        QCOMPARE(Passwords::check(now, newPassword), Passwords::Match::Yes);
        // After a change the old password must stop working: with "Old'1" changed to empty text,
        // only the empty text matches. A row with equal old and new passwords would have to match
        // both.
        QCOMPARE(Passwords::check(now, oldPassword),
                 oldPassword == newPassword ? Passwords::Match::Yes : Passwords::Match::No);
    } else {
        QVERIFY(dialog.isVisible());
        // Compared in addition to the text, because a null password and an empty one look the same
        // as strings.
        QCOMPARE(now.isNull(), stored.isNull());
        QCOMPARE(now.toString(), stored.toString());
        // The boxes keep what was typed.
        QCOMPARE(boxes[0]->text(), oldPassword);
        QCOMPARE(boxes[1]->text(), newPassword);
        QCOMPARE(boxes[2]->text(), confirmation);
    }
}

void tst_pwd::leaveChangesNothing() {
    TestHome home;
    SeamRecorder seams;
    QVERIFY(home.openStore().isEmpty());
    const QVariant before = home.storedPassword(QStringLiteral("admin"));
    PasswordDialog dialog(testConn(), QStringLiteral("admin 系统管理员"));
    dialog.show();
    // Something is typed first, so that leaving has an entry to discard.
    typeText(child<QLineEdit>(&dialog, QStringLiteral("txt(1)")), QStringLiteral("x"));
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("cmd(1)")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Rejected is also a dialog's result before anything is clicked, so it is this check that
    // shows the button closed it.
    QVERIFY(!dialog.isVisible());
    QVERIFY(MsgBox::Test::shown().isEmpty());
    QCOMPARE(home.storedPassword(QStringLiteral("admin")), before);
}

void tst_pwd::layout() {
    TestHome home;
    // No store has been opened and no user is given, so building the dialog must not depend on
    // either.
    PasswordDialog dialog{testConn(), QString()};
    QCOMPARE(dialog.windowTitle(), QStringLiteral("密码修改"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.size(), Twips::size(4680, 3195));
    const QStringList captions{QStringLiteral("原密码："), QStringLiteral("新密码："),
                               QStringLiteral("确认新密码：")};
    for (int i = 0; i < 3; ++i) {
        auto *label = child<QLabel>(&dialog, QStringLiteral("lbl(%1)").arg(i));
        auto *box = child<QLineEdit>(&dialog, QStringLiteral("txt(%1)").arg(i));
        QCOMPARE(label->text(), captions[i]);
        QVERIFY(label->alignment() & Qt::AlignRight);
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        // The accessible name is the caption without its final full-width colon, one character:
        // "原密码：" becomes "原密码".
        QCOMPARE(box->accessibleName(), captions[i].chopped(1));
    }
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("txt(2)"))->geometry(),
             Twips::rect(2040, 1600, 1575, 330));
    QCOMPARE(child<QPushButton>(&dialog, QStringLiteral("cmd(0)"))->text(), QStringLiteral("修改"));
    QCOMPARE(child<QPushButton>(&dialog, QStringLiteral("cmd(1)"))->accessibleName(), QStringLiteral("离开"));
    QCOMPARE(dialog.font().pointSizeF(), 11.25);
}

VORLANE_GUI_TEST_MAIN(tst_pwd)
#include "tst_pwd.moc"
