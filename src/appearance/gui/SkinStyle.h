#pragma once

#include "foundation/GridColors.h"

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

#include <optional>

// The drawing style of a skin, on top of the toolkit's Fusion look: the
// frames the program draws itself (child windows inside the main window and
// group frames) and the push buttons, in the skin's colours, and outlines
// that stay visible on a dark window, and the colours of the list grids
// (FlexGrid asks for them). Each part can be switched off; it is then drawn in
// the desktop's colours.
class SkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    struct Frames {
        QColor captionActive, captionActiveText;
        QColor captionInactive, captionInactiveText;
        QColor border;                     // around a child window
        QColor groupFrame, groupFrameText; // group frames and their captions
    };
    struct Buttons {
        QColor light, dark, border, hover;
    };

    SkinStyle();

    // Null parts are drawn as the base look, in the desktop's palette.
    void setParts(const std::optional<Frames> &frames, const std::optional<Buttons> &buttons,
                  const std::optional<GridColors> &grids, const QPalette &desktop);
    bool paintsFrames() const { return frames_.has_value(); }
    bool paintsButtons() const { return buttons_.has_value(); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

private:
    std::optional<Frames> frames_;
    std::optional<Buttons> buttons_;
    std::optional<GridColors> grids_;
    QPalette desktop_;
};
