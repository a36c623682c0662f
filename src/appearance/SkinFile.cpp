#include "appearance/SkinFile.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>

QList<SkinDescription> SkinFile::list(const QString &folder, bool searchSubFolders) {
    QStringList paths;
    QDirIterator it(folder, {QStringLiteral("*.cjstyles")}, QDir::Files,
                    searchSubFolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    QList<SkinDescription> skins;
    for (const QString &p : paths)
        skins << describe(p);
    return skins;
}

SkinDescription SkinFile::describe(const QString &path) {
    SkinDescription d;
    d.path = path;
    QSettings s(path, QSettings::IniFormat);
    d.name = s.value(QStringLiteral("Skin/Name")).toString();
    if (d.name.isEmpty())
        d.name = QFileInfo(path).completeBaseName();
    for (const QString &group : s.childGroups()) {
        if (group.compare(QLatin1String("Skin"), Qt::CaseInsensitive) == 0)
            continue;
        s.beginGroup(group);
        d.variants << SkinVariant{s.value(QStringLiteral("ColorScheme")).toString(),
                                  s.value(QStringLiteral("FontSize")).toString(), group};
        s.endGroup();
    }
    return d;
}

QMap<QString, QString> SkinFile::variantValues(const QString &path, const QString &iniFileName) {
    QMap<QString, QString> values;
    if (!QFileInfo::exists(path))
        return values;
    QSettings s(path, QSettings::IniFormat);
    if (!s.childGroups().contains(iniFileName))
        return values;
    s.beginGroup(iniFileName);
    for (const QString &key : s.childKeys())
        values.insert(key, s.value(key).toString());
    return values;
}
