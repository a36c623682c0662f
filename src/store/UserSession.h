#pragma once

#include "store/DataStore.h"

#include <QString>
#include <QVariant>

// The user who logged in. The login fills it; the main window and every
// window that acts for the user are handed it and read it from there.
struct UserSession {
    // UserId of the logged-in user; empty before the login.
    QString userId;
};

// The rights of UserAcc as the windows test them.
namespace UserRights {

// The flag rule: a value grants when it equals the number 1 ("1" counts,
// null does not).
bool IsFlagSet(const QVariant &value);

// 1 when the user holds the right (FunSrch, FunAdd, FunEdit, FunDel or
// FunPrint) for the function, else 0. Throws DbError when the query fails.
qint16 CheckRight(const Connection &conn, const UserSession &user, const QString &funCode,
                  const QString &rightColumn);

} // namespace UserRights
