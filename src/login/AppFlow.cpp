/*
 * Moves the program from the login window to the main window by signals. start connects them
 * before it calls Load, because Load itself emits storeUnavailable when the store does not open.
 */
#include "AppFlow.h"

#include "MsgBox.h"
#include "frmLogin.h"
#include "frmMain.h"

AppFlow::AppFlow(QObject *parent) : QObject(parent) {}

bool AppFlow::start() {
    login_ = new frmLogin;
    connect(login_, &frmLogin::loggedIn, this, &AppFlow::showMainWindow);
    connect(login_, &frmLogin::storeUnavailable, this, &AppFlow::storeUnavailable);
    connect(login_, &frmLogin::databaseSettingsRequested, this, &AppFlow::databaseSettingsRequested);
    if (!login_->Load())
        return false;
    login_->show();
    return true;
}

void AppFlow::showMainWindow() {
    // frmLogin emits loggedIn before it closes, so this window is already shown when the login
    // window goes away.
    main_ = new frmMain;
    main_->Load();
    main_->show();
}

void AppFlow::storeUnavailable() {
    Q_EMIT finished(1);
}

void AppFlow::databaseSettingsRequested() {
    MsgBox::information(login_, QStringLiteral("本版本还不能配置数据库服务器。"),
                        QStringLiteral("数据库配置"));
}
