/*
 * Asks for a column and two bounds and has the ListForm run the search on them, so the dialog
 * holds no records itself. The constructor connects the column box before filling it, which sets
 * the column for the first search. A failed query keeps the dialog open, an empty result closes it
 * with a message, and found rows are put in the grid before it closes.
 */
#include "masterdata/ListSearchDialog.h"

#include "store/DataStore.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"
#include "masterdata/ListForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

ListSearchDialog::ListSearchDialog(ListForm *form, QWidget *parent) : QDialog(parent), form_(form) {
    const ListDefinition &definition = form_->definition();
    FixedDialog::setUp(this,
                       {definition.searchObjectName, definition.searchCaption, 6030, 2130, 10.5, true, true});
    const QFont labelFont = Twips::font(QStringLiteral("宋体"), 11.25);

    Label1 = FixedDialog::addLabel(this, QStringLiteral("Label1"), QStringLiteral("查询方式"),
                                   {240, 405, 1215, 255});
    cmbFld = new QComboBox(this);
    cmbFld->setObjectName(QStringLiteral("cmbFld"));
    cmbFld->setGeometry(Twips::rect(240, 840, 1815, 330));
    FixedDialog::nameByLabel(cmbFld, Label1);
    const FixedDialog::Row rows[] = {
        {"Label2", "起始条件", {2400, 405, 975, 255}, "txtSrch(0)", {3480, 360, 2295, 330}},
        {"Label3", "终止条件", {2400, 915, 1095, 255}, "txtSrch(1)", {3480, 840, 2295, 330}}};
    QLabel *labels[2];
    for (int i = 0; i < 2; ++i) {
        const FixedDialog::LabelledBox row = FixedDialog::addRow(this, rows[i]);
        labels[i] = row.label;
        txtSrch[i] = row.box;
    }
    Label2 = labels[0];
    Label3 = labels[1];
    for (QLabel *label : {Label1, Label2, Label3})
        label->setFont(labelFont);

    const QList<QPushButton *> buttons = FixedDialog::addButtons(
        this, QStringLiteral("Command1"), {{"查询", 1440, 1560}, {"返回", 3600, 1560}}, 1335, 375, {});
    std::copy(buttons.begin(), buttons.end(), Command1);
    Command1[0]->setAutoDefault(true);
    Command1[0]->setDefault(true);
    connect(Command1[0], &QPushButton::clicked, this, &ListSearchDialog::RunSearch);
    connect(Command1[1], &QPushButton::clicked, this, &ListSearchDialog::giveUp);

    // The columns offered, the first chosen.
    connect(cmbFld, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when no entry is chosen; column_ then keeps its last value.
        if (index >= 0 && index < form_->definition().searchChoices.size())
            column_ = form_->definition().searchChoices.at(index).column;
    });
    // Adding the first entry to the empty box moves its index from -1 to 0, so the handler above
    // already sets column_ here; connected after this loop, it would miss that change.
    for (const SearchChoice &choice : definition.searchChoices)
        cmbFld->addItem(choice.caption);
    cmbFld->setCurrentIndex(0);
}

void ListSearchDialog::RunSearch() {
    const QString title = form_->definition().searchCaption;
    int found = 0;
    try {
        found = form_->RunSearch(column_, txtSrch[0]->text(), txtSrch[1]->text());
    } catch (const DbError &e) {
        MsgBox::warning(this, e.description(), title);
        return; // the dialog stays with what was entered
    }
    QWidget *window = parentWidget();
    if (found == 0) {
        // The dialog is hidden before the message, whose parent is the list window. This path does
        // not refill the grid.
        accept();
        MsgBox::warning(window, QStringLiteral("没有查询到数据"), title);
        form_->ToolbarIni();
        return;
    }
    // RunSearch has only replaced the form's record set; this call brings its rows into the grid.
    form_->ShowList();
    accept();
}

void ListSearchDialog::giveUp() {
    reject();
    form_->ToolbarIni();
}
