/*
 * Holds the state behind the dispatch board: the open orders of yesterday and today, their marks,
 * and the messages and requests that toolbar clicks lead to. Load() starts a BoardFeed on its own
 * thread; each reading comes back to readingDone(), which replaces the rows and calls mark(). The
 * timer calls mark() again, because minutes grow without any change in the store. Rows(),
 * RowName(), Description() and StoreLine() turn this state into text, and the changed signal says
 * when to fetch it again.
 */
#include "orders/DispatchBoard.h"

#include "foundation/Clock.h"
#include "orders/BoardFeed.h"
#include "orders/Order.h"
#include "rights/UserRights.h"
#include "store/DeliveryVolume.h"
#include "tickets/TicketStore.h"

#include <QThread>

namespace {

const QString dateForm = QStringLiteral("yyyyMMdd");
// The minutes and marks follow the clock this often.
constexpr int tickMs = 20 * 1000;

QString volumeText(double volume) {
    return DeliveryVolume::Text(volume);
}

} // namespace

// ToolbarClick() and isEnabled() compare against these same words, so a new key must be added
// there too.
const QStringList &DispatchBoard::ToolbarKeys() {
    static const QStringList keys = QStringLiteral("srch ticket set out").split(QLatin1Char(' '));
    return keys;
}

// The order must match the 13 cells that Rows() builds for each order.
const QStringList &DispatchBoard::Headers() {
    static const QStringList headers{
        QStringLiteral("任务单号"),   QStringLiteral("状态"),     QStringLiteral("提醒"),
        QStringLiteral("施工单位"),   QStringLiteral("工地名称"), QStringLiteral("施工部位"),
        QStringLiteral("混凝土标号"), QStringLiteral("计划方量"), QStringLiteral("已送方量"),
        QStringLiteral("剩余方量"),   QStringLiteral("车次"),     QStringLiteral("最后发车"),
        QStringLiteral("已过分钟")};
    return headers;
}

QString DispatchBoard::MarkText(Mark mark) {
    switch (mark) {
    case Mark::Late:
        return QStringLiteral("超时");
    case Mark::LastTruck:
        return QStringLiteral("末车");
    case Mark::PlanMet:
        return QStringLiteral("已送足");
    }
    return {};
}

// Gives whole minutes, rounded down: 119 seconds count as 1. There is no value when the date or
// time is missing or unreadable, and MarksOf() then never marks the order late.
std::optional<int> DispatchBoard::MinutesSince(const QString &date, const QString &departure,
                                               const QDateTime &now) {
    const QDate day = QDate::fromString(date, dateForm);
    const std::optional<QString> time = Order::TimeText(departure);
    if (!day.isValid() || !time || time->isEmpty())
        return std::nullopt;
    const QDateTime left(day, QTime::fromString(*time, QStringLiteral("HH:mm")));
    const qint64 seconds = left.secsTo(now);
    // A time after now (typed ahead, or another PC's clock) tells nothing.
    if (!left.isValid() || seconds < 0)
        return std::nullopt;
    return static_cast<int>(seconds / 60);
}

// With a limit of 40 minutes and a load of 12, an order with 8 remaining and 41 minutes since its
// last truck is both Late and LastTruck; at exactly 40 minutes it is not late. With nothing
// remaining it is PlanMet alone. An order without a plan counts as having volume left, so Late is
// the one mark it can get.
DispatchBoard::Marks DispatchBoard::MarksOf(const OrderStore::Listed &listed, std::optional<int> minutesSince,
                                            const BoardSettings::Values &settings) {
    Marks marks;
    const OrderStore::Progress &p = listed.progress;
    const bool remains = !p.planned || p.remaining() > 0;
    if (p.planned && !remains)
        marks |= Mark::PlanMet;
    if (p.planned && remains && p.remaining() <= settings.truckLoad)
        marks |= Mark::LastTruck;
    // A paused site asked for no trucks; one whose plan is delivered waits for none.
    if (listed.order.state() != Order::State::Paused && remains && minutesSince &&
        *minutesSince > settings.lateMinutes)
        marks |= Mark::Late;
    return marks;
}

DispatchBoard::DispatchBoard(ProgramStore &store, const UserSession &user, QObject *parent)
    : QObject(parent), store_(store), user_(user) {
    tick_.setInterval(tickMs);
    connect(&tick_, &QTimer::timeout, this, &DispatchBoard::Tick);
}

