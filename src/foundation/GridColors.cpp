/*
 * Turns a skin's colour map into the seven colours of a list grid and measures how well each text
 * reads on its ground. The derivation first picks shades by how dark the base colour is, then lets
 * the skin's own grid keys overwrite them, and last adjusts the texts that were not given. That
 * order matters, because a text must be fitted to the final ground. The helpers build on each
 * other: darkness and readability both come from the contrast ratio, which rests on luminance.
 */
#include "foundation/GridColors.h"

#include <QList>
#include <QStringList>

#include <cmath>

namespace {

// Enough for ordinary text.
constexpr double readable = 4.5;

double luminance(quint32 rgb) {
    const auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xff) + 0.7152 * channel((rgb >> 8) & 0xff) +
           0.0722 * channel(rgb & 0xff);
}

} // namespace

// The order is a contract: derive() pairs entry i with its field i, and its tests of given[1],
// given[4] and given[6] rely on the text keys standing there.
const QStringList &GridColors::keys() {
    static const QStringList names = {QStringLiteral("GridFixed"),        QStringLiteral("GridFixedText"),
                                      QStringLiteral("GridOddRow"),       QStringLiteral("GridEvenRow"),
                                      QStringLiteral("GridText"),         QStringLiteral("GridSelection"),
                                      QStringLiteral("GridSelectionText")};
    return names;
}

// Adding 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21, equal
// colours give 1.
double GridColors::contrast(quint32 a, quint32 b) {
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Mid-grey 0x808080 has about 5.3 against black and 3.9 against white, so it counts as light.
bool GridColors::isDark(quint32 c) {
    return contrast(c, 0x000000) < contrast(c, 0xFFFFFF);
}

quint32 GridColors::mix(quint32 a, quint32 b, double t) {
    quint32 out = 0;
    for (const int shift : {16, 8, 0}) {
        const int ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        out |= quint32(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Moves in tenths to stay close to the preferred colour. The better of black and white reaches at
// least about 4.58 on any ground, so the final fallback still reads.
quint32 GridColors::readableOn(quint32 ground, quint32 preferred) {
    if (contrast(preferred, ground) >= readable)
        return preferred;
    const quint32 toward = isDark(ground) ? 0xFFFFFF : 0x000000;
    for (int step = 1; step < 10; ++step) {
        const quint32 c = mix(preferred, toward, step / 10.0);
        if (contrast(c, ground) >= readable)
            return c;
    }
    return toward;
}

GridColors GridColors::derive(const QMap<QString, quint32> &colors) {
    const auto color = [&colors](const char *key, quint32 fallback) {
        return colors.value(QString::fromLatin1(key), fallback);
    };
    const quint32 base = color("Base", 0xFFFFFF), text = color("Text", 0x000000);
    GridColors g;
    g.selection = color("Highlight", g.selection);
    g.selectionText = color("HighlightedText", g.selectionText);
    if (isDark(base)) {
        // White on pale green cannot be read: a dark ground takes its own shades.
        g.oddRow = base;
        const quint32 alternate = color("AlternateBase", base);
        // A skin without a distinct alternate shade still gets stripes: black base with white text
        // gives 0x141414.
        g.evenRow = alternate != base ? alternate : mix(base, text, 0.08);
        g.fixed = color("Button", mix(base, text, 0.2));
        g.fixedText = color("ButtonText", text);
        g.text = text;
    } else {
        g.text = text;
    }
    // The skin's own grid colours win; only derived texts are adjusted.
    quint32 *fields[] = {&g.fixed, &g.fixedText, &g.oddRow,       &g.evenRow,
                         &g.text,  &g.selection, &g.selectionText};
    bool given[7] = {};
    for (int i = 0; i < keys().size(); ++i) {
        const auto found = colors.constFind(keys().at(i));
        if (found != colors.constEnd()) {
            *fields[i] = *found;
            given[i] = true;
        }
    }
    if (!given[1])
        g.fixedText = readableOn(g.fixed, g.fixedText);
    if (!given[4])
        g.text = readableOn(g.evenRow, readableOn(g.oddRow, g.text));
    if (!given[6])
        g.selectionText = readableOn(g.selection, g.selectionText);
    return g;
}

QList<GridColors::Pair> GridColors::pairs() const {
    return {{QStringLiteral("GridText/GridOddRow"), text, oddRow},
            {QStringLiteral("GridText/GridEvenRow"), text, evenRow},
            {QStringLiteral("GridFixedText/GridFixed"), fixedText, fixed},
            {QStringLiteral("GridSelectionText/GridSelection"), selectionText, selection}};
}
