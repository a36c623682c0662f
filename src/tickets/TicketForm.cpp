#include "tickets/TicketForm.h"

#include "foundation/Clock.h"
#include "store/DataStore.h"

namespace {} // namespace

QString TicketForm::Fitted(int box, const QString &text) {
    if (box == 0 || text.size() <= MaxCharacters)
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
    static const QList<ToolbarKey> keys = {
        {QStringLiteral("srch"), M::Initial | M::Browsing, &TicketForm::Search},
        {QStringLiteral("add"), M::Initial, &TicketForm::AddNew},
        {QStringLiteral("print"), M::Browsing, &TicketForm::Print},
        {QStringLiteral("edit"), M::Browsing, &TicketForm::EditTicket},
        {QStringLiteral("del"), M::Browsing, nullptr},
        {QStringLiteral("save"), M::Writing, &TicketForm::Save},
        {QStringLiteral("giveup"), M::Browsing | M::Writing, &TicketForm::GiveUp},
        {QStringLiteral("out"), M::Always, &TicketForm::Leave},
        {QStringLiteral("addrow"), M::Writing, nullptr},
        {QStringLiteral("delrow"), M::Writing, nullptr},
        {QStringLiteral("first"), M::Browsing, &TicketForm::RsFirst},
        {QStringLiteral("prev"), M::Browsing, &TicketForm::RsPrev},
        {QStringLiteral("next"), M::Browsing, &TicketForm::RsNext},
        {QStringLiteral("last"), M::Browsing, &TicketForm::RsLast},
    };
    return keys;
}

QList<RecordMode::Key> TicketForm::toolbarModes() {
    QList<RecordMode::Key> modes;
    for (const ToolbarKey &k : toolbar())
        modes.append({k.name, k.enabledIn});
    return modes;
}

const QStringList &TicketForm::ToolbarKeys() {
    static const QStringList keys = RecordMode(toolbarModes()).keys();
    return keys;
}

bool TicketForm::isEnabled(const QString &key) const {
    if (key == HistoryKey())
        return historyAvailable();
    const QString k = key == PreviewKey() ? QStringLiteral("print") : key;
    // What the boxes show of a ticket not read whole is not the stored
    // ticket: printing it or saving it over the stored one would spread the damage.
    if (unreadable_ && (k == QLatin1String("edit") || k == QLatin1String("print")))
        return false;
    return mode_.isEnabled(k);
}

TicketForm::TicketForm(const Connection &conn, const UserSession &user, QObject *parent)
    : QObject(parent), store_(conn), user_(user) {
    for (int i = 0; i < BoxCount; ++i)
        ticket_.box(i) = QString(QLatin1String(""));
}

void TicketForm::setDate(const QDate &date) {
    date_ = date;
    ticket_.date = Ticket::DateText(date);
}

MsgBox::Answer TicketForm::say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons,
                               const QString &title) {
    // The window shows the state the message speaks of.
    Q_EMIT changed();
    if (!presenter_)
        return MsgBox::unanswered(buttons);
    return presenter_({text, title, icon, buttons});
}

void TicketForm::Load() {
    ClearFields();
    ToolbarIni();
    setDate(Clock::today());
    Q_EMIT changed();
}

void TicketForm::ClearFields() {
    for (int i = 0; i < BoxCount; ++i)
        ticket_.box(i) = QString(QLatin1String(""));
    setUnreadable(false); // nothing of a ticket is shown any more
    Q_EMIT changed();
}

void TicketForm::setUnreadable(bool unreadable) {
    if (unreadable_ == unreadable)
        return;
    unreadable_ = unreadable; // 更新 and 打印 follow
    Q_EMIT changed();
}

void TicketForm::ToolbarIni() {
    mode_.Start();
    Q_EMIT changed();
}

void TicketForm::ToolbarBrowse() {
    mode_.Browse();
    Q_EMIT changed();
}

void TicketForm::ShowTicketRow() {
    const QString number = rs_out.currentNumber();
    // Everything that can be read is shown, so that the clerk sees what is
    // wrong; nothing of the previous ticket stays.
    QStringList problems;
    Ticket shown = store_.read(number, &problems);
    date_ = shown.productionDate();
    // The date picker shows a stored text that is no date in place of one.
    unreadableDate_ = date_.isValid() ? QString() : shown.date;
    shown.date = Ticket::DateText(date_);
    ticket_ = std::move(shown);
    setUnreadable(!problems.isEmpty());
    Q_EMIT changed();
    if (!problems.isEmpty())
        throw DbError(0, problems.join(QLatin1Char('\n')));
}

int TicketForm::ShowSearchResult(TicketCursor found) {
    const int count = found.count();
    if (count == 0) {
        say(QStringLiteral("没有查询到数据"), MsgBox::Icon::Warning, MsgBox::Buttons::Ok, SearchCaption());
        ToolbarIni();
        return 0;
    }
    rs_out = std::move(found);
    RsFirst();
    return count;
}

