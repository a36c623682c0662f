/*
 * Asks for a column and a start and end condition, and gives the form the tickets found. The combo
 * box sets column_, SearchTickets runs the query with it and both texts, and a result with tickets
 * replaces the form's rs_out. An empty result or the back button leaves rs_out in place and calls
 * the form's ToolbarIni instead.
 */
#include "tickets/frmOutSrch.h"

#include "foundation/DataStore.h"
#include "foundation/MsgBox.h"
#include "foundation/Twips.h"
#include "foundation/modSys.h"
#include "tickets/TicketForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString title = QStringLiteral("查询送货单");
}

frmOutSrch::frmOutSrch(TicketForm *form, QWidget *parent)
    : QDialog(parent, FixedDialogFlags), form_(form), column_(TicketCursor::numberColumn()) {
    setObjectName(QStringLiteral("frmOutSrch"));
    setWindowTitle(title);
    setModal(true);
    setFont(Twips::font(QStringLiteral("宋体"), 10.5));
    setFixedSize(Twips::size(6240, 2325));

    auto *frame = new QGroupBox(QStringLiteral("查询设置"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(Twips::rect(120, 60, 4440, 2085));
    const struct {
        const char *name;
        const char *text;
        int top;
    } labels[] = {{"Label1", "查询属性", 390}, {"Label2", "起始条件", 900}, {"Label3", "终止条件", 1410}};
    QLabel *captions[3];
    for (int i = 0; i < 3; ++i) {
        captions[i] = new QLabel(QString::fromUtf8(labels[i].text), frame);
        captions[i]->setObjectName(QString::fromLatin1(labels[i].name));
        captions[i]->setGeometry(Twips::rect(240, labels[i].top, 1080, 300));
    }
    cmbFld = new QComboBox(frame);
    cmbFld->setObjectName(QStringLiteral("cmbFld"));
    cmbFld->setGeometry(Twips::rect(1380, 330, 2835, 360));
    cmbFld->setAccessibleName(captions[0]->text());
    for (int i = 0; i < 2; ++i) {
        txtSrch[i] = new QLineEdit(frame);
        txtSrch[i]->setObjectName(QStringLiteral("txtSrch(%1)").arg(i));
        // The tops come to 840 and 1350, each 60 twips above its caption at 900 and 1410.
        txtSrch[i]->setGeometry(Twips::rect(1380, 840 + 510 * i, 2835, 360));
        txtSrch[i]->setAccessibleName(captions[i + 1]->text());
        captions[i + 1]->setBuddy(txtSrch[i]);
    }
    captions[0]->setBuddy(cmbFld);
    const char *const captionsOfButtons[] = {"查询", "返回"};
    for (int i = 0; i < 2; ++i) {
        Command1[i] = new QPushButton(QString::fromUtf8(captionsOfButtons[i]), this);
        Command1[i]->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        Command1[i]->setGeometry(Twips::rect(4740, 480 + 720 * i, 1215, 375));
        Command1[i]->setAccessibleName(Command1[i]->text());
        // Only the search button can become the default, so Enter runs the search even while the
        // back button has the focus.
        Command1[i]->setAutoDefault(i == 0);
    }
    Command1[0]->setDefault(true);
    connect(Command1[0], &QPushButton::clicked, this, &frmOutSrch::SearchTickets);
    connect(Command1[1], &QPushButton::clicked, this, &frmOutSrch::giveUp);
    // The texts must match the items of FillFieldList exactly; with any other text column_
    // silently keeps its last value.
    connect(cmbFld, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (text == QStringLiteral("送货单号"))
            column_ = TicketCursor::numberColumn();
        else if (text == QStringLiteral("送货日期"))
            column_ = TicketCursor::dateColumn();
    });
    // Filled after the connection is made, so the first item already passes through the handler
    // and column_ agrees with what is shown.
    FillFieldList();
}

void frmOutSrch::FillFieldList() {
    cmbFld->addItem(QStringLiteral("送货单号"));
    cmbFld->addItem(QStringLiteral("送货日期"));
    cmbFld->setCurrentIndex(0);
}

// The conditions go to the search as typed. If it throws, the dialog stays open with the input
// kept and the form untouched.
void frmOutSrch::SearchTickets() {
    TicketCursor found;
    try {
        found = TicketCursor::search(modSys::DataConn, column_, txtSrch[0]->text(), txtSrch[1]->text());
    } catch (const DbError &e) {
        MsgBox::warning(this, e.description(), title);
        return;
    }
    // Once accepted, this dialog is hidden, so the message about an empty result is placed over
    // the parent window instead.
    QWidget *window = parentWidget();
    accept();
    if (found.count() == 0) {
        MsgBox::warning(window, QStringLiteral("没有查询到数据"), title);
        form_->ToolbarIni();
        return;
    }
    // The cursor is moved, so found must not be used after this line. RsFirst comes next because
    // it works on the new set.
    form_->rs_out = std::move(found);
    form_->RsFirst();
}

// Closes first, then has the form reset its toolbar, as after an empty result.
void frmOutSrch::giveUp() {
    reject();
    form_->ToolbarIni();
}
