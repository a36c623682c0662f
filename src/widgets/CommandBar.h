#pragma once

#include <QMap>
#include <QToolBar>

class QMenu;
class QToolButton;
class ThemeColors;

// A bar of large command buttons, each with its icon above its caption and a
// numeric command id; a click reports the id. Drop-down buttons carry a menu
// whose items have ids of their own.
class CommandBar : public QToolBar {
    Q_OBJECT
public:
    // The bar draws in the command bars' colours of the set handed in.
    explicit CommandBar(const ThemeColors &colors, QWidget *parent = nullptr);

    QAction *addButton(int id, const QString &caption, const QIcon &icon);
    QToolButton *addDropDown(int id, const QString &caption, const QIcon &icon, QMenu *menu);
    // Gives a menu item a command id; choosing it reports that id.
    void addMenuItem(QMenu *menu, int id, const QString &caption);

    QAction *action(int id) const { return actions_.value(id); }
    QList<int> ids() const; // the bar's own buttons, left to right
    QToolButton *buttonOf(int id) const;

    // The visual themes, by the codes the appearance window passes. The
    // main window starts with StartTheme (a pale band with rounded hover
    // boxes), which the appearance window does not offer.
    enum Theme { Office2000 = 0, OfficeXP = 1, Office2003 = 2, NativeWinXP = 3, Whidbey = 4, StartTheme = 7 };

    // Any other code draws as StartTheme; the code is kept as given. The
    // colours come from the command bars' shared colour setting.
    void setTheme(int code);
    int theme() const { return theme_; }

Q_SIGNALS:
    void execute(int id);

private:
    void restyle();

    const ThemeColors &colors_;
    QMap<int, QAction *> actions_;
    QList<int> order_;
    int theme_ = StartTheme;
};
