/*
 * Shows the dispatch board's two settings as plain texts in two boxes and hands the typed texts
 * back to the board. The constructor lays out labels, boxes and buttons and fills the boxes from
 * the board it was given; save() closes the dialog with accept() when the board takes the texts.
 * The dialog holds no copy of the settings, so the board has to outlive it.
 */
#include "orders/gui/BoardSettingsDialog.h"

#include "orders/BoardSettings.h"
#include "orders/DispatchBoard.h"
#include "widgets/FixedDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

BoardSettingsDialog::BoardSettingsDialog(DispatchBoard *board, QWidget *parent)
    : QDialog(parent), board_(board) {
    FixedDialog::setUp(this, {QStringLiteral("frmBoardSet"), QStringLiteral("看板设置"), 5400, 2900, 10.5});
    lateMinutesBox_ = FixedDialog::addRow(this, {QStringLiteral("Label1(0)"),
                                                 QStringLiteral("超时提醒（分钟）："),
                                                 {300, 420, 2400, 360},
                                                 QStringLiteral("txt(0)"),
                                                 {2760, 400, 1500, 380}})
                          .box;
    truckLoadBox_ = FixedDialog::addRow(this, {QStringLiteral("Label1(1)"),
                                               QStringLiteral("每车方量(M3)："),
                                               {300, 960, 2400, 360},
                                               QStringLiteral("txt(1)"),
                                               {2760, 940, 1500, 380}})
                        .box;
    lateMinutesBox_->setAccessibleDescription(
        QStringLiteral("最后一车发出超过这么多分钟、还没有下一车的工地标为“超时”"));
    truckLoadBox_->setAccessibleDescription(QStringLiteral("剩余方量不超过这么多的任务单标为“末车”"));
    // The texts come from BoardSettings, so the dialog does no number formatting of its own.
    const BoardSettings::Values &values = board_->settings();
    lateMinutesBox_->setText(BoardSettings::MinutesText(values));
    truckLoadBox_->setText(BoardSettings::LoadText(values));

    QPushButton *save = FixedDialog::addButton(this, QStringLiteral("Command1"), QStringLiteral("保存"),
                                               {1300, 1800, 1200, 420});
    QPushButton *cancel = FixedDialog::addButton(this, QStringLiteral("Command2"), QStringLiteral("取消"),
                                                 {2900, 1800, 1200, 420});
    // As the default button, it also answers Enter typed in one of the boxes.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &BoardSettingsDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Both texts go over in one call, exactly as typed. On false the dialog stays open.
void BoardSettingsDialog::save() {
    // A refusal was said; the typed values stay to be mended.
    if (board_->SaveSettings(lateMinutesBox_->text(), truckLoadBox_->text()))
        accept();
}
