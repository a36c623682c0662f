/*
 * Runs the order window without its widgets: it lists orders by date, state and search word, shows
 * one of them, and adds, corrects, prints or changes the state of orders. A toolbar click goes
 * through one table to its handler; the handlers that change the store read the order and the list
 * back from it afterwards. order_ and progress_ are loaded and cleared as a pair, while mode_
 * tells whether the order is browsed or written. The list is kept with the filter that produced
 * it, so that it can be read again unchanged. Load comes first: it sets the dates and starts the
 * mode.
 */
#include "orders/OrderForm.h"

#include "foundation/Clock.h"
#include "foundation/ProductSettings.h"
#include "reports/ReportStore.h"
#include "rights/UserRights.h"
#include "store/DataStore.h"
#include "store/DeliveryVolume.h"

namespace {

using State = Order::State;
using Action = OrderStore::Action;

const QString dateForm = QStringLiteral("yyyyMMdd");

// "20240305" is shown as 2024-03-05. Text that is no such date is shown as it is, so that an odd
// stored value stays visible.
QString shownDate(const QString &yyyymmdd) {
    const QDate d = QDate::fromString(yyyymmdd, dateForm);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : yyyymmdd;
}

QString volumeText(double volume) {
    return DeliveryVolume::Text(volume);
}

// What an action is called in the messages.
QString actionName(Action action) {
    switch (action) {
    case Action::Pause:
        return QStringLiteral("暂停");
    case Action::Resume:
        return QStringLiteral("恢复");
    case Action::Finish:
        return QStringLiteral("完成");
    case Action::Cancel:
        return QStringLiteral("取消");
    }
    return {};
}

QString empty() {
    return QString(QLatin1String(""));
}

} // namespace

// The one place that ties a key to the modes it works in and to its handler; toolbarModes,
// ToolbarKeys and ToolbarClick all read it. The modes are only the first condition: isEnabled also
// looks at the state of the order.
const QList<OrderForm::ToolbarKey> &OrderForm::toolbar() {
    using M = RecordMode;
    static const QList<ToolbarKey> keys = {
        {QStringLiteral("srch"), M::Initial | M::Browsing, &OrderForm::search},
        {QStringLiteral("add"), M::Initial | M::Browsing, &OrderForm::AddNew},
        {QStringLiteral("copy"), M::Browsing, &OrderForm::CopyOrder},
        {QStringLiteral("print"), M::Browsing, &OrderForm::Print},
        {QStringLiteral("edit"), M::Browsing, &OrderForm::EditOrder},
        {QStringLiteral("pause"), M::Browsing, &OrderForm::Pause},
        {QStringLiteral("resume"), M::Browsing, &OrderForm::Resume},
        {QStringLiteral("finish"), M::Browsing, &OrderForm::Finish},
        {QStringLiteral("cancel"), M::Browsing, &OrderForm::Cancel},
        {QStringLiteral("save"), M::Writing, &OrderForm::Save},
        {QStringLiteral("giveup"), M::Browsing | M::Writing, &OrderForm::GiveUp},
        {QStringLiteral("out"), M::Always, &OrderForm::Leave},
    };
    return keys;
}

QList<RecordMode::Key> OrderForm::toolbarModes() {
    QList<RecordMode::Key> modes;
    for (const ToolbarKey &k : toolbar())
        modes.append({k.name, k.enabledIn});
    return modes;
}

const QStringList &OrderForm::ToolbarKeys() {
    static const QStringList keys = RecordMode(toolbarModes()).keys();
    return keys;
}

const QStringList &OrderForm::Headers() {
    static const QStringList headers{
        QStringLiteral("任务单号"), QStringLiteral("计划日期"),   QStringLiteral("计划时间"),
        QStringLiteral("状态"),     QStringLiteral("施工单位"),   QStringLiteral("工地名称"),
        QStringLiteral("施工部位"), QStringLiteral("混凝土标号"), QStringLiteral("计划方量"),
        QStringLiteral("已送方量"), QStringLiteral("剩余方量"),   QStringLiteral("车次"),
        QStringLiteral("最后发车")};
    return headers;
}

