#pragma once

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <utility>

class QAction;
class QToolBar;
class QWidget;

// The toolbar across the top of a working window: keyed buttons, each with
// its caption under an image of the tool images (Icons::tool), separators,
// and the help button that is shown but never enabled.
namespace WindowToolbar {

struct Item {
    enum Kind { Button, Separator, Gap, Help };
    Kind kind = Button;
    QString caption;
    QString key;   // the button's objectName and the key its click is dispatched on
    QString image; // key of the tool image
    int gapTwips = 0;
};

inline Item button(const QString &caption, const QString &key, const QString &image) {
    return {Item::Button, caption, key, image, 0};
}
inline Item separator() {
    return {Item::Separator, {}, {}, {}, 0};
}
// An empty stretch of the given width.
inline Item gap(int twips) {
    return {Item::Gap, {}, {}, {}, twips};
}
// "帮助" (key "h"): shown disabled, does nothing.
inline Item help() {
    return {Item::Help, QStringLiteral("帮助"), QStringLiteral("h"), QStringLiteral("bz"), 0};
}

struct Built {
    QToolBar *bar = nullptr;
    QMap<QString, QAction *> actions; // by key, the help button included
};

// Builds the toolbar "Toolbar" at the top of the window, 555 twips high (or
// as high as the captions under the images need). A click on a button calls
// onClick with its key.
Built build(QWidget *window, const QList<Item> &items, const std::function<void(const QString &)> &onClick);

// Keys of their own for buttons of the toolbar, in this window only (and
// named in the buttons' tool tips): {"save", Ctrl+S}, ...
void addShortcuts(QWidget *window, const Built &built, const QList<std::pair<QString, QKeySequence>> &keys);

// Clicks the button of the key on the window's toolbar, as a person does
// (nothing when it is disabled). False when the window has no such button.
bool click(QWidget *window, const QString &key);

} // namespace WindowToolbar
