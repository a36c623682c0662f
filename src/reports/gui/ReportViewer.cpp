/*
 * Keeps one report window for the whole program and decides whether a request reloads it, when
 * store and report id both match, or replaces it with a new one.
 */
#include "reports/gui/ReportViewer.h"

#include "reports/ReportForm.h"
#include "reports/gui/ReportWindow.h"

#include <QPointer>

namespace {
// The QPointer turns null when the window is deleted, by itself or here, so no stale pointer is
// compared or raised.
QPointer<ReportWindow> &viewer() {
    static QPointer<ReportWindow> window;
    return window;
}
} // namespace

QWidget *ReportViewer::ShowReport(ProgramStore &store, const QString &reportId) {
    QPointer<ReportWindow> &window = viewer();
    if (window && window->isHidden())
        delete window.data(); // closed, waiting to be deleted
    if (window && &window->store() == &store && window->form()->reportId() == reportId) {
        window->form()->reload();
        window->showMaximized();
        window->raise();
        window->activateWindow();
        return window;
    }
    if (window) {
        window->close(); // deletes itself, after its closing question
        delete window.data();
    }
    window = new ReportWindow(store);
    window->form()->setReportId(reportId);
    window->load();
    window->showMaximized();
    window->raise();
    window->activateWindow();
    return window;
}