// stateChoice_ is a position in this list, and Load picks position 0, the orders not yet ended, so
// the first entry must stay first. 全部 carries an empty list of states; the single states follow in
// the order of Order::States().
const QList<OrderForm::StateChoice> &OrderForm::StateChoices() {
    static const QList<StateChoice> choices = [] {
        QList<StateChoice> c{{QStringLiteral("未结束"), {State::Waiting, State::Running, State::Paused}},
                             {QStringLiteral("全部"), {}}};
        for (State s : Order::States())
            c.append({Order::StateText(s), {s}});
        return c;
    }();
    return choices;
}

OrderForm::OrderForm(ProgramStore &store, const UserSession &user, QObject *parent)
    : QObject(parent), programStore_(store), store_(store.data()), user_(user) {
    clear();
}

MsgBox::Answer OrderForm::say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons,
                              const QString &title) {
    // The window shows the state the message speaks of.
    Q_EMIT changed();
    if (!presenter_)
        return MsgBox::unanswered(buttons);
    return presenter_({text, title.isEmpty() ? Caption() : title, icon, buttons});
}

// False means either that the right is missing or that it could not be read. The user has been
// told in both cases, so callers just return.
bool OrderForm::allowed(const QString &rightColumn, const QString &refusal) {
    try {
        if (UserRights::CheckRight(store_.connection(), user_, FunctionCode(), rightColumn))
            return true;
        warn(refusal);
    } catch (const DbError &e) {
        warn(e.description());
    }
    return false;
}

// Cuts the text to the length of the field, counted in characters and not in UTF-16 units. A field
// number out of range leaves the text whole.
QString OrderForm::Fitted(int field, const QString &text) {
    if (field < 0 || field >= Order::FieldCount)
        return text;
    const int most = Order::Fields()[field].maxLength;
    qsizetype end = 0;
    // A surrogate pair moves the end by two units but counts as one character, so the cut never
    // falls inside a pair. With a limit of 8, eight such characters keep all their 16 units.
    for (int kept = 0; end < text.size() && kept < most; ++kept)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()
                   ? 2
                   : 1;
    return text.left(end);
}

// True when the field now holds exactly this text; false tells the caller that it was cut or
// refused. A read-only field is left alone, yet gives true if it holds the same text already.
bool OrderForm::setText(int field, const QString &text) {
    if (field < 0 || field >= Order::FieldCount || isReadOnly(field))
        return field >= 0 && field < Order::FieldCount && order_[field] == text;
    order_[field] = Fitted(field, text);
    return order_[field] == text;
}

// An invalid date empties the field, which Normalise then reports as DateNotADate when the order
// is saved.
void OrderForm::setPlannedDate(const QDate &date) {
    if (!isReadOnly(Order::PlannedDate))
        order_[Order::PlannedDate] = date.isValid() ? date.toString(dateForm) : empty();
}

QString OrderForm::StateLine() const {
    if (order_.number().isEmpty())
        return {};
    QStringList parts{order_.stateText};
    if (!order_.stateBy.isEmpty())
        parts << order_.stateBy;
    // The first 16 characters of yyyy-MM-dd HH:mm:ss end with the minutes, so the seconds are
    // dropped.
    if (!order_.stateAt.isEmpty())
        parts << order_.stateAt.left(16);
    return parts.join(QStringLiteral("　"));
}

QString OrderForm::ProgressLine() const {
    if (!progress_)
        return {};
    const OrderStore::Progress &p = *progress_;
    QString line = p.planned ? QStringLiteral("计划 %1 方").arg(volumeText(*p.planned))
                             : QStringLiteral("计划方量“%1”不是数字").arg(order_[Order::PlannedVolume]);
    line += QStringLiteral("　已送 %1 方").arg(volumeText(p.delivered));
    // A negative remainder is turned into a positive excess: -6 reads 超出 6 方. Without a readable
    // planned volume there is no remainder to tell.
    if (p.planned)
        line += p.remaining() < 0 ? QStringLiteral("　超出 %1 方").arg(volumeText(-p.remaining()))
                                  : QStringLiteral("　剩余 %1 方").arg(volumeText(p.remaining()));
    line += QStringLiteral("　%1 车").arg(p.trucks);
    if (!p.lastDeparture.trimmed().isEmpty())
        line += QStringLiteral("　最后发车 %1").arg(p.lastDeparture.trimmed());
    if (p.uncounted > 0)
        line += QStringLiteral("（其中 %1 车的立方米不是数字，未计入）").arg(p.uncounted);
    return line;
}

