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
    ReportView *viewer() const { return CRViewer91; }
    // Window load for the report number the caller set in form()->R_ID.
    void Load();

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
    QToolBar *tbarWJ;
    ReportView *CRViewer91;
    QMenu *MFile;
    QMenu *MSet;
    QMenu *MView;
    QMenu *MAbout;
    QAction *MOpen;
    QAction *MPrint;
    QAction *MRDef;
    QAction *MR;
    QAction *MExit;
    QAction *MTwj;
    QAction *MTsj;
    QAction *MAbutZ;
};
