/*
 * Builds the program's frame: a command bar on top, a function panel docked at the side and an MDI
 * area where the working windows open. The constructor creates and connects the parts; load() must
 * then run once to place the window and fill the bar and the panel. A click on the bar goes
 * through executeCommand, which runs a fixed command or shows another module in the panel, and a
 * caption chosen there goes to openFunction, which opens or raises its window. Closing works
 * inwards: working windows first, then the saved placement, and the store last.
 */
#include "app/gui/MainWindow.h"

#include "app/MainLogic.h"
#include "app/gui/FunctionPanel.h"
#include "app/gui/HelpPages.h"
#include "app/gui/WindowRegistry.h"
#include "appearance/gui/SkinFramework.h"
#include "foundation/ProductSettings.h"
#include "foundation/UserSettings.h"
#include "store/DataStore.h"
#include "store/ProgramStore.h"
#include "store/UserSession.h"
#include "widgets/CommandBar.h"
#include "widgets/DockPane.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/Seams.h"
#include "widgets/TaskPanel.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>

namespace {

// The grey client area with the product's picture in its middle.
class MdiClient : public QMdiArea {
public:
    explicit MdiClient(QWidget *parent)
        : QMdiArea(parent), picture_(QStringLiteral(":/images/mdi-background.svg")) {
        setBackground(QColor(0x80, 0x80, 0x80));
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        // The base class fills the grey background, so it has to paint before the picture.
        QMdiArea::paintEvent(event);
        if (!picture_.isValid())
            return;
        // An MDI area is a scroll area: its visible surface is the viewport, and a painter opened
        // on the area itself would not draw there.
        QPainter painter(viewport());
        // The picture in the middle, shrunk to fit a small window.
        const QRectF area = viewport()->rect();
        QSizeF size = picture_.defaultSize();
        // The bound is never larger than the picture's own size, so it shrinks but is not
        // enlarged. A 400 x 300 picture in a 400 x 200 area is bounded to 320 x 160 and, keeping
        // its proportions, drawn at about 213 x 160.
        size.scale(size.boundedTo(area.size() * 0.8), Qt::KeepAspectRatio);
        picture_.render(&painter, QRectF(area.center() - QPointF(size.width(), size.height()) / 2, size));
    }

private:
    QSvgRenderer picture_;
};

// Each row holds a menu text, which is also the action's object name, and the style code as text;
// the constructor turns the code into a number for setVisualStyle.
const char *const panelStyles[][2] = {
    {"office2007", "13"}, {"Office2003", "12"}, {"Office2003Plain", "5"},
    {"WinXP", "2"},       {"Toolbox", "8"},     {"Office200Plain", "3"},
};

} // namespace

MainWindow::MainWindow(ProgramStore &store, UserSession &user, const WindowRegistry &windows,
                       SkinFramework &skin, QWidget *parent)
    : QMainWindow(parent), store_(store), user_(user), windows_(windows), skin_(skin),
      commandBar_(new CommandBar(skin.colors(), this)), dockPane_(new DockPane(skin.colors(), this)),
      functionPanel_(new FunctionPanel(store.data(), user, skin.colors())),
      panelStyleMenu_(new QMenu(QStringLiteral("mnuPop"), this)), mdi_(new MdiClient(this)),
      windowMenu_(new QMenu(this)) {
    setObjectName(QStringLiteral("frmMain"));
    // The window deletes itself once a close is accepted, so it must live on the heap, and whoever
    // keeps a pointer to it needs one that notices the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ProductSettings::title() + QStringLiteral("   ") + ProductSettings::webSite() +
                   QStringLiteral("  ") + ProductSettings::contactPhone());
    setWindowIcon(Icons::command(102));
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(mdi_);

    addToolBar(Qt::TopToolBarArea, commandBar_);
    connect(commandBar_, &CommandBar::execute, this, &MainWindow::executeCommand);
    windowMenu_->setObjectName(QStringLiteral("WindowMenu"));
    // The list is rebuilt at each opening of the menu, so nothing has to track windows being
    // opened, closed or renamed.
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::fillWindowList);

    panelStyleMenu_->setObjectName(QStringLiteral("mnuPop"));
    QAction *title = panelStyleMenu_->addAction(QStringLiteral("侧边栏样式列表"));
    title->setObjectName(QStringLiteral("left"));
    // Disabled because it serves as the menu's heading and cannot be chosen.
    title->setEnabled(false);
    for (const auto &entry : panelStyles) {
        QAction *a = panelStyleMenu_->addAction(QString::fromLatin1(entry[0]));
        a->setObjectName(QString::fromLatin1(entry[0]));
        const int style = QString::fromLatin1(entry[1]).toInt();
        connect(a, &QAction::triggered, this, [this, style] { functionPanel_->setVisualStyle(style); });
    }

    connect(functionPanel_, &FunctionPanel::functionChosen, this, &MainWindow::openFunction);
    connect(functionPanel_, &FunctionPanel::styleMenuRequested, this,
            [this](const QPoint &at) { panelStyleMenu_->popup(at); });
}

