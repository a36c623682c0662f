/*
 * Builds the access-rights window and ties its controls to a RightsForm, which holds the choices
 * and does the work. User actions go to the form's slots, and its changed signal brings the state
 * back through refresh, which sets the controls with their signals blocked so that nothing echoes.
 * The grid shows the form's table directly and is therefore left out of refresh. A mouse click and
 * the space bar both end in flipCell, and the form's refusals come back as message boxes.
 */
#include "rights/gui/RightsWindow.h"

#include "widgets/Choices.h"
#include "widgets/FlexGrid.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"
#include "widgets/WorkingWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

// Places inside the frames, in twips.
constexpr int frameLeft = 60;
constexpr int frameHeight = 720;
constexpr int frameGap = 60;
constexpr int rowTop = 270;
constexpr int buttonLeft = 9600;
// Four frames are stacked above the grid: 60 + 4 * (720 + 60) = 3180 twips.
constexpr int gridTop = frameGap + 4 * (frameHeight + frameGap);
constexpr int rightMargin = 30; // the frames end this far from the window's right edge
// The grid's columns in twips, in the order of RightsTable's: 0 hides the
// module and group columns, -1 leaves a flag column as wide as the grid makes it.
constexpr int columnWidths[RightsTable::ColumnCount] = {500, 1200, 2500, 0, 0, 0, -1, -1, -1, -1, -1};

QFont listFont() {
    return Twips::font(QStringLiteral("宋体"), 11.25);
}

// Turns a refusal into the sentence for the message box. A new Refusal value needs a case here, or
// the box comes up with no text.
QString refusalText(RightsForm::Refusal why) {
    switch (why) {
    case RightsForm::Refusal::GridOfAnotherModule:
        return QStringLiteral("表格没有列出所选模块的功能，请重新选择用户或模块。");
    case RightsForm::Refusal::GridOfAnotherUser:
        return QStringLiteral("表格没有列出所选用户的权限，请重新选择用户或模块。");
    case RightsForm::Refusal::NoFunctionListed:
        return QStringLiteral("表格没有列出任何功能，请重新选择模块。");
    case RightsForm::Refusal::LastAdministrator:
        return QStringLiteral("改动后将没有用户能打开用户设置和权限设置，权限没有改动。");
    }
    return {};
}

} // namespace

