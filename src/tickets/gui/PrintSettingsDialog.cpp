/*
 * Sets where a ticket's texts, the reprint mark and the code fall on the paper, and which printer
 * prints them, with a preview that follows the typing. The constructor builds the controls, loads
 * the stored texts, fills in standard values and remembers what was shown; the follow methods then
 * push the typed values and the chosen printer's paper into the preview. Saving checks the places
 * against that same paper, reports the first refusal through refused, and writes the offsets plus
 * whichever of the mark and the code changed. The printer's name is stored last and apart from
 * them, in this computer's settings.
 */
#include "tickets/gui/PrintSettingsDialog.h"

#include "foundation/Clock.h"
#include "foundation/UserSettings.h"
#include "store/DataStore.h"
#include "tickets/Ticket.h"
#include "tickets/TicketFields.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketPrint.h"
#include "tickets/TicketSettings.h"
#include "tickets/gui/TicketPreview.h"
#include "tickets/gui/TicketPrinter.h"
#include "widgets/FixedDialog.h"
#include "widgets/MsgBox.h"
#include "widgets/Seams.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {
const QString title = QStringLiteral("打印页面设置");
const QString defaultPrinter = QStringLiteral("默认打印机");

// True when the window shows a ticket (or one being written): a box the
// clerk types in holds a text.
bool showsTicket(const Ticket *shown) {
    // Fields that are not typed, or that have no box, do not count, so a ticket holding nothing
    // but such values is treated like no ticket and the preview uses sample texts.
    if (shown) {
        for (const TicketField &f : TicketFields::All)
            if (f.typed() && f.box != TicketField::NoBox && !(shown->*f.member).isEmpty())
                return true;
    }
    return false;
}
} // namespace

