#pragma once

#include <QDialog>

class QLineEdit;

// Keeps the company name that a new ticket starts with.
class frmCompanyInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmCompanyInfo(QWidget *parent = nullptr);

private:
    void save();
    QLineEdit *Text1;
};
