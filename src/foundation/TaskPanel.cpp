/*
 * Shows a scrolling column of groups, each with a caption button that folds its body and a list of
 * entries inside. Entries go into the group added last, so a caller adds a group, then its links,
 * then the next group. A click on an entry leaves as linkClicked with the caption, and a right
 * press on a watched widget leaves as rightClicked with the screen position. One style sheet on
 * the panel gives the look.
 */
#include "foundation/TaskPanel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each style: the panel's background, the group caption, the group body and the entries.
QString styleSheetFor(int style) {
    // The selectors match what the constructor, addGroup() and addLink() set: the object name
    // TaskPanelContent and the role values header, body and link. A name changed on one side alone
    // leaves that part unstyled.
    switch (style) {
    case TaskPanel::Office2000Plain:
        return QStringLiteral(
            "#TaskPanelContent{background:#ffffff;}"
            "QToolButton[role=\"header\"]{background:transparent;border:0;border-bottom:1px solid #808080;"
            "color:#000000;font-weight:bold;text-align:left;padding:3px;}"
            "QWidget[role=\"body\"]{background:transparent;}"
            "QToolButton[role=\"link\"]{background:transparent;border:0;color:#0000ff;text-decoration:"
            "underline;"
            "padding:2px 2px 2px 10px;}");
    case TaskPanel::Office2003Plain:
        return QStringLiteral(
            "#TaskPanelContent{background:#e3efff;}"
            "QToolButton[role=\"header\"]{background:transparent;border:0;color:#003399;font-weight:bold;"
            "text-align:left;padding:4px;}"
            "QWidget[role=\"body\"]{background:transparent;}"
            "QToolButton[role=\"link\"]{background:transparent;border:0;color:#003399;padding:2px 2px 2px "
            "10px;}"
            "QToolButton[role=\"link\"]:hover{text-decoration:underline;}");
    case TaskPanel::Toolbox:
        return QStringLiteral(
            "#TaskPanelContent{background:#f0f0f0;}"
            "QToolButton[role=\"header\"]{background:#d4d0c8;border:2px outset #ece9d8;color:#000000;"
            "text-align:center;padding:3px;}"
            "QWidget[role=\"body\"]{background:#f0f0f0;}"
            "QToolButton[role=\"link\"]{background:transparent;border:1px solid transparent;color:#000000;"
            "padding:2px;}"
            "QToolButton[role=\"link\"]:hover{background:#c1d2ee;border-color:#316ac5;}");
    case TaskPanel::Office2003:
        return QStringLiteral(
            "#TaskPanelContent{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #d6e7fc,stop:1 "
            "#9cb7ed);}"
            "QToolButton[role=\"header\"]{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #ffffff,"
            "stop:1 #c4daf9);border:0;border-top-left-radius:5px;border-top-right-radius:5px;color:#215dc6;"
            "font-weight:bold;text-align:left;padding:4px;}"
            "QWidget[role=\"body\"]{background:#eef3fd;border:1px solid #ffffff;}"
            "QToolButton[role=\"link\"]{background:transparent;border:0;color:#215dc6;padding:2px 2px 2px "
            "8px;}"
            "QToolButton[role=\"link\"]:hover{color:#428eff;text-decoration:underline;}");
    case TaskPanel::Office2007:
        return QStringLiteral(
            "#TaskPanelContent{background:#d6e8ff;}"
            "QToolButton[role=\"header\"]{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #f0f6ff,"
            "stop:0.5 #d7e6fa,stop:1 #c1d8f5);border:1px solid #99bbe8;color:#15428b;font-weight:bold;"
            "text-align:left;padding:4px;}"
            "QWidget[role=\"body\"]{background:#ffffff;border:1px solid #99bbe8;border-top:0;}"
            "QToolButton[role=\"link\"]{background:transparent;border:0;color:#1e395b;padding:2px 2px 2px "
            "8px;}"
            "QToolButton[role=\"link\"]:hover{background:#ffe7a2;}");
    case TaskPanel::WinXP:
    default:
        return QStringLiteral(
            "#TaskPanelContent{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #7ba2e7,stop:1 "
            "#6375d6);}"
            "QToolButton[role=\"header\"]{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #ffffff,"
            "stop:1 #c7d3f7);border:0;border-top-left-radius:6px;border-top-right-radius:6px;color:#215dc6;"
            "font-weight:bold;text-align:left;padding:5px;}"
            "QWidget[role=\"body\"]{background:#d6dff7;border:1px solid #ffffff;border-top:0;}"
            "QToolButton[role=\"link\"]{background:transparent;border:0;color:#215dc6;padding:2px 2px 2px "
            "8px;}"
            "QToolButton[role=\"link\"]:hover{color:#428eff;text-decoration:underline;}");
    }
}

} // namespace

