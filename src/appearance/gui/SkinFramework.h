#pragma once

#include "appearance/SkinFile.h"
#include "widgets/ThemeColors.h"

#include <QFont>
#include <QPalette>
#include <QString>

// Paints the whole application from a skin file variant: its palette, its
// font size, the colours of the command bars and the function panel (its
// ThemeColors), and the frames, buttons and list grids the program draws
// (SkinStyle). The apply options switch these parts on and off. Without a
// skin the toolkit's own look stays; a system look is one of the toolkit's
// styles in the desktop's palette.
//
// The look of a Qt program is the application's (its style, palette and
// font): the program makes one engine at start and hands it to the windows
// that load a skin and to the main window, whose bars draw in its colours.
class SkinFramework {
public:
    enum ApplyOption { ApplyMetrics = 1, ApplyFrameSkin = 2, ApplyColors = 4 };

    SkinFramework() = default;
    SkinFramework(const SkinFramework &) = delete;
    SkinFramework &operator=(const SkinFramework &) = delete;

    // The skin that the login window, the main window and the database
    // settings dialog load as they open.
    static QString startupSkinPath();
    static QString startupIniFileName();
    SkinProblem loadStartupSkin();

    // The skins of a folder; for SkinFile::SystemLooks the toolkit's styles,
    // each one skin with one variant.
    QList<SkinDescription> enumerateSkins(const QString &folder, bool searchSubFolders) const;

    // Loads a variant; two empty texts remove the skin. A file or variant that
    // cannot be used leaves the current look as it is, and the problem says why.
    SkinProblem loadSkin(const QString &path, const QString &iniFileName);

    // The colours of the bars: the skin's automatic ones, and the colour
    // codes the appearance window sets.
    ThemeColors &colors() { return colors_; }
    const ThemeColors &colors() const { return colors_; }

    int applyOptions() const { return options_; }
    void setApplyOptions(int options);

    QString skinPath() const { return path_; }
    QString iniFileName() const { return ini_; }
    bool isSkinned() const { return !path_.isEmpty() && systemLook_.isEmpty(); }
    // The toolkit style of a chosen system look, else empty.
    QString systemLook() const { return systemLook_; }

private:
    void apply();
    void rememberOriginal();

    QString path_;
    QString ini_;
    QString systemLook_;
    int options_ = ApplyMetrics | ApplyFrameSkin | ApplyColors;
    bool haveOriginal_ = false;
    QPalette originalPalette_;
    QFont originalFont_;
    QString originalStyle_;
    SkinLook look_;
    ThemeColors colors_;
};
