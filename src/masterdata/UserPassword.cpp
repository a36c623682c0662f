/*
 * Checks the typed id and the two passwords before touching the database, then stores only the
 * hash; a missing user is reported whether the look-up or the update finds it.
 */
#include "masterdata/UserPassword.h"

#include "foundation/Passwords.h"
#include "store/DataStore.h"

UserPassword::Outcome UserPassword::Store(const Connection &conn, const QString &userId,
                                          const QString &password, const QString &again) {
    if (userId.isEmpty())
        return Outcome::EmptyUser;
    if (password != again)
        return Outcome::Mismatch;
    // Looked up before the hash is computed, so an unknown id ends here without that work.
    if (conn.open(QStringLiteral("select UserId from UserInfo where UserId = ?"), {userId}).recordCount() ==
        0)
        return Outcome::NoSuchUser;
    // The user may have gone while the hash was computed.
    const int changed = conn.execute(QStringLiteral("update UserInfo set UserPwd = ? where UserId = ?"),
                                     {Passwords::hash(password), userId});
    return changed > 0 ? Outcome::Stored : Outcome::NoSuchUser;
}
