/*
 * Puts an OrderForm on the screen: search boxes, the boxes of one order, a toolbar and the list of
 * orders. Typing and clicks go to the form through its setters, ToolbarClick() and RowClick(); the
 * form answers with changed, and refresh() copies its state back into the widgets with their
 * signals blocked, so that showing a value is not taken for typing. Toolbar clicks first commit
 * half-typed dates through commitDates(). The list is filled again when listNumber() differs from
 * shownList_. Loading waits for firstShown(), after everything is built and connected.
 */
#include "orders/gui/OrderWindow.h"

#include "orders/OrderForm.h"
#include "reports/gui/ReportViewer.h"
#include "widgets/FixedDialog.h"
#include "widgets/FlexGrid.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"
#include "widgets/TypedDateEdit.h"
#include "widgets/WindowToolbar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>

namespace {

// Places in twips.
constexpr int findTop = 600; // below the toolbar
constexpr int findHeight = 540;
// 600 + 540 + 60 = 1200 twips, so the frames and the grid follow a change of findHeight.
constexpr int fieldsTop = findTop + findHeight + 60;
constexpr int columnWidth = 3300; // a label and its box
constexpr int labelWidth = 1350;
// A box starts 1380 into its column and is 1800 wide, ending at 3180; the remaining 120 of the
// 3300 keep it off the next label.
constexpr int boxLeft = 1380; // within the column
constexpr int boxWidth = 1800;
constexpr int rowHeight = 450;
// With four fields to a row, five rows have room for 20; more fields need a higher number here, or
// they run into the state line.
constexpr int fieldRows = 5;
// The fields, then a row for the state and one for what was delivered.
constexpr int fieldsHeight = 150 + (fieldRows + 2) * rowHeight;
// The frame is 150 + 7 * 450 = 3300 high, which puts this line at 1200 + 3300 + 60 = 4560 and the
// grid at 4920.
constexpr int infoTop = fieldsTop + fieldsHeight + 60;
constexpr int gridTop = infoTop + 360;

// The grid's columns in twips, as Headers() names them.
constexpr int columnWidths[] = {1100, 1200, 1000, 800, 2400, 2400, 1600, 1200, 1000, 1000, 1000, 700, 1000};

QString dateRefusal(const QString &name, const QString &typed) {
    return QStringLiteral("%1“%2”不是日期，请按年月日输入，如 20261205 或 2026-12-05。").arg(name, typed);
}

// Makes a date box whose refused text is reported in a message over the window. The parent is the
// frame the box lies in, so the window is passed apart from it.
TypedDateEdit *dateBox(QWidget *parent, const QString &objectName, const QString &name,
                       const FixedDialog::Place &p, QWidget *window) {
    auto *box = new TypedDateEdit(parent, [window, name](const QString &typed) {
        MsgBox::warning(window, dateRefusal(name, typed), OrderForm::Caption());
    });
    box->setObjectName(objectName);
    box->setGeometry(Twips::rect(p.left, p.top, p.width, p.height));
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    // The earliest date also serves refresh() as the value for no date: Qt shows the special value
    // text in place of the minimum.
    box->setMinimumDate(QDate(1601, 1, 1));
    box->setMaximumDate(QDate(9999, 12, 31));
    box->setAccessibleName(name);
    return box;
}

} // namespace

