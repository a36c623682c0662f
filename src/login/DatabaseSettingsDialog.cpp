/*
 * Shows the four fields of the database connection and has DbSettings test and save them. The
 * constructor builds the window, loads the startup skin and fills the boxes with the saved
 * settings; 保存 then runs testAndSave(), while 返回 closes without saving. Boxes are used by index
 * throughout: 0 server, 1 database, 2 user, 3 password.
 */
#include "login/DatabaseSettingsDialog.h"

#include "appearance/SkinFramework.h"
#include "login/DbSettings.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
const QString title = QStringLiteral("数据库配置");
}

DatabaseSettingsDialog::DatabaseSettingsDialog(QWidget *parent) : QDialog(parent) {
    FixedDialog::setUp(this, {QStringLiteral("frmDBSet"), title, 5280, 3480, 10.5, false, true});

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(240, 120, 4815, 2415));

    const FixedDialog::Row rows[] = {
        {"Label1(0)", "服务器名", {600, 405, 855, 255}, "Text1(0)", {1680, 320, 2295, 330}},
        {"Label1(1)", "数据库名", {600, 840, 855, 255}, "Text1(1)", {1680, 720, 2295, 330}},
        {"Label1(2)", "用 户 名", {480, 1260, 975, 255}, "Text1(2)", {1680, 1200, 2295, 330}},
        {"Label1(3)", "密    码", {600, 1760, 855, 255}, "Text1(3)", {1680, 1680, 2295, 330}}};
    for (int i = 0; i < 4; ++i) {
        const FixedDialog::LabelledBox row =
            FixedDialog::addRow(Frame1, rows[i], Qt::AlignRight | Qt::AlignVCenter);
        Label1[i] = row.label;
        Text1[i] = row.box;
    }
    FixedDialog::setPasswordStyle(Text1[3]);

    const QList<QPushButton *> buttons = FixedDialog::addButtons(
        this, QStringLiteral("Command1"), {{"保存", 1080, 2880}, {"返回", 3000, 2880}}, 1215, 375);
    // Command1 follows the order of the list above, which the two connections below rely on, and
    // must have room for each button in it.
    std::copy(buttons.begin(), buttons.end(), Command1);
    connect(Command1[0], &QPushButton::clicked, this, &DatabaseSettingsDialog::testAndSave);
    connect(Command1[1], &QPushButton::clicked, this, &QDialog::reject);
    // Each call ties two widgets together, so the calls follow the tab order: the four boxes, then
    // 保存, then 返回.
    for (int i = 0; i < 3; ++i)
        setTabOrder(Text1[i], Text1[i + 1]);
    setTabOrder(Text1[3], Command1[0]);
    setTabOrder(Command1[0], Command1[1]);

    // Loading.
    SkinFramework::instance().LoadStartupSkin();
    for (QLineEdit *box : Text1)
        box->clear();
    const DbSettings::Values saved = DbSettings::Saved(DbSettings::SettingsFile());
    Text1[0]->setText(saved.server);
    Text1[2]->setText(saved.user);
    Text1[3]->setText(saved.password);
    Text1[1]->setText(saved.database);
}

void DatabaseSettingsDialog::testAndSave() {
    // Filled by position, so the boxes have to come in the order in which Values declares its
    // fields.
    const DbSettings::Values typed{Text1[0]->text(), Text1[1]->text(), Text1[2]->text(), Text1[3]->text()};
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const DbSettings::Result result = DbSettings::TestAndSave(DbSettings::SettingsFile(), typed);
    // Taken back before a message box opens, or the box would show the wait cursor too.
    QGuiApplication::restoreOverrideCursor();
    // Only Saved closes the dialog; after the other outcomes it stays open with what was typed,
    // ready for another try.
    switch (result.outcome) {
    case DbSettings::Outcome::EmptyField:
        MsgBox::warning(this, QStringLiteral("服务器名、数据库名、用户名不能为空！"), title);
        return;
    case DbSettings::Outcome::ConnectFailed:
        MsgBox::critical(this,
                         QStringLiteral("无法连接SQL Server服务器，请检查服务器名、登录名、密码是否正确！"),
                         QStringLiteral("Ombrel软件"));
        return;
    // The connection worked and only the saving failed, so the person gets both messages, the
    // success first.
    case DbSettings::Outcome::NotSaved:
        MsgBox::information(this, QStringLiteral("数据连接成功！"), QStringLiteral("数据连接"));
        MsgBox::warning(this, QStringLiteral("无法保存数据库配置：\n") + result.error, title);
        return;
    case DbSettings::Outcome::Saved:
        MsgBox::information(this, QStringLiteral("数据连接成功！"), QStringLiteral("数据连接"));
        // Sent before accept(), so a directly connected receiver runs while the dialog is still
        // open.
        Q_EMIT settingsSaved();
        accept();
        return;
    }
}
