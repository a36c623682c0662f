#pragma once

#include "widgets/WorkingWindow.h"

#include <QList>
#include <QMap>

#include <memory>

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
struct TicketField;
class TicketPaper;
struct UserSession;
class TicketForm;
class TicketOrders;

// The delivery ticket window: looks like the printed ticket; the toolbar
// searches, browses, adds, changes, saves and prints tickets.
class TicketWindow : public WorkingWindow {
    Q_OBJECT
public:
    // Tickets are read from and written to that store, for that user.
    TicketWindow(ProgramStore &store, const UserSession &user, QWidget *parent = nullptr);
    ~TicketWindow() override;

    TicketForm *form() const { return form_; }
    // The orders its tickets are tied to (TicketForm::setOrders).
    void setOrders(const TicketOrders *orders);

    // The boxes and the toolbar follow the form.
    void refresh();
    // Puts the shown ticket on paper and journals the print; 打印 and the
    // preview's 打印 reach it through TicketForm::print, which first shows
    // the ticket as stored.
    void printTicket();
    // The print preview of the shown ticket (after TicketForm::preview).
    void previewTicket();
    // The corrections and prints of the shown ticket (历史), for a user with
    // the ticket function's 查询 right.
    void showHistory();
    // The order picker (任务单, F8): chooses the ticket's order, or none.
    void pickOrder();
    // A new ticket already tied to the order of that number, as 新增 and the
    // picker make it (the dispatch board's double-click on an order). False,
    // told, when a ticket is being written or the order takes no ticket.
    bool startFromOrder(const QString &orderNumber);

protected:
    void fitToSize() override;
    bool mayClose() override;
    // Enter and Shift+Enter in the boxes; the keys of the offered values.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void buildTicket();
    // A field's caption and its box (TicketFields), where the window shows them.
    void addField(const TicketField &field);
    void addBox(const TicketField &field);
    void addProductionDate(const TicketField &field);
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
    std::unique_ptr<TicketPaper> paper_; // the ticket printer
    QToolBar *toolbar_;
    QMap<QString, QAction *> buttons_;
    QFrame *ticketFrame_;
    QList<QLineEdit *> boxes_; // txt(0) .. txt(24), by box
    QDateEdit *productionDate_;
    QPushButton *printSettingsButton_;
    QPushButton *companyNameButton_;
    QListWidget *offersList_; // the values offered while typing
    int offersBox_ = -1;      // the box they are offered for
    QLabel *totalNote_;       // what the running total left out
    // The tied order: its number and contract, and its 计划, 已送 and 剩余.
    QLabel *orderLabel_;
    QLabel *plannedLabel_;
    QLabel *deliveredLabel_;
    QLabel *remainingLabel_;
    void showOrder();
};
