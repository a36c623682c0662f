/*
 * Reads, tests and writes the database settings behind the settings dialog, and reports each
 * result as a value instead of showing it. Two paths stand side by side: TestAndSave builds an
 * ODBC text, opens a trial connection and then writes section LOGIN, while UseServer parses the
 * server box and hands the address to StoreSwitch. Both get the path of the ini file from the
 * caller. ParseServerName and ServerName are a pair, one reading the text that the other builds.
 */
#include "login/DbSettings.h"

#include "foundation/AppHome.h"
#include "foundation/IniFile.h"
#include "foundation/LocalSecret.h"
#include "store/StoreSetting.h"
#include "store/StoreSwitch.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

namespace {

const QString section = QStringLiteral("LOGIN");
const QString serverKey = QStringLiteral("server");
const QString databaseKey = QStringLiteral("db");
const QString userKey = QStringLiteral("uid");
const QString passwordKey = QStringLiteral("pwd");

// An empty value passes and is written as nothing after the equals sign. A blank at either end
// asks for braces, and so does a character outside the short list: "shop;uid=x" holds a semicolon
// and an equals sign, so it is quoted. Letters and digits of any script pass, Chinese names
// included.
bool needsNoQuotes(const QString &value) {
    if (value.isEmpty())
        return true;
    if (value.front().isSpace() || value.back().isSpace())
        return false;
    for (const QChar c : value) {
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && !QStringLiteral(".-_:/\\#").contains(c))
            return false;
    }
    return true;
}

// The driver's quoted form: in braces, a closing brace doubled.
QString quoted(const QString &value) {
    QString inner = value;
    // The doubling comes before the outer braces are added, or the last brace would be doubled as
    // well: a}b becomes {a}}b}.
    inner.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

QString attributeValue(const QString &value) {
    return needsNoQuotes(value) ? value : quoted(value);
}

} // namespace

QString DbSettings::SettingsFile() {
    return AppHome::filePath(QStringLiteral("login.ini"));
}

DbSettings::Values DbSettings::Saved(const QString &iniPath) {
    Values v;
    if (!QFileInfo::exists(iniPath))
        return v;
    v.server = ::IniFile::readOrStore(section, serverKey, QString(), iniPath);
    v.user = ::IniFile::readOrStore(section, userKey, QString(), iniPath);
    // Read whole: the protected form is longer than what readOrStore returns.
    v.password = LocalSecret::unprotect(::IniFile::read(iniPath, section, passwordKey)).value_or(QString());
    v.database = ::IniFile::readOrStore(section, databaseKey, QString(), iniPath);
    return v;
}

QString DbSettings::ConnectionText(const Values &values) {
    // Some drivers decode a password that is not in braces; in braces every
    // driver takes it as it is.
    return QStringLiteral("Driver={sql server};server=") + attributeValue(values.server) +
           QStringLiteral(";uid=") + attributeValue(values.user) + QStringLiteral(";pwd=") +
           quoted(values.password) + QStringLiteral(";database=") + attributeValue(values.database);
}

