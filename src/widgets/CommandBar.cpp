/*
 * Builds a tool bar whose commands carry numeric ids, and draws it in one of several looks. The
 * add methods record each action under its id, and a triggered button or menu item comes back out
 * as execute with that id. restyle turns theme_, the shared colour set and the application palette
 * into one style sheet, on setTheme and whenever the colour set changes.
 */
#include "widgets/CommandBar.h"

#include "widgets/ThemeColors.h"

#include <QApplication>
#include <QMenu>
#include <QToolButton>

namespace {
QString css(const QColor &c) {
    return ThemeColors::css(c);
}
} // namespace

CommandBar::CommandBar(const ThemeColors &colors, QWidget *parent) : QToolBar(parent), colors_(colors) {
    setObjectName(QStringLiteral("CommandBars"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // colors_ is a reference to the caller's set, which must stay alive while the bar can still
    // restyle.
    connect(&colors_, &ThemeColors::changed, this, &CommandBar::restyle);
    setTheme(StartTheme);
}

// Use an id once across buttons, drop-downs and menu items: a repeated one takes over the earlier
// entry in actions_. Id 12 gives the object name cmd12.
QAction *CommandBar::addButton(int id, const QString &caption, const QIcon &icon) {
    QAction *a = addAction(icon, caption);
    a->setData(id);
    a->setObjectName(QStringLiteral("cmd%1").arg(id));
    connect(a, &QAction::triggered, this, [this, id] { Q_EMIT execute(id); });
    actions_.insert(id, a);
    order_ << id;
    if (QWidget *w = widgetForAction(a))
        w->setAccessibleName(caption.trimmed());
    return a;
}

// A click opens the menu and emits no execute for the button's own id. setMenu does not take
// ownership, so the menu needs an owner elsewhere.
QToolButton *CommandBar::addDropDown(int id, const QString &caption, const QIcon &icon, QMenu *menu) {
    auto *button = new QToolButton(this);
    button->setText(caption);
    button->setIcon(icon);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // A tool button put in through addWidget does not follow the bar's style or icon size, so both
    // are set by hand.
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(iconSize());
    button->setAccessibleName(caption.trimmed());
    QAction *a = addWidget(button);
    a->setData(id);
    a->setObjectName(QStringLiteral("cmd%1").arg(id));
    actions_.insert(id, a);
    order_ << id;
    return button;
}

void CommandBar::addMenuItem(QMenu *menu, int id, const QString &caption) {
    QAction *a = menu->addAction(caption);
    a->setData(id);
    a->setObjectName(QStringLiteral("cmd%1").arg(id));
    connect(a, &QAction::triggered, this, [this, id] { Q_EMIT execute(id); });
    // Left out of order_, so action(id) finds the item but ids() does not list it.
    actions_.insert(id, a);
}

QList<int> CommandBar::ids() const {
    return order_;
}

QToolButton *CommandBar::buttonOf(int id) const {
    QAction *a = actions_.value(id);
    // Null for an unknown id, and for a menu item, whose action has no widget on the bar.
    return a ? qobject_cast<QToolButton *>(widgetForAction(a)) : nullptr;
}

void CommandBar::setTheme(int code) {
    theme_ = code;
    restyle();
}

void CommandBar::restyle() {
    const ThemeColors::Tint t = colors_.tint(ThemeColors::CommandBars);
    const QPalette p = QApplication::palette();
    const QColor button = p.color(QPalette::Button), buttonText = p.color(QPalette::ButtonText);
    const QColor highlight = p.color(QPalette::Highlight), base = p.color(QPalette::Base);
    // The transparent border keeps one pixel free on each side, so colouring it on hover does not
    // shift the icon and caption.
    const QString buttons = QStringLiteral("QToolButton{color:%1;border:1px solid transparent;padding:2px;}");
    QString sheet;
    switch (theme_) {
    case Office2000: { // flat in the grey of the window, raised under the mouse, sunk when pressed
        const QColor face = p.color(QPalette::Window);
        // Each piece numbers its places from %1 again, so it is filled before the pieces are
        // joined. Border colours run top, right, bottom, left: light, dark, dark, light looks
        // raised, and pressed swaps them. Pressed comes last so that it wins over hover. A grey of
        // 160 gives edges of about 200 and 100.
        sheet = QStringLiteral("QToolBar{background:%1;border:0;}").arg(css(face)) +
                buttons.arg(css(ThemeColors::readableOn(face, p.color(QPalette::WindowText)))) +
                QStringLiteral("QToolButton:hover{border-color:%1 %2 %2 %1;}"
                               "QToolButton:pressed{border-color:%2 %1 %1 %2;}")
                    .arg(css(face.lighter(125)), css(face.darker(160)));
        break;
    }
    case OfficeXP: { // a pale flat band; a framed box in the selection colour under the mouse
        const QColor band = ThemeColors::mix(button, base, 0.6),
                     hover = ThemeColors::mix(base, highlight, 0.3);
        sheet = QStringLiteral("QToolBar{background:%1;border:0;border-bottom:1px solid %2;}")
                    .arg(css(band), css(ThemeColors::mix(button, buttonText, 0.3))) +
                buttons.arg(css(ThemeColors::readableOn(band, buttonText))) +
                QStringLiteral("QToolButton:hover{background:%1;border-color:%2;color:%3;}")
                    .arg(css(hover), css(highlight), css(ThemeColors::readableOn(hover, buttonText)));
        break;
    }
    case Office2003: // a gradient band in the colour family; warm gradient under the mouse
        sheet =
            QStringLiteral("QToolBar{background:%1;border:0;border-bottom:1px solid %2;}")
                .arg(ThemeColors::gradient(t.barLight, t.barDark), css(t.barBorder)) +
            buttons.arg(css(t.barText)) +
            QStringLiteral("QToolButton:hover{background:%1;border-color:%2;color:%3;}")
                .arg(ThemeColors::gradient(t.hoverLight, t.hoverDark), css(t.hoverBorder), css(t.hoverText));
        break;
    case NativeWinXP: // the toolkit's own look
        // The empty sheet clears an earlier theme's rules.
        break;
    case Whidbey: { // a warm grey gradient from the window colour, a pale box under the mouse
        const QColor window = p.color(QPalette::Window);
        const QColor top = ThemeColors::mix(window, Qt::white, 0.75), bottom = window.darker(112);
        const QColor hover = ThemeColors::mix(base, highlight, 0.22);
        // Captions are matched to bottom, the darker end of the gradient; under the mouse they are
        // matched to the hover box.
        sheet = QStringLiteral("QToolBar{background:%1;border:0;border-bottom:2px solid %2;}")
                    .arg(ThemeColors::gradient(top, bottom), css(window.darker(135))) +
                buttons.arg(css(ThemeColors::readableOn(bottom, p.color(QPalette::WindowText)))) +
                QStringLiteral("QToolButton:hover{background:%1;border-color:%2;color:%3;}")
                    .arg(css(hover), css(highlight), css(ThemeColors::readableOn(hover, buttonText)));
        break;
    }
    default: { // the start theme: a glassy band, rounded hover boxes
        // Codes without a case, such as 5, are drawn here too. Stops 0.5 and 0.51 nearly touch, so
        // the band jumps from barLight to mid at half height instead of fading.
        const QColor mid = ThemeColors::mix(t.barLight, t.barDark, 0.45);
        sheet =
            QStringLiteral("QToolBar{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,"
                           "stop:0.5 %2,stop:0.51 %3,stop:1 %4);border:0;border-bottom:1px solid %5;}")
                .arg(css(t.barLight.lighter(108)), css(t.barLight), css(mid), css(t.barDark),
                     css(t.barBorder)) +
            QStringLiteral("QToolButton{color:%1;border:1px solid transparent;border-radius:3px;padding:2px;}"
                           "QToolButton:hover{background:%2;border-color:%3;color:%4;}")
                .arg(css(t.barText), ThemeColors::gradient(t.hoverLight, t.hoverDark), css(t.hoverBorder),
                     css(t.hoverText));
        break;
    }
    }
    setStyleSheet(sheet);
}
