#pragma once

#include <QList>
#include <QMap>
#include <QString>

// A skin file (*.cjstyles) is a UTF-8 text file of sections and key=value
// lines; lines starting with ';' or '#' are comments. The section [Skin]
// holds the skin's Name. Every other section is one variant, named like an
// ini file ("NormalBlue.ini"), with
//   ColorScheme, FontSize   the names the appearance window lists (required)
//   FontPointSize           the font size in points, 6 to 48 (required)
//   the palette, each #RRGGBB: Window, WindowText, Base, Text, Button,
//     ButtonText, Highlight, HighlightedText (required); AlternateBase,
//     ToolTipBase, ToolTipText, DisabledText, Link (optional)
//   what the program draws itself, each #RRGGBB and optional (derived from
//     the palette when left out):
//     command bar and pane captions  BarLight, BarDark, BarBorder, BarText,
//     hovered buttons                HoverLight, HoverDark, HoverBorder, HoverText,
//     function panel                 PanelLight, PanelDark, HeaderLight,
//                                    HeaderDark, HeaderText, GroupBody,
//                                    GroupBorder, LinkText,
//     push buttons                   ButtonBorder,
//     frames                         CaptionActive, CaptionActiveText,
//                                    CaptionInactive, CaptionInactiveText,
//                                    FrameBorder, GroupFrame, GroupFrameText,
//     list grids                     GridFixed, GridFixedText, GridOddRow,
//                                    GridEvenRow, GridText, GridSelection,
//                                    GridSelectionText (see GridColors).
// Keys are matched without regard to case; unknown keys are ignored.
struct SkinVariant {
    QString colorScheme;
    QString fontSize;
    QString iniFileName;
};

struct SkinDescription {
    QString name;
    QString path;
    QList<SkinVariant> variants;
};

// Why a skin file (or one of its variants) cannot be used.
struct SkinProblem {
    enum Kind {
        None,
        Unreadable,       // missing, a folder, or no permission
        TooLarge,         // far beyond any skin
        NotText,          // control characters: a binary file
        NotUtf8,          // not UTF-8 text
        NoSkinSection,    // no [Skin] section
        BadLine,          // neither section, key=value nor comment
        DuplicateSection, // a section written twice
        DuplicateKey,     // a key written twice in one section
        UnnamedVariant,   // a variant without ColorScheme or FontSize
        MissingColor,     // a required palette colour left out
        BadColor,         // a colour that is not #RGB or #RRGGBB
        BadFontSize,      // FontPointSize missing, not a number or out of range
        LowContrast,      // a text colour too close to its background
        NoSuchVariant,    // the variant asked for is not in the file
    };
    Kind kind = None;
    int line = 0;    // line number in the file, when known
    QString section; // the variant, when known
    QString key;     // the key (for LowContrast: "Text/Base")
    QString value;   // the value as written

    bool ok() const { return kind == None; }
};

// What one variant paints: the font size and the colours given in the file,
// keyed by their spelling above ("Window", "BarLight"), as 0xRRGGBB.
struct SkinLook {
    double pointSize = 0;
    QMap<QString, quint32> colors;
};

namespace SkinFile {

// Stands for the looks the toolkit offers on this system (its styles, such as
// Fusion) where the documents name the system's theme folder; the path of
// such a look is this text followed by the style's name.
inline const QString SystemLooks = QStringLiteral("system:");

inline constexpr double MinPointSize = 6;
inline constexpr double MaxPointSize = 48;
// Below this contrast ratio a text colour cannot be read on its background.
inline constexpr double MinContrast = 2.5;

// The usable skins of a folder, in the order of their file paths. Files that
// are not usable skins are left out; a missing folder gives none.
QList<SkinDescription> list(const QString &folder, bool searchSubFolders);

// The description of one skin file, and whether the whole file is usable.
SkinDescription describe(const QString &path, SkinProblem *problem = nullptr);

// One variant of a skin file; the problem says why it cannot be used.
SkinLook read(const QString &path, const QString &iniFileName, SkinProblem *problem);

// The WCAG contrast ratio of two colours 0xRRGGBB (1 to 21).
double contrast(quint32 a, quint32 b);

} // namespace SkinFile
