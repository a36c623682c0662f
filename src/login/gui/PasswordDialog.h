#pragma once

#include "store/DataStore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Changes the password of the user named in the login window's user box.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    // The password is changed on conn.
    PasswordDialog(const Connection &conn, const QString &userBoxText, QWidget *parent = nullptr);

private:
    // 修改: the new password replaces the old one when the old one is right.
    void changePassword();

    const Connection &conn_;
    QString userBoxText_;
    QLabel *labels_[3];
    QLineEdit *passwordBoxes_[3];
    QPushButton *buttons_[2];
};
