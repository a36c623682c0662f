#include "tickets/TicketForm.h"

#include "foundation/Clock.h"
#include "foundation/DataStore.h"
#include "foundation/modSqlStr.h"
#include "foundation/modSys.h"
#include "tickets/TicketSettings.h"

using namespace modSys;
using namespace modSqlStr;

namespace {

const char *const boxCaptions[TicketForm::BoxCount] = {"单据编号",
                                                       "公司名称",
                                                       "混凝土标号",
                                                       "石料颗粒",
                                                       "水泥种类",
                                                       "塌落度",
                                                       "添加剂",
                                                       "立方米(M3)",
                                                       "施工单位",
                                                       "工地名称",
                                                       "施工部位",
                                                       "搅拌楼",
                                                       "车号",
                                                       "浇注方式",
                                                       "日期",
                                                       "配比单号",
                                                       "连此车累计砼量(M3)",
                                                       "发车时间",
                                                       "卸货时间",
                                                       "操作员",
                                                       "级配监督员",
                                                       "到点时间",
                                                       "卸完时间",
                                                       "驾驶员",
                                                       "客户收货签名/盖章"};

// Enabled states of the toolbar keys, in the order of ToolbarKeys().
const bool iniStates[] = {true, true,  false, false, false, false, false,
                          true, false, false, false, false, false, false};
const bool browseStates[] = {true, false, true,  true, true, false, true,
                             true, false, false, true, true, true,  true};
const bool editStates[] = {false, false, false, false, false, true,  true,
                           true,  true,  true,  false, false, false, false};

QString now() {
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// What a shown ticket is read by: its head and its body, by number, with
// the columns shown (in the order of the boxes).
const QString &headSql() {
    static const QString sql = QStringLiteral("select SBNO, SBDate, FactId from TranMain where SBNO = ?");
    return sql;
}

const QString &bodySql() {
    static const QString sql = QStringLiteral("select %1 from TranSub where SBNO = ?")
                                   .arg(TicketForm::BodyColumns().join(QStringLiteral(", ")));
    return sql;
}

// The stored production date (yyyymmdd) as the date picker takes it; not
// valid when it is no date. Eight digits, the form every saved ticket has,
// are read directly: through a date format they cost a sixth of showing a
// ticket. Any other text is read as before, through the format.
QDate storedDate(const QString &sbdate) {
    if (sbdate.size() == 8) {
        int value[8];
        bool digits = true;
        for (int i = 0; i < 8 && digits; ++i) {
            const char16_t c = sbdate.at(i).unicode();
            digits = c >= u'0' && c <= u'9';
            value[i] = c - u'0';
        }
        if (digits)
            return QDate(value[0] * 1000 + value[1] * 100 + value[2] * 10 + value[3],
                         value[4] * 10 + value[5], value[6] * 10 + value[7]);
    }
    return QDate::fromString(FormatDateStr(sbdate), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString TicketForm::BoxCaption(int box) {
    return QString::fromUtf8(boxCaptions[box]);
}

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

const QStringList &TicketForm::BodyColumns() {
    static const QStringList columns =
        QStringLiteral("hnid slkl snzl tld tjj lfm sgdw gdmc sgbw jbl ch jzfs rq pbdh "
                       "ljtl fcsj xhsj czy jdy ddsj xwsj jsy qm")
            .split(QLatin1Char(' '));
    return columns;
}

const QStringList &TicketForm::ToolbarKeys() {
    static const QStringList keys =
        QStringLiteral("srch add print edit del save giveup out addrow delrow first prev "
                       "next last")
            .split(QLatin1Char(' '));
    return keys;
}

TicketForm::TicketForm(QObject *parent) : QObject(parent) {
    setToolbar(iniStates);
    for (QString &b : boxes_)
        b = QString(QLatin1String(""));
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
    date_ = Clock::today();
    Q_EMIT changed();
}

void TicketForm::ClearFields() {
    for (QString &b : boxes_)
        b = QString(QLatin1String(""));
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
    QString texts[BoxCount];
    texts[0] = number;
    QDate date;
    QString badDate;
    QStringList problems;
    try {
        // The head stays open while the body is read: both are read at one
        // moment, under one read lock of the store taken once.
        RowStream head = DataConn.stream(headSql(), {number});
        if (!head.next())
            throw DbError(0, QStringLiteral("送货单 %1 已不在数据库中。").arg(number));
        texts[0] = head.text(0);
        const QString sbdate = head.text(1);
        texts[1] = head.text(2);
        date = storedDate(sbdate);
        if (!date.isValid() || date.year() < 1601) {
            date = QDate();
            badDate = sbdate;
            problems << QStringLiteral("送货单 %1 的生产日期“%2”不是有效的日期。").arg(texts[0], sbdate);
        }
        // The first body row; a ticket has one.
        RowStream body = DataConn.stream(bodySql(), {texts[0]});
        if (body.next()) {
            for (int i = 2; i < BoxCount; ++i)
                texts[i] = body.text(i - 2);
        }
    } catch (const DbError &e) {
        problems << e.description();
    }
    for (int i = 0; i < BoxCount; ++i)
        boxes_[i] = std::move(texts[i]);
    date_ = date;
    unreadableDate_ = badDate;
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
        date_ = Clock::today(); // the date picker showed no date
    ClearFields();
    UnlockFields();
    ToolbarEdit();
    adding_ = true;
    try {
        boxes_[1] = Fitted(1, LookupValue(QStringLiteral("ComSet"), QStringLiteral("CFN"),
                                          QStringLiteral("company"), QStringLiteral("CSN")));
    } catch (const DbError &e) {
        say(QStringLiteral("无法读取公司名称：\n") + e.description(), MsgBox::Icon::Warning);
    }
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

QString TicketForm::writeTicket() {
    Transaction t(DataConn);
    if (adding_) {
        // Numbered under the numbering lock (SQLite: the write lock), held
        // until the commit: no other program can store this number between
        // the look-up and the insert below.
        try {
            boxes_[0] = GetNextBillNo(QStringLiteral("TranMain"));
        } catch (const DbError &e) {
            // A store failure (the numbering lock busy, the server gone) is
            // told as every failing statement of the save is.
            if (e.number() != 0)
                throw;
            lastFailure_ = e.description(); // told once, by the save sequence
            return {};
        }
    }
    const QString number = boxes_[0];
    const QString sbdate = date_.toString(QStringLiteral("yyyyMMdd"));
    const QString stamp = now();
    if (adding_) {
        // A number already stored (the numbering can offer one: after
        // 99999999 comes 100000000, which sorts below it) is refused by the
        // unique index on the number, which SaveTicket tells as "已存在":
        // no look-up first, so that a save on a server is two exchanges.
        // The writes go to a server with the commit, in one exchange.
        DataConn.executeWithNext(QStringLiteral("insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) "
                                                "values (?, ?, ?, ?, ?)"),
                                 {number, sbdate, boxes_[1], stamp, CurrentUserId});
    } else {
        DataConn.executeWithNext(
            QStringLiteral("update TranMain set SBDate = ?, FactId = ?, Editor = ? where SBNO = ?"),
            {sbdate, boxes_[1], CurrentUserId, number});
        DataConn.executeWithNext(QStringLiteral("delete from TranSub where SBNO = ?"), {number});
    }
    QVariantList row{number, sbdate, stamp, boxes_[1]};
    for (int i = 2; i < BoxCount; ++i)
        row << boxes_[i];
    DataConn.executeWithNext(
        QStringLiteral("insert into TranSub (SBNO, SBDate, SBTime, FactId, %1) values (?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(BodyColumns().join(QStringLiteral(", "))),
        row);
    t.commit();
    return QStringLiteral("1");
}

QString TicketForm::SaveTicket() {
    lastFailure_.clear();
    try {
        return writeTicket();
    } catch (const DbError &e) {
        // Another program stored the same number first: the unique index on
        // the number (the only one of the ticket tables) refused this head.
        if (adding_ && e.isUniqueRefusal())
            return QStringLiteral("2");
        // Told once, by the save sequence: "数据保存出错。" and why.
        lastFailure_ = e.description();
        return {};
    }
}

void TicketForm::Save() {
    if (adding_) {
        const QString result = SaveTicket(); // takes the next number
        Q_EMIT changed();
        const QString number = boxes_[0];
        if (result == QLatin1String("1")) {
            say(QStringLiteral("送货单 ") + number + QStringLiteral(" 保存成功!"), MsgBox::Icon::Information);
            if (say(QStringLiteral("是否打印送货单？"), MsgBox::Icon::Question, MsgBox::Buttons::YesNo) ==
                MsgBox::Answer::Yes)
                Q_EMIT printRequested();
            ClearFields();
            LockFields();
            ToolbarIni();
            adding_ = false;
        } else if (result == QLatin1String("2")) {
            say(QStringLiteral("送货单 ") + number + QStringLiteral(" 已存在。"), MsgBox::Icon::Warning);
            return;
        } else {
            say(QStringLiteral("数据保存出错。") + lastFailure_, MsgBox::Icon::Warning);
            return;
        }
    }
    if (editing_) {
        // A correction belongs to the ticket shown; with none, there is nothing to correct.
        if (boxes_[0].isEmpty() || unreadable_) {
            say(QStringLiteral(
                    "没有显示要更新的送货单，修改没有保存。请点“放弃”，再点“查询”找出要更新的送货单。"),
                MsgBox::Icon::Warning);
            return;
        }
        const QString result = SaveTicket();
        if (result == QLatin1String("1")) {
            say(QStringLiteral("送货单 ") + boxes_[0] + QStringLiteral(" 更新成功!"),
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
    } else if (key == QLatin1String("out")) {
        Q_EMIT closeRequested();
    }
    // del, addrow, delrow and h have no action: tickets are never deleted here.
}
