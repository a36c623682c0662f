/*
 * Shows the settings of one kind of database at a time and saves those of the kind chosen. The
 * constructor fills values_ from the store in use and from login.ini; after that kindChosen moves
 * text between the boxes and values_, with kind_ telling whose text the boxes hold. save goes by
 * kind_ to one of three methods, which call DbSettings, turn the outcome into messages and on
 * success end in finishSaved. After a failure the dialog stays open with the typed text in place.
 */
#include "login/gui/DatabaseSettingsDialog.h"

#include "appearance/gui/SkinFramework.h"
#include "login/DbSettings.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
const QString title = QStringLiteral("数据库配置");
const QString connectedText = QStringLiteral("数据连接成功！");
const QString connectedTitle = QStringLiteral("数据连接");
const QString unsavedLead = QStringLiteral("无法保存数据库配置：\n");

using DbSettings::Kind;
// The order must match the values of Kind: slot turns a kind into its row by a cast, and
// kindChosen turns a row back through this array. A further kind also needs a further place in
// values_.
constexpr Kind kinds[] = {Kind::Embedded, Kind::Server, Kind::SqlServer};

// The kind's row in the list, and its place in values_.
int slot(Kind kind) {
    return static_cast<int>(kind);
}

// Qt stacks override cursors, so each one set needs one restore. The destructor does it however
// the block is left, by an exception too.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};
} // namespace

DatabaseSettingsDialog::DatabaseSettingsDialog(SkinFramework &skin, QWidget *parent) : QDialog(parent) {
    FixedDialog::setUp(this, {QStringLiteral("frmDBSet"), title, 5280, 3960, 10.5, false, true});

    // The kind of database, above the frame of the server's settings.
    kindLabel_ = FixedDialog::addLabel(this, QStringLiteral("lblKind"), QStringLiteral("数据库种类"),
                                       {600, 190, 1095, 255}, Qt::AlignRight | Qt::AlignVCenter);
    kindBox_ = new QComboBox(this);
    kindBox_->setObjectName(QStringLiteral("cboKind"));
    kindBox_->setGeometry(Twips::rect(1920, 150, 2295, 330));
    for (const Kind k : kinds)
        kindBox_->addItem(DbSettings::KindCaption(k));
    FixedDialog::nameByLabel(kindBox_, kindLabel_);

    settingsFrame_ = new QGroupBox(this);
    settingsFrame_->setObjectName(QStringLiteral("Frame1"));
    settingsFrame_->setGeometry(Twips::rect(240, 600, 4815, 2415));

    const FixedDialog::Row rows[] = {
        {"Label1(0)", "服务器名", {600, 405, 855, 255}, "Text1(0)", {1680, 320, 2295, 330}},
        {"Label1(1)", "数据库名", {600, 840, 855, 255}, "Text1(1)", {1680, 720, 2295, 330}},
        {"Label1(2)", "用 户 名", {480, 1260, 975, 255}, "Text1(2)", {1680, 1200, 2295, 330}},
        {"Label1(3)", "密    码", {600, 1760, 855, 255}, "Text1(3)", {1680, 1680, 2295, 330}}};
    for (int i = 0; i < 4; ++i) {
        const FixedDialog::LabelledBox row =
            FixedDialog::addRow(settingsFrame_, rows[i], Qt::AlignRight | Qt::AlignVCenter);
        labels_[i] = row.label;
        boxes_[i] = row.box;
    }
    FixedDialog::setPasswordStyle(boxes_[3]);

    const QList<QPushButton *> buttons = FixedDialog::addButtons(
        this, QStringLiteral("Command1"), {{"保存", 1080, 3360}, {"返回", 3000, 3360}}, 1215, 375);
    // The copy does not check the size of its target: buttons_ has two places, so a third button
    // in the list above needs a larger array.
    std::copy(buttons.begin(), buttons.end(), buttons_);
    connect(buttons_[0], &QPushButton::clicked, this, &DatabaseSettingsDialog::save);
    connect(buttons_[1], &QPushButton::clicked, this, &QDialog::reject);
    // Each call links one pair, so the chain is built from front to back: kind, the four boxes,
    // 保存, 返回.
    setTabOrder(kindBox_, boxes_[0]);
    for (int i = 0; i < 3; ++i)
        setTabOrder(boxes_[i], boxes_[i + 1]);
    setTabOrder(boxes_[3], buttons_[0]);
    setTabOrder(buttons_[0], buttons_[1]);

    // Loading: the store in use, and the SQL Server settings kept in login.ini.
    skin.loadStartupSkin();
    const QString ini = DbSettings::SettingsFile();
    const DbSettings::InUse inUse = DbSettings::StoreInUse(ini);
    // When the PC works on its own store there is no server address to show, and the server's
    // boxes start empty.
    values_[slot(Kind::Server)] = inUse.kind == Kind::Server ? inUse.values : DbSettings::Values{};
    values_[slot(Kind::SqlServer)] = DbSettings::Saved(ini);
    kind_ = inUse.kind;
    kindBox_->setCurrentIndex(slot(kind_));
    showValues(values_[slot(kind_)]);
    // Connected last on purpose of order: were kindChosen to run during setCurrentIndex, it would
    // store the still empty boxes over the values just loaded for kind_.
    connect(kindBox_, &QComboBox::currentIndexChanged, this, &DatabaseSettingsDialog::kindChosen);
}