TaskPanel::TaskPanel(QWidget *parent) : QScrollArea(parent), content_(new QWidget), layout_(new QVBoxLayout) {
    setObjectName(QStringLiteral("TaskPanel"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setObjectName(QStringLiteral("TaskPanelContent"));
    content_->setAttribute(Qt::WA_StyledBackground);
    layout_->setContentsMargins(8, 8, 8, 8);
    layout_->setSpacing(10);
    // The stretch takes up the spare height and keeps the groups at the top. It must stay the last
    // item, because addGroup() inserts just before it.
    layout_->addStretch(1);
    content_->setLayout(layout_);
    setWidget(content_);
    watch(viewport());
    watch(content_);
    setVisualStyle(WinXP);
}

// A mouse press goes first to the innermost widget under the pointer, so the filter sits on the
// parts themselves and not just on the panel.
void TaskPanel::watch(QWidget *w) {
    w->installEventFilter(this);
}

// Deleting a frame also deletes its header, body and links, and Qt takes it out of layout_. The
// stretch stays, so new groups can follow at once. Pointers got from linkButton() or groupHeader()
// are invalid afterwards.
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
    // Set before the button is first shown, because Qt does not apply a style sheet rule again by
    // itself when a dynamic property changes later.
    g.header->setProperty("role", QStringLiteral("header"));
    g.header->setText(caption);
    g.header->setAccessibleName(caption);
    // Checked means open: a click toggles the button, and the connection to setVisible() shows or
    // hides the body. The group starts open.
    g.header->setCheckable(true);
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
    connect(g.header, &QToolButton::toggled, body, &QWidget::setVisible);
    frameLayout->addWidget(g.header);
    frameLayout->addWidget(g.body);
    // The place before the stretch: index 0 for the first group, when the layout has one item, and
    // 1 for the second.
    layout_->insertWidget(layout_->count() - 1, g.frame);
    for (QWidget *w : {g.frame, static_cast<QWidget *>(g.header), g.body})
        watch(w);
    groups_.append(g);
}

// Without a group yet, one with an empty caption is made first, so the entry has a body to go
// into.
void TaskPanel::addLink(const QString &caption, const QIcon &icon) {
    if (groups_.isEmpty())
        addGroup(QString());
    // A reference, so that the append at the end reaches the stored group and not a copy.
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
    // The caption is all the receiver learns, so two entries with the same caption cannot be told
    // apart.
    connect(link, &QToolButton::clicked, this, [this, caption] { Q_EMIT linkClicked(caption); });
    g.bodyLayout->addWidget(link);
    watch(link);
    g.links.append(link);
}

int TaskPanel::groupCount() const {
    return static_cast<int>(groups_.size());
}
// Groups count from 0 in the order they were added. The index is not checked here and must be
// below groupCount().
QString TaskPanel::groupCaption(int group) const {
    return groups_.at(group).header->text();
}

QStringList TaskPanel::links(int group) const {
    QStringList captions;
    for (const QToolButton *b : groups_.at(group).links)
        captions << b->text();
    return captions;
}

// The button still belongs to its group; the caller must not delete it.
QToolButton *TaskPanel::linkButton(int group, int index) const {
    return groups_.at(group).links.at(index);
}
QToolButton *TaskPanel::groupHeader(int group) const {
    return groups_.at(group).header;
}

// style_ keeps the number as given, even when styleSheetFor() falls back to WinXP for it. The
// sheet also reaches groups and links added later.
void TaskPanel::setVisualStyle(int style) {
    style_ = style;
    setStyleSheet(styleSheetFor(style));
}

bool TaskPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            Q_EMIT rightClicked(mouse->globalPosition().toPoint());
            // Ends the press here. Passed on, it could travel up through the watched parents and
            // be reported again for each of them.
            return true;
        }
    }
    // QScrollArea uses a filter of its own to follow the size of its content, so other events must
    // go on to it.
    return QScrollArea::eventFilter(watched, event);
}
