/*
 * Keeps the main window's position in the per-user settings and turns rows of the SoftMod and
 * UserAcc tables into plain lists for buttons and panel links. Reading and saving the position go
 * through the same key list and the same settings location. The store functions work on the
 * caller's connection and build their whole result before returning, so nothing is kept between
 * calls.
 */
#include "app/MainLogic.h"

#include "foundation/ProductSettings.h"
#include "foundation/UserSettings.h"
#include "store/RecordHelpers.h"

#include <QSettings>

using namespace RecordHelpers;

namespace {

// The index ties these names to the fields in ReadPlacement and the values in SavePlacement, so
// all three lists must keep the same order.
const char *const placementKeys[] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};

QSettings userSettings() {
    return QSettings(UserSettings::format(), QSettings::UserScope, ProductSettings::title(),
                     ProductSettings::title());
}

} // namespace

MainLogic::PlacementRead MainLogic::ReadPlacement() {
    PlacementRead read;
    int *fields[] = {&read.placement.left, &read.placement.top, &read.placement.width,
                     &read.placement.height};
    const QSettings settings = userSettings();
    for (int i = 0; i < 4; ++i) {
        const QString key = QStringLiteral("Settings/") + QLatin1String(placementKeys[i]);
        // A key that was never saved keeps its default and is not reported as broken.
        if (!settings.contains(key))
            continue;
        bool ok = false;
        const double value = settings.value(key).toString().trimmed().toDouble(&ok);
        // The range keeps qRound within int and also turns away NaN. "1000.6" becomes 1001, while
        // "1e9" leaves the default and is listed as broken.
        if (ok && value >= -1e7 && value <= 1e7)
            *fields[i] = qRound(value);
        else
            read.brokenKeys << QLatin1String(placementKeys[i]);
    }
    return read;
}

bool MainLogic::SavePlacement(const Placement &placement) {
    const int values[] = {placement.left, placement.top, placement.width, placement.height};
    QList<std::pair<QString, QVariant>> keys;
    for (int i = 0; i < 4; ++i)
        keys.append(
            {QStringLiteral("Settings/") + QLatin1String(placementKeys[i]), QString::number(values[i])});
    QSettings settings = userSettings();
    return UserSettings::set(settings, keys);
}

QList<MainLogic::ModuleButton> MainLogic::ModuleButtons(const Connection &conn) {
    QList<ModuleButton> buttons;
    for (RecordSet rs = conn.open(QStringLiteral("select * from SoftMod order by ModId nulls first"));
         !rs.eof(); rs.moveNext()) {
        const QString blanks(4, QLatin1Char(' '));
        buttons << ModuleButton{NullToStr(rs.value(QStringLiteral("Modid"))).toInt(),
                                blanks + NullToStr(rs.value(QStringLiteral("ModName"))).toString() + blanks};
    }
    return buttons;
}

QString MainLogic::ModuleOfCommand(int id) {
    switch (id) {
    case 101:
        return QStringLiteral("MSys");
    case 102:
        return QStringLiteral("MOut");
    default:
        return {};
    }
}

QList<MainLogic::PanelGroup> MainLogic::PanelGroups(const Connection &conn, const UserSession &user,
                                                    const QString &module) {
    QList<PanelGroup> groups;
    // The types are taken over all modules of the user; the inner query then narrows each one to
    // the wanted module and to the rows with FunShow "1".
    RecordSet types = conn.open(
        QStringLiteral("select distinct MType from UserAcc where UserId = ? order by MType nulls first"),
        {user.userId});
    for (; !types.eof(); types.moveNext()) {
        RecordSet rows = conn.open(
            QStringLiteral("select * from UserAcc where UserId = ? and MModule = ? and "
                           "MType = ? and FunShow = ? order by FunName nulls first"),
            {user.userId, module, NullToStr(types.value(QStringLiteral("MType"))), QStringLiteral("1")});
        // A type with nothing to show in this module would otherwise leave a caption without
        // links.
        if (rows.recordCount() == 0)
            continue;
        // The caption is read before the loop moves on, so it comes from the first function by
        // name.
        PanelGroup group{NullToStr(rows.value(QStringLiteral("MTypeName"))).toString(), {}};
        for (; !rows.eof(); rows.moveNext())
            group.links << NullToStr(rows.value(QStringLiteral("FunName"))).toString();
        groups << group;
    }
    return groups;
}
