/*
 * Runs outside programs for tests and hands back what they printed or drew: a command line program
 * with its exit code, and headless Chromium with the page's DOM or a screenshot. Both browser
 * functions build their arguments from the same two helpers and give every process a temporary
 * profile folder of its own. The text for the page travels in the URL's fragment. Each wait ends
 * after 60 seconds at the latest.
 */
#include "CodeCheckers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

Ran runProgram(const QString &program, const QStringList &args, const QString &home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORLANE_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(program, args);
    // With its input closed, a program that reads standard input gets end of file instead of
    // waiting until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

namespace {

QStringList browserArguments(const QString &profile) {
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"),
                     QStringLiteral("--user-data-dir=") + profile};
    // Chromium refuses to start as root while its sandbox is on.
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    return args;
}

QString pageLink(const QString &page, const QString &text) {
    // Only the path is encoded here; the text is appended as given, so it must already be fit for
    // a URL.
    return QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded) + QLatin1Char('#') + text;
}

} // namespace

// Opens the page with each text after "#" (several browsers at a time).
QList<Shown> showInBrowser(const QString &page, const QStringList &texts) {
    QList<Shown> shown(texts.size());
    constexpr int atOnce = 4;
    for (qsizetype first = 0; first < texts.size(); first += atOnce) {
        QList<QProcess *> running;
        QList<QTemporaryDir *> profiles;
        // The last group may be smaller: 10 texts run as 4, 4 and 2.
        for (qsizetype i = first; i < std::min(first + atOnce, texts.size()); ++i) {
            profiles << new QTemporaryDir;
            auto *p = new QProcess;
            p->start(QStringLiteral("chromium"), browserArguments(profiles.last()->path())
                                                     << QStringLiteral("--dump-dom")
                                                     << pageLink(page, texts[i]));
            running << p;
        }
        // Waiting in the order of starting keeps shown[first + i] the result of texts[first + i],
        // whichever browser finishes first.
        for (qsizetype i = 0; i < running.size(); ++i) {
            QProcess *p = running[i];
            if (!p->waitForFinished(60000))
                p->kill();
            const QString dom = QString::fromUtf8(p->readAllStandardOutput());
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("id=\"result\" data-outcome=\"([a-zA-Z]+)\"")).match(dom);
            // Without a match captured(1) is empty, and so is the outcome; the DOM is kept all the
            // same.
            shown[first + i] = {m.captured(1), dom};
            delete p;
            delete profiles[i];
        }
    }
    return shown;
}

// A picture of the page with the text, as a phone of 420 pixels across shows it.
bool screenshot(const QString &page, const QString &text, const QString &file) {
    QTemporaryDir profile;
    QProcess p;
    p.start(QStringLiteral("chromium"),
            browserArguments(profile.path())
                << QStringLiteral("--window-size=420,900") << QStringLiteral("--hide-scrollbars")
                << QStringLiteral("--screenshot=") + QDir::current().absoluteFilePath(file)
                << pageLink(page, text));
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFile::exists(file);
}
