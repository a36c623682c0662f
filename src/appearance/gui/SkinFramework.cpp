/*
 * Turns a chosen skin or system look into application-wide state: style object, palette, font,
 * grid colours and bar colours. loadSkin and setApplyOptions record the choice and hand over to
 * apply, which starts again from the remembered original palette and font, so looks do not pile up
 * on each other. Until loadSkin has run once there is no original to return to, and apply does
 * nothing. The helpers extend the skin's colour keys to full sets: paletteOf comes first, because
 * frames, buttons and the bars' tint are derived from its result.
 */
#include "appearance/gui/SkinFramework.h"

#include "appearance/gui/SkinStyle.h"
#include "foundation/AppHome.h"
#include "widgets/FlexGrid.h"
#include "widgets/ThemeColors.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace {

// The colours the skin gives, by their keys.
QMap<QString, QColor> givenColors(const SkinLook &look) {
    QMap<QString, QColor> colors;
    // QColor's QRgb constructor ignores the alpha bits, so the colours come out opaque whatever
    // the top byte holds.
    for (auto it = look.colors.cbegin(); it != look.colors.cend(); ++it)
        colors.insert(it.key(), QColor(QRgb(it.value())));
    return colors;
}

bool isDark(const QColor &c) {
    // Dark means less contrast with black than with white; a tie counts as light.
    return ThemeColors::contrast(c, Qt::black) < ThemeColors::contrast(c, Qt::white);
}

