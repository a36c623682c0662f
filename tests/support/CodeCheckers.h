#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The two checkers of a ticket's code as a person runs them: the program
// (`vorlane --verify`) in a shell, and the check page in headless Chromium.

struct Ran {
    int status = -1;
    QString out;
    QString err;
};
// A program run in a shell whose VORLANE_HOME is the home given.
Ran runProgram(const QString &program, const QStringList &args, const QString &home);

// The page as a browser shows it after its script ran.
struct Shown {
    QString outcome; // data-outcome of the result
    QString dom;
};
// Opens the page with each text after "#" (several browsers at a time).
QList<Shown> showInBrowser(const QString &page, const QStringList &texts);
// A picture of the page with the text, as a phone of 420 pixels across shows it.
bool screenshot(const QString &page, const QString &text, const QString &file);
