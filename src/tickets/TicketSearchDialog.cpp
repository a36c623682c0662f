/*
 * Lets the clerk pick a column and type two bounds, then searches the ticket store and passes the
 * resulting cursor to the ticket window. The combo box text sets column_, which the search uses as
 * its column name. A failed search leaves the dialog open with the typed bounds; leaving by the
 * second button hands control back through ToolbarIni instead.
 */
#include "tickets/TicketSearchDialog.h"

#include "store/DataStore.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"
#include "tickets/TicketForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
const QString title = TicketForm::SearchCaption();
}

TicketSearchDialog::TicketSearchDialog(TicketForm *form, QWidget *parent)
    : QDialog(parent), form_(form), column_(TicketStore::numberColumn()) {
    FixedDialog::setUp(this, {QStringLiteral("frmOutSrch"), title, 6240, 2325, 10.5});

    auto *frame = new QGroupBox(QStringLiteral("查询设置"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(Twips::rect(120, 60, 4440, 2085));
    QLabel *fieldLabel = FixedDialog::addLabel(frame, QStringLiteral("Label1"), QStringLiteral("查询属性"),
                                               {240, 390, 1080, 300});
    cmbFld = new QComboBox(frame);
    cmbFld->setObjectName(QStringLiteral("cmbFld"));
    cmbFld->setGeometry(Twips::rect(1380, 330, 2835, 360));
    FixedDialog::nameByLabel(cmbFld, fieldLabel);
    const FixedDialog::Row rows[] = {
        {"Label2", "起始条件", {240, 900, 1080, 300}, "txtSrch(0)", {1380, 840, 2835, 360}},
        {"Label3", "终止条件", {240, 1410, 1080, 300}, "txtSrch(1)", {1380, 1350, 2835, 360}}};
    // Box 0 holds the lower bound and box 1 the upper; SearchTickets passes them in that order.
    for (int i = 0; i < 2; ++i)
        txtSrch[i] = FixedDialog::addRow(frame, rows[i]).box;
    const QList<QPushButton *> buttons = FixedDialog::addButtons(
        this, QStringLiteral("Command1"), {{"查询", 4740, 480}, {"返回", 4740, 1200}}, 1215, 375, {});
    std::copy(buttons.begin(), buttons.end(), Command1);
    Command1[0]->setAutoDefault(true);
    Command1[0]->setDefault(true);
    connect(Command1[0], &QPushButton::clicked, this, &TicketSearchDialog::SearchTickets);
    connect(Command1[1], &QPushButton::clicked, this, &TicketSearchDialog::giveUp);
    // Connected before FillFieldList runs, so adding the first entry already fires it. The two
    // texts must match the entries added there exactly: any other text leaves column_ as it was.
    connect(cmbFld, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (text == QStringLiteral("送货单号"))
            column_ = TicketStore::numberColumn();
        else if (text == QStringLiteral("送货日期"))
            column_ = TicketStore::dateColumn();
    });
    FillFieldList();
}

void TicketSearchDialog::FillFieldList() {
    cmbFld->addItem(QStringLiteral("送货单号"));
    cmbFld->addItem(QStringLiteral("送货日期"));
    cmbFld->setCurrentIndex(0);
}

// The bounds go to the store as typed, unswapped: from "20" to "10" finds nothing, because SQL
// "between" needs the lower bound first.
void TicketSearchDialog::SearchTickets() {
    TicketCursor found;
    try {
        found = form_->store().search(column_, txtSrch[0]->text(), txtSrch[1]->text());
    } catch (const DbError &e) {
        MsgBox::warning(this, e.description(), title);
        return;
    }
    // Reached only after a successful search, so the dialog is closed before the ticket window
    // takes over the cursor.
    accept();
    form_->ShowSearchResult(std::move(found));
}

void TicketSearchDialog::giveUp() {
    reject();
    form_->ToolbarIni();
}
