#include "tickets/TicketForm.h"

#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "foundation/PlainText.h"
#include "foundation/SafeFile.h"
#include "store/DataStore.h"
#include "store/DeliveryVolume.h"
#include "tickets/TicketFields.h"

#include <QFile>

namespace {

// Who stored a version and when, as a message names them: "李四 于 2026-12-15 10:15:00".
QString changedBy(const TicketHistory::Version &version) {
    if (version.savedBy.isEmpty() && version.savedAt.isEmpty())
        return QStringLiteral("其他程序");
    return QStringLiteral("%1 于 %2")
        .arg(version.savedBy.isEmpty() ? QStringLiteral("其他程序") : version.savedBy, version.savedAt);
}

} // namespace

QString TicketForm::fitted(int box, const QString &typed) {
    const QString text = PlainText::kept(typed);
    // A text the clerk never types (the number) is kept whole.
    if (!TicketFields::OfBox(box).typed() || text.size() <= MaxCharacters)
        return text;
    qsizetype end = 0;
    for (int n = 0; n < MaxCharacters && end < text.size(); ++n)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()
                   ? 2
                   : 1;
    return text.left(end);
}

const QList<TicketForm::ToolbarKey> &TicketForm::toolbar() {
    using M = RecordMode;
    // del, addrow and delrow have no action: tickets are never deleted here.
    // What the boxes show of a ticket not read whole is not the stored
    // ticket: printing it or saving it over the stored one would spread the
    // damage (shownWhole). A head without its body prints nothing of the
    // load; it is corrected to give it its body again (printable).
    // clang-format off
    static const QList<ToolbarKey> keys = {
        {QStringLiteral("srch"), M::Initial | M::Browsing, [](TicketForm &f) { f.search(); }},
        {QStringLiteral("add"), M::Initial, [](TicketForm &f) { f.addNew(); }},
        {QStringLiteral("print"), M::Browsing, [](TicketForm &f) { f.print(); }, &TicketForm::printable},
        {previewKey(), M::Browsing, [](TicketForm &f) { f.preview(); }, &TicketForm::printable, false},
        {historyKey(), M::Initial | M::Browsing, [](TicketForm &f) { f.history(); }, &TicketForm::showsTicket,
         false},
        {QStringLiteral("edit"), M::Browsing, [](TicketForm &f) { f.editTicket(); }, &TicketForm::shownWhole},
        {QStringLiteral("del"), M::Browsing, nullptr},
        {QStringLiteral("save"), M::Writing, [](TicketForm &f) { f.save(); }},
        {QStringLiteral("giveup"), M::Browsing | M::Writing, [](TicketForm &f) { f.giveUp(); }},
        {samePourKey(), M::Adding, [](TicketForm &f) { f.samePour(); }, nullptr, false},
        {orderKey(), M::Initial | M::Writing, [](TicketForm &f) { f.pickOrder(); }, &TicketForm::hasOrders,
         false},
        {QStringLiteral("out"), M::Always, [](TicketForm &f) { f.leave(); }},
        {QStringLiteral("addrow"), M::Writing, nullptr},
        {QStringLiteral("delrow"), M::Writing, nullptr},
        {QStringLiteral("first"), M::Browsing, [](TicketForm &f) { f.showFirst(); }},
        {QStringLiteral("prev"), M::Browsing, [](TicketForm &f) { f.showPrevious(); }},
        {QStringLiteral("next"), M::Browsing, [](TicketForm &f) { f.showNext(); }},
        {QStringLiteral("last"), M::Browsing, [](TicketForm &f) { f.showLast(); }},
    };
    // clang-format on
    return keys;
}

const TicketForm::ToolbarKey *TicketForm::toolbarKey(const QString &name) {
    for (const ToolbarKey &k : toolbar()) {
        if (k.name == name)
            return &k;
    }
    return nullptr; // "h" has no row
}

QList<RecordMode::Key> TicketForm::toolbarModes() {
    QList<RecordMode::Key> modes;
    for (const ToolbarKey &k : toolbar()) {
        if (k.stateKey)
            modes.append({k.name, k.enabledIn});
    }
    return modes;
}

const QStringList &TicketForm::toolbarKeys() {
    static const QStringList keys = RecordMode(toolbarModes()).keys();
    return keys;
}

const QStringList &TicketForm::keys() {
    static const QStringList keys = [] {
        QStringList names;
        for (const ToolbarKey &k : toolbar())
            names << k.name;
        return names;
    }();
    return keys;
}

bool TicketForm::isEnabled(const QString &key) const {
    const ToolbarKey *k = toolbarKey(key);
    return k && (k->enabledIn & mode_.mode()) != 0 && (!k->enabledWhen || (this->*k->enabledWhen)());
}

TicketForm::TicketForm(const Connection &conn, const UserSession &user, QObject *parent)
    : QObject(parent), store_(conn), user_(user) {
    clearTexts();
}