// The order matters: the commit listener goes first, as it holds a pointer to the feed. The
// blocking call needs the feed's event loop still running, so quit() comes after it, and the feed
// is deleted only once its thread has ended.
DispatchBoard::~DispatchBoard() {
    if (commitListener_)
        store_.data().removeCommitListener(commitListener_);
    if (thread_) {
        // The connection closes on its own thread; a try to connect under way ends first.
        QMetaObject::invokeMethod(feed_, &BoardFeed::stop, Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
        delete feed_;
    }
}

// Emits changed before asking, so listeners are up to date while the message is open. Without a
// presenter nothing is shown and the caller gets the unanswered result for these buttons.
MsgBox::Answer DispatchBoard::say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons) {
    Q_EMIT changed();
    if (!presenter_)
        return MsgBox::unanswered(buttons);
    return presenter_({text, Caption(), icon, buttons});
}

// A store error while checking counts as a refusal: the error is shown and the action does not go
// ahead.
bool DispatchBoard::allowed(const QString &rightColumn, const QString &refusal) {
    try {
        if (UserRights::CheckRight(store_.data(), user_, FunctionCode(), rightColumn))
            return true;
        say(refusal, MsgBox::Icon::Warning);
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
    }
    return false;
}

// Starts the feed once; later calls return true at once. A refused right leaves loaded_ false, so
// a later Load() or Refresh() asks again.
bool DispatchBoard::Load() {
    if (loaded_)
        return true;
    if (!allowed(QStringLiteral("FunSrch"), QStringLiteral("您无权限操作！")))
        return false;
    try {
        settings_ = BoardSettings::Read(store_.data());
    } catch (const DbError &e) {
        // The board still shows the orders, marked by the usual settings.
        say(QStringLiteral("无法读取看板设置，按默认设置提醒：\n") + e.description(), MsgBox::Icon::Warning);
    }
    loaded_ = true;
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("BoardFeed"));
    // The feed gets no parent, because Qt does not move an object with a parent to another thread.
    // The destructor deletes it instead.
    feed_ = new BoardFeed(store_.connector());
    feed_->moveToThread(thread_);
    // With this as the context object the lambda runs on the board's thread, so rows_ needs no
    // lock.
    connect(feed_, &BoardFeed::readingDone, this,
            [this](const BoardFeed::Reading &r) { readingDone(r.read, r.orders, r.failure); });
    thread_->start();
    // The program's own saves on a file are read at once; a server's notice
    // comes for them as for every other PC's.
    if (store_.data().kind() == StoreKind::Embedded)
        commitListener_ = store_.data().addCommitListener(
            [feed = feed_] { QMetaObject::invokeMethod(feed, &BoardFeed::readNow, Qt::QueuedConnection); });
    askForDays();
    tick_.start();
    Q_EMIT changed();
    return true;
}

// Remembers the day it asked for, which Tick() compares with the clock. The calls are queued, so
// the board does not wait for the feed to connect or read.
void DispatchBoard::askForDays() {
    days_ = Clock::today();
    const QString from = days_.addDays(-1).toString(dateForm);
    const QString to = days_.toString(dateForm);
    QMetaObject::invokeMethod(feed_, "setDays", Qt::QueuedConnection, Q_ARG(QString, from),
                              Q_ARG(QString, to));
}

// A failed reading keeps the old rows and lastRead_ and sets only failure_, so the board goes on
// showing the last known state with a line saying why it is not current.
void DispatchBoard::readingDone(bool read, const QList<OrderStore::Listed> &orders, const QString &failure) {
    if (!read) {
        failure_ = failure.isEmpty() ? QStringLiteral("数据库没有回答。") : failure;
        Q_EMIT changed();
        return;
    }
    failure_.clear();
    lastRead_ = Clock::now();
    // The selection is carried over by order number, since a new reading may move the order to
    // another row. currentRow_ counts from 1, and 0 means none; it stays 0 when the chosen order
    // is no longer listed.
    const QString chosen = currentRow_ > 0 && currentRow_ <= rows_.size()
                               ? rows_.at(currentRow_ - 1).listed.order.number()
                               : QString();
    rows_.clear();
    currentRow_ = 0;
    for (const OrderStore::Listed &l : orders) {
        rows_ << Row{l, std::nullopt, {}};
        if (!chosen.isEmpty() && l.order.number() == chosen)
            currentRow_ = static_cast<int>(rows_.size());
    }
    mark();
}

// Works on the rows already in memory and does not touch the store. shownNumber_ rises with each
// pass, but not for a failed reading, which leaves the rows as they were.
void DispatchBoard::mark() {
    const QDateTime now = Clock::now();
    for (Row &r : rows_) {
        r.minutesSince = MinutesSince(r.listed.progress.lastDate, r.listed.progress.lastDeparture, now);
        r.marks = MarksOf(r.listed, r.minutesSince, settings_);
    }
    ++shownNumber_;
    Q_EMIT changed();
}

