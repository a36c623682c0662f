/*
 * Shows a ListForm in widgets and passes the user's actions to it. Typing goes to setText(),
 * toolbar clicks to clickToolbar() and grid rows to chooseRow(); the form answers with signals, on
 * which the window copies texts, locks, button states and rows back into its widgets. One index
 * links the layout's fields, the definition's fields and fields_. Nothing is loaded in the
 * constructor: the list is read after the window is first shown, and the grid then fills row by
 * row while the progress bar is redrawn by hand.
 */
#include "masterdata/gui/ListWindow.h"

#include "masterdata/ListForm.h"
#include "masterdata/gui/ListSearchDialog.h"
#include "reports/gui/ReportViewer.h"
#include "widgets/FixedDialog.h"
#include "widgets/FlexGrid.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"
#include "widgets/WindowToolbar.h"
#include "widgets/WorkingWindow.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QToolBar>
#include <QWheelEvent>

namespace {

// An editable list box that can be locked like a text box: its text then
// cannot be typed over nor another entry chosen.
class LockableComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // The line edit exists only while the box is editable, so setEditable(true) has to come before
    // a lock can stop typing. The flag covers the other ways to change the entry: the popup, the
    // wheel and the arrow keys.
    void setLocked(bool locked) {
        locked_ = locked;
        if (lineEdit())
            lineEdit()->setReadOnly(locked);
    }
    bool isLocked() const { return locked_; }

    void showPopup() override {
        if (!locked_)
            QComboBox::showPopup();
    }

protected:
    // An ignored wheel event goes on to the parent widget instead of changing the entry.
    void wheelEvent(QWheelEvent *event) override {
        if (locked_)
            event->ignore();
        else
            QComboBox::wheelEvent(event);
    }
    // Only the keys that step through the entries are held back here; other keys still reach the
    // read-only line edit, so the text can be selected and copied.
    void keyPressEvent(QKeyEvent *event) override {
        const bool choosing = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                              event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
        if (locked_ && choosing)
            event->ignore();
        else
            QComboBox::keyPressEvent(event);
    }

private:
    bool locked_ = false;
};

constexpr int progressWidth = 6000; // twips
constexpr int progressHeight = 300;

} // namespace

// The form is a child of the window and is made first, because buildFields() and setUpGrid() read
// its definition. The signals are connected before refresh() and long before load(), so no row or
// state change of the loading is missed.
ListWindow::ListWindow(const ListDefinition &definition, const ListLayout &layout, ProgramStore &store,
                       const UserSession &user, QWidget *parent)
    : WorkingWindow(parent), form_(new ListForm(definition, store, user, this)) {
    setObjectName(definition.objectName);
    setWindowTitle(definition.caption);
    setWindowIcon(Icons::function(definition.caption));
    setFont(Twips::font(QStringLiteral("宋体"), 9));
    buildToolbar();
    buildFields(layout);

    listGrid_ = new FlexGrid(this);
    listGrid_->setObjectName(QStringLiteral("grdMain"));
    listGrid_->setAccessibleName(definition.caption);
    listGrid_->move(0, Twips::toPx(layout.gridTop));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("pgItem"));
    progressBar_->setRange(0, 100);
    progressBar_->setAccessibleName(QStringLiteral("进度"));
    progressBar_->resize(Twips::size(progressWidth, progressHeight));
    progressBar_->hide();
    setUpGrid();

    form_->setPresenter(MsgBox::presenterFor(this));
    connect(form_, &ListForm::changed, this, &ListWindow::refresh);
    connect(form_, &ListForm::comboChanged, this, &ListWindow::fillCombo);
    // One row is left because row 0 holds the headers.
    connect(form_, &ListForm::listCleared, this, [this] { listGrid_->setRows(1); });
    // The row is added before the bar moves, so the bar counts rows already in the grid.
    connect(form_, &ListForm::rowAdded, this, [this](int k, int n) {
        addGridRow(k);
        showProgress(k, n);
    });
    connect(form_, &ListForm::listFilled, this, &ListWindow::endFill);
    connect(form_, &ListForm::searchRequested, this, &ListWindow::openSearch);
    // The store is captured by reference and must outlive the window.
    connect(form_, &ListForm::reportRequested, this,
            [&store](const QString &reportId) { ReportViewer::ShowReport(store, reportId); });
    connect(form_, &ListForm::closeRequested, this, &ListWindow::closeWindow);
    connect(form_, &ListForm::deleteRefused, this, [this](AdminGuard::Verdict why, const QString &id) {
        const QString text =
            why == AdminGuard::Verdict::LoggedInUser
                ? QStringLiteral("用户 %1 是当前登录的用户，不能删除。").arg(id)
                : QStringLiteral("删除后将没有用户能打开用户设置和权限设置，用户 %1 没有删除。").arg(id);
        MsgBox::warning(this, text, form_->definition().caption);
    });
    // The grid's own row numbers count the header as row 0, as chooseRow() does; the view's index
    // below starts at the first data row, hence its + 1.
    connect(listGrid_, &FlexGrid::cellClicked, this, [this](int row, int) { form_->chooseRow(row); });
    // Enter on a row chosen with the keys does what a click does.
    connect(listGrid_->view(), &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { form_->chooseRow(index.row() + 1); });
    // Gives the widgets the form's starting texts, locks and button states, since no changed
    // signal has been sent to them yet.
    refresh();
    resize(Twips::size(12500, 7000));
}