void TicketForm::setDate(const QDate &date) {
    date_ = date;
    ticket_.date = Ticket::DateText(date);
    if (adding()) {
        proposeTotal(); // the pour is that of the production date
        Q_EMIT changed();
    }
}

MsgBox::Answer TicketForm::say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons,
                               const QString &title) {
    // The window shows the state the message speaks of.
    Q_EMIT changed();
    if (!presenter_)
        return MsgBox::unanswered(buttons);
    return presenter_({text, title, icon, buttons});
}

void TicketForm::load() {
    clearFields();
    toInitialMode();
    setDate(Clock::today());
    Q_EMIT changed();
}

void TicketForm::clearTexts() {
    // Every field but the production date, which the date picker keeps.
    for (const TicketField &f : TicketFields::All) {
        if (f.member != &Ticket::date)
            ticket_.*f.member = QString(QLatin1String(""));
    }
}

void TicketForm::clearFields() {
    clearTexts();
    tied_.reset();
    filledFrom_.reset();
    shown_ = {};
    headOnly_ = false;
    setUnreadable(false); // nothing of a ticket is shown any more
    Q_EMIT changed();
}

void TicketForm::setUnreadable(bool unreadable) {
    if (unreadable_ == unreadable)
        return;
    unreadable_ = unreadable; // 更新 and 打印 follow
    Q_EMIT changed();
}

void TicketForm::toInitialMode() {
    mode_.Start();
    Q_EMIT changed();
}

void TicketForm::toBrowsing() {
    mode_.Browse();
    Q_EMIT changed();
}

void TicketForm::showTicketRow() {
    const QString number = cursor_.currentNumber();
    // Everything that can be read is shown, so that the clerk sees what is
    // wrong; nothing of the previous ticket stays.
    QStringList problems;
    bool headOnly = false;
    TicketHistory::Version version = store_.readVersion(number, &problems, &headOnly);
    showVersion(std::move(version), problems, headOnly);
    if (headOnly)
        problems << TicketStore::HeadOnlyText(ticket_.number); // shown as damaged, never as a blank ticket
    if (!problems.isEmpty())
        throw DbError(0, problems.join(QLatin1Char('\n')));
}

void TicketForm::showVersion(TicketHistory::Version version, const QStringList &problems, bool headOnly) {
    Ticket shown = version.ticket;
    date_ = shown.productionDate();
    // The date picker shows a stored text that is no date in place of one.
    unreadableDate_ = date_.isValid() ? QString() : shown.date;
    shown.date = Ticket::DateText(date_);
    ticket_ = std::move(shown);
    shown_ = std::move(version);
    headOnly_ = headOnly;
    setUnreadable(!problems.isEmpty()); // a head without its body can still be given one
    if (problems.isEmpty() && !headOnly)
        lastShown_ = ticket_.number;
    filledFrom_.reset();
    readTiedOrder();
    Q_EMIT changed();
}

int TicketForm::showSearchResult(TicketCursor found) {
    const int count = found.count();
    if (count == 0) {
        say(QStringLiteral("没有查询到数据"), MsgBox::Icon::Warning, MsgBox::Buttons::Ok, searchCaption());
        toInitialMode();
        return 0;
    }
    cursor_ = std::move(found);
    showFirst();
    return count;
}

bool TicketForm::browseTickets(TicketCursor found) {
    if (mode_.writing()) {
        say(QStringLiteral("正在%1送货单，请先存档或放弃，再查看其他送货单。")
                .arg(adding() ? QStringLiteral("新增") : QStringLiteral("更新")),
            MsgBox::Icon::Warning);
        return false;
    }
    // As 查询 does before its dialog opens.
    toBrowsing();
    clearFields();
    showSearchResult(std::move(found));
    return true;
}

void TicketForm::moveAndShow(void (TicketCursor::*move)()) {
    try {
        (cursor_.*move)();
        showTicketRow();
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
    }
}

void TicketForm::showFirst() {
    moveAndShow(&TicketCursor::moveFirst);
}

void TicketForm::showLast() {
    moveAndShow(&TicketCursor::moveLast);
}

void TicketForm::showPrevious() {
    stepAndShow(&TicketCursor::movePrevious, &TicketCursor::bof, &TicketForm::showFirst,
                QStringLiteral("已是第一笔。"));
}

void TicketForm::showNext() {
    stepAndShow(&TicketCursor::moveNext, &TicketCursor::eof, &TicketForm::showLast,
                QStringLiteral("已是最后一笔。"));
}

void TicketForm::stepAndShow(void (TicketCursor::*move)(), bool (TicketCursor::*beyond)() const,
                             void (TicketForm::*toEnd)(), const QString &atEnd) {
    try {
        if (!cursor_.isOpen())
            (cursor_.*move)(); // reports the unopened cursor
        if ((cursor_.*beyond)())
            return;
        (cursor_.*move)();
        if ((cursor_.*beyond)()) {
            (this->*toEnd)();
            say(atEnd, MsgBox::Icon::Information);
            return;
        }
        showTicketRow();
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
    }
}

