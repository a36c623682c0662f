#pragma once

#include "appearance/SkinFile.h"

#include <QList>
#include <QObject>
#include <QStringList>

// What the appearance window changes: the skin engine of the main window,
// the shared colour settings, and the themes of the main window's command
// bars and docking pane. Every call takes effect at once.
class AppearanceTarget {
public:
    virtual ~AppearanceTarget() = default;
    // The skin descriptions of a folder (SkinFile::SystemLooks for the
    // system's own looks), in a stable order.
    virtual QList<SkinDescription> enumerateSkins(const QString &folder, bool searchSubFolders) = 0;
    // Loads a variant; two empty texts remove the skin. A problem leaves the look as it was.
    virtual SkinProblem loadSkin(const QString &path, const QString &iniFileName) = 0;
    virtual int applyOptions() const = 0;
    virtual void setApplyOptions(int options) = 0;
    // The colour code of the command bars' and of the task panels' shared colour settings.
    virtual void setCommandBarsColorTheme(int code) = 0;
    virtual void setTaskPanelColorTheme(int code) = 0;
    virtual int commandBarsTheme() const = 0;
    virtual void setCommandBarsTheme(int code) = 0;
    virtual void setDockingPaneTheme(int code) = 0;
};

// The appearance window without its widgets: the skin list of the chosen
// folder, the colour schemes and font sizes of the chosen skin, the three
// apply boxes and the eight theme options. Nothing it does is stored.
class StyleForm : public QObject {
    Q_OBJECT
public:
    // The bits of the skin engine's apply options, one per check box.
    enum ApplyBit { ApplyMetrics = 1, ApplyFrameSkin = 2, ApplyColors = 4 };

    struct Theme {
        QString objectName;
        QString caption;
        int colorCode;        // of the shared colour settings
        int commandBarsTheme; // of the main window's command bars
        int dockingPaneTheme; // of its docking pane
    };
    // The eight theme options in the order they are shown.
    static const QList<Theme> &themes();
    // The option selected before the window is loaded ("Blue").
    static int designTheme();
    static QString caption();

    StyleForm(AppearanceTarget *target, const QString &localFolder, QObject *parent = nullptr);

    // Selects the theme option of the command bars' current theme, applying
    // it again, and lists the local skins.
    void load();

    // 本地皮肤 and 系统皮肤: the skins of the home's folder, or the toolkit's looks.
    void listLocalSkins();
    void listSystemSkins();
    // A skin of the list, then a colour scheme and a font size of its
    // variants: each loads the variant chosen.
    void chooseSkin(int row);
    void chooseColorScheme(int index);
    void chooseFontSize(int index);
    // One of the three boxes of what the skin paints.
    void setApplied(ApplyBit bit, bool on);
    // One of the eight theme options.
    void chooseTheme(int index);

    // Loads the variant of the chosen skin, scheme and size; removes the skin
    // when the skin has no such pair.
    void applySkin();
    // Adds the scheme and size names of a variant to the two lists, each only once.
    void addVariant(const SkinVariant &variant);
    // The colour code on the command bars' and the task panels' shared settings.
    void setColorTheme(int code);

    // What the window shows.
    bool systemSkinsListed() const { return systemListed_; }
    QStringList skinNames() const;
    int skinIndex() const { return skinIndex_; }
    QStringList colorSchemes() const { return colorSchemes_; }
    int colorSchemeIndex() const { return colorSchemeIndex_; }
    QStringList fontSizes() const { return fontSizes_; }
    int fontSizeIndex() const { return fontSizeIndex_; }
    bool fontSizeEnabled() const { return applyChecked(ApplyMetrics); }
    bool applyChecked(ApplyBit bit) const { return checked_ & bit; }
    int themeIndex() const { return themeIndex_; }
    // The skin descriptions of the folder listed last.
    const QList<SkinDescription> &descriptions() const { return descriptions_; }

Q_SIGNALS:
    void changed();
    // A skin file could not be used; the look stayed as it was.
    void skinRefused(const QString &path, const SkinProblem &problem);

private:
    void list(bool system);
    void loadVariant(const QString &path, const QString &iniFileName);

    AppearanceTarget *target_;
    QString localFolder_;
    bool systemListed_ = false;
    QList<SkinDescription> descriptions_;
    int skinIndex_ = -1;
    QStringList colorSchemes_;
    int colorSchemeIndex_ = -1;
    QStringList fontSizes_;
    int fontSizeIndex_ = -1;
    int checked_ = ApplyMetrics | ApplyFrameSkin | ApplyColors;
    int themeIndex_;
};
