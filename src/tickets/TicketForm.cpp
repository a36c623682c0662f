#include "tickets/TicketForm.h"

#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "foundation/IniFile.h"
#include "store/DataStore.h"
#include "store/modSys.h"

using namespace modSys;

namespace {

// Enabled states of the toolbar keys, in the order of ToolbarKeys().
const bool iniStates[] = {true, true,  false, false, false, false, false,
                          true, false, false, false, false, false, false};
const bool browseStates[] = {true, false, true,  true, true, false, true,
                             true, false, false, true, true, true,  true};
const bool editStates[] = {false, false, false, false, false, true,  true,
                           true,  true,  true,  false, false, false, false};

} // namespace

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

const QStringList &TicketForm::ToolbarKeys() {
    static const QStringList keys =
        QStringLiteral("srch add print edit del save giveup out addrow delrow first prev "
                       "next last")
            .split(QLatin1Char(' '));
    return keys;
}

TicketForm::TicketForm(const Connection &conn, QObject *parent) : QObject(parent), store_(conn) {
    setToolbar(iniStates);
    for (int i = 0; i < BoxCount; ++i)
        ticket_.box(i) = QString(QLatin1String(""));
}

void TicketForm::setDate(const QDate &date) {
    date_ = date;
    ticket_.date = Ticket::DateText(date);
    if (adding_) {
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

void TicketForm::Load() {
    ClearFields();
    ToolbarIni();
    LockFields();
    setDate(Clock::today());
    Q_EMIT changed();
}

void TicketForm::ClearFields() {
    for (int i = 0; i < BoxCount; ++i)
        ticket_.box(i) = QString(QLatin1String(""));
    setUnreadable(false); // nothing of a ticket is shown any more
    Q_EMIT changed();
}

void TicketForm::LockFields() {
    locked_ = true;
    Q_EMIT changed();
}

void TicketForm::UnlockFields() {
    locked_ = false; // txt(0) stays read-only
    Q_EMIT changed();
}

void TicketForm::setToolbar(const bool states[]) {
    toolbar_ = states;
    const QStringList &keys = ToolbarKeys();
    for (int i = 0; i < keys.size(); ++i)
        enabled_[keys[i]] = states[i];
    if (unreadable_) {
        // What the boxes show is not the whole stored ticket: printing it or
        // saving it over the stored one would spread the damage.
        enabled_[QStringLiteral("edit")] = false;
        enabled_[QStringLiteral("print")] = false;
    }
    Q_EMIT changed();
}

void TicketForm::setUnreadable(bool unreadable) {
    if (unreadable_ == unreadable)
        return;
    unreadable_ = unreadable;
    setToolbar(toolbar_);
}

void TicketForm::ToolbarIni() {
    setToolbar(iniStates);
}
void TicketForm::ToolbarBrowse() {
    setToolbar(browseStates);
}
void TicketForm::ToolbarEdit() {
    setToolbar(editStates);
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
    if (problems.isEmpty())
        lastShown_ = ticket_.number;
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
    if (adding_ || editing_) {
        say(QStringLiteral("正在%1送货单，请先存档或放弃，再查看其他送货单。")
                .arg(adding_ ? QStringLiteral("新增") : QStringLiteral("更新")),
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
    UnlockFields();
    ToolbarEdit();
    adding_ = true;
    pourSource_ = lastShown_;
    proposedTotal_.clear();
    totalTyped_ = false;
    uncounted_ = 0;
    totalFailure_.clear();
    try {
        ticket_.company = Fitted(1, store_.companyName());
    } catch (const DbError &e) {
        say(QStringLiteral("无法读取公司名称：\n") + e.description(), MsgBox::Icon::Warning);
    }
    started_ = ticket_;
    Q_EMIT changed();
}

void TicketForm::EditTicket() {
    if (unreadable_)
        return; // a ticket not shown whole is never corrected from the boxes
    ToolbarEdit();
    UnlockFields();
    editing_ = true;
    Q_EMIT changed();
}

void TicketForm::GiveUp() {
    if (editing_) {
        LockFields();
        ToolbarBrowse();
        editing_ = false;
    } else {
        ToolbarIni();
        ClearFields();
        LockFields();
        adding_ = false;
    }
    Q_EMIT changed();
}

TicketStore::SaveOutcome TicketForm::SaveTicket() {
    lastFailure_.clear();
    // A running total the clerk did not type is taken by the save, from the
    // tickets stored at that moment.
    TicketStore::PourTotal total;
    const TicketStore::SaveResult result =
        adding_ ? store_.add(ticket_, CurrentUserId, totalTyped_ ? nullptr : &total)
                : store_.correct(ticket_, CurrentUserId);
    if (adding_ && result.outcome == TicketStore::SaveOutcome::Saved) {
        lastShown_ = ticket_.number;
        // Kept for 同上 after the program starts again; a settings file that
        // cannot be written costs only that.
        IniFile::writeAll(AppHome::filePath(QStringLiteral("login.ini")), QStringLiteral("TICKETS"),
                          {{QStringLiteral("Store"), store_.connection().storeName()},
                           {QStringLiteral("LastSaved"), ticket_.number}});
    }
    lastFailure_ = result.failure;
    // Told once, by the save sequence: "数据保存出错。" and why.
    return result.outcome;
}

void TicketForm::Save() {
    if (adding_) {
        const TicketStore::SaveOutcome result = SaveTicket(); // takes the next number
        Q_EMIT changed();
        const QString number = ticket_.number;
        if (result == TicketStore::SaveOutcome::Saved) {
            say(QStringLiteral("送货单 ") + number + QStringLiteral(" 保存成功!"), MsgBox::Icon::Information);
            if (say(QStringLiteral("是否打印送货单？"), MsgBox::Icon::Question, MsgBox::Buttons::YesNo) ==
                MsgBox::Answer::Yes)
                Q_EMIT printRequested();
            ClearFields();
            LockFields();
            ToolbarIni();
            adding_ = false;
        } else if (result == TicketStore::SaveOutcome::NumberTaken) {
            say(QStringLiteral("送货单 ") + number + QStringLiteral(" 已存在。"), MsgBox::Icon::Warning);
            return;
        } else {
            say(QStringLiteral("数据保存出错。") + lastFailure_, MsgBox::Icon::Warning);
            return;
        }
    }
    if (editing_) {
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
            LockFields();
            ToolbarBrowse();
            editing_ = false;
        } else {
            say(QStringLiteral("数据保存出错。") + lastFailure_, MsgBox::Icon::Warning);
            return;
        }
    }
    Q_EMIT changed();
}

const QList<int> &TicketForm::PourBoxes() {
    static const QList<int> boxes{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 19, 20};
    return boxes;
}

const QList<int> &TicketForm::EnterOrder() {
    static const QList<int> order = [] {
        QList<int> boxes{1, -1};
        for (int i = 2; i < BoxCount; ++i)
            boxes << i;
        return boxes;
    }();
    return order;
}

int TicketForm::firstEmptyBox() const {
    for (const int box : EnterOrder()) {
        if (box >= 0 && !isReadOnly(box) && ticket_.box(box).isEmpty())
            return box;
    }
    return -1;
}

QString TicketForm::LastSavedHere(const Connection &conn) {
    const QString file = AppHome::filePath(QStringLiteral("login.ini"));
    if (IniFile::read(file, QStringLiteral("TICKETS"), QStringLiteral("Store")) != conn.storeName())
        return {};
    return IniFile::read(file, QStringLiteral("TICKETS"), QStringLiteral("LastSaved"));
}

QString TicketForm::samePourSource() const {
    return pourSource_.isEmpty() ? LastSavedHere(store_.connection()) : pourSource_;
}

bool TicketForm::SamePour() {
    if (!adding_)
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
    for (const int box : PourBoxes()) {
        if (ticket_.box(box) == started_.box(box))
            ticket_.box(box) = Fitted(box, source.box(box));
    }
    proposeTotal();
    Q_EMIT changed();
    return true;
}

void TicketForm::afterTyping(int box) {
    if (!adding_)
        return;
    if (box == 16) {
        totalTyped_ = true; // what the clerk wrote stays
        uncounted_ = 0;
        totalFailure_.clear();
        return;
    }
    if (box >= 7 && box <= 10) { // 立方米, 施工单位, 工地名称, 施工部位
        proposeTotal();
        Q_EMIT changed();
    }
}

void TicketForm::proposeTotal() {
    if (!adding_ || totalTyped_)
        return;
    uncounted_ = 0;
    totalFailure_.clear();
    QString proposal;
    if (TicketStore::CanTotal(ticket_)) {
        try {
            const TicketStore::PourTotal stored = store_.pourTotal(ticket_);
            proposal = TicketStore::TotalText(stored, ticket_);
            uncounted_ = stored.uncounted;
        } catch (const DbError &e) {
            totalFailure_ = e.description();
        }
    }
    ticket_.cumulativeVolume = proposal;
    proposedTotal_ = proposal;
}

QString TicketForm::totalNote() const {
    if (!adding_)
        return {};
    if (!totalFailure_.isEmpty())
        return QStringLiteral("无法计算累计砼量：") + totalFailure_;
    if (uncounted_ > 0)
        return QStringLiteral("本工地同一部位当日另有 %1 张送货单的立方米不是数字，未计入累计砼量。")
            .arg(uncounted_);
    return {};
}

QStringList TicketForm::Offers(int box, const QString &typed) const {
    if (isReadOnly(box))
        return {};
    try {
        return store_.offers(box, typed);
    } catch (const DbError &) {
        return {}; // the clerk types on; a failing store is told by the save
    }
}

bool TicketForm::QueryClose() {
    if (!adding_ && !editing_)
        return true;
    switch (say(QStringLiteral("是否保存修改？"), MsgBox::Icon::Question, MsgBox::Buttons::YesNoCancel)) {
    case MsgBox::Answer::Yes:
        Save();
        return !adding_ && !editing_; // a failed save keeps the window and the ticket
    case MsgBox::Answer::No:
        // Dropped: a second close of the closing window asks nothing.
        adding_ = false;
        editing_ = false;
        return true;
    default:
        return false;
    }
}

void TicketForm::ToolbarClick(const QString &key) {
    if (!isEnabled(key))
        return;
    if (key == QLatin1String("srch")) {
        ToolbarBrowse();
        ClearFields();
        Q_EMIT searchRequested();
    } else if (key == QLatin1String("print")) {
        Q_EMIT printRequested();
    } else if (key == PreviewKey()) {
        Q_EMIT previewRequested();
    } else if (key == QLatin1String("first")) {
        RsFirst();
    } else if (key == QLatin1String("prev")) {
        RsPrev();
    } else if (key == QLatin1String("next")) {
        RsNext();
    } else if (key == QLatin1String("last")) {
        RsLast();
    } else if (key == QLatin1String("add")) {
        AddNew();
    } else if (key == QLatin1String("edit")) {
        EditTicket();
    } else if (key == QLatin1String("save")) {
        Save();
    } else if (key == QLatin1String("giveup")) {
        GiveUp();
    } else if (key == SamePourKey()) {
        SamePour();
    } else if (key == QLatin1String("out")) {
        Q_EMIT closeRequested();
    }
    // del, addrow, delrow and h have no action: tickets are never deleted here.
}
