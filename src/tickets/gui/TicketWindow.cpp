/*
 * Shows one ticket for writing, browsing and printing, while the ticket's state lives in the form.
 * What is typed goes to the form, and the form's changed signal leads to refresh, which writes
 * texts, read-only states and button states back with signals blocked, so that the two do not
 * chase each other. Toolbar clicks also go to the form; its request signals open the search,
 * print, preview, history and order steps here. The list of offered values belongs to one box at a
 * time, remembered in offersBox_, and eventFilter steers it from the keyboard.
 */
#include "tickets/gui/TicketWindow.h"

#include "store/DataStore.h"
#include "store/DeliveryVolume.h"
#include "store/ProgramStore.h"
#include "tickets/TicketFields.h"
#include "tickets/TicketForm.h"
#include "tickets/gui/CompanyNameDialog.h"
#include "tickets/gui/OrderPickDialog.h"
#include "tickets/gui/PrintSettingsDialog.h"
#include "tickets/gui/TicketHistoryWindow.h"
#include "tickets/gui/TicketPreview.h"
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

// The toolbar and the ticket are built before the form is connected and loaded, because refresh
// touches the boxes, buttons and labels without null checks. The form is a child of the window and
// is deleted with it.
TicketWindow::TicketWindow(ProgramStore &store, const UserSession &user, QWidget *parent)
    : WorkingWindow(parent), store_(store), form_(new TicketForm(store.data(), user, this)),
      paper_(std::make_unique<TicketPrinterPaper>()) {
    setObjectName(QStringLiteral("frmOut"));
    setWindowTitle(TicketForm::caption());
    setWindowIcon(Icons::function(QStringLiteral("打印送货")));
    setFont(Twips::font(QStringLiteral("宋体"), 12));
    buildToolbar();
    buildTicket();

    form_->setPresenter(MsgBox::presenterFor(this));
    connect(form_, &TicketForm::changed, this, &TicketWindow::refresh);
    connect(form_, &TicketForm::searchRequested, this, &TicketWindow::openSearch);
    connect(form_, &TicketForm::printRequested, this, &TicketWindow::printTicket);
    connect(form_, &TicketForm::previewRequested, this, &TicketWindow::previewTicket);
    connect(form_, &TicketForm::historyRequested, this, &TicketWindow::showHistory);
    connect(form_, &TicketForm::closeRequested, this, &TicketWindow::closeWindow);
    connect(form_, &TicketForm::orderPickRequested, this, &TicketWindow::pickOrder);
    form_->load();
    // The frame's right and bottom edges give the starting size, so the whole ticket shows at
    // first; fitToSize later moves the frame only sideways.
    resize(ticketFrame_->width(), ticketFrame_->y() + ticketFrame_->height());
}

TicketWindow::~TicketWindow() = default;

void TicketWindow::setOrders(const TicketOrders *orders) {
    form_->setOrders(orders);
    refresh(); // 任务单 follows
}

