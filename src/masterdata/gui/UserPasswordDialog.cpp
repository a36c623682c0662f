/*
 * Asks twice for a new password and has it stored for the user whose id stands in field 0 of the
 * user form. The constructor lays out the two password boxes and the two buttons; the save button
 * runs savePassword(), which hands both texts to UserPassword::Store() and turns its outcome into
 * a message. The dialog closes as accepted once the password is stored and stays open after the
 * other outcomes, so the user can try again.
 */
#include "masterdata/gui/UserPasswordDialog.h"

#include "masterdata/ListForm.h"
#include "masterdata/UserPassword.h"
#include "store/DataStore.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
const QString title = QStringLiteral("设置密码");
}

UserPasswordDialog::UserPasswordDialog(ListForm *userForm, QWidget *parent)
    : QDialog(parent), userForm_(userForm) {
    FixedDialog::setUp(this, {QStringLiteral("frmPwdSet"), title, 4680, 3090, 11.25, true, true});
    const FixedDialog::Row rows[] = {
        {"lbl(1)", "输入密码：", {720, 1035, 1335, 255}, "txt(1)", {2040, 960, 1935, 330}},
        {"lbl(2)", "再次输入新密码：", {240, 1515, 1815, 255}, "txt(2)", {2040, 1440, 1935, 330}}};
    for (int i = 0; i < 2; ++i) {
        const FixedDialog::LabelledBox row =
            FixedDialog::addRow(this, rows[i], Qt::AlignRight | Qt::AlignVCenter);
        labels_[i] = row.label;
        passwordBoxes_[i] = row.box;
        FixedDialog::setPasswordStyle(passwordBoxes_[i]);
        passwordBoxes_[i]->clear();
    }
    const QList<QPushButton *> buttons = FixedDialog::addButtons(
        this, QStringLiteral("cmd"), {{"保存", 840, 2235}, {"离开", 2640, 2235}}, 1335, 375);
    // buttons_ has room for two and std::copy checks no bounds, so the list above must not grow
    // without the array.
    std::copy(buttons.begin(), buttons.end(), buttons_);
    connect(buttons_[0], &QPushButton::clicked, this, &UserPasswordDialog::savePassword);
    connect(buttons_[1], &QPushButton::clicked, this, &QDialog::reject);
}

void UserPasswordDialog::savePassword() {
    UserPassword::Outcome outcome;
    try {
        // The id is read from the form at each press, so the form must outlive the dialog.
        outcome = UserPassword::Store(userForm_->store().connection(), userForm_->text(0),
                                      passwordBoxes_[0]->text(), passwordBoxes_[1]->text());
    } catch (const DbError &e) {
        // outcome has no value after an error, so this must return before the switch.
        MsgBox::warning(this, e.description(), title);
        return;
    }
    switch (outcome) {
    case UserPassword::Outcome::EmptyUser:
        MsgBox::warning(this, QStringLiteral("用户名为空。"), title);
        return;
    case UserPassword::Outcome::Mismatch:
        MsgBox::warning(this, QStringLiteral("密码不一致！"), title);
        return;
    case UserPassword::Outcome::NoSuchUser:
        MsgBox::warning(this, QStringLiteral("无此用户名。"), title);
        return;
    case UserPassword::Outcome::Stored:
        MsgBox::information(this, QStringLiteral("密码已保存！"), title);
        accept();
        return;
    }
}