// The main roles fall back to the original palette and the others are derived from them, so a skin
// that gives just a few keys still yields a complete palette.
QPalette paletteOf(const QMap<QString, QColor> &given, const QPalette &original) {
    const auto color = [&given](const char *key, const QColor &fallback) {
        return given.value(QString::fromLatin1(key), fallback);
    };
    const QColor window = color("Window", original.color(QPalette::Window));
    const QColor windowText = color("WindowText", original.color(QPalette::WindowText));
    const QColor base = color("Base", original.color(QPalette::Base));
    const QColor text = color("Text", original.color(QPalette::Text));
    const QColor button = color("Button", original.color(QPalette::Button));
    const QColor buttonText = color("ButtonText", original.color(QPalette::ButtonText));
    const QColor highlight = color("Highlight", original.color(QPalette::Highlight));
    const QColor highlightedText = color("HighlightedText", original.color(QPalette::HighlightedText));
    const bool darkButton = isDark(button);

    QPalette p(original);
    // Without a colour group, setColor sets the role for the active, inactive and disabled states
    // alike.
    const auto all = [&p](QPalette::ColorRole role, const QColor &c) {
        p.setColor(role, c);
    };
    all(QPalette::Window, window);
    all(QPalette::WindowText, windowText);
    all(QPalette::Base, base);
    all(QPalette::AlternateBase, color("AlternateBase", ThemeColors::mix(base, window, 0.5)));
    all(QPalette::Text, text);
    all(QPalette::Button, button);
    all(QPalette::ButtonText, buttonText);
    all(QPalette::Highlight, highlight);
    all(QPalette::HighlightedText, highlightedText);
    all(QPalette::ToolTipBase, color("ToolTipBase", base));
    all(QPalette::ToolTipText, color("ToolTipText", text));
    all(QPalette::Link, color("Link", ThemeColors::readableOn(base, highlight)));
    // Visited links have no key of their own: they take the link colour with its value divided by
    // 1.2, so 240 becomes 200.
    all(QPalette::LinkVisited, color("Link", ThemeColors::readableOn(base, highlight)).darker(120));
    all(QPalette::PlaceholderText, ThemeColors::mix(text, base, 0.45));
    all(QPalette::BrightText, darkButton ? QColor(Qt::white) : QColor(Qt::black));
    // The bevels Fusion draws from the button colour.
    all(QPalette::Light, darkButton ? button.lighter(160) : ThemeColors::mix(button, Qt::white, 0.7));
    all(QPalette::Midlight, darkButton ? button.lighter(130) : ThemeColors::mix(button, Qt::white, 0.35));
    // On a light button Mid lies below the button colour; on a dark one it lies above it, for
    // example value 60 becomes 69.
    all(QPalette::Mid, darkButton ? button.lighter(115) : button.darker(130));
    all(QPalette::Dark, darkButton ? button.darker(140) : button.darker(160));
    all(QPalette::Shadow, darkButton ? QColor(Qt::black) : button.darker(300));
    // Disabled texts stand apart from enabled ones.
    const QColor disabled = color("DisabledText", ThemeColors::mix(windowText, window, 0.55));
    // Must follow the calls above, which write the disabled group too and would otherwise
    // overwrite this colour.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Expects the skin's full palette for its fallbacks, even when the widgets themselves keep the
// original colours.
SkinStyle::Frames framesOf(const QMap<QString, QColor> &given, const QPalette &p) {
    const auto color = [&given](const char *key, const QColor &fallback) {
        return given.value(QString::fromLatin1(key), fallback);
    };
    const QColor window = p.color(QPalette::Window), highlight = p.color(QPalette::Highlight);
    SkinStyle::Frames f;
    f.captionActive = color("CaptionActive", highlight);
    // A caption text given by the skin also goes through readableOn, measured against the caption
    // it will stand on.
    f.captionActiveText = ThemeColors::readableOn(
        f.captionActive, color("CaptionActiveText", p.color(QPalette::HighlightedText)));
    f.captionInactive = color("CaptionInactive", ThemeColors::mix(window, highlight, 0.35));
    f.captionInactiveText = ThemeColors::readableOn(
        f.captionInactive, color("CaptionInactiveText", p.color(QPalette::WindowText)));
    f.border = color("FrameBorder", f.captionActive.darker(150));
    f.groupFrame = color("GroupFrame", ThemeColors::mix(window, highlight, 0.55));
    // Not matched to a background here; SkinStyle::styleHint does that against the window colour
    // of the widget being drawn.
    f.groupFrameText =
        color("GroupFrameText", ThemeColors::mix(highlight, p.color(QPalette::WindowText), 0.35));
    return f;
}

SkinStyle::Buttons buttonsOf(const QMap<QString, QColor> &given, const QPalette &p) {
    const QColor button = p.color(QPalette::Button);
    const bool dark = isDark(button);
    const QColor border = given.value(QStringLiteral("ButtonBorder"),
                                      ThemeColors::mix(button, p.color(QPalette::ButtonText), 0.45));
    // The values follow the member order of Buttons: light, dark, border, hover.
    return {ThemeColors::mix(button, Qt::white, dark ? 0.1 : 0.55), button.darker(dark ? 120 : 112), border,
            p.color(QPalette::Highlight)};
}

// QApplication takes ownership and deletes the style it replaces, so no pointer to the old one may
// be used afterwards. Null, which the factory returns for a name it cannot create, keeps the
// current style.
void useStyle(QStyle *style) {
    if (style)
        QApplication::setStyle(style);
}

// Every widget takes the new palette and font now, not at the next turn of the
// event loop: the bars that restyle next inherit the font of their parents.
void useLook(const QPalette &palette, const QFont &font) {
    if (QApplication::palette() != palette)
        QApplication::setPalette(palette);
    if (QApplication::font() != font)
        QApplication::setFont(font);
    // A null receiver delivers the pending events of this type for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
}

// The grids ask the style for their colours again: a style kept in place
// answers anew, and the one that took its place may answer nothing.
void tellGrids() {
    // One event on the stack serves all widgets, since sendEvent delivers at once and does not
    // take ownership. Call this after the style is in place, because the answers come from it.
    QEvent changed(FlexGrid::colorsChangedEvent());
    for (QWidget *w : QApplication::allWidgets())
        QCoreApplication::sendEvent(w, &changed);
}

} // namespace

QString SkinFramework::startupSkinPath() {
    return AppHome::filePath(QStringLiteral("Styles/WinXP.Luna.cjstyles"));
}

QString SkinFramework::startupIniFileName() {
    return QStringLiteral("NormalBlue.ini");
}

SkinProblem SkinFramework::loadStartupSkin() {
    return loadSkin(startupSkinPath(), startupIniFileName());
}

void SkinFramework::rememberOriginal() {
    // Later loads find a skinned application; remembering again would make that skin the original.
    if (haveOriginal_)
        return;
    haveOriginal_ = true;
    originalPalette_ = QApplication::palette();
    originalFont_ = QApplication::font();
    // Kept by name because the style object itself is deleted when another one is set.
    originalStyle_ = QApplication::style() ? QApplication::style()->name() : QString();
}

QList<SkinDescription> SkinFramework::enumerateSkins(const QString &folder, bool searchSubFolders) const {
    // System looks have no folders, so searchSubFolders plays no part for them.
    if (folder != SkinFile::SystemLooks)
        return SkinFile::list(folder, searchSubFolders);
    QList<SkinDescription> looks;
    const QString desktop = QStringLiteral("系统默认");
    for (const QString &style : QStyleFactory::keys())
        looks << SkinDescription{
            style, SkinFile::SystemLooks + style, {SkinVariant{desktop, desktop, style}}};
    return looks;
}