// Creates the form first, since captions, module options and the grid's table come from it, then
// the controls from top to bottom, then the connections. The form is a child of the window and is
// deleted with it.
RightsWindow::RightsWindow(const Connection &conn, const UserSession &user, QWidget *parent)
    : WorkingWindow(parent), form_(new RightsForm(conn, user, this)) {
    setObjectName(QStringLiteral("frmAcc"));
    setWindowTitle(RightsForm::caption());
    setWindowIcon(Icons::function(RightsForm::caption()));
    setFont(Twips::font(QStringLiteral("宋体"), 9));

    currentUserFrame_ = frame(QStringLiteral("Frame1"), QStringLiteral("当前用户"), frameGap);
    departmentBox_ =
        labelledList(currentUserFrame_, QStringLiteral("labDept(0)"), QStringLiteral("所属门店："),
                     QStringLiteral("Combo1"), QStringLiteral("所属门店"), 240);
    userBox_ = labelledList(currentUserFrame_, QStringLiteral("labUser(0)"), QStringLiteral("用户编号："),
                            QStringLiteral("Combo2"), QStringLiteral("用户编号"), 4920);
    saveRightsButton_ = button(currentUserFrame_, QStringLiteral("Command3"), QStringLiteral("保存权限"));

    copyFrame_ =
        frame(QStringLiteral("Frame2"), QStringLiteral("复制权限"), frameGap + frameHeight + frameGap);
    sourceDepartmentBox_ = labelledList(copyFrame_, QStringLiteral("Label9(0)"), QStringLiteral("所属门店："),
                                        QStringLiteral("Combo3"), QStringLiteral("复制权限 所属门店"), 240);
    sourceUserBox_ = labelledList(copyFrame_, QStringLiteral("Label8(0)"), QStringLiteral("用户编号："),
                                  QStringLiteral("Combo4"), QStringLiteral("复制权限 用户编号"), 4920);
    copyButton_ = button(copyFrame_, QStringLiteral("Command1"), QStringLiteral("复制权限"));

    applyFrame_ =
        frame(QStringLiteral("Frame3"), QStringLiteral("套用权限"), frameGap + 2 * (frameHeight + frameGap));
    for (const Right right : AllRights) {
        const int i = static_cast<int>(right);
        QCheckBox *box = new QCheckBox(RightsForm::applyCaption(right), applyFrame_);
        box->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        box->setFont(listFont());
        // Box i starts 1560 twips after the one before it. The fifth starts at 240 + 4 * 1560 =
        // 6480 and ends at 7935, left of the button at 9600.
        box->setGeometry(Twips::rect(240 + i * 1560, rowTop, 1455, 345));
        box->setAccessibleName(box->text());
        Choices::onToggled(box, this, [this, right](bool on) { form_->setApplied(right, on); });
        // Stored under the right's own number, the index refresh uses to find the box again.
        applyBoxes_[static_cast<size_t>(i)] = box;
    }
    applyButton_ = button(applyFrame_, QStringLiteral("Command2"), QStringLiteral("套用权限"));

    moduleFrame_ =
        frame(QStringLiteral("Frame4"), QStringLiteral("显示模块"), frameGap + 3 * (frameHeight + frameGap));
    for (int i = 0; i < RightsForm::ModuleCount; ++i) {
        QRadioButton *option = new QRadioButton(RightsForm::moduleCaption(i), moduleFrame_);
        option->setObjectName(QStringLiteral("optMod(%1)").arg(i));
        option->setFont(listFont());
        option->setGeometry(Twips::rect(240 + i * 1560, rowTop, 1455, 345));
        option->setAccessibleName(option->text());
        // An option that is not shown is still created and keeps its place, so that the index in
        // moduleOptions_ stays equal to the form's module number.
        option->setVisible(RightsForm::moduleShown(i));
        Choices::onChosen(option, this, [this, i] { form_->chooseModule(i); });
        moduleOptions_[i] = option;
    }
    leaveButton_ = button(moduleFrame_, QStringLiteral("Command4"), QStringLiteral("离开"));

    rightsGrid_ = new FlexGrid(this);
    rightsGrid_->setObjectName(QStringLiteral("Grid1"));
    rightsGrid_->setAccessibleName(QStringLiteral("功能权限"));
    rightsGrid_->move(Twips::toPx(frameLeft), Twips::toPx(gridTop));
    rightsGrid_->showModel(&form_->table());
    for (int c = 0; c < RightsTable::ColumnCount; ++c)
        if (columnWidths[c] >= 0)
            rightsGrid_->setColWidth(c, columnWidths[c]);
    StyleGrid(rightsGrid_);
    // One cell at a time, so that the current flag is the one the space bar flips.
    rightsGrid_->view()->setSelectionBehavior(QAbstractItemView::SelectItems);
    rightsGrid_->view()->horizontalHeader()->setSectionsClickable(false);
    // The filter sits on the inner view because that is where key presses arrive; it sees them
    // before the view handles them.
    rightsGrid_->view()->installEventFilter(this);
    connect(rightsGrid_, &FlexGrid::cellClicked, this, &RightsWindow::flipCell);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progMain"));
    progressBar_->setRange(0, RightsForm::ProgressMaximum);
    progressBar_->setTextVisible(false);
    progressBar_->resize(Twips::size(4815, 300));
    progressBar_->hide();

    // QComboBox sends activated only when the user picks an entry, not when code sets the index,
    // so refilling a list does not reach the form as a choice.
    connect(departmentBox_, &QComboBox::activated, form_, &RightsForm::chooseDepartment);
    connect(userBox_, &QComboBox::activated, form_, &RightsForm::chooseUser);
    connect(sourceDepartmentBox_, &QComboBox::activated, form_, &RightsForm::chooseSourceDepartment);
    connect(sourceUserBox_, &QComboBox::activated, form_, &RightsForm::chooseSourceUser);
    connect(copyButton_, &QPushButton::clicked, form_, &RightsForm::copy);
    connect(applyButton_, &QPushButton::clicked, form_, &RightsForm::apply);
    connect(saveRightsButton_, &QPushButton::clicked, form_, &RightsForm::save);
    connect(leaveButton_, &QPushButton::clicked, form_, &RightsForm::leave);

    form_->setPresenter(MsgBox::presenterFor(this));
    connect(form_, &RightsForm::changed, this, &RightsWindow::refresh);
    connect(form_, &RightsForm::progress, this, &RightsWindow::showProgress);
    connect(form_, &RightsForm::progressHidden, progressBar_, &QWidget::hide);
    connect(form_, &RightsForm::closeRequested, this, &RightsWindow::closeWindow);
    connect(form_, &RightsForm::refused, this, [this](RightsForm::Refusal why) {
        MsgBox::warning(this, refusalText(why), RightsForm::caption());
    });
    resize(Twips::size(11385, 7425));
    // Loading comes last: whatever the form signals or asks while it loads needs the presenter and
    // the connections above to be in place.
    form_->load();
}

QGroupBox *RightsWindow::frame(const QString &name, const QString &title, int top) {
    auto *f = new QGroupBox(title, this);
    f->setObjectName(name);
    f->setAccessibleName(title);
    // The width here fits the window's starting size, 11385 - 60 - 30 = 11295 twips; fitToSize
    // replaces it when the size changes.
    f->setGeometry(Twips::rect(frameLeft, top, 11385 - frameLeft - rightMargin, frameHeight));
    return f;
}

