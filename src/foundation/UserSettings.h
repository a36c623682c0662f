#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <utility>

// The settings of this PC's user that Qt keeps (the main window's placement,
// the ticket printer) in ~/.config/<product>/<product>.conf, in Qt's own
// text form. Qt's writer puts an empty file in place of the old one when the
// disk is full and still reports success; through this format a write that
// fails, or cannot be flushed to the disk, leaves the old file whole and
// sync() ends with status() AccessError.
namespace UserSettings {

// The format to open QSettings with (in place of NativeFormat): the same
// file, read and written the same way.
QSettings::Format format();

// Sets the keys (a null value removes one) and writes the file. When it
// cannot be written the keys keep their old values, in the file and in this
// program alike (Qt would otherwise keep the new ones waiting for a later
// write), and lastFailure() says why.
bool set(QSettings &settings, const QList<std::pair<QString, QVariant>> &values);

// Why the last write through this format failed, in Chinese; empty after
// one that worked.
QString lastFailure();

} // namespace UserSettings
