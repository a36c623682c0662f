#pragma once

#include <QString>

// The product's own settings: the initial password that the login window
// names, the web site, the help page and the contact number. They live in
// vorlane.ini (section "Product") in the program's home; a key missing there
// takes the value of the copy shipped with the program.
namespace ProductSettings {
QString initialPassword();
QString webSite();
QString helpPage();
QString contactPhone();
QString value(const QString &key);
} // namespace ProductSettings