void TicketForm::addNew() {
    if (!date_.isValid())
        setDate(Clock::today()); // the date picker showed no date
    clearFields();
    mode_.Add();
    pourSource_ = lastShown_;
    proposedTotal_.clear();
    totalTyped_ = false;
    totalTooLong_ = 0;
    uncounted_ = 0;
    totalFailure_.clear();
    try {
        ticket_.company = fitted(TicketFields::Of(&Ticket::company).box, store_.companyName());
    } catch (const DbError &e) {
        say(QStringLiteral("无法读取公司名称：\n") + e.description(), MsgBox::Icon::Warning);
    }
    started_ = ticket_;
    Q_EMIT changed();
}

void TicketForm::editTicket() {
    if (unreadable_)
        return; // a ticket not shown whole is never corrected from the boxes
    mode_.Edit();
    Q_EMIT changed();
}

void TicketForm::giveUp() {
    if (unsure_) {
        // The clerk leaves a ticket whose last save may have been stored:
        // told when it was, so that it is not typed again.
        const UnsureSave unsure = *unsure_;
        unsure_.reset();
        try {
            if (store_.holds(unsure.sent, user_.userId, unsure.savedAt, unsure.added))
                say(QStringLiteral("送货单 %1 已经保存。").arg(unsure.sent.number),
                    MsgBox::Icon::Information);
        } catch (const DbError &) {
            // Still not connected: the clerk chose to drop the ticket.
        }
    }
    if (mode_.GiveUp())
        clearFields();
    Q_EMIT changed();
}

TicketStore::SaveOutcome TicketForm::saveTicket() {
    lastFailure_.clear();
    // A running total the clerk did not type is taken by the save, from the
    // tickets stored at that moment.
    TicketStore::PourTotal total;
    // A correction moving the ticket onto an order takes that order's total,
    // unless the clerk changed the box.
    const bool totalKept = ticket_.cumulativeVolume != shown_.ticket.cumulativeVolume;
    const TicketStore::SaveResult result =
        adding() ? store_.add(ticket_, user_.userId, totalTyped_ ? nullptr : &total)
                 : store_.correct(ticket_, shown_, user_.userId, totalKept ? nullptr : &total);
    refusedState_ = result.outcome == TicketStore::SaveOutcome::OrderClosed ? result.failure : QString();
    if (editing() && leavesStored(result.outcome)) {
        shown_ = result.stored;  // the next correction is written over this one
        ticket_ = shown_.ticket; // with what the save took from its order
        ticket_.date = Ticket::DateText(date_);
    }
    if (result.outcome == TicketStore::SaveOutcome::Changed)
        changed_ = result.stored;
    if (result.outcome == TicketStore::SaveOutcome::Unknown)
        // A correction's as it was sent, with what it took from an order.
        unsure_ = UnsureSave{editing() && result.stored.number != 0 ? result.stored.ticket : ticket_,
                             result.savedAt, adding()};
    if (adding() && leavesStored(result.outcome)) {
        lastShown_ = ticket_.number;
        // Kept for 同上 after the program starts again; a file that cannot
        // be written costs only that, and is told.
        notKeptHere_.clear();
        keepLastSavedHere(store_.connection(), ticket_.number, &notKeptHere_);
    }
    lastFailure_ = result.failure;
    // Told once, by the save sequence: "数据保存出错。" and why.
    return result.outcome;
}

