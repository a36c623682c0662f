/*
 * Starts the program: first the command line, then the windows. Options that need no display are
 * answered and end the run at once; what is left must be an option meant for Qt, or the program
 * stops with status 2. Only then are the display checked, the shipped files laid out and the
 * application object made. The login and the work after it run in AppFlow, which shares the store,
 * the user, the window registry and the skin that main owns, and ends the event loop through its
 * finished signal.
 */
#include "app/CodeCommands.h"
#include "app/StoreCommands.h"
#include "app/gui/AppFlow.h"
#include "app/gui/StoreGuard.h"
#include "app/gui/WindowRegistry.h"
#include "app/gui/WorkingWindows.h"
#include "appearance/gui/SkinFramework.h"
#include "foundation/AppHome.h"
#include "login/gui/LoginWindow.h"
#include "store/ProgramStore.h"
#include "store/UserSession.h"
#include "widgets/GuiSetup.h"
#include "widgets/MsgBox.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The four values go in with one call of arg(), so a percent sign inside an inserted text is not
// taken for a place marker. The last two stand directly against each other and the line after
// them, so each must bring its own line breaks.
QString helpText() {
    return QStringLiteral(
               "用法：vorlane [选项]\n"
               "%1 %2：混凝土送货单的填写、保存、查询和打印。\n"
               "\n"
               "选项：\n"
               "  -h, --help       显示本说明后退出\n"
               "  -v, --version    显示版本号后退出\n"
               "  --restore 文件   先检查备份文件，再用它恢复数据库 rpt/ERP.MDB 后退出；\n"
               "                   原来的数据库文件改名保留在 rpt 文件夹中，不会删除\n"
               "%3"
               "%4"
               "  也可使用 Qt 的标准选项，如 -platform、-display、-style。\n"
               "  其他参数不接受：程序说明哪里写错了，以状态 2 退出。\n"
               "\n"
               "环境变量：\n"
               "  VORLANE_HOME            程序文件夹（设置文件 login.ini、数据库 rpt/ERP.MDB 等）；\n"
               "                          未设置时为每个用户自己的 ~/.local/share/vorlane\n"
               "  VORLANE_STARTUP_PROBE   设为 1 时，登录窗口一显示程序即退出（用于测量启动时间）\n")
        .arg(GuiSetup::productTitle(), GuiSetup::productVersion(), StoreCommands::HelpLines(),
             CodeCommands::HelpLines());
}

// --help, --version and --restore are answered before anything else,
// without a display. Every other argument is Qt's (below) or a mistake.
std::optional<int> answerInfoOption(int argc, char **argv) {
    // The first match from the left decides: "--help --restore a.mdb" prints the help and restores
    // nothing, while "--restore a.mdb --help" restores.
    for (int i = 1; i < argc; ++i) {
        // The 10 characters compared include the "=", so argv[i] + 10 below is where the file name
        // begins. Both "--restore=a.mdb" and "--restore a.mdb" give "a.mdb"; with nothing after
        // the option the name is empty, and restoreFromCommandLine answers for that too.
        const bool restoreWithValue = !std::strncmp(argv[i], "--restore=", 10);
        if (restoreWithValue || !std::strcmp(argv[i], "--restore")) {
            const QString file = restoreWithValue ? QFile::decodeName(argv[i] + 10)
                                 : i + 1 < argc   ? QFile::decodeName(argv[i + 1])
                                                  : QString();
            QString said;
            const int code = StoreGuard::restoreFromCommandLine(file, &said);
            // The text goes to stderr on failure, so that a script reading stdout gets it only
            // when the exit code is 0.
            std::fputs(said.toUtf8().constData(), code == 0 ? stdout : stderr);
            return code;
        }
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            std::fputs(helpText().toUtf8().constData(), stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "-v") || !std::strcmp(argv[i], "--version")) {
            std::printf("vorlane %s\n", GuiSetup::productVersion().toUtf8().constData());
            return 0;
        }
    }
    return std::nullopt;
}

// The options of every Qt program that the program passes on to Qt, with
// one dash or two: those that take the next argument as their value, and
// those that stand alone ("-style=Fusion" is also written with "=").
const char *const qtOptionsWithValue[] = {"platform",
                                          "platformpluginpath",
                                          "platformtheme",
                                          "plugin",
                                          "qwindowgeometry",
                                          "geometry",
                                          "qwindowtitle",
                                          "title",
                                          "qwindowicon",
                                          "icon",
                                          "session",
                                          "display",
                                          "name",
                                          "style",
                                          "stylesheet"};
const char *const qtOptionsAlone[] = {"reverse", "widgetcount", "sync", "testability", "nograb", "dograb"};