// The second text of a button is its key: clickToolbar receives it, and buttons_ finds the action
// by it. Every key in TicketForm::keys() needs a button here, since refresh uses the looked-up
// action unchecked.
void TicketWindow::buildToolbar() {
    using namespace WindowToolbar;
    const Built built =
        build(this,
              {button(QStringLiteral("查询"), QStringLiteral("srch"), QStringLiteral("yl")),
               button(QStringLiteral("新增"), QStringLiteral("add"), QStringLiteral("xz")),
               button(QStringLiteral("打印"), QStringLiteral("print"), QStringLiteral("dy")),
               button(QStringLiteral("预览"), TicketForm::previewKey(), QStringLiteral("preview")),
               button(QStringLiteral("历史"), TicketForm::historyKey(), QStringLiteral("yl")),
               separator(),
               button(QStringLiteral("更新"), QStringLiteral("edit"), QStringLiteral("xg")),
               button(QStringLiteral("删除"), QStringLiteral("del"), QStringLiteral("sc")),
               separator(),
               button(QStringLiteral("存档"), QStringLiteral("save"), QStringLiteral("bc")),
               button(QStringLiteral("放弃"), QStringLiteral("giveup"), QStringLiteral("fq")),
               button(QStringLiteral("同上"), TicketForm::samePourKey(), QStringLiteral("ts")),
               button(QStringLiteral("任务单"), TicketForm::orderKey(), QStringLiteral("rwd")),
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
                  if (!static_cast<TypedDateEdit *>(productionDate_)->commitTyped())
                      return;
                  // Comes after the date check, so a refused date leaves both the list and the
                  // form as they were.
                  hideOffers();
                  form_->clickToolbar(key);
                  // A new ticket, or the pour filled in: the cursor goes to
                  // the first box still to be typed.
                  if ((key == QLatin1String("add") || key == TicketForm::samePourKey()) && form_->adding())
                      focusBox(form_->firstEmptyBox(), Qt::OtherFocusReason);
              });
    toolbar_ = built.bar;
    buttons_ = built.actions;
    // A ticket typed without the mouse: 新增, 同上, 任务单 and 存档 on keys
    // of their own, in this window only.
    const std::pair<QString, QKeySequence> keys[] = {
        {QStringLiteral("add"), QKeySequence(Qt::CTRL | Qt::Key_N)},
        {TicketForm::samePourKey(), QKeySequence(Qt::Key_F3)},
        {TicketForm::orderKey(), QKeySequence(Qt::Key_F8)},
        {QStringLiteral("save"), QKeySequence(Qt::CTRL | Qt::Key_S)},
    };
    // Needs buttons_ filled, as the keys are put on the toolbar's own actions. A disabled action
    // ignores its shortcut, so the states set by refresh hold for these keys too.
    for (const auto &[key, sequence] : keys) {
        QAction *action = buttons_.value(key);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut context counts from the widgets that hold the action. Added to the window,
        // the keys work from any box; on the toolbar alone they would need the focus there.
        addAction(action);
        action->setToolTip(action->text() + QStringLiteral(" (") +
                           sequence.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
}

void TicketWindow::buildTicket() {
    ticketFrame_ = new QFrame(this);
    ticketFrame_->setObjectName(QStringLiteral("fraMain"));
    ticketFrame_->setFrameShape(QFrame::NoFrame);
    ticketFrame_->setGeometry(Twips::rect(0, 1080, 12840, 6135));
    // A child widget does not paint its palette's window colour by itself; without this the green
    // below would not show.
    ticketFrame_->setAutoFillBackground(true);
    QPalette green = ticketFrame_->palette();
    green.setColor(QPalette::Window, QColor(198, 219, 89));
    green.setColor(QPalette::WindowText, Qt::black); // readable on the green under every skin
    ticketFrame_->setPalette(green);

    auto *title = new QLabel(QStringLiteral("混凝土送货单"), ticketFrame_);
    title->setObjectName(QStringLiteral("lbl(3)"));
    title->setGeometry(Twips::rect(0, 120, 12735, 615));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = Twips::font(QStringLiteral("宋体"), 26.25);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));

    printSettingsButton_ = new QPushButton(QStringLiteral("打印页面设置 "), ticketFrame_);
    printSettingsButton_->setObjectName(QStringLiteral("Command1"));
    printSettingsButton_->setGeometry(Twips::rect(10920, 120, 1815, 375));
    // The caption ends in a blank, which is taken off for screen readers.
    printSettingsButton_->setAccessibleName(printSettingsButton_->text().trimmed());
    // exec() returns when the dialog is closed, so the dialog on the stack and the pointer to the
    // form's ticket are used only within this call.
    connect(printSettingsButton_, &QPushButton::clicked, this, [this] {
        PrintSettingsDialog dialog(form_->store().connection(), &form_->ticket(), this);
        dialog.exec();
    });

    // Sized first because addBox stores each box under its number. refresh later goes through the
    // numbers without null checks, so each needs a field that is shown; one with Caption::None
    // would leave its entry null.
    boxes_.resize(TicketFields::BoxCount);
    for (const TicketField &field : TicketFields::All) {
        addField(field);
        if (field.member == &Ticket::company) {
            // Beside the company's box.
            companyNameButton_ = new QPushButton(QStringLiteral("公司名称设定"), ticketFrame_);
            companyNameButton_->setObjectName(QStringLiteral("Command2"));
            companyNameButton_->setGeometry(Twips::rect(3840, 1080, 1455, 375));
            companyNameButton_->setAccessibleName(companyNameButton_->text());
            connect(companyNameButton_, &QPushButton::clicked, this, [this] {
                CompanyNameDialog dialog(form_->store().connection(), this);
                dialog.exec();
            });
        }
    }
    // Tab goes from the date picker through the boxes typed in.
    QWidget *previous = productionDate_;
    // A second pass, because the date picker and the boxes must exist before they can be chained.
    // Each call puts one box after the previous one, so the order of TicketFields::All is the Tab
    // order.
    for (const TicketField &field : TicketFields::All) {
        if (field.typed() && field.box != TicketField::NoBox) {
            setTabOrder(previous, boxes_[field.box]);
            previous = boxes_[field.box];
        }
    }
    // The picker and its inner line edit are both watched, since a key press may be delivered to
    // either; moveInPaperOrder takes both for the date.
    productionDate_->installEventFilter(this);
    if (QLineEdit *dateText = productionDate_->findChild<QLineEdit *>())
        dateText->installEventFilter(this);

    // Under the running total: the tickets of the pour its sum left out.
    totalNote_ = new QLabel(ticketFrame_);
    totalNote_->setObjectName(QStringLiteral("lblTotalNote"));
    totalNote_->setGeometry(Twips::rect(5880, 3840, 6855, 345));
    totalNote_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalNote_->setFont(Twips::font(QStringLiteral("宋体"), 9));
    totalNote_->setStyleSheet(QStringLiteral("color: #a40000; background: transparent;"));
    totalNote_->setAccessibleName(QStringLiteral("累计砼量说明"));

    // Beside the boxes, while the ticket is tied to an order: the order and
    // what its stored trucks delivered of it.
    // A screen reader reads each by its text ("剩余 18 方"), and what it is.
    const auto orderInfo = [this](const char *name, const QString &what, QRect place) {
        auto *label = new QLabel(ticketFrame_);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(place);
        label->setAccessibleDescription(what);
        label->setStyleSheet(QStringLiteral("color: #204a87; background: transparent;"));
        // Hidden until showOrder finds a tied order; the texts and accessible names are also set
        // there.
        label->hide();
        return label;
    };
    orderLabel_ =
        orderInfo("lblOrder", QStringLiteral("送货单所属的任务单"), Twips::rect(3840, 765, 5760, 300));
    plannedLabel_ =
        orderInfo("lblPlanned", QStringLiteral("任务单的计划方量"), Twips::rect(5400, 1125, 1380, 300));
    deliveredLabel_ =
        orderInfo("lblDelivered", QStringLiteral("任务单已送的方量"), Twips::rect(6810, 1125, 1380, 300));
    remainingLabel_ =
        orderInfo("lblRemaining", QStringLiteral("任务单剩余的方量"), Twips::rect(8220, 1125, 1380, 300));

    // The stored values that contain what is typed, under the box; the box
    // keeps the keyboard (Down and Up choose, Enter takes, Esc closes).
    offersList_ = new QListWidget(this);
    // The list is a child of the window, not of the ticket frame, so it is not clipped at the
    // frame's edge. That is why showOffers maps the box's place to window coordinates.
    offersList_->setObjectName(QStringLiteral("lstOffers"));
    offersList_->setAccessibleName(QStringLiteral("可选的值"));
    offersList_->setFocusPolicy(Qt::NoFocus);
    offersList_->setFont(Twips::font(QStringLiteral("宋体"), 12));
    // Readable over the ticket under every skin.
    offersList_->setStyleSheet(
        QStringLiteral("QListWidget { background: white; color: black; border: 1px solid #555; }"
                       "QListWidget::item { padding: 1px 3px; }"
                       "QListWidget::item:selected, QListWidget::item:selected:!active"
                       " { background: #3465a4; color: white; }"));
    // showOffers makes the list high enough for its rows, so scroll bars would just cover part of
    // the values.
    offersList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    offersList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    offersList_->hide();
    // One click can send both signals where the style activates items on a single click. The
    // second call then finds offersBox_ at -1 and does nothing.
    connect(offersList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseOffer(offersList_->row(item)); });
    connect(offersList_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { chooseOffer(offersList_->row(item)); });
}