void TicketForm::save() {
    // Whether the last save stored the ticket is found out first: a ticket
    // is never stored twice.
    if (unsure_ && !settleUnsureSave(false))
        return;
    if (goesOntoOrder() && !confirmOrder())
        return; // everything typed stays
    if (adding()) {
        const TicketStore::SaveOutcome result = saveTicket(); // takes the next number
        Q_EMIT changed();
        const QString number = ticket_.number;
        if (result == TicketStore::SaveOutcome::Unknown) {
            settleUnsureSave(true);
            return;
        }
        if (leavesStored(result)) {
            if (result == TicketStore::SaveOutcome::Saved)
                say(QStringLiteral("送货单 ") + number + QStringLiteral(" 保存成功!"),
                    MsgBox::Icon::Information);
            else
                sayStoredUnconfirmed(result);
            sayNotKeptHere();
            // A store file found damaged takes no print journal: it is
            // printed once the store is restored.
            if (result != TicketStore::SaveOutcome::StoreDamaged &&
                say(QStringLiteral("是否打印送货单？"), MsgBox::Icon::Question, MsgBox::Buttons::YesNo) ==
                    MsgBox::Answer::Yes)
                print();       // as stored, checked as every print is
            if (mode_.Saved()) // a new ticket, once saved, is cleared away
                clearFields();
        } else if (result == TicketStore::SaveOutcome::NumberTaken) {
            say(QStringLiteral("送货单 ") + number + QStringLiteral(" 已存在。"), MsgBox::Icon::Warning);
            return;
        } else if (result == TicketStore::SaveOutcome::OrderClosed ||
                   result == TicketStore::SaveOutcome::OrderGone) {
            sayOrderRefused(result, refusedState_);
        } else if (result == TicketStore::SaveOutcome::TotalTooLong) {
            say(QStringLiteral("算出的累计砼量有 %1 个字符，超出“%2”一栏能存的 %3 个字符，送货单没有保存。"
                               "请检查本车和本工地同一部位当日各车的立方米。")
                    .arg(lastFailure_.size())
                    .arg(TicketFields::Of(&Ticket::cumulativeVolume).captionText())
                    .arg(MaxCharacters),
                MsgBox::Icon::Warning);
            return;
        } else {
            say(QStringLiteral("数据保存出错。") + lastFailure_, MsgBox::Icon::Warning);
            return;
        }
    }
    if (editing()) {
        // A correction belongs to the ticket shown; with none, there is nothing to correct.
        if (ticket_.number.isEmpty() || unreadable_) {
            say(QStringLiteral(
                    "没有显示要更新的送货单，修改没有保存。请点“放弃”，再点“查询”找出要更新的送货单。"),
                MsgBox::Icon::Warning);
            return;
        }
        const TicketStore::SaveOutcome result = saveTicket();
        switch (result) {
        case TicketStore::SaveOutcome::Saved:
        case TicketStore::SaveOutcome::NotJournalled:
        case TicketStore::SaveOutcome::StoreDamaged:
            headOnly_ = false; // the correction wrote its body
            if (result == TicketStore::SaveOutcome::Saved)
                say(QStringLiteral("送货单 ") + ticket_.number + QStringLiteral(" 更新成功!"),
                    MsgBox::Icon::Information);
            else
                sayStoredUnconfirmed(result);
            mode_.Saved();
            break;
        case TicketStore::SaveOutcome::Unknown:
            settleUnsureSave(true);
            return;
        case TicketStore::SaveOutcome::Changed:
            // Nothing is written over another's correction; what was typed
            // stays until the clerk chooses to see what is stored.
            if (say(QStringLiteral(
                        "送货单 %1 在本窗口显示之后已被 %2 修改，您的修改没有保存，以免覆盖别人的修改。\n"
                        "是否显示数据库中现在的送货单？\n"
                        "选“是”：显示数据库中的送货单，您这次输入的内容不再保留，可点“历史”查看两次修改，"
                        "再点“更新”重新修改。\n"
                        "选“否”：继续编辑，您输入的内容仍在窗口中。")
                        .arg(ticket_.number, changedBy(changed_)),
                    MsgBox::Icon::Question, MsgBox::Buttons::YesNo) == MsgBox::Answer::Yes) {
                mode_.GiveUp();
                const QString bad = TicketStore::UnreadableDate(changed_.ticket);
                showVersion(changed_, bad.isEmpty() ? QStringList() : QStringList{bad});
            }
            return;
        case TicketStore::SaveOutcome::Gone:
            say(QStringLiteral("送货单 %1 已不在数据库中，可能已被其他程序删除，您的修改没有保存。"
                               "您输入的内容仍在窗口中。")
                    .arg(ticket_.number),
                MsgBox::Icon::Warning);
            return;
        case TicketStore::SaveOutcome::OrderClosed:
        case TicketStore::SaveOutcome::OrderGone:
            sayOrderRefused(result, refusedState_);
            return;
        default:
            say(QStringLiteral("数据保存出错。") + lastFailure_, MsgBox::Icon::Warning);
            return;
        }
    }
    Q_EMIT changed();
}

void TicketForm::sayStoredUnconfirmed(TicketStore::SaveOutcome result) {
    const QString what =
        (adding() ? QStringLiteral("送货单 %1 ") : QStringLiteral("送货单 %1 的更正")).arg(ticket_.number);
    if (result == TicketStore::SaveOutcome::NotJournalled)
        say(what + QStringLiteral("已存入数据库，但") + lastFailure_ +
                QStringLiteral(
                    "。数据库文件损坏时，它无法从保存记录恢复：请尽快腾出磁盘空间，或请技术人员检查。"),
            MsgBox::Icon::Warning);
    else
        say(what + QStringLiteral("已记入保存记录，恢复数据库时会一并恢复。\n") + lastFailure_,
            MsgBox::Icon::Warning);
}

