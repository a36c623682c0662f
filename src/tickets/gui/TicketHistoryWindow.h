#pragma once

#include "tickets/TicketHistory.h"

#include <QDialog>

class QLabel;
class QPushButton;
class ProgramStore;
class FlexGrid;

// 历史 of the ticket window: what became of one ticket after it was first
// saved. Its versions (when, who, each field a correction changed with its
// text before and after) and its prints (when, who, on which printer, which
// copy), newest first; 打印 prints both through the report viewer.
class TicketHistoryWindow : public QDialog {
    Q_OBJECT
public:
    TicketHistoryWindow(ProgramStore &store, const QString &number, QWidget *parent = nullptr);

    // Reads the history into the grids; false, with the reason told, when it
    // could not be read.
    bool load();

    FlexGrid *versionsGrid() const { return versionsGrid_; }
    FlexGrid *printsGrid() const { return printsGrid_; }

private:
    void printReport();

    ProgramStore &store_;
    QString number_;
    QList<TicketHistory::Row> versionRows_;
    QList<TicketHistory::Row> printRows_;
    QLabel *summaryLabel_;
    FlexGrid *versionsGrid_;
    FlexGrid *printsGrid_;
    QPushButton *printButton_;
    QPushButton *closeButton_;
};
