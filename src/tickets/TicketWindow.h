#pragma once

#include "widgets/WorkingWindow.h"
#include <QMap>

class QAction;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class Connection;
class ProgramStore;
struct UserSession;
class TicketForm;

// The delivery ticket window: looks like the printed ticket; the toolbar
// searches, browses, adds, changes, saves and prints tickets.
class TicketWindow : public WorkingWindow {
    Q_OBJECT
public:
    // Tickets are read from and written to that store, for that user.
    TicketWindow(ProgramStore &store, const UserSession &user, QWidget *parent = nullptr);

    TicketForm *form() const { return form_; }

    // The boxes and the toolbar follow the form.
    void refresh();
    void PrintTicket();
    // The print preview of the shown ticket.
    void PreviewTicket();
    // The corrections and prints of the shown ticket (历史), for a user with
    // the ticket function's 查询 right.
    void ShowHistory();

protected:
    void fitToSize() override;
    bool mayClose() override;

private:
    void buildToolbar();
    void buildTicket();
    void openSearch();

    ProgramStore &store_;
    TicketForm *form_;
    QToolBar *Toolbar;
    QMap<QString, QAction *> buttons_;
    QFrame *fraMain;
    QLineEdit *txt[25];
    QLineEdit *Text1[20];
    QDateEdit *dt;
    QPushButton *Command1;
    QPushButton *Command2;
};