bool TicketForm::settleUnsureSave(bool justFailed) {
    const UnsureSave unsure = *unsure_;
    const QString &number = unsure.sent.number;
    bool stored = false;
    try {
        stored = store_.holds(unsure.sent, user_.userId, unsure.savedAt, unsure.added);
    } catch (const DbError &e) {
        if (justFailed)
            say(QStringLiteral("数据保存出错。") + lastFailure_ +
                    QStringLiteral(
                        "\n\n送货单 %1 留在窗口中。重新连接后再点“存档”时，程序先查看它是否已经保存："
                        "已经保存的不会再保存一次。")
                        .arg(number),
                MsgBox::Icon::Warning);
        else
            say(QStringLiteral("仍然无法确定送货单 %1 是否已经保存，这次没有保存：\n").arg(number) +
                    e.description() + QStringLiteral("\n\n请稍后再点“存档”。"),
                MsgBox::Icon::Warning);
        return false;
    }
    unsure_.reset();
    if (stored) {
        showUnsureSaveStored(unsure.sent, unsure.added);
        return false;
    }
    if (justFailed)
        say(QStringLiteral(
                "数据保存出错。与数据库服务器的连接在保存时断开了；重新连接后查明送货单 %1 没有保存。"
                "请再点“存档”。")
                .arg(number),
            MsgBox::Icon::Warning);
    return !justFailed;
}

void TicketForm::showUnsureSaveStored(const Ticket &sent, bool added) {
    const QString number = sent.number;
    const Ticket typed = ticket_;
    const QDate typedDate = date_;
    const bool changedSince = typed != sent;
    if (added) {
        lastShown_ = number;
        notKeptHere_.clear();
        keepLastSavedHere(store_.connection(), number, &notKeptHere_);
    }
    try {
        cursor_ = store_.search(TicketStore::numberColumn(), number, number);
        mode_.Browse();
        cursor_.moveFirst();
        showTicketRow();
    } catch (const DbError &e) {
        // It was found a moment ago: it is stored; the boxes keep what was typed.
        say(QStringLiteral("送货单 %1 已经保存，但现在无法显示：\n").arg(number) + e.description(),
            MsgBox::Icon::Warning);
        return;
    }
    if (changedSince) {
        // What the clerk typed after that save stays, as a correction of the stored ticket.
        ticket_ = typed;
        ticket_.number = number;
        date_ = typedDate;
        mode_.Edit();
        say(QStringLiteral("送货单 %1 已经保存，保存的是连接断开时窗口中的内容。之后改动的内容还没有保存："
                           "请核对后点“存档”保存这些改动，或点“放弃”。")
                .arg(number),
            MsgBox::Icon::Warning);
        if (added)
            sayNotKeptHere();
        return;
    }
    if (!added) {
        say(QStringLiteral("送货单 ") + number + QStringLiteral(" 更新成功!"), MsgBox::Icon::Information);
        return;
    }
    say(QStringLiteral("送货单 %1 已经保存。").arg(number), MsgBox::Icon::Information);
    sayNotKeptHere();
    if (say(QStringLiteral("是否打印送货单？"), MsgBox::Icon::Question, MsgBox::Buttons::YesNo) ==
        MsgBox::Answer::Yes)
        print(); // as stored, checked as every print is
}

void TicketForm::sayNotKeptHere() {
    if (!notKeptHere_.isEmpty())
        say(QStringLiteral("本电脑没有记下这张送货单，重新启动程序后“同上”取的是以前的送货单：\n") +
                notKeptHere_,
            MsgBox::Icon::Warning);
}

const QList<int> &TicketForm::pourBoxes() {
    static const QList<int> boxes = [] {
        QList<int> found;
        for (const TicketField *f : TicketFields::Where(&TicketField::samePour))
            found << f->box;
        return found;
    }();
    return boxes;
}

const QList<int> &TicketForm::enterOrder() {
    // The fields typed, in the table's order (the printed ticket's); the
    // one without a box is the date picker.
    static const QList<int> order = [] {
        QList<int> boxes;
        for (const TicketField *f : TicketFields::Where(&TicketField::typed))
            boxes << (f->box == TicketField::NoBox ? -1 : f->box);
        return boxes;
    }();
    return order;
}

int TicketForm::firstEmptyBox() const {
    for (const int box : enterOrder()) {
        if (box >= 0 && !isReadOnly(box) && ticket_.box(box).isEmpty())
            return box;
    }
    return -1;
}

namespace {

// The last ticket saved from this PC: the store's name and the number, a
// line each. Replaced whole, without waiting for the disk: a save of a
// ticket is not held up by it, and a file lost or cut short by a power
// failure only leaves 同上 without a ticket to take its values from.
QString lastSavedFile() {
    return AppHome::filePath(QStringLiteral("lastticket.txt"));
}

// The most the file can hold: a store's name (a path or a server's address)
// and a number. A larger file is damaged or another program's, and is not
// read whole.
constexpr qint64 lastSavedMostBytes = 16 * 1024;

} // namespace

bool TicketForm::keepLastSavedHere(const Connection &conn, const QString &number, QString *error) {
    QString why;
    if (SafeFile::replace(lastSavedFile(),
                          (conn.storeName() + QLatin1Char('\n') + number + QLatin1Char('\n')).toUtf8(), &why,
                          SafeFile::Wait::No))
        return true;
    *error = SafeFile::notSaved(lastSavedFile(), why);
    return false;
}

