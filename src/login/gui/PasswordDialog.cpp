/*
 * Asks for the old password and twice for the new one, and hands all three to
 * LoginLogic::ChangePassword(), which decides the outcome. The dialog only translates that outcome
 * into a message: a refusal leaves it open with the typed text, a change closes it as accepted.
 */
#include "login/gui/PasswordDialog.h"

#include "login/LoginLogic.h"
#include "store/DataStore.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
const QString title = QStringLiteral("密码修改");
}

// conn is kept as a reference and must outlive the dialog. The user name is a copy, so the dialog
// stays with the name it was opened for.
PasswordDialog::PasswordDialog(const Connection &conn, const QString &userBoxText, QWidget *parent)
    : QDialog(parent), conn_(conn), userBoxText_(userBoxText) {
    FixedDialog::setUp(this, {QStringLiteral("frmPwd"), title, 4680, 3195, 11.25});

    // The row order matters: box 0 is the old password, 1 the new one and 2 its repetition, and
    // changePassword() passes them by these indexes.
    const FixedDialog::Row rows[] = {
        {"lbl(0)", "原密码：", {1080, 720, 975, 255}, "txt(0)", {2040, 640, 1575, 330}},
        {"lbl(1)", "新密码：", {1080, 1200, 975, 255}, "txt(1)", {2040, 1120, 1575, 330}},
        {"lbl(2)", "确认新密码：", {600, 1680, 1455, 255}, "txt(2)", {2040, 1600, 1575, 330}}};
    for (int i = 0; i < 3; ++i) {
        const FixedDialog::LabelledBox row =
            FixedDialog::addRow(this, rows[i], Qt::AlignRight | Qt::AlignVCenter);
        labels_[i] = row.label;
        passwordBoxes_[i] = row.box;
        FixedDialog::setPasswordStyle(passwordBoxes_[i]);
    }
    const QList<QPushButton *> buttons = FixedDialog::addButtons(
        this, QStringLiteral("cmd"), {{"修改", 840, 2400}, {"离开", 2640, 2400}}, 1335, 375);
    std::copy(buttons.begin(), buttons.end(), buttons_);
    connect(buttons_[0], &QPushButton::clicked, this, &PasswordDialog::changePassword);
    connect(buttons_[1], &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *box : passwordBoxes_)
        box->clear();
}

void PasswordDialog::changePassword() {
    // Left without a value here: the call below either assigns it or throws, and the catch returns
    // before the switch reads it.
    LoginLogic::PwdOutcome outcome;
    try {
        outcome = LoginLogic::ChangePassword(conn_, userBoxText_, passwordBoxes_[0]->text(),
                                             passwordBoxes_[1]->text(), passwordBoxes_[2]->text());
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
    // The only outcome that ends the dialog; the message comes first, while the dialog is still
    // open behind it.
    case LoginLogic::PwdOutcome::Changed:
        MsgBox::information(this, QStringLiteral("密码已修改。"), title);
        accept();
        return;
    }
}
