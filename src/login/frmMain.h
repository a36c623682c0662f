#pragma once

#include <QMainWindow>

class QMdiArea;

// The main window: a multiple-document frame for the working windows.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    QMdiArea *mdiArea() const { return mdi_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QMdiArea *mdi_;
};