// Builds the caption and then the input of one field, at the place the field table gives. A field
// without a caption style is left out altogether, its box included.
void TicketWindow::addField(const TicketField &field) {
    using Caption = TicketField::Window::Caption;
    const TicketField::Window &place = field.window;
    switch (place.caption) {
    case Caption::None:
        return; // not shown
    case Caption::Label: {
        auto *label = new QLabel(field.captionText(), ticketFrame_);
        label->setObjectName(QStringLiteral("lbl(%1)").arg(place.captionNumber));
        label->setGeometry(Twips::rect(place.captionLeft, place.captionTop, place.captionWidth, 255));
        break;
    }
    case Caption::Grid: {
        // The ticket's grid: the caption in a box of its own, above the box.
        auto *caption = new QLineEdit(field.captionText(), ticketFrame_);
        caption->setObjectName(QStringLiteral("Text1(%1)").arg(place.captionNumber));
        caption->setGeometry(Twips::rect(place.captionLeft, place.captionTop, place.captionWidth, 360));
        caption->setAlignment(Qt::AlignCenter);
        caption->setReadOnly(true);
        // The caption is a line edit only for its looks; without focus it is passed over by Tab
        // and by clicks.
        caption->setFocusPolicy(Qt::NoFocus);
        break;
    }
    }
    // A field without a box gets an input only if it is the date; otherwise just its caption is
    // shown.
    if (field.box != TicketField::NoBox)
        addBox(field);
    else if (field.member == &Ticket::date)
        addProductionDate(field);
}