void MainWindow::load() {
    QStringList problems;
    skin_.loadStartupSkin();
    functionPanel_->setVisualStyle(TaskPanel::WinXP);
    restorePlacement(&problems);

    // Only the module buttons depend on this read. The fixed ones are added after the catch, so
    // help and exit are there even when the table cannot be read.
    try {
        for (const MainLogic::ModuleButton &b : MainLogic::ModuleButtons(store_.data()))
            commandBar_->addButton(b.id, b.caption, Icons::command(b.id));
    } catch (const DbError &e) {
        problems << QStringLiteral("无法读取模块列表，主窗口暂不显示模块按钮：\n") + e.description();
    }
    commandBar_->addDropDown(WindowMenu, QStringLiteral("    窗口切换     "), Icons::command(WindowMenu),
                             windowMenu_);
    commandBar_->addMenuItem(windowMenu_, TileSideBySide, QStringLiteral("横向平铺"));
    commandBar_->addMenuItem(windowMenu_, TileOneAboveAnother, QStringLiteral("纵向平铺"));
    commandBar_->addMenuItem(windowMenu_, Cascade, QStringLiteral("层叠"));
    commandBar_->addButton(Help, QStringLiteral("    在线帮助    "), Icons::command(Help));
    commandBar_->addButton(Exit, QStringLiteral("        退出        "), Icons::command(Exit));
    commandBar_->setTheme(CommandBar::StartTheme);

    dockPane_->setObjectName(QStringLiteral("DockingPane"));
    dockPane_->setWindowTitle(QStringLiteral("功能列表"));
    // The panel is the only way to the working windows: it cannot be closed.
    dockPane_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dockPane_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The panel was created without a parent; from here on the pane owns it.
    dockPane_->setWidget(functionPanel_);
    addDockWidget(Qt::LeftDockWidgetArea, dockPane_);
    // The pane must already be docked for this width to take effect.
    resizeDocks({dockPane_}, {160}, Qt::Horizontal);

    try {
        functionPanel_->showModule(QStringLiteral("MOut"));
    } catch (const DbError &e) {
        problems << QStringLiteral("无法读取功能列表：\n") + e.description();
    }
    if (!problems.isEmpty())
        MsgBox::warning(this, problems.join(QStringLiteral("\n\n")), ProductSettings::title());
}

// Turns the saved twips into pixels and makes sure the window lands where it can be seen.
// Unreadable values are added to problems, for load() to show with the rest.
void MainWindow::restorePlacement(QStringList *problems) {
    const MainLogic::PlacementRead read = MainLogic::ReadPlacement();
    if (!read.brokenKeys.isEmpty())
        problems->append(QStringLiteral("保存的主窗口位置（%1）不是数字，已改用默认值。")
                             .arg(read.brokenKeys.join(QStringLiteral("、"))));
    const MainLogic::Placement &p = read.placement;
    // The lower limits keep a zero or negative saved size from giving a window too small to use.
    QRect wanted(Twips::toPx(p.left), Twips::toPx(p.top), qMax(Twips::toPx(p.width), 200),
                 qMax(Twips::toPx(p.height), 150));
    bool visible = false;
    // Any overlap with one screen's usable area counts as visible, even a narrow strip.
    for (const QScreen *screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(wanted);
    if (!visible) {
        if (const QScreen *primary = QGuiApplication::primaryScreen()) {
            const QRect area = primary->availableGeometry();
            // Reached when, for instance, the monitor the window was last on is gone. The size is
            // kept; the corner goes 1000 twips into the primary screen, or to its very corner if
            // that point lies outside.
            wanted.moveTopLeft(area.topLeft() + QPoint(Twips::toPx(1000), Twips::toPx(1000)));
            if (!area.contains(wanted.topLeft()))
                wanted.moveTopLeft(area.topLeft());
        }
    }
    move(wanted.topLeft());
    resize(wanted.size());
}

QWidget *MainWindow::openFunction(const QString &caption) {
    const WindowRegistry::Entry *entry = windows_.find(caption);
    if (!entry)
        return nullptr;
    // The object name identifies a window, so an entry has at most one open at a time and choosing
    // it again returns the existing one with its typed work.
    for (QMdiSubWindow *sub : mdi_->subWindowList()) {
        if (sub->widget() && sub->widget()->objectName() == entry->objectName) {
            if (sub->isMinimized())
                sub->showNormal();
            mdi_->setActiveSubWindow(sub);
            return sub->widget();
        }
    }
    QWidget *window = entry->create(this);
    if (!window)
        return nullptr;
    // Must be the entry's name: the search above compares it, and the manual's chapters are looked
    // up by object name too.
    window->setObjectName(entry->objectName);
    // A closed window is freed rather than hidden, so the next choice of its entry creates a new
    // one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = mdi_->addSubWindow(window);
    sub->setWindowIcon(Icons::function(caption));
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return window;
}

void MainWindow::executeCommand(int id) {
    switch (id) {
    case Help:
        // The manual shipped with the program, or the help page of vorlane.ini.
        HelpPages::openStartPage(this);
        return;
    case Exit:
        // Goes through closeEvent, so leaving by the button asks the same questions as closing the
        // frame.
        close();
        return;
    case TileSideBySide:
        arrange(Qt::Horizontal);
        return;
    case TileOneAboveAnother:
        arrange(Qt::Vertical);
        return;
    case Cascade:
        mdi_->cascadeSubWindows();
        return;
    default:
        break;
    }
    // Ids other than the fixed ones are taken for module buttons; an id without a module is
    // ignored.
    const QString module = MainLogic::ModuleOfCommand(id);
    if (module.isEmpty())
        return;
    try {
        functionPanel_->showModule(module);
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("无法读取功能列表：\n") + e.description(),
                        ProductSettings::title());
    }
}

