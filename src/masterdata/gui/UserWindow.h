#pragma once

#include "masterdata/gui/ListWindow.h"

class QPushButton;

// The user window "用户设置": users with their department, and the button
// that sets a user's password while the fields are open for editing.
class UserWindow : public ListWindow {
    Q_OBJECT
public:
    UserWindow(ProgramStore &store, const UserSession &user, QWidget *parent = nullptr);

private:
    QPushButton *setPasswordButton_;
};