// The mode is asked first, then the state of the order. A stored word that is no state still lets
// the order be edited, because none differs from Cancelled, but it disables pause, resume, finish
// and cancel, which need a known state to start from.
bool OrderForm::isEnabled(const QString &key) const {
    if (!mode_.isEnabled(key))
        return false;
    const std::optional<State> state = order_.state();
    if (key == QLatin1String("edit"))
        return state != State::Cancelled;
    const std::pair<const char *, Action> actions[] = {{"pause", Action::Pause},
                                                       {"resume", Action::Resume},
                                                       {"finish", Action::Finish},
                                                       {"cancel", Action::Cancel}};
    for (const auto &[name, action] : actions) {
        if (key == QLatin1String(name))
            return state && OrderStore::Allows(action, *state);
    }
    return true;
}

// The search starts after the number, which the store gives and nobody types. When every field is
// filled, the answer is the contract, the first box after the number.
int OrderForm::firstEmptyField() const {
    for (int f = Order::Contract; f < Order::FieldCount; ++f) {
        if (order_[f].trimmed().isEmpty())
            return f;
    }
    return Order::Contract;
}

// The cells follow the order of Headers(), so a column must be added in both places. A planned
// volume that is not a number is shown as stored, with the remainder left empty.
QList<QStringList> OrderForm::Rows() const {
    QList<QStringList> rows;
    for (const OrderStore::Listed &l : listed_) {
        const Order &o = l.order;
        const OrderStore::Progress &p = l.progress;
        rows << QStringList{o.number(),
                            shownDate(o[Order::PlannedDate]),
                            o[Order::PlannedTime],
                            o.stateText,
                            o[Order::Contractor],
                            o[Order::Site],
                            o[Order::BuildingPart],
                            o[Order::Grade],
                            p.planned ? volumeText(*p.planned) : o[Order::PlannedVolume],
                            volumeText(p.delivered),
                            p.planned ? volumeText(p.remaining()) : QString(),
                            QString::number(p.trucks),
                            p.lastDeparture};
    }
    return rows;
}

// Grid rows count from 1, row 0 being the header, so 0 means that no row is shown. An order being
// added has no row yet, and one outside the listed dates or states is not found.
int OrderForm::shownRow() const {
    if (order_.number().isEmpty() || adding())
        return 0;
    for (int i = 0; i < listed_.size(); ++i) {
        if (listed_[i].order.number() == order_.number())
            return i + 1;
    }
    return 0;
}

QString OrderForm::ListDescription() const {
    if (!hasList_)
        return {};
    // The dates and the search word come from the filter of the last successful list, not from
    // what has been chosen since.
    QString text =
        QStringLiteral("计划日期 %1 至 %2　%3")
            .arg(shownDate(listedBy_.from), shownDate(listedBy_.to), StateChoices().value(stateChoice_).name);
    if (!listedBy_.find.trimmed().isEmpty())
        text += QStringLiteral("　含“%1”").arg(listedBy_.find.trimmed());
    if (listed_.isEmpty())
        return text + QStringLiteral("　没有任务单");
    return text + QStringLiteral("　%1 张任务单").arg(listed_.size());
}

// Only the order and its progress are emptied. The mode is left as it is, so callers set it
// themselves: Load and GiveUp start it anew, AddNew sets it to adding.
void OrderForm::clear() {
    order_ = Order();
    for (QString &f : order_.fields)
        f = empty();
    progress_.reset();
}

// Proposes yesterday to seven days ahead: on 10 March, 9 to 17 March. The window is made ready
// before the right is checked, so a user without the right to search gets an empty grid but can
// still use the other keys.
void OrderForm::Load() {
    const QDate today = Clock::today();
    from_ = today.addDays(-1);
    to_ = today.addDays(7);
    stateChoice_ = 0;
    find_.clear();
    clear();
    mode_.Start();
    Q_EMIT changed();
    if (allowed(QStringLiteral("FunSrch"), QStringLiteral("您无权限操作！")))
        listNow();
}

