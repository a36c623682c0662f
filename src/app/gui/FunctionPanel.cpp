#include "app/gui/FunctionPanel.h"

#include "app/MainLogic.h"
#include "widgets/Icons.h"
#include "widgets/TaskPanel.h"
#include "widgets/Twips.h"

#include <QResizeEvent>

FunctionPanel::FunctionPanel(const Connection &conn, const UserSession &user, QWidget *parent)
    : QWidget(parent), TaskPanel1(new TaskPanel(this)), conn_(conn), user_(user) {
    setObjectName(QStringLiteral("frmLeft"));
    setWindowTitle(QStringLiteral("Form1"));
    TaskPanel1->setObjectName(QStringLiteral("TaskPanel1"));
    TaskPanel1->setAccessibleName(QStringLiteral("功能列表"));
    TaskPanel1->setGeometry(Twips::rect(0, 0, 2415, 6735));
    resize(Twips::size(2700, 6795));
    connect(TaskPanel1, &TaskPanel::linkClicked, this,
            [this](const QString &caption) { Q_EMIT functionChosen(caption.trimmed()); });
    connect(TaskPanel1, &TaskPanel::rightClicked, this, &FunctionPanel::styleMenuRequested);
}

void FunctionPanel::CreateTaskPanel1(const QString &module) {
    TaskPanel1->removeAllGroups();
    const QList<MainLogic::PanelGroup> groups = MainLogic::PanelGroups(conn_, user_, module);
    for (const MainLogic::PanelGroup &group : groups) {
        TaskPanel1->addGroup(group.caption);
        for (const QString &link : group.links)
            TaskPanel1->addLink(link, Icons::function(link));
    }
}

void FunctionPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    TaskPanel1->resize(Twips::toPx(2415), event->size().height());
}
