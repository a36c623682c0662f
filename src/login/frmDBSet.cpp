/*
 * Lets the user edit the database server settings, with every label, box and button created and
 * placed here from small tables. After the layout, the constructor loads the startup skin and
 * fills the boxes from the settings file. Command1_Click collects the boxes, has
 * DbSettings::TestAndSave test and store them, and reports the outcome. The dialog closes with
 * Accepted only when the settings were saved, and with Rejected through "返回".
 */
#include "login/frmDBSet.h"

#include "appearance/SkinFramework.h"
#include "foundation/MsgBox.h"
#include "foundation/Twips.h"
#include "login/DbSettings.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
const QString title = QStringLiteral("数据库配置");
}

frmDBSet::frmDBSet(QWidget *parent) : QDialog(parent, FixedDialogFlags) {
    setObjectName(QStringLiteral("frmDBSet"));
    setWindowTitle(title);
    setFont(Twips::font(QStringLiteral("宋体"), 10.5));
    setFixedSize(Twips::size(5280, 3480));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(240, 120, 4815, 2415));

    // Only what differs between the rows is listed; the left edge, width and height of the boxes
    // are the same for all and stand in the loop. The row number becomes the index in Label1 and
    // Text1: server, database, user, password.
    const struct {
        const char *caption;
        int labelLeft, labelTop, labelWidth, boxTop;
    } rows[] = {{"服务器名", 600, 405, 855, 320},
                {"数据库名", 600, 840, 855, 720},
                {"用 户 名", 480, 1260, 975, 1200},
                {"密    码", 600, 1760, 855, 1680}};
    for (int i = 0; i < 4; ++i) {
        Label1[i] = new QLabel(QString::fromUtf8(rows[i].caption), Frame1);
        Label1[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        Label1[i]->setGeometry(Twips::rect(rows[i].labelLeft, rows[i].labelTop, rows[i].labelWidth, 255));
        Label1[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The label paints no background of its own, so that of the frame shows through.
        Label1[i]->setAutoFillBackground(false);
        Text1[i] = new QLineEdit(Frame1);
        Text1[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        Text1[i]->setGeometry(Twips::rect(1680, rows[i].boxTop, 2295, 330));
        // The box has no text of its own to name it, so screen readers are given the caption of
        // its label.
        Text1[i]->setAccessibleName(Label1[i]->text());
        Label1[i]->setBuddy(Text1[i]);
    }
    Text1[3]->setEchoMode(QLineEdit::Password);
    // The style sheet property takes a character code; 42 is the asterisk, shown in place of each
    // typed character.
    Text1[3]->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    const struct {
        const char *caption;
        int left;
    } buttons[] = {{"保存", 1080}, {"返回", 3000}};
    for (int i = 0; i < 2; ++i) {
        Command1[i] = new QPushButton(QString::fromUtf8(buttons[i].caption), this);
        Command1[i]->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        Command1[i]->setGeometry(Twips::rect(buttons[i].left, 2880, 1215, 375));
        Command1[i]->setAccessibleName(Command1[i]->text());
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a box
        // would then press one. With this off, Enter does not start a connection test.
        Command1[i]->setAutoDefault(false);
        // i is captured by value, because the loop variable is gone by the time a button is
        // clicked.
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    for (int i = 0; i < 3; ++i)
        setTabOrder(Text1[i], Text1[i + 1]);
    setTabOrder(Text1[3], Command1[0]);
    setTabOrder(Command1[0], Command1[1]);
    // The screen's centre less the dialog's own centre gives the top left corner. On a free area
    // of 1920 x 1040 at the origin, a 400 x 300 dialog goes to (959 - 199, 519 - 149) = (760,
    // 370). Without a screen the position is left to the system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Loading.
    SkinFramework::instance().LoadStartupSkin();
    for (QLineEdit *box : Text1)
        box->clear();
    // A missing file gives empty values, so a first setup starts with blank boxes.
    const DbSettings::Values saved = DbSettings::Saved(DbSettings::SettingsFile());
    Text1[0]->setText(saved.server);
    Text1[2]->setText(saved.user);
    Text1[3]->setText(saved.password);
    Text1[1]->setText(saved.database);
}

void frmDBSet::Command1_Click(int index) {
    if (index == 1) {
        reject();
        return;
    }
    // Values is filled by position, so the box indexes must keep to the order of its fields.
    const DbSettings::Values typed{Text1[0]->text(), Text1[1]->text(), Text1[2]->text(), Text1[3]->text()};
    // TestAndSave blocks this thread while it waits for the server. The override ends before the
    // switch, so it does not cover the message boxes.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const DbSettings::Result result = DbSettings::TestAndSave(DbSettings::SettingsFile(), typed);
    QGuiApplication::restoreOverrideCursor();
    switch (result.outcome) {
    case DbSettings::Outcome::EmptyField:
        MsgBox::warning(this, QStringLiteral("服务器名、数据库名、用户名不能为空！"), title);
        return;
    // Nothing has been written at this point, and the earlier settings in the file still hold.
    case DbSettings::Outcome::ConnectFailed:
        MsgBox::critical(this,
                         QStringLiteral("无法连接SQL Server服务器，请检查服务器名、登录名、密码是否正确！"),
                         QStringLiteral("Ombrel软件"));
        return;
    // The test succeeded but the file could not be written, so a success message is followed by
    // the reason for the failure.
    case DbSettings::Outcome::NotSaved:
        MsgBox::information(this, QStringLiteral("数据连接成功！"), QStringLiteral("数据连接"));
        MsgBox::warning(this, QStringLiteral("无法保存数据库配置：\n") + result.error, title);
        return;
    case DbSettings::Outcome::Saved:
        MsgBox::information(this, QStringLiteral("数据连接成功！"), QStringLiteral("数据连接"));
        // Emitted before accept, so directly connected slots run while the dialog is still open.
        Q_EMIT settingsSaved();
        accept();
        return;
    }
}
