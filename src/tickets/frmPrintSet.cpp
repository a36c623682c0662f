#include "tickets/frmPrintSet.h"

#include "foundation/DataStore.h"
#include "foundation/MsgBox.h"
#include "foundation/Twips.h"
#include "tickets/TicketSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString title = QStringLiteral("打印页面设置");
}

frmPrintSet::frmPrintSet(QWidget *parent) : QDialog(parent, FixedDialogFlags) {
    setObjectName(QStringLiteral("frmPrintSet"));
    setWindowTitle(title);
    setModal(true);
    setFixedSize(Twips::size(4680, 3090));
    setFont(Twips::font(QStringLiteral("宋体"), 10.5));

    auto label = [this](int index, const QString &text, int left, int top, int width) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("lbl(%1)").arg(index));
        l->setGeometry(Twips::rect(left, top, width, 255));
        return l;
    };
    const struct {
        const char *caption;
        const char *hint;
        int top;
    } rows[] = {{"垂直位移：", "（打印第一行内容距离页面顶端距离）", 360},
                {"水平位移：", "（打印第一行内容距离页面左边距离）", 1200}};
    for (int i = 0; i < 2; ++i) {
        QLabel *caption = label(i, QString::fromUtf8(rows[i].caption), 360, rows[i].top + 45, 1215);
        txt[i] = new QLineEdit(this);
        txt[i]->setObjectName(QStringLiteral("txt(%1)").arg(i));
        txt[i]->setGeometry(Twips::rect(1620, rows[i].top, 1815, 330));
        txt[i]->setAccessibleName(caption->text().chopped(1));
        caption->setBuddy(txt[i]);
        label(4 + i, QStringLiteral("mm"), 3540, rows[i].top + 45, 375);
        QLabel *hint = label(2 + i, QString::fromUtf8(rows[i].hint), 360, rows[i].top + 420, 3960);
        hint->setStyleSheet(QStringLiteral("color: blue;"));
    }
    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("Command1"));
    save->setGeometry(Twips::rect(1680, 2160, 1335, 375));
    save->setAccessibleName(save->text());
    save->setAutoDefault(false);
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
