/*
 * Takes a QMdiSubWindow parent as the window's frame and places or closes that; without one,
 * placing does nothing and closing takes the window.
 */
#include "widgets/WorkingWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>

void WorkingWindow::fillClientArea(QWidget *window) {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()); sub && sub->mdiArea())
        sub->setGeometry(sub->mdiArea()->viewport()->rect());
}

void WorkingWindow::close(QWidget *window) {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}