bool TicketForm::BrowseTickets(TicketCursor found) {
    if (mode_.writing()) {
        say(QStringLiteral("正在%1送货单，请先存档或放弃，再查看其他送货单。")
                .arg(adding() ? QStringLiteral("新增") : QStringLiteral("更新")),
            MsgBox::Icon::Warning);
        return false;
    }
    // As 查询 does before its dialog opens.
    ToolbarBrowse();
    ClearFields();
    ShowSearchResult(std::move(found));
    return true;
}

void TicketForm::moveAndShow(void (TicketCursor::*move)()) {
    try {
        (rs_out.*move)();
        ShowTicketRow();
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
    }
}

void TicketForm::RsFirst() {
    moveAndShow(&TicketCursor::moveFirst);
}

void TicketForm::RsLast() {
    moveAndShow(&TicketCursor::moveLast);
}

void TicketForm::RsPrev() {
    stepAndShow(&TicketCursor::movePrevious, &TicketCursor::bof, &TicketForm::RsFirst,
                QStringLiteral("已是第一笔。"));
}

void TicketForm::RsNext() {
    stepAndShow(&TicketCursor::moveNext, &TicketCursor::eof, &TicketForm::RsLast,
                QStringLiteral("已是最后一笔。"));
}

void TicketForm::stepAndShow(void (TicketCursor::*move)(), bool (TicketCursor::*beyond)() const,
                             void (TicketForm::*toEnd)(), const QString &atEnd) {
    try {
        if (!rs_out.isOpen())
            (rs_out.*move)(); // reports the unopened cursor
        if ((rs_out.*beyond)())
            return;
        (rs_out.*move)();
        if ((rs_out.*beyond)()) {
            (this->*toEnd)();
            say(atEnd, MsgBox::Icon::Information);
            return;
        }
        ShowTicketRow();
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
    }
}

void TicketForm::AddNew() {
    if (!date_.isValid())
        setDate(Clock::today()); // the date picker showed no date
    ClearFields();
    mode_.Add();
    try {
        ticket_.company = Fitted(1, store_.companyName());
    } catch (const DbError &e) {
        say(QStringLiteral("无法读取公司名称：\n") + e.description(), MsgBox::Icon::Warning);
    }
    Q_EMIT changed();
}

void TicketForm::EditTicket() {
    if (unreadable_)
        return; // a ticket not shown whole is never corrected from the boxes
    mode_.Edit();
    Q_EMIT changed();
}

void TicketForm::GiveUp() {
    if (mode_.GiveUp())
        ClearFields();
    Q_EMIT changed();
}

TicketStore::SaveOutcome TicketForm::SaveTicket() {
    lastFailure_.clear();
    const TicketStore::SaveResult result =
        adding() ? store_.add(ticket_, user_.userId) : store_.correct(ticket_, user_.userId);
    lastFailure_ = result.failure;
    // Told once, by the save sequence: "数据保存出错。" and why.
    return result.outcome;
}

void TicketForm::Save() {
    if (adding()) {
        const TicketStore::SaveOutcome result = SaveTicket(); // takes the next number
        Q_EMIT changed();
        const QString number = ticket_.number;
        if (result == TicketStore::SaveOutcome::Saved) {
            say(QStringLiteral("送货单 ") + number + QStringLiteral(" 保存成功!"), MsgBox::Icon::Information);
            if (say(QStringLiteral("是否打印送货单？"), MsgBox::Icon::Question, MsgBox::Buttons::YesNo) ==
                MsgBox::Answer::Yes)
                Q_EMIT printRequested();
            if (mode_.Saved()) // a new ticket, once saved, is cleared away
                ClearFields();
        } else if (result == TicketStore::SaveOutcome::NumberTaken) {
            say(QStringLiteral("送货单 ") + number + QStringLiteral(" 已存在。"), MsgBox::Icon::Warning);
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
        if (SaveTicket() == TicketStore::SaveOutcome::Saved) {
            say(QStringLiteral("送货单 ") + ticket_.number + QStringLiteral(" 更新成功!"),
                MsgBox::Icon::Information);
            mode_.Saved();
        } else {
            say(QStringLiteral("数据保存出错。") + lastFailure_, MsgBox::Icon::Warning);
            return;
        }
    }
    Q_EMIT changed();
}

bool TicketForm::QueryClose() {
    return mode_.QueryClose(
        [this](const MsgBox::Shown &question) { return say(question.text, question.icon, question.buttons); },
        [this] { Save(); }, [this] { GiveUp(); });
}

void TicketForm::Search() {
    ToolbarBrowse();
    ClearFields();
    Q_EMIT searchRequested();
}

void TicketForm::Print() {
    Q_EMIT printRequested();
}

void TicketForm::Preview() {
    Q_EMIT previewRequested();
}

void TicketForm::Leave() {
    Q_EMIT closeRequested();
}

void TicketForm::ToolbarClick(const QString &key) {
    if (!isEnabled(key))
        return;
    if (key == PreviewKey()) {
        Preview();
        return;
    }
    if (key == HistoryKey()) {
        Q_EMIT historyRequested();
        return;
    }
    for (const ToolbarKey &k : toolbar()) {
        if (k.name == key) {
            if (k.click)
                (this->*k.click)();
            return;
        }
    }
    // "h" has no action.
}
