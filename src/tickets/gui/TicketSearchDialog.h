#pragma once

#include "tickets/TicketCursor.h"
#include "widgets/SearchDialog.h"

class TicketForm;

// 查询送货单: finds stored tickets by number or production date range and
// hands them to the ticket window as its browsing cursor.
class TicketSearchDialog : public SearchDialog {
    Q_OBJECT
public:
    TicketSearchDialog(TicketForm *form, QWidget *parent = nullptr);

private:
    TicketCursor found_;
};