DbSettings::Values DatabaseSettingsDialog::typed() const {
    return {boxes_[0]->text(), boxes_[1]->text(), boxes_[2]->text(), boxes_[3]->text()};
}

// The boxes of the kind shown; the PC's own store has none to fill.
void DatabaseSettingsDialog::showValues(const DbSettings::Values &values) {
    // Goes by kind_, not by the values passed, so kind_ must be set before the call. The boxes are
    // cleared for the PC's own store too, or the former kind's text would stay in the disabled
    // frame.
    const bool boxes = kind_ != Kind::Embedded;
    settingsFrame_->setEnabled(boxes);
    for (QLineEdit *box : boxes_)
        box->clear();
    if (!boxes)
        return;
    boxes_[0]->setText(values.server);
    boxes_[2]->setText(values.user);
    boxes_[3]->setText(values.password);
    boxes_[1]->setText(values.database);
}

void DatabaseSettingsDialog::kindChosen(int index) {
    // A combo box reports -1 when nothing is selected, which must not be used as an index.
    if (index < 0 || index >= int(std::size(kinds)))
        return;
    // The boxes still belong to the old kind here, so they are put away before kind_ changes.
    // Going from Server to SqlServer stores the typed text in values_[1] and then shows
    // values_[2]. These are unsaved edits, which end with the dialog.
    if (kind_ != Kind::Embedded)
        values_[slot(kind_)] = typed();
    kind_ = kinds[index];
    showValues(values_[slot(kind_)]);
}

// Saves the kind on show; text typed earlier for another kind stays in values_ and is not written.
void DatabaseSettingsDialog::save() {
    switch (kind_) {
    case Kind::Embedded:
        saveEmbedded();
        return;
    case Kind::Server:
        saveServer(typed());
        return;
    case Kind::SqlServer:
        saveSqlServer(typed());
        return;
    }
}

void DatabaseSettingsDialog::finishSaved() {
    Q_EMIT settingsSaved();
    accept();
}

