#pragma once

#include "reports/ReportForm.h"
#include "store/DataStore.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QToolBar;
class ReportDocument;

// The report engine and its on-screen viewer: opens a template over the
// report store, shows its pages one at a time as they will print, with its
// own toolbar (pages, zoom, print, export to PDF).
class ReportView : public QWidget, public ReportEngine {
    Q_OBJECT
public:
    enum class Zoom { WholePage, PageWidth, Percent };

    // Templates are read over the report store on reportConn.
    explicit ReportView(Connection &reportConn, QWidget *parent = nullptr);
    ~ReportView() override;

    // Opens the template, reads its rows and lays out its pages; the report
    // shown before stays when anything fails.
    bool open(const QString &file, QString *reason) override;

    const ReportDocument *document() const { return doc_.get(); }
    int currentPage() const { return page_; } // 0-based
    void showPage(int page);
    void setZoom(Zoom zoom, int percent = 100);
    // Millimetres to screen pixels at the zoom shown now.
    double pixelsPerMm() const;

    // The viewer's own toolbar.
    void setToolbarVisible(bool visible);
    bool toolbarVisible() const;

    // The printer dialog; on acceptance the pages are laid out on the chosen
    // printer's paper, and printing goes to that printer. A cancel changes nothing.
    void printerSetup();
    // The print dialog (printer, pages, copies), then the chosen pages; a
    // cancel prints nothing, a failure is shown.
    bool printReport();
    // Writes every page to a PDF file chosen in the save dialog, and says where.
    bool exportPdf();

Q_SIGNALS:
    void pageChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Connection &reportConn_;
    class PageArea;
    void buildToolbar();
    void refresh();
    void fitZoom();
    // The viewer's caption; the program's title while the caption is empty.
    QString messageTitle() const;
    void warn(const QString &text);
    bool printToFile(QPrinter &printer, const QList<int> &pages, const QString &file, QString *reason);

    QToolBar *toolbar_;
    QAction *first_;
    QAction *prev_;
    QAction *next_;
    QAction *last_;
    QAction *print_;
    QAction *export_;
    QLineEdit *pageBox_;
    QLabel *pageCountLabel_;
    QComboBox *zoomBox_;
    QScrollArea *scroll_;
    PageArea *area_;

    std::shared_ptr<ReportDocument> doc_;
    QDateTime preparedAt_;
    std::unique_ptr<QPrinter> printer_; // chosen in the printer dialog
    int page_ = 0;
    Zoom zoom_ = Zoom::WholePage;
    int percent_ = 100;
};
