/*
 * Keeps the choices of the appearance window and passes each one to the AppearanceTarget at once.
 * A click checks its index, updates the stored selection, emits changed so that the window can
 * redraw, and then loads the matching skin variant if skins are concerned. The indexes point into
 * Descriptions and the two name lists, so they are reset whenever a folder is listed again.
 */
#include "appearance/StyleForm.h"

namespace {
// Theme codes of the command bars that the window can show again when it opens.
struct ThemeOfCode {
    int commandBarsTheme;
    int option;
};
// The second number is a position in Themes(): code 3 selects option 6, whose command bar theme is
// 3. Four options share code 2, and option 2 stands for them. A code without an entry leaves the
// preselected option and applies nothing.
const ThemeOfCode themesAtLoad[] = {{0, 0}, {1, 1}, {2, 2}, {3, 6}};
} // namespace

// The position in this list is the option's index for Theme_Click, themesAtLoad and DesignTheme,
// so a change of order must be carried over to them.
const QList<StyleForm::Theme> &StyleForm::Themes() {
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

int StyleForm::DesignTheme() {
    return 3; // optBlue
}

QString StyleForm::Caption() {
    return QStringLiteral("更改样式");
}

// Calls nothing on the target, which is not owned and must outlive the form.
StyleForm::StyleForm(AppearanceTarget *target, const QString &localFolder, QObject *parent)
    : QObject(parent), target_(target), localFolder_(localFolder), themeIndex_(DesignTheme()) {}

void StyleForm::Load() {
    const int code = target_->CommandBarsTheme();
    for (const ThemeOfCode &t : themesAtLoad) {
        if (t.commandBarsTheme == code) {
            Theme_Click(t.option);
            break;
        }
    }
    optLocalSkins_Click();
}

void StyleForm::optLocalSkins_Click() {
    list(false);
}

void StyleForm::optSystemSkins_Click() {
    list(true);
}

// Clears the selection before Descriptions is replaced, since the old indexes would point into the
// new list. No skin is loaded here, so the look stays until a row is chosen.
void StyleForm::list(bool system) {
    systemListed_ = system;
    skinIndex_ = -1;
    colorSchemes_.clear();
    colorSchemeIndex_ = -1;
    fontSizes_.clear();
    fontSizeIndex_ = -1;
    Descriptions = system ? target_->EnumerateSkins(SkinFile::SystemLooks, true)
                          : target_->EnumerateSkins(localFolder_, false);
    Q_EMIT changed();
}

QStringList StyleForm::skinNames() const {
    QStringList names;
    for (const SkinDescription &d : Descriptions)
        names << d.name;
    return names;
}

// For variants Blue/Normal, Blue/Large and Silver/Normal the lists become Blue, Silver and Normal,
// Large, and Blue/Normal is loaded. A skin without variants leaves both indexes at -1, which stops
// ApplySkin.
void StyleForm::lstSkins_Click(int row) {
    if (row < 0 || row >= Descriptions.size())
        return;
    skinIndex_ = row;
    colorSchemes_.clear();
    fontSizes_.clear();
    for (const SkinVariant &v : Descriptions.at(row).variants)
        AddIniFile(v);
    colorSchemeIndex_ = colorSchemes_.isEmpty() ? -1 : 0;
    fontSizeIndex_ = fontSizes_.isEmpty() ? -1 : 0;
    Q_EMIT changed();
    ApplySkin();
}

void StyleForm::AddIniFile(const SkinVariant &iniFile) {
    if (!colorSchemes_.contains(iniFile.colorScheme))
        colorSchemes_ << iniFile.colorScheme;
    if (!fontSizes_.contains(iniFile.fontSize))
        fontSizes_ << iniFile.fontSize;
}

void StyleForm::cboColorScheme_Click(int index) {
    if (index < 0 || index >= colorSchemes_.size())
        return;
    colorSchemeIndex_ = index;
    Q_EMIT changed();
    ApplySkin();
}

void StyleForm::cboFontSize_Click(int index) {
    if (index < 0 || index >= fontSizes_.size())
        return;
    fontSizeIndex_ = index;
    Q_EMIT changed();
    ApplySkin();
}

void StyleForm::ApplySkin() {
    if (skinIndex_ < 0 || colorSchemeIndex_ < 0 || fontSizeIndex_ < 0)
        return;
    // A copy, so the loop keeps its variants even if a listener of skinRefused lists another
    // folder meanwhile.
    const SkinDescription skin = Descriptions.at(skinIndex_);
    const QString scheme = colorSchemes_.at(colorSchemeIndex_), size = fontSizes_.at(fontSizeIndex_);
    bool found = false;
    for (const SkinVariant &v : skin.variants) {
        if (v.fontSize == size && v.colorScheme == scheme) {
            found = true;
            load(skin.path, v.iniFileName);
        }
    }
    // Not every pair exists: the application goes without a skin until another is chosen.
    if (!found)
        load(QString(), QString());
}

void StyleForm::load(const QString &path, const QString &iniFileName) {
    const SkinProblem problem = target_->LoadSkin(path, iniFileName);
    if (!problem.ok())
        Q_EMIT skinRefused(path, problem);
}

void StyleForm::chkApply_Click(ApplyBit bit, bool checked) {
    // The target's other bits are kept: switching off ApplyColors (4) in options of 7 leaves 3.
    int options = target_->ApplyOptions();
    if (checked) {
        options |= bit;
        checked_ |= bit;
    } else {
        options &= ~bit;
        checked_ &= ~bit;
    }
    target_->SetApplyOptions(options);
    Q_EMIT changed();
}

void StyleForm::SetColorSystemTheme(int clr) {
    target_->SetCommandBarsColorTheme(clr);
    target_->SetTaskPanelColorTheme(clr);
}

void StyleForm::Theme_Click(int index) {
    if (index < 0 || index >= Themes().size())
        return;
    themeIndex_ = index;
    const Theme &t = Themes().at(index);
    SetColorSystemTheme(t.colorCode);
    target_->SetCommandBarsTheme(t.commandBarsTheme);
    target_->SetDockingPaneTheme(t.dockingPaneTheme);
    Q_EMIT changed();
}
