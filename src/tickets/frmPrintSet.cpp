/*
 * Edits the two print offsets in millimetres. The constructor builds one row per offset and fills
 * the boxes from TicketSettings; save hands the typed texts back as they stand and closes the
 * dialog once they are stored. Index 0 is the vertical offset and index 1 the horizontal one
 * throughout, so the row table, the loading and the saving must keep the same order.
 */
#include "tickets/frmPrintSet.h"

#include "foundation/DataStore.h"
#include "foundation/FixedDialog.h"
#include "foundation/MsgBox.h"
#include "tickets/TicketSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString title = QStringLiteral("打印页面设置");
}

frmPrintSet::frmPrintSet(QWidget *parent) : QDialog(parent) {
    FixedDialog::setUp(this, {QStringLiteral("frmPrintSet"), title, 4680, 3090, 10.5});

    const struct {
        const char *caption;
        const char *hint;
        int top;
    } rows[] = {{"垂直位移：", "（打印第一行内容距离页面顶端距离）", 360},
                {"水平位移：", "（打印第一行内容距离页面左边距离）", 1200}};
    // Row i takes lbl(i) for its caption, lbl(2 + i) for the hint and lbl(4 + i) for the unit, so
    // two rows fill 0 to 5 without a clash. A third row would need other numbers, since its
    // caption would be lbl(2), the first row's hint.
    for (int i = 0; i < 2; ++i) {
        const int top = rows[i].top;
        txt[i] = FixedDialog::addRow(this, {QStringLiteral("lbl(%1)").arg(i),
                                            QString::fromUtf8(rows[i].caption),
                                            {360, top + 45, 1215, 255},
                                            QStringLiteral("txt(%1)").arg(i),
                                            {1620, top, 1815, 330}})
                     .box;
        FixedDialog::addLabel(this, QStringLiteral("lbl(%1)").arg(4 + i), QStringLiteral("mm"),
                              {3540, top + 45, 375, 255});
        QLabel *hint = FixedDialog::addLabel(this, QStringLiteral("lbl(%1)").arg(2 + i),
                                             QString::fromUtf8(rows[i].hint), {360, top + 420, 3960, 255});
        hint->setStyleSheet(QStringLiteral("color: blue;"));
    }
    QPushButton *save = FixedDialog::addButton(this, QStringLiteral("Command1"), QStringLiteral("保存"),
                                               {1680, 2160, 1335, 375});
    connect(save, &QPushButton::clicked, this, &frmPrintSet::save);

    for (QLineEdit *box : txt)
        box->clear();
    try {
        const TicketSettings::OffsetTexts shown = TicketSettings::PrintOffsetTexts();
        txt[0]->setText(shown.vertical);
        txt[1]->setText(shown.horizontal);
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("无法读取打印位移：\n") + e.description(), title);
    }
}

// After a failed store the dialog stays open with the typed texts, ready for another try.
void frmPrintSet::save() {
    try {
        TicketSettings::SavePrintOffsets(txt[0]->text(), txt[1]->text());
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("打印位移没有保存：\n") + e.description(), title);
        return;
    }
    MsgBox::information(this, QStringLiteral("保存成功"), title);
    accept();
}
