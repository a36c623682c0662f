/*
 * Finds one store command among the program's arguments, runs it and returns its exit status. The
 * run function builds a console from the terminal functions here and hands it to the command,
 * which does all its asking and reporting through it. The commands share login.ini in the
 * program's home: the first two write the setting, and the copy reads it, so a server must have
 * been chosen before anything can be copied.
 */
#include "app/StoreCommands.h"

#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "signing/PlantKeys.h"
#include "store/DataStore.h"
#include "store/ServerCopy.h"
#include "store/StoreSchema.h"
#include "store/StoreSetting.h"
#include "store/StoreSwitch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

const char *const useServerOption = "--use-server";
const char *const useEmbeddedOption = "--use-embedded";
const char *const copyOption = "--copy-to-server";

QString iniPath() {
    return AppHome::filePath(QStringLiteral("login.ini"));
}

QString embeddedStore() {
    return AppHome::filePath(QStringLiteral("rpt/ERP.MDB"));
}

// The terminal's settings while the password is typed without echo, restored
// also when the command is interrupted.
termios savedTerminal;
// Runs as the handler of SIGINT and SIGTERM while echo is off. It can only reach the terminal's
// settings through the global, which is why they are not a local of the reading function.
void restoreTerminal(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    // With this handler still in place the raised signal would come back here; the default action
    // ends the process as the signal normally does.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

QString readPasswordFromStdin(const QString &prompt) {
    std::string line;
    // The settings are saved before the handlers are installed, so a handler never restores unset
    // ones. Piped input fails the first test and is read without prompt or echo changes.
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
        // The prompt goes to standard error, so redirected standard output holds only the
        // command's results.
        std::fputs(prompt.toUtf8().constData(), stderr);
        std::fflush(stderr);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // The handlers go in before echo is switched off and come out after it is back on, so an
        // interruption in between cannot leave the terminal silent.
        const auto previousInt = std::signal(SIGINT, restoreTerminal);
        const auto previousTerm = std::signal(SIGTERM, restoreTerminal);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::getline(std::cin, line);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
        // The user's Enter was not echoed, so the line is ended here.
        std::fputs("\n", stderr);
    } else {
        std::getline(std::cin, line);
    }
    // Input with Windows line ends keeps its carriage return after getline, and it would count as
    // part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromUtf8(line);
}

void printLine(std::FILE *to, const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), to);
    std::fflush(to);
}

// An already existing folder counts as success, so this can run before each command that writes
// the setting.
bool homeReady(const StoreCommands::Console &console) {
    if (QDir().mkpath(AppHome::path()))
        return true;
    console.warn(QStringLiteral("无法创建程序文件夹：%1").arg(AppHome::path()));
    return false;
}

} // namespace

QString StoreCommands::HelpLines() {
    return QStringLiteral("  --use-server postgresql://用户名@服务器:端口/数据库名\n"
                          "                   本电脑改用数据库服务器（几台电脑共用一个数据库）：询问密码，\n"
                          "                   试连接，在空数据库中建立数据表，然后保存设置\n"
                          "  --use-embedded   本电脑改回本机数据库（程序文件夹中的 rpt/ERP.MDB）\n"
                          "  --copy-to-server 把本机数据库的全部数据复制到还没有送货单的数据库服务器\n");
}

// The address is parsed before the password is asked for, so a badly written one ends with 2
// without any prompt. Later failures end with 1.
int StoreCommands::UseServer(const QString &url, const Console &console) {
    QString why;
    std::optional<ServerAddress> address = StoreSetting::parseUrl(url, &why);
    if (!address) {
        console.warn(why);
        return 2;
    }
    if (!homeReady(console))
        return 1;
    address->password = console.readPassword(QStringLiteral("数据库用户“%1”的密码：").arg(address->user));
    const StoreSwitch::Result result = StoreSwitch::useServer(iniPath(), *address);
    if (result.outcome == StoreSwitch::Outcome::Unusable) {
        console.warn(result.why);
        console.warn(QStringLiteral("设置没有改变。"));
        return 1;
    }
    // Said before the check for a failed save, because the tables may be there even when the
    // setting could not be written.
    if (result.setup)
        console.say(*result.setup == StoreSchema::ServerSetup::Created
                        ? QStringLiteral("已在数据库“%1”中建立本系统的数据表。").arg(address->database)
                        : QStringLiteral("数据库“%1”中已有本系统的数据表。").arg(address->database));
    if (result.outcome == StoreSwitch::Outcome::NotSaved) {
        console.warn(QStringLiteral("无法保存设置：%1").arg(result.why));
        return 1;
    }
    console.say(
        QStringLiteral("本电脑今后使用数据库服务器 %1（设置在 %2 中）。").arg(address->url(), iniPath()));
    // Switching copies no data, so tickets left in the embedded store are pointed out together
    // with the command that copies them. A count of zero or less says nothing.
    const int tickets = StoreSwitch::ticketsIn(embeddedStore());
    if (tickets > 0)
        console.say(
            QStringLiteral(
                "本机数据库 %1 中有 %2 张送货单。如要把本机数据库复制到服务器（只能复制到还没有送货单的"
                "服务器），请运行：vorlane --copy-to-server")
                .arg(embeddedStore())
                .arg(tickets));
    return 0;
}

int StoreCommands::UseEmbedded(const Console &console) {
    if (!homeReady(console))
        return 1;
    QString why;
    if (!StoreSetting::writeEmbedded(iniPath(), &why)) {
        console.warn(QStringLiteral("无法保存设置：%1").arg(why));
        return 1;
    }
    console.say(QStringLiteral("本电脑今后使用本机数据库 %1。").arg(embeddedStore()));
    return 0;
}

