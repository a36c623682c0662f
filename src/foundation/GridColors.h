#pragma once

#include <QMap>
#include <QString>

// The colours the list grids are drawn in, as 0xRRGGBB: the fixed header
// row, the data rows in their two alternating shades, the text on each, and
// the selected row. On a light ground the grids keep the house look (green
// header, pale green stripes, black text); on a dark ground they take the
// ground's own shades. Either way every text is readable on its ground.
struct GridColors {
    // The house look that StyleGrid writes into the cells.
    static constexpr quint32 HouseFixed = 0xBEDAB2;   // RGB(190, 218, 178)
    static constexpr quint32 HouseOddRow = 0xF0F8E0;  // RGB(240, 248, 224)
    static constexpr quint32 HouseEvenRow = 0xE0F8E0; // RGB(224, 248, 224)
    static constexpr quint32 HouseText = 0x000000;

    quint32 fixed = HouseFixed, fixedText = HouseText;
    quint32 oddRow = HouseOddRow, evenRow = HouseEvenRow, text = HouseText;
    quint32 selection = 0x316AC5, selectionText = 0xFFFFFF;

    bool operator==(const GridColors &) const = default;

    // The keys a skin may give ("GridFixed", ...), in the order of the fields above.
    static const QStringList &keys();

    // The grid colours for a set of colours by their skin keys: the palette
    // ("Base", "Text", "AlternateBase", "Button", "ButtonText", "Highlight",
    // "HighlightedText") and any grid colours given. Grid colours given are
    // kept as they are; derived text colours are made readable on their ground.
    static GridColors derive(const QMap<QString, quint32> &colors);

    // The texts and their grounds, each pair named "GridText/GridOddRow" and so on.
    struct Pair {
        QString name;
        quint32 text, ground;
    };
    QList<Pair> pairs() const;

    // Helpers on 0xRRGGBB colours.
    static double contrast(quint32 a, quint32 b); // WCAG ratio, 1 to 21
    static bool isDark(quint32 c);
    static quint32 mix(quint32 a, quint32 b, double t); // t = 0 gives a, 1 gives b
    // The preferred colour, or one moved towards black or white until it reads (ratio 4.5).
    static quint32 readableOn(quint32 ground, quint32 preferred);
};
