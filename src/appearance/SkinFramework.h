#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

// Paints the whole application from a skin file variant: its palette and
// its font size. Without a skin the toolkit's own look stays.
class SkinFramework {
public:
    enum ApplyOption { ApplyMetrics = 1, ApplyFrameSkin = 2, ApplyColors = 4 };

    static SkinFramework &instance();

    // Loads a variant; two empty texts remove the skin. False when the file
    // or the variant is missing (the skin is then removed).
    bool LoadSkin(const QString &path, const QString &iniFileName);
    int applyOptions() const { return options_; }
    void setApplyOptions(int options);

    QString skinPath() const { return path_; }
    QString iniFileName() const { return ini_; }
    bool isSkinned() const { return !path_.isEmpty(); }

private:
    SkinFramework() = default;
    void apply();
    void rememberOriginal();

    QString path_;
    QString ini_;
    int options_ = ApplyMetrics | ApplyFrameSkin | ApplyColors;
    bool haveOriginal_ = false;
    QPalette originalPalette_;
    QFont originalFont_;
    QString originalStyle_;
    QPalette skinPalette_;
    double skinPointSize_ = 0;
};
