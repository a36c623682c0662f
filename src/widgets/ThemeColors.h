#pragma once

#include <QColor>
#include <QMap>
#include <QObject>
#include <QPalette>

#include <optional>

// The colours the program's own bars draw with: the command bar, the docking
// pane tied to it and the function panel. Two shared colour settings choose
// the colour family by a code: one for the command bars (and their pane), one
// for the task panels. Automatic follows the current skin, or the desktop's
// colours when there is none. Every bar repaints when anything here changes.
// The skin engine owns the one set of the program and writes the skin's
// colours into it; each bar is handed it. (The list grids take their colours
// from the style: FlexGrid.)
class ThemeColors : public QObject {
    Q_OBJECT
public:
    // The colour codes of the shared colour settings.
    enum SystemTheme { Blue = 1, Olive = 2, Metallic = 3, Automatic = 6 };
    enum Component { CommandBars, TaskPanels };

    struct Tint {
        QColor barLight, barDark, barBorder, barText;         // bands: bars and pane captions
        QColor hoverLight, hoverDark, hoverBorder, hoverText; // a button under the mouse
        QColor panelLight, panelDark;                         // the function panel's backdrop
        QColor headerLight, headerDark, headerText;           // group captions of the panel
        QColor groupBody, groupBorder, linkText;              // group bodies and their entries
        bool operator==(const Tint &) const = default;
    };

    explicit ThemeColors(QObject *parent = nullptr) : QObject(parent) {}

    int systemTheme(Component component) const;
    // Any other code than 1, 2 or 3 draws as Automatic; the code is kept as given.
    void setSystemTheme(Component component, int code);

    // The colours of the component's family.
    Tint tint(Component component) const;

    // Automatic colours derived from a palette; colours a skin gives by name
    // ("BarLight", "LinkText", ...) take the place of the derived ones.
    static Tint derive(const QPalette &palette, const QMap<QString, QColor> &given = {});

    // Set by the skin engine: the skin's own colours for Automatic, and the
    // colour of the frames the program draws, here the group frames of the
    // task panels (invalid: the colour family's own).
    // Without a skin, Automatic follows the application's palette.
    void setSkinColors(const std::optional<Tint> &automatic, const QColor &frame);
    QColor frameColor() const { return frame_; }

    // A readable text colour on the background: the preferred one, or, when
    // it is too close to the background, that colour darkened or lightened
    // until it reads (contrast 4.5), at most to black or white.
    static QColor readableOn(const QColor &background, const QColor &preferred);
    static double contrast(const QColor &a, const QColor &b);
    // a and b mixed: t = 0 gives a, t = 1 gives b.
    static QColor mix(const QColor &a, const QColor &b, double t);
    // "#rrggbb", and a top-to-bottom gradient, for style sheets.
    static QString css(const QColor &c);
    static QString gradient(const QColor &top, const QColor &bottom);

Q_SIGNALS:
    void changed();

private:
    int commandBarsTheme_ = Automatic;
    int taskPanelsTheme_ = Automatic;
    std::optional<Tint> skinTint_;
    QColor frame_;
};