void DispatchBoard::Tick() {
    if (!loaded_)
        return;
    // After midnight the feed is asked for the new pair of days. Until its answer comes, the old
    // rows stay and are marked by the clock.
    if (Clock::today() != days_)
        askForDays();
    mark();
}

// On a board that is not loaded this acts as Load(), which does its own check of the right.
// Otherwise it rereads the settings and then queues a reading; if the settings cannot be read, the
// old ones stay and the orders are still read.
void DispatchBoard::Refresh() {
    if (!loaded_) {
        Load();
        return;
    }
    if (!allowed(QStringLiteral("FunSrch")))
        return;
    // The plant's settings as another PC may have saved them.
    try {
        const BoardSettings::Values stored = BoardSettings::Read(store_.data());
        if (!(stored == settings_)) {
            settings_ = stored;
            mark();
        }
    } catch (const DbError &e) {
        say(QStringLiteral("无法读取看板设置，按原来的设置提醒：\n") + e.description(),
            MsgBox::Icon::Warning);
    }
    QMetaObject::invokeMethod(feed_, &BoardFeed::readNow, Qt::QueuedConnection);
}

QList<QStringList> DispatchBoard::Rows() const {
    QList<QStringList> shown;
    for (const Row &r : rows_) {
        const Order &o = r.listed.order;
        const OrderStore::Progress &p = r.listed.progress;
        QString delivered = volumeText(p.delivered);
        // Trucks that are not counted in the delivered volume are named beside it, so 2 of them
        // add "（2 车未计）".
        if (p.uncounted > 0)
            delivered += QStringLiteral("（%1 车未计）").arg(p.uncounted);
        QString remaining;
        // Without a plan the cell stays empty. A remaining volume of -2 is shown as "超出 2" instead
        // of a negative number.
        if (p.planned)
            remaining = p.remaining() < 0 ? QStringLiteral("超出 %1").arg(volumeText(-p.remaining()))
                                          : volumeText(p.remaining());
        QStringList marks;
        for (const Mark m : {Mark::Late, Mark::LastTruck, Mark::PlanMet}) {
            if (r.marks.testFlag(m))
                marks << MarkText(m);
        }
        shown << QStringList{o.number(),
                             o.stateText,
                             marks.join(QStringLiteral("、")),
                             o[Order::Contractor],
                             o[Order::Site],
                             o[Order::BuildingPart],
                             o[Order::Grade],
                             p.planned ? volumeText(*p.planned) : QString(),
                             delivered,
                             remaining,
                             QString::number(p.trucks),
                             p.lastDeparture,
                             r.minutesSince ? QString::number(*r.minutesSince) : QString()};
    }
    return shown;
}

// Takes a row counted from 0, unlike currentRow_ and StartTicket(), which count from 1. A row
// outside the list gives an empty name.
QString DispatchBoard::RowName(int row) const {
    if (row < 0 || row >= rows_.size())
        return {};
    const Row &r = rows_.at(row);
    QString name = QStringLiteral("任务单 %1").arg(r.listed.order.number());
    // minutesSince can be read without a test here, because MarksOf() sets Late only when it has a
    // value.
    if (r.marks.testFlag(Mark::Late))
        name += QStringLiteral("，超时：%1 分钟没有发车").arg(*r.minutesSince);
    if (r.marks.testFlag(Mark::LastTruck))
        name += QStringLiteral("，末车：还剩 %1 方").arg(volumeText(r.listed.progress.remaining()));
    if (r.marks.testFlag(Mark::PlanMet))
        name += QStringLiteral("，已送足计划");
    return name;
}

QString DispatchBoard::Description() const {
    const QString rule = QStringLiteral("超过 %1 分钟没有发车为“超时”，剩余不超过 %2 方（一车）为“末车”。")
                             .arg(settings_.lateMinutes)
                             .arg(volumeText(settings_.truckLoad));
    if (!hasRead())
        return QStringLiteral("正在读取任务单……　") + rule;
    // An order that is both late and on its last truck is counted in both numbers.
    int late = 0, last = 0;
    for (const Row &r : rows_) {
        late += r.marks.testFlag(Mark::Late) ? 1 : 0;
        last += r.marks.testFlag(Mark::LastTruck) ? 1 : 0;
    }
    return QStringLiteral("昨天和今天未结束的任务单 %1 张，超时 %2 张，末车 %3 张（%4 更新）。　%5")
        .arg(rows_.size())
        .arg(late)
        .arg(last)
        .arg(lastRead_.toString(QStringLiteral("HH:mm:ss")), rule);
}