// All checks and both connections come before the copying. A DbError from any step inside the
// second try ends the command with 1 and its description.
int StoreCommands::CopyToServer(const Console &console) {
    StoreSetting::Choice choice;
    try {
        choice = StoreSetting::read(iniPath());
    } catch (const DbError &e) {
        console.warn(e.description());
        return 1;
    }
    if (choice.kind != StoreKind::Server) {
        console.warn(QStringLiteral("本电脑还没有设置数据库服务器。请先运行：vorlane --use-server "
                                    "postgresql://用户名@服务器:端口/数据库名"));
        return 1;
    }
    if (!QFileInfo::exists(embeddedStore())) {
        console.warn(QStringLiteral("找不到本机数据库 %1，没有可复制的数据。").arg(embeddedStore()));
        return 1;
    }
    try {
        Connection from(QStringLiteral("copy-from"));
        from.openSqliteFile(embeddedStore());
        StoreSchema::checkTables(from);
        Connection to(QStringLiteral("copy-to"));
        to.openServer(choice.server);
        StoreSchema::setUpServer(to);
        // A database set up by an earlier version gets the tables it lacks.
        StoreSchema::upgrade(to);
        // Filled by the second callback while the copy runs and read only after it has returned,
        // to report each key.
        QList<PlantKeys::Moved> keys;
        const QList<std::pair<QString, int>> copied = ServerCopy::copyToServer(
            from, to,
            [&](const QString &table) {
                // The callback gets a table name; comparing with the schema's first one announces
                // the copy once instead of for every table.
                if (table == StoreSchema::tableNames().first())
                    console.say(QStringLiteral("正在把本机数据库 %1 复制到 %2 …")
                                    .arg(embeddedStore(), choice.server.url()));
            },
            // The plant's keys move with their secrets wrapped anew for the server.
            [&](const Connection &server) {
                // Secrets wrapped for this PC are wrapped again with a key made from the server
                // password of the setting.
                keys = PlantKeys::Rewrap(server, KeyWrap::Local(), KeyWrap::Server(choice.server.password),
                                         Clock::now());
            });
        QStringList counts;
        for (const auto &[table, rows] : copied)
            counts << QStringLiteral("%1 %2 行").arg(table).arg(rows);
        console.say(QStringLiteral("复制完成：%1。").arg(counts.join(QStringLiteral("，"))));
        for (const PlantKeys::Moved &m : keys)
            console.say(
                m.carried
                    ? QStringLiteral("签名密钥 %1 已复制到服务器，各台电脑都可用它签名。").arg(m.key.id)
                    : QStringLiteral("签名密钥 %1 在本电脑上无法打开，已停用（它签发的送货单仍可核对）；"
                                     "服务器上打印第一张送货单时生成新的密钥。")
                          .arg(m.key.id));
        console.say(QStringLiteral("本机数据库没有改动；本电脑使用服务器上的数据。"));
        return 0;
    } catch (const DbError &e) {
        console.warn(e.description());
        return 1;
    }
}

// Index 0 is the program's own name, so it can stand for "no command". The first match wins; a
// second command then counts as a surplus argument and is refused.
std::optional<int> StoreCommands::run(int argc, char **argv) {
    int command = 0;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        // 13 is the length of "--use-server=". The other spellings must match in full, so
        // "--use-serverx" is not taken for a command.
        if (!std::strcmp(a, useServerOption) || !std::strncmp(a, "--use-server=", 13) ||
            !std::strcmp(a, useEmbeddedOption) || !std::strcmp(a, copyOption)) {
            command = i;
            break;
        }
    }
    if (!command)
        return std::nullopt;
    // Created only once a command is found; otherwise the caller is still free to create its own
    // application object.
    QCoreApplication app(argc, argv);
    const Console console{readPasswordFromStdin, [](const QString &l) { printLine(stdout, l); },
                          [](const QString &l) {
                              printLine(stderr, l);
                          }};
    const QString option = QString::fromLocal8Bit(argv[command]);
    QStringList rest;
    // Arguments before the command are gathered too, so "x --use-embedded" is refused just like
    // "--use-embedded x".
    for (int i = 1; i < argc; ++i) {
        if (i != command)
            rest << QString::fromLocal8Bit(argv[i]);
    }
    if (option.startsWith(QLatin1String("--use-server"))) {
        // Everything after the first equals sign is kept, including later ones: "--use-server=a=b"
        // gives "a=b".
        QString url = option.section(QLatin1Char('='), 1);
        // The address may follow as a separate argument, but only when no equals sign was written.
        // "--use-server=" with nothing after it gets the usage message even if another argument
        // follows.
        if (url.isEmpty() && !option.contains(QLatin1Char('=')) && !rest.isEmpty())
            url = rest.takeFirst();
        if (url.isEmpty() || !rest.isEmpty()) {
            console.warn(
                QStringLiteral("用法：vorlane --use-server postgresql://用户名@服务器:端口/数据库名"));
            return 2;
        }
        return UseServer(url, console);
    }
    if (!rest.isEmpty()) {
        console.warn(QStringLiteral("%1 后面不能再有其他参数：%2").arg(option, rest.join(QLatin1Char(' '))));
        return 2;
    }
    return option == QLatin1String(useEmbeddedOption) ? UseEmbedded(console) : CopyToServer(console);
}
