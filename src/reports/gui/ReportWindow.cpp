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
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icons::tool(QStringLiteral("dy")));
    setFont(Twips::font(QStringLiteral("宋体"), 9));

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    tbarWJ = new QToolBar(client_);
    tbarWJ->setObjectName(QStringLiteral("tbarWJ"));
    tbarWJ->setAccessibleName(QStringLiteral("文件工具"));
    tbarWJ->setMinimumHeight(Twips::toPx(420));
    CRViewer91 = new ReportView(store.reports(), client_);
    CRViewer91->setObjectName(QStringLiteral("CRViewer91"));
    CRViewer91->setAccessibleName(QStringLiteral("报表"));
    buildMenus();

    placeOnScreen();

    form_->setPresenter(MsgBox::presenterFor(this));
    form_->setEngine(CRViewer91);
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
    const QSize size = (room.size() * 0.85).expandedTo(QSize(800, 600)).boundedTo(room.size());
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
}

void ReportWindow::buildMenus() {
    auto item = [this](QMenu *menu, const char *name, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    MFile = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    MFile->setObjectName(QStringLiteral("MFile"));
    MOpen = item(MFile, "MOpen", QStringLiteral("打开(&O)"));
    MSet = MFile->addMenu(QStringLiteral("设置(&S)"));
    MSet->setObjectName(QStringLiteral("MSet"));
    MPrint = item(MSet, "MPrint", QStringLiteral("打印机(&P)"));
    MRDef = item(MSet, "MRDef", QStringLiteral("默认格式(&D)"));
    MR = item(MSet, "MR", QStringLiteral("定义格式(&Z)"));
    MFile->addSeparator()->setObjectName(QStringLiteral("Mline"));
    MExit = item(MFile, "MExit", QStringLiteral("退出(&E)"));

    MView = menuBar()->addMenu(QStringLiteral("视图"));
    MView->setObjectName(QStringLiteral("MView"));
    MTwj = item(MView, "MTwj", QStringLiteral("文件工具"));
    MTwj->setCheckable(true);
    MTsj = item(MView, "MTsj", QStringLiteral("水晶报表"));
    MTsj->setCheckable(true);
    MTsj->setChecked(true);

    MAbout = menuBar()->addMenu(QStringLiteral("关于"));
    MAbout->setObjectName(QStringLiteral("MAbout"));
    MAbutZ = item(MAbout, "MAbutZ", QStringLiteral("关于.."));

    connect(MOpen, &QAction::triggered, this, &ReportWindow::openTemplate);
    connect(MPrint, &QAction::triggered, CRViewer91, &ReportView::printerSetup);
    connect(MRDef, &QAction::triggered, form_, &ReportForm::DefaultFormat);
    connect(MExit, &QAction::triggered, this, [] { AppExit::now(0); });
    connect(MTwj, &QAction::triggered, this, &ReportWindow::toggleFileTools);
    connect(MTsj, &QAction::triggered, this, &ReportWindow::toggleViewerToolbar);
}

void ReportWindow::Load() {
    MR->setEnabled(false);
    MTwj->setChecked(false);
    tbarWJ->hide();
    placeViewer();
    form_->Load();
}

void ReportWindow::refresh() {
    setWindowTitle(form_->caption());
}

void ReportWindow::openTemplate() {
    QString dir = QFileInfo(form_->CurrentFile).absolutePath();
    if (form_->CurrentFile.isEmpty())
        dir = AppHome::filePath(QStringLiteral("rpt/"));
    form_->OpenTemplate(
        FileDialogs::getOpenFileName(this, QStringLiteral("打开"), dir, QStringLiteral("报表(*.rpt)")));
}

void ReportWindow::toggleFileTools() {
    // The menu has already reversed its check mark.
    if (MTwj->isChecked()) {
        tbarWJ->show();
        CRViewer91->move(0, tbarWJ->y() + tbarWJ->height());
    } else {
        tbarWJ->hide();
    }
}

void ReportWindow::toggleViewerToolbar() {
    CRViewer91->setToolbarVisible(MTsj->isChecked());
}

void ReportWindow::placeViewer() {
    tbarWJ->setGeometry(0, 0, client_->width(), tbarWJ->sizeHint().height());
    const int top = !tbarWJ->isHidden() ? tbarWJ->y() + tbarWJ->height() : Twips::toPx(5);
    CRViewer91->setGeometry(0, top, client_->width(), qMax(0, client_->height() - top));
}

void ReportWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    placeViewer();
}

void ReportWindow::closeEvent(QCloseEvent *event) {
    form_->Closing();
    event->accept();
}
