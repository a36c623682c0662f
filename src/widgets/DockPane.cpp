/*
 * Gives a dock widget its own title bar, with a caption and a float button, and styles it by
 * theme. Signals wired in the constructor keep the caption and button in step with the pane's
 * title and features. restyle puts one style sheet on the pane, which also reaches its children,
 * including a TaskPanel inside it.
 */
#include "widgets/DockPane.h"

#include "widgets/ThemeColors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {
QString css(const QColor &c) {
    return ThemeColors::css(c);
}
} // namespace

// titleBar_ must be declared before caption_ and floatButton_ in the class: members are
// initialised in declaration order, and both take it as parent.
DockPane::DockPane(const ThemeColors &colors, QWidget *parent)
    : QDockWidget(parent), colors_(colors), titleBar_(new QWidget(this)), caption_(new QLabel(titleBar_)),
      floatButton_(new QToolButton(titleBar_)) {
    titleBar_->setObjectName(QStringLiteral("PaneTitle"));
    // Lets the #PaneTitle rule paint its background and border on a plain QWidget.
    titleBar_->setAttribute(Qt::WA_StyledBackground);
    caption_->setObjectName(QStringLiteral("PaneCaption"));
    floatButton_->setObjectName(QStringLiteral("PaneFloat"));
    floatButton_->setAutoRaise(true);
    floatButton_->setFocusPolicy(Qt::NoFocus);
    floatButton_->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton, nullptr, this));
    floatButton_->setAccessibleName(QStringLiteral("浮动"));
    connect(floatButton_, &QToolButton::clicked, this, [this] { setFloating(!isFloating()); });
    auto *layout = new QHBoxLayout(titleBar_);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->addWidget(caption_, 1);
    layout->addWidget(floatButton_);
    // Presses on the caption reach the pane: dragging moves it, a double click floats it.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QDockWidget::windowTitleChanged, caption_, &QLabel::setText);
    // The signal comes only on a change; until then the button stays visible, which fits a dock
    // widget's default features.
    connect(this, &QDockWidget::featuresChanged, this, [this](DockWidgetFeatures features) {
        floatButton_->setVisible(features & DockWidgetFloatable);
    });
    setTitleBarWidget(titleBar_);
    connect(&colors_, &ThemeColors::changed, this, &DockPane::restyle);
    restyle();
}

void DockPane::setTheme(int code) {
    theme_ = code;
    restyle();
}

void DockPane::restyle() {
    const ThemeColors::Tint t = colors_.tint(ThemeColors::CommandBars);
    const QPalette p = QApplication::palette();
    const QColor button = p.color(QPalette::Button), buttonText = p.color(QPalette::ButtonText);
    const QColor dark = p.color(QPalette::Dark);
    // %1 takes the caption's text colour, %2 all declarations for the title bar. The selectors
    // must match the object names set in the constructor, or the rules apply to nothing.
    const QString title = QStringLiteral("#PaneCaption{color:%1;}#PaneTitle{%2}");
    QString sheet;
    switch (theme_) {
    case OfficeXP: { // a flat grey caption, a thin dark frame around a pale band
        const QColor caption = ThemeColors::mix(button, dark, 0.3);
        sheet = title.arg(css(ThemeColors::readableOn(caption, buttonText)),
                          QStringLiteral("background:%1;").arg(css(caption))) +
                QStringLiteral("TaskPanel{border:1px solid %1;padding:2px;background:%2;}")
                    .arg(css(dark), css(ThemeColors::mix(button, p.color(QPalette::Base), 0.5)));
        break;
    }
    case Office2003: // the band of the colour family as caption and around the panel
        sheet = title.arg(css(t.barText),
                          QStringLiteral("background:%1;border-bottom:1px solid %2;")
                              .arg(ThemeColors::gradient(t.barLight, t.barDark), css(t.barBorder))) +
                QStringLiteral("TaskPanel{border:1px solid %1;padding:3px;background:%2;}")
                    .arg(css(t.barBorder), css(t.barDark));
        break;
    case NativeWinXP: // the toolkit's own caption and frame
        // The empty sheet removes an earlier theme's rules; the custom title bar stays in place.
        break;
    case Whidbey: { // a caption in the selection colour that runs on as the frame
        const QColor highlight = p.color(QPalette::Highlight);
        const QColor top = ThemeColors::mix(highlight, Qt::white, 0.2);
        // The inner call starts from white on top, and its result is then tried on highlight, so
        // both ends of the gradient count. The bold declaration travels in %1 behind the colour.
        sheet = title.arg(css(ThemeColors::readableOn(highlight, ThemeColors::readableOn(top, Qt::white))) +
                              QStringLiteral(";font-weight:bold"),
                          QStringLiteral("background:%1;").arg(ThemeColors::gradient(top, highlight))) +
                QStringLiteral("TaskPanel{border:2px solid %1;border-top:0;}").arg(css(top));
        break;
    }
    default: { // Office 2000: a raised caption a shade darker than the window, a sunken frame
        // Any code without its own case lands here, whereas the command bar falls back to the
        // start theme.
        const QColor face = p.color(QPalette::Window).darker(118);
        // Borders run top, right, bottom, left: the caption is light at top and left, so raised;
        // the panel is dark there, so sunken.
        sheet = title.arg(css(ThemeColors::readableOn(face, p.color(QPalette::WindowText))),
                          QStringLiteral("background:%1;border:1px solid;border-color:%2 %3 %3 %2;")
                              .arg(css(face), css(face.lighter(125)), css(face.darker(160)))) +
                QStringLiteral("TaskPanel{border:2px solid;border-color:%1 %2 %2 %1;}")
                    .arg(css(face.darker(150)), css(face.lighter(130)));
        break;
    }
    }
    setStyleSheet(sheet);
}
