#include "tickets/gui/TicketWindow.h"

#include "foundation/Clock.h"
#include "store/DataStore.h"
#include "store/ProgramStore.h"
#include "tickets/gui/CompanyNameDialog.h"
#include "tickets/gui/PrintSettingsDialog.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketHistory.h"
#include "tickets/gui/TicketHistoryWindow.h"
#include "tickets/gui/TicketPreviewWindow.h"
#include "tickets/gui/TicketPrinter.h"
#include "tickets/gui/TicketSearchDialog.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"
#include "widgets/TypedDateEdit.h"
#include "widgets/WindowToolbar.h"
#include "widgets/WorkingWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace {

struct Cell {
    int caption; // Text1 index, or -1 for a plain label
    int box;     // txt index
    int left;
    int width;
};

struct Row {
    int captionTop;
    int dataTop;
    QList<Cell> cells;
};

} // namespace

TicketWindow::TicketWindow(ProgramStore &store, const UserSession &user, QWidget *parent)
    : WorkingWindow(parent), store_(store), form_(new TicketForm(store.data(), user, this)) {
    setObjectName(QStringLiteral("frmOut"));
    setWindowTitle(TicketForm::Caption());
    setWindowIcon(Icons::function(QStringLiteral("打印送货")));
    setFont(Twips::font(QStringLiteral("宋体"), 12));
    buildToolbar();
    buildTicket();

    form_->setPresenter(MsgBox::presenterFor(this));
    connect(form_, &TicketForm::changed, this, &TicketWindow::refresh);
    connect(form_, &TicketForm::searchRequested, this, &TicketWindow::openSearch);
    connect(form_, &TicketForm::printRequested, this, &TicketWindow::PrintTicket);
    connect(form_, &TicketForm::previewRequested, this, &TicketWindow::PreviewTicket);
    connect(form_, &TicketForm::historyRequested, this, &TicketWindow::ShowHistory);
    connect(form_, &TicketForm::closeRequested, this, &TicketWindow::closeWindow);
    form_->Load();
    resize(fraMain->width(), fraMain->y() + fraMain->height());
}