int MainWindow::commandBarTheme() const {
    return commandBar_->theme();
}

void MainWindow::setCommandBarTheme(int code) {
    commandBar_->setTheme(code);
}

void MainWindow::setDockPaneTheme(int code) {
    dockPane_->setTheme(code);
}

void MainWindow::arrange(Qt::Orientation orientation) {
    QList<QMdiSubWindow *> windows;
    // Creation order keeps each window's place the same whichever is active; hidden and minimized
    // ones get no share of the area.
    for (QMdiSubWindow *sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isVisible() && !sub->isMinimized())
            windows << sub;
    }
    if (windows.isEmpty())
        return;
    const QRect area = mdi_->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = windows[i];
        if (sub->isMaximized())
            sub->showNormal();
        if (orientation == Qt::Horizontal) { // side by side
            // Both edges come from the same formula, so neighbours meet without a gap and the
            // rounding remainder is spread. Width 1000 with three windows gives edges 0, 333, 666
            // and 1000.
            const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
            sub->setGeometry(left, 0, right - left, area.height());
        } else { // one above the other
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            sub->setGeometry(0, top, area.width(), bottom - top);
        }
    }
}

void MainWindow::fillWindowList() {
    for (QAction *a : windowMenu_->actions()) {
        // Only entries made here carry this property, so the fixed tiling items stay in the menu.
        if (a->property("windowEntry").toBool()) {
            windowMenu_->removeAction(a);
            // removeAction merely takes the action off the menu; without deleting it, old entries
            // would pile up with each opening.
            a->deleteLater();
        }
    }
    const QList<QMdiSubWindow *> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    QAction *separator = windowMenu_->addSeparator();
    separator->setProperty("windowEntry", true);
    int n = 0;
    for (QMdiSubWindow *sub : windows) {
        // The number doubles as the access key: the third window's text starts with "&3".
        QAction *a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setProperty("windowEntry", true);
        a->setData(WindowList);
        a->setCheckable(true);
        a->setChecked(sub == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            if (sub->isMinimized())
                sub->showNormal();
            mdi_->setActiveSubWindow(sub);
        });
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // Each working window in turn, shown in front while it asks about its
    // typed work; one that stays open (取消, or its save failed) keeps the
    // program running.
    for (QMdiSubWindow *sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        // Becomes null if the window is destroyed while it closes, so a false result from one that
        // no longer exists does not keep the program open.
        const QPointer<QMdiSubWindow> asked(sub);
        if (sub->isMinimized())
            sub->showNormal();
        mdi_->setActiveSubWindow(sub);
        if (!sub->close() && asked) {
            event->ignore();
            return;
        }
    }
    // A minimized window saves nothing, and the earlier placement stays. pos() and size() match
    // the move() and resize() of restorePlacement, so the frame does not shift the window from one
    // run to the next.
    if (!isMinimized()) {
        const QRect placed = isMaximized() ? geometry() : QRect(pos(), size());
        if (!MainLogic::SavePlacement({Twips::fromPx(placed.x()), Twips::fromPx(placed.y()),
                                       Twips::fromPx(placed.width()), Twips::fromPx(placed.height())}))
            MsgBox::warning(this,
                            QStringLiteral("主窗口的位置和大小没有保存：\n") + UserSettings::lastFailure(),
                            windowTitle());
    }
    mdi_->closeAllSubWindows();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && !w->inherits("QMenu"))
            w->close();
    }
    // Released after the windows have been closed, because they work on this store.
    store_.release();
    event->accept();
}
