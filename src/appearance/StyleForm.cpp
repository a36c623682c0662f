/*
 * Keeps the choices of the appearance window and passes them on to the AppearanceTarget at once.
 * Listing a folder resets the skin choice, choosing a skin refills the schemes and sizes, and the
 * three indexes together pick the variant that applySkin() loads. An index of -1 means nothing is
 * chosen. For skin choices changed() goes out before the load, so a refusal arrives when listeners
 * already show the choice.
 */
#include "appearance/StyleForm.h"

namespace {
// Theme codes of the command bars that the window can show again when it opens.
struct ThemeOfCode {
    int commandBarsTheme;
    int option;
};
// Theme 2 belongs to options 2 to 5, which differ only in colour, so it comes back as option 2. A
// code without an entry, such as 4, leaves the design option selected and applies no theme.
const ThemeOfCode themesAtLoad[] = {{0, 0}, {1, 1}, {2, 2}, {3, 6}};
} // namespace

const QList<StyleForm::Theme> &StyleForm::themes() {
    static const QList<Theme> themes = {
        {QStringLiteral("optOffice2000"), QStringLiteral("Office 2000"), 6, 0, 0},
        {QStringLiteral("optOfficeXp"), QStringLiteral("Office XP"), 6, 1, 1},
        {QStringLiteral("optOffice2003"), QStringLiteral("Office 2003"), 6, 2, 2},
        {QStringLiteral("optBlue"), QStringLiteral("Blue"), 1, 2, 2},
        {QStringLiteral("optOlive"), QStringLiteral("Olive"), 2, 2, 2},
        {QStringLiteral("optMetallic"), QStringLiteral("Metallic"), 3, 2, 2},
        {QStringLiteral("optNativeWinXp"), QStringLiteral("Native WinXP"), 6, 3, 3},
        {QStringLiteral("optWhidbey"), QStringLiteral("Whidbey"), 6, 4, 6},
    };
    return themes;
}

int StyleForm::designTheme() {
    return 3; // optBlue
}

QString StyleForm::caption() {
    return QStringLiteral("更改样式");
}

// The target is borrowed and has to outlive every use of the form.
StyleForm::StyleForm(AppearanceTarget *target, const QString &localFolder, QObject *parent)
    : QObject(parent), target_(target), localFolder_(localFolder), themeIndex_(designTheme()) {}

void StyleForm::load() {
    const int code = target_->commandBarsTheme();
    for (const ThemeOfCode &t : themesAtLoad) {
        if (t.commandBarsTheme == code) {
            chooseTheme(t.option);
            break;
        }
    }
    listLocalSkins();
}

void StyleForm::listLocalSkins() {
    list(false);
}

void StyleForm::listSystemSkins() {
    list(true);
}

// The indexes and the two lists belong to the old descriptions, so they go before the new ones
// arrive. The loaded skin itself stays.
void StyleForm::list(bool system) {
    systemListed_ = system;
    skinIndex_ = -1;
    colorSchemes_.clear();
    colorSchemeIndex_ = -1;
    fontSizes_.clear();
    fontSizeIndex_ = -1;
    descriptions_ = system ? target_->enumerateSkins(SkinFile::SystemLooks, true)
                           : target_->enumerateSkins(localFolder_, false);
    Q_EMIT changed();
}

QStringList StyleForm::skinNames() const {
    QStringList names;
    for (const SkinDescription &d : descriptions_)
        names << d.name;
    return names;
}

// Row -1, which a list reports when no row is current, is ignored.
void StyleForm::chooseSkin(int row) {
    if (row < 0 || row >= descriptions_.size())
        return;
    skinIndex_ = row;
    colorSchemes_.clear();
    fontSizes_.clear();
    for (const SkinVariant &v : descriptions_.at(row).variants)
        addVariant(v);
    colorSchemeIndex_ = colorSchemes_.isEmpty() ? -1 : 0;
    fontSizeIndex_ = fontSizes_.isEmpty() ? -1 : 0;
    Q_EMIT changed();
    applySkin();
}

// Names keep the order of first appearance. Variants Blue/Small, Blue/Large and Silver/Small give
// the schemes Blue, Silver and the sizes Small, Large; choosing Silver with Large then matches no
// variant in applySkin().
void StyleForm::addVariant(const SkinVariant &variant) {
    if (!colorSchemes_.contains(variant.colorScheme))
        colorSchemes_ << variant.colorScheme;
    if (!fontSizes_.contains(variant.fontSize))
        fontSizes_ << variant.fontSize;
}

void StyleForm::chooseColorScheme(int index) {
    if (index < 0 || index >= colorSchemes_.size())
        return;
    colorSchemeIndex_ = index;
    Q_EMIT changed();
    applySkin();
}

void StyleForm::chooseFontSize(int index) {
    if (index < 0 || index >= fontSizes_.size())
        return;
    fontSizeIndex_ = index;
    Q_EMIT changed();
    applySkin();
}

void StyleForm::applySkin() {
    if (skinIndex_ < 0 || colorSchemeIndex_ < 0 || fontSizeIndex_ < 0)
        return;
    // Copies, because loadVariant() can emit skinRefused inside the loop, and a slot that lists
    // another folder would replace descriptions_.
    const SkinDescription skin = descriptions_.at(skinIndex_);
    const QString scheme = colorSchemes_.at(colorSchemeIndex_), size = fontSizes_.at(fontSizeIndex_);
    bool found = false;
    for (const SkinVariant &v : skin.variants) {
        if (v.fontSize == size && v.colorScheme == scheme) {
            found = true;
            loadVariant(skin.path, v.iniFileName);
        }
    }
    // Not every pair exists: the application goes without a skin until another is chosen.
    if (!found)
        loadVariant(QString(), QString());
}

void StyleForm::loadVariant(const QString &path, const QString &iniFileName) {
    const SkinProblem problem = target_->loadSkin(path, iniFileName);
    if (!problem.ok())
        Q_EMIT skinRefused(path, problem);
}

void StyleForm::setApplied(ApplyBit bit, bool on) {
    // Starts from the target's own value, so its other bits survive. With 7 there, switching off
    // ApplyFrameSkin (2) gives 5.
    int options = target_->applyOptions();
    if (on) {
        options |= bit;
        checked_ |= bit;
    } else {
        options &= ~bit;
        checked_ &= ~bit;
    }
    target_->setApplyOptions(options);
    Q_EMIT changed();
}

void StyleForm::setColorTheme(int code) {
    target_->setCommandBarsColorTheme(code);
    target_->setTaskPanelColorTheme(code);
}

void StyleForm::chooseTheme(int index) {
    if (index < 0 || index >= themes().size())
        return;
    themeIndex_ = index;
    const Theme &t = themes().at(index);
    setColorTheme(t.colorCode);
    target_->setCommandBarsTheme(t.commandBarsTheme);
    target_->setDockingPaneTheme(t.dockingPaneTheme);
    Q_EMIT changed();
}
