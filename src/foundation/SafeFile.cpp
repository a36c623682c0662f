#include "foundation/SafeFile.h"

#include "foundation/AppHome.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Failing {
    std::optional<SafeFile::Test::Step> step;
    int errorNumber = ENOSPC;
};

Failing &failing() {
    static Failing f;
    return f;
}

// True when the test seam fails this step; errno is then set as the system would.
bool failsHere(SafeFile::Test::Step step) {
    if (failing().step != step)
        return false;
    errno = failing().errorNumber;
    return true;
}

bool writeAll(int fd, const QByteArray &content) {
    if (failsHere(SafeFile::Test::Step::Write))
        return false;
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

void syncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the rename itself on the disk; a folder that cannot be synced loses nothing now
        ::close(fd);
    }
}

// The file a name stands for: a settings file reached through a link is
// written where the link points, and the link stays.
QString realTarget(const QString &file) {
    const QFileInfo info(file);
    return info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

// A rename that never replaces; an existing target counts as done (the
// temporary file is then removed).
bool renameNoReplace(const QByteArray &from, const QByteArray &to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        if (errno != EEXIST)
            return false;
    } else if (::link(from.constData(), to.constData()) != 0 && errno != EEXIST) {
        return false; // a file system without that kind of rename: a link never replaces either
    }
    ::unlink(from.constData());
    return true;
}

enum class Placing { Replace, OnlyNew };

// Written beside the target under a name of its own, then put in its place.
bool place(const QString &file, const QByteArray &content, SafeFile::Wait wait, Placing placing,
           SafeFile::Readers readers, QString *why) {
    const QString target = realTarget(file);
    const QString folder = QFileInfo(target).absolutePath();
    const auto fail = [why](int errorNumber) {
        if (why)
            *why = SafeFile::reason(errorNumber);
        return false;
    };
    struct stat old {};
    const QByteArray targetName = QFile::encodeName(target);
    const bool existed = ::stat(targetName.constData(), &old) == 0;
    if (existed && placing == Placing::OnlyNew)
        return true;
    if (existed && AppHome::isReadOnlyFile(target))
        return fail(EROFS);

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = targetName + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // Everyone's as the umask says, or the owner's alone from the start.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    readers == SafeFile::Readers::OwnerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    const auto abandon = [&](int errorNumber) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return fail(errorNumber);
    };
    // The new content keeps the old file's permissions (an owner-only file stays so).
    if (existed && ::fchmod(fd, old.st_mode & 07777) != 0)
        return abandon(errno);
    if (!writeAll(fd, content))
        return abandon(errno);
    if (failsHere(SafeFile::Test::Step::Flush) || (wait == SafeFile::Wait::ForTheDisk && ::fsync(fd) != 0))
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(errno);
    if (placing == Placing::OnlyNew) {
        // Never over a file another program laid out meanwhile: that one stays.
        if (failsHere(SafeFile::Test::Step::Rename) || !renameNoReplace(temp, targetName))
            return abandon(errno);
    } else if (failsHere(SafeFile::Test::Step::Rename) ||
               ::rename(temp.constData(), targetName.constData()) != 0) {
        return abandon(errno);
    }
    if (wait == SafeFile::Wait::ForTheDisk)
        syncFolder(folder);
    return true;
}

} // namespace

bool SafeFile::replace(const QString &file, const QByteArray &content, QString *why, Wait wait) {
    return place(file, content, wait, Placing::Replace, Readers::AsUsual, why);
}

bool SafeFile::createNew(const QString &file, const QByteArray &content, QString *why, Readers readers) {
    return place(file, content, Wait::ForTheDisk, Placing::OnlyNew, readers, why);
}

bool SafeFile::writeThrough(QFileDevice &file, const QByteArray &content, QString *why) {
    const auto fail = [why](int errorNumber) {
        if (why)
            *why = SafeFile::reason(errorNumber);
        return false;
    };
    if (failsHere(Test::Step::Write) || failsHere(Test::Step::Flush) || failsHere(Test::Step::Rename))
        return fail(errno);
    errno = 0;
    if (file.write(content) != content.size() || !file.flush()) {
        const int reported = errno; // from the write that failed
        return fail(reported != 0 ? reported : EIO);
    }
    if (file.handle() >= 0 && ::fsync(file.handle()) != 0)
        return fail(errno);
    return true;
}

QString SafeFile::notSaved(const QString &file, const QString &why) {
    return QStringLiteral("文件 %1 没有保存（%2），原来的内容没有改动。")
        .arg(QDir::toNativeSeparators(file), why);
}

QString SafeFile::reason(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("磁盘上给这个用户的空间已用完");
    case EROFS:
        return QStringLiteral("文件或磁盘是只读的");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入的权限");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EISDIR:
        return QStringLiteral("同名的文件夹占用了这个位置");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被使用");
    default:
        return QStringLiteral("系统错误 %1：%2")
            .arg(errorNumber)
            .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

void SafeFile::Test::failAt(std::optional<Step> step, int errorNumber) {
    failing() = {step, errorNumber};
}
