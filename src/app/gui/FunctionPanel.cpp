/*
 * Shows a module's functions as groups of links and passes clicks on as signals, without opening
 * anything itself. The connection and the session are kept by reference, so both must outlive the
 * panel, and each call of showModule reads the rights afresh.
 */
#include "app/gui/FunctionPanel.h"

#include "app/MainLogic.h"
#include "widgets/Icons.h"
#include "widgets/TaskPanel.h"
#include "widgets/Twips.h"

#include <QResizeEvent>

FunctionPanel::FunctionPanel(const Connection &conn, const UserSession &user, const ThemeColors &colors,
                             QWidget *parent)
    : QWidget(parent), panel_(new TaskPanel(colors, this)), conn_(conn), user_(user) {
    setObjectName(QStringLiteral("frmLeft"));
    setWindowTitle(QStringLiteral("Form1"));
    panel_->setObjectName(QStringLiteral("TaskPanel1"));
    panel_->setAccessibleName(QStringLiteral("功能列表"));
    panel_->setGeometry(Twips::rect(0, 0, 2415, 6735));
    resize(Twips::size(2700, 6795));
    connect(panel_, &TaskPanel::linkClicked, this,
            [this](const QString &caption) { Q_EMIT functionChosen(caption.trimmed()); });
    connect(panel_, &TaskPanel::rightClicked, this, &FunctionPanel::styleMenuRequested);
}

void FunctionPanel::showModule(const QString &module) {
    // The old groups go before the store is read, so a DbError leaves the panel empty rather than
    // showing another module's functions.
    panel_->removeAllGroups();
    const QList<MainLogic::PanelGroup> groups = MainLogic::PanelGroups(conn_, user_, module);
    for (const MainLogic::PanelGroup &group : groups) {
        panel_->addGroup(group.caption);
        for (const QString &link : group.links)
            panel_->addLink(link, Icons::function(link));
    }
}

void FunctionPanel::setVisualStyle(int style) {
    panel_->setVisualStyle(style);
}

void FunctionPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Only the height follows the pane; the width stays at 2415 twips.
    panel_->resize(Twips::toPx(2415), event->size().height());
}
