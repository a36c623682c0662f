/*
 * Locates the program's home folder, fills it from the files built into the program as Qt
 * resources, and decides whether a file counts as read-only. The home is worked out anew on each
 * call, so a change of the environment variable takes effect at once. Laying out goes on after a
 * file fails and reports the failures together at the end.
 */
#include "foundation/AppHome.h"

#include "foundation/SafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {
const QString shippedRoot = QStringLiteral(":/ship");
}

QString AppHome::path() {
    const QString fromEnv = qEnvironmentVariable("VORLANE_HOME");
    // A relative value is resolved against the current directory: "data/../home" in /srv gives
    // /srv/home. An empty variable counts as unset.
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(QDir(fromEnv).absolutePath());
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/vorlane"));
}

QString AppHome::filePath(const QString &relative) {
    return path() + QLatin1Char('/') + relative;
}

QString AppHome::layOutShippedFiles() {
    const QString home = path();
    QStringList failures;
    // Without the home no file can be written, so this failure ends the work at once.
    if (!QDir().mkpath(home))
        return QStringLiteral("无法创建程序文件夹：%1").arg(home);
    QDirIterator it(shippedRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The extra 1 skips the slash: ":/ship/rpt/a.txt" gives "rpt/a.txt".
        const QString relative = source.mid(shippedRoot.size() + 1);
        const QString target = home + QLatin1Char('/') + relative;
        if (QFileInfo::exists(target))
            continue;
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            failures << QStringLiteral("%1（无法创建文件夹）").arg(target);
            continue;
        }
        // Whole or not at all: a file cut short by a full disk would stay, as
        // a file that is there is never laid out again.
        QFile shipped(source);
        QString why;
        if (!shipped.open(QIODevice::ReadOnly) || !SafeFile::createNew(target, shipped.readAll(), &why)) {
            failures << QStringLiteral("%1（%2）").arg(target, why);
            continue;
        }
        // Files copied out of the program carry its read-only flags.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    if (failures.isEmpty())
        return {};
    return QStringLiteral("无法写入以下文件：\n%1").arg(failures.join(QLatin1Char('\n')));
}

bool AppHome::isReadOnlyFile(const QString &file) {
    const QFileInfo info(file);
    // A missing file is not read-only, so callers may go on to create it.
    if (!info.exists())
        return false;
    // For the administrator the system's access check passes whatever the permission bits say, so
    // for our own files the owner's write bit is read directly.
    if (info.ownerId() == ::geteuid())
        return !(info.permissions() & QFileDevice::WriteOwner);
    return !info.isWritable();
}
