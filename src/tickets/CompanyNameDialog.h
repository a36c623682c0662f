#pragma once

#include <QDialog>

class QLineEdit;

// Keeps the company name that a new ticket starts with.
class CompanyNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompanyNameDialog(QWidget *parent = nullptr);

private:
    void save();
    QLineEdit *Text1;
};