void DatabaseSettingsDialog::saveSqlServer(const DbSettings::Values &values) {
    DbSettings::Result result;
    {
        // The block ends before the messages below, so they appear with the normal cursor back.
        WaitCursor wait;
        result = DbSettings::TestAndSave(DbSettings::SettingsFile(), values);
    }
    switch (result.outcome) {
    case DbSettings::Outcome::EmptyField:
        MsgBox::warning(this, QStringLiteral("服务器名、数据库名、用户名不能为空！"), title);
        return;
    case DbSettings::Outcome::ConnectFailed:
        MsgBox::critical(this,
                         QStringLiteral("无法连接SQL Server服务器，请检查服务器名、登录名、密码是否正确！"),
                         QStringLiteral("Ombrel软件"));
        return;
    case DbSettings::Outcome::NotSaved:
        // The test did succeed, so that is said first and the failure to save after it. The dialog
        // stays open for another try.
        MsgBox::information(this, connectedText, connectedTitle);
        MsgBox::warning(this, unsavedLead + result.error, title);
        return;
    case DbSettings::Outcome::Saved:
        MsgBox::information(this, connectedText, connectedTitle);
        finishSaved();
        return;
    }
}

void DatabaseSettingsDialog::saveServer(const DbSettings::Values &values) {
    DbSettings::ServerResult result;
    {
        WaitCursor wait;
        result = DbSettings::UseServer(DbSettings::SettingsFile(), values);
    }
    switch (result.outcome) {
    case DbSettings::ServerOutcome::EmptyField:
        MsgBox::warning(this, QStringLiteral("服务器名、数据库名、用户名不能为空！"), title);
        return;
    case DbSettings::ServerOutcome::BadServerName:
        MsgBox::warning(this, result.why, title);
        // The server name is what has to be corrected, so the cursor goes back to its box.
        boxes_[0]->setFocus();
        return;
    case DbSettings::ServerOutcome::Unusable:
        MsgBox::critical(this, result.why + QStringLiteral("\n\n数据库配置没有改变。"), title);
        return;
    case DbSettings::ServerOutcome::NotSaved:
        // A file found read-only before the connection gives NotSaved as well; the message of
        // success would then be untrue.
        if (result.connected)
            MsgBox::information(this, connectedText, connectedTitle);
        MsgBox::warning(this, unsavedLead + result.why + QStringLiteral("\n\n本电脑仍使用原来的数据库。"),
                        title);
        return;
    case DbSettings::ServerOutcome::Saved:
        MsgBox::information(this, connectedText, connectedTitle);
        // Neither 0 nor -1, which stands for no store to count, brings up the hint. It comes
        // before finishSaved, while the dialog is still there as its parent.
        if (result.ticketsLeftHere > 0)
            MsgBox::information(
                this,
                QStringLiteral("本机数据库中有 %1 张送货单，它们不在数据库服务器上。如要把本机数据库复制到"
                               "服务器（只能复制到还没有送货单的服务器），请在本电脑上运行：\n"
                               "vorlane --copy-to-server")
                    .arg(result.ticketsLeftHere),
                title);
        finishSaved();
        return;
    }
}

void DatabaseSettingsDialog::saveEmbedded() {
    const QString ini = DbSettings::SettingsFile();
    if (DbSettings::EmbeddedInUse(ini)) {
        finishSaved(); // nothing to change: the login window starts anew on the PC's own store
        return;
    }
    // The same place beside the ini file where UseServer counts the tickets; here the path is only
    // shown to the user.
    const QString store =
        QDir::toNativeSeparators(QFileInfo(ini).absolutePath() + QStringLiteral("/rpt/ERP.MDB"));
    // Anything but a yes leaves the setting unwritten and the dialog open.
    if (!MsgBox::question(
            this,
            QStringLiteral("本电脑改回本机数据库 %1 吗？\n\n"
                           "数据库服务器上的数据不会复制到本机数据库，服务器上的数据库也不会改动；"
                           "以后可以在这里重新设置数据库服务器。")
                .arg(store),
            title))
        return;
    QString why;
    // The settings count as saved only once this write succeeds; otherwise finishSaved is not
    // reached and the login window is not told to start anew.
    if (!DbSettings::UseEmbedded(ini, &why)) {
        MsgBox::warning(this, unsavedLead + why + QStringLiteral("\n\n本电脑仍使用原来的数据库。"), title);
        return;
    }
    MsgBox::information(this, QStringLiteral("本电脑今后使用本机数据库 %1。").arg(store), title);
    finishSaved();
}