// The second text of a button is the key sent to clickToolbar(). refresh() looks up an action for
// each of ListForm::toolbarKeys() and uses it unchecked, so a key added there needs a button here.
void ListWindow::buildToolbar() {
    using namespace WindowToolbar;
    const Built built = build(
        this,
        {button(QStringLiteral("查询"), QStringLiteral("srch"), QStringLiteral("yl")),
         button(QStringLiteral("新增"), QStringLiteral("add"), QStringLiteral("xz")),
         button(QStringLiteral("打印"), QStringLiteral("print"), QStringLiteral("dy")), separator(),
         button(QStringLiteral("更新"), QStringLiteral("edit"), QStringLiteral("xg")),
         button(QStringLiteral("删除"), QStringLiteral("del"), QStringLiteral("sc")), separator(),
         button(QStringLiteral("存档"), QStringLiteral("save"), QStringLiteral("bc")),
         button(QStringLiteral("放弃"), QStringLiteral("giveup"), QStringLiteral("fq")), separator(),
         button(QStringLiteral("离开"), QStringLiteral("out"), QStringLiteral("tc")), separator(), help()},
        [this](const QString &key) { form_->clickToolbar(key); });
    toolbar_ = built.bar;
    buttons_ = built.actions;
}

// Makes a label and an entry box for each layout entry, in order. The box's position in fields_ is
// the field number used with the form, so entries can't be skipped or reordered on their own.
void ListWindow::buildFields(const ListLayout &layout) {
    fieldsFrame_ = new QFrame(this);
    fieldsFrame_->setObjectName(QStringLiteral("fraTop"));
    fieldsFrame_->setFrameShape(QFrame::Box);
    fieldsFrame_->setFrameShadow(QFrame::Sunken);
    fieldsFrame_->setGeometry(Twips::rect(20, 600, 12000, layout.frameHeight));
    const QFont fieldFont = Twips::font(QStringLiteral("宋体"), 11.25);
    for (int i = 0; i < layout.fields.size(); ++i) {
        const ListLayout::Field &f = layout.fields[i];
        // The label runs up to the left edge of its box: a label at 120 with its box at 1200 is
        // 1080 twips wide.
        QLabel *label = FixedDialog::addLabel(fieldsFrame_, f.labelName, f.caption,
                                              {f.labelLeft, f.labelTop, f.left - f.labelLeft, 255});
        label->setFont(fieldFont);
        const QString control = form_->definition().fields.at(i).control;
        QWidget *box;
        // The control name in the definition decides the kind of box: names starting with "cmb"
        // get a drop-down, the others a plain text box.
        if (control.startsWith(QLatin1String("cmb"))) {
            auto *combo = new LockableComboBox(fieldsFrame_);
            combo->setEditable(true);
            // Enter on a typed text must not add it to the entries, which come from the form
            // alone.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMaxVisibleItems(20);
            FixedDialog::keepTypedText(combo);
            connect(combo, &QComboBox::editTextChanged, this, [this, i, combo](const QString &text) {
                // A locked field keeps its text, however the change came.
                if (!form_->setText(i, text)) {
                    // Putting the old text back would otherwise send editTextChanged again and
                    // re-enter this handler.
                    const QSignalBlocker quiet(combo);
                    combo->setEditText(form_->text(i));
                }
            });
            box = combo;
        } else {
            auto *edit = new QLineEdit(fieldsFrame_);
            // textChanged also fires for changes made by code, so every write to the box from this
            // window blocks its signals first.
            connect(edit, &QLineEdit::textChanged, this, [this, i, edit](const QString &text) {
                if (!form_->setText(i, text)) {
                    const QSignalBlocker quiet(edit);
                    edit->setText(form_->text(i));
                }
            });
            box = edit;
        }
        box->setObjectName(control);
        box->setFont(fieldFont);
        box->setGeometry(Twips::rect(f.left, f.top, f.width, f.height));
        FixedDialog::nameByLabel(box, label);
        // "备    注" reads 备注.
        box->setAccessibleName(box->accessibleName().remove(QLatin1Char(' ')));
        // Appended last, at index i, which is where refresh() and fillCombo() look for it.
        fields_ << box;
    }
}