// shown may be null. It is used during construction alone: the preview gets its texts here and
// does not follow later changes to the ticket.
PrintSettingsDialog::PrintSettingsDialog(const Connection &conn, const Ticket *shown, QWidget *parent)
    : QDialog(parent), conn_(conn) {
    // The offsets keep their places at the left; the printer and the preview
    // stand to their right.
    FixedDialog::setUp(this, {QStringLiteral("frmPrintSet"), title, 13680, 9360, 10.5});

    const struct {
        const char *caption;
        const char *hint;
        int top;
    } rows[] = {{"垂直位移：", "（打印第一行内容距离页面顶端距离）", 360},
                {"水平位移：", "（打印第一行内容距离页面左边距离）", 1200}};
    // The label numbers are shared by the whole dialog: the offsets use 0 to 5, the printer 6, the
    // calibration help 7, the preview caption 8, the mark 9 to 13 and the code 14 to 20. A new
    // label needs a number from 21 on to keep the object names distinct.
    for (int i = 0; i < 2; ++i) {
        const int top = rows[i].top;
        offsetBoxes_[i] = FixedDialog::addRow(this, {QStringLiteral("lbl(%1)").arg(i),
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
    // Where a reprint carries its mark, from the first place as the texts count.
    const struct {
        const char *caption;
        int top;
    } markRows[] = {{"补打垂直：", 5400}, {"补打水平：", 5820}};
    for (int i = 0; i < 2; ++i) {
        const int top = markRows[i].top;
        markBoxes_[i] = FixedDialog::addRow(this, {QStringLiteral("lbl(%1)").arg(9 + i),
                                                   QString::fromUtf8(markRows[i].caption),
                                                   {360, top + 45, 1215, 255},
                                                   QStringLiteral("txtMark(%1)").arg(i),
                                                   {1620, top, 1815, 330}})
                            .box;
        FixedDialog::addLabel(this, QStringLiteral("lbl(%1)").arg(11 + i), QStringLiteral("mm"),
                              {3540, top + 45, 375, 255});
    }
    QLabel *markHint = FixedDialog::addLabel(
        this, QStringLiteral("lbl(13)"),
        QStringLiteral("（第二次起打印的“补打”标记距第一行内容的位置，随“保存”一并保存）"),
        {360, 6240, 3960, 510}, Qt::AlignLeft | Qt::AlignTop);
    markHint->setWordWrap(true);
    markHint->setStyleSheet(QStringLiteral("color: blue;"));
    // The ticket's code: off until the plant switches it on, since its form
    // has no place for it yet.
    codePrinted_ = new QCheckBox(QStringLiteral("打印二维码"), this);
    codePrinted_->setObjectName(QStringLiteral("chkCode"));
    codePrinted_->setAccessibleName(codePrinted_->text());
    codePrinted_->setGeometry(Twips::rect(360, 6840, 1815, 300));
    const struct {
        const char *caption;
        int top;
    } codeRows[] = {{"二维码垂直：", 7200}, {"二维码水平：", 7620}, {"二维码边长：", 8040}};
    // Index 0 is the distance down, 1 the distance across and 2 the side. The first two match the
    // vertical and horizontal order of the offset and mark boxes, which refused relies on when it
    // picks a box by number; the side is an extra box that it handles on its own.
    for (int i = 0; i < 3; ++i) {
        const int top = codeRows[i].top;
        codeBoxes_[i] = FixedDialog::addRow(this, {QStringLiteral("lbl(%1)").arg(14 + i),
                                                   QString::fromUtf8(codeRows[i].caption),
                                                   {360, top + 45, 1215, 255},
                                                   QStringLiteral("txtCode(%1)").arg(i),
                                                   {1620, top, 1815, 330}})
                            .box;
        FixedDialog::addLabel(this, QStringLiteral("lbl(%1)").arg(17 + i), QStringLiteral("mm"),
                              {3540, top + 45, 375, 255});
    }
    QLabel *codeHint = FixedDialog::addLabel(
        this, QStringLiteral("lbl(20)"),
        QStringLiteral(
            "（二维码左上角距第一行内容的位置和边长，边长至少 25 mm；顾客用手机扫码即可核对送货单）"),
        {360, 8460, 3960, 780}, Qt::AlignLeft | Qt::AlignTop);
    codeHint->setWordWrap(true);
    codeHint->setStyleSheet(QStringLiteral("color: blue;"));
    QPushButton *save = FixedDialog::addButton(this, QStringLiteral("Command1"), QStringLiteral("保存"),
                                               {1680, 2160, 1335, 375});
    connect(save, &QPushButton::clicked, this, &PrintSettingsDialog::save);

    QLabel *howTo = FixedDialog::addLabel(
        this, QStringLiteral("lbl(7)"),
        QStringLiteral("打印校准页：在送货单打印机上按上面的位移打印毫米刻度尺，并在每项内容的位置"
                       "打印一个带编号的小十字。把空白送货单叠在校准页上对照，读出各项与格子的偏差，"
                       "改好位移后再打印一张核对。"),
        {360, 2880, 3960, 2400}, Qt::AlignLeft | Qt::AlignTop);
    howTo->setWordWrap(true);
    howTo->setStyleSheet(QStringLiteral("color: blue;"));

    QLabel *printerLabel = FixedDialog::addLabel(this, QStringLiteral("lbl(6)"),
                                                 QStringLiteral("送货单打印机："), {4560, 165, 1455, 255});
    printerChoice_ = new QComboBox(this);
    printerChoice_->setObjectName(QStringLiteral("cmbPrinter"));
    printerChoice_->setGeometry(Twips::rect(6015, 120, 5355, 330));
    FixedDialog::nameByLabel(printerChoice_, printerLabel);
    calibrateButton_ = FixedDialog::addButton(this, QStringLiteral("cmdCalibrate"),
                                              QStringLiteral("打印校准页"), {11625, 98, 1815, 375});
    connect(calibrateButton_, &QPushButton::clicked, this, &PrintSettingsDialog::printCalibration);

    preview_ = new TicketPreview(this);
    preview_->setGeometry(Twips::rect(4560, 600, 8880, 6180));
    preview_->setZoom(PagePreview::Zoom::WholePage);
    previewCaption_ =
        FixedDialog::addLabel(this, QStringLiteral("lbl(8)"), QString(), {4560, 6900, 8880, 255});

    for (QLineEdit *box : offsetBoxes_)
        box->clear();
    // The three reads run in order and the first DbError skips the rest. Boxes filled before it
    // keep their stored texts, while the mark and the code fall back to the standard places below.
    try {
        const TicketSettings::OffsetTexts stored = TicketSettings::PrintOffsetTexts(conn_);
        offsetBoxes_[0]->setText(stored.vertical);
        offsetBoxes_[1]->setText(stored.horizontal);
        const TicketSettings::OffsetTexts mark = TicketSettings::MarkPlaceTexts(conn_);
        markBoxes_[0]->setText(mark.vertical);
        markBoxes_[1]->setText(mark.horizontal);
        shownCode_ = TicketSettings::CodePlaceTextsOf(conn_);
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("无法读取打印位移：\n") + e.description(), title);
    }
    // The vertical text stands for the pair: when it is empty, both boxes get the standard place,
    // even if a horizontal text was loaded.
    if (markBoxes_[0]->text().isEmpty()) {
        const TicketSettings::MarkPlace standard;
        markBoxes_[0]->setText(TicketSettings::NumberText(standard.down));
        markBoxes_[1]->setText(TicketSettings::NumberText(standard.across));
    }
    // Taken after the standard values are filled in, so a standard place the clerk leaves alone
    // does not count as a change and is not written by save.
    shownMark_[0] = markBoxes_[0]->text();
    shownMark_[1] = markBoxes_[1]->text();
    // An empty side means that no code place was loaded, so the whole record is replaced by the
    // standard one with printing off. It goes into shownCode_ before the boxes are filled, which
    // keeps codeChanged false until something is edited.
    if (shownCode_.side.isEmpty()) {
        const TicketSettings::CodePlace standard;
        shownCode_ = {false, TicketSettings::NumberText(standard.down),
                      TicketSettings::NumberText(standard.across), TicketSettings::NumberText(standard.side)};
    }
    codePrinted_->setChecked(shownCode_.printed);
    codeBoxes_[0]->setText(shownCode_.down);
    codeBoxes_[1]->setText(shownCode_.across);
    codeBoxes_[2]->setText(shownCode_.side);
    // This also runs followOffsets, so the preview and all the boxes must exist by now.
    followCodeSwitch();

    // The ticket printer: the default one, or one of this computer's; a
    // chosen printer that has gone away stays chosen until another is.
    const QString chosen = TicketSettings::TicketPrinterName();
    printerChoice_->addItem(defaultPrinter, QString());
    const QStringList installed = PrinterSeam::printerNames();
    for (const QString &name : installed)
        printerChoice_->addItem(name, name);
    // The added caption says the printer was not found, but the item's data is the bare name.
    // Saving without touching the choice therefore keeps the name for when the printer returns.
    if (!chosen.isEmpty() && !installed.contains(chosen))
        printerChoice_->addItem(chosen + QStringLiteral("（未找到，用默认打印机）"), chosen);
    // findData gives -1 when nothing matches; qMax turns that into 0, the default printer's entry.
    printerChoice_->setCurrentIndex(qMax(0, printerChoice_->findData(chosen)));

    // What the preview shows: the window's ticket, or a made-up one.
    if (showsTicket(shown)) {
        preview_->setTexts(TicketPrint::Texts(*shown));
        previewCaption_->setText(
            QStringLiteral("上图：当前送货单按输入的位移打印的位置（保存后打印才使用）"));
    } else {
        // The sample takes the production date of the empty ticket in the window when that is
        // valid, and today's date otherwise.
        const QDate date = shown ? shown->productionDate() : QDate();
        preview_->setTexts(TicketPrint::SampleTexts(date.isValid() ? date : Clock::today()));
        previewCaption_->setText(
            QStringLiteral("上图：示例送货单按输入的位移打印的位置（保存后打印才使用）"));
    }
    // The signals are connected after this point, so filling the controls above did not update the
    // preview; these two calls give it its first paper and places.
    followPrinter();
    followOffsets();
    connect(offsetBoxes_[0], &QLineEdit::textChanged, this, &PrintSettingsDialog::followOffsets);
    connect(offsetBoxes_[1], &QLineEdit::textChanged, this, &PrintSettingsDialog::followOffsets);
    connect(markBoxes_[0], &QLineEdit::textChanged, this, &PrintSettingsDialog::followOffsets);
    connect(markBoxes_[1], &QLineEdit::textChanged, this, &PrintSettingsDialog::followOffsets);
    for (QLineEdit *box : codeBoxes_)
        connect(box, &QLineEdit::textChanged, this, &PrintSettingsDialog::followOffsets);
    connect(codePrinted_, &QCheckBox::toggled, this, &PrintSettingsDialog::followCodeSwitch);
    connect(printerChoice_, &QComboBox::currentIndexChanged, this, &PrintSettingsDialog::followPrinter);
}

TicketSettings::CodePlaceTexts PrintSettingsDialog::typedCode() const {
    return {codePrinted_->isChecked(), codeBoxes_[0]->text(), codeBoxes_[1]->text(), codeBoxes_[2]->text()};
}

// Compares texts, not numbers: 96 retyped as 96.0 counts as a change and is written again.
bool PrintSettingsDialog::codeChanged() const {
    const TicketSettings::CodePlaceTexts typed = typedCode();
    return typed.printed != shownCode_.printed || typed.down != shownCode_.down ||
           typed.across != shownCode_.across || typed.side != shownCode_.side;
}

void PrintSettingsDialog::followCodeSwitch() {
    // The place stays as typed while the code is off, ready for when it is on.
    for (QLineEdit *box : codeBoxes_)
        box->setEnabled(codePrinted_->isChecked());
    // Toggling the box changes no text and so sends no textChanged; the preview has to be told
    // here to show or drop the code.
    followOffsets();
}

// Returns the item's data rather than its caption, which for a missing printer carries an added
// note. The default printer's entry gives an empty name.
QString PrintSettingsDialog::chosenPrinter() const {
    return printerChoice_->currentData().toString();
}

// Runs on each edit and works from the typed texts, stored or not. No message is shown while
// typing; complaints about a place wait until save.
void PrintSettingsDialog::followOffsets() {
    preview_->setOffsets(TicketSettings::OffsetsOf(offsetBoxes_[0]->text(), offsetBoxes_[1]->text()));
    // Where a copy's mark will fall, shown with a made-up one.
    preview_->setReprintMark(TicketHistory::ReprintMark(2, Clock::now()),
                             TicketSettings::MarkPlaceOf(markBoxes_[0]->text(), markBoxes_[1]->text()));
    const TicketSettings::CodePlaceTexts code = typedCode();
    preview_->setCodePlace(TicketSettings::CodePlaceOf(code.printed, code.down, code.across, code.side));
}

// The paper set here is also what save measures the places against, so the choice of printer
// decides which numbers are accepted. The fallback and error texts are not shown at this point.
void PrintSettingsDialog::followPrinter() {
    QString fallback, error;
    preview_->setPaper(TicketPreview::PaperFor(chosenPrinter(), &fallback, &error));
}

// Prints with the places and the printer as they stand in the dialog, without storing them, so the
// clerk can try values before saving. The fallback message is separate from failure: a page that
// did print may still bring one up.
void PrintSettingsDialog::printCalibration() {
    QString error, fallback;
    const bool printed = TicketPrinter::PrintCalibration(
        offsetBoxes_[0]->text(), offsetBoxes_[1]->text(), chosenPrinter(), &error, &fallback,
        TicketSettings::MarkPlaceOf(markBoxes_[0]->text(), markBoxes_[1]->text()),
        TicketSettings::CodePlaceOf(codePrinted_->isChecked(), codeBoxes_[0]->text(), codeBoxes_[1]->text(),
                                    codeBoxes_[2]->text()));
    if (!fallback.isEmpty())
        MsgBox::warning(this, fallback, title);
    if (!printed)
        MsgBox::warning(this, QStringLiteral("校准页没有打印：") + error, title);
}

// Returns true when it has shown a message and save must stop. check.place is the position in the
// list save builds (0 offsets, 1 mark, 2 code) and check.box is 0 for vertical or 1 for
// horizontal, so that list, the table below and the choice of boxes must stay in step.
bool PrintSettingsDialog::refused(const TicketSettings::PlaceCheck &check) {
    if (check.problem == TicketSettings::OffsetProblem::None)
        return false;
    // The typed places as the check counts them: the offsets, the mark's place, the code's.
    const struct {
        const char *captions[2];
        const char *example;
        const char *what;
    } places[] = {{{"垂直位移", "水平位移"}, "25", ""},
                  {{"补打垂直", "补打水平"}, "92", "补打标记"},
                  {{"二维码垂直", "二维码水平"}, "96", "二维码"}};
    QLineEdit *const *boxes = check.place == 0 ? offsetBoxes_ : check.place == 1 ? markBoxes_ : codeBoxes_;
    const QString box = QString::fromUtf8(places[check.place].captions[check.box]);
    QString text;
    switch (check.problem) {
    case TicketSettings::OffsetProblem::Empty:
        text = QStringLiteral("请填写%1（毫米）。").arg(box);
        break;
    case TicketSettings::OffsetProblem::NotANumber:
        text = QStringLiteral("%1只能填写数字（毫米），如 %2 或 12.5。")
                   .arg(box, QString::fromLatin1(places[check.place].example));
        break;
    case TicketSettings::OffsetProblem::NoRoom: {
        // The limits are cut down to tenths, never rounded up, so the message does not promise
        // more room than there is: a width of 209.97 gives floor(2099.7) / 10 = 209.9, where
        // rounding would say 210.
        const QSizeF area = preview_->paper().drawingArea.size();
        if (check.place == 2) {
            text = QStringLiteral(
                       "二维码边长 %1 mm 比所选打印机能打印的范围（%2 × %3 毫米）还大，请把二维码边长改小。")
                       .arg(TicketSettings::NumberText(TicketSettings::NumberValue(codeBoxes_[2]->text())),
                            TicketSettings::NumberText(std::floor(area.width() * 10) / 10),
                            TicketSettings::NumberText(std::floor(area.height() * 10) / 10));
            MsgBox::warning(this, text, title);
            // The remedy here is a smaller side, so the side box gets the keyboard instead of the
            // one check.box names, and the method returns before the common ending.
            codeBoxes_[2]->setFocus();
            codeBoxes_[2]->selectAll();
            return true;
        }
        text =
            QStringLiteral("所选打印机能打印的范围只有 %1 × %2 毫米，放不下送货单的全部内容：%3无论填多少，"
                           "都会有内容印不全。请在打印机的设置中换用更大的纸张或更窄的页边距，"
                           "或选另一台送货单打印机。")
                .arg(TicketSettings::NumberText(std::floor(area.width() * 10) / 10),
                     TicketSettings::NumberText(std::floor(area.height() * 10) / 10), box);
        break;
    }
    default:
        text = QStringLiteral("%1超出纸张范围，请填写 %2 到 %3 之间的数字（毫米）")
                   .arg(box, TicketSettings::NumberText(check.range.lowest),
                        TicketSettings::NumberText(check.range.highest));
        // The range leaves room for the mark or the code at its place, which the clerk may move instead.
        if (check.narrowedBy > 0) {
            QLineEdit *const *own = check.narrowedBy == 1 ? markBoxes_ : codeBoxes_;
            text += QStringLiteral("，%1（%2 %3 mm）才能完整印在纸上")
                        .arg(QString::fromUtf8(places[check.narrowedBy].what),
                             QString::fromUtf8(places[check.narrowedBy].captions[check.box]),
                             TicketSettings::NumberText(TicketSettings::NumberValue(own[check.box]->text())));
        }
        // The full stop is added here because the clause about the mark or the code may or may not
        // come before it.
        text += QStringLiteral("。");
        break;
    }
    MsgBox::warning(this, text, title);
    boxes[check.box]->setFocus();
    boxes[check.box]->selectAll();
    return true;
}

void PrintSettingsDialog::save() {
    // Only numbers that keep every printed text, a copy's mark among them,
    // whole on the chosen printer's paper.
    const bool markChanged = markBoxes_[0]->text() != shownMark_[0] || markBoxes_[1]->text() != shownMark_[1];
    // The order fixes the place numbers that refused reads. The flag tells the check whether a
    // place differs from what was loaded; the offsets pass false whatever was typed.
    QList<TicketSettings::TypedPlace> places{{{offsetBoxes_[0]->text(), offsetBoxes_[1]->text()}, false},
                                             {{markBoxes_[0]->text(), markBoxes_[1]->text()}, markChanged}};
    // The code, when it prints, is one more box, of the side typed.
    const TicketSettings::CodePlaceTexts code = typedCode();
    std::optional<double> codeSide;
    if (code.printed) {
        // The side is checked before the places, because the printed boxes passed to CheckPlaces
        // are built from it. With the code switched off this block is skipped: codeSide stays
        // without a value, the code's place is not checked, and unfinished texts in its boxes do
        // not block saving.
        if (const TicketSettings::OffsetProblem side = TicketSettings::CheckCodeSide(code.side);
            side != TicketSettings::OffsetProblem::None) {
            MsgBox::warning(this,
                            side == TicketSettings::OffsetProblem::Empty
                                ? QStringLiteral("请填写二维码边长（毫米）。")
                            : side == TicketSettings::OffsetProblem::NotANumber
                                ? QStringLiteral("二维码边长只能填写数字（毫米），如 30。")
                                : QStringLiteral("二维码边长至少 25 mm，手机才能可靠地扫读。"),
                            title);
            codeBoxes_[2]->setFocus();
            codeBoxes_[2]->selectAll();
            return;
        }
        codeSide = TicketSettings::PlainOffset(code.side);
        // Switching the code on counts as a change of place even when its three texts are
        // untouched, since the loaded place was not one that printed.
        const bool placeChanged = code.down != shownCode_.down || code.across != shownCode_.across ||
                                  code.side != shownCode_.side || !shownCode_.printed;
        // Appended last, so the code is place 2 and the numbers of the offsets and the mark do not
        // depend on whether it prints.
        places.append({{code.down, code.across}, placeChanged});
    }
    if (refused(TicketSettings::CheckPlaces(places, TicketPrint::PrintedBoxes(codeSide),
                                            preview_->paper().drawingArea.size())))
        return;
    // Nothing is written until the checks have passed. The offsets are stored each time; the mark
    // and the code are stored when they differ from what was shown at the start.
    try {
        TicketSettings::SavePrintOffsets(conn_, offsetBoxes_[0]->text(), offsetBoxes_[1]->text());
        if (markChanged)
            TicketSettings::SaveMarkPlace(conn_, markBoxes_[0]->text(), markBoxes_[1]->text());
        // A code switched off keeps its place as typed when that is a plain number, the stored one otherwise.
        if (codeChanged()) {
            TicketSettings::CodePlaceTexts kept = code;
            if (!code.printed) {
                // Each pair holds pointers, so the assignment changes kept itself. With the code
                // off, abc typed for the distance down and 96 loaded, kept.down becomes 96, while
                // a plain number typed for the distance across stays as typed.
                for (auto [typed, shown] :
                     {std::pair{&kept.down, &shownCode_.down}, std::pair{&kept.across, &shownCode_.across},
                      std::pair{&kept.side, &shownCode_.side}})
                    if (!TicketSettings::PlainOffset(*typed))
                        *typed = *shown;
            }
            TicketSettings::SaveCodePlace(conn_, kept);
        }
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("打印位移没有保存：\n") + e.description(), title);
        return;
    }
    // By now the places are stored, so a failure here has its own message saying that just the
    // printer was not kept, and the dialog still closes as accepted.
    if (!TicketSettings::SaveTicketPrinterName(chosenPrinter())) {
        MsgBox::warning(this,
                        QStringLiteral("打印位移已保存，但送货单打印机没有保存：无法写入本机的设置。\n") +
                            UserSettings::lastFailure(),
                        title);
        accept();
        return;
    }
    MsgBox::information(this, QStringLiteral("保存成功"), title);
    accept();
}