void TicketWindow::addBox(const TicketField &field) {
    const int i = field.box;
    const TicketField::Window &place = field.window;
    QLineEdit *box = boxes_[i] = new QLineEdit(ticketFrame_);
    box->setObjectName(QStringLiteral("txt(%1)").arg(i));
    box->setGeometry(Twips::rect(place.left, place.top, place.width, 360));
    box->setAlignment(place.caption == TicketField::Window::Caption::Grid
                          ? Qt::AlignCenter
                          : (Qt::AlignLeft | Qt::AlignVCenter));
    box->setAccessibleName(field.captionText());
    // However the text came (typing, pasting, code, the accessibility
    // interface), the box shows what the form keeps of it.
    connect(box, &QLineEdit::textChanged, this, [this, box, i](const QString &text) {
        // The text goes to the form and is read back at once, because the form may keep something
        // else than was typed. If 12 characters were typed and 10 are kept, the box is rewritten
        // and a cursor at 12 goes back to 10.
        form_->setText(i, text);
        const QString kept = form_->text(i);
        if (kept == text)
            return;
        const int cursor = box->cursorPosition();
        // Without the blocker, setText below would send textChanged again and run this handler
        // inside itself.
        const QSignalBlocker quiet(box);
        box->setText(kept);
        box->setCursorPosition(qMin(cursor, static_cast<int>(kept.size())));
    });
    box->installEventFilter(this);
    // textEdited comes from the user's editing, not from setText, so neither refresh nor a chosen
    // offer opens the list again.
    if (field.offered())
        connect(box, &QLineEdit::textEdited, this, [this, i] { showOffers(i); });
}

void TicketWindow::addProductionDate(const TicketField &field) {
    const TicketField::Window &place = field.window;
    productionDate_ = new TypedDateEdit(ticketFrame_, [this](const QString &typed) {
        MsgBox::warning(
            this,
            QStringLiteral("生产日期“%1”不是日期，请按年月日输入，如 20261205 或 2026-12-05。").arg(typed),
            TicketForm::caption());
    });
    productionDate_->setObjectName(QStringLiteral("dt"));
    productionDate_->setGeometry(Twips::rect(place.left, place.top, place.width, 360));
    productionDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    productionDate_->setCalendarPopup(true);
    // The minimum date has a second use: refresh sets it, together with a special text, when there
    // is no valid date to show.
    productionDate_->setMinimumDate(QDate(1601, 1, 1));
    productionDate_->setMaximumDate(QDate(9999, 12, 31));
    productionDate_->setAccessibleName(field.captionText());
    // Fires for dates set in the picker by the user or by code; refresh blocks it, so showing a
    // ticket does not write its date back to the form.
    connect(productionDate_, &QDateEdit::dateChanged, this,
            [this](const QDate &date) { form_->setDate(date); });
}

