/*
 * Sets up the main window around a single QMdiArea and releases the program's connections when it
 * closes.
 */
#include "frmMain.h"

#include "GuiSetup.h"
#include "ProductSettings.h"
#include "modSys.h"

#include <QCloseEvent>
#include <QMdiArea>

frmMain::frmMain(QWidget *parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("frmMain"));
    // Closing deletes the window, so it must be created with new and not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(GuiSetup::productTitle() + QStringLiteral("   ") + ProductSettings::webSite() +
                   QStringLiteral("  ") + ProductSettings::contactPhone());
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    mdi_->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(mdi_);
}

void frmMain::closeEvent(QCloseEvent *event) {
    // The working windows are closed while the connections still exist.
    mdi_->closeAllSubWindows();
    modSys::ReleaseConnections();
    event->accept();
}
