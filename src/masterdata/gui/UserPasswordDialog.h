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
    void savePassword();

    ListForm *userForm_;
    QLabel *labels_[2];
    QLineEdit *passwordBoxes_[2];
    QPushButton *buttons_[2];
};
