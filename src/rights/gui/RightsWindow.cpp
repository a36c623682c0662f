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
constexpr int gridTop = frameGap + 4 * (frameHeight + frameGap);
constexpr int rightMargin = 30; // the frames end this far from the window's right edge

QFont listFont() {
    return Twips::font(QStringLiteral("宋体"), 11.25);
}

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

RightsWindow::RightsWindow(const Connection &conn, const UserSession &user, QWidget *parent)
    : WorkingWindow(parent), form_(new RightsForm(conn, user, this)) {
    setObjectName(QStringLiteral("frmAcc"));
    setWindowTitle(RightsForm::Caption());
    setWindowIcon(Icons::function(RightsForm::Caption()));
    setFont(Twips::font(QStringLiteral("宋体"), 9));

    Frame1 = frame(QStringLiteral("Frame1"), QStringLiteral("当前用户"), frameGap);
    Combo[0] = labelledList(Frame1, QStringLiteral("labDept(0)"), QStringLiteral("所属门店："),
                            QStringLiteral("Combo1"), QStringLiteral("所属门店"), 240);
    Combo[1] = labelledList(Frame1, QStringLiteral("labUser(0)"), QStringLiteral("用户编号："),
                            QStringLiteral("Combo2"), QStringLiteral("用户编号"), 4920);
    Command3 = button(Frame1, QStringLiteral("Command3"), QStringLiteral("保存权限"));

    Frame2 = frame(QStringLiteral("Frame2"), QStringLiteral("复制权限"), frameGap + frameHeight + frameGap);
    Combo[2] = labelledList(Frame2, QStringLiteral("Label9(0)"), QStringLiteral("所属门店："),
                            QStringLiteral("Combo3"), QStringLiteral("复制权限 所属门店"), 240);
    Combo[3] = labelledList(Frame2, QStringLiteral("Label8(0)"), QStringLiteral("用户编号："),
                            QStringLiteral("Combo4"), QStringLiteral("复制权限 用户编号"), 4920);
    Command1 = button(Frame2, QStringLiteral("Command1"), QStringLiteral("复制权限"));

    Frame3 =
        frame(QStringLiteral("Frame3"), QStringLiteral("套用权限"), frameGap + 2 * (frameHeight + frameGap));
    for (int i = 1; i <= RightsForm::FlagCount; ++i) {
        QCheckBox *box = new QCheckBox(RightsForm::CheckCaption(i), Frame3);
        box->setObjectName(QStringLiteral("Check%1").arg(i));
        box->setFont(listFont());
        box->setGeometry(Twips::rect(240 + (i - 1) * 1560, rowTop, 1455, 345));
        box->setAccessibleName(box->text());
        Choices::onToggled(box, this, [this, i](bool on) { form_->setChecked(i, on); });
        Check[i - 1] = box;
    }
    Command2 = button(Frame3, QStringLiteral("Command2"), QStringLiteral("套用权限"));

    Frame4 =
        frame(QStringLiteral("Frame4"), QStringLiteral("显示模块"), frameGap + 3 * (frameHeight + frameGap));
    for (int i = 0; i < RightsForm::ModuleCount; ++i) {
        QRadioButton *option = new QRadioButton(RightsForm::ModuleCaption(i), Frame4);
        option->setObjectName(QStringLiteral("optMod(%1)").arg(i));
        option->setFont(listFont());
        option->setGeometry(Twips::rect(240 + i * 1560, rowTop, 1455, 345));
        option->setAccessibleName(option->text());
        option->setVisible(RightsForm::ModuleShown(i));
        Choices::onChosen(option, this, [this, i] { form_->ClickModule(i); });
        optMod[i] = option;
    }
    Command4 = button(Frame4, QStringLiteral("Command4"), QStringLiteral("离开"));

    Grid1 = new FlexGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAccessibleName(QStringLiteral("功能权限"));
    Grid1->move(Twips::toPx(frameLeft), Twips::toPx(gridTop));
    Grid1->setCols(RightsForm::GridCols);
    for (int c = 0; c < RightsForm::GridCols; ++c) {
        Grid1->setTextMatrix(0, c, RightsForm::GridHeaders()[c]);
        if (RightsForm::GridColWidth(c) >= 0)
            Grid1->setColWidth(c, RightsForm::GridColWidth(c));
    }
    // One cell at a time, so that the current flag is the one the space bar flips.
    Grid1->view()->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid1->view()->horizontalHeader()->setSectionsClickable(false);
    Grid1->view()->installEventFilter(this);
    connect(Grid1, &FlexGrid::cellClicked, form_, &RightsForm::ClickCell);

    progMain = new QProgressBar(this);
    progMain->setObjectName(QStringLiteral("progMain"));
    progMain->setRange(0, RightsForm::ProgressMaximum);
    progMain->setTextVisible(false);
    progMain->resize(Twips::size(4815, 300));
    progMain->hide();

    connect(Combo[0], &QComboBox::activated, form_, &RightsForm::ChooseDepartment);
    connect(Combo[1], &QComboBox::activated, form_, &RightsForm::ChooseUser);
    connect(Combo[2], &QComboBox::activated, form_, &RightsForm::ChooseSourceDepartment);
    connect(Combo[3], &QComboBox::activated, form_, &RightsForm::ChooseSourceUser);
    connect(Command1, &QPushButton::clicked, form_, &RightsForm::Copy);
    connect(Command2, &QPushButton::clicked, form_, &RightsForm::Apply);
    connect(Command3, &QPushButton::clicked, form_, &RightsForm::Save);
    connect(Command4, &QPushButton::clicked, form_, &RightsForm::Leave);

    form_->setPresenter(MsgBox::presenterFor(this));
    connect(form_, &RightsForm::changed, this, &RightsWindow::refresh);
    connect(form_, &RightsForm::progress, this, &RightsWindow::showProgress);
    connect(form_, &RightsForm::progressHidden, progMain, &QWidget::hide);
    connect(form_, &RightsForm::closeRequested, this, &RightsWindow::closeWindow);
    connect(form_, &RightsForm::refused, this, [this](RightsForm::Refusal why) {
        MsgBox::warning(this, refusalText(why), RightsForm::Caption());
    });
    resize(Twips::size(11385, 7425));
    form_->Load();
}