OrderWindow::OrderWindow(ProgramStore &store, const UserSession &user, QWidget *parent)
    : WorkingWindow(parent), form_(new OrderForm(store, user, this)) {
    setObjectName(QStringLiteral("frmOrder"));
    setWindowTitle(OrderForm::Caption());
    setWindowIcon(Icons::function(OrderForm::Caption()));
    setFont(Twips::font(QStringLiteral("宋体"), 9));
    buildToolbar();
    buildFind();
    buildFields();

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFont(Twips::font(QStringLiteral("宋体"), 10.5));
    lblInfo->setGeometry(Twips::rect(120, infoTop, 12000, 300));
    lblInfo->setAccessibleName(QStringLiteral("列表说明"));

    grdOrder = new FlexGrid(this);
    grdOrder->setObjectName(QStringLiteral("grdOrder"));
    grdOrder->setAccessibleName(QStringLiteral("任务单列表"));
    grdOrder->move(0, Twips::toPx(gridTop));
    // The row of a cell click goes on as it is, with orders counted from 1, while the model index
    // below starts at 0 and needs the + 1.
    connect(grdOrder, &FlexGrid::cellClicked, this, [this](int row, int) { form_->RowClick(row); });
    // Enter on a row chosen with the keys does what a click does.
    connect(grdOrder->view(), &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { form_->RowClick(index.row() + 1); });

    // Set before firstShown() loads, so the form can already speak to the user.
    form_->setPresenter(MsgBox::presenterFor(this));
    connect(form_, &OrderForm::changed, this, &OrderWindow::refresh);
    // The store is captured by reference, so it must outlive this window.
    connect(form_, &OrderForm::reportRequested, this,
            [&store](const QString &reportId) { ReportViewer::ShowReport(store, reportId); });
    connect(form_, &OrderForm::closeRequested, this, &OrderWindow::closeWindow);
    // Sets up the headers and notes shownList_ before refresh() compares it with the form's
    // number.
    fillGrid();
    refresh();
    resize(Twips::size(13500, 8000));
}

void OrderWindow::buildToolbar() {
    using namespace WindowToolbar;
    // The key given with a button is what the handler gets, what the shortcuts name and what
    // refresh() looks up in buttons_.
    const Built built = build(
        this,
        {button(QStringLiteral("查询"), QStringLiteral("srch"), QStringLiteral("yl")),
         button(QStringLiteral("新增"), QStringLiteral("add"), QStringLiteral("xz")),
         button(QStringLiteral("复制"), QStringLiteral("copy"), QStringLiteral("fz")),
         button(QStringLiteral("打印"), QStringLiteral("print"), QStringLiteral("dy")), separator(),
         button(QStringLiteral("更新"), QStringLiteral("edit"), QStringLiteral("xg")),
         button(QStringLiteral("暂停"), QStringLiteral("pause"), QStringLiteral("zt")),
         button(QStringLiteral("恢复"), QStringLiteral("resume"), QStringLiteral("hf")),
         button(QStringLiteral("完成"), QStringLiteral("finish"), QStringLiteral("wc")),
         button(QStringLiteral("取消"), QStringLiteral("cancel"), QStringLiteral("qx")), separator(),
         button(QStringLiteral("存档"), QStringLiteral("save"), QStringLiteral("bc")),
         button(QStringLiteral("放弃"), QStringLiteral("giveup"), QStringLiteral("fq")), separator(),
         button(QStringLiteral("离开"), QStringLiteral("out"), QStringLiteral("tc")), separator(), help()},
        [this](const QString &key) {
            // A date still being typed counts; a refused one stops the click.
            if (!commitDates())
                return;
            // adding() is asked after the click, because the form may not have begun a new order;
            // then the cursor stays where it is.
            form_->ToolbarClick(key);
            // A new order: the cursor goes to the first box still to be typed.
            if ((key == QLatin1String("add") || key == QLatin1String("copy")) && form_->adding())
                focusField(form_->firstEmptyField());
        });
    Toolbar = built.bar;
    buttons_ = built.actions;
    // An order typed without the mouse: 新增, 存档 and 查询 on keys of their own.
    addShortcuts(this, built,
                 {{QStringLiteral("add"), QKeySequence(Qt::CTRL | Qt::Key_N)},
                  {QStringLiteral("save"), QKeySequence(Qt::CTRL | Qt::Key_S)},
                  {QStringLiteral("srch"), QKeySequence(Qt::Key_F5)}});
}

