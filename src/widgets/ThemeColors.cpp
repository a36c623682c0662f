/*
 * Supplies the colours the bars and task panels draw with and the arithmetic to keep text legible
 * on them. tint() picks by code between three fixed families and, for other codes, the skin's
 * colours or ones derived from the application's palette. Setters store first and then emit
 * changed(), since listeners read the colours back from here. The static helpers build on
 * luminance(): contrast() compares two colours and readableOn() moves a text colour until the
 * contrast suffices.
 */
#include "widgets/ThemeColors.h"

#include <QGuiApplication>

#include <cmath>

namespace {

// The values fill Tint in the order its members are declared: the ninth is panelLight, the
// sixteenth linkText. Reordering the struct would still compile but would swap colours.
ThemeColors::Tint fixedTint(int code) {
    const auto c = [](const char *hex) {
        return QColor(QString::fromLatin1(hex));
    };
    switch (code) {
    case ThemeColors::Blue:
        return {c("#ddecfe"), c("#81a9e2"), c("#3b619c"), c("#000000"), c("#fff4cc"), c("#ffd58a"),
                c("#000080"), c("#000000"), c("#7ba2e7"), c("#6375d6"), c("#ffffff"), c("#c6d3f7"),
                c("#215dc6"), c("#d6dff7"), c("#ffffff"), c("#215dc6")};
    case ThemeColors::Olive:
        return {c("#f4f7de"), c("#b7c691"), c("#60774a"), c("#000000"), c("#fff4cc"), c("#ffd58a"),
                c("#4b6b2e"), c("#000000"), c("#ccd9ad"), c("#a5bd84"), c("#fffffc"), c("#e0e7b8"),
                c("#56663a"), c("#f6f6ec"), c("#ffffff"), c("#485a2c")};
    case ThemeColors::Metallic:
    default:
        return {c("#f7f7fa"), c("#b4b3c8"), c("#6e6d8f"), c("#000000"), c("#fff4cc"), c("#ffd58a"),
                c("#4b4b6f"), c("#000000"), c("#c4c8d4"), c("#a5a8bd"), c("#ffffff"), c("#d6d7e2"),
                c("#3f3d3d"), c("#f0f1f5"), c("#ffffff"), c("#3f3d3d")};
    }
}

// Relative luminance, from 0 for black to 1 for white. The channels are made linear before
// weighting, because sRGB values do not grow evenly with light.
double luminance(const QColor &c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The limit lies just below middle grey: grey 128 gives about 0.216 and counts as light, grey 120
// about 0.188 and counts as dark.
bool isDark(const QColor &c) {
    return luminance(c) < 0.2;
}

} // namespace

int ThemeColors::systemTheme(Component component) const {
    return component == CommandBars ? commandBarsTheme_ : taskPanelsTheme_;
}

void ThemeColors::setSystemTheme(Component component, int code) {
    int &current = component == CommandBars ? commandBarsTheme_ : taskPanelsTheme_;
    // Setting the same code again stays silent and spares the listeners a rebuild.
    if (current == code)
        return;
    current = code;
    Q_EMIT changed();
}

ThemeColors::Tint ThemeColors::tint(Component component) const {
    const int code = systemTheme(component);
    if (code == Blue || code == Olive || code == Metallic)
        return fixedTint(code);
    // Derived afresh at each call, so it follows the palette of the moment; the caller gets a copy
    // that does not update itself.
    return skinTint_ ? *skinTint_ : derive(QGuiApplication::palette());
}

ThemeColors::Tint ThemeColors::derive(const QPalette &palette, const QMap<QString, QColor> &given) {
    const QColor window = palette.color(QPalette::Window), base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text), button = palette.color(QPalette::Button);
    const QColor buttonText = palette.color(QPalette::ButtonText);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor white(Qt::white);
    const auto pick = [&given](const char *key, const QColor &derived) {
        const QColor c = given.value(QString::fromLatin1(key));
        // A name the skin does not give yields an invalid colour, as does one given as invalid;
        // both fall back to the derived colour.
        return c.isValid() ? c : derived;
    };
    // Text colours: the skin's, else derived; either way readable on their ground.
    const auto pickText = [&](const char *key, const QColor &derived, const QColor &ground) {
        return readableOn(ground, pick(key, derived));
    };

