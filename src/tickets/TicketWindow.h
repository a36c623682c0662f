#pragma once

#include <QMap>
#include <QWidget>

class QAction;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolBar;
class Connection;
class TicketForm;

// The delivery ticket window: looks like the printed ticket; the toolbar
// searches, browses, adds, changes, saves and prints tickets.
class TicketWindow : public QWidget {
    Q_OBJECT
public:
    // Tickets are read from and written to the store on that connection.
    explicit TicketWindow(const Connection &conn, QWidget *parent = nullptr);

    TicketForm *form() const { return form_; }

    // The boxes and the toolbar follow the form.
    void refresh();
    void PrintTicket();
    // The print preview of the shown ticket.
    void PreviewTicket();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Enter and Shift+Enter in the boxes; the keys of the offered values.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void buildTicket();
    void openSearch();
    void closeWindow();
    // Type-ahead: the values the box offers for what was typed, listed under it.
    void showOffers(int box);
    void hideOffers();
    void chooseOffer(int row);
    // Enter: the next (or previous) box of the printed ticket's order.
    bool moveInPaperOrder(QWidget *from, bool back);
    void focusBox(int box, Qt::FocusReason reason);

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
    bool placed_ = false;
};
