/*
 * Builds a scrolling column of foldable groups of link buttons and dresses it with one style sheet
 * set on the panel itself. Headers, bodies and links carry a "role" property that the selectors in
 * styleSheetFor() match, so groups added later take the look without styling of their own. The
 * sheet holds finished colour values, so it is written anew by setVisualStyle() and when the
 * shared ThemeColors reports a change. Entries go into the last group added, and groups_ keeps
 * plain pointers to widgets that Qt's parent tree owns.
 */
#include "widgets/TaskPanel.h"

#include "widgets/ThemeColors.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString css(const QColor &c) {
    return ThemeColors::css(c);
}

// Each style: the panel's backdrop, the group caption, the group body and the
// entries, in the task panels' colour family (the plain styles use the
// application's palette).
QString styleSheetFor(int style, const ThemeColors &colors) {
    // A copy, so the frame colour put in below affects this sheet only. Office2003, Office2007 and
    // WinXP use groupBorder; the other three styles do not show the skin's frame colour.
    ThemeColors::Tint t = colors.tint(ThemeColors::TaskPanels);
    // The skin draws the group frames when it draws the frames.
    if (const QColor frame = colors.frameColor(); frame.isValid())
        t.groupBorder = frame;
    const QPalette p = QApplication::palette();
    const QColor white(Qt::white);
    // Needed where text lies on a palette colour or on a ground mixed here: the tint's text
    // colours were picked for the tint's own grounds.
    const auto readable = [](const QColor &ground, const QColor &text) {
        return css(ThemeColors::readableOn(ground, text));
    };
    switch (style) {
    case TaskPanel::Office2000Plain: {
        const QColor base = p.color(QPalette::Base);
        // arg() with several strings fills the markers in one pass, so the arguments must stand in
        // the order of the marker numbers, and one marker may occur twice, as %1 does in Toolbox
        // and %5 in Office2007.
        return QStringLiteral(
                   "#TaskPanelContent{background:%1;}"
                   "QToolButton[role=\"header\"]{background:transparent;border:0;border-bottom:1px solid %2;"
                   "color:%3;font-weight:bold;text-align:left;padding:3px;}"
                   "QWidget[role=\"body\"]{background:transparent;}"
                   "QToolButton[role=\"link\"]{background:transparent;border:0;color:%4;text-decoration:"
                   "underline;padding:2px 2px 2px 10px;}")
            .arg(css(base), css(p.color(QPalette::Mid)), readable(base, p.color(QPalette::Text)),
                 readable(base, p.color(QPalette::Link)));
    }
    case TaskPanel::Office2003Plain: {
        // 70 percent of the way to white: with the Blue family the red part 123 becomes 123 + 132
        // * 0.7, about 215.
        const QColor ground = ThemeColors::mix(t.panelLight, white, 0.7);
        return QStringLiteral("#TaskPanelContent{background:%1;}"
                              "QToolButton[role=\"header\"]{background:transparent;border:0;color:%2;"
                              "font-weight:bold;text-align:left;padding:4px;}"
                              "QWidget[role=\"body\"]{background:transparent;}"
                              "QToolButton[role=\"link\"]{background:transparent;border:0;color:%3;"
                              "padding:2px 2px 2px 10px;}"
                              "QToolButton[role=\"link\"]:hover{text-decoration:underline;}")
            .arg(css(ground), readable(ground, t.headerText), readable(ground, t.linkText));
    }
    case TaskPanel::Toolbox: {
        const QColor window = p.color(QPalette::Window), button = p.color(QPalette::Button);
        // The link has a transparent border rather than none, so hovering only recolours it and
        // the entry does not shift by a pixel.
        return QStringLiteral(
                   "#TaskPanelContent{background:%1;}"
                   "QToolButton[role=\"header\"]{background:%2;border:2px outset %3;color:%4;"
                   "text-align:center;padding:3px;}"
                   "QWidget[role=\"body\"]{background:%1;}"
                   "QToolButton[role=\"link\"]{background:transparent;border:1px solid transparent;color:%5;"
                   "padding:2px;}"
                   "QToolButton[role=\"link\"]:hover{background:%6;border-color:%7;color:%8;}")
            .arg(css(window), css(button), css(p.color(QPalette::Light)),
                 readable(button, p.color(QPalette::ButtonText)),
                 readable(window, p.color(QPalette::WindowText)),
                 ThemeColors::gradient(t.hoverLight, t.hoverDark), css(t.hoverBorder), css(t.hoverText));
    }
    case TaskPanel::Office2003: {
        const QColor top = ThemeColors::mix(t.panelLight, white, 0.55);
        const QColor bottom = ThemeColors::mix(t.panelDark, white, 0.3);
        // Mixed away from the tint's groupBody, so linkText is checked against this colour
        // instead.
        const QColor body = ThemeColors::mix(t.groupBody, white, 0.4);
        return QStringLiteral(
                   "#TaskPanelContent{background:%1;}"
                   "QToolButton[role=\"header\"]{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 %2,"
                   "stop:1 %3);border:0;border-top-left-radius:5px;border-top-right-radius:5px;color:%4;"
                   "font-weight:bold;text-align:left;padding:4px;}"
                   "QWidget[role=\"body\"]{background:%5;border:1px solid %6;}"
                   "QToolButton[role=\"link\"]{background:transparent;border:0;color:%7;padding:2px 2px 2px "
                   "8px;}"
                   "QToolButton[role=\"link\"]:hover{text-decoration:underline;}")
            .arg(ThemeColors::gradient(top, bottom), css(t.headerLight), css(t.headerDark), css(t.headerText),
                 css(body), css(t.groupBorder), readable(body, t.linkText));
    }
    case TaskPanel::Office2007: {
        const QColor ground = ThemeColors::mix(t.panelLight, white, 0.75);
        // Header and body share the %5 border. The body leaves out its top edge because the
        // header's bottom edge already draws that line.
        return QStringLiteral(
                   "#TaskPanelContent{background:%1;}"
                   "QToolButton[role=\"header\"]{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %2,"
                   "stop:0.5 %3,stop:1 %4);border:1px solid %5;color:%6;font-weight:bold;"
                   "text-align:left;padding:4px;}"
                   "QWidget[role=\"body\"]{background:%7;border:1px solid %5;border-top:0;}"
                   "QToolButton[role=\"link\"]{background:transparent;border:0;color:%8;padding:2px 2px 2px "
                   "8px;}"
                   "QToolButton[role=\"link\"]:hover{background:%9;}")
            .arg(css(ground), css(ThemeColors::mix(t.headerLight, white, 0.5)), css(t.headerLight),
                 css(t.headerDark), css(t.groupBorder), css(t.headerText), css(p.color(QPalette::Base)),
                 readable(p.color(QPalette::Base), t.linkText), css(t.hoverLight));
    }
    // Shares its branch with default, so a number outside the enum gets this look. linkText goes
    // in without readable() because it lies on groupBody itself, the ground derive() fits it to.
    case TaskPanel::WinXP:
    default:
        return QStringLiteral(
                   "#TaskPanelContent{background:%1;}"
                   "QToolButton[role=\"header\"]{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 %2,"
                   "stop:1 %3);border:0;border-top-left-radius:6px;border-top-right-radius:6px;color:%4;"
                   "font-weight:bold;text-align:left;padding:5px;}"
                   "QWidget[role=\"body\"]{background:%5;border:1px solid %6;border-top:0;}"
                   "QToolButton[role=\"link\"]{background:transparent;border:0;color:%7;padding:2px 2px 2px "
                   "8px;}"
                   "QToolButton[role=\"link\"]:hover{text-decoration:underline;}")
            .arg(ThemeColors::gradient(t.panelLight, t.panelDark), css(t.headerLight), css(t.headerDark),
                 css(t.headerText), css(t.groupBody), css(t.groupBorder), css(t.linkText));
    }
}

} // namespace

