#pragma once

#include "widgets/WorkingWindow.h"

#include <QMap>

class DispatchBoard;
class FlexGrid;
class ProgramStore;
class QAction;
class QLabel;
class QTimer;
class QToolBar;
struct UserSession;

// 调度看板: today's open orders, one row each with what its trucks delivered
// and its marks (grdBoard), the line that says when the board cannot follow
// the store (lblStore) and what the board shows (lblInfo). It shows what its
// DispatchBoard holds, which follows the store by itself; a double click or
// Enter on a row, or 送货单, asks for a ticket of that order.
class DispatchBoardWindow : public WorkingWindow {
    Q_OBJECT
public:
    DispatchBoardWindow(ProgramStore &store, const UserSession &user, QWidget *parent = nullptr);

    DispatchBoard *board() const { return board_; }

    void refresh();

protected:
    void firstShown() override;
    void fitToSize() override;

private:
    void buildToolbar();
    void fillGrid();
    void showSettings();

    DispatchBoard *board_;
    QToolBar *Toolbar;
    QMap<QString, QAction *> buttons_;
    QLabel *lblStore;
    QLabel *lblInfo;
    FlexGrid *grdBoard;
    int shown_ = -1; // the shownNumber() the grid was filled from
};