QGroupBox *RightsWindow::frame(const QString &name, const QString &title, int top) {
    auto *f = new QGroupBox(title, this);
    f->setObjectName(name);
    f->setAccessibleName(title);
    f->setGeometry(Twips::rect(frameLeft, top, 11385 - frameLeft - rightMargin, frameHeight));
    return f;
}

QComboBox *RightsWindow::labelledList(QGroupBox *frame, const QString &labelName, const QString &caption,
                                      const QString &name, const QString &accessibleName, int left) {
    auto *label = new QLabel(caption, frame);
    label->setObjectName(labelName);
    label->setFont(listFont());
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
    b->setGeometry(Twips::rect(buttonLeft, rowTop - 30, 1455, 405));
    b->setAccessibleName(caption);
    return b;
}

void RightsWindow::refresh() {
    for (int n = 1; n <= 4; ++n) {
        QComboBox *box = Combo[n - 1];
        const RightsForm::List &list = form_->combo(n);
        const QSignalBlocker quiet(box);
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        if (shown != list.items) {
            box->clear();
            box->addItems(list.items);
        }
        box->setCurrentIndex(list.current);
    }
    for (int i = 0; i < RightsForm::ModuleCount; ++i) {
        const QSignalBlocker quiet(optMod[i]);
        optMod[i]->setChecked(form_->module() == i);
    }
    for (int i = 1; i <= RightsForm::FlagCount; ++i) {
        const QSignalBlocker quiet(Check[i - 1]);
        Check[i - 1]->setChecked(form_->checked(i));
    }
    if (shownGridVersion_ != form_->gridVersion()) {
        redrawGrid();
        return;
    }
    // Only flags change between refills.
    for (int r = 1; r < form_->rows(); ++r)
        for (int c = RightsForm::FirstFlagCol; c < RightsForm::GridCols; ++c)
            if (Grid1->textMatrix(r, c) != form_->cell(r, c))
                setFlagCell(r, c);
}

void RightsWindow::redrawGrid() {
    shownGridVersion_ = form_->gridVersion();
    Grid1->setRedraw(false);
    Grid1->setRows(1);
    Grid1->setRows(form_->rows());
    for (int r = 1; r < form_->rows(); ++r) {
        for (int c = 0; c < RightsForm::FirstFlagCol; ++c)
            Grid1->setTextMatrix(r, c, form_->cell(r, c));
        Grid1->setCellAlignment(r, 0, Qt::AlignCenter);
        for (int c = RightsForm::FirstFlagCol; c < RightsForm::GridCols; ++c) {
            Grid1->setCellAlignment(r, c, Qt::AlignCenter);
            setFlagCell(r, c);
        }
    }
    StyleGrid(Grid1);
}

void RightsWindow::setFlagCell(int row, int col) {
    const QString value = form_->cell(row, col);
    Grid1->setTextMatrix(row, col, value);
    // Read as "用户设置 查询：1": the function, the column and the flag.
    const QString function = form_->cell(row, 2);
    const QString caption = RightsForm::GridHeaders()[col];
    Grid1->setCellAccessibleText(row, col,
                                 (function.isEmpty() ? caption : function + QLatin1Char(' ') + caption) +
                                     QStringLiteral("：") + value);
}

bool RightsWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Grid1->view() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            form_->ClickCell(Grid1->row(), Grid1->col());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RightsWindow::showProgress(int value, RightsForm::ProgressPlace place) {
    progMain->setValue(value);
    const int left = (width() - progMain->width()) / 2;
    const int top =
        place == RightsForm::ProgressPlace::Centre ? (height() - progMain->height()) / 2 : height() / 3;
    progMain->move(left, top);
    progMain->show();
    progMain->raise();
    // The loop runs without returning to the event loop: paint now.
    progMain->repaint();
}

void RightsWindow::fitToSize() {
    // A window too small for a size leaves the remaining controls as they are.
    const QSize grid(width() - Grid1->x(), height() - Grid1->y());
    if (grid.width() < 0 || grid.height() < 0)
        return;
    Grid1->resize(grid);
    for (QGroupBox *f : {Frame1, Frame2, Frame3, Frame4}) {
        const int w = width() - f->x() - Twips::toPx(rightMargin);
        if (w < 0)
            return;
        f->resize(w, f->height());
    }
}
