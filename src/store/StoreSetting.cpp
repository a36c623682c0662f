/*
 * Reads, checks and writes the settings section that says which database this PC opens. read is
 * strict and throws; readForShowing takes the same keys but turns an unusable port or password
 * into 0 or blank. The two writers put all six keys in a single writeAll call, and parseUrl turns
 * a typed address into a ServerAddress without touching the file. Readers and writers share the
 * key names, so renaming one leaves that value unread in files already written.
 */
#include "store/StoreSetting.h"

#include "foundation/IniFile.h"
#include "foundation/LocalSecret.h"

#include <QUrl>

namespace {

const QString kindKey = QStringLiteral("kind");
const QString hostKey = QStringLiteral("host");
const QString portKey = QStringLiteral("port");
const QString databaseKey = QStringLiteral("database");
const QString userKey = QStringLiteral("user");
const QString passwordKey = QStringLiteral("password");

// The three texts go into one arg call, which fills all places in one pass: a % in the path or in
// the reason is not taken for a place to fill.
DbError settingError(const QString &iniPath, const QString &what) {
    return DbError(SqliteCode::CantOpen, QStringLiteral("设置文件 %1 中 [%2] 一节的数据库设置无法使用：%3\n"
                                                        "请用 vorlane --use-server 重新设置数据库服务器，"
                                                        "或用 vorlane --use-embedded 改回本机数据库。")
                                             .arg(iniPath, StoreSetting::Section, what));
}

} // namespace

StoreSetting::Choice StoreSetting::read(const QString &iniPath) {
    Choice choice;
    const QString kind = IniFile::read(iniPath, Section, kindKey).trimmed();
    // Returning here leaves the server at its defaults; the other keys are not looked at, whatever
    // they hold.
    if (kind.isEmpty() || kind.compare(EmbeddedKind, Qt::CaseInsensitive) == 0)
        return choice;
    if (kind.compare(ServerKind, Qt::CaseInsensitive) != 0)
        throw settingError(iniPath, QStringLiteral("不认识的数据库种类“%1”。").arg(kind));
    choice.kind = StoreKind::Server;
    ServerAddress &a = choice.server;
    a.host = IniFile::read(iniPath, Section, hostKey).trimmed();
    // Unlike host and port, the database and user names are not trimmed, as a blank can be part of
    // such a name.
    a.database = IniFile::read(iniPath, Section, databaseKey);
    a.user = IniFile::read(iniPath, Section, userKey);
    const QString port = IniFile::read(iniPath, Section, portKey).trimmed();
    // A blank port keeps the one ServerAddress starts with. Otherwise "abc" fails at toInt and
    // "70000" at the range.
    if (!port.isEmpty()) {
        bool ok = false;
        a.port = port.toInt(&ok);
        if (!ok || a.port < 1 || a.port > 65535)
            throw settingError(iniPath, QStringLiteral("端口“%1”不是 1 到 65535 之间的数。").arg(port));
    }
    if (a.host.isEmpty() || a.database.isEmpty() || a.user.isEmpty())
        throw settingError(iniPath, QStringLiteral("缺少服务器、数据库名或用户名。"));
    // No value means the password could not be unprotected. An empty password that comes back as a
    // value is accepted.
    const std::optional<QString> password =
        LocalSecret::unprotect(IniFile::read(iniPath, Section, passwordKey));
    if (!password)
        throw settingError(iniPath, QStringLiteral("保存的密码无法解密（密钥文件 %1 丢失或已更换）。")
                                        .arg(LocalSecret::keyFilePath()));
    a.password = *password;
    return choice;
}