    // The order matters: text colours are fitted to grounds picked before them, so a skin that
    // gives only GroupBody still gets a LinkText that suits it.
    Tint t;
    const bool dark = isDark(button);
    t.barLight = pick("BarLight", dark ? mix(button, white, 0.12) : mix(button, white, 0.5));
    t.barDark = pick("BarDark", dark ? button.darker(125) : mix(button, highlight, 0.3));
    t.barBorder = pick("BarBorder", dark ? mix(button, buttonText, 0.35) : mix(button, highlight, 0.6));
    t.barText = pickText("BarText", buttonText, mix(t.barLight, t.barDark, 0.5));
    t.hoverLight = pick("HoverLight", mix(base, highlight, 0.25));
    t.hoverDark = pick("HoverDark", mix(base, highlight, 0.45));
    t.hoverBorder = pick("HoverBorder", highlight);
    t.hoverText = pickText("HoverText", text, mix(t.hoverLight, t.hoverDark, 0.5));
    t.panelLight = pick("PanelLight", mix(window, highlight, 0.45));
    t.panelDark = pick("PanelDark", mix(window, highlight, 0.65));
    t.headerLight = pick("HeaderLight", base);
    t.headerDark = pick("HeaderDark", mix(base, highlight, 0.22));
    t.headerText = pickText("HeaderText", mix(highlight, text, 0.3), mix(t.headerLight, t.headerDark, 0.5));
    t.groupBody = pick("GroupBody", mix(base, highlight, 0.1));
    // Asks about base, not button: on a light base the border is base itself, on a dark one it is
    // moved 40 percent towards the highlight to stand out.
    t.groupBorder = pick("GroupBorder", isDark(base) ? mix(base, highlight, 0.4) : base);
    t.linkText = pickText("LinkText", mix(highlight, text, 0.25), t.groupBody);
    // The extremes of a gradient must both carry the text.
    t.barText = readableOn(t.barDark, readableOn(t.barLight, t.barText));
    t.headerText = readableOn(t.headerDark, readableOn(t.headerLight, t.headerText));
    return t;
}

// Both values are stored before the single signal, so listeners see them change together. Unlike
// setSystemTheme() it signals even when nothing differs.
void ThemeColors::setSkinColors(const std::optional<Tint> &automatic, const QColor &frame) {
    skinTint_ = automatic;
    frame_ = frame;
    Q_EMIT changed();
}

// The order of the two does not matter. The result runs from 1 for equal colours to 21 for black
// and white, 1.05 / 0.05.
double ThemeColors::contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor ThemeColors::readableOn(const QColor &background, const QColor &preferred) {
    // Enough for ordinary text; short of it the colour is moved towards black
    // or white, keeping its hue as long as it can.
    constexpr double enough = 4.5;
    if (contrast(preferred, background) >= enough)
        return preferred;
    const QColor black(Qt::black), white(Qt::white);
    const QColor toward = contrast(black, background) >= contrast(white, background) ? black : white;
    // Steps of a tenth, stopping at the first that suffices. White on white moves towards black:
    // step 5 reaches about 3.98, step 6 about 5.7 and is returned.
    for (int step = 1; step < 10; ++step) {
        const QColor c = mix(preferred, toward, step / 10.0);
        if (contrast(c, background) >= enough)
            return c;
    }
    // One of black and white reaches at least about 4.58 on any opaque ground, so this last resort
    // meets the limit as well.
    return toward;
}

// Straight mixing of the channels; t belongs between 0 and 1. Alpha is not carried over, so the
// result is opaque.
QColor ThemeColors::mix(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QString ThemeColors::css(const QColor &c) {
    return c.name(QColor::HexRgb);
}

QString ThemeColors::gradient(const QColor &top, const QColor &bottom) {
    return QStringLiteral("qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,stop:1 %2)")
        .arg(css(top), css(bottom));
}