// What is wrong with the arguments left after the program's own (answered
// above): anything but Qt's options, each with its value. Nothing when
// there is nothing wrong.
std::optional<QString> argumentMistake(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // A word without a dash gets here only when no option before it took it as its value. The
        // bare "-" and "--" are refused here too, as they carry no name to look up.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-") ||
            argument == QLatin1String("--"))
            return QStringLiteral("vorlane：不接受参数“%1”。").arg(argument);
        // For "--style=Fusion" the name is "style=Fusion" and bare is "style". The lists are
        // searched with bare, while name still tells whether a value was attached.
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const QString bare = name.section(QLatin1Char('='), 0, 0);
        // Takes the list as a generic reference, so that the array keeps its length for std::begin
        // and std::end and both lists can be searched.
        const auto among = [&bare](const auto &options) {
            return std::any_of(std::begin(options), std::end(options),
                               [&bare](const char *o) { return bare == QLatin1String(o); });
        };
        if (among(qtOptionsWithValue)) {
            if (name.contains(QLatin1Char('=')))
                continue;
            if (i + 1 >= argc)
                return QStringLiteral("vorlane：选项“%1”后面缺少它的值。").arg(argument);
            // Steps over the value: in "-style Fusion" the word "Fusion" would otherwise be
            // refused as a stray argument on the next round.
            ++i;
            continue;
        }
        // An option that stands alone takes no value, so "-reverse=1" falls through to the unknown
        // options at the end.
        if (among(qtOptionsAlone) && !name.contains(QLatin1Char('=')))
            continue;
        if (bare == QLatin1String("qmljsdebugger") && name.contains(QLatin1Char('=')))
            continue;
        return QStringLiteral("vorlane：不认识的选项“%1”。").arg(argument);
    }
    return std::nullopt;
}

bool haveDisplay() {
    // Being set is enough here, even to a platform such as offscreen that needs no display. The
    // two display variables below must also have a value.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// VORLANE_STARTUP_PROBE=1: print when the login window has been painted, then end.
// Used to measure the time from start to the login window.
class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        // An event filter sees the event before the window does, so at this point nothing is
        // painted yet. The flag keeps later paint events from queueing a second exit.
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            // The zero timer fires once control is back in the event loop, after the window has
            // handled this paint event.
            QTimer::singleShot(0, [] {
                std::printf("login window shown\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        // Gives false, so the paint event still reaches the window.
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

} // namespace

int main(int argc, char **argv) {
    if (const std::optional<int> answered = answerInfoOption(argc, argv))
        return *answered;
    // The commands that choose the store run without a display.
    if (const std::optional<int> done = StoreCommands::run(argc, argv))
        return *done;
    // So do the commands of the tickets' codes.
    if (const std::optional<int> done = CodeCommands::run(argc, argv))
        return *done;
    // Checked after the command handlers, since an option of theirs that got this far would be
    // reported as unknown.
    if (const std::optional<QString> mistake = argumentMistake(argc, argv)) {
        std::fputs((*mistake + QStringLiteral("\n用法：vorlane [选项]\n运行 vorlane --help 查看全部选项。\n"))
                       .toUtf8()
                       .constData(),
                   stderr);
        return 2;
    }
    // Tested before the application object is made, because Qt aborts the process when it cannot
    // connect to a display.
    if (!haveDisplay()) {
        std::fprintf(stderr,
                     "没有可用的图形显示：请在桌面会话中运行，或用虚拟显示启动：xvfb-run -a vorlane\n");
        return 1;
    }
    // A failure is only kept here: a message box needs the application object, so it is shown
    // further down, and the start goes on after it.
    const QString layoutError = AppHome::layOutShippedFiles();
    GuiSetup::prepareFontConfig(AppHome::filePath(QStringLiteral("fonts.conf")));

    VorlaneApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorlane"));
    QCoreApplication::setApplicationVersion(GuiSetup::productVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("vorlane"));
    GuiSetup::installChinese(app);
    if (!layoutError.isEmpty())
        MsgBox::warning(nullptr, layoutError, QStringLiteral("初始化设置"));

    // The program's look, its working windows, its connections and the
    // logged-in user, for as long as it runs.
    SkinFramework skin;
    // Locals are destroyed in reverse order, so the flow goes before the four objects it was
    // given, and the registry before the skin that its appearance entry refers to. Keep the skin
    // first and the flow last.
    WindowRegistry windows;
    WorkingWindows::registerAll(windows, skin);
    ProgramStore store;
    UserSession user;
    AppFlow flow(store, user, windows, skin);
    // Queued, because exit() does nothing while no event loop is running: a finished signal sent
    // from within start() waits until exec() below delivers it.
    QObject::connect(
        &flow, &AppFlow::finished, &app, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    // A false result does not return from main: the loop is entered all the same, and only the
    // login window is left alone.
    const bool started = flow.start();
    if (started && qEnvironmentVariableIsSet("VORLANE_STARTUP_PROBE"))
        flow.loginWindow()->installEventFilter(new FirstPaintProbe(&app));
    const int exitCode = app.exec();
    // Runs after the loop has ended but while the application, the store and the user still exist.
    // The exit code was taken before, so nothing done here changes it.
    flow.programEnds();
    return exitCode;
}
