#pragma once

#include <QObject>
#include <QPointer>

#include "app/StoreGuard.h"
#include "login/frmLogin.h"
#include "app/frmMain.h"

// Startup: the store's check, then the login window; a successful login hands
// over to the main window; a store that cannot be opened (or a damaged one
// that is not restored) ends in the database settings, and saved database
// settings start anew.
class AppFlow : public QObject {
    Q_OBJECT
public:
    explicit AppFlow(QObject *parent = nullptr);

    // Checks the store, then creates, loads and shows the login window. False
    // when the store could not be opened: the database settings dialog is
    // shown instead.
    bool start();
    // The program ends: the store's last copy of this run.
    void programEnds();

    frmLogin *loginWindow() const { return login_; }
    frmMain *mainWindow() const { return main_; }
    StoreGuard &storeGuard() { return guard_; }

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
    StoreGuard guard_;
};
