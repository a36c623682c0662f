/*
 * Builds the list window for users by handing ListWindow the users definition and the places of
 * its three entry fields, then adds a button to the fields frame that opens the password dialog on
 * the same form. The button's enabled state follows the form through its changed signal.
 */
#include "masterdata/gui/UserWindow.h"

#include "masterdata/ListDefinition.h"
#include "masterdata/ListForm.h"
#include "masterdata/gui/UserPasswordDialog.h"
#include "widgets/FixedDialog.h"

#include <QFrame>
#include <QPushButton>

namespace {
const ListLayout fieldLayout{
    855,
    1560,
    {{QStringLiteral("Label1(0)"), QStringLiteral("用户编号"), 120, 285, 1200, 240, 2055, 360},
     {QStringLiteral("Label1(1)"), QStringLiteral("用户姓名"), 3720, 285, 4800, 240, 2055, 360},
     {QStringLiteral("Label1(2)"), QStringLiteral("所属部门"), 7320, 285, 8400, 240, 2055, 345}}};
} // namespace

UserWindow::UserWindow(ProgramStore &store, const UserSession &user, QWidget *parent)
    : ListWindow(ListDefinition::users(), fieldLayout, store, user, parent) {
    setPasswordButton_ = FixedDialog::addButton(fieldsFrame_, QStringLiteral("Command1"),
                                                QStringLiteral("设置密码"), {10920, 240, 1335, 375});
    connect(setPasswordButton_, &QPushButton::clicked, this, [this] {
        UserPasswordDialog dialog(form(), this);
        dialog.exec();
    });
    auto follow = [this] {
        setPasswordButton_->setEnabled(form()->fieldsUnlocked());
    };
    connect(form(), &ListForm::changed, this, follow);
    // The signal tells of later changes only, so the first state is set here.
    follow();
}