void OrderWindow::buildFind() {
    fraFind = new QFrame(this);
    fraFind->setObjectName(QStringLiteral("fraFind"));
    fraFind->setFrameShape(QFrame::Box);
    fraFind->setFrameShadow(QFrame::Sunken);
    fraFind->setGeometry(Twips::rect(20, findTop, 13200, findHeight));
    const QFont font = Twips::font(QStringLiteral("宋体"), 10.5);
    const auto label = [&](int i, const QString &caption, const FixedDialog::Place &place) {
        QLabel *l = FixedDialog::addLabel(fraFind, QStringLiteral("lbl(%1)").arg(i), caption, place);
        l->setFont(font);
        return l;
    };
    QLabel *dateLabel = label(0, QStringLiteral("计划日期"), {120, 90, 1000, 360});
    // The box lies in fraFind, but its refusal is shown over the whole window.
    dt[0] =
        dateBox(fraFind, QStringLiteral("dt(0)"), QStringLiteral("起始日期"), {1140, 90, 1700, 360}, this);
    dateLabel->setBuddy(dt[0]);
    label(1, QStringLiteral("至"), {2940, 90, 300, 360})->setAlignment(Qt::AlignCenter);
    dt[1] =
        dateBox(fraFind, QStringLiteral("dt(1)"), QStringLiteral("终止日期"), {3240, 90, 1700, 360}, this);
    QLabel *stateLabel = label(2, QStringLiteral("状态"), {5160, 90, 600, 360});
    cmbState = new QComboBox(fraFind);
    cmbState->setObjectName(QStringLiteral("cmbState"));
    cmbState->setGeometry(Twips::rect(5760, 90, 1500, 360));
    // The index in the box is the form's state choice in both directions, so the items must keep
    // the order of StateChoices().
    for (const OrderForm::StateChoice &c : OrderForm::StateChoices())
        cmbState->addItem(c.name);
    FixedDialog::nameByLabel(cmbState, stateLabel);
    QLabel *findLabel = label(3, QStringLiteral("查找"), {7500, 90, 600, 360});
    txtFind = new QLineEdit(fraFind);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setGeometry(Twips::rect(8100, 90, 3600, 360));
    txtFind->setPlaceholderText(QStringLiteral("施工单位、工地名称或任务单号"));
    findLabel->setBuddy(txtFind);
    txtFind->setAccessibleName(QStringLiteral("查找"));
    txtFind->setAccessibleDescription(QStringLiteral("施工单位、工地名称或任务单号中含有的文字，按回车查询"));
    // Lets eventFilter() turn Enter in this box into a query.
    txtFind->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(dt[0]), static_cast<QWidget *>(dt[1]),
                       static_cast<QWidget *>(cmbState), static_cast<QWidget *>(txtFind)})
        w->setFont(font);

    // Connected after the boxes are filled: the first addItem() makes index 0 current, and that
    // must not replace the form's own choice before refresh() shows it.
    connect(dt[0], &QDateEdit::dateChanged, this, [this](const QDate &d) { form_->setFromDate(d); });
    connect(dt[1], &QDateEdit::dateChanged, this, [this](const QDate &d) { form_->setToDate(d); });
    connect(cmbState, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo box with nothing chosen reports -1, which is no state choice.
        if (index >= 0)
            form_->setStateChoice(index);
    });
    connect(txtFind, &QLineEdit::textChanged, this,
            [this](const QString &text) { form_->setFindText(text); });
}