QComboBox *RightsWindow::labelledList(QGroupBox *frame, const QString &labelName, const QString &caption,
                                      const QString &name, const QString &accessibleName, int left) {
    auto *label = new QLabel(caption, frame);
    label->setObjectName(labelName);
    label->setFont(listFont());
    // The label sits 45 twips lower than the list to line up with its text. With left at 240 the
    // list runs from 1440 to 4695, which leaves room for a second pair at 4920.
    label->setGeometry(Twips::rect(left, rowTop + 45, 1215, 255));
    auto *box = new QComboBox(frame);
    box->setObjectName(name);
    box->setFont(listFont());
    box->setGeometry(Twips::rect(left + 1200, rowTop, 3255, 345));
    box->setAccessibleName(accessibleName);
    label->setBuddy(box);
    return box;
}

QPushButton *RightsWindow::button(QGroupBox *frame, const QString &name, const QString &caption) {
    auto *b = new QPushButton(caption, frame);
    b->setObjectName(name);
    // Starting 30 twips higher and being 60 taller than the lists puts the button's middle on
    // theirs.
    b->setGeometry(Twips::rect(buttonLeft, rowTop - 30, 1455, 405));
    b->setAccessibleName(caption);
    return b;
}

// Copies the form's state into the controls and never the other way. It runs on each changed
// signal and may be called at any time after construction.
void RightsWindow::refresh() {
    const std::pair<QComboBox *, const RightsForm::Choice *> lists[] = {
        {departmentBox_, &form_->departments()},
        {userBox_, &form_->users()},
        {sourceDepartmentBox_, &form_->sourceDepartments()},
        {sourceUserBox_, &form_->sourceUsers()}};
    for (const auto &[box, choice] : lists) {
        // Blocked until the end of this pass, as clearing and refilling the list would otherwise
        // send index changes for choices nobody made.
        const QSignalBlocker quiet(box);
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        // The list is rebuilt only when its entries differ, so a mere change of selection leaves
        // the items alone.
        if (shown != choice->items) {
            box->clear();
            box->addItems(choice->items);
        }
        // Set in either case, since clear() loses the selection and the form's choice may have
        // moved within the same entries. An index of -1 shows the list with nothing chosen.
        box->setCurrentIndex(choice->current);
    }
    for (int i = 0; i < RightsForm::ModuleCount; ++i) {
        const QSignalBlocker quiet(moduleOptions_[i]);
        // Radio buttons in one frame exclude each other: checking the form's module unchecks the
        // former one, while setChecked(false) on the button that is checked has no effect by
        // itself.
        moduleOptions_[i]->setChecked(form_->module() == i);
    }
    for (const Right right : AllRights) {
        QCheckBox *box = applyBoxes_[static_cast<size_t>(right)];
        const QSignalBlocker quiet(box);
        box->setChecked(form_->applied(right));
    }
}

void RightsWindow::flipCell(int row, int col) {
    if (const std::optional<Right> right = RightsTable::rightAt(col))
        form_->flip(row - 1, *right);
}

// Lets the space bar flip the current flag as a click does. Other keys, and space with a modifier
// such as Ctrl, go on to the view.
bool RightsWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == rightsGrid_->view() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            if (rightsGrid_->row() > 0)
                flipCell(rightsGrid_->row(), rightsGrid_->col());
            // The plain space is consumed even on a header or a column without a flag, which keeps
            // the view from using it for its own selection.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The place is worked out anew at each step, so the bar follows a window whose size has changed.
// In a window 600 pixels high a bar of 20 goes to 290 for Centre and to 200 otherwise.
void RightsWindow::showProgress(int value, RightsForm::ProgressPlace place) {
    progressBar_->setValue(value);
    const int left = (width() - progressBar_->width()) / 2;
    const int top =
        place == RightsForm::ProgressPlace::Centre ? (height() - progressBar_->height()) / 2 : height() / 3;
    progressBar_->move(left, top);
    progressBar_->show();
    // The grid and the frames are siblings of the bar and could cover it.
    progressBar_->raise();
    // The loop runs without returning to the event loop: paint now.
    progressBar_->repaint();
}

void RightsWindow::fitToSize() {
    // A window too small for a size leaves the remaining controls as they are.
    const QSize grid(width() - rightsGrid_->x(), height() - rightsGrid_->y());
    if (grid.width() < 0 || grid.height() < 0)
        return;
    // The grid keeps its top left corner and takes all the space to the right and bottom edges,
    // while the frames below end rightMargin short of the edge.
    rightsGrid_->resize(grid);
    for (QGroupBox *f : {currentUserFrame_, copyFrame_, applyFrame_, moduleFrame_}) {
        const int w = width() - f->x() - Twips::toPx(rightMargin);
        // The frames share one left edge, so when the first has no room the others have none
        // either.
        if (w < 0)
            return;
        f->resize(w, f->height());
    }
}
