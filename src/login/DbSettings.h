#pragma once

#include <QString>

#include <optional>

// What the database settings dialog decides, without a screen: which store
// this PC works on (its own, or a PostgreSQL server as `vorlane --use-server`
// sets it, section STORE of login.ini), and the settings of an SQL Server
// kept in section LOGIN (keys server, db, uid, pwd; the password protected),
// which only a test of a connection uses.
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

// The kinds of database the dialog offers, in the order of its list.
enum class Kind {
    Embedded,  // the PC's own store file
    Server,    // the shared store on a PostgreSQL server
    SqlServer, // an SQL Server reached through ODBC: tested and kept, never worked on
};
QString KindCaption(Kind kind);

// What the dialog shows of the store in use: its kind, and for a server its
// address (ServerName), database, user and password.
struct InUse {
    Kind kind = Kind::Embedded;
    Values values;
};
InUse StoreInUse(const QString &iniPath);

// The server box's text for a host and port: the host alone on the usual
// port (5432), otherwise host:port ([address]:port for an IPv6 address).
QString ServerName(const QString &host, int port);

// The host and port that a server box names: a host name or address, with an
// optional :port (an IPv6 address in brackets when a port follows). Nothing
// and why (in Chinese) when it names none.
struct HostAndPort {
    QString host;
    int port = 5432;
};
std::optional<HostAndPort> ParseServerName(const QString &text, QString *why);

enum class ServerOutcome {
    EmptyField,    // server, database or user box empty, as typed or trimmed
    BadServerName, // the server box names no host (see why)
    Unusable,      // no connection, or not this system's database (see why); nothing changed
    NotSaved,      // connected and the database is ready, but the setting could not be saved (see why)
    Saved,         // the PC works on the server from now on
};

struct ServerResult {
    ServerOutcome outcome = ServerOutcome::EmptyField;
    QString why;
    // A connection to the server opened (Saved, and NotSaved unless the file
    // was found read-only first).
    bool connected = false;
    // Saved: the tickets left in the PC's own store (-1: no store to count).
    int ticketsLeftHere = -1;
};

// "保存" for the server: checks the boxes, trims all but the password, and
// does what `vorlane --use-server` does (StoreSwitch::useServer).
ServerResult UseServer(const QString &iniPath, const Values &typed);

// Whether 本机数据库 is already the store of the setting (nothing to ask).
bool EmbeddedInUse(const QString &iniPath);

// "保存" for the PC's own store: what `vorlane --use-embedded` does. False
// and why when the setting could not be written.
bool UseEmbedded(const QString &iniPath, QString *why);

} // namespace DbSettings