// Asks the form for values matching the box's text and lays the list under the box. The text is
// read from the box, not from the form, because QLineEdit sends textEdited before the textChanged
// that hands the text on.
void TicketWindow::showOffers(int box) {
    const QStringList offers = form_->offers(box, boxes_[box]->text());
    // A single offer equal to what is typed has nothing to add, so the list closes as if there
    // were none.
    if (offers.isEmpty() || (offers.size() == 1 && offers.front() == boxes_[box]->text())) {
        hideOffers();
        return;
    }
    offersBox_ = box;
    offersList_->clear();
    offersList_->addItems(offers);
    // No row is chosen at first, so Enter goes on to the next box until Down or Up has picked a
    // value.
    offersList_->setCurrentRow(-1);
    const QRect r(boxes_[box]->mapTo(this, QPoint(0, 0)), boxes_[box]->size());
    const int rows = static_cast<int>(offers.size());
    // Five rows of 20 pixels with a frame of 1 give 102. The rows are taken to be equally high, so
    // measuring the first is enough.
    const int height = offersList_->sizeHintForRow(0) * rows + 2 * offersList_->frameWidth();
    int width = r.width();
    for (const QString &offer : offers)
        width = qMax(width, offersList_->fontMetrics().horizontalAdvance(offer) + 24);
    // QRect's bottom is the last pixel row inside the box, so the list starts one below it.
    offersList_->setGeometry(r.left(), r.bottom() + 1, width, height);
    offersList_->show();
    offersList_->raise();
}

void TicketWindow::hideOffers() {
    // -1 means that no box has the list. chooseOffer and eventFilter test this before they use the
    // number as an index.
    offersBox_ = -1;
    offersList_->hide();
}

// Takes over the value of a row and gives the keyboard back to the box. A row out of range, or a
// call after the list was closed, does nothing.
void TicketWindow::chooseOffer(int row) {
    const int box = offersBox_;
    if (box < 0 || row < 0 || row >= offersList_->count())
        return;
    // The value and the box number are copied out before hideOffers, which resets offersBox_;
    // setText can also lead to a refresh that closes the list.
    const QString value = offersList_->item(row)->text();
    hideOffers();
    boxes_[box]->setText(value); // handed to the form as any change of the box is
    boxes_[box]->setFocus(Qt::OtherFocusReason);
    // Puts the cursor behind the text without selecting it, so further typing adds to the value
    // instead of replacing it.
    boxes_[box]->end(false);
}

// A negative number stands for the date picker, as in TicketForm::enterOrder(); other numbers are
// indexes into boxes_.
void TicketWindow::focusBox(int box, Qt::FocusReason reason) {
    if (box < 0)
        productionDate_->setFocus(reason);
    else
        boxes_[box]->setFocus(reason);
}

