#include "login/DbSettings.h"

#include "foundation/AppHome.h"
#include "foundation/IniFile.h"
#include "foundation/LocalSecret.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>

namespace {

const QString section = QStringLiteral("LOGIN");
const QString serverKey = QStringLiteral("server");
const QString databaseKey = QStringLiteral("db");
const QString userKey = QStringLiteral("uid");
const QString passwordKey = QStringLiteral("pwd");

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
    static QAtomicInt counter;
    const QString name = QStringLiteral("DbSettingsTest%1").arg(counter.fetchAndAddRelaxed(1));
    bool open = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        if (db.isValid()) {
            db.setDatabaseName(ConnectionText(values));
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

    Result r{Outcome::NotSaved, {}};
    if (AppHome::isReadOnlyFile(iniPath)) {
        r.error = QStringLiteral("文件是只读的：%1").arg(iniPath);
        return r;
    }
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