// Empty while the last reading succeeded. Only the first line of the error is used, to keep the
// text to one line.
QString DispatchBoard::StoreLine() const {
    if (failure_.isEmpty())
        return {};
    const QString why = failure_.section(QLatin1Char('\n'), 0, 0);
    const QString shown =
        hasRead() ? QStringLiteral("下面是 %1 的情况").arg(lastRead_.toString(QStringLiteral("HH:mm:ss")))
                  : QStringLiteral("还没有读到任务单");
    return QStringLiteral("看板暂时不能更新：%1　%2，数据库恢复后自动更新。").arg(why, shown);
}

bool DispatchBoard::isEnabled(const QString &key) const {
    if (key == QLatin1String("srch") || key == QLatin1String("set") || key == QLatin1String("out"))
        return true;
    // Enabled as soon as there are rows, even with none selected; ToolbarClick() deals with a
    // missing selection.
    if (key == QLatin1String("ticket"))
        return !rows_.isEmpty();
    return false; // "h"
}

// Checks the row, the paused state and the user's right to tickets in that order, then only emits
// a request with the order number. The paused state is the one from the last reading, not asked
// from the store again.
void DispatchBoard::StartTicket(int gridRow) {
    if (gridRow < 1 || gridRow > rows_.size())
        return; // the header row, or nothing shown
    const Order &order = rows_.at(gridRow - 1).listed.order;
    if (order.state() == Order::State::Paused) {
        say(QStringLiteral("任务单 %1 已暂停，不能发车。要继续送货，请先在“任务单”窗口中点“恢复”。")
                .arg(order.number()),
            MsgBox::Icon::Warning);
        return;
    }
    try {
        if (!TicketStore(store_.data()).shownTo(user_.userId)) {
            say(QStringLiteral("您没有“打印送货”的权限，不能填写送货单。"), MsgBox::Icon::Warning);
            return;
        }
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
        return;
    }
    Q_EMIT ticketRequested(order.number());
}

// Returns true only when the values are stored. The edit right is checked here as well as in
// ToolbarClick(), since that check only covers asking for the settings.
bool DispatchBoard::SaveSettings(const QString &minutesText, const QString &loadText) {
    if (!allowed(QStringLiteral("FunEdit")))
        return false;
    const BoardSettings::Checked checked = BoardSettings::Check(minutesText, loadText);
    // Both minutes problems share one message, and so do both load problems, because each message
    // names the allowed range and an example.
    switch (checked.problem) {
    case BoardSettings::Problem::None:
        break;
    case BoardSettings::Problem::MinutesNotANumber:
    case BoardSettings::Problem::MinutesOutOfRange:
        say(QStringLiteral("超时分钟“%1”不对，请输入 1 到 %2 之间的整数分钟，如 40。")
                .arg(minutesText.trimmed())
                .arg(BoardSettings::MostLateMinutes),
            MsgBox::Icon::Warning);
        return false;
    case BoardSettings::Problem::LoadNotANumber:
    case BoardSettings::Problem::LoadOutOfRange:
        say(QStringLiteral("每车方量“%1”不对，请输入大于 0、不超过 %2 的方数，如 12 或 8.5。")
                .arg(loadText.trimmed(), volumeText(BoardSettings::MostTruckLoad)),
            MsgBox::Icon::Warning);
        return false;
    }
    try {
        BoardSettings::Save(store_.data(), checked.values);
    } catch (const DbError &e) {
        say(QStringLiteral("看板设置没有保存：\n") + e.description(), MsgBox::Icon::Warning);
        return false;
    }
    // Taken over only after the store accepted them, so a failed save leaves the board marking by
    // the old settings. The rows are marked again at once, without waiting for a reading.
    settings_ = checked.values;
    mark();
    return true;
}

// A key that isEnabled() refuses, including an unknown one, is ignored without a message.
void DispatchBoard::ToolbarClick(const QString &key) {
    if (!isEnabled(key))
        return;
    if (key == QLatin1String("srch")) {
        Refresh();
    } else if (key == QLatin1String("ticket")) {
        if (currentRow_ < 1)
            say(QStringLiteral("请先在表格中选中一张任务单。"), MsgBox::Icon::Information);
        else
            StartTicket(currentRow_);
    } else if (key == QLatin1String("set")) {
        if (allowed(QStringLiteral("FunEdit")))
            Q_EMIT settingsRequested();
    } else if (key == QLatin1String("out")) {
        Q_EMIT closeRequested();
    }
}