// Moves the cursor one step along the form's Enter order, or back. True means the key is used up,
// even if the cursor stays; false means the widget is not in that order.
bool TicketWindow::moveInPaperOrder(QWidget *from, bool back) {
    const QList<int> &order = TicketForm::enterOrder();
    qsizetype at = -1;
    for (qsizetype i = 0; i < order.size() && at < 0; ++i) {
        // The ancestor test makes the date picker's inner line edit count as the picker itself.
        QWidget *w = order[i] < 0 ? static_cast<QWidget *>(productionDate_) : boxes_[order[i]];
        if (w == from || w->isAncestorOf(from))
            at = i;
    }
    if (at < 0)
        return false;
    if (from == productionDate_ || productionDate_->isAncestorOf(from)) {
        // A date still being typed counts; a refused one keeps the cursor there.
        if (!static_cast<TypedDateEdit *>(productionDate_)->commitTyped())
            return true;
    }
    // Read-only boxes are stepped over; the date is not tested and can be stopped at. From
    // position 3 going forward with position 4 read-only, the cursor lands on 5.
    for (qsizetype i = at + (back ? -1 : 1); i >= 0 && i < order.size(); i += back ? -1 : 1) {
        if (order[i] < 0 || !form_->isReadOnly(order[i])) {
            focusBox(order[i], back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
    }
    return true; // the first or the last box: the cursor stays
}

// Tells the form when a box is left, closes the list of offers and handles the keys. The open list
// has first claim on a key; Enter comes next, and the rest goes on to the widget itself.
bool TicketWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        // The box's number is needed, not the widget. The date picker is not in boxes_, so leaving
        // it matches nothing here.
        for (int i = 0; i < TicketForm::BoxCount; ++i) {
            if (watched == boxes_[i])
                form_->boxLeft(i);
        }
    }
    if (event->type() == QEvent::FocusOut && offersBox_ >= 0 && watched == boxes_[offersBox_]) {
        // Once the click that may have taken the focus is through: a click
        // on an offered value chooses it and gives the box the focus back.
        QTimer::singleShot(0, this, [this, box = offersBox_] {
            // By the time this runs, the list may already belong to another box or the focus may
            // be back; in both cases it must stay open.
            if (offersBox_ == box && !boxes_[box]->hasFocus())
                hideOffers();
        });
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (offersBox_ >= 0 && watched == boxes_[offersBox_] && offersList_->isVisible()) {
        const int count = offersList_->count();
        switch (key->key()) {
        case Qt::Key_Down:
            // From -1, with nothing chosen, Down goes to row 0; on the last row it stays there.
            offersList_->setCurrentRow(qMin(offersList_->currentRow() + 1, count - 1));
            return true;
        case Qt::Key_Up:
            // Up from nothing chosen would give -2, so it is held at row 0.
            offersList_->setCurrentRow(qMax(offersList_->currentRow() - 1, 0));
            return true;
        case Qt::Key_Escape:
            hideOffers(); // what was typed stays
            return true;
        default:
            // Without a chosen row, or with Shift held, Enter is not taken here and falls through
            // to the move between boxes below.
            if (enter && offersList_->currentRow() >= 0 && !(key->modifiers() & Qt::ShiftModifier)) {
                chooseOffer(offersList_->currentRow());
                return true;
            }
        }
    }
    // Enter moves the cursor only while a ticket is being written; when browsing, the key keeps
    // its usual handling.
    if (enter && form_->writing()) {
        hideOffers();
        return moveInPaperOrder(qobject_cast<QWidget *>(watched), key->modifiers() & Qt::ShiftModifier);
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the window in line with the form. It can run in the middle of typing, through the form's
// changed signal, so it must not disturb a box that is already right.
void TicketWindow::refresh() {
    for (int i = 0; i < TicketForm::BoxCount; ++i) {
        // An equal text is not set again, since setText would move the cursor to the end and drop
        // the undo history of the box being typed in.
        if (boxes_[i]->text() != form_->text(i)) {
            const QSignalBlocker quiet(boxes_[i]);
            boxes_[i]->setText(form_->text(i));
        }
        boxes_[i]->setReadOnly(form_->isReadOnly(i));
    }
    const QSignalBlocker quiet(productionDate_);
    if (form_->date().isValid()) {
        // Cleared so that a real date equal to the minimum is shown as a date and not as the text
        // left by another ticket.
        productionDate_->setSpecialValueText(QString());
        if (productionDate_->date() != form_->date())
            productionDate_->setDate(form_->date());
    } else {
        // No date to show: the stored text that is not a date, or nothing.
        const QString stored = form_->unreadableDate();
        // Qt takes an empty special text as none at all and would show 1601-01-01, so a blank
        // stands for no date.
        productionDate_->setSpecialValueText(stored.isEmpty() ? QStringLiteral(" ") : stored);
        productionDate_->setDate(productionDate_->minimumDate());
    }
    for (const QString &key : TicketForm::keys())
        buttons_.value(key)->setEnabled(form_->isEnabled(key));
    totalNote_->setText(form_->totalNote());
    showOrder();
    // Once writing ends, by saving or giving up, an open list would offer values for a box that
    // can no longer take them.
    if (!form_->writing())
        hideOffers();
}

// Fills the four order labels, or hides them when the ticket is not tied. It runs at each refresh,
// so the labels follow a tie made or undone.
void TicketWindow::showOrder() {
    const std::optional<TicketOrder> &order = form_->tiedOrder();
    const bool tied = order.has_value();
    for (QLabel *label : {orderLabel_, plannedLabel_, deliveredLabel_, remainingLabel_})
        label->setVisible(tied);
    if (!tied)
        return;
    const QString contract = order->contract;
    orderLabel_->setText(QStringLiteral("任务单 %1").arg(order->number) +
                         (contract.isEmpty() ? QString() : QStringLiteral("   合同编号 %1").arg(contract)));
    const TicketOrder &p = *order;
    // Shown for the planned and the remaining volume when the order has no planned one: the rest
    // cannot be worked out, while the delivered volume is still known.
    const QString unknown = QStringLiteral("?");
    plannedLabel_->setText(
        QStringLiteral("计划 %1 方").arg(p.planned ? DeliveryVolume::Text(*p.planned) : unknown));
    deliveredLabel_->setText(QStringLiteral("已送 %1 方").arg(DeliveryVolume::Text(p.delivered)));
    remainingLabel_->setText(
        QStringLiteral("剩余 %1 方").arg(p.planned ? DeliveryVolume::Text(p.remaining()) : unknown));
    // Last, because the names are copied from the texts set above.
    for (QLabel *label : {orderLabel_, plannedLabel_, deliveredLabel_, remainingLabel_})
        label->setAccessibleName(label->text());
}

// Lets the user tie the ticket to an order near its production date, change the tie or undo it.
// Problems in reading the orders and an empty choice are told before a dialog is opened.
void TicketWindow::pickOrder() {
    QString failure;
    const QList<TicketOrder> orders = form_->orderChoices(&failure);
    const QDate day = form_->date().isValid() ? form_->date() : QDate();
    const QString days = QStringLiteral("生产日期 %1 及前后 %2 天的待发、进行中任务单")
                             .arg(day.toString(QStringLiteral("yyyy-MM-dd")))
                             .arg(TicketForm::OrderDaysAround);
    // Tested before the list is, so that a failed read is not told as there being no orders.
    if (!failure.isEmpty()) {
        MsgBox::warning(this, QStringLiteral("无法读取任务单：\n") + failure, TicketForm::caption());
        return;
    }
    const QString tiedTo = form_->ticket().orderNumber;
    // A tied ticket still gets the dialog when there are no orders to choose from, since that is
    // where the tie can be undone.
    if (orders.isEmpty() && tiedTo.isEmpty()) {
        MsgBox::information(this, QStringLiteral("没有%1。").arg(days), TicketForm::caption());
        return;
    }
    OrderPickDialog dialog(orders, tiedTo, days, this);
    dialog.exec();
    // Three results: no value leaves the tie as it is, an empty text undoes it, and a number ties
    // the ticket to that order.
    if (const std::optional<QString> chosen = dialog.chosen()) {
        if (chosen->isEmpty())
            form_->untie();
        else
            form_->tieToOrder(*chosen);
    }
    // Reached after a dismissed dialog too, so the keyboard is back in the ticket either way.
    focusBox(form_->firstEmptyBox(), Qt::OtherFocusReason);
}

// Has the form start from the given order and returns whether the order was tied. A date still
// being typed is settled first; if it is refused, nothing is started and the result is false.
bool TicketWindow::startFromOrder(const QString &orderNumber) {
    if (!static_cast<TypedDateEdit *>(productionDate_)->commitTyped())
        return false;
    hideOffers();
    const bool tied = form_->startFromOrder(orderNumber);
    // Depends on the form adding, not on the tie: the cursor also moves when a new ticket is open
    // but the order could not be tied.
    if (form_->adding())
        focusBox(form_->firstEmptyBox(), Qt::OtherFocusReason);
    return tied;
}

// Nothing is read from the dialog afterwards; its callbacks have already passed what was found to
// the form.
void TicketWindow::openSearch() {
    TicketSearchDialog dialog(form_, this);
    dialog.exec();
}

namespace {

// Why a ticket printed without its code, and what to do about it.
QString withoutCodeNote(TicketPrinting::CodeProblem problem, const QString &detail) {
    using C = TicketPrinting::CodeProblem;
    // Shared opening of the messages. For TooLong the detail goes inside the sentence as the byte
    // counts; for the other problems it follows on a line of its own.
    const QString head = QStringLiteral("送货单已打印，但没有印二维码：");
    switch (problem) {
    case C::TooLong:
        return head + QStringLiteral("送货单的内容太多，二维码装不下（需要/可容 %1 "
                                     "字节）。请缩短施工单位、工地名称或施工部位。")
                          .arg(detail);
    case C::SecretUnusable:
        return head +
               QStringLiteral("本厂的签名密钥在这台电脑上无法使用。请管理员用“vorlane --new-plant-key”"
                              "生成新的密钥。\n") +
               detail;
    case C::KeyUnreadable:
        return head + QStringLiteral("无法读取本厂的签名密钥或送货单的任务单。\n") + detail;
    // Both leave the switch for the general message at the end, so the function returns a text for
    // None too.
    case C::NotSignable:
    case C::None:
        break;
    }
    return head + QStringLiteral("无法为这张送货单生成签名。\n") + detail;
}

} // namespace

// The form does the printing on paper_ and returns what happened; this method just tells the user.
// Several warnings may follow one another for a single print.
void TicketWindow::printTicket() {
    using P = TicketPrinting::Printed;
    const TicketPrinting::PrintResult printed = form_->printShown(*paper_);
    const auto warn = [this](const QString &text) {
        MsgBox::warning(this, text, TicketForm::caption());
    };
    // Shown ahead of the outcome, whatever that is, because a failure message makes sense only
    // once the user knows which printer was used.
    if (!printed.fallback.isEmpty())
        warn(printed.fallback);
    switch (printed.outcome) {
    case P::Refused:
        warn(QStringLiteral("送货单没有打印：无法读取或记入它的打印记录，不知道这是第几次打印。\n") +
             printed.detail);
        return;
    case P::SettingsUnreadable:
        warn(QStringLiteral("送货单没有打印：无法读取打印位移：\n") + printed.detail);
        return;
    case P::Failed:
        warn(QStringLiteral("送货单没有打印：") + printed.detail);
        return;
    // In these three cases the page is on paper, so the method goes on to what is lacking on it.
    case P::Printed:
    case P::Shortened:
    case P::WithoutCode:
        break;
    }
    // Goes by the list and not by the outcome, as a ticket printed without its code can have
    // shortened fields too; both warnings then appear.
    if (!printed.shortened.isEmpty())
        warn(TicketPrinter::ShortenedNote(printed.shortened, true));
    if (printed.outcome == P::WithoutCode)
        warn(withoutCodeNote(printed.codeProblem, printed.codeDetail));
}

void TicketWindow::showHistory() {
    // Access is checked before the window is made, so that a user without the right gets the
    // reason instead of an empty history.
    switch (form_->checkHistoryAccess()) {
    case TicketForm::HistoryAccess::Open:
        break;
    case TicketForm::HistoryAccess::NotAllowed:
        MsgBox::warning(this, QStringLiteral("您没有送货单的查询权限，不能查看送货单的历史。"),
                        TicketForm::caption());
        return;
    case TicketForm::HistoryAccess::Failed:
        MsgBox::warning(this, QStringLiteral("无法读取送货单的历史：\n") + form_->lastFailure(),
                        TicketForm::caption());
        return;
    }
    TicketHistoryWindow window(store_, form_->ticket().number, this);
    if (!window.load())
        return;
    window.exec();
}

// Opens the preview with the offsets, reprint mark and code place that the form works out.
// Unreadable settings stop it, as the texts could not be placed; an unknown mark gives a warning
// and the preview still opens.
void TicketWindow::previewTicket() {
    using P = TicketPrinting::Previewed;
    const TicketPrinting::PreviewResult preview = form_->previewShown();
    if (preview.outcome == P::SettingsUnreadable) {
        MsgBox::warning(this, QStringLiteral("无法读取打印位移：\n") + preview.detail, TicketForm::caption());
        return;
    }
    TicketPreviewWindow dialog(form_->ticket(), preview.offsets, this);
    // A copy shows the mark it will carry.
    if (!preview.mark.isEmpty())
        dialog.showReprintMark(preview.mark, preview.markPlace);
    dialog.preview()->setCodePlace(preview.codePlace);
    if (preview.outcome == P::MarkUnknown)
        MsgBox::warning(this, QStringLiteral("无法读取送货单的打印记录：\n") + preview.detail,
                        TicketForm::caption());
    // Checked again: the ticket may have been corrected elsewhere while the preview was open.
    connect(&dialog, &TicketPreviewWindow::printRequested, this, [this, &dialog] {
        // Closed first, so that messages from printing do not come up over a preview still open.
        // The dialog itself lives until exec() returns, after this handler is done.
        dialog.accept();
        form_->print();
    });
    dialog.exec();
}

bool TicketWindow::mayClose() {
    // A ticket being written is saved or dropped as the user answers, or the window stays.
    return form_->queryClose();
}

// With a window 800 wide and a ticket 856 wide, the left edge goes to -28, cutting both sides
// alike. The height at which the ticket stands is kept, since the toolbar is above it.
void TicketWindow::fitToSize() {
    // The ticket stays centred; a narrow window moves its left edge below zero.
    ticketFrame_->move((width() - ticketFrame_->width()) / 2, ticketFrame_->y());
    toolbar_->resize(width(), toolbar_->height());
}
