/*
 * Builds a range search dialog from a Description and passes what is entered to its callbacks. The
 * list's current entry sets column_, and the search button hands that column and both texts to
 * search. The dialog closes only if no exception comes out, and then found runs; the return button
 * closes it and runs returned.
 */
#include "widgets/SearchDialog.h"

#include "foundation/DbError.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

SearchDialog::SearchDialog(Description description, QWidget *parent)
    : QDialog(parent), description_(std::move(description)) {
    // Taken from the member, since the description parameter has been moved from by now.
    const Layout &layout = description_.layout;
    FixedDialog::setUp(this, layout.frame);

    // With a group box, the label, the list and the rows become its children, so their places
    // count from its corner and not the dialog's.
    QWidget *holder = this;
    if (!layout.groupName.isEmpty()) {
        groupFrame_ = new QGroupBox(layout.groupCaption, this);
        groupFrame_->setObjectName(layout.groupName);
        groupFrame_->setGeometry(
            Twips::rect(layout.group.left, layout.group.top, layout.group.width, layout.group.height));
        holder = groupFrame_;
    }
    fieldLabel_ =
        FixedDialog::addLabel(holder, QStringLiteral("Label1"), layout.choiceCaption, layout.choiceLabel);
    fieldBox_ = new QComboBox(holder);
    fieldBox_->setObjectName(QStringLiteral("cmbFld"));
    fieldBox_->setGeometry(Twips::rect(layout.choiceBox.left, layout.choiceBox.top, layout.choiceBox.width,
                                       layout.choiceBox.height));
    FixedDialog::nameByLabel(fieldBox_, fieldLabel_);
    const FixedDialog::Row rows[] = {{QStringLiteral("Label2"), QStringLiteral("起始条件"), layout.fromLabel,
                                      QStringLiteral("txtSrch(0)"), layout.fromBox},
                                     {QStringLiteral("Label3"), QStringLiteral("终止条件"), layout.toLabel,
                                      QStringLiteral("txtSrch(1)"), layout.toBox}};
    QLabel *labels[2];
    for (int i = 0; i < 2; ++i) {
        const FixedDialog::LabelledBox row = FixedDialog::addRow(holder, rows[i]);
        labels[i] = row.label;
        rangeBoxes_[i] = row.box;
    }
    fromLabel_ = labels[0];
    toLabel_ = labels[1];
    if (layout.labelPoints > 0) {
        const QFont labelFont = Twips::font(QStringLiteral("宋体"), layout.labelPoints);
        for (QLabel *label : {fieldLabel_, fromLabel_, toLabel_})
            label->setFont(labelFont);
    }

    const QList<QPushButton *> buttons =
        FixedDialog::addButtons(this, QStringLiteral("Command1"), {layout.searchButton, layout.returnButton},
                                layout.buttonWidth, layout.buttonHeight);
    // buttons_ has room for two, as many as the positions passed above; the two must change
    // together.
    std::copy(buttons.begin(), buttons.end(), buttons_);
    buttons_[0]->setAutoDefault(true);
    buttons_[0]->setDefault(true);
    connect(buttons_[0], &QPushButton::clicked, this, &SearchDialog::runSearch);
    connect(buttons_[1], &QPushButton::clicked, this, &SearchDialog::giveUp);

    if (!description_.choices.isEmpty())
        column_ = description_.choices.first().column;
    // Connected before the list is filled: the first item added becomes current and sets column_
    // through this handler. An empty list gives index -1, which the check leaves out, and column_
    // stays empty.
    connect(fieldBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < description_.choices.size())
            column_ = description_.choices.at(index).column;
    });
    for (const Choice &choice : description_.choices)
        fieldBox_->addItem(choice.caption);
    fieldBox_->setCurrentIndex(0);
}

void SearchDialog::runSearch() {
    try {
        // search must be set, as it is called without a check; found and returned may be left
        // empty. Only a DbError is handled here, and any other exception leaves with the dialog
        // still open.
        description_.search(column_, rangeBoxes_[0]->text(), rangeBoxes_[1]->text());
    } catch (const DbError &e) {
        MsgBox::warning(this, e.description(), windowTitle());
        return; // the dialog stays with what was entered
    }
    // Closes before found runs, so whatever found shows does not appear behind this dialog.
    accept();
    if (description_.found)
        description_.found();
}

void SearchDialog::giveUp() {
    // The Escape key reaches reject without passing through here, so it does not run returned.
    reject();
    if (description_.returned)
        description_.returned();
}