// The members change only after the new look has proved usable, so an early return leaves them
// matching what is on screen.
SkinProblem SkinFramework::loadSkin(const QString &path, const QString &iniFileName) {
    rememberOriginal();
    SkinProblem problem;
    // Both must be empty to remove the skin; an empty path with a variant name goes on to
    // SkinFile::read. The old look_ may stay, as apply does not read it while isSkinned is false.
    if (path.isEmpty() && iniFileName.isEmpty()) {
        path_.clear();
        ini_.clear();
        systemLook_.clear();
    } else if (path.startsWith(SkinFile::SystemLooks)) {
        // Undoes the path built in enumerateSkins: the prefix followed by "Fusion" gives "Fusion".
        const QString style = path.mid(SkinFile::SystemLooks.size());
        if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive)) {
            problem.kind = SkinProblem::Unreadable;
            return problem;
        }
        path_ = path;
        ini_ = iniFileName;
        systemLook_ = style;
    } else {
        const SkinLook look = SkinFile::read(path, iniFileName, &problem);
        if (!problem.ok())
            return problem;
        look_ = look;
        path_ = path;
        ini_ = iniFileName;
        systemLook_.clear();
    }
    apply();
    return problem;
}

// The options are bit flags: 5 applies font size and colours but no frames. Set before the first
// load, they are just stored and take effect with it.
void SkinFramework::setApplyOptions(int options) {
    options_ = options;
    apply();
}

void SkinFramework::apply() {
    if (!haveOriginal_)
        return;
    QPalette palette = originalPalette_;
    QFont font = originalFont_;
    if (!isSkinned()) {
        // The toolkit's own look: the style at start or the chosen system look.
        const QString wanted = systemLook_.isEmpty() ? originalStyle_ : systemLook_;
        QStyle *current = QApplication::style();
        // A SkinStyle is replaced even if its name matches, because its own painting has to go.
        // Any other style with the wanted name stays, which spares a needless restyling.
        if (!wanted.isEmpty() &&
            (qobject_cast<SkinStyle *>(current) || current->name().compare(wanted, Qt::CaseInsensitive) != 0))
            useStyle(QStyleFactory::create(wanted));
        useLook(palette, font);
        tellGrids();
        colors_.setSkinColors(std::nullopt, QColor());
        return;
    }

    const QMap<QString, QColor> given = givenColors(look_);
    // Computed even with ApplyColors off, since the frames take their fallback colours from it.
    const QPalette skinPalette = paletteOf(given, originalPalette_);
    if (options_ & ApplyColors)
        palette = skinPalette;
    // A point size of zero or less keeps the original size.
    if ((options_ & ApplyMetrics) && look_.pointSize > 0)
        font.setPointSizeF(look_.pointSize);
    std::optional<SkinStyle::Frames> frames;
    if (options_ & ApplyFrameSkin)
        frames = framesOf(given, skinPalette);
    std::optional<SkinStyle::Buttons> buttons;
    if (options_ & ApplyColors)
        buttons = buttonsOf(given, skinPalette);
    std::optional<GridColors> grids;
    if (options_ & ApplyColors)
        grids = GridColors::derive(look_.colors);

    // An installed SkinStyle is reused and gets new parts; a new one is made only when another
    // style is active.
    auto *style = qobject_cast<SkinStyle *>(QApplication::style());
    const bool fresh = !style;
    if (fresh)
        style = new SkinStyle;
    // The parts go in before the style is installed, so its first painting already has them.
    style->setParts(frames, buttons, grids, originalPalette_);
    if (fresh)
        useStyle(style);
    useLook(palette, font);
    std::optional<ThemeColors::Tint> tint;
    if (options_ & ApplyColors)
        tint = ThemeColors::derive(skinPalette, given);
    tellGrids();
    // The two arguments depend on different options: with frames on and colours off, the tint is
    // empty but the group frame colour is still passed.
    colors_.setSkinColors(tint, frames ? frames->groupFrame : QColor());
    // A style kept in place causes no repaint by itself, and palette and font may be unchanged, as
    // when only the frames are switched.
    if (!fresh) {
        for (QWidget *w : QApplication::allWidgets())
            w->update();
    }
}
