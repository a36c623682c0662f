#pragma once

#include <QIcon>
#include <QString>

// The program's image store: icons of the command bar by command id, of the
// window toolbars by image key ("yl", "xz", "first", ...), and of the
// function panel's entries by function name.
namespace Icons {
QIcon command(int id);
QIcon tool(const QString &key);
QIcon function(const QString &name);
} // namespace Icons
