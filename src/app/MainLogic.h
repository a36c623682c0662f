#pragma once

#include "store/DataStore.h"
#include "store/UserSession.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the main window and its function panel read and keep, without a screen.
namespace MainLogic {

// The main window's place in twips, as kept in the per-user settings
// (section "Settings" under the product title).
struct Placement {
    int left = 1000;
    int top = 1000;
    int width = 6500;
    int height = 6500;
    bool operator==(const Placement &) const = default;
};

struct PlacementRead {
    Placement placement;
    QStringList brokenKeys; // keys whose stored value is not a number (their defaults were used)
};

PlacementRead ReadPlacement();
// False when the settings could not be written.
bool SavePlacement(const Placement &placement);

// One module button of the command bar.
struct ModuleButton {
    int id = 0;
    QString caption; // four blanks, the module name, four blanks
};

// The modules, in ModId order. Throws DbError.
QList<ModuleButton> ModuleButtons(const Connection &conn);

// The module code a module button shows in the function panel: 101 "MSys",
// 102 "MOut"; empty text for any other id.
QString ModuleOfCommand(int id);

// One captioned group of the function panel.
struct PanelGroup {
    QString caption;
    QStringList links;
};

// The functions of the module that the user may see, grouped by
// their type. Throws DbError.
QList<PanelGroup> PanelGroups(const Connection &conn, const UserSession &user, const QString &module);

} // namespace MainLogic
