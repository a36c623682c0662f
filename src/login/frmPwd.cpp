/*
 * Lays out three masked boxes and two buttons and hands what was typed, with the user text given
 * to the constructor, to LoginLogic::ChangePassword. The outcome decides the message shown:
 * success closes the dialog as accepted, while a refusal or a database error leaves it open with
 * the typed text in place.
 */
#include "login/frmPwd.h"

#include "foundation/DataStore.h"
#include "foundation/MsgBox.h"
#include "foundation/Twips.h"
#include "login/LoginLogic.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString title = QStringLiteral("密码修改");
}

frmPwd::frmPwd(const QString &userBoxText, QWidget *parent)
    : QDialog(parent, FixedDialogFlags), userBoxText_(userBoxText) {
    setObjectName(QStringLiteral("frmPwd"));
    setWindowTitle(title);
    setModal(true);
    setFont(Twips::font(QStringLiteral("宋体"), 11.25));
    setFixedSize(Twips::size(4680, 3195));

    // The labels differ in left edge and width but share the right edge, 1080 + 975 = 600 + 1455 =
    // 2055, so the right-aligned captions line up before the boxes.
    const struct {
        const char *caption;
        int labelLeft, labelTop, labelWidth, boxTop;
    } rows[] = {{"原密码：", 1080, 720, 975, 640},
                {"新密码：", 1080, 1200, 975, 1120},
                {"确认新密码：", 600, 1680, 1455, 1600}};
    for (int i = 0; i < 3; ++i) {
        lbl[i] = new QLabel(QString::fromUtf8(rows[i].caption), this);
        lbl[i]->setObjectName(QStringLiteral("lbl(%1)").arg(i));
        lbl[i]->setGeometry(Twips::rect(rows[i].labelLeft, rows[i].labelTop, rows[i].labelWidth, 255));
        lbl[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        txt[i] = new QLineEdit(this);
        txt[i]->setObjectName(QStringLiteral("txt(%1)").arg(i));
        txt[i]->setGeometry(Twips::rect(2040, rows[i].boxTop, 1575, 330));
        txt[i]->setEchoMode(QLineEdit::Password);
        txt[i]->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        // Drops the closing colon, so 原密码： is announced as 原密码.
        txt[i]->setAccessibleName(lbl[i]->text().chopped(1));
        lbl[i]->setBuddy(txt[i]);
    }
    const struct {
        const char *caption;
        int left;
    } buttons[] = {{"修改", 840}, {"离开", 2640}};
    for (int i = 0; i < 2; ++i) {
        cmd[i] = new QPushButton(QString::fromUtf8(buttons[i].caption), this);
        cmd[i]->setObjectName(QStringLiteral("cmd(%1)").arg(i));
        cmd[i]->setGeometry(Twips::rect(buttons[i].left, 2400, 1335, 375));
        cmd[i]->setAccessibleName(cmd[i]->text());
        // Without this, Enter in a box would press a button, as auto-default is on for push
        // buttons in a dialog.
        cmd[i]->setAutoDefault(false);
        // The index is captured by value because the loop variable is gone when the click comes.
        connect(cmd[i], &QPushButton::clicked, this, [this, i] { cmd_Click(i); });
    }
    for (QLineEdit *box : txt)
        box->clear();
}

void frmPwd::cmd_Click(int index) {
    if (index == 1) {
        reject();
        return;
    }
    LoginLogic::PwdOutcome outcome;
    try {
        // The order is old password, new password, confirmation, as in the rows table.
        outcome = LoginLogic::ChangePassword(userBoxText_, txt[0]->text(), txt[1]->text(), txt[2]->text());
    } catch (const DbError &e) {
        MsgBox::warning(this, e.description(), title);
        return;
    }
    switch (outcome) {
    case LoginLogic::PwdOutcome::EmptyUser:
        MsgBox::warning(this, QStringLiteral("用户名为空。"), title);
        return;
    case LoginLogic::PwdOutcome::NoSuchUser:
        MsgBox::warning(this, QStringLiteral("无此用户名。"), title);
        return;
    case LoginLogic::PwdOutcome::OldWrong:
        MsgBox::warning(this, QStringLiteral("原密码不对。"), title);
        return;
    case LoginLogic::PwdOutcome::Mismatch:
        MsgBox::warning(this, QStringLiteral("新密码不一致！"), title);
        return;
    // The one outcome that ends the dialog with accept, after the message is answered.
    case LoginLogic::PwdOutcome::Changed:
        MsgBox::information(this, QStringLiteral("密码已修改。"), title);
        accept();
        return;
    }
}
