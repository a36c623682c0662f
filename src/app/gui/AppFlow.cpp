#include "app/gui/AppFlow.h"

#include "app/gui/MainWindow.h"
#include "login/gui/DatabaseSettingsDialog.h"
#include "login/gui/LoginWindow.h"
#include "signing/CheckPage.h"
#include "widgets/MsgBox.h"

#include <QApplication>

AppFlow::AppFlow(ProgramStore &store, UserSession &user, const WindowRegistry &windows, SkinFramework &skin,
                 QObject *parent)
    : QObject(parent), store_(store), user_(user), windows_(windows), skin_(skin), guard_(store) {}

bool AppFlow::start() {
    delete builder_; // of the store opened before, if any: stopped where it stands
    QString why;
    if (!guard_.checkAtStart(&why)) {
        MsgBox::warning(nullptr, why, QStringLiteral("初始化设置"));
        storeUnavailable();
        return false;
    }
    login_ = new LoginWindow(store_, user_, skin_);
    connect(login_, &LoginWindow::loggedIn, this, &AppFlow::showMainWindow);
    connect(login_, &LoginWindow::storeUnavailable, this, &AppFlow::storeUnavailable);
    connect(login_, &LoginWindow::databaseSettingsRequested, this, &AppFlow::databaseSettingsRequested);
    if (!login_->load())
        return false;
    login_->show();
    guard_.storeOpened();
    buildValues();
    // The check page in the home carries the plant's keys as the store has them.
    CheckPage::Refresh(store_.data());
    return true;
}

void AppFlow::programEnds() {
    delete builder_; // the next start goes on from its last step
    guard_.programEnds();
}

// A store of an earlier version gets the tables of the offered values built
// while the clerk logs in and works: the login window never waits for them.
void AppFlow::buildValues() {
    try {
        if (TicketValuesBuild::StateOf(store_.data()) != TicketValuesBuild::State::Pending)
            return;
    } catch (const DbError &) {
        return; // the next action on the store says what is wrong
    }
    builder_ = new TicketValuesBuilder(store_.data(), store_.connector(), this);
    connect(builder_, &TicketValuesBuilder::finished, this, &AppFlow::valuesBuilt);
    builder_->start();
}

void AppFlow::valuesBuilt() {
    if (!builder_ || builder_->outcome() != TicketValuesBuilder::Outcome::StoreDamaged)
        return;
    // The copy it counted holds the store's pages: damage in it is the store's.
    StoreCheck::markSuspect(StoreBackup::storeFile(),
                            QStringLiteral("检查数据库文件时发现损坏：") + builder_->detail());
    MsgBox::warning(
        QApplication::activeWindow(),
        QStringLiteral("检查数据库文件时发现损坏%1。%2\n\n工作可以照常进行。")
            .arg(builder_->detail().isEmpty() ? QString() : QStringLiteral("（%1）").arg(builder_->detail()),
                 StoreGuard::CheckedAtNextStart()),
        QStringLiteral("初始化设置"));
}

void AppFlow::showMainWindow() {
    main_ = new MainWindow(store_, user_, windows_, skin_);
    main_->load();
    main_->show();
}

// The login window closed itself after its message; the settings dialog
// comes instead, without waiting. Saved settings start the login window anew
// (or, when the store still cannot be opened, this again) before the dialog
// closes, so that the program never stands without a window.
void AppFlow::storeUnavailable() {
    auto *dialog = new DatabaseSettingsDialog(skin_);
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
    DatabaseSettingsDialog dialog(skin_, previous);
    connect(&dialog, &DatabaseSettingsDialog::settingsSaved, this, &AppFlow::start);
    if (dialog.exec() == QDialog::Accepted && previous)
        previous->close();
}
