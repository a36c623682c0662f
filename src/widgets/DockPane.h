#pragma once

#include <QDockWidget>

class QLabel;
class QToolButton;
class ThemeColors;

// A docking pane whose caption and frame follow a visual theme, in the colour
// family of the command bars it is tied to. The frame is drawn
// around the task panel the pane hosts. The caption is a bar of its own, so
// that it follows the application's font when that changes.
class DockPane : public QDockWidget {
    Q_OBJECT
public:
    // The visual themes, by the codes the appearance window passes.
    enum Theme { Office2000 = 0, OfficeXP = 1, Office2003 = 2, NativeWinXP = 3, Whidbey = 6 };

    // The pane draws in the command bars' colours of the set handed in.
    explicit DockPane(const ThemeColors &colors, QWidget *parent = nullptr);

    // Any other code draws as Office2000; the code is kept as given.
    void setTheme(int code);
    int theme() const { return theme_; }

    QLabel *caption() const { return caption_; }

private:
    void restyle();

    const ThemeColors &colors_;
    QWidget *titleBar_;
    QLabel *caption_;
    QToolButton *floatButton_;
    int theme_ = Office2000;
};