// Needs the window's font to be set already, as the column widths are measured with it.
void ListWindow::setUpGrid() {
    const ListDefinition &definition = form_->definition();
    listGrid_->setCols(definition.gridColumns());
    listGrid_->setRows(1);
    for (int c = 0; c < definition.gridColumns(); ++c) {
        listGrid_->setCellAlignment(0, c, Qt::AlignCenter);
        listGrid_->setTextMatrix(0, c, definition.header(c));
    }
    // The width of "A" in the window's font, in twips.
    const double a = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('A')) * 1440.0 / logicalDpiX();
    for (int c = 0; c < definition.gridColumns(); ++c)
        listGrid_->setColWidth(c, qRound(definition.widthInA(c) * a));
    StyleGrid(listGrid_);
}

// Copies the form's whole state into the widgets, so it can run after any change and as often as
// needed.
void ListWindow::refresh() {
    for (int i = 0; i < fields_.size(); ++i) {
        const QString text = form_->text(i);
        // LockableComboBox has no Q_OBJECT of its own, so it is found with dynamic_cast and not
        // qobject_cast.
        if (auto *combo = dynamic_cast<LockableComboBox *>(fields_[i])) {
            // Text that already matches is left alone, because setting it again would move the
            // cursor while the user types. The blocked signals keep the form's own text from
            // coming back to it as typing.
            if (combo->currentText() != text) {
                const QSignalBlocker quiet(combo);
                combo->setEditText(text);
            }
            combo->setLocked(form_->isReadOnly(i));
        } else if (auto *edit = qobject_cast<QLineEdit *>(fields_[i])) {
            if (edit->text() != text) {
                const QSignalBlocker quiet(edit);
                edit->setText(text);
            }
            edit->setReadOnly(form_->isReadOnly(i));
        }
    }
    for (const QString &key : ListForm::toolbarKeys())
        buttons_.value(key)->setEnabled(form_->isEnabled(key));
}

