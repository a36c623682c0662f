#pragma once

#include <QDialog>

class ListForm;
class QLabel;
class QLineEdit;
class QPushButton;

// Sets the password of the user whose id the user window shows.
class UserPasswordDialog : public QDialog {
    Q_OBJECT
public:
    UserPasswordDialog(ListForm *userForm, QWidget *parent = nullptr);

private:
    void SavePwd();

    ListForm *userForm_;
    QLabel *lbl[2];
    QLineEdit *txt[2];
    QPushButton *cmd[2];
};
