#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

// Initialisation files of the form "[SECTION]" / "key=value". Section and key
// names match without regard to case. Writing changes only the line of the
// key; every other byte of the file stays as it was, and the file is replaced
// in one step (SafeFile) so that a crash or a full disk never leaves half a
// file: a write that fails keeps the old file whole and says why.
namespace IniFile {

// The raw value of a key with the enclosing quotes removed, or an empty text
// when the file, the section or the key is missing.
QString read(const QString &file, const QString &section, const QString &key);

// Writes the key, creating the file and the section if needed. The value is
// quoted where needed so that read() gives it back exactly. Returns false and
// a Chinese explanation when the file cannot be written.
bool write(const QString &file, const QString &section, const QString &key, const QString &value,
           QString *error = nullptr);

// Writes several keys of one section in one replacement of the file, in the
// order given: either every key is written or, when the file cannot be
// written, none is.
bool writeAll(const QString &file, const QString &section, const QList<std::pair<QString, QString>> &entries,
              QString *error = nullptr);

// Removes the key if present. A missing file stays missing.
bool remove(const QString &file, const QString &section, const QString &key, QString *error = nullptr);

// Reads a key as older versions did, at most 254 bytes of it (cut before a
// NUL character). When the key gives nothing, the default is stored as its
// value and returned; an empty default removes the key instead.
QString readOrStore(const QString &section, const QString &key, const QString &def, const QString &file);

namespace Test {
// Called with the file's path just before each replacement of a file, so that
// a test can make the file unwritable part way through a save. Empty: none.
void setBeforeReplace(std::function<void(const QString &file)> hook);
} // namespace Test

} // namespace IniFile