void TicketWindow::buildToolbar() {
    using namespace WindowToolbar;
    const Built built =
        build(this,
              {button(QStringLiteral("查询"), QStringLiteral("srch"), QStringLiteral("yl")),
               button(QStringLiteral("新增"), QStringLiteral("add"), QStringLiteral("xz")),
               button(QStringLiteral("打印"), QStringLiteral("print"), QStringLiteral("dy")),
               button(QStringLiteral("预览"), TicketForm::PreviewKey(), QStringLiteral("preview")),
               button(QStringLiteral("历史"), TicketForm::HistoryKey(), QStringLiteral("yl")),
               separator(),
               button(QStringLiteral("更新"), QStringLiteral("edit"), QStringLiteral("xg")),
               button(QStringLiteral("删除"), QStringLiteral("del"), QStringLiteral("sc")),
               separator(),
               button(QStringLiteral("存档"), QStringLiteral("save"), QStringLiteral("bc")),
               button(QStringLiteral("放弃"), QStringLiteral("giveup"), QStringLiteral("fq")),
               button(QStringLiteral("同上"), TicketForm::SamePourKey(), QStringLiteral("ts")),
               separator(),
               button(QStringLiteral("首笔"), QStringLiteral("first"), QStringLiteral("first")),
               button(QStringLiteral("上笔"), QStringLiteral("prev"), QStringLiteral("prev")),
               button(QStringLiteral("下笔"), QStringLiteral("next"), QStringLiteral("next")),
               button(QStringLiteral("尾笔"), QStringLiteral("last"), QStringLiteral("last")),
               separator(),
               button(QStringLiteral("增行"), QStringLiteral("addrow"), QStringLiteral("zh")),
               button(QStringLiteral("删行"), QStringLiteral("delrow"), QStringLiteral("sh")),
               separator(),
               button(QStringLiteral("离开"), QStringLiteral("out"), QStringLiteral("tc")),
               gap(600),
               help()},
              [this](const QString &key) {
                  // A date still being typed counts; a refused one stops the click.
                  if (!static_cast<TypedDateEdit *>(dt)->commitTyped())
                      return;
                  hideOffers();
                  form_->ToolbarClick(key);
                  // A new ticket, or the pour filled in: the cursor goes to
                  // the first box still to be typed.
                  if ((key == QLatin1String("add") || key == TicketForm::SamePourKey()) && form_->adding())
                      focusBox(form_->firstEmptyBox(), Qt::OtherFocusReason);
              });
    Toolbar = built.bar;
    buttons_ = built.actions;
    // A ticket typed without the mouse: 新增, 同上 and 存档 on keys of their
    // own, in this window only.
    const std::pair<QString, QKeySequence> keys[] = {
        {QStringLiteral("add"), QKeySequence(Qt::CTRL | Qt::Key_N)},
        {TicketForm::SamePourKey(), QKeySequence(Qt::Key_F3)},
        {QStringLiteral("save"), QKeySequence(Qt::CTRL | Qt::Key_S)},
    };
    for (const auto &[key, sequence] : keys) {
        QAction *action = buttons_.value(key);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        action->setToolTip(action->text() + QStringLiteral(" (") +
                           sequence.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
}

void TicketWindow::buildTicket() {
    fraMain = new QFrame(this);
    fraMain->setObjectName(QStringLiteral("fraMain"));
    fraMain->setFrameShape(QFrame::NoFrame);
    fraMain->setGeometry(Twips::rect(0, 1080, 12840, 6135));
    fraMain->setAutoFillBackground(true);
    QPalette green = fraMain->palette();
    green.setColor(QPalette::Window, QColor(198, 219, 89));
    green.setColor(QPalette::WindowText, Qt::black); // readable on the green under every skin
    fraMain->setPalette(green);

    auto label = [this](const QString &name, const QString &text, int left, int top, int width) {
        auto *l = new QLabel(text, fraMain);
        l->setObjectName(name);
        l->setGeometry(Twips::rect(left, top, width, 255));
        return l;
    };
    auto dataBox = [this](int i, int left, int top, int width, Qt::Alignment alignment) {
        txt[i] = new QLineEdit(fraMain);
        txt[i]->setObjectName(QStringLiteral("txt(%1)").arg(i));
        txt[i]->setGeometry(Twips::rect(left, top, width, 360));
        txt[i]->setAlignment(alignment);
        txt[i]->setAccessibleName(TicketForm::BoxCaption(i));
        // However the text came (typing, pasting, code, the accessibility
        // interface), the box shows what the form keeps of it.
        connect(txt[i], &QLineEdit::textChanged, this, [this, i](const QString &text) {
            form_->setText(i, text);
            const QString kept = form_->text(i);
            if (kept == text)
                return;
            const int cursor = txt[i]->cursorPosition();
            const QSignalBlocker quiet(txt[i]);
            txt[i]->setText(kept);
            txt[i]->setCursorPosition(qMin(cursor, static_cast<int>(kept.size())));
        });
        txt[i]->installEventFilter(this);
        if (TicketStore::OffersValues(i))
            connect(txt[i], &QLineEdit::textEdited, this, [this, i] { showOffers(i); });
    };

    auto *title = new QLabel(QStringLiteral("混凝土送货单"), fraMain);
    title->setObjectName(QStringLiteral("lbl(3)"));
    title->setGeometry(Twips::rect(0, 120, 12735, 615));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = Twips::font(QStringLiteral("宋体"), 26.25);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));

    Command1 = new QPushButton(QStringLiteral("打印页面设置 "), fraMain);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(Twips::rect(10920, 120, 1815, 375));
    Command1->setAccessibleName(Command1->text().trimmed());
    connect(Command1, &QPushButton::clicked, this, [this] {
        PrintSettingsDialog dialog(form_->store().connection(), &form_->ticket(), this);
        dialog.exec();
    });

    label(QStringLiteral("lbl(1)"), QStringLiteral("公司名称"), 120, 765, 1215);
    dataBox(1, 120, 1080, 3615, Qt::AlignLeft | Qt::AlignVCenter);
    Command2 = new QPushButton(QStringLiteral("公司名称设定"), fraMain);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(Twips::rect(3840, 1080, 1455, 375));
    Command2->setAccessibleName(Command2->text());
    connect(Command2, &QPushButton::clicked, this, [this] {
        CompanyNameDialog dialog(form_->store().connection(), this);
        dialog.exec();
    });

    label(QStringLiteral("lbl(0)"), QStringLiteral("单据编号"), 9720, 765, 1095);
    dataBox(0, 10920, 720, 1815, Qt::AlignLeft | Qt::AlignVCenter);
    label(QStringLiteral("lbl(2)"), QStringLiteral("生产日期"), 9720, 1125, 1095);
    dt = new TypedDateEdit(fraMain, [this](const QString &typed) {
        MsgBox::warning(
            this,
            QStringLiteral("生产日期“%1”不是日期，请按年月日输入，如 20261205 或 2026-12-05。").arg(typed),
            TicketForm::Caption());
    });
    dt->setObjectName(QStringLiteral("dt"));
    dt->setGeometry(Twips::rect(10920, 1080, 1815, 360));
    dt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dt->setCalendarPopup(true);
    dt->setMinimumDate(QDate(1601, 1, 1));
    dt->setMaximumDate(QDate(9999, 12, 31));
    dt->setAccessibleName(QStringLiteral("生产日期"));
    connect(dt, &QDateEdit::dateChanged, this, [this](const QDate &date) { form_->setDate(date); });

    const QList<Row> rows = {
        {1560,
         1905,
         {{0, 2, 120, 1935},
          {1, 3, 2040, 1935},
          {2, 4, 3960, 1935},
          {3, 5, 5880, 1935},
          {4, 6, 7800, 1935},
          {5, 7, 9720, 3015}}},
        {2565, 2520, {{-1, 8, 1320, 2655}, {-1, 9, 5400, 2655}, {-1, 10, 9480, 2655}}},
        {3120,
         3470,
         {{6, 11, 120, 1935},
          {7, 12, 2040, 1935},
          {8, 13, 3960, 1935},
          {9, 14, 5880, 1935},
          {10, 15, 7800, 1935},
          {11, 16, 9720, 3015}}},
        {4200, 4550, {{12, 17, 120, 3855}, {13, 18, 3960, 3855}, {14, 19, 7800, 1935}, {15, 20, 9720, 3015}}},
        {4890, 5240, {{16, 21, 120, 3855}, {17, 22, 3960, 3855}, {18, 23, 7800, 1935}, {19, 24, 9720, 3015}}},
    };
    const int plainLabelLefts[] = {240, 4320, 8400};
    for (const Row &row : rows) {
        for (const Cell &cell : row.cells) {
            const bool grid = cell.caption >= 0;
            if (grid) {
                QLineEdit *caption = new QLineEdit(TicketForm::BoxCaption(cell.box), fraMain);
                caption->setObjectName(QStringLiteral("Text1(%1)").arg(cell.caption));
                caption->setGeometry(Twips::rect(cell.left, row.captionTop, cell.width, 360));
                caption->setAlignment(Qt::AlignCenter);
                caption->setReadOnly(true);
                caption->setFocusPolicy(Qt::NoFocus);
                Text1[cell.caption] = caption;
            } else {
                const int n = cell.box - 8;
                label(QStringLiteral("lbl(%1)").arg(5 + n), TicketForm::BoxCaption(cell.box),
                      plainLabelLefts[n], row.captionTop, cell.left - plainLabelLefts[n]);
            }
            dataBox(cell.box, cell.left, row.dataTop, cell.width,
                    grid ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
    for (int i = 1; i < 25; ++i)
        setTabOrder(i == 1 ? static_cast<QWidget *>(dt) : txt[i - 1], txt[i]);
    dt->installEventFilter(this);
    if (QLineEdit *dateText = dt->findChild<QLineEdit *>())
        dateText->installEventFilter(this);

    // Under the running total: the tickets of the pour its sum left out.
    lblTotalNote = new QLabel(fraMain);
    lblTotalNote->setObjectName(QStringLiteral("lblTotalNote"));
    lblTotalNote->setGeometry(Twips::rect(5880, 3840, 6855, 345));
    lblTotalNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotalNote->setFont(Twips::font(QStringLiteral("宋体"), 9));
    lblTotalNote->setStyleSheet(QStringLiteral("color: #a40000; background: transparent;"));
    lblTotalNote->setAccessibleName(QStringLiteral("累计砼量说明"));

    // The stored values that contain what is typed, under the box; the box
    // keeps the keyboard (Down and Up choose, Enter takes, Esc closes).
    lstOffers = new QListWidget(this);
    lstOffers->setObjectName(QStringLiteral("lstOffers"));
    lstOffers->setAccessibleName(QStringLiteral("可选的值"));
    lstOffers->setFocusPolicy(Qt::NoFocus);
    lstOffers->setFont(Twips::font(QStringLiteral("宋体"), 12));
    // Readable over the ticket under every skin.
    lstOffers->setStyleSheet(
        QStringLiteral("QListWidget { background: white; color: black; border: 1px solid #555; }"
                       "QListWidget::item { padding: 1px 3px; }"
                       "QListWidget::item:selected, QListWidget::item:selected:!active"
                       " { background: #3465a4; color: white; }"));
    lstOffers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstOffers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstOffers->hide();
    connect(lstOffers, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseOffer(lstOffers->row(item)); });
    connect(lstOffers, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { chooseOffer(lstOffers->row(item)); });
}

void TicketWindow::showOffers(int box) {
    const QStringList offers = form_->Offers(box, txt[box]->text());
    if (offers.isEmpty() || (offers.size() == 1 && offers.front() == txt[box]->text())) {
        hideOffers();
        return;
    }
    offersBox_ = box;
    lstOffers->clear();
    lstOffers->addItems(offers);
    lstOffers->setCurrentRow(-1);
    const QRect r(txt[box]->mapTo(this, QPoint(0, 0)), txt[box]->size());
    const int rows = static_cast<int>(offers.size());
    const int height = lstOffers->sizeHintForRow(0) * rows + 2 * lstOffers->frameWidth();
    int width = r.width();
    for (const QString &offer : offers)
        width = qMax(width, lstOffers->fontMetrics().horizontalAdvance(offer) + 24);
    lstOffers->setGeometry(r.left(), r.bottom() + 1, width, height);
    lstOffers->show();
    lstOffers->raise();
}

void TicketWindow::hideOffers() {
    offersBox_ = -1;
    lstOffers->hide();
}

void TicketWindow::chooseOffer(int row) {
    const int box = offersBox_;
    if (box < 0 || row < 0 || row >= lstOffers->count())
        return;
    const QString value = lstOffers->item(row)->text();
    hideOffers();
    txt[box]->setText(value); // handed to the form as any change of the box is
    txt[box]->setFocus(Qt::OtherFocusReason);
    txt[box]->end(false);
}

void TicketWindow::focusBox(int box, Qt::FocusReason reason) {
    if (box < 0)
        dt->setFocus(reason);
    else
        txt[box]->setFocus(reason);
}

bool TicketWindow::moveInPaperOrder(QWidget *from, bool back) {
    const QList<int> &order = TicketForm::EnterOrder();
    qsizetype at = -1;
    for (qsizetype i = 0; i < order.size() && at < 0; ++i) {
        QWidget *w = order[i] < 0 ? static_cast<QWidget *>(dt) : txt[order[i]];
        if (w == from || w->isAncestorOf(from))
            at = i;
    }
    if (at < 0)
        return false;
    if (from == dt || dt->isAncestorOf(from)) {
        // A date still being typed counts; a refused one keeps the cursor there.
        if (!static_cast<TypedDateEdit *>(dt)->commitTyped())
            return true;
    }
    for (qsizetype i = at + (back ? -1 : 1); i >= 0 && i < order.size(); i += back ? -1 : 1) {
        if (order[i] < 0 || !form_->isReadOnly(order[i])) {
            focusBox(order[i], back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
    }
    return true; // the first or the last box: the cursor stays
}

bool TicketWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < TicketForm::BoxCount; ++i) {
            if (watched == txt[i])
                form_->boxLeft(i);
        }
    }
    if (event->type() == QEvent::FocusOut && offersBox_ >= 0 && watched == txt[offersBox_]) {
        // Once the click that may have taken the focus is through: a click
        // on an offered value chooses it and gives the box the focus back.
        QTimer::singleShot(0, this, [this, box = offersBox_] {
            if (offersBox_ == box && !txt[box]->hasFocus())
                hideOffers();
        });
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (offersBox_ >= 0 && watched == txt[offersBox_] && lstOffers->isVisible()) {
        const int count = lstOffers->count();
        switch (key->key()) {
        case Qt::Key_Down:
            lstOffers->setCurrentRow(qMin(lstOffers->currentRow() + 1, count - 1));
            return true;
        case Qt::Key_Up:
            lstOffers->setCurrentRow(qMax(lstOffers->currentRow() - 1, 0));
            return true;
        case Qt::Key_Escape:
            hideOffers(); // what was typed stays
            return true;
        default:
            if (enter && lstOffers->currentRow() >= 0 && !(key->modifiers() & Qt::ShiftModifier)) {
                chooseOffer(lstOffers->currentRow());
                return true;
            }
        }
    }
    if (enter && !form_->isReadOnly(1)) {
        hideOffers();
        return moveInPaperOrder(qobject_cast<QWidget *>(watched), key->modifiers() & Qt::ShiftModifier);
    }
    return QWidget::eventFilter(watched, event);
}

void TicketWindow::refresh() {
    for (int i = 0; i < TicketForm::BoxCount; ++i) {
        if (txt[i]->text() != form_->text(i)) {
            const QSignalBlocker quiet(txt[i]);
            txt[i]->setText(form_->text(i));
        }
        txt[i]->setReadOnly(form_->isReadOnly(i));
    }
    const QSignalBlocker quiet(dt);
    if (form_->date().isValid()) {
        dt->setSpecialValueText(QString());
        if (dt->date() != form_->date())
            dt->setDate(form_->date());
    } else {
        // No date to show: the stored text that is not a date, or nothing.
        const QString stored = form_->unreadableDate();
        dt->setSpecialValueText(stored.isEmpty() ? QStringLiteral(" ") : stored);
        dt->setDate(dt->minimumDate());
    }
    for (const QString &key : TicketForm::ToolbarKeys())
        buttons_.value(key)->setEnabled(form_->isEnabled(key));
    buttons_.value(TicketForm::SamePourKey())->setEnabled(form_->isEnabled(TicketForm::SamePourKey()));
    lblTotalNote->setText(form_->totalNote());
    if (form_->isReadOnly(1))
        hideOffers();
    buttons_.value(TicketForm::PreviewKey())->setEnabled(form_->isEnabled(TicketForm::PreviewKey()));
    buttons_.value(TicketForm::HistoryKey())->setEnabled(form_->isEnabled(TicketForm::HistoryKey()));
}

void TicketWindow::openSearch() {
    TicketSearchDialog dialog(form_, this);
    dialog.exec();
}

void TicketWindow::PrintTicket() {
    const Ticket &ticket = form_->ticket();
    const TicketHistory history(form_->store().connection());
    // Which print of the ticket this is decides its mark: a copy printed
    // without one could pass for the first print.
    int copy = 0;
    try {
        copy = history.nextCopy(ticket.number);
    } catch (const DbError &e) {
        MsgBox::warning(this,
                        QStringLiteral("送货单没有打印：无法读取它的打印记录，不知道这是第几次打印。\n") +
                            e.description(),
                        TicketForm::Caption());
        return;
    }
    const QDateTime at = Clock::now();
    QString error, fallback, printer;
    QStringList shortened;
    const bool printed = TicketPrinter::PrintTicketCopy(form_->store().connection(), ticket,
                                                        TicketHistory::ReprintMark(copy, at), &error,
                                                        &fallback, &shortened, &printer);
    QString unrecorded;
    if (printed) {
        try {
            history.recordPrint(ticket.number, form_->shownVersion().number, form_->user().userId, printer,
                                at);
        } catch (const DbError &e) {
            unrecorded = e.description();
        }
    }
    if (!fallback.isEmpty())
        MsgBox::warning(this, fallback, TicketForm::Caption());
    if (!printed)
        MsgBox::warning(this, QStringLiteral("送货单没有打印：") + error, TicketForm::Caption());
    else if (!shortened.isEmpty())
        MsgBox::warning(this, TicketPrinter::ShortenedNote(shortened, true), TicketForm::Caption());
    if (!unrecorded.isEmpty())
        MsgBox::warning(this, QStringLiteral("送货单已打印，但这次打印没有记入打印记录：\n") + unrecorded,
                        TicketForm::Caption());
}

void TicketWindow::ShowHistory() {
    const QString number = form_->ticket().number;
    try {
        if (!TicketHistory(form_->store().connection()).openTo(form_->user().userId)) {
            MsgBox::warning(this, QStringLiteral("您没有送货单的查询权限，不能查看送货单的历史。"),
                            TicketForm::Caption());
            return;
        }
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("无法读取送货单的历史：\n") + e.description(),
                        TicketForm::Caption());
        return;
    }
    TicketHistoryWindow window(store_, number, this);
    if (!window.load())
        return;
    window.exec();
}

void TicketWindow::PreviewTicket() {
    TicketSettings::PrintOffsets offsets;
    try {
        offsets = TicketSettings::ReadPrintOffsets(form_->store().connection());
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("无法读取打印位移：\n") + e.description(),
                        TicketForm::Caption());
        return;
    }
    TicketPreviewWindow dialog(form_->ticket(), offsets, this);
    // A copy shows the mark it will carry.
    try {
        const int copy = TicketHistory(form_->store().connection()).nextCopy(form_->ticket().number);
        if (copy > 1)
            dialog.showReprintMark(TicketHistory::ReprintMark(copy, Clock::now()),
                                   TicketSettings::ReadMarkPlace(form_->store().connection()));
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("无法读取送货单的打印记录：\n") + e.description(),
                        TicketForm::Caption());
    }
    // Checked again: the ticket may have been corrected elsewhere while the preview was open.
    connect(&dialog, &TicketPreviewWindow::printRequested, this, [this, &dialog] {
        dialog.accept();
        form_->Print();
    });
    dialog.exec();
}

bool TicketWindow::mayClose() {
    // A ticket being written is saved or dropped as the user answers, or the window stays.
    return form_->QueryClose();
}

void TicketWindow::fitToSize() {
    // The ticket stays centred; a narrow window moves its left edge below zero.
    fraMain->move((width() - fraMain->width()) / 2, fraMain->y());
    Toolbar->resize(width(), Toolbar->height());
}
