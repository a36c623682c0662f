#pragma once

#include <QString>

// What the database settings dialog decides, without a screen: the settings
// of a database server kept in section LOGIN of login.ini (keys server, db,
// uid, pwd; the password protected), and the test of a connection to it.
namespace DbSettings {

// A connection test gives up after this many seconds.
constexpr int LoginTimeoutSeconds = 5;

struct Values {
    QString server;
    QString database;
    QString user;
    QString password;
};

// The file the settings are kept in: login.ini in the program's home.
QString SettingsFile();

// The saved values; all empty when the file does not exist. The password is
// unprotected; a plain older value is used as it is, and a protected one that
// cannot be opened gives an empty password.
Values Saved(const QString &iniPath);

// The ODBC connection text for the SQL Server driver. The password is always
// written in the driver's quoted form (in braces, a closing brace doubled);
// the other values too unless they hold only letters, digits, inner blanks and
// . - _ : / \ #, so that no value can add or change an attribute.
QString ConnectionText(const Values &values);

// Opens a connection of its own (never the program's) with the connection text and
// closes it again. True when it opened.
bool CanConnect(const Values &values, int timeoutSeconds = LoginTimeoutSeconds);

enum class Outcome {
    EmptyField,    // server, database or user box empty as typed
    ConnectFailed, // the test connection did not open; nothing written
    Saved,         // connected and saved
    NotSaved,      // connected, but the settings could not be saved (see error)
};

struct Result {
    Outcome outcome = Outcome::EmptyField;
    QString error;
};

// "保存": checks the boxes as typed, trims server, database and user (the
// password stays as typed), tests the connection and only then writes the
// four keys, the password protected.
Result TestAndSave(const QString &iniPath, const Values &typed, int timeoutSeconds = LoginTimeoutSeconds);

} // namespace DbSettings
