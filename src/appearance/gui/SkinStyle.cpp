/*
 * Draws push buttons, group frames, child window frames and captions in a skin's colours and
 * leaves the remaining drawing to Fusion through QProxyStyle. Each override checks the part it
 * needs among those setParts stored; where that part is empty, the base style draws instead. For
 * outlines that would vanish on a dark window, Fusion still does the drawing but gets a copy of
 * the option with a changed window colour. The drawing methods only read the stored parts, so
 * whoever calls setParts on an installed style must also see to the repaint.
 */
#include "appearance/gui/SkinStyle.h"

#include "widgets/FlexGrid.h"
#include "widgets/ThemeColors.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Fusion draws the outlines of boxes, lists, tabs, radio buttons and check
// boxes a shade darker than the window: nothing shows on a black or very dark
// window. There the outline is drawn in the skin's button border instead.
bool outlineVanishes(const QPalette &palette) {
    // Black shows the case: darkened it is still black, so outline and window are the same colour.
    const QColor window = palette.color(QPalette::Window);
    return ThemeColors::contrast(window, window.darker(140)) < 1.5;
}

// Works backwards from Fusion's own calculation: an outline of value 100 is stored as a window
// colour of 140, which Fusion darkens to 100 again. The change is made on a copy of the same
// option type, so the widget's palette is untouched and the type's extra fields survive.
template <typename Option> Option withOutline(const Option &option, const QColor &outline) {
    Option own(option);
    // Fusion's outline is the window colour darkened by 140 %.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        own.palette.setColor(group, QPalette::Window, outline.lighter(140));
    return own;
}

} // namespace

// QProxyStyle takes ownership of the Fusion style passed to it.
SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Replaces all parts together, so a part passed as null is switched off even if it was set before.
// The desktop palette is used for captions while frames are off, and for the group caption when a
// hint comes without an option.
void SkinStyle::setParts(const std::optional<Frames> &frames, const std::optional<Buttons> &buttons,
                         const std::optional<GridColors> &grids, const QPalette &desktop) {
    frames_ = frames;
    buttons_ = buttons;
    grids_ = grids;
    desktop_ = desktop;
}

