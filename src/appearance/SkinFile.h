#pragma once

#include <QList>
#include <QMap>
#include <QString>

// A skin file (*.cjstyles) is a UTF-8 text file: a section [Skin] with the
// skin's Name, then one section per variant, named like an ini file
// ("NormalBlue.ini"), with ColorScheme, FontSize, FontPointSize and the
// palette colours (Window, WindowText, Base, AlternateBase, Text, Button,
// ButtonText, Highlight, HighlightedText, ToolTipBase, ToolTipText).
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

namespace SkinFile {
// The skins of a folder, in the order of their file paths.
QList<SkinDescription> list(const QString &folder, bool searchSubFolders);
// The description of one skin file; a file that is not a skin gives no variants.
SkinDescription describe(const QString &path);
// The keys of one variant; empty when the file or the variant is missing.
QMap<QString, QString> variantValues(const QString &path, const QString &iniFileName);
} // namespace SkinFile
