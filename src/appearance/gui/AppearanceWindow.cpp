/*
 * Builds the appearance window, with one page for skins and one for themes, and ties its controls
 * to a StyleForm. A user's action calls the form; the form answers with changed(), and refresh()
 * copies its state into the controls with their signals blocked, so the round ends there. Skin
 * file problems come back through skinRefused() and become a message. Sizing runs apart from this:
 * showing the window or changing its font queues fitContents(), which fits it to its pages and to
 * the MDI area.
 */
#include "appearance/gui/AppearanceWindow.h"

#include "appearance/StyleForm.h"
#include "appearance/gui/SkinFramework.h"
#include "foundation/AppHome.h"
#include "widgets/Choices.h"
#include "widgets/CommandBar.h"
#include "widgets/DockPane.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/ThemeColors.h"
#include "widgets/Twips.h"
#include "widgets/WorkingWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives the part of the message that showRefusal() puts after the colon, without a full stop,
// since the caller adds it. The switch has no default, which lets a compiler warn when a new kind
// is not handled; the last return covers a value outside the enum.
QString describe(const SkinProblem &p) {
    switch (p.kind) {
    case SkinProblem::None:
        return {};
    case SkinProblem::Unreadable:
        return QStringLiteral("文件不存在或无法读取");
    case SkinProblem::TooLarge:
        return QStringLiteral("文件太大，不是皮肤文件");
    case SkinProblem::NotText:
        return QStringLiteral("不是文本文件");
    case SkinProblem::NotUtf8:
        return QStringLiteral("不是 UTF-8 编码的文本");
    case SkinProblem::NoSkinSection:
        return QStringLiteral("缺少 [Skin] 节");
    case SkinProblem::BadLine:
        return QStringLiteral("第 %1 行无法识别：%2").arg(p.line).arg(p.value);
    case SkinProblem::DuplicateSection:
        return QStringLiteral("第 %1 行的节 [%2] 重复").arg(p.line).arg(p.section);
    case SkinProblem::DuplicateKey:
        return QStringLiteral("第 %1 行的 %2 重复").arg(p.line).arg(p.key);
    case SkinProblem::UnnamedVariant:
        return QStringLiteral("方案 [%1] 缺少色彩方案名（ColorScheme）或字体大小名（FontSize）")
            .arg(p.section);
    case SkinProblem::MissingColor:
        // The two-text form of arg() fills both places in one pass. In two separate calls, a
        // section name containing "%2" would be taken for a place to fill.
        return QStringLiteral("方案 [%1] 缺少颜色 %2").arg(p.section, p.key);
    case SkinProblem::BadColor:
        return QStringLiteral("第 %1 行的 %2“%3”不是颜色（应写作 #RRGGBB）").arg(p.line).arg(p.key, p.value);
    case SkinProblem::BadFontSize:
        return QStringLiteral("方案 [%1] 的字号“%2”无效（应为 %3 到 %4 之间的数）")
            .arg(p.section, p.value)
            .arg(SkinFile::MinPointSize)
            .arg(SkinFile::MaxPointSize);
    case SkinProblem::LowContrast:
        return QStringLiteral("方案 [%1] 中 %2 的文字与背景颜色太接近，无法看清").arg(p.section, p.key);
    case SkinProblem::NoSuchVariant:
        return QStringLiteral("文件中没有方案 [%1]").arg(p.section);
    }
    return {};
}

} // namespace

