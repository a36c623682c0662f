#pragma once

#include <QWidget>

class ProgramStore;
class SkinFramework;
struct UserSession;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The first window: opens the data store, lists the users and checks a
// password; a successful login fills the user session.
class LoginWindow : public QWidget {
    Q_OBJECT
public:
    // The login opens the store and fills the user session; the window
    // loads the program's startup skin as it opens.
    LoginWindow(ProgramStore &store, UserSession &user, SkinFramework &skin, QWidget *parent = nullptr);

    // The loading sequence. False when the data store could not be opened:
    // the message was shown, the window closed and storeUnavailable emitted.
    bool load();

    QString userBoxText() const;

Q_SIGNALS:
    void loggedIn();
    void storeUnavailable();
    void databaseSettingsRequested();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // 登录: checks the password of the user in the user box.
    void logIn();
    // 密码修改: the password dialog for the user in the user box.
    void changePassword();
    void openWebPage();

    ProgramStore &store_;
    UserSession &user_;
    SkinFramework &skin_;
    QLabel *banner_;
    QLabel *labels_[3]; // 用户名, 密码, the initial password
    QComboBox *userBox_;
    QLineEdit *passwordBox_;
    QPushButton *buttons_[4]; // 登录, 退出, 密码修改, 数据配置
};
