/*
 * Sets up the shared search dialog for tickets with a layout, two searchable columns and callbacks
 * into the ticket form. The search callback stores its result in found_, and the showing callback
 * moves it on to the form, so a search has to come before each showing.
 */
#include "tickets/gui/TicketSearchDialog.h"

#include "tickets/TicketForm.h"

namespace {

SearchDialog::Layout dialogLayout() {
    SearchDialog::Layout l;
    l.frame = {QStringLiteral("frmOutSrch"), TicketForm::searchCaption(), 6240, 2325, 10.5};
    l.groupName = QStringLiteral("Frame1");
    l.groupCaption = QStringLiteral("查询设置");
    l.group = {120, 60, 4440, 2085};
    l.choiceCaption = QStringLiteral("查询属性");
    l.choiceLabel = {240, 390, 1080, 300};
    l.choiceBox = {1380, 330, 2835, 360};
    l.fromLabel = {240, 900, 1080, 300};
    l.fromBox = {1380, 840, 2835, 360};
    l.toLabel = {240, 1410, 1080, 300};
    l.toBox = {1380, 1350, 2835, 360};
    l.searchButton = {QStringLiteral("查询"), 4740, 480};
    l.returnButton = {QStringLiteral("返回"), 4740, 1200};
    l.buttonWidth = 1215;
    l.buttonHeight = 375;
    return l;
}

} // namespace

TicketSearchDialog::TicketSearchDialog(TicketForm *form, QWidget *parent)
    : SearchDialog({dialogLayout(),
                    {{QStringLiteral("送货单号"), TicketStore::numberColumn()},
                     {QStringLiteral("送货日期"), TicketStore::dateColumn()}},
                    [this, form](const QString &column, const QString &from, const QString &to) {
                        // found_ is constructed after the base class, so SearchDialog's
                        // constructor may keep this callback but must not call it.
                        found_ = form->store().search(column, from, to);
                    },
                    [this, form] { form->showSearchResult(std::move(found_)); },
                    [form] {
                        form->toInitialMode();
                    }},
                   parent) {}