QString TicketForm::lastSavedHere(const Connection &conn) {
    QFile in(lastSavedFile());
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.read(lastSavedMostBytes + 1);
    if (bytes.size() > lastSavedMostBytes)
        return {};
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Whole (both lines and the last line break), or not at all.
    if (lines.size() != 3 || lines[0] != conn.storeName() || !lines[2].isEmpty())
        return {};
    return lines[1];
}

QString TicketForm::samePourSource() const {
    return pourSource_.isEmpty() ? lastSavedHere(store_.connection()) : pourSource_;
}

bool TicketForm::samePour() {
    if (!adding())
        return false;
    const QString number = samePourSource();
    if (number.isEmpty()) {
        say(QStringLiteral("没有可以同上的送货单：请先查询出上一车的送货单，点“放弃”，再点“新增”和“同上”。"),
            MsgBox::Icon::Warning);
        return false;
    }
    QStringList problems;
    const Ticket source = store_.read(number, &problems);
    if (!problems.isEmpty()) {
        say(QStringLiteral("无法同上送货单 %1：\n").arg(number) + problems.join(QLatin1Char('\n')),
            MsgBox::Icon::Warning);
        return false;
    }
    // Only what 新增 left: nothing the clerk typed is overwritten.
    for (const int box : pourBoxes()) {
        if (ticket_.box(box) == started_.box(box))
            ticket_.box(box) = fitted(box, source.box(box));
    }
    proposeTotal();
    Q_EMIT changed();
    return true;
}

void TicketForm::afterTyping(int box) {
    if (!adding())
        return;
    switch (TicketFields::OfBox(box).total) {
    case TicketField::Total::Sum:
        // What the clerk wrote stays; an emptied box is not typed in.
        totalTyped_ = !ticket_.box(box).isEmpty();
        uncounted_ = 0;
        totalTooLong_ = 0;
        totalFailure_.clear();
        return;
    case TicketField::Total::Volume: // 立方米
    case TicketField::Total::Pour:   // 施工单位, 工地名称, 施工部位
        proposeTotal();
        Q_EMIT changed();
        return;
    case TicketField::Total::None:
        return;
    }
}

void TicketForm::boxLeft(int box) {
    if (TicketFields::OfBox(box).total != TicketField::Total::Sum || !adding() || totalTyped_ ||
        !ticket_.box(box).isEmpty())
        return;
    proposeTotal(); // the emptied box gets the proposal back
    Q_EMIT changed();
}

void TicketForm::proposeTotal() {
    if (!adding() || totalTyped_)
        return;
    uncounted_ = 0;
    totalTooLong_ = 0;
    totalFailure_.clear();
    QString proposal;
    if (tied_) {
        // The order's trucks as stored now, and this one.
        readTiedOrder();
        if (tied_ && DeliveryVolume::Value(ticket_.volume)) {
            try {
                const TicketStore::PourTotal stored = store_.orderTotal(ticket_.orderNumber);
                proposal = TicketStore::TotalText(stored, ticket_);
                uncounted_ = stored.uncounted;
            } catch (const DbError &e) {
                totalFailure_ = e.description();
            }
        }
    } else if (TicketStore::CanTotal(ticket_)) {
        try {
            const TicketStore::PourTotal stored = store_.pourTotal(ticket_);
            proposal = TicketStore::TotalText(stored, ticket_);
            uncounted_ = stored.uncounted;
        } catch (const DbError &e) {
            totalFailure_ = e.description();
        }
    }
    if (proposal.size() > MaxCharacters) {
        totalTooLong_ = proposal.size();
        proposal.clear();
    }
    ticket_.cumulativeVolume = proposal;
    proposedTotal_ = proposal;
}

QString TicketForm::totalNote() const {
    if (!adding())
        return {};
    if (!totalFailure_.isEmpty())
        return QStringLiteral("无法计算累计砼量：") + totalFailure_;
    if (totalTooLong_ > 0)
        return QStringLiteral("累计砼量有 %1 个字符，这一栏只能存 %2 个字符。")
            .arg(totalTooLong_)
            .arg(MaxCharacters);
    if (uncounted_ > 0 && tied_)
        return QStringLiteral("本任务单另有 %1 张送货单的立方米不是数字，未计入累计砼量。").arg(uncounted_);
    if (uncounted_ > 0)
        return QStringLiteral("本工地同一部位当日另有 %1 张送货单的立方米不是数字，未计入累计砼量。")
            .arg(uncounted_);
    return {};
}

void TicketForm::pickOrder() {
    if (!writing())
        addNew(); // the initial mode: a new ticket, from an order
    if (writing())
        Q_EMIT orderPickRequested();
}

QList<TicketOrder> TicketForm::orderChoices(QString *failure) const {
    if (!hasOrders())
        return {};
    const QDate day = date_.isValid() ? date_ : Clock::today();
    try {
        return store_.orders()->open(store_.connection(), Ticket::DateText(day.addDays(-OrderDaysAround)),
                                     Ticket::DateText(day.addDays(OrderDaysAround)));
    } catch (const DbError &e) {
        *failure = e.description();
        return {};
    }
}

