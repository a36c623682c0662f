/*
 * Decides logins and password changes against the UserInfo table and remembers the last login in
 * the ini file. The text of the user box is the common input: CodeOfItem takes the user code from
 * it, findUser fetches the row, and Passwords::check compares the password. A successful Login
 * sets the shared CurrentUserId. Database errors pass to the caller as DbError, except while an
 * old password form is being replaced.
 */
#include "login/LoginLogic.h"

#include "foundation/IniFile.h"
#include "foundation/Passwords.h"
#include "store/RecordHelpers.h"
#include "store/modSys.h"

using namespace modSys;
using namespace RecordHelpers;

namespace {

const QString loginSection = QStringLiteral("LOGIN");
const QString loginKey = QStringLiteral("LoginId");

// The code is bound as a parameter, so quotes in typed text cannot change the statement. An
// unknown code gives a record set with no rows, which both callers test before they read fields.
RecordSet findUser(const QString &code) {
    return DataConn.open(QStringLiteral("select * from UserInfo where UserId = ?"), {code});
}

void storeHash(const QString &userId, const QString &password) {
    DataConn.execute(QStringLiteral("update UserInfo set UserPwd = ? where UserId = ?"),
                     {Passwords::hash(password), userId});
}

} // namespace

QStringList LoginLogic::UserEntries() {
    QStringList entries;
    for (RecordSet rs = DataConn.open(QStringLiteral("select * from UserInfo order by UserId nulls first"));
         !rs.eof(); rs.moveNext()) {
        // Code 01 with the name Li becomes "01 Li". Once chosen, this text comes back to Login and
        // ChangePassword, which take the code out of it again.
        entries << NullToStr(rs.value(QStringLiteral("UserId"))).toString() + QLatin1Char(' ') +
                       NullToStr(rs.value(QStringLiteral("UserName"))).toString();
    }
    return entries;
}

QString LoginLogic::LastLoginEntry() {
    return GetIniValue(loginSection, loginKey, QString(), IniPath);
}

LoginLogic::LoginResult LoginLogic::Login(const QString &userBoxText, const QString &password) {
    LoginResult result;
    // With no row the result is returned as constructed, and its default outcome is NoSuchUser.
    const RecordSet rs = findUser(CodeOfItem(userBoxText));
    if (rs.recordCount() == 0)
        return result;
    const Passwords::Match match = Passwords::check(rs.value(QStringLiteral("UserPwd")), password);
    if (match == Passwords::Match::No) {
        result.outcome = LoginOutcome::WrongPassword;
        return result;
    }
    // Taken from the row rather than from the box, so CurrentUserId holds the code as it is
    // stored.
    const QString userId = NullToStr(rs.value(QStringLiteral("UserId"))).toString();
    // The hash can only be made here, where the typed password is at hand and known to be right.
    if (match == Passwords::Match::YesLegacy) {
        try {
            storeHash(userId, password);
        } catch (const DbError &) {
            // The old form still works; it is replaced at a later login.
        }
    }
    CurrentUserId = userId;
    result.outcome = LoginOutcome::LoggedIn;
    // The outcome is set already, so a failed write only fills iniError and the login stands. The
    // whole box text is kept, because LastLoginEntry puts it back into the box.
    IniFile::write(IniPath, loginSection, loginKey, userBoxText, &result.iniError);
    return result;
}

LoginLogic::PwdOutcome LoginLogic::ChangePassword(const QString &userBoxText, const QString &oldPassword,
                                                  const QString &newPassword, const QString &confirmation) {
    const QString code = CodeOfItem(userBoxText);
    if (code.isEmpty())
        return PwdOutcome::EmptyUser;
    const RecordSet rs = findUser(code);
    if (rs.recordCount() == 0)
        return PwdOutcome::NoSuchUser;
    // The old password is checked before the two new ones are compared, so when both are wrong the
    // answer is OldWrong. An older stored form is accepted too, and the update below then replaces
    // it by a hash.
    if (Passwords::check(rs.value(QStringLiteral("UserPwd")), oldPassword) == Passwords::Match::No)
        return PwdOutcome::OldWrong;
    if (newPassword != confirmation)
        return PwdOutcome::Mismatch;
    storeHash(NullToStr(rs.value(QStringLiteral("UserId"))).toString(), newPassword);
    return PwdOutcome::Changed;
}
