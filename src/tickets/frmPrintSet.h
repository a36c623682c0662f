#pragma once

#include <QDialog>

class QLineEdit;

// Keeps the two print offsets that shift the printed ticket on the paper.
class frmPrintSet : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintSet(QWidget *parent = nullptr);

private:
    void save();
    QLineEdit *txt[2];
};
