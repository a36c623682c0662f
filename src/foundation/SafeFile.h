#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

#include <cerrno>
#include <optional>

// Files the program writes, whole or not at all. The new content goes into a
// temporary file beside the file, is written out and put in place by a
// rename; when any step fails (a full disk, a disk that went read-only) the
// file keeps its old content, or stays missing, the temporary file is
// removed, and the caller gets why in Chinese ("磁盘已满").
namespace SafeFile {

enum class Wait {
    ForTheDisk, // on the disk before it returns: settings, exports
    No,         // written and renamed, but not waited for: what a power cut may cost nothing
};

// Replaces the file with the content. A file marked read-only is refused.
bool replace(const QString &file, const QByteArray &content, QString *why, Wait wait = Wait::ForTheDisk);

enum class Readers { AsUsual, OwnerOnly };

// Writes a file that is not there yet; one that is there (another program
// made it meanwhile) is never replaced and counts as written.
bool createNew(const QString &file, const QByteArray &content, QString *why,
               Readers readers = Readers::AsUsual);

// For a writer that opens and renames the file itself (Qt's settings):
// writes the content into the open file, flushes it and waits for the disk;
// false and why when any of that fails, and the writer must not put the file
// in place. The test seam fails it at any of its steps.
bool writeThrough(QFileDevice &file, const QByteArray &content, QString *why);

// What a failed replace() tells a person: "文件 … 没有保存（磁盘已满），原来的内容没有改动。"
QString notSaved(const QString &file, const QString &why);

// Why a system call failed, in Chinese: "磁盘已满" for ENOSPC, and so on.
QString reason(int errorNumber);

namespace Test {
enum class Step { Write, Flush, Rename };
// While set, every file written through here fails at that step with the
// error number (ENOSPC: the disk is full), as the system would report it.
void failAt(std::optional<Step> step, int errorNumber = ENOSPC);
} // namespace Test

} // namespace SafeFile
