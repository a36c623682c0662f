#include "app/AppFlow.h"

#include "app/MainWindow.h"
#include "login/DatabaseSettingsDialog.h"
#include "login/LoginWindow.h"
#include "signing/CheckPage.h"
#include "widgets/MsgBox.h"

AppFlow::AppFlow(ProgramStore &store, UserSession &user, QObject *parent)
    : QObject(parent), store_(store), user_(user), guard_(store) {}

bool AppFlow::start() {
    QString why;
    if (!guard_.checkAtStart(&why)) {
        MsgBox::warning(nullptr, why, QStringLiteral("初始化设置"));
        storeUnavailable();
        return false;
    }
    login_ = new LoginWindow(store_, user_);
    connect(login_, &LoginWindow::loggedIn, this, &AppFlow::showMainWindow);
    connect(login_, &LoginWindow::storeUnavailable, this, &AppFlow::storeUnavailable);
    connect(login_, &LoginWindow::databaseSettingsRequested, this, &AppFlow::databaseSettingsRequested);
    if (!login_->Load())
        return false;
    login_->show();
    guard_.storeOpened();
    // The check page in the home carries the plant's keys as the store has them.
    CheckPage::Refresh(store_.data());
    return true;
}

void AppFlow::programEnds() {
    guard_.programEnds();
}

void AppFlow::showMainWindow() {
    main_ = new MainWindow(store_, user_);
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
