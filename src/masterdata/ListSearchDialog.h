#pragma once

#include <QDialog>

class ListForm;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The search dialog of a list window ("查询部门" over the departments,
// "查询用户" over the users): the records whose chosen column lies between
// two texts become the window's list.
class ListSearchDialog : public QDialog {
    Q_OBJECT
public:
    ListSearchDialog(ListForm *form, QWidget *parent = nullptr);

    QString searchColumn() const { return column_; }

private:
    void RunSearch();
    void giveUp();

    ListForm *form_;
    QString column_;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QComboBox *cmbFld;
    QLineEdit *txtSrch[2];
    QPushButton *Command1[2];
};