void OrderWindow::buildFields() {
    fraTop = new QFrame(this);
    fraTop->setObjectName(QStringLiteral("fraTop"));
    fraTop->setFrameShape(QFrame::Box);
    fraTop->setFrameShadow(QFrame::Sunken);
    fraTop->setGeometry(Twips::rect(20, fieldsTop, 13200, fieldsHeight));
    const QFont font = Twips::font(QStringLiteral("宋体"), 10.5);
    // Four to a row in the order of the fields, which is the order of Tab and Enter.
    for (int f = 0; f < Order::FieldCount; ++f) {
        // Field 6 gets row 1 and column 2, so left is 120 + 2 * 3300 = 6720 and top 150 + 450 =
        // 600.
        const int row = f / 4, column = f % 4;
        const int left = 120 + column * columnWidth, top = 150 + row * rowHeight;
        // The label is named after the field number, as is the text box below, so both change when
        // the fields are reordered.
        QLabel *label = FixedDialog::addLabel(fraTop, QStringLiteral("Label1(%1)").arg(f), Order::Caption(f),
                                              {left, top, labelWidth, 360});
        label->setFont(font);
        // The remark, last, takes the rest of its row.
        const int width = f == Order::Remark ? boxWidth + columnWidth : boxWidth;
        QWidget *box;
        // The planned date is the one field with a date box; the others are line edits, and
        // refresh() casts them on that ground.
        if (f == Order::PlannedDate) {
            dtPlan = dateBox(fraTop, QStringLiteral("dtPlan"), Order::Caption(f),
                             {left + boxLeft, top, width, 360}, this);
            // Whether the form took the date is seen by asking for it again. The refresh() that
            // follows a refusal blocks the box's signals, so this does not call itself.
            connect(dtPlan, &QDateEdit::dateChanged, this, [this](const QDate &d) {
                form_->setPlannedDate(d);
                if (form_->plannedDate() != d)
                    refresh(); // a locked box shows the order's date again
            });
            dtPlan->installEventFilter(this);
            box = dtPlan;
        } else {
            auto *edit = new QLineEdit(fraTop);
            edit->setObjectName(QStringLiteral("txt(%1)").arg(f));
            edit->setGeometry(Twips::rect(left + boxLeft, top, width, 360));
            // However the text came (typing, pasting, the accessibility
            // interface), the box shows what the form keeps of it.
            connect(edit, &QLineEdit::textChanged, this, [this, f, edit](const QString &text) {
                // False means the form keeps something other than the typed text. The kept text is
                // put back with signals blocked, or setText() would start this handler again.
                if (!form_->setText(f, text)) {
                    const int cursor = edit->cursorPosition();
                    const QSignalBlocker quiet(edit);
                    edit->setText(form_->text(f));
                    // setText() moves the cursor to the end, so its place is restored, cut to the
                    // kept length: a cursor at 12 in a text cut to 10 goes to 10.
                    edit->setCursorPosition(qMin(cursor, static_cast<int>(edit->text().size())));
                }
            });
            edit->installEventFilter(this);
            box = edit;
        }
        box->setFont(font);
        FixedDialog::nameByLabel(box, label);
        // Indexed by field number, which is what focusField(), eventFilter() and refresh() count
        // on.
        fields_[f] = box;
        // Links each box to the one before it; the first has none.
        if (f > 0)
            setTabOrder(fields_[f - 1], box);
    }
    // Adds a caption and an empty text under the fields. Rows 5 and 6 give Label2(0) and
    // Label2(1), at 2400 and 2850 twips; the text runs over all four columns, 3 * 3300 + 1800 =
    // 11700 wide.
    const auto line = [&](int row, const QString &caption, const QString &name) {
        const int top = 150 + row * rowHeight;
        FixedDialog::addLabel(fraTop, QStringLiteral("Label2(%1)").arg(row - fieldRows), caption,
                              {120, top, labelWidth, 360})
            ->setFont(font);
        auto *text = new QLabel(fraTop);
        text->setObjectName(name);
        text->setFont(font);
        text->setGeometry(Twips::rect(120 + boxLeft, top, 3 * columnWidth + boxWidth, 360));
        text->setAccessibleName(caption);
        return text;
    };
    lblState = line(fieldRows, QStringLiteral("状态"), QStringLiteral("lblState"));
    lblProgress = line(fieldRows + 1, QStringLiteral("送货进度"), QStringLiteral("lblProgress"));
}

