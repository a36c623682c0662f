/*
 * Starts the program with its windows: it makes sure there is a display, lays out the shipped
 * files, makes the application object, registers the working windows and hands control to AppFlow.
 * From then on the event loop runs until the flow's finished signal, or the startup probe, ends it
 * with an exit code.
 */
#include "app/WorkingWindows.h"
#include "foundation/AppHome.h"
#include "foundation/GuiSetup.h"
#include "foundation/MsgBox.h"
#include "login/AppFlow.h"
#include "login/frmLogin.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {

bool haveDisplay() {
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
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            // Exiting right here would come before the window has handled the event, as filters
            // run first; the timer puts it off until the loop is reached again.
            QTimer::singleShot(0, [] {
                std::printf("login window shown\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

} // namespace

int main(int argc, char **argv) {
    if (!haveDisplay()) {
        std::fprintf(stderr,
                     "没有可用的图形显示：请在桌面会话中运行，或用虚拟显示启动：xvfb-run -a vorlane\n");
        return 1;
    }
    // The error text waits for the application object, without which no message box can be shown.
    const QString layoutError = AppHome::layOutShippedFiles();
    GuiSetup::prepareFontConfig(AppHome::filePath(QStringLiteral("fonts.conf")));

    VorlaneApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorlane"));
    GuiSetup::installChinese(app);
    if (!layoutError.isEmpty())
        MsgBox::warning(nullptr, layoutError, QStringLiteral("初始化设置"));

    WorkingWindows::registerAll();
    AppFlow flow;
    // A queued call survives until exec() runs, whereas a direct exit() during start() would be
    // lost.
    QObject::connect(
        &flow, &AppFlow::finished, &app, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    const bool started = flow.start();
    if (started && qEnvironmentVariableIsSet("VORLANE_STARTUP_PROBE"))
        flow.loginWindow()->installEventFilter(new FirstPaintProbe(&app));
    return app.exec();
}
