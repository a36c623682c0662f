/*
 * Puts the report viewer into a main window with menus and leaves the template and the caption to
 * a ReportForm. The form works the viewer as its engine and signals changes, upon which the window
 * takes over the form's caption; the viewer in turn reads that window title for its messages,
 * print jobs and PDF files. ReportViewer sets the report id on the form, then calls load(), then
 * shows the window. The viewer and the file toolbar are positioned by hand, since the client area
 * has no layout.
 */
#include "reports/gui/ReportWindow.h"

#include "foundation/AppHome.h"
#include "reports/ReportForm.h"
#include "reports/gui/ReportView.h"
#include "store/ProgramStore.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/Seams.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

ReportWindow::ReportWindow(ProgramStore &store, QWidget *parent)
    : QMainWindow(parent), store_(store), form_(new ReportForm(store.data(), this)) {
    setObjectName(QStringLiteral("frmPrint"));
    // Closing only schedules the deletion, so for a while a closed window still exists, hidden;
    // ReportViewer::ShowReport() checks for that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icons::tool(QStringLiteral("dy")));
    setFont(Twips::font(QStringLiteral("宋体"), 9));

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    fileTools_ = new QToolBar(client_);
    fileTools_->setObjectName(QStringLiteral("tbarWJ"));
    fileTools_->setAccessibleName(QStringLiteral("文件工具"));
    fileTools_->setMinimumHeight(Twips::toPx(420));
    view_ = new ReportView(store.reports(), client_);
    view_->setObjectName(QStringLiteral("CRViewer91"));
    view_->setAccessibleName(QStringLiteral("报表"));
    buildMenus();

    placeOnScreen();

    // The form gets its presenter and engine here, before load() is called on it; view_ serves
    // through its ReportEngine base.
    form_->setPresenter(MsgBox::presenterFor(this));
    form_->setEngine(view_);
    connect(form_, &ReportForm::changed, this, &ReportWindow::refresh);
}

void ReportWindow::placeOnScreen() {
    // Where no window manager maximizes it, and when it is restored, the
    // window stands in the middle of the screen of the window that opened it.
    QWidget *opener = QApplication::activeWindow();
    QScreen *screen = opener ? opener->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // A screen of 1920 x 1040 gives 1632 x 884. On 800 x 600 the 85% would be 680 x 510 and is
    // raised to 800 x 600; on 640 x 480 the last step cuts that back to the screen, so it has to
    // come after the minimum.
    const QSize size = (room.size() * 0.85).expandedTo(QSize(800, 600)).boundedTo(room.size());
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
}

void ReportWindow::buildMenus() {
    auto item = [this](QMenu *menu, const char *name, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    fileMenu_ = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    fileMenu_->setObjectName(QStringLiteral("MFile"));
    openAction_ = item(fileMenu_, "MOpen", QStringLiteral("打开(&O)"));
    settingsMenu_ = fileMenu_->addMenu(QStringLiteral("设置(&S)"));
    settingsMenu_->setObjectName(QStringLiteral("MSet"));
    printerAction_ = item(settingsMenu_, "MPrint", QStringLiteral("打印机(&P)"));
    defaultFormatAction_ = item(settingsMenu_, "MRDef", QStringLiteral("默认格式(&D)"));
    customFormatAction_ = item(settingsMenu_, "MR", QStringLiteral("定义格式(&Z)"));
    fileMenu_->addSeparator()->setObjectName(QStringLiteral("Mline"));
    exitAction_ = item(fileMenu_, "MExit", QStringLiteral("退出(&E)"));

    viewMenu_ = menuBar()->addMenu(QStringLiteral("视图"));
    viewMenu_->setObjectName(QStringLiteral("MView"));
    fileToolsAction_ = item(viewMenu_, "MTwj", QStringLiteral("文件工具"));
    fileToolsAction_->setCheckable(true);
    viewerToolbarAction_ = item(viewMenu_, "MTsj", QStringLiteral("水晶报表"));
    viewerToolbarAction_->setCheckable(true);
    // Matches the viewer's toolbar, which starts switched on; toggleViewerToolbar() later copies
    // this mark to it.
    viewerToolbarAction_->setChecked(true);

    aboutMenu_ = menuBar()->addMenu(QStringLiteral("关于"));
    aboutMenu_->setObjectName(QStringLiteral("MAbout"));
    aboutAction_ = item(aboutMenu_, "MAbutZ", QStringLiteral("关于.."));

    connect(openAction_, &QAction::triggered, this, &ReportWindow::openTemplate);
    connect(printerAction_, &QAction::triggered, view_, &ReportView::printerSetup);
    connect(defaultFormatAction_, &QAction::triggered, form_, &ReportForm::restoreDefaultFormat);
    connect(exitAction_, &QAction::triggered, this, [] { AppExit::now(0); });
    connect(fileToolsAction_, &QAction::triggered, this, &ReportWindow::toggleFileTools);
    connect(viewerToolbarAction_, &QAction::triggered, this, &ReportWindow::toggleViewerToolbar);
}

void ReportWindow::load() {
    customFormatAction_->setEnabled(false);
    fileToolsAction_->setChecked(false);
    // Hidden before placeViewer(), which leaves room for the toolbar unless it is hidden.
    fileTools_->hide();
    placeViewer();
    form_->load();
}

void ReportWindow::refresh() {
    setWindowTitle(form_->caption());
}

void ReportWindow::openTemplate() {
    QString dir = QFileInfo(form_->currentTemplate()).absolutePath();
    // With no template open yet, the dialog starts in the program's rpt/ folder.
    if (form_->currentTemplate().isEmpty())
        dir = AppHome::filePath(QStringLiteral("rpt/"));
    form_->openTemplate(
        FileDialogs::getOpenFileName(this, QStringLiteral("打开"), dir, QStringLiteral("报表(*.rpt)")));
}

void ReportWindow::toggleFileTools() {
    // The menu has already reversed its check mark.
    if (fileToolsAction_->isChecked()) {
        fileTools_->show();
        view_->move(0, fileTools_->y() + fileTools_->height());
    } else {
        fileTools_->hide();
    }
}

void ReportWindow::toggleViewerToolbar() {
    view_->setToolbarVisible(viewerToolbarAction_->isChecked());
}

void ReportWindow::placeViewer() {
    fileTools_->setGeometry(0, 0, client_->width(), fileTools_->sizeHint().height());
    // Asks isHidden() because load() gets here before the window is shown, when isVisible() would
    // be false even for a toolbar that is switched on.
    const int top = !fileTools_->isHidden() ? fileTools_->y() + fileTools_->height() : Twips::toPx(5);
    // In a client area lower than top the height would turn negative, so it stops at 0.
    view_->setGeometry(0, top, client_->width(), qMax(0, client_->height() - top));
}

void ReportWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    placeViewer();
}

void ReportWindow::closeEvent(QCloseEvent *event) {
    // The form is told while the viewer still exists. The close is accepted whatever the form
    // does, so it cannot keep the window open.
    form_->closing();
    event->accept();
}