bool TicketForm::tieToOrder(const QString &number) {
    if (!writing() || !hasOrders())
        return false;
    std::optional<TicketOrder> order;
    try {
        order = store_.orders()->read(store_.connection(), number);
    } catch (const DbError &e) {
        say(QStringLiteral("无法读取任务单 %1：\n").arg(number) + e.description(), MsgBox::Icon::Warning);
        return false;
    }
    if (!order) {
        say(QStringLiteral("任务单 %1 已不在数据库中。").arg(number), MsgBox::Icon::Warning);
        return false;
    }
    if (!order->takesTickets()) {
        say(QStringLiteral("任务单 %1 已%2，不能再开送货单。").arg(number, order->stateText),
            MsgBox::Icon::Warning);
        return false;
    }
    // Only what the clerk has not typed: while adding, what 新增 (or the
    // order chosen before) left; while correcting, the empty boxes.
    for (QString Ticket::*member : order->fills) {
        QString &text = ticket_.*member;
        const bool untyped = adding() ? text == started_.*member : text.isEmpty();
        if (untyped || (filledFrom_ && text == filledFrom_->pour.*member))
            text = fitted(TicketFields::Of(member).box, order->pour.*member);
    }
    ticket_.orderNumber = number;
    ticket_.contractNumber = order->contract;
    tied_ = order;
    filledFrom_ = order;
    proposeTotal();
    Q_EMIT changed();
    return true;
}

void TicketForm::untie() {
    if (!writing())
        return;
    ticket_.orderNumber = QString(QLatin1String(""));
    ticket_.contractNumber = QString(QLatin1String(""));
    tied_.reset();
    filledFrom_.reset();
    proposeTotal(); // the pour's, as for any ticket of no order
    Q_EMIT changed();
}

bool TicketForm::startFromOrder(const QString &number) {
    if (mode_.writing()) {
        say(QStringLiteral("正在%1送货单，请先存档或放弃，再从任务单开送货单。")
                .arg(adding() ? QStringLiteral("新增") : QStringLiteral("更新")),
            MsgBox::Icon::Warning);
        return false;
    }
    if (mode() != RecordMode::Initial) {
        toInitialMode(); // as 放弃 leaves a ticket shown
        clearFields();
    }
    addNew();
    return tieToOrder(number);
}

void TicketForm::readTiedOrder() {
    if (ticket_.orderNumber.isEmpty() || !hasOrders()) {
        tied_.reset();
        return;
    }
    try {
        tied_ = store_.orders()->read(store_.connection(), ticket_.orderNumber);
    } catch (const DbError &) {
        // What was read last stays shown; the save reads the order again.
    }
}

bool TicketForm::goesOntoOrder() const {
    return !ticket_.orderNumber.isEmpty() && (adding() || ticket_.orderNumber != shown_.ticket.orderNumber);
}

bool TicketForm::confirmOrder() {
    const QString number = ticket_.orderNumber;
    std::optional<TicketOrder> order;
    try {
        if (hasOrders())
            order = store_.orders()->read(store_.connection(), number);
    } catch (const DbError &) {
        return true; // the save reads it again and tells what fails
    }
    if (!order) {
        sayOrderRefused(TicketStore::SaveOutcome::OrderGone, {});
        return false;
    }
    tied_ = order;
    if (!order->takesTickets()) {
        sayOrderRefused(TicketStore::SaveOutcome::OrderClosed, order->stateText);
        return false;
    }
    const std::optional<double> volume = DeliveryVolume::Value(ticket_.volume);
    const std::optional<double> planned = order->planned;
    if (!volume || !planned)
        return true;
    const double after = order->delivered + *volume;
    // Compared as the totals are written: to the thousandth.
    if (DeliveryVolume::Text(after) == DeliveryVolume::Text(*planned) || after <= *planned)
        return true;
    return say(QStringLiteral("本车后累计 %1 方，超出计划 %2 方，是否继续？")
                   .arg(DeliveryVolume::Text(after), DeliveryVolume::Text(after - *planned)),
               MsgBox::Icon::Question, MsgBox::Buttons::YesNo) == MsgBox::Answer::Yes;
}

void TicketForm::sayOrderRefused(TicketStore::SaveOutcome outcome, const QString &state) {
    const QString number = ticket_.orderNumber;
    const QString why = outcome == TicketStore::SaveOutcome::OrderGone
                            ? QStringLiteral("任务单 %1 已不在数据库中").arg(number)
                            : QStringLiteral("任务单 %1 已%2").arg(number, state);
    readTiedOrder();
    say(why + QStringLiteral("，不能再开送货单，送货单没有保存。请点“任务单”另选，或选“不属于任务单”。"
                             "您输入的内容仍在窗口中。"),
        MsgBox::Icon::Warning);
}

