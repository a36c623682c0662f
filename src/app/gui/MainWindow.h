#pragma once

#include <QMainWindow>

class CommandBar;
class DockPane;
class FunctionPanel;
class ProgramStore;
class QMdiArea;
class QMenu;
class SkinFramework;
struct UserSession;
class WindowRegistry;

// The main window: the command bar built from the module table, the function
// panel in the left pane, and the working windows as child windows.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Command ids of the fixed buttons and items.
    enum Command {
        WindowMenu = 998,
        Help = 997,
        Exit = 999,
        TileSideBySide = 1990,
        TileOneAboveAnother = 1991,
        Cascade = 1992,
        WindowList = 35000,
    };

    // The windows it opens work on the program's store for the logged-in
    // user; the registry makes them. The skin engine paints the program as
    // the window opens, and its colours are those of the bars.
    MainWindow(ProgramStore &store, UserSession &user, const WindowRegistry &windows, SkinFramework &skin,
               QWidget *parent = nullptr);

    ProgramStore &store() const { return store_; }
    UserSession &user() const { return user_; }

    // The loading sequence: placement, command bar, function panel. Failures
    // are shown in one message and never stop the window from opening.
    void load();

    // Opens the working window of a panel entry, or brings it to the front.
    // Null for a caption without a window.
    QWidget *openFunction(const QString &caption);
    void executeCommand(int id);

    QMdiArea *mdiArea() const { return mdi_; }
    QMenu *windowMenu() const { return windowMenu_; }

    // The visual themes of the command bar and of the function panel's pane,
    // as the appearance window sets them.
    int commandBarTheme() const;
    void setCommandBarTheme(int code);
    void setDockPaneTheme(int code);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void restorePlacement(QStringList *problems);
    void arrange(Qt::Orientation orientation);
    void fillWindowList();

    ProgramStore &store_;
    UserSession &user_;
    const WindowRegistry &windows_;
    SkinFramework &skin_;
    CommandBar *commandBar_;
    DockPane *dockPane_;
    FunctionPanel *functionPanel_;
    QMenu *panelStyleMenu_;
    QMdiArea *mdi_;
    QMenu *windowMenu_;
};
