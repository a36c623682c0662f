/*
 * Finds the program's home folder and fills it from the resources under `:/ship`. The other
 * functions take the folder from `path()`, which reads the environment on each call, except
 * `isReadOnlyFile`, which looks only at the file it is given and which `Connection` asks before it
 * opens a store.
 */
#include "foundation/AppHome.h"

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
    if (!QDir().mkpath(home))
        return QStringLiteral("无法创建程序文件夹：%1").arg(home);
    QDirIterator it(shippedRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The extra 1 drops the slash after the root: `:/ship/rpt/a.txt` loses 7 characters and
        // leaves `rpt/a.txt`.
        const QString relative = source.mid(shippedRoot.size() + 1);
        const QString target = home + QLatin1Char('/') + relative;
        if (QFileInfo::exists(target))
            continue;
        // `QFile::copy` makes no folders, so the parent comes first. A failure is noted and the
        // loop goes on, so one message names every file that failed.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target)) {
            failures << target;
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
    if (!info.exists())
        return false;
    // For our own file the permission bit decides, because asking the system would report a 0444
    // file as writable to root.
    if (info.ownerId() == ::geteuid())
        return !(info.permissions() & QFileDevice::WriteOwner);
    return !info.isWritable();
}
