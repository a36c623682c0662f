#pragma once

#include <QString>

// The product's own settings: the initial password that the login window
// names, the web site, the help page, the contact number and the number of
// store copies kept. They live in vorlane.ini (section "Product") in the
// program's home; a key missing there takes the value of the copy shipped
// with the program.
namespace ProductSettings {
// The product's display name: the main window's caption, the title of
// messages without a window of their own and the title under which the
// per-user settings are kept.
QString title();
QString initialPassword();
QString webSite();
// The web page that 在线帮助 opens in place of the manual; empty: the manual.
QString helpPage();
QString contactPhone();
// How many copies of the store are kept in backup/: a whole number from 1; 30.
int backupCopies();
QString value(const QString &key);
} // namespace ProductSettings
