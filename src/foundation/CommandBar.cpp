/*
 * A fixed toolbar that turns presses of its buttons and menu entries into one `execute(id)`
 * signal. Buttons, drop-downs and menu entries all register their action in `actions_` by id,
 * while `order_` keeps just what stands on the bar itself. The look comes from one style sheet
 * that `setTheme` swaps as a whole.
 */
#include "foundation/CommandBar.h"

#include <QMenu>
#include <QToolButton>

CommandBar::CommandBar(QWidget *parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("CommandBars"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // With this policy a right click stays with the bar and is not passed on to the parent, whose
    // own context menu would otherwise open.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // 7 has no case of its own in `setTheme`, so the bar starts with the default branch.
    setTheme(7);
}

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

// The drop-down's own action is not connected to `execute`: a press opens the menu at once, and
// the entries added through `addMenuItem` report their ids.
QToolButton *CommandBar::addDropDown(int id, const QString &caption, const QIcon &icon, QMenu *menu) {
    auto *button = new QToolButton(this);
    button->setText(caption);
    button->setIcon(icon);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // A button put in through `addWidget` does not follow the bar's button style, so the style is
    // set here to match those from `addButton`.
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

// The entry goes into `actions_` but not into `order_`, so `ids()` leaves it out, and `buttonOf`
// gives null for it because its action has no widget on the bar.
void CommandBar::addMenuItem(QMenu *menu, int id, const QString &caption) {
    QAction *a = menu->addAction(caption);
    a->setData(id);
    a->setObjectName(QStringLiteral("cmd%1").arg(id));
    connect(a, &QAction::triggered, this, [this, id] { Q_EMIT execute(id); });
    actions_.insert(id, a);
}

QList<int> CommandBar::ids() const {
    return order_;
}

QToolButton *CommandBar::buttonOf(int id) const {
    // An unknown id yields a null action here, and so a null button.
    QAction *a = actions_.value(id);
    return a ? qobject_cast<QToolButton *>(widgetForAction(a)) : nullptr;
}

void CommandBar::setTheme(int code) {
    theme_ = code;
    QString sheet;
    switch (code) {
    case 0: // Office 2000: flat grey, raised on hover
        sheet = QStringLiteral("QToolBar{background:#d4d0c8;border:0;}"
                               "QToolButton{border:1px solid transparent;padding:2px;}"
                               "QToolButton:hover{border-color:#ffffff #808080 #808080 #ffffff;}");
        break;
    case 1: // Office XP: white band, blue hover box
        sheet = QStringLiteral("QToolBar{background:#f7f6f3;border:0;}"
                               "QToolButton{border:1px solid transparent;padding:2px;}"
                               "QToolButton:hover{background:#c1d2ee;border-color:#316ac5;}");
        break;
    case 2: // Office 2003: blue gradient, orange hover
        sheet = QStringLiteral("QToolBar{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #ddecfe,"
                               "stop:1 #81a9e2);border:0;}"
                               "QToolButton{border:1px solid transparent;padding:2px;}"
                               "QToolButton:hover{background:#ffeec2;border-color:#000080;}");
        break;
    case 3: // native look
        // An empty sheet removes the rules of the theme before it, which lets the platform style
        // draw the bar.
        sheet = QString();
        break;
    case 4: // Whidbey: warm grey gradient
        sheet = QStringLiteral("QToolBar{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #fafaf8,"
                               "stop:1 #c4c3b3);border:0;}"
                               "QToolButton{border:1px solid transparent;padding:2px;}"
                               "QToolButton:hover{background:#c1d2ee;border-color:#316ac5;}");
        break;
    // Any code outside 0 to 4 lands here, yet `theme_` keeps the number as it was passed.
    default: // the start theme: pale blue band with rounded hover boxes
        sheet =
            QStringLiteral("QToolBar{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #e3efff,"
                           "stop:0.5 #c4ddff,stop:1 #add1ff);border-bottom:1px solid #8db2e3;}"
                           "QToolButton{border:1px solid transparent;border-radius:3px;padding:2px;}"
                           "QToolButton:hover{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #fff5cc,"
                           "stop:1 #ffd87a);border-color:#dbce99;}");
        break;
    }
    setStyleSheet(sheet);
}
