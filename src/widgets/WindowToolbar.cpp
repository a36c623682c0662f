/*
 * Builds a window's toolbar from a list of items and ties it together by keys. A button's key is
 * the name of its action and widget, its entry in Built::actions and the argument passed to
 * onClick. build() comes first; addShortcuts() works on what it returned, while click() finds the
 * bar again by its object name.
 */
#include "widgets/WindowToolbar.h"

#include "widgets/Icons.h"
#include "widgets/Twips.h"

#include <QAction>
#include <QToolBar>

WindowToolbar::Built WindowToolbar::build(QWidget *window, const QList<Item> &items,
                                          const std::function<void(const QString &)> &onClick) {
    Built built;
    QToolBar *bar = new QToolBar(window);
    built.bar = bar;
    // click() looks the bar up by this name, so the two must agree.
    bar->setObjectName(QStringLiteral("Toolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setFont(Twips::font(QStringLiteral("宋体"), 9));
    bar->move(0, 0);
    for (const Item &item : items) {
        switch (item.kind) {
        case Item::Separator:
            bar->addSeparator();
            continue;
        case Item::Gap: {
            auto *gap = new QWidget(bar);
            gap->setFixedWidth(Twips::toPx(item.gapTwips));
            bar->addWidget(gap);
            continue;
        }
        case Item::Button:
        case Item::Help:
            break;
        }
        QAction *a = bar->addAction(Icons::tool(item.image), item.caption);
        a->setObjectName(item.key);
        if (item.kind == Item::Help) {
            a->setEnabled(false); // never enabled
        } else {
            // Key and callback are copied into the connection, which outlives the item list and
            // the caller's reference.
            const QString key = item.key;
            QObject::connect(a, &QAction::triggered, bar, [onClick, key] { onClick(key); });
        }
        built.actions.insert(item.key, a);
        if (QWidget *w = bar->widgetForAction(a)) {
            w->setObjectName(item.key);
            w->setAccessibleName(a->text());
        }
    }
    // Comes after the buttons, as sizeHint() depends on them. At 96 pixels an inch, 555 twips make
    // 37 pixels.
    bar->resize(bar->width(), qMax(Twips::toPx(555), bar->sizeHint().height()));
    return built;
}

void WindowToolbar::addShortcuts(QWidget *window, const Built &built,
                                 const QList<std::pair<QString, QKeySequence>> &keys) {
    for (const auto &[key, sequence] : keys) {
        QAction *action = built.actions.value(key);
        // A key without a button is skipped.
        if (!action)
            continue;
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut works within the widgets that hold the action; adding it to the window
        // extends that from the bar to the whole window.
        window->addAction(action);
        action->setToolTip(action->text() + QStringLiteral(" (") +
                           sequence.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
}

bool WindowToolbar::click(QWidget *window, const QString &key) {
    auto *bar = window ? window->findChild<QToolBar *>(QStringLiteral("Toolbar")) : nullptr;
    if (!bar)
        return false;
    for (QAction *a : bar->actions()) {
        if (a->objectName() == key) {
            // trigger() does nothing on a disabled action, yet the result is still true.
            a->trigger();
            return true;
        }
    }
    return false;
}