QStringList TicketForm::offers(int box, const QString &typed) const {
    if (isReadOnly(box))
        return {};
    try {
        return store_.offers(box, typed);
    } catch (const DbError &) {
        return {}; // the clerk types on; a failing store is told by the save
    }
}

bool TicketForm::queryClose() {
    return mode_.QueryClose(
        [this](const MsgBox::Shown &question) { return say(question.text, question.icon, question.buttons); },
        [this] { save(); }, [this] { giveUp(); });
}

void TicketForm::search() {
    toBrowsing();
    clearFields();
    Q_EMIT searchRequested();
}

TicketForm::StoredCheck TicketForm::checkStored() {
    lastFailure_.clear();
    TicketHistory::Version now;
    bool headOnly = false;
    try {
        now = store_.version(ticket_.number, &headOnly);
    } catch (const DbError &e) {
        lastFailure_ = e.description();
        return StoredCheck::Failed;
    }
    if (now.number == 0)
        return StoredCheck::Gone;
    if (const QString bad = TicketStore::UnreadableDate(now.ticket); !bad.isEmpty()) {
        lastFailure_ = bad;
        showVersion(now, {bad}, headOnly);
        return StoredCheck::Unreadable;
    }
    // Its body gone since it was shown: damage, never put on paper blank.
    if (headOnly) {
        lastFailure_ = TicketStore::HeadOnlyText(now.ticket.number);
        showVersion(now, {}, true);
        return StoredCheck::Unreadable;
    }
    const bool corrected = !TicketStore::SameState(now, shown_);
    Ticket stored = now.ticket;
    stored.date = Ticket::DateText(stored.productionDate()); // as the boxes show it
    if (stored == ticket_) {
        shown_ = now; // whoever saved it last, it is what the boxes show
        return StoredCheck::Shown;
    }
    showVersion(now, {});
    return corrected ? StoredCheck::Corrected : StoredCheck::Unsaved;
}

bool TicketForm::confirmStored(bool printing) {
    const QString number = ticket_.number;
    const QString notDone = printing ? QStringLiteral("没有打印") : QStringLiteral("不能预览");
    const QString nowShown =
        printing ? QStringLiteral("窗口现在显示数据库中的送货单。\n是否打印数据库中的送货单？")
                 : QStringLiteral("窗口现在显示数据库中的送货单，预览的也是它。");
    QString why;
    switch (checkStored()) {
    case StoredCheck::Shown:
        return true;
    case StoredCheck::Corrected:
        why = QStringLiteral("送货单 %1 在本窗口显示之后已被 %2 修改，窗口中显示的不是数据库中的内容。")
                  .arg(number, changedBy(shown_));
        break;
    case StoredCheck::Unsaved:
        why = QStringLiteral("窗口中显示的送货单 %1 含有未存档的修改，与数据库中的不同。").arg(number);
        break;
    case StoredCheck::Unreadable:
        say(QStringLiteral("数据库中的送货单 %1 无法完整读出，%2：\n").arg(number, notDone) + lastFailure_,
            MsgBox::Icon::Warning);
        return false;
    case StoredCheck::Gone:
        say(QStringLiteral("送货单 %1 已不在数据库中，可能已被其他程序删除，%2。").arg(number, notDone),
            MsgBox::Icon::Warning);
        return false;
    case StoredCheck::Failed:
        say(QStringLiteral("无法读取数据库中的送货单 %1，%2：\n").arg(number, notDone) + lastFailure_,
            MsgBox::Icon::Warning);
        return false;
    }
    if (!printing) {
        say(why + nowShown, MsgBox::Icon::Information);
        return true;
    }
    return say(why + nowShown, MsgBox::Icon::Question, MsgBox::Buttons::YesNo) == MsgBox::Answer::Yes;
}

void TicketForm::print() {
    if (confirmStored(true))
        Q_EMIT printRequested();
}

void TicketForm::preview() {
    if (confirmStored(false))
        Q_EMIT previewRequested();
}

TicketPrinting::PrintResult TicketForm::printShown(TicketPaper &paper) const {
    return TicketPrinting::Print(store_.connection(), ticket_, shown_.number, user_.userId, paper);
}

TicketPrinting::PreviewResult TicketForm::previewShown() const {
    return TicketPrinting::Preview(store_.connection(), ticket_);
}

TicketForm::HistoryAccess TicketForm::checkHistoryAccess() {
    lastFailure_.clear();
    try {
        return TicketHistory(store_.connection()).openTo(user_.userId) ? HistoryAccess::Open
                                                                       : HistoryAccess::NotAllowed;
    } catch (const DbError &e) {
        lastFailure_ = e.description();
        return HistoryAccess::Failed;
    }
}

void TicketForm::history() {
    Q_EMIT historyRequested();
}

void TicketForm::leave() {
    Q_EMIT closeRequested();
}

void TicketForm::clickToolbar(const QString &key) {
    if (!isEnabled(key))
        return;
    if (const ToolbarKey *k = toolbarKey(key); k->click)
        k->click(*this);
}