bool DbSettings::CanConnect(const Values &values, int timeoutSeconds) {
    // Qt keeps its connections by name, and adding a name that is in use replaces the older
    // connection. The rising number gives each test its own: DbSettingsTest0, then
    // DbSettingsTest1.
    static QAtomicInt counter;
    const QString name = QStringLiteral("DbSettingsTest%1").arg(counter.fetchAndAddRelaxed(1));
    bool open = false;
    {
        // This handle has to be gone before removeDatabase runs, or Qt warns that the connection
        // is still in use. The inner block ends its life in time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        // False when Qt has no QODBC driver. The result then stays false, so the caller sees the
        // same as for a connection that did not open.
        if (db.isValid()) {
            db.setDatabaseName(ConnectionText(values));
            // Options count only if set before open. A single arg call fills both places, because
            // it replaces each %1: with 5 both timeouts become 5.
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                                     .arg(timeoutSeconds));
            open = db.open() && db.isOpen();
            db.close();
            db.setDatabaseName(QString());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return open;
}

DbSettings::Result DbSettings::TestAndSave(const QString &iniPath, const Values &typed, int timeoutSeconds) {
    if (typed.server.isEmpty() || typed.database.isEmpty() || typed.user.isEmpty())
        return {Outcome::EmptyField, {}};
    const Values v{typed.server.trimmed(), typed.database.trimmed(), typed.user.trimmed(), typed.password};
    if (!CanConnect(v, timeoutSeconds))
        return {Outcome::ConnectFailed, {}};

    // From here on the connection has opened, so the early returns below report NotSaved until the
    // write succeeds.
    Result r{Outcome::NotSaved, {}};
    if (AppHome::isReadOnlyFile(iniPath)) {
        r.error = QStringLiteral("文件是只读的：%1").arg(iniPath);
        return r;
    }
    // Protected before the file is written, so a failure here leaves the saved settings alone and
    // its reason in r.error.
    const std::optional<QString> password = LocalSecret::protect(v.password, &r.error);
    if (!password)
        return r;
    // One replacement of the file: a failure never leaves a new server with the old password.
    if (::IniFile::writeAll(
            iniPath, section,
            {{serverKey, v.server}, {databaseKey, v.database}, {userKey, v.user}, {passwordKey, *password}},
            &r.error))
        r.outcome = Outcome::Saved;
    return r;
}

// SqlServer breaks to the return after the switch, so that every path gives a text. Without a
// default label, a compiler that checks enum switches can point out a Kind that is added later.
QString DbSettings::KindCaption(Kind kind) {
    switch (kind) {
    case Kind::Embedded:
        return QStringLiteral("本机数据库");
    case Kind::Server:
        return QStringLiteral("PostgreSQL服务器");
    case Kind::SqlServer:
        break;
    }
    return QStringLiteral("SQL Server (ODBC)");
}

DbSettings::InUse DbSettings::StoreInUse(const QString &iniPath) {
    const StoreSetting::Choice choice = StoreSetting::readForShowing(iniPath);
    if (choice.kind != StoreKind::Server)
        return {};
    const ServerAddress &a = choice.server;
    // A port of 0 must not reach ServerName, which would write it out as host:0; the host is shown
    // alone.
    return {Kind::Server, {a.port ? ServerName(a.host, a.port) : a.host, a.database, a.user, a.password}};
}

// A colon in the host marks an IPv6 address, and the brackets keep its colons apart from the
// port's: fe80::1 with 6000 gives [fe80::1]:6000. A port left out here comes back from
// ParseServerName as HostAndPort's default, so that default and ServerAddress::DefaultPort have to
// stay equal.
QString DbSettings::ServerName(const QString &host, int port) {
    if (port == ServerAddress::DefaultPort)
        return host;
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
           QLatin1Char(':') + QString::number(port);
}

// First splits the text into host and port by its shape (bracketed, several colons, at most one
// colon), then checks the characters of both. Without a port the default in HostAndPort stands.
std::optional<DbSettings::HostAndPort> DbSettings::ParseServerName(const QString &text, QString *why) {
    const QString t = text.trimmed();
    auto refuse = [&](const QString &what) -> std::optional<HostAndPort> {
        // A caller that does not want the reason may pass null.
        if (why)
            *why = what;
        return std::nullopt;
    };
    const QString notAHost =
        QStringLiteral("服务器名“%1”不是服务器的名字或地址。请写服务器的名字或地址，"
                       "需要时在后面加冒号和端口，如 192.168.1.10 或 192.168.1.10:5432。")
            .arg(t);
    HostAndPort r;
    QString port;
    bool v6 = false;
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(notAHost);
        // For [::1]:6000 the bracket closes at 4, so the host is the 3 characters from 1, "::1",
        // and the rest is ":6000".
        r.host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return refuse(notAHost);
            port = rest.mid(1);
            if (port.isEmpty())
                return refuse(notAHost);
        }
        v6 = true;
    } else if (t.count(QLatin1Char(':')) > 1) {
        r.host = t; // an IPv6 address without a port
        v6 = true;
    } else {
        r.host = t.section(QLatin1Char(':'), 0, 0);
        if (t.contains(QLatin1Char(':'))) {
            port = t.section(QLatin1Char(':'), 1);
            // "db1:" is refused rather than read as db1 on the default port.
            if (port.isEmpty())
                return refuse(notAHost);
        }
    }
    // Catches an empty text, "[]" and ":5432" alike.
    if (r.host.isEmpty())
        return refuse(notAHost);
    for (const QChar c : r.host) {
        // An IPv6 address: hexadecimal digits, colons, perhaps an IPv4 tail and a zone (%eth0).
        const bool fits =
            v6 ? (c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral(":.%").contains(c)))
               : (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                  c == QLatin1Char('_'));
        if (!fits)
            return refuse(notAHost);
    }
    if (!port.isEmpty()) {
        bool digits = true;
        for (const QChar c : port) {
            // Not a port that is wrong, but something else than a port ("postgresql://…").
            if (c.unicode() >= 128 ||
                !(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-')))
                return refuse(notAHost);
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }
        // At most five digits are converted, so toInt cannot overflow. Other text becomes 0 and
        // fails the range check below, as 70000 does at the upper end.
        const int n = digits && port.size() <= 5 ? port.toInt() : 0;
        if (n < 1 || n > 65535)
            return refuse(QStringLiteral("服务器名“%1”中的端口“%2”不是 1 到 65535 之间的数。").arg(t, port));
        r.port = n;
    }
    return r;
}

DbSettings::ServerResult DbSettings::UseServer(const QString &iniPath, const Values &typed) {
    ServerResult r;
    const Values v{typed.server.trimmed(), typed.database.trimmed(), typed.user.trimmed(), typed.password};
    // A server box of blanks would reach a server on this PC through its local socket: refused too.
    if (v.server.isEmpty() || v.database.isEmpty() || v.user.isEmpty())
        return r;
    const std::optional<HostAndPort> at = ParseServerName(v.server, &r.why);
    if (!at) {
        r.outcome = ServerOutcome::BadServerName;
        return r;
    }
    ServerAddress address;
    address.host = at->host;
    address.port = at->port;
    address.database = v.database;
    address.user = v.user;
    address.password = v.password;
    const StoreSwitch::Result done = StoreSwitch::useServer(iniPath, address, LoginTimeoutSeconds);
    r.why = done.why;
    r.connected = done.setup.has_value();
    // The two failures return from inside the switch; Set alone goes on to the code below it.
    switch (done.outcome) {
    case StoreSwitch::Outcome::Unusable:
        r.outcome = ServerOutcome::Unusable;
        return r;
    case StoreSwitch::Outcome::NotSaved:
        r.outcome = ServerOutcome::NotSaved;
        return r;
    case StoreSwitch::Outcome::Set:
        break;
    }
    r.outcome = ServerOutcome::Saved;
    // Counted after the switch to the server has succeeded, in the store beside the ini file: for
    // C:/app/login.ini that is C:/app/rpt/ERP.MDB.
    r.ticketsLeftHere =
        StoreSwitch::ticketsIn(QFileInfo(iniPath).absolutePath() + QStringLiteral("/rpt/ERP.MDB"));
    return r;
}

bool DbSettings::EmbeddedInUse(const QString &iniPath) {
    return StoreSwitch::embeddedInUse(iniPath);
}

bool DbSettings::UseEmbedded(const QString &iniPath, QString *why) {
    return StoreSetting::writeEmbedded(iniPath, why);
}