// Members are set up in the order the class declares them, so target_ has to be declared before
// form_, which takes its raw pointer.
AppearanceWindow::AppearanceWindow(std::unique_ptr<AppearanceTarget> target, QWidget *parent)
    : QWidget(parent), target_(std::move(target)),
      form_(new StyleForm(target_.get(), AppHome::filePath(QStringLiteral("Styles")), this)) {
    setObjectName(QStringLiteral("frmStyle"));
    setWindowTitle(StyleForm::caption());
    setWindowIcon(Icons::function(QStringLiteral("外观设置")));

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("TabControl"));
    buildSkinsPage();
    buildThemesPage();

    leaveButton_ = new QPushButton(QStringLiteral("离开"), this);
    leaveButton_->setObjectName(QStringLiteral("Command1"));
    leaveButton_->setAccessibleName(leaveButton_->text());
    leaveButton_->setAutoDefault(false);
    connect(leaveButton_, &QPushButton::clicked, this, &AppearanceWindow::closeWindow);

    // However large the font, the pages scroll inside the main window and
    // 离开 stays in sight below them.
    auto *pages = new QScrollArea(this);
    pages->setObjectName(QStringLiteral("scrPages"));
    pages->setFrameShape(QFrame::NoFrame);
    // Without this the pages would keep their own size instead of growing with the window.
    pages->setWidgetResizable(true);
    // The scroll area becomes the parent of pages_ here and deletes it.
    pages->setWidget(pages_);
    // Whatever brings a control the focus (Tab, the arrow keys between
    // options, a screen reader), it scrolls into sight.
    connect(qApp, &QApplication::focusChanged, this, [pages](QWidget *, QWidget *now) {
        if (now && pages->widget()->isAncestorOf(now))
            pages->ensureWidgetVisible(now);
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(leaveButton_);
    layout->addLayout(buttons);

    connect(form_, &StyleForm::changed, this, &AppearanceWindow::refresh);
    connect(form_, &StyleForm::skinRefused, this, &AppearanceWindow::showRefusal);
    // Loading comes after both pages are built and the signals are connected: it already emits
    // changed(), and refresh() then touches the controls of both pages.
    form_->load();
    refresh();
    // Takes the larger value in each direction. A twip is 1/1440 inch, so at 96 dpi the fixed size
    // stands for 457 by 378 pixels; a large font makes the hint win.
    resize(Twips::size(6855, 5670).expandedTo(sizeHint()));
}

// Left to the QWidget base, the form would be deleted as a child only after the members, target_
// among them, are gone.
AppearanceWindow::~AppearanceWindow() {
    // The form talks to the target until it goes.
    delete form_;
}

void AppearanceWindow::buildSkinsPage() {
    skinsPage_ = new QWidget;
    skinsPage_->setObjectName(QStringLiteral("TabControlPage1"));
    pages_->addTab(skinsPage_, QStringLiteral("皮肤"));

    localSkinsOption_ = new QRadioButton(QStringLiteral("本地皮肤"), skinsPage_);
    localSkinsOption_->setObjectName(QStringLiteral("optLocalSkins"));
    systemSkinsOption_ = new QRadioButton(QStringLiteral("系统皮肤"), skinsPage_);
    systemSkinsOption_->setObjectName(QStringLiteral("optSystemSkins"));
    Choices::onChosen(localSkinsOption_, form_, [this] { form_->listLocalSkins(); });
    Choices::onChosen(systemSkinsOption_, form_, [this] { form_->listSystemSkins(); });

    skinList_ = new QListWidget(skinsPage_);
    skinList_->setObjectName(QStringLiteral("lstSkins"));
    skinList_->setAccessibleName(QStringLiteral("皮肤列表"));
    skinList_->setSpacing(1);
    // This signal also fires when code moves the current row or clears the list, so refresh() has
    // to block it; otherwise showing the state would choose a skin.
    connect(skinList_, &QListWidget::currentRowChanged, form_, &StyleForm::chooseSkin);

    colorSchemeLabel_ = new QLabel(QStringLiteral("色彩方案"), skinsPage_);
    colorSchemeLabel_->setObjectName(QStringLiteral("lblColorScheme"));
    colorSchemeBox_ = new QComboBox(skinsPage_);
    colorSchemeBox_->setObjectName(QStringLiteral("cboColorScheme"));
    colorSchemeBox_->setAccessibleName(colorSchemeLabel_->text());
    colorSchemeLabel_->setBuddy(colorSchemeBox_);
    // Unlike currentIndexChanged, activated comes only from the user. It also comes when the same
    // entry is picked again, which loads the variant once more.
    connect(colorSchemeBox_, &QComboBox::activated, form_, &StyleForm::chooseColorScheme);

    fontSizeLabel_ = new QLabel(QStringLiteral("字体大小"), skinsPage_);
    fontSizeLabel_->setObjectName(QStringLiteral("lblFontSize"));
    fontSizeBox_ = new QComboBox(skinsPage_);
    fontSizeBox_->setObjectName(QStringLiteral("cboFontSize"));
    fontSizeBox_->setAccessibleName(fontSizeLabel_->text());
    fontSizeLabel_->setBuddy(fontSizeBox_);
    connect(fontSizeBox_, &QComboBox::activated, form_, &StyleForm::chooseFontSize);

    paintedPartsFrame_ = new QGroupBox(QStringLiteral("皮肤选项"), skinsPage_);
    paintedPartsFrame_->setObjectName(QStringLiteral("frmOptions"));
    // Makes one box and binds it to its bit. The bit is captured by value because the inner
    // handler outlives this call, and paintedPartsFrame_ must exist before the first use.
    const auto check = [this](const QString &name, const QString &caption, StyleForm::ApplyBit bit) {
        auto *box = new QCheckBox(caption, paintedPartsFrame_);
        box->setObjectName(name);
        Choices::onToggled(box, this, [this, bit](bool on) { form_->setApplied(bit, on); });
        return box;
    };
    applyFontBox_ =
        check(QStringLiteral("chkApplyMetrics"), QStringLiteral("应用字体"), StyleForm::ApplyMetrics);
    applyFramesBox_ =
        check(QStringLiteral("chkApplyFrameSkin"), QStringLiteral("应用边框"), StyleForm::ApplyFrameSkin);
    applyColorsBox_ =
        check(QStringLiteral("chkApplyColors"), QStringLiteral("应用背景"), StyleForm::ApplyColors);
    auto *options = new QVBoxLayout(paintedPartsFrame_);
    for (QCheckBox *box : {applyFontBox_, applyFramesBox_, applyColorsBox_})
        options->addWidget(box);

    auto *folders = new QHBoxLayout;
    folders->addWidget(localSkinsOption_);
    folders->addWidget(systemSkinsOption_);
    folders->addStretch(1);
    auto *choices = new QVBoxLayout;
    choices->addWidget(colorSchemeLabel_);
    choices->addWidget(colorSchemeBox_);
    choices->addSpacing(Twips::toPx(120));
    choices->addWidget(fontSizeLabel_);
    choices->addWidget(fontSizeBox_);
    choices->addSpacing(Twips::toPx(120));
    choices->addWidget(paintedPartsFrame_);
    choices->addStretch(1);
    auto *page = new QGridLayout(skinsPage_);
    page->addLayout(folders, 0, 0, 1, 2);
    page->addWidget(skinList_, 1, 0);
    page->addLayout(choices, 1, 1);
    // Width is shared 3 to 2: of 500 pixels the list gets about 300 and the choices 200, as far as
    // their minimum sizes allow.
    page->setColumnStretch(0, 3);
    page->setColumnStretch(1, 2);
}

void AppearanceWindow::buildThemesPage() {
    themesPage_ = new QWidget;
    themesPage_->setObjectName(QStringLiteral("TabControlPage2"));
    pages_->addTab(themesPage_, QStringLiteral("主题"));
    themesFrame_ = new QGroupBox(QStringLiteral("主题"), themesPage_);
    themesFrame_->setObjectName(QStringLiteral("frmThemes"));
    auto *grid = new QGridLayout(themesFrame_);
    const QList<StyleForm::Theme> &themes = StyleForm::themes();
    for (int i = 0; i < themes.size(); ++i) {
        auto *option = new QRadioButton(themes[i].caption, themesFrame_);
        option->setObjectName(themes[i].objectName);
        // The index is captured by value, as each option has to remember its own place in
        // themes().
        Choices::onChosen(option, this, [this, i] { form_->chooseTheme(i); });
        // Fills the grid downwards, four to a column: option 5 lands in row 1, column 1.
        grid->addWidget(option, i % 4, i / 4);
        // The order must match themes(), because refresh() looks up the option to check by
        // themeIndex().
        themeOptions_ << option;
    }
    auto *page = new QVBoxLayout(themesPage_);
    page->addWidget(themesFrame_);
    page->addStretch(1);
}

void AppearanceWindow::refresh() {
    // The controls show the form; showing is no choice of the user's.
    const QSignalBlocker quietList(skinList_), quietSchemes(colorSchemeBox_), quietSizes(fontSizeBox_);
    const QSignalBlocker quietLocal(localSkinsOption_), quietSystem(systemSkinsOption_);
    const QSignalBlocker quietMetrics(applyFontBox_), quietFrames(applyFramesBox_),
        quietColors(applyColorsBox_);
    // One blocker for each option, kept until refresh() returns. Checking one option unchecks
    // another, so blocking only the new one would still let the old one signal.
    std::vector<std::unique_ptr<QSignalBlocker>> quietThemes;
    for (QRadioButton *option : themeOptions_)
        quietThemes.push_back(std::make_unique<QSignalBlocker>(option));
    // Qt ignores unchecking the checked button of an exclusive pair; the call that passes true
    // moves the mark, whichever of the two lines it is.
    localSkinsOption_->setChecked(!form_->systemSkinsListed());
    systemSkinsOption_->setChecked(form_->systemSkinsListed());

    const QStringList names = form_->skinNames();
    QStringList shown;
    for (int i = 0; i < skinList_->count(); ++i)
        shown << skinList_->item(i)->text();
    // A choice in the list leads here from inside its own currentRowChanged signal. The names are
    // then unchanged and a skin is chosen, so the items and the scroll position are left alone.
    // After a folder is listed the index is -1, and the list is filled afresh even if the names
    // are equal.
    if (shown != names || form_->skinIndex() < 0) {
        skinList_->clear();
        skinList_->addItems(names);
    }
    skinList_->setCurrentRow(form_->skinIndex());

    const auto fill = [](QComboBox *box, const QStringList &items, int index) {
        QStringList present;
        for (int i = 0; i < box->count(); ++i)
            present << box->itemText(i);
        if (present != items) {
            box->clear();
            box->addItems(items);
        }
        // A filled box selects its first entry by itself, so the index is set last. With -1 the
        // box shows no entry.
        box->setCurrentIndex(index);
    };
    fill(colorSchemeBox_, form_->colorSchemes(), form_->colorSchemeIndex());
    fill(fontSizeBox_, form_->fontSizes(), form_->fontSizeIndex());
    fontSizeBox_->setEnabled(form_->fontSizeEnabled());

    applyFontBox_->setChecked(form_->applyChecked(StyleForm::ApplyMetrics));
    applyFramesBox_->setChecked(form_->applyChecked(StyleForm::ApplyFrameSkin));
    applyColorsBox_->setChecked(form_->applyChecked(StyleForm::ApplyColors));
    // The index is always valid for at(): it starts at the design option, and chooseTheme()
    // refuses values outside the list.
    themeOptions_.at(form_->themeIndex())->setChecked(true);
}

// The refused skin stays marked in the controls, because the form keeps the choice even though the
// look did not follow it.
void AppearanceWindow::showRefusal(const QString &path, const SkinProblem &problem) {
    MsgBox::warning(this,
                    QStringLiteral("皮肤文件“%1”无法使用：%2。\n当前外观保持不变。")
                        .arg(QDir::toNativeSeparators(path), describe(problem)),
                    StyleForm::caption());
}

// Several font changes can queue several calls. That does no harm: once the size and place fit, a
// further fitContents() changes nothing.
void AppearanceWindow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // After the layout has taken the new font.
    if (event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(this, &AppearanceWindow::fitContents, Qt::QueuedConnection);
}

QSize AppearanceWindow::sizeHint() const {
    // The pages' own wish at the present font: a scroll area remembers the
    // first size its page asked for.
    const QMargins m = layout()->contentsMargins();
    const QSize pages = pages_->sizeHint().expandedTo(pages_->minimumSizeHint());
    const QSize button = leaveButton_->sizeHint();
    // Widths compete and heights add up. Pages of 460 by 380, a button of 80 by 25, margins of 9
    // and a spacing of 6 give 478 by 429.
    return QSize(qMax(pages.width(), button.width()) + m.left() + m.right(),
                 pages.height() + layout()->spacing() + button.height() + m.top() + m.bottom());
}

void AppearanceWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Queued, so the sizes are read after the show event has been handled and not in the middle of
    // it.
    QMetaObject::invokeMethod(this, &AppearanceWindow::fitContents, Qt::QueuedConnection);
}