// Takes over what is typed in the date boxes and stops at the first refusal, so the user gets one
// message and the boxes after it are not tried.
bool OrderWindow::commitDates() {
    for (QDateEdit *box : {dt[0], dt[1], dtPlan}) {
        // The members are declared as QDateEdit, but all three come from dateBox(), which makes
        // the cast valid.
        if (!static_cast<TypedDateEdit *>(box)->commitTyped())
            return false;
    }
    return true;
}

// A number outside the fields, such as -1, leaves the focus alone.
void OrderWindow::focusField(int field) {
    if (field >= 0 && field < Order::FieldCount && fields_[field])
        fields_[field]->setFocus(Qt::OtherFocusReason);
}

// Sees the keys of the search text, the planned date and the order's text boxes before they do.
// Returning true swallows the key; the rest goes on to the base class.
bool OrderWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A locked date box takes no typed date.
        if (watched == dtPlan && dtPlan->isReadOnly() && !key->text().isEmpty() &&
            key->text().at(0).isPrint())
            return true;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == txtFind) {
            form_->ToolbarClick(QStringLiteral("srch"));
            return true;
        }
        // Enter goes on to the next box, Shift+Enter back, as Tab does.
        if (enter && (form_->mode() & RecordMode::Writing) != 0) {
            // Finds the field the key came from: the box itself or a widget inside it.
            for (int f = 0; f < Order::FieldCount; ++f) {
                QWidget *box = fields_[f];
                if (box != watched && !box->isAncestorOf(qobject_cast<QWidget *>(watched)))
                    continue;
                // A refused date keeps the cursor in its box, and the key ends here.
                if (box == dtPlan && !commitDates())
                    return true;
                const bool back = key->modifiers() & Qt::ShiftModifier;
                // Steps over locked boxes: with field 4 locked, Enter in field 3 goes to field 5
                // and Shift+Enter in 5 goes back to 3.
                for (int next = f + (back ? -1 : 1); next >= 0 && next < Order::FieldCount;
                     next += back ? -1 : 1) {
                    if (!form_->isReadOnly(next)) {
                        fields_[next]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                        break;
                    }
                }
                // Past the first or last open box the focus stays, but the key is still used up.
                return true;
            }
        }
    }
    return WorkingWindow::eventFilter(watched, event);
}

// Copies the form's whole state into the widgets. Values are compared before they are set, so a
// box that already agrees keeps its cursor and selection while the user types.
void OrderWindow::refresh() {
    for (int f = 0; f < Order::FieldCount; ++f) {
        if (f == Order::PlannedDate) {
            const QSignalBlocker quiet(dtPlan);
            const QDate date = form_->plannedDate();
            if (date.isValid()) {
                // Clears what an order without a date left behind, so the minimum date too would
                // be shown as a date.
                dtPlan->setSpecialValueText(QString());
                if (dtPlan->date() != date)
                    dtPlan->setDate(date);
            } else {
                // No date to show: nothing, or a stored text that is no date.
                const QString stored = form_->text(f);
                // A single space, because an empty special text switches the feature off in Qt and
                // the box would read 1601-01-01.
                dtPlan->setSpecialValueText(stored.isEmpty() ? QStringLiteral(" ") : stored);
                // Moving to the minimum is what makes the special text appear.
                dtPlan->setDate(dtPlan->minimumDate());
            }
            dtPlan->setReadOnly(form_->isReadOnly(f));
            continue;
        }
        auto *edit = static_cast<QLineEdit *>(fields_[f]);
        if (edit->text() != form_->text(f)) {
            const QSignalBlocker quiet(edit);
            edit->setText(form_->text(f));
        }
        edit->setReadOnly(form_->isReadOnly(f));
    }
    const std::pair<QDateEdit *, QDate> dates[] = {{dt[0], form_->fromDate()}, {dt[1], form_->toDate()}};
    for (const auto &[box, date] : dates) {
        // An invalid date from the form leaves the box showing what it had.
        if (date.isValid() && box->date() != date) {
            const QSignalBlocker quiet(box);
            box->setDate(date);
        }
    }
    // Blocked like the other boxes, or showing the choice would hand it to setStateChoice() again.
    if (cmbState->currentIndex() != form_->stateChoice()) {
        const QSignalBlocker quiet(cmbState);
        cmbState->setCurrentIndex(form_->stateChoice());
    }
    if (txtFind->text() != form_->findText()) {
        const QSignalBlocker quiet(txtFind);
        txtFind->setText(form_->findText());
    }
    lblState->setText(form_->StateLine());
    lblProgress->setText(form_->ProgressLine());
    lblInfo->setText(form_->ListDescription());
    // A key in ToolbarKeys() without a button in buildToolbar() would give a null action here.
    for (const QString &key : OrderForm::ToolbarKeys())
        buttons_.value(key)->setEnabled(form_->isEnabled(key));
    // Comes before the row is chosen below, because shownRow() counts in the form's present list.
    if (shownList_ != form_->listNumber())
        fillGrid();
    // The shown order is the chosen row of the list.
    const int row = form_->shownRow();
    QTableView *view = grdOrder->view();
    // Row 4 of the form is model row 3. Moving the current index does not come back to the form,
    // as RowClick() is connected to clicks and activation alone. With row 0 the list has no chosen
    // row, so an old choice is cleared.
    if (row > 0 && view->currentIndex().row() != row - 1)
        view->setCurrentIndex(view->model()->index(row - 1, 0));
    else if (row == 0 && view->currentIndex().isValid())
        view->selectionModel()->clear();
}

