/*
 * Gives a window its life cycle, alone or in an MDI frame: placed once at first show, refitted on
 * resizing, asked through mayClose() before closing.
 */
#include "widgets/WorkingWindow.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

WorkingWindow::WorkingWindow(QWidget *parent) : QWidget(parent) {}

void WorkingWindow::closeWindow() {
    closeWithFrame(this);
}

void WorkingWindow::closeWithFrame(QWidget *window) {
    // Inside an MDI area the frame is closed; it in turn closes the window in it, so mayClose() is
    // still asked.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

void WorkingWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (placed_)
        return;
    // Set before placing, so a show event arriving meanwhile does not repeat it.
    placed_ = true;
    // Opens over the whole client area of the main window.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->mdiArea())
        sub->setGeometry(sub->mdiArea()->viewport()->rect());
    firstShown();
}

void WorkingWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitToSize();
}

void WorkingWindow::closeEvent(QCloseEvent *event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
