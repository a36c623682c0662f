/*
 * Draws push buttons, group box frames, child window frames and title bars in a skin's colours on
 * top of the Fusion style. setParts() hands over two independent, optional colour sets and the
 * desktop palette, and the drawing methods and the style hint read them at each call. Where the
 * set an element needs is absent, Fusion does the work; a title bar then gets the desktop palette
 * first. Nothing here repaints widgets, so after setParts() that is up to the caller.
 */
#include "appearance/SkinStyle.h"

#include "foundation/ThemeColors.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

// The proxy takes ownership of the style it is given, so it needs a Fusion object of its own, not
// one that something else holds.
SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void SkinStyle::setParts(const std::optional<Frames> &frames, const std::optional<Buttons> &buttons,
                         const QPalette &desktop) {
    frames_ = frames;
    buttons_ = buttons;
    desktop_ = desktop;
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const {
    switch (element) {
    case PE_PanelButtonCommand:
        if (buttons_) {
            const bool enabled = option->state & State_Enabled;
            // A checked button (State_On) looks like a pressed one: light and dark change places
            // in the gradient.
            const bool down = option->state & (State_Sunken | State_On);
            const bool hover = enabled && (option->state & State_MouseOver);
            QColor top = down ? buttons_->dark : buttons_->light,
                   bottom = down ? buttons_->light : buttons_->dark;
            if (hover) {
                top = ThemeColors::mix(top, buttons_->hover, 0.3);
                bottom = ThemeColors::mix(bottom, buttons_->hover, 0.3);
            }
            const QColor window = option->palette.color(QPalette::Window);
            // Hover requires an enabled button, so at most one of the two mixes, hover or
            // disabled, is applied.
            if (!enabled) {
                top = ThemeColors::mix(top, window, 0.5);
                bottom = ThemeColors::mix(bottom, window, 0.5);
            }
            // Half a pixel in on each side puts the one-pixel pen on pixel centres. An 80 pixel
            // wide button at 0 gets edges at 0.5 and 79.5, so the straight parts of the border
            // stay sharp and inside the rectangle.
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
    case PE_FrameGroupBox:
        if (frames_) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(frames_->groupFrame);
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
            const int width = qMax(1, pixelMetric(PM_MdiSubWindowFrameWidth, option, widget));
            // Cutting out the middle leaves only the ring. With a 100 by 60 frame and width 4, the
            // hole is 92 by 52, and the fill below cannot paint over the window's contents.
            around -= option->rect.adjusted(width, width, -width, -width);
            painter->setClipRegion(around);
            painter->fillRect(option->rect, ring);
            painter->setPen(frames_->border);
            // A one-pixel pen draws one pixel beyond the rectangle's width and height, so both
            // shrink by one to keep the right and bottom lines visible.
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
                // Active or inactive was settled above from titleBarState. Both groups get the
                // same colours, so it does not matter which of them Fusion reads.
                for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                    own.palette.setColor(group, QPalette::Highlight, caption);
                    own.palette.setColor(group, QPalette::Window, caption);
                    own.palette.setColor(group, QPalette::HighlightedText, text);
                    own.palette.setColor(group, QPalette::WindowText, text);
                }
                // Fusion must not draw the text as well, or it would appear twice. The test below
                // therefore asks the caller's option, since this copy has lost the label bit.
                own.subControls &= ~SC_TitleBarLabel;
                QProxyStyle::drawComplexControl(control, &own, painter, widget);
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
            own.palette = desktop_;
            QProxyStyle::drawComplexControl(control, &own, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int SkinStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *returnData) const {
    if (hint == SH_GroupBox_TextLabelColor && frames_) {
        // A hint can be asked for without an option; the desktop's window colour then serves as
        // the background.
        const QColor window =
            option ? option->palette.color(QPalette::Window) : desktop_.color(QPalette::Window);
        // A style hint is an int, so the colour travels as its 32 RGBA bits.
        return static_cast<int>(ThemeColors::readableOn(window, frames_->groupFrameText).rgba());
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
