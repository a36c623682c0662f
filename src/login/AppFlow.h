#pragma once

#include <QObject>
#include <QPointer>

#include "login/frmLogin.h"
#include "login/frmMain.h"

// Startup: the login window first; a successful login hands over to the main
// window; a store that cannot be opened ends in the database settings, and
// saved database settings start the login window anew.
class AppFlow : public QObject {
    Q_OBJECT
public:
    explicit AppFlow(QObject *parent = nullptr);

    // Creates, loads and shows the login window. False when the store could
    // not be opened: the database settings dialog is shown instead.
    bool start();

    frmLogin *loginWindow() const { return login_; }
    frmMain *mainWindow() const { return main_; }

Q_SIGNALS:
    // The program cannot go on: the store could not be opened and the
    // database settings were left without a successful test.
    void finished(int exitCode);

private:
    void showMainWindow();
    void storeUnavailable();
    void databaseSettingsRequested();

    QPointer<frmLogin> login_;
    QPointer<frmMain> main_;
};
