/*
 * Shows the stored company name in one box and writes back what is typed there. The constructor
 * loads the name and ties the button to save; both go through TicketSettings on the same
 * connection and catch DbError themselves, so a store failure ends in a message and the dialog
 * stays usable.
 */
#include "tickets/gui/CompanyNameDialog.h"

#include "store/DataStore.h"
#include "tickets/TicketSettings.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString title = QStringLiteral("公司信息设定");
}

// conn_ is a reference and save uses it later, so the connection must outlive the dialog.
CompanyNameDialog::CompanyNameDialog(const Connection &conn, QWidget *parent) : QDialog(parent), conn_(conn) {
    FixedDialog::setUp(this, {QStringLiteral("frmCompanyInfo"), title, 4680, 3195});
    const FixedDialog::LabelledBox name = FixedDialog::addRow(
        this, {"Label1", "公司名称：", {360, 600, 1335, 300}, "Text1", {360, 1020, 3900, 375}});
    nameBox_ = name.box;
    // The label and the box alone are in the larger face; the button keeps the program's.
    const QFont font = Twips::font(QStringLiteral("宋体"), 12);
    name.label->setFont(font);
    nameBox_->setFont(font);
    QPushButton *save = FixedDialog::addButton(this, QStringLiteral("Command1"), QStringLiteral("保存"),
                                               {1680, 1980, 1335, 375});
    connect(save, &QPushButton::clicked, this, &CompanyNameDialog::save);

    nameBox_->clear();
    try {
        nameBox_->setText(TicketSettings::CompanyName(conn_));
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("无法读取公司名称：\n") + e.description(), title);
    }
}

// accept runs once the name is stored; after a failure the box keeps its text for another try.
void CompanyNameDialog::save() {
    try {
        TicketSettings::SaveCompanyName(conn_, nameBox_->text());
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("公司名称没有保存：\n") + e.description(), title);
        return;
    }
    MsgBox::information(this, QStringLiteral("公司名称已设定"), title);
    accept();
}
