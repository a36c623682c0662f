#pragma once

#include "store/DataStore.h"

#include <QString>

// Setting a user's password from the user window: stored as the login and
// the password change store it (Passwords::hash).
namespace UserPassword {

enum class Outcome { EmptyUser, Mismatch, Stored, NoSuchUser };

// The password of the user whose id is given as typed in the user window,
// typed twice, stored on conn. Throws DbError.
Outcome Store(const Connection &conn, const QString &userId, const QString &password, const QString &again);

} // namespace UserPassword
