/*
 * Edits a single stored setting, the company name, in a small modal dialog. The constructor fills
 * the box from TicketSettings and save writes it back. A database error on either path is reported
 * and leaves the dialog open for use.
 */
#include "tickets/frmCompanyInfo.h"

#include "foundation/DataStore.h"
#include "foundation/MsgBox.h"
#include "foundation/Twips.h"
#include "tickets/TicketSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString title = QStringLiteral("公司信息设定");
}

frmCompanyInfo::frmCompanyInfo(QWidget *parent) : QDialog(parent, FixedDialogFlags) {
    setObjectName(QStringLiteral("frmCompanyInfo"));
    setWindowTitle(title);
    setModal(true);
    setFixedSize(Twips::size(4680, 3195));
    const QFont font = Twips::font(QStringLiteral("宋体"), 12);

    auto *label = new QLabel(QStringLiteral("公司名称："), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setFont(font);
    label->setGeometry(Twips::rect(360, 600, 1335, 300));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(font);
    Text1->setGeometry(Twips::rect(360, 1020, 3900, 375));
    Text1->setAccessibleName(QStringLiteral("公司名称"));
    label->setBuddy(Text1);
    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("Command1"));
    save->setGeometry(Twips::rect(1680, 1980, 1335, 375));
    save->setAccessibleName(save->text());
    // A push button in a dialog is otherwise auto-default, and Enter in the text box would save at
    // once.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &frmCompanyInfo::save);

    // The box starts out empty and stays so if reading fails.
    Text1->clear();
    try {
        Text1->setText(TicketSettings::CompanyName());
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("无法读取公司名称：\n") + e.description(), title);
    }
}

// Passes the text on as typed, with no check here for an empty name. On an error it returns before
// accept, so the typed name stays in the box for another try.
void frmCompanyInfo::save() {
    try {
        TicketSettings::SaveCompanyName(Text1->text());
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("公司名称没有保存：\n") + e.description(), title);
        return;
    }
    MsgBox::information(this, QStringLiteral("公司名称已设定"), title);
    accept();
}