void AppearanceWindow::fitContents() {
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QWidget *frame = sub ? static_cast<QWidget *>(sub) : this;
    // What the sub window's frame adds around this widget; zero when there is no sub window, since
    // the frame is then the widget itself.
    const QSize decoration = frame->size() - size();
    // Grows to the hint but does not shrink a window the user has made larger. A widget of 460 by
    // 380 in a frame of 468 by 412 has a decoration of 8 by 32; with a hint of 500 by 400 the
    // frame should be 508 by 432.
    QSize wanted = size().expandedTo(sizeHint()) + decoration;
    if (!sub || !sub->mdiArea()) {
        if (wanted != frame->size())
            frame->resize(wanted);
        return;
    }
    // No larger than the main window's client area, and wholly inside it.
    const QSize room = sub->mdiArea()->viewport()->size();
    // This limit wins over the hint. In a room of 800 by 420 the frame from the example above gets
    // 508 by 420, and the pages scroll for the rest.
    wanted = wanted.boundedTo(room);
    if (wanted != frame->size())
        frame->resize(wanted);
    // Moves the window only as far as needed. With 800 pixels of room and a width of 508, x may
    // run from 0 to 292, so a window at 400 goes to 292 and one at 100 stays.
    const QPoint at(qBound(0, sub->x(), qMax(0, room.width() - wanted.width())),
                    qBound(0, sub->y(), qMax(0, room.height() - wanted.height())));
    if (at != sub->pos())
        sub->move(at);
}

void AppearanceWindow::closeWindow() {
    WorkingWindow::closeWithFrame(this);
}
