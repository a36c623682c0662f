/*
 * Lists the orders it is given and keeps the number of the one picked. The constructor fills the
 * rows, adds the untie row for a tied ticket and settles which row is current. Activating a row
 * and pressing the choose button both end in choose, which copies the number held in the row's
 * data into chosen_ and accepts; closing goes through reject and leaves chosen_ without a value.
 * Tying the ticket to the result is left to the caller.
 */
#include "tickets/gui/OrderPickDialog.h"

#include "store/DeliveryVolume.h"
#include "widgets/FixedDialog.h"
#include "widgets/Twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The number of the order a row stands for; the untie row holds empty text.
constexpr int NumberRole = Qt::UserRole;

QString volumeText(const std::optional<double> &volume) {
    return volume ? DeliveryVolume::Text(*volume) : QString();
}

// A planned date that reads as yyyyMMdd is cut to month and day, 20240315 to 03-15; other text is
// shown unchanged, so an unusual date stays visible.
QString dayText(const TicketOrder &order) {
    const QDate day = QDate::fromString(order.plannedDate, QStringLiteral("yyyyMMdd"));
    return day.isValid() ? day.toString(QStringLiteral("MM-dd")) : order.plannedDate;
}

} // namespace

OrderPickDialog::OrderPickDialog(const QList<TicketOrder> &orders, const QString &tiedTo, const QString &days,
                                 QWidget *parent)
    : QDialog(parent) {
    FixedDialog::setUp(this,
                       {QStringLiteral("frmOrderPick"), QStringLiteral("选择任务单"), 12840, 5160, 10.5});

    auto *heading = FixedDialog::addLabel(this, QStringLiteral("lblDays"), days, {120, 90, 12600, 300});

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lstOrders"));
    list_->setGeometry(Twips::rect(120, 450, 12600, 4050));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({QStringLiteral("任务单号"), QStringLiteral("计划日期"), QStringLiteral("时间"),
                            QStringLiteral("施工单位"), QStringLiteral("工地名称"),
                            QStringLiteral("施工部位"), QStringLiteral("标号"), QStringLiteral("计划"),
                            QStringLiteral("已送"), QStringLiteral("剩余"), QStringLiteral("车次"),
                            QStringLiteral("状态")});
    list_->setAccessibleName(QStringLiteral("任务单"));
    list_->setAccessibleDescription(days);
    heading->setBuddy(list_);
    for (const TicketOrder &o : orders) {
        auto *row = new QTreeWidgetItem(list_, {o.number, dayText(o), o.plannedTime, o.pour.contractor,
                                                o.pour.site, o.pour.buildingPart, o.pour.mix,
                                                volumeText(o.planned), DeliveryVolume::Text(o.delivered),
                                                o.planned ? DeliveryVolume::Text(o.remaining()) : QString(),
                                                QString::number(o.trucks), o.stateText});
        row->setData(0, NumberRole, o.number);
        // Columns 7 to 10 are the planned, delivered and remaining volumes and the truck count;
        // these indexes must follow any change to the header labels.
        for (int c = 7; c <= 10; ++c)
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (o.number == tiedTo)
            list_->setCurrentItem(row);
    }
    if (!tiedTo.isEmpty()) {
        auto *untie = new QTreeWidgetItem(list_, {untieText()});
        untie->setData(0, NumberRole, QString(QLatin1String("")));
        // Spanning takes effect only for an item already in the tree, which the parent given to
        // its constructor ensures.
        untie->setFirstColumnSpanned(true);
    }
    // No row is current yet when the ticket has no order or its order is not listed. If a tied
    // ticket gets no orders at all, the untie row is the first one and becomes current.
    if (!list_->currentItem() && list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    // One width per header label; together they take 12310 of the list's 12600.
    const int widths[] = {1300, 900, 780, 1650, 1650, 1850, 700, 720, 720, 720, 600, 720};
    for (int c = 0; c < int(std::size(widths)); ++c)
        list_->setColumnWidth(c, Twips::toPx(widths[c]));

    chooseButton_ = new QPushButton(QStringLiteral("选择"), this);
    chooseButton_->setObjectName(QStringLiteral("cmdChoose"));
    chooseButton_->setGeometry(Twips::rect(10200, 4620, 1215, 375));
    closeButton_ = new QPushButton(QStringLiteral("关闭"), this);
    closeButton_->setObjectName(QStringLiteral("cmdClose"));
    closeButton_->setGeometry(Twips::rect(11505, 4620, 1215, 375));
    for (QPushButton *b : {chooseButton_, closeButton_}) {
        b->setAccessibleName(b->text());
        // Enter in the list chooses its row, never a button behind it.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The current row was set before the signal below is connected, so the button's first state
    // has to be set here.
    chooseButton_->setEnabled(list_->currentItem() != nullptr);
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { chooseButton_->setEnabled(current != nullptr); });
    connect(list_, &QTreeWidget::itemActivated, this, [this] { choose(); });
    connect(chooseButton_, &QPushButton::clicked, this, [this] { choose(); });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    list_->setFocus(Qt::OtherFocusReason);
}

void OrderPickDialog::choose() {
    const QTreeWidgetItem *row = list_->currentItem();
    if (!row)
        return;
    // The untie row also gives chosen_ a value, so callers must tell an empty number from no
    // value.
    chosen_ = row->data(0, NumberRole).toString();
    accept();
}
