#pragma once

#include "widgets/WorkingWindow.h"
#include <QMap>

class QAction;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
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
    // Puts the shown ticket on paper and journals the print; 打印 and the
    // preview's 打印 reach it through TicketForm::Print, which first shows
    // the ticket as stored.
    void PrintTicket();
    // The print preview of the shown ticket (after TicketForm::Preview).
    void PreviewTicket();
    // The corrections and prints of the shown ticket (历史), for a user with
    // the ticket function's 查询 right.
    void ShowHistory();

protected:
    void fitToSize() override;
    bool mayClose() override;
    // Enter and Shift+Enter in the boxes; the keys of the offered values.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void buildTicket();
    void openSearch();
    // Type-ahead: the values the box offers for what was typed, listed under it.
    void showOffers(int box);
    void hideOffers();
    void chooseOffer(int row);
    // Enter: the next (or previous) box of the printed ticket's order.
    bool moveInPaperOrder(QWidget *from, bool back);
    void focusBox(int box, Qt::FocusReason reason);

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
    QListWidget *lstOffers; // the values offered while typing
    int offersBox_ = -1;    // the box they are offered for
    QLabel *lblTotalNote;   // what the running total left out
};
