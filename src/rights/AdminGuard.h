#pragma once

#include "store/DataStore.h"
#include "store/UserSession.h"

#include <QStringList>

#include <functional>

// Keeps someone able to manage users and rights. An administrator is a user
// who can log in (a row of UserInfo), whose function panel offers both
// 用户设置 and 权限设置, who may list the users there (sys01 查询) and read
// and write rights (sys02 查询 and 新增). A delete of a user or a change of
// rights that would leave no administrator is refused, and so is the delete
// of the user who is logged in.
namespace AdminGuard {

enum class Verdict {
    Allowed,
    LoggedInUser,      // the user to delete is the one logged in
    LastAdministrator, // afterwards nobody could manage users and rights
};

// The administrators, in UserId order. Throws DbError.
QStringList Administrators(const Connection &conn);

// Whether the user may be deleted at all: not the one logged in.
Verdict MayDelete(const UserSession &loggedIn, const QString &userId);

// Runs the writes as one transaction, under the lock that every guarded
// change of another program takes as well, and commits them only when an
// administrator remains (or there was none before them). Throws DbError;
// nothing is written then.
Verdict Write(const Connection &conn, const std::function<void()> &writes);

} // namespace AdminGuard
