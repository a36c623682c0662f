#pragma once

#include "store/DataStore.h"

#include <QDialog>

class QLineEdit;

// Keeps the company name that a new ticket starts with.
class CompanyNameDialog : public QDialog {
    Q_OBJECT
public:
    // The name is read from and stored on conn.
    explicit CompanyNameDialog(const Connection &conn, QWidget *parent = nullptr);

private:
    const Connection &conn_;
    void save();
    QLineEdit *nameBox_;
};
