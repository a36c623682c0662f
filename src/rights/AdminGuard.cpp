#include "rights/AdminGuard.h"

#include "rights/UserRights.h"
#include "store/RecordHelpers.h"

#include <QMap>

using UserRights::IsFlagSet;
using namespace RecordHelpers;

namespace {

// What the stored rights of one user allow.
struct Abilities {
    // The panel lists the entry: a row with FunShow "1" and a group, in a
    // module that the menu offers.
    bool userEntry = false;
    bool rightsEntry = false;
    // CheckRight of a function reads its row: every row the user has of it must grant.
    bool usersRow = false, usersSearch = true;
    bool rightsRow = false, rightsSearch = true, rightsAdd = true;

    bool administrator() const {
        return userEntry && rightsEntry && usersRow && usersSearch && rightsRow && rightsSearch && rightsAdd;
    }
};

QString text(const RecordSet &rs, const QString &column) {
    return NullToStr(rs.value(column)).toString();
}

// Held until the transaction ends, by every guarded change of every program.
// SQLite: the write lock that the transaction took at its start already is
// this lock. A server: an advisory lock of the program's class ("Vorl") whose
// key no store lock uses, so that two PCs cannot each remove "the other"
// administrator; it goes to the server with the next statement.
void lockUsersAndRights(const Connection &conn) {
    if (conn.kind() == StoreKind::Server)
        conn.executeWithNext(QStringLiteral("select pg_advisory_xact_lock(?, hashtext(?))"),
                             {0x566F726C, QStringLiteral("users and rights")});
}

} // namespace

QStringList AdminGuard::Administrators(const Connection &conn) {
    QMap<QString, Abilities> users;
    RecordSet rs = conn.open(QStringLiteral("select a.UserId, a.FunCode, a.FunName, a.MModule, a.MType, "
                                            "a.FunSrch, a.FunAdd, a.FunShow from UserAcc a "
                                            "where a.UserId in (select u.UserId from UserInfo u)"));
    for (; !rs.eof(); rs.moveNext()) {
        Abilities &a = users[text(rs, QStringLiteral("UserId"))];
        const QString module = text(rs, QStringLiteral("MModule"));
        // The panel's groups are found by MType; a row without one is in none.
        if (text(rs, QStringLiteral("FunShow")) == QLatin1String("1") &&
            !rs.value(QStringLiteral("MType")).isNull() &&
            (module == QLatin1String("MSys") || module == QLatin1String("MOut"))) {
            const QString entry = text(rs, QStringLiteral("FunName")).trimmed();
            a.userEntry = a.userEntry || entry == QStringLiteral("用户设置");
            a.rightsEntry = a.rightsEntry || entry == QStringLiteral("权限设置");
        }
        const QString code = text(rs, QStringLiteral("FunCode"));
        const bool search = IsFlagSet(rs.value(QStringLiteral("FunSrch")));
        if (code == QLatin1String("sys01")) {
            a.usersRow = true;
            a.usersSearch = a.usersSearch && search;
        } else if (code == QLatin1String("sys02")) {
            a.rightsRow = true;
            a.rightsSearch = a.rightsSearch && search;
            a.rightsAdd = a.rightsAdd && IsFlagSet(rs.value(QStringLiteral("FunAdd")));
        }
    }
    QStringList found;
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        if (it->administrator())
            found << it.key();
    return found;
}

AdminGuard::Verdict AdminGuard::MayDelete(const UserSession &user, const QString &userId) {
    return userId == user.userId ? Verdict::LoggedInUser : Verdict::Allowed;
}

AdminGuard::Verdict AdminGuard::Write(const Connection &conn, const std::function<void()> &writes) {
    Transaction t(conn);
    lockUsersAndRights(conn);
    const bool hadOne = !Administrators(conn).isEmpty();
    writes();
    if (hadOne && Administrators(conn).isEmpty())
        return Verdict::LastAdministrator; // rolled back
    t.commit();
    return Verdict::Allowed;
}
