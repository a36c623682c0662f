#include "app/AppFlow.h"

#include "foundation/AppHome.h"
#include "widgets/MsgBox.h"
#include "store/modSys.h"
#include "login/DatabaseSettingsDialog.h"
#include "login/LoginWindow.h"
#include "app/MainWindow.h"

AppFlow::AppFlow(QObject *parent) : QObject(parent) {}

bool AppFlow::start() {
    QString why;
    if (!guard_.checkAtStart(&why)) {
        // Set as opening the store sets it: the database settings are written there.
        modSys::IniPath = AppHome::filePath(QStringLiteral("login.ini"));
        MsgBox::warning(nullptr, why, QStringLiteral("初始化设置"));
        storeUnavailable();
        return false;
    }
    login_ = new LoginWindow;
    connect(login_, &LoginWindow::loggedIn, this, &AppFlow::showMainWindow);
    connect(login_, &LoginWindow::storeUnavailable, this, &AppFlow::storeUnavailable);
    connect(login_, &LoginWindow::databaseSettingsRequested, this, &AppFlow::databaseSettingsRequested);
    if (!login_->Load())
        return false;
    login_->show();
    guard_.storeOpened();
    return true;
}

void AppFlow::programEnds() {
    guard_.programEnds();
}

void AppFlow::showMainWindow() {
    main_ = new MainWindow;
    main_->Load();
    main_->show();
}

// The login window closed itself after its message; the settings dialog
// comes instead, without waiting. Saved settings start the login window anew
// (or, when the store still cannot be opened, this again) before the dialog
// closes, so that the program never stands without a window.
void AppFlow::storeUnavailable() {
    auto *dialog = new DatabaseSettingsDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DatabaseSettingsDialog::settingsSaved, this, &AppFlow::start);
    connect(dialog, &QDialog::rejected, this, [this] {
        if (!login_ || !login_->isVisible())
            Q_EMIT finished(1);
    });
    dialog->show();
}

void AppFlow::databaseSettingsRequested() {
    const QPointer<LoginWindow> previous = login_;
    DatabaseSettingsDialog dialog(previous);
    connect(&dialog, &DatabaseSettingsDialog::settingsSaved, this, &AppFlow::start);
    if (dialog.exec() == QDialog::Accepted && previous)
        previous->close();
}
