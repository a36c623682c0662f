/*
 * Fits the general search dialog to a list window by handing it a layout, the columns on offer and
 * three callbacks that drive the ListForm. The first callback runs the query and leaves its row
 * count in found_, which the second reads to decide whether to report an empty result.
 */
#include "masterdata/gui/ListSearchDialog.h"

#include "masterdata/ListForm.h"
#include "widgets/MsgBox.h"

namespace {

SearchDialog::Layout dialogLayout(const ListDefinition &definition) {
    SearchDialog::Layout l;
    l.frame = {definition.searchObjectName, definition.searchCaption, 6030, 2130, 10.5, true, true};
    l.choiceCaption = QStringLiteral("查询方式");
    l.choiceLabel = {240, 405, 1215, 255};
    l.choiceBox = {240, 840, 1815, 330};
    l.fromLabel = {2400, 405, 975, 255};
    l.fromBox = {3480, 360, 2295, 330};
    l.toLabel = {2400, 915, 1095, 255};
    l.toBox = {3480, 840, 2295, 330};
    l.searchButton = {QStringLiteral("查询"), 1440, 1560};
    l.returnButton = {QStringLiteral("返回"), 3600, 1560};
    l.buttonWidth = 1335;
    l.buttonHeight = 375;
    l.labelPoints = 11.25;
    return l;
}

// The caption is what the user picks; the column paired with it is what reaches runSearch() and
// the statement.
QList<SearchDialog::Choice> choices(const ListDefinition &definition) {
    QList<SearchDialog::Choice> offered;
    for (const SearchChoice &c : definition.searchChoices)
        offered.append({c.caption, c.column});
    return offered;
}

} // namespace

ListSearchDialog::ListSearchDialog(ListForm *form, QWidget *parent)
    : SearchDialog({dialogLayout(form->definition()), choices(form->definition()),
                    [this, form](const QString &column, const QString &from, const QString &to) {
                        // found_ is initialised only after the base class constructor has
                        // returned, so the callbacks may use it only from then on.
                        found_ = form->runSearch(column, from, to);
                        // The grid fills while the dialog is still shown.
                        if (found_ > 0)
                            form->showList();
                    },
                    [this, form, parent] {
                        // With rows found, the list is already in the grid and the form's mode is
                        // left alone.
                        if (found_ > 0)
                            return;
                        MsgBox::warning(parent, QStringLiteral("没有查询到数据"),
                                        form->definition().searchCaption);
                        form->toInitialMode();
                    },
                    [form] {
                        // Giving up puts the form in the same initial mode as a search without
                        // rows.
                        form->toInitialMode();
                    }},
                   parent) {}
