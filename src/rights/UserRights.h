#pragma once

#include "store/DataStore.h"
#include "store/UserSession.h"

#include <QString>
#include <QVariant>

// The rights of UserAcc as the windows test them.
namespace UserRights {

// The flag rule: a value grants when it equals the number 1 ("1" counts,
// null does not).
bool IsFlagSet(const QVariant &value);

// Whether the user holds the right (FunSrch, FunAdd, FunEdit, FunDel or
// FunPrint) for the function. Throws DbError when the query fails.
bool CheckRight(const Connection &conn, const UserSession &user, const QString &funCode,
                const QString &rightColumn);

} // namespace UserRights
