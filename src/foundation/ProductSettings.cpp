/*
 * Looks up product settings by key, first in the home's vorlane.ini and then in the copy built
 * into the program as a Qt resource. The files are read at each call, so an edit takes effect
 * without a restart.
 */
#include "foundation/ProductSettings.h"

#include "foundation/AppHome.h"
#include "foundation/IniFile.h"

namespace {
const QString section = QStringLiteral("Product");
}

QString ProductSettings::value(const QString &key) {
    const QString local = IniFile::read(AppHome::filePath(QStringLiteral("vorlane.ini")), section, key);
    // A key present but empty counts as missing, so it cannot blank out a shipped value.
    if (!local.isEmpty())
        return local;
    return IniFile::read(QStringLiteral(":/ship/vorlane.ini"), section, key);
}

QString ProductSettings::title() {
    return QStringLiteral("Vorlane混凝土送货管理系统");
}

QString ProductSettings::initialPassword() {
    return value(QStringLiteral("InitialPassword"));
}
QString ProductSettings::webSite() {
    return value(QStringLiteral("WebSite"));
}
QString ProductSettings::helpPage() {
    return value(QStringLiteral("HelpPage"));
}
QString ProductSettings::contactPhone() {
    return value(QStringLiteral("ContactPhone"));
}

int ProductSettings::backupCopies() {
    bool ok = false;
    // Text that is no number, 0 and negative numbers all give 30.
    const int copies = value(QStringLiteral("BackupCopies")).trimmed().toInt(&ok);
    return ok && copies >= 1 ? copies : 30;
}
