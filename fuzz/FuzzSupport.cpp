/*
 * Gives a fuzzer a temporary home folder, points the environment at it and creates the Qt
 * application there. start() has to run first, since it makes the rpt and Styles folders that
 * put() may write into; put() itself creates no folder. put() and require() end a failed run with
 * abort(), so the fuzzer stops at that input.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir &homeDir() {
    // Created on the first call and shared by all later ones; a normal exit removes the folder,
    // abort() leaves it behind.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vorlane-fuzz-XXXXXX"));
    return dir;
}

} // namespace

void Fuzz::start(int *argc, char ***argv, App app) {
    if (!homeDir().isValid()) {
        std::fprintf(stderr, "no temporary folder for the fuzzer's home\n");
        std::abort();
    }
    const QByteArray home = QFile::encodeName(homeDir().path());
    qputenv("VORLANE_HOME", home);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    // Set before the application object exists, because Qt picks its platform plugin while
    // constructing it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*=false");
    QDir(homeDir().path()).mkpath(QStringLiteral("rpt"));
    QDir(homeDir().path()).mkpath(QStringLiteral("Styles"));
    // Kept until the end of the run, as in the program; the arguments are
    // libFuzzer's own and stay valid as long.
    switch (app) {
    case App::Core:
        new QCoreApplication(*argc, *argv);
        break;
    case App::Gui:
        new QGuiApplication(*argc, *argv);
        break;
    case App::Widgets:
        new QApplication(*argc, *argv);
        break;
    }
}

QString Fuzz::home() {
    return homeDir().path();
}

QString Fuzz::put(const QString &relative, const uint8_t *data, size_t size) {
    const QString path = homeDir().path() + QLatin1Char('/') + relative;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

void Fuzz::require(bool holds, const char *what) {
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}
