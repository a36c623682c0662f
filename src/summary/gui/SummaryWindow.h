#pragma once

#include "summary/SummaryForm.h"

#include "widgets/WorkingWindow.h"
#include <QMap>

#include <functional>

class FlexGrid;
class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QToolBar;
class ProgramStore;
struct UserSession;
class TicketWindow;

// The delivery summary window: a production-date range and a grouping over
// a grid of groups with their tickets, cubic metres and tickets not counted,
// and a total row. A double click on a group (Enter on it) shows its tickets
// in the ticket window; on 未计数量 only those whose 立方米 is no number.
class SummaryWindow : public WorkingWindow {
    Q_OBJECT
public:
    // The summary reads the tickets of the store on that connection.
    SummaryWindow(ProgramStore &store, const UserSession &user, QWidget *parent = nullptr);

    SummaryForm *form() const { return form_; }
    // How the window reaches the ticket window (opening it when it is closed);
    // null when it cannot.
    void setTicketWindowOpener(std::function<TicketWindow *()> opener) {
        openTicketWindow_ = std::move(opener);
    }

    // The controls and the grid follow the form.
    void refresh();

protected:
    void fitToSize() override;

private:
    void buildToolbar();
    void buildChoices();
    void fillGrid();
    void showTickets(TicketCursor found);
    void chooseExportFile(SummaryForm::ExportFormat format);
    void endBusy();

    SummaryForm *form_;
    std::function<TicketWindow *()> openTicketWindow_;
    QToolBar *toolbar_;
    QMap<QString, QAction *> buttons_;
    QFrame *choicesFrame_;
    QDateEdit *dateRange_[2];
    QComboBox *groupingBox_;
    QLabel *infoLabel_;
    FlexGrid *summaryGrid_;
    int shownSummary_ = -1; // the summaryNumber() the grid was filled from
    bool busy_ = false;     // the wait cursor is shown
};