// Only a reference to the colour set is kept, so the set must outlive the panel. content_ and
// layout_ start without a parent; setLayout() and setWidget() below hand them to Qt's ownership.
TaskPanel::TaskPanel(const ThemeColors &colors, QWidget *parent)
    : QScrollArea(parent), colors_(colors), content_(new QWidget), layout_(new QVBoxLayout) {
    setObjectName(QStringLiteral("TaskPanel"));
    setFrameShape(QFrame::NoFrame);
    // Lets the scroll area stretch the content to the viewport; otherwise the backdrop would end
    // where the groups end.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setObjectName(QStringLiteral("TaskPanelContent"));
    // Asks a plain QWidget to draw the background the style sheet gives it.
    content_->setAttribute(Qt::WA_StyledBackground);
    layout_->setContentsMargins(8, 8, 8, 8);
    layout_->setSpacing(10);
    // This stretch takes the spare height and keeps the groups packed at the top. addGroup()
    // relies on it staying the last item.
    layout_->addStretch(1);
    content_->setLayout(layout_);
    setWidget(content_);
    watch(viewport());
    watch(content_);
    // With the panel as context the connection ends when the panel goes. Passing style_ back in
    // keeps the look and refreshes only its colours.
    connect(&colors_, &ThemeColors::changed, this, [this] { setVisualStyle(style_); });
    setVisualStyle(WinXP);
}