bool OrderForm::RunList() {
    if (!allowed(QStringLiteral("FunSrch")))
        return false;
    return listNow();
}

// Reads the list by the dates and choices now set, without checking the right; Load and RunList do
// that, each with its own refusal text. The first and last day may be the same.
bool OrderForm::listNow() {
    if (!from_.isValid() || !to_.isValid()) {
        warn(QStringLiteral("请选择起始日期和终止日期。"));
        return false;
    }
    if (from_ > to_) {
        warn(QStringLiteral("起始日期（%1）晚于终止日期（%2），请重新选择。")
                 .arg(from_.toString(QStringLiteral("yyyy-MM-dd")),
                      to_.toString(QStringLiteral("yyyy-MM-dd"))));
        return false;
    }
    const OrderStore::Filter filter{from_.toString(dateForm), to_.toString(dateForm),
                                    StateChoices().value(stateChoice_).states, find_};
    try {
        // If the reading fails, the old rows and the old filter both stay, so the grid and its
        // description still agree.
        listed_ = store_.list(filter);
    } catch (const DbError &e) {
        warn(QStringLiteral("无法读取任务单：\n") + e.description());
        return false;
    }
    // Kept for requery, which must repeat this very list.
    listedBy_ = filter;
    hasList_ = true;
    ++listNumber_;
    Q_EMIT changed();
    return true;
}

// Reads the list again by the filter it was made with, so dates changed since but not yet searched
// for do not slip in after a save. It does not signal a success itself; Save and changeState emit
// changed() after it.
void OrderForm::requery() {
    if (!hasList_)
        return; // never listed (no right to search): the grid stays empty
    try {
        listed_ = store_.list(listedBy_);
    } catch (const DbError &e) {
        warn(QStringLiteral("无法读取任务单：\n") + e.description());
        return;
    }
    ++listNumber_;
}

// Shows an order as the store holds it now. The members are set only once the order is found, so
// after a failure the former order, its progress and the mode are untouched. A success ends any
// writing, so typed text must be settled before.
bool OrderForm::show(const QString &number) {
    try {
        const std::optional<OrderStore::Listed> found = store_.withProgress(number);
        if (!found) {
            warn(QStringLiteral("任务单 %1 已不在数据库中。").arg(number));
            return false;
        }
        order_ = found->order;
        progress_ = found->progress;
    } catch (const DbError &e) {
        warn(e.description());
        return false;
    }
    mode_.Browse();
    Q_EMIT changed();
    return true;
}

void OrderForm::RowClick(int gridRow) {
    if (gridRow < 1 || gridRow > listed_.size())
        return; // the header row
    // Taken before the question, because answering it with a save reads the list again and another
    // order may then stand in this row.
    const QString number = listed_.at(gridRow - 1).order.number();
    // Typed work is saved or dropped as the user answers, or stays.
    if (!QueryClose())
        return;
    show(number);
}

void OrderForm::ToolbarClick(const QString &key) {
    for (const ToolbarKey &k : toolbar()) {
        if (k.name == key) {
            // Asked again at the click, since a key may be pressed that the window shows as
            // disabled, or whose order has changed state meanwhile.
            if (isEnabled(key) && k.click)
                (this->*k.click)();
            return;
        }
    }
    // "h" does nothing.
}

void OrderForm::search() {
    RunList();
}

void OrderForm::AddNew() {
    if (!allowed(QStringLiteral("FunAdd")))
        return;
    clear();
    // Only the date is proposed. The number stays empty until the first save gives one.
    order_[Order::PlannedDate] = Clock::today().toString(dateForm);
    mode_.Add();
    Q_EMIT changed();
}

void OrderForm::CopyOrder() {
    if (!allowed(QStringLiteral("FunAdd")))
        return;
    // The next pour of the same customer and site: what it has in common is
    // kept; the number, the state, the volume and the time are its own.
    Order copy;
    // Only the fields are taken over, so the state, the maker and the times of making and editing
    // start empty in the new order.
    copy.fields = order_.fields;
    copy[Order::Number] = empty();
    copy[Order::PlannedVolume] = empty();
    copy[Order::PlannedTime] = empty();
    copy[Order::PlannedDate] = Clock::today().toString(dateForm);
    order_ = copy;
    progress_.reset();
    mode_.Add();
    Q_EMIT changed();
}