// Gives back a half-filled section as it stands, without asking for host, database or user, so the
// result may not be fit to connect with.
StoreSetting::Choice StoreSetting::readForShowing(const QString &iniPath) {
    Choice choice;
    const QString kind = IniFile::read(iniPath, Section, kindKey).trimmed();
    if (kind.isEmpty() || kind.compare(EmbeddedKind, Qt::CaseInsensitive) == 0)
        return choice;
    choice.kind = StoreKind::Server;
    ServerAddress &a = choice.server;
    a.host = IniFile::read(iniPath, Section, hostKey).trimmed();
    a.database = IniFile::read(iniPath, Section, databaseKey);
    a.user = IniFile::read(iniPath, Section, userKey);
    const QString port = IniFile::read(iniPath, Section, portKey).trimmed();
    // Starts true because the branch for a blank port does not set it. So blank gives the default
    // port, while "abc" and "70000" both give 0, which no valid port can be.
    bool ok = true;
    a.port = port.isEmpty() ? ServerAddress::DefaultPort : port.toInt(&ok);
    if (!ok || a.port < 1 || a.port > 65535)
        a.port = 0;
    // From here an unreadable password looks like an empty one; a caller that must tell them apart
    // needs read.
    a.password = LocalSecret::unprotect(IniFile::read(iniPath, Section, passwordKey)).value_or(QString());
    return choice;
}

// The password is protected before the file is touched, so a failure there leaves the old setting
// whole. The address is not checked here: a port of 0 would be written, and read would then refuse
// it.
bool StoreSetting::writeServer(const QString &iniPath, const ServerAddress &address, QString *error) {
    const std::optional<QString> password = LocalSecret::protect(address.password, error);
    if (!password)
        return false;
    return IniFile::writeAll(iniPath, Section,
                             {{kindKey, ServerKind},
                              {hostKey, address.host},
                              {portKey, QString::number(address.port)},
                              {databaseKey, address.database},
                              {userKey, address.user},
                              {passwordKey, *password}},
                             error);
}

// Both readers return as soon as they see this kind, so the emptied keys do not matter to them.
bool StoreSetting::writeEmbedded(const QString &iniPath, QString *error) {
    // Empty values, written in one replacement of the file: the server and its password are gone.
    return IniFile::writeAll(iniPath, Section,
                             {{kindKey, EmbeddedKind},
                              {hostKey, QString()},
                              {portKey, QString()},
                              {databaseKey, QString()},
                              {userKey, QString()},
                              {passwordKey, QString()}},
                             error);
}

std::optional<ServerAddress> StoreSetting::parseUrl(const QString &text, QString *error) {
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString form = QStringLiteral("postgresql://用户名@服务器:端口/数据库名");
    // Strict mode refuses a malformed address instead of repairing it into one the user did not
    // type. QUrl lowers the scheme, so capitals in it pass.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return refuse(QStringLiteral("“%1”不是数据库服务器的地址，应写成 %2。").arg(text, form));
    if (!url.password().isEmpty())
        return refuse(
            QStringLiteral("地址中不能写密码（别人能在运行的程序列表中看到它）；程序会另外询问密码。"));
    if (url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("地址中不能有“?”或“#”后面的选项，应写成 %1。").arg(form));
    ServerAddress a;
    // The parts are stored decoded: a user typed as a%40b is kept as a@b.
    a.user = url.userName(QUrl::FullyDecoded);
    a.host = url.host(QUrl::FullyDecoded);
    a.port = url.port(ServerAddress::DefaultPort);
    QString path = url.path(QUrl::FullyDecoded);
    // One slash goes, so "/beton" becomes "beton". A slash still left, as in "a/b", is refused
    // below.
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    a.database = path;
    if (a.user.isEmpty())
        return refuse(QStringLiteral("地址中缺少用户名，应写成 %1。").arg(form));
    if (a.host.isEmpty())
        return refuse(QStringLiteral("地址中缺少服务器，应写成 %1。").arg(form));
    if (a.database.isEmpty() || a.database.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("地址中缺少数据库名，应写成 %1。").arg(form));
    if (a.port < 1 || a.port > 65535)
        return refuse(QStringLiteral("端口应是 1 到 65535 之间的数。"));
    return a;
}
