#pragma once

#include "store/DataStore.h"
#include "store/UserSession.h"

#include <QString>
#include <QStringList>

// What the login window and the password dialog decide, without a screen.
namespace LoginLogic {

// The list entries of the user box: code, one blank, name, in code order.
// Throws DbError.
QStringList UserEntries(const Connection &conn);

// What the user box shows at start: the entry of the last login.
QString LastLoginEntry();

enum class LoginOutcome { NoSuchUser, WrongPassword, LoggedIn };

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::NoSuchUser;
    // Set when the login succeeded but the entry could not be remembered.
    QString iniError;
};

// Checks the password of the user named in the user box. On success sets
// the session's user id and remembers the box text as LoginId in login.ini; an older
// scrambled password is then replaced by a hash. Throws DbError.
LoginResult Login(const Connection &conn, UserSession &session, const QString &userBoxText,
                  const QString &password);

enum class PwdOutcome { EmptyUser, NoSuchUser, OldWrong, Mismatch, Changed };

// Changes the password of the user named in the user box. Throws DbError.
PwdOutcome ChangePassword(const Connection &conn, const QString &userBoxText, const QString &oldPassword,
                          const QString &newPassword, const QString &confirmation);

} // namespace LoginLogic
