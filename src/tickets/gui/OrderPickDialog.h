#pragma once

#include "tickets/TicketOrders.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;

// The order picker of the ticket window (任务单, F8): the open orders of the
// days around the ticket's production date, one row each with what is
// planned, delivered and left, and, for a ticket tied to an order, the row
// "不属于任务单" that unties it. Keyboard first: the list has the keyboard,
// Enter (or a double-click, or 选择) chooses, Esc closes and changes nothing.
class OrderPickDialog : public QDialog {
    Q_OBJECT
public:
    // `orders` as TicketForm::orderChoices gave them; `tiedTo` the ticket's
    // order (empty for none), whose row is current when it is listed.
    OrderPickDialog(const QList<TicketOrder> &orders, const QString &tiedTo, const QString &days,
                    QWidget *parent = nullptr);

    // What was chosen: an order's number, or empty text for 不属于任务单;
    // none when the dialog was closed.
    std::optional<QString> chosen() const { return chosen_; }

    // The caption of the row that unties a ticket.
    static QString untieText() { return QStringLiteral("不属于任务单"); }

private:
    void choose();

    QTreeWidget *list_;
    QPushButton *chooseButton_;
    QPushButton *closeButton_;
    std::optional<QString> chosen_;
};