// Does nothing when the definition has no department field (a negative index) or when that field
// is not a drop-down.
void ListWindow::fillCombo() {
    const int i = form_->definition().departmentField();
    auto *combo = i >= 0 ? dynamic_cast<LockableComboBox *>(fields_[i]) : nullptr;
    if (!combo)
        return;
    // The text in the box is the record's; only the entries change.
    const QSignalBlocker quiet(combo);
    // Clearing an editable box also empties its text; with signals on, that empty text would reach
    // the form as typing.
    combo->clear();
    combo->addItems(form_->comboItems());
    // Adding entries to an empty box selects the first one. The selection is dropped before the
    // record's text is put back, so that text stands even when it matches no entry.
    combo->setCurrentIndex(-1);
    combo->setEditText(form_->text(i));
}

// k counts data rows from 1: its cells are rows()[k - 1] and its grid row is k, below the header.
// The row is appended at the end, so the calls must come in the order 1 to n after the grid was
// cut to its header.
void ListWindow::addGridRow(int k) {
    if (k == 1)
        listGrid_->setRedraw(false); // StyleGrid draws the grid again at the end
    const QStringList &cells = form_->rows().at(k - 1);
    listGrid_->addItem(QString());
    // Cell by cell: a tab character in a stored text stays in its cell.
    for (int c = 0; c < cells.size() && c < listGrid_->cols(); ++c)
        listGrid_->setTextMatrix(k, c, cells[c]);
}

// Called for each row, but redraws only when the whole percentage changes: of 400 rows, row 50
// gives 12 and row 51 gives 12 again and returns. n must not be zero, which holds because a row
// has just been added.
void ListWindow::showProgress(int k, int n) {
    // The product is formed in 64 bits, since k times 100 would overflow an int beyond about 21
    // million rows.
    const int value = static_cast<int>(static_cast<qint64>(k) * progressBar_->maximum() / n);
    if (progressBar_->isVisible() && value == progressBar_->value())
        return;
    const int w = Twips::toPx(progressWidth);
    // Centred over the grid, and placed anew at each step so that it follows the window's present
    // size.
    progressBar_->setGeometry((width() - w) / 2,
                              listGrid_->y() + (listGrid_->height() - progressBar_->height()) / 2, w,
                              progressBar_->height());
    progressBar_->show();
    // The bar and the grid are siblings, so it has to be raised to stay in front.
    progressBar_->raise();
    progressBar_->setValue(value);
    progressBar_->repaint(); // the fill holds the event loop; the bar is drawn at once
}

// Also turns the grid's drawing back on after addGridRow() switched it off at the first row.
void ListWindow::endFill() {
    progressBar_->hide();
    StyleGrid(listGrid_);
}

// exec() returns only once the dialog is closed, so the dialog can live on the stack. It works on
// this window's form, and rows it finds arrive through the same signals as any other fill.
void ListWindow::openSearch() {
    ListSearchDialog dialog(form_, this);
    dialog.exec();
}

bool ListWindow::mayClose() {
    // Typed work is saved or dropped as the user answers, or the window stays.
    return form_->queryClose();
}

void ListWindow::firstShown() {
    // The list is read once the window is on the screen, so the bar is seen moving.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Drawn before the fill holds the event loop: the empty grid stays seen behind the bar.
            repaint();
            // Queued, so it runs once control is back in the event loop; with the window as its
            // context, the call is dropped if the window is destroyed before then.
            form_->load();
        },
        Qt::QueuedConnection);
}

// Only widths and the grid's height follow the window; the toolbar and the field frame keep their
// heights, and the grid takes what is left below its fixed top.
void ListWindow::fitToSize() {
    toolbar_->resize(width(), toolbar_->height());
    // Too small a window gives no negative sizes.
    fieldsFrame_->resize(qMax(0, width() - Twips::toPx(40)), fieldsFrame_->height());
    listGrid_->resize(width(), qMax(0, height() - listGrid_->y()));
}
