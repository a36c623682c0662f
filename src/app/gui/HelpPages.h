#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

// The user manual: HTML pages shipped with the program (docs/manual in the
// source), opened in the desktop's browser through the shell. 在线帮助 opens
// its first page, or the help page that vorlane.ini names; F1 opens the
// chapter of the window it is pressed in.
namespace HelpPages {

// The manual's page, with its anchor, that tells about the window or dialog
// of that object name ("frmOut" → "ticket.html"); empty when none does.
QString chapterOf(const QString &objectName);
// The chapter of the widget's own window: the nearest widget, from this one
// outwards, that has a chapter; the first page when none has.
QString chapterFor(const QWidget *widget);
// Every object name that has a chapter.
QStringList windowsWithChapters();

// The folders where the program looks for the manual (index.html), in this
// order, for a program in programFolder: beside it (a build: build/vorlane and
// build/manual), and where the package puts it (/usr/bin/vorlane and
// /usr/share/doc/vorlane/manual).
QStringList manualFolders(const QString &programFolder);
// The first of those that holds index.html; empty when none does.
QString findManual(const QString &programFolder);

// The page 在线帮助 opens: the help page of vorlane.ini when it names one,
// else the manual's first page; empty when neither is there.
QUrl startPage();
// The page F1 opens for the chapter; empty without the manual.
QUrl chapterPage(const QString &chapter);

// Opens the page in the desktop's browser. Without the manual, or when the
// browser cannot be started, a message over parent says so.
void openStartPage(QWidget *parent);
void openChapterFor(QWidget *widget);

// F1 anywhere in the program opens the chapter of the window that has the
// keyboard focus. Installed once on the application.
void installF1Key();

namespace Test {
// The manual is looked for only in this folder while set; empty text ends it.
void useManualFolder(const QString &folder);
} // namespace Test

} // namespace HelpPages
