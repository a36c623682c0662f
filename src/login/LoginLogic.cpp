/*
 * Looks users up in table UserInfo, checks and changes their passwords, and remembers the last
 * login in login.ini. Login and ChangePassword take the same path: the code is taken from the box
 * text, findUser fetches the row, Passwords::check judges the password and storeHash writes a new
 * hash.
 */
#include "login/LoginLogic.h"

#include "foundation/AppHome.h"
#include "foundation/IniFile.h"
#include "foundation/Passwords.h"
#include "store/RecordHelpers.h"

using namespace RecordHelpers;

namespace {

const QString loginSection = QStringLiteral("LOGIN");
const QString loginKey = QStringLiteral("LoginId");

QString iniPath() {
    return AppHome::filePath(QStringLiteral("login.ini"));
}

// The code is bound to the placeholder, so typed text cannot change the statement. An unknown code
// gives a record set without rows, which the callers test for.
RecordSet findUser(const Connection &conn, const QString &code) {
    return conn.open(QStringLiteral("select * from UserInfo where UserId = ?"), {code});
}

void storeHash(const Connection &conn, const QString &userId, const QString &password) {
    conn.execute(QStringLiteral("update UserInfo set UserPwd = ? where UserId = ?"),
                 {Passwords::hash(password), userId});
}

} // namespace

QStringList LoginLogic::UserEntries(const Connection &conn) {
    QStringList entries;
    for (RecordSet rs = conn.open(QStringLiteral("select * from UserInfo order by UserId nulls first"));
         !rs.eof(); rs.moveNext()) {
        entries << NullToStr(rs.value(QStringLiteral("UserId"))).toString() + QLatin1Char(' ') +
                       NullToStr(rs.value(QStringLiteral("UserName"))).toString();
    }
    return entries;
}

QString LoginLogic::LastLoginEntry() {
    return IniFile::readOrStore(loginSection, loginKey, QString(), iniPath());
}

LoginLogic::LoginResult LoginLogic::Login(const Connection &conn, UserSession &session,
                                          const QString &userBoxText, const QString &password) {
    LoginResult result;
    const RecordSet rs = findUser(conn, CodeOfItem(userBoxText));
    if (rs.recordCount() == 0)
        return result;
    const Passwords::Match match = Passwords::check(rs.value(QStringLiteral("UserPwd")), password);
    if (match == Passwords::Match::No) {
        result.outcome = LoginOutcome::WrongPassword;
        return result;
    }
    // Taken from the row rather than the box, so that the update and the session use the id as it
    // is stored.
    const QString userId = NullToStr(rs.value(QStringLiteral("UserId"))).toString();
    // The typed password has just been found right, so its hash can replace the old form now.
    if (match == Passwords::Match::YesLegacy) {
        try {
            storeHash(conn, userId, password);
        } catch (const DbError &) {
            // The old form still works; it is replaced at a later login.
        }
    }
    session.userId = userId;
    result.outcome = LoginOutcome::LoggedIn;
    // A failed write leaves the outcome at LoggedIn. The whole box text is kept, not the code
    // alone, because LastLoginEntry gives it back as the entry to show.
    IniFile::write(iniPath(), loginSection, loginKey, userBoxText, &result.iniError);
    return result;
}

LoginLogic::PwdOutcome LoginLogic::ChangePassword(const Connection &conn, const QString &userBoxText,
                                                  const QString &oldPassword, const QString &newPassword,
                                                  const QString &confirmation) {
    // The checks run in a fixed order and nothing is written until the last has passed. With both
    // a wrong old password and two different new ones, the answer is OldWrong.
    const QString code = CodeOfItem(userBoxText);
    if (code.isEmpty())
        return PwdOutcome::EmptyUser;
    const RecordSet rs = findUser(conn, code);
    if (rs.recordCount() == 0)
        return PwdOutcome::NoSuchUser;
    if (Passwords::check(rs.value(QStringLiteral("UserPwd")), oldPassword) == Passwords::Match::No)
        return PwdOutcome::OldWrong;
    if (newPassword != confirmation)
        return PwdOutcome::Mismatch;
    storeHash(conn, NullToStr(rs.value(QStringLiteral("UserId"))).toString(), newPassword);
    return PwdOutcome::Changed;
}