// A mouse press is delivered to the child under the pointer, so the filter is put on the parts one
// by one and not on the panel alone.
void TaskPanel::watch(QWidget *w) {
    w->installEventFilter(this);
}

// Deleting the frame takes its header, body, layouts and links with it, and Qt drops the frame
// from layout_. The list is cleared afterwards because its pointers are dead by then; the stretch
// stays for the next addGroup().
void TaskPanel::removeAllGroups() {
    for (const Group &g : groups_)
        delete g.frame;
    groups_.clear();
}

void TaskPanel::addGroup(const QString &caption) {
    Group g;
    g.frame = new QWidget(content_);
    auto *frameLayout = new QVBoxLayout(g.frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    g.header = new QToolButton(g.frame);
    // Set before the button is first shown, since a style sheet does not look again at a property
    // that changes after the widget was styled.
    g.header->setProperty("role", QStringLiteral("header"));
    g.header->setText(caption);
    g.header->setAccessibleName(caption);
    g.header->setCheckable(true);
    // Checked means unfolded. This comes before the connection below and matches the body, which
    // is visible by default.
    g.header->setChecked(true);
    g.header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    g.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    g.body = new QWidget(g.frame);
    g.body->setProperty("role", QStringLiteral("body"));
    g.body->setAttribute(Qt::WA_StyledBackground);
    g.bodyLayout = new QVBoxLayout(g.body);
    g.bodyLayout->setContentsMargins(4, 4, 4, 4);
    g.bodyLayout->setSpacing(2);
    QWidget *body = g.body;
    // Folding is nothing but this connection: the header's checked state is the body's visibility,
    // with no other record to keep in step.
    connect(g.header, &QToolButton::toggled, body, &QWidget::setVisible);
    frameLayout->addWidget(g.header);
    frameLayout->addWidget(g.body);
    // Goes in just before the stretch: with two groups present count() is 3, so the third lands at
    // index 2.
    layout_->insertWidget(layout_->count() - 1, g.frame);
    for (QWidget *w : {g.frame, static_cast<QWidget *>(g.header), g.body})
        watch(w);
    groups_.append(g);
}

void TaskPanel::addLink(const QString &caption, const QIcon &icon) {
    // An entry needs a group, so with none present one with an empty caption is opened. This must
    // come before the reference below is taken, because appending to groups_ may move its
    // elements.
    if (groups_.isEmpty())
        addGroup(QString());
    Group &g = groups_.last();
    auto *link = new QToolButton(g.body);
    link->setProperty("role", QStringLiteral("link"));
    link->setText(caption);
    link->setAccessibleName(caption);
    link->setIcon(icon);
    link->setIconSize(QSize(16, 16));
    link->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    link->setCursor(Qt::PointingHandCursor);
    link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The caption is captured by value and is all the receiver gets, so two entries with the same
    // caption cannot be told apart by the signal.
    connect(link, &QToolButton::clicked, this, [this, caption] { Q_EMIT linkClicked(caption); });
    g.bodyLayout->addWidget(link);
    watch(link);
    g.links.append(link);
}

int TaskPanel::groupCount() const {
    return static_cast<int>(groups_.size());
}
// The index must lie between 0 and groupCount() - 1, here and in the other accessors; at() does
// not handle a wrong one.
QString TaskPanel::groupCaption(int group) const {
    return groups_.at(group).header->text();
}

QStringList TaskPanel::links(int group) const {
    QStringList captions;
    for (const QToolButton *b : groups_.at(group).links)
        captions << b->text();
    return captions;
}

// Both indexes count from 0 in the order of adding. The button still belongs to the panel and is
// gone after removeAllGroups().
QToolButton *TaskPanel::linkButton(int group, int index) const {
    return groups_.at(group).links.at(index);
}
QToolButton *TaskPanel::groupHeader(int group) const {
    return groups_.at(group).header;
}

// The number is stored as given even when no style has it: 4 draws like WinXP, yet visualStyle()
// returns 4.
void TaskPanel::setVisualStyle(int style) {
    style_ = style;
    setStyleSheet(styleSheetFor(style, colors_));
}

bool TaskPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            Q_EMIT rightClicked(mouse->globalPosition().toPoint());
            // Eating the press stops it at this widget. Passed on, it could climb to a parent that
            // is watched too and be reported again.
            return true;
        }
    }
    // The base class must see the rest: QScrollArea uses this same filter to notice its content
    // being resized and adjust the scroll bars.
    return QScrollArea::eventFilter(watched, event);
}
