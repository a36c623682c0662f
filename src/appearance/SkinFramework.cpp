/*
 * Dresses the whole application in one variant of a skin file and can take it off again. The look
 * in force before the first load is the base: a skin palette starts as a copy of it, and removal
 * goes back to it. Loading a skin and setting the options both end in apply(), which works out
 * style, palette and font from the stored state.
 */
#include "appearance/SkinFramework.h"

#include "appearance/SkinFile.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

SkinFramework &SkinFramework::instance() {
    static SkinFramework engine;
    return engine;
}

void SkinFramework::rememberOriginal() {
    // A second capture would take a skin's look for the original one.
    if (haveOriginal_)
        return;
    haveOriginal_ = true;
    originalPalette_ = QApplication::palette();
    originalFont_ = QApplication::font();
    originalStyle_ = QApplication::style() ? QApplication::style()->name() : QString();
}

bool SkinFramework::LoadSkin(const QString &path, const QString &iniFileName) {
    rememberOriginal();
    const QMap<QString, QString> values = SkinFile::variantValues(path, iniFileName);
    // Clearing the path turns isSkinned() false before apply() runs. Only two empty texts, a
    // wished removal, count as success here.
    if (values.isEmpty()) {
        path_.clear();
        ini_.clear();
        apply();
        return path.isEmpty() && iniFileName.isEmpty();
    }
    path_ = path;
    ini_ = iniFileName;
    skinPalette_ = originalPalette_;
    static const std::pair<const char *, QPalette::ColorRole> roles[] = {
        {"Window", QPalette::Window},
        {"WindowText", QPalette::WindowText},
        {"Base", QPalette::Base},
        {"AlternateBase", QPalette::AlternateBase},
        {"Text", QPalette::Text},
        {"Button", QPalette::Button},
        {"ButtonText", QPalette::ButtonText},
        {"Highlight", QPalette::Highlight},
        {"HighlightedText", QPalette::HighlightedText},
        {"ToolTipBase", QPalette::ToolTipBase},
        {"ToolTipText", QPalette::ToolTipText},
    };
    for (const auto &[key, role] : roles) {
        const QColor c(values.value(QString::fromLatin1(key)));
        // A missing or unreadable colour leaves the original colour in that role.
        if (c.isValid())
            skinPalette_.setColor(role, c);
    }
    // Missing or non-numeric text gives 0, which apply() takes as "keep the original size".
    skinPointSize_ = values.value(QStringLiteral("FontPointSize")).toDouble();
    apply();
    return true;
}

void SkinFramework::setApplyOptions(int options) {
    options_ = options;
    apply();
}

void SkinFramework::apply() {
    if (!haveOriginal_)
        return;
    const bool skinned = isSkinned();
    const QString style = skinned ? QStringLiteral("Fusion") : originalStyle_;
    if (!style.isEmpty() && QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(style));
    QApplication::setPalette(skinned && (options_ & ApplyColors) ? skinPalette_ : originalPalette_);
    QFont font = originalFont_;
    if (skinned && (options_ & ApplyMetrics) && skinPointSize_ > 0)
        font.setPointSizeF(skinPointSize_);
    QApplication::setFont(font);
}
