#pragma once

#include "store/DataStore.h"
#include "foundation/Passwords.h"

#include <QString>
#include <QVariant>

// What every window shares: the state of the running system, the opening of
// the data store, the settings file, the permission test and the password
// scrambler of older stores.
namespace modSys {

// The product's display name: the main window's caption and the title under
// which the per-user settings are kept.
QString AppTitle();

// The UserId of the user who logged in.
extern QString CurrentUserId;
// Full path of login.ini in the program folder.
extern QString IniPath;
// The report folder, with a final '/'; set once the store opened.
extern QString ReportPath;
// The one shared connection to the main store.
extern Connection &DataConn;
// The connection to the report store, apart from the main store.
extern Connection &ReportConn;

// The seed of every ScramblePwd call.
constexpr qint16 PasswordSeed = Passwords::ScrambleSeed;

// Opens the store chosen in login.ini: the database server named there, or
// else rpt/ERP.MDB below the program folder, created with its tables and
// first rows when the file does not exist. Empty text on success, otherwise
// why it could not be opened. An existing file is only changed to add what
// this version needs and an earlier one did not make (StoreSchema::upgrade).
QString OpenDataStore();

// Releases both connections (the main window does this when it closes).
void ReleaseConnections();

// Reads a key of an initialisation file, at most 254 bytes of it. When the
// key gives nothing, the default is stored as its value and returned; an
// empty default removes the key instead.
QString GetIniValue(const QString &section, const QString &key, const QString &def, const QString &file);

// The flag rule: a value grants when it equals the number 1 ("1" counts,
// null does not).
bool IsFlagSet(const QVariant &value);

// 1 when the logged-in user holds the right (FunSrch, FunAdd, FunEdit,
// FunDel or FunPrint) for the function, else 0. Throws DbError when the
// query fails.
qint16 CheckRight(const QString &funCode, const QString &rightColumn);

// The password scrambler of older stores (kept beside the password hashing).
inline QString ScramblePwd(const QString &text, qint16 seed) {
    return Passwords::Scramble(text, seed);
}

} // namespace modSys
