#pragma once

#include <QObject>
#include <QPointer>

#include "app/gui/MainWindow.h"
#include "app/gui/StoreGuard.h"
#include "login/gui/LoginWindow.h"
#include "store/ProgramStore.h"
#include "store/TicketValuesBuild.h"
#include "store/UserSession.h"

class SkinFramework;
class WindowRegistry;

// Startup: the store's check, then the login window; a successful login hands
// over to the main window; a store that cannot be opened (or a damaged one
// that is not restored) ends in the database settings, and saved database
// settings start anew.
class AppFlow : public QObject {
    Q_OBJECT
public:
    // The program's store and the user session live as long as the program;
    // the login opens the one and fills the other. The windows are painted by
    // the skin engine; the main window opens those of the registry.
    AppFlow(ProgramStore &store, UserSession &user, const WindowRegistry &windows, SkinFramework &skin,
            QObject *parent = nullptr);

    // Checks the store, then creates, loads and shows the login window. False
    // when the store could not be opened: the database settings dialog is
    // shown instead.
    bool start();
    // The program ends: the store's last copy of this run.
    void programEnds();

    LoginWindow *loginWindow() const { return login_; }
    MainWindow *mainWindow() const { return main_; }
    StoreGuard &storeGuard() { return guard_; }
    // The build of the offered values begun after the login window, when the
    // store's are pending; null when none was needed.
    TicketValuesBuilder *valuesBuilder() const { return builder_; }

Q_SIGNALS:
    // The program cannot go on: the store could not be opened and the
    // database settings were left without a successful test.
    void finished(int exitCode);

private:
    void showMainWindow();
    void storeUnavailable();
    void databaseSettingsRequested();
    void buildValues();
    void valuesBuilt();

    ProgramStore &store_;
    UserSession &user_;
    const WindowRegistry &windows_;
    SkinFramework &skin_;
    QPointer<LoginWindow> login_;
    QPointer<MainWindow> main_;
    StoreGuard guard_;
    QPointer<TicketValuesBuilder> builder_;
};