void OrderForm::EditOrder() {
    if (!allowed(QStringLiteral("FunEdit")))
        return;
    mode_.Edit();
    Q_EMIT changed();
}

// Quotes what the user typed: Save normalises a copy, so order_ still holds the original text.
QString OrderForm::problemText(const Order::Check &check) const {
    switch (check.problem) {
    case Order::Problem::None:
        break;
    case Order::Problem::NoContractor:
        return QStringLiteral("请填写施工单位。");
    case Order::Problem::NoSite:
        return QStringLiteral("请填写工地名称。");
    case Order::Problem::NoVolume:
        return QStringLiteral("请填写计划方量。");
    case Order::Problem::VolumeNotANumber:
        return QStringLiteral("计划方量“%1”不是数字，请输入方数，如 120 或 85.5。")
            .arg(order_[Order::PlannedVolume]);
    case Order::Problem::VolumeNotPositive:
        return QStringLiteral("计划方量必须大于 0。");
    case Order::Problem::DateNotADate:
        return QStringLiteral("请选择计划日期。");
    case Order::Problem::TimeNotATime:
        return QStringLiteral("计划时间“%1”不是时间，请按 时:分 输入，如 08:30。")
            .arg(order_[Order::PlannedTime]);
    }
    return {};
}

void OrderForm::Save() {
    if (!mode_.writing())
        return;
    // The checks and the store work on a copy. Whenever the save is refused, order_ and the mode
    // stay as they were, and the user can correct the text and save again.
    Order typed = order_;
    const Order::Check check = typed.Normalise();
    if (check.problem != Order::Problem::None) {
        warn(problemText(check));
        return;
    }
    // Remembered here because the mode has already gone to browsing when the message below chooses
    // its wording.
    const bool added = adding();
    const OrderStore::SaveResult result =
        added ? store_.add(typed, user_.userId) : store_.correct(typed, user_.userId);
    // Read after the store call, since a new order gets its number only by being saved.
    const QString number = typed.number();
    switch (result.outcome) {
    case OrderStore::SaveOutcome::Saved:
        break;
    case OrderStore::SaveOutcome::NumberTaken:
        warn(QStringLiteral("任务单 %1 已存在。").arg(number));
        return;
    case OrderStore::SaveOutcome::NotNumbered:
        warn(result.failure);
        return;
    case OrderStore::SaveOutcome::Gone:
        warn(QStringLiteral("任务单 %1 已不在数据库中。").arg(number));
        return;
    case OrderStore::SaveOutcome::Cancelled:
        warn(QStringLiteral("任务单 %1 已取消，不能修改。").arg(number));
        return;
    case OrderStore::SaveOutcome::Failed:
        // Two messages follow each other: the reason from the store under the product's title,
        // then the plain statement that saving failed.
        say(result.failure, MsgBox::Icon::None, MsgBox::Buttons::Ok, ProductSettings::title());
        warn(QStringLiteral("数据保存出错。"));
        return;
    }
    // The saved order stays shown, as stored, to print or to send trucks against.
    order_ = typed;
    // Comes before the message, because say() emits changed() first and the window should then
    // show a saved order and no longer one being typed.
    mode_.Browse();
    say((added ? QStringLiteral("任务单 %1 保存成功！") : QStringLiteral("任务单 %1 更新成功。")).arg(number),
        MsgBox::Icon::Information);
    // Reads back what the typed copy lacks, such as the progress. If that fails, the saved fields
    // set above stay on show.
    show(number);
    requery();
    Q_EMIT changed();
}

// What is given up depends on the mode. A correction goes back to the stored order; from adding or
// mere browsing the window returns to its empty start.
void OrderForm::GiveUp() {
    if (editing()) {
        // The order as it is stored is shown again.
        mode_.Browse();
        show(order_.number());
    } else {
        mode_.Start();
        clear();
    }
    Q_EMIT changed();
}

