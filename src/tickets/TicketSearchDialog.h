#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TicketForm;

// Finds stored tickets by number or production date range and hands them to
// the ticket window as its browsing cursor.
class TicketSearchDialog : public QDialog {
    Q_OBJECT
public:
    TicketSearchDialog(TicketForm *form, QWidget *parent = nullptr);

    QString searchColumn() const { return column_; }

private:
    void FillFieldList();
    void SearchTickets();
    void giveUp();

    TicketForm *form_;
    QString column_;
    QComboBox *cmbFld;
    QLineEdit *txtSrch[2];
    QPushButton *Command1[2];
};