// A case that paints by itself returns; one whose part is missing breaks out of the switch and
// reaches the base call at the end with the option unchanged.
void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const {
    switch (element) {
    case PE_PanelButtonCommand:
        if (buttons_) {
            const bool enabled = option->state & State_Enabled;
            // State_On makes a checked toggle button look like one that is held down.
            const bool down = option->state & (State_Sunken | State_On);
            const bool hover = enabled && (option->state & State_MouseOver);
            // Pressing swaps the two ends of the gradient, so the button looks sunken.
            QColor top = down ? buttons_->dark : buttons_->light,
                   bottom = down ? buttons_->light : buttons_->dark;
            if (hover) {
                top = ThemeColors::mix(top, buttons_->hover, 0.3);
                bottom = ThemeColors::mix(bottom, buttons_->hover, 0.3);
            }
            const QColor window = option->palette.color(QPalette::Window);
            // Disabled buttons fade towards the window behind them. The hover tint cannot mix in
            // here, because hover requires the enabled state.
            if (!enabled) {
                top = ThemeColors::mix(top, window, 0.5);
                bottom = ThemeColors::mix(bottom, window, 0.5);
            }
            // Half a pixel inwards puts a one pixel pen on whole pixels: for a width of 80 the
            // line runs from 0.5 to 79.5 and covers exactly 0 to 80.
            const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            QLinearGradient fill(r.topLeft(), r.bottomLeft());
            fill.setColorAt(0, top);
            fill.setColorAt(1, bottom);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(enabled ? buttons_->border : ThemeColors::mix(buttons_->border, window, 0.5));
            painter->setBrush(fill);
            painter->drawRoundedRect(r, 3, 3);
            painter->restore();
            return;
        }
        break;
    case PE_FrameLineEdit:
    case PE_PanelLineEdit:
    case PE_Frame:
    case PE_FrameTabWidget:
    case PE_IndicatorRadioButton:
    case PE_IndicatorCheckBox:
        // On lighter windows Fusion's own outline is visible, and the option goes to it unchanged.
        if (buttons_ && outlineVanishes(option->palette)) {
            // The option keeps its own kind: Fusion reads the check state or frame from it.
            const QColor outline = buttons_->border;
            if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
                const QStyleOptionButton own = withOutline(*button, outline);
                QProxyStyle::drawPrimitive(element, &own, painter, widget);
            } else if (const auto *tabs = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option)) {
                const QStyleOptionTabWidgetFrame own = withOutline(*tabs, outline);
                QProxyStyle::drawPrimitive(element, &own, painter, widget);
            } else if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
                const QStyleOptionFrame own = withOutline(*frame, outline);
                QProxyStyle::drawPrimitive(element, &own, painter, widget);
            } else {
                const QStyleOption own = withOutline(*option, outline);
                QProxyStyle::drawPrimitive(element, &own, painter, widget);
            }
            return;
        }
        break;
    case PE_FrameGroupBox:
        if (frames_) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(frames_->groupFrame);
            // The frame is not filled, so what lies behind the group box stays visible.
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            painter->restore();
            return;
        }
        break;
    case PE_FrameWindow:
        if (frames_) {
            // A child window's frame: a ring in the caption colour inside a thin border.
            const bool active = option->state & State_Active;
            const QColor ring = active ? frames_->captionActive : frames_->captionInactive;
            painter->save();
            QRegion around(option->rect);
            // At least 1, because a width of 0 would subtract the whole rectangle and leave
            // nothing to paint in.
            const int width = qMax(1, pixelMetric(PM_MdiSubWindowFrameWidth, option, widget));
            // Leaves a ring: with a width of 4, a frame of 200 by 100 loses its inner 192 by 92.
            around -= option->rect.adjusted(width, width, -width, -width);
            // The fill below covers the whole rectangle; the clip is what keeps it off the
            // window's contents.
            painter->setClipRegion(around);
            painter->fillRect(option->rect, ring);
            painter->setPen(frames_->border);
            // A one pixel pen draws one pixel beyond the given width and height, so a rectangle of
            // 200 is passed as 199 to stay inside the frame.
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// Title bars are drawn from a changed copy in either case, with the skin's caption colours or with
// the desktop palette. Combo and spin boxes get the same outline treatment as the boxes in
// drawPrimitive.
void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                   QPainter *painter, const QWidget *widget) const {
    if (control == CC_TitleBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionTitleBar *>(option)) {
            QStyleOptionTitleBar own(*bar);
            if (frames_) {
                // The caption in the skin's colours: Fusion draws the active caption in the
                // selection colour and the inactive one from the window colour; its text, which
                // Fusion draws in white, is drawn here in the skin's caption text colour.
                const bool active = bar->titleBarState & State_Active;
                const QColor caption = active ? frames_->captionActive : frames_->captionInactive;
                const QColor text = active ? frames_->captionActiveText : frames_->captionInactiveText;
                // Both roles get the same caption colour, as Fusion uses one for active captions
                // and the other for inactive ones.
                for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                    own.palette.setColor(group, QPalette::Highlight, caption);
                    own.palette.setColor(group, QPalette::Window, caption);
                    own.palette.setColor(group, QPalette::HighlightedText, text);
                    own.palette.setColor(group, QPalette::WindowText, text);
                }
                // Takes the label out of Fusion's share, or the title would be drawn twice, in two
                // colours.
                own.subControls &= ~SC_TitleBarLabel;
                QProxyStyle::drawComplexControl(control, &own, painter, widget);
                // Asks the original option, since the flag has just been cleared in the copy.
                if (bar->subControls & SC_TitleBarLabel) {
                    const QRect label = subControlRect(CC_TitleBar, bar, SC_TitleBarLabel, widget);
                    painter->save();
                    painter->setPen(text);
                    painter->drawText(
                        label, Qt::AlignCenter,
                        painter->fontMetrics().elidedText(bar->text, Qt::ElideRight, label.width()));
                    painter->restore();
                }
                return;
            }
            // Without this the caption would follow the application palette, which can hold the
            // skin's highlight even while frames are switched off.
            own.palette = desktop_;
            QProxyStyle::drawComplexControl(control, &own, painter, widget);
            return;
        }
    }
    if ((control == CC_ComboBox || control == CC_SpinBox) && buttons_ && outlineVanishes(option->palette)) {
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            const QStyleOptionComboBox own = withOutline(*combo, buttons_->border);
            QProxyStyle::drawComplexControl(control, &own, painter, widget);
            return;
        }
        if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option)) {
            const QStyleOptionSpinBox own = withOutline(*spin, buttons_->border);
            QProxyStyle::drawComplexControl(control, &own, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int SkinStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *returnData) const {
    // With frames off the base style chooses the group caption colour.
    if (hint == SH_GroupBox_TextLabelColor && frames_) {
        // Hints may be asked for without an option; the desktop's window colour then stands in as
        // the background.
        const QColor window =
            option ? option->palette.color(QPalette::Window) : desktop_.color(QPalette::Window);
        // The hint travels as an int, so an opaque colour such as 0xFF000000 becomes negative; its
        // bits still hold the same colour.
        return static_cast<int>(ThemeColors::readableOn(window, frames_->groupFrameText).rgba());
    }
    if (hint == FlexGrid::ColorsHint) {
        // The type is checked first because the cast below is unchecked. An answer of 0 means that
        // no colours were filled in, 1 that the caller's structure holds them.
        if (!grids_ || !returnData || returnData->type != FlexGrid::ColorsHintReturn::Type)
            return 0;
        static_cast<FlexGrid::ColorsHintReturn *>(returnData)->colors = *grids_;
        return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