// Fills headers and rows anew from the form. The chosen row is not restored here; refresh() sets
// it afterwards.
void OrderWindow::fillGrid() {
    shownList_ = form_->listNumber();
    const QStringList &headers = OrderForm::Headers();
    const QList<QStringList> rows = form_->Rows();
    // Drawing stays off until all cells and styles are set, so the list is not repainted cell by
    // cell.
    grdOrder->setRedraw(false);
    grdOrder->setRows(1);
    grdOrder->setCols(static_cast<int>(headers.size()));
    for (int c = 0; c < headers.size(); ++c) {
        grdOrder->setTextMatrix(0, c, headers[c]);
        grdOrder->setCellAlignment(0, c, Qt::AlignCenter);
        // columnWidths has 13 entries read by header index, so Headers() must not name more than
        // that. The right-aligned columns below are fixed positions as well and must move along
        // when a column is put in before them.
        grdOrder->setColWidth(c, columnWidths[c]);
    }
    // The header takes grid row 0, so order r lands in grid row r + 1.
    grdOrder->setRows(static_cast<int>(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        // Cells past the headers are left out, and a short row leaves its last cells unset.
        for (int c = 0; c < rows[r].size() && c < headers.size(); ++c) {
            grdOrder->setTextMatrix(r + 1, c, rows[r][c]);
            // The volumes and the trucks read as numbers.
            if (c >= 8 && c <= 11)
                grdOrder->setCellAlignment(r + 1, c, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    StyleGrid(grdOrder);
    grdOrder->setRedraw(true);
}

void OrderWindow::firstShown() {
    // On the screen before the list is read, so that a refusal stands over the window.
    form_->Load();
}

bool OrderWindow::mayClose() {
    // An order being written is saved or dropped as the user answers, or the window stays.
    return form_->QueryClose();
}

void OrderWindow::fitToSize() {
    // The bar keeps its height and follows the window's width.
    Toolbar->resize(width(), Toolbar->height());
    // Too small a window gives no negative sizes.
    fraFind->resize(qMax(0, width() - Twips::toPx(40)), fraFind->height());
    // 40 twips are the margin of 20 on both sides of a frame; the info line below uses 240 for its
    // margins of 120.
    fraTop->resize(qMax(0, width() - Twips::toPx(40)), fraTop->height());
    lblInfo->resize(qMax(0, width() - Twips::toPx(240)), lblInfo->height());
    // The grid takes what is left under its top edge, down to zero in a very low window.
    grdOrder->resize(width(), qMax(0, height() - grdOrder->y()));
}