// The common path of pause, resume, finish and cancel. Cancelling needs the right to delete, the
// others the right to correct. Finish and Cancel ask first; anything but Yes, including an
// unanswered question, leaves the order alone.
void OrderForm::changeState(Action action) {
    if (!allowed(action == Action::Cancel ? QStringLiteral("FunDel") : QStringLiteral("FunEdit")))
        return;
    const QString number = order_.number();
    if (action == Action::Finish &&
        say(QStringLiteral("确定任务单 %1 已经完成吗？").arg(number), MsgBox::Icon::Question,
            MsgBox::Buttons::YesNo) != MsgBox::Answer::Yes)
        return;
    if (action == Action::Cancel &&
        say(QStringLiteral("确定取消任务单 %1 吗？取消后不能再按它送货。").arg(number),
            MsgBox::Icon::Question, MsgBox::Buttons::YesNo) != MsgBox::Answer::Yes)
        return;
    // The store decides anew whether the action is allowed, since the order may have changed after
    // isEnabled looked at the copy shown here.
    const OrderStore::ChangeResult result = store_.change(number, action, user_.userId);
    switch (result.outcome) {
    case OrderStore::ChangeOutcome::Changed:
        break;
    case OrderStore::ChangeOutcome::NotAllowed:
        // The state named is the one the store found, if it returned the order, and otherwise the
        // one on show.
        warn(QStringLiteral("任务单 %1 现在是“%2”，不能%3。")
                 .arg(number, result.order ? result.order->stateText : order_.stateText, actionName(action)));
        // Not a return, unlike the other failures: the order on show is out of date, so it and the
        // list are read again below.
        break;
    case OrderStore::ChangeOutcome::HasTickets:
        warn(QStringLiteral("任务单 %1 已有 %2 张送货单，不能取消；送完时请点“完成”。")
                 .arg(number)
                 .arg(result.tickets));
        return;
    case OrderStore::ChangeOutcome::Gone:
        warn(QStringLiteral("任务单 %1 已不在数据库中。").arg(number));
        return;
    case OrderStore::ChangeOutcome::Failed:
        warn(QStringLiteral("任务单 %1 没有%2：\n%3").arg(number, actionName(action), result.failure));
        return;
    }
    // Shown as it is stored now, with the list.
    show(number);
    requery();
    Q_EMIT changed();
}

void OrderForm::Print() {
    if (!allowed(QStringLiteral("FunPrint")))
        return;
    const QString number = order_.number();
    // The paper says what was delivered at the moment it is printed.
    if (!show(number))
        return;
    QList<QStringList> rows;
    rows << QStringList{Order::Caption(Order::Number), number}
         << QStringList{QStringLiteral("状态"), StateLine()};
    // Starts at the contract because the number already has its row at the top. Each row is a pair
    // of caption and value, matching the columns Item and Value.
    for (int f = Order::Contract; f < Order::FieldCount; ++f)
        rows << QStringList{Order::Caption(f), f == Order::PlannedDate ? shownDate(order_[f]) : order_[f]};
    const OrderStore::Progress &p = *progress_;
    rows << QStringList{QStringLiteral("已送方量"), volumeText(p.delivered)}
         << QStringList{QStringLiteral("剩余方量"), p.planned ? volumeText(p.remaining()) : QString()}
         << QStringList{QStringLiteral("车次"), QString::number(p.trucks)}
         << QStringList{QStringLiteral("最后发车"), p.lastDeparture}
         << QStringList{QStringLiteral("制单"),
                        QStringLiteral("%1　%2").arg(order_.maker, order_.madeAt.left(16))};
    try {
        // The rows must be in the report table before the report is requested. If copying fails,
        // no report is opened.
        ReportStore::CopyRows(programStore_.reports(), ReportTable(),
                              {QStringLiteral("Item"), QStringLiteral("Value")}, rows);
    } catch (const DbError &e) {
        warn(e.description());
        return;
    }
    Q_EMIT reportRequested(ReportId());
}

void OrderForm::Leave() {
    Q_EMIT closeRequested();
}

// Settles typed work before the window closes or RowClick shows another order; false means stay.
// Save returns nothing, so a refused save can be told only by the mode, which is then still a
// writing one.
bool OrderForm::QueryClose() {
    return mode_.QueryClose(
        [this](const MsgBox::Shown &question) { return say(question.text, question.icon, question.buttons); },
        [this] { Save(); }, [this] { GiveUp(); });
}
