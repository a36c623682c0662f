#pragma once

#include <QMainWindow>

class QAction;
class QMenu;
class QToolBar;
class ProgramStore;
class ReportForm;
class ReportView;

// The report viewer: a separate, maximized window that shows a list report
// page by page as it prints, prints it, and opens other templates.
class ReportWindow : public QMainWindow {
    Q_OBJECT
public:
    // The report reads the store's report store; its settings are kept in the main store.
    explicit ReportWindow(ProgramStore &store, QWidget *parent = nullptr);

    ProgramStore &store() const { return store_; }

    ReportForm *form() const { return form_; }
    ReportView *viewer() const { return view_; }
    // Window load for the report number the caller set with form()->setReportId().
    void load();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus();
    void placeOnScreen();
    void placeViewer();
    void refresh();
    void openTemplate();
    void toggleFileTools();
    void toggleViewerToolbar();

    ProgramStore &store_;
    ReportForm *form_;
    QWidget *client_;
    QToolBar *fileTools_;
    ReportView *view_;
    QMenu *fileMenu_;
    QMenu *settingsMenu_;
    QMenu *viewMenu_;
    QMenu *aboutMenu_;
    QAction *openAction_;
    QAction *printerAction_;
    QAction *defaultFormatAction_;
    QAction *customFormatAction_;
    QAction *exitAction_;
    QAction *fileToolsAction_;
    QAction *viewerToolbarAction_;
    QAction *aboutAction_;
};
