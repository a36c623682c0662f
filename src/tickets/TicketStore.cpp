#include "tickets/TicketStore.h"

#include "foundation/Clock.h"
#include "store/DataStore.h"
#include "store/DeliveryVolume.h"
#include "store/RecordHelpers.h"
#include "store/TicketValues.h"
#include "store/UserSession.h"
#include "tickets/TicketHistory.h"

namespace {

// What a shown ticket is read by: its head and its body, by number, with
// the body columns in the order of the boxes.
const QString &headSql() {
    static const QString sql = QStringLiteral("select SBNO, SBDate, FactId from TranMain where SBNO = ?");
    return sql;
}

const QString &bodySql() {
    static const QString sql = QStringLiteral("select %1 from TranSub where SBNO = ?")
                                   .arg(TicketStore::BodyColumns().join(QStringLiteral(", ")));
    return sql;
}

const QString &bodyInsertSql() {
    static const QString sql =
        QStringLiteral("insert into TranSub (SBNO, SBDate, SBTime, FactId, %1) values (?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(TicketStore::BodyColumns().join(QStringLiteral(", ")));
    return sql;
}

// The stored tickets of a pour, each by its first body row (the one the
// window shows and the summary counts), for a store without the derived
// tables. A server names the row identity ctid.
QString pourSql(const Connection &conn) {
    QString sql = QStringLiteral(
        "select s.lfm from TranMain m join TranSub s"
        " on s.rowid = (select min(b.rowid) from TranSub b where b.SBNO = m.SBNO)"
        " where m.SBDate = ? and trim(coalesce(s.sgdw, ''), ' 　') = ?"
        " and trim(coalesce(s.gdmc, ''), ' 　') = ? and trim(coalesce(s.sgbw, ''), ' 　') = ?");
    if (conn.kind() == StoreKind::Server)
        sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    return sql;
}

// A ticket's body as the derived tables count it: each text as the store keeps it.
TicketValues::Body bodyOf(const Connection &conn, const Ticket &ticket) {
    TicketValues::Body body;
    body.day = conn.keptText(ticket.date);
    const QStringList &columns = TicketStore::BodyColumns();
    for (const QString &c : TicketValues::BodyCells())
        body.cells.insert(c, conn.keptText(ticket.box(2 + static_cast<int>(columns.indexOf(c)))));
    return body;
}

} // namespace

const QStringList &TicketStore::BodyColumns() {
    static const QStringList columns =
        QStringLiteral("hnid slkl snzl tld tjj lfm sgdw gdmc sgbw jbl ch jzfs rq pbdh "
                       "ljtl fcsj xhsj czy jdy ddsj xwsj jsy qm")
            .split(QLatin1Char(' '));
    return columns;
}

TicketStore::SaveResult TicketStore::add(Ticket &ticket, const QString &maker, PourTotal *total) const {
    try {
        const bool derived = keepsValues(); // asked before the save's statements
        const bool totalled = total && CanTotal(ticket);
        const QString stamp = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const TicketValues::Body coming = bodyOf(conn_, ticket);
        // A server releases the numbering lock before its disk has the
        // ticket, and the commit then waits for the disk: the other PCs'
        // saves number theirs meanwhile.
        Transaction t(conn_, Transaction::Commit::Grouped);
        // Numbered under the numbering lock (SQLite: the write lock), held
        // until the commit: no other program can store this number between
        // the look-up and the insert below. With the derived tables, one
        // statement reads the last number and the total of the ticket's pour.
        TicketValues::Before before;
        try {
            if (derived) {
                conn_.lockNumbering(QStringLiteral("TranMain"));
                before = TicketValues::ReadBefore(
                    conn_, {RecordHelpers::LastBillNoQuery(QStringLiteral("TranMain"))}, QString(), coming);
                ticket.number = RecordHelpers::BillNoAfter(before.own.value(0));
            } else {
                ticket.number = RecordHelpers::GetNextBillNo(conn_, QStringLiteral("TranMain"));
            }
        } catch (const DbError &e) {
            // A store failure (the numbering lock busy, the server gone) is
            // told as every failing statement of the save is.
            if (e.number() != 0)
                throw;
            return {SaveOutcome::NotNumbered, e.description()};
        }
        if (totalled) {
            // Under the numbering lock: a ticket of the same pour saved by
            // another PC at the same moment is either stored already, and
            // counted, or waits for this one and counts it.
            *total = derived ? before.comingPour : pourTotalByTickets(ticket);
            const QString text = TotalText(*total, ticket);
            if (text.size() > Ticket::MaxCharacters) {
                ticket.number.clear(); // refused before anything was written: it took no number
                return {SaveOutcome::TotalTooLong, text};
            }
            ticket.cumulativeVolume = text;
        }
        writeRows(ticket, true, maker, stamp);
        if (derived)
            TicketValues::Follow(conn_, before, coming, stamp);
        t.commit();
        return {SaveOutcome::Saved, {}};
    } catch (const DbError &e) {
        // Another program stored the same number first: the unique index on
        // the number (the only one of the ticket tables) refused this head.
        if (e.isUniqueRefusal())
            return {SaveOutcome::NumberTaken, {}};
        return {SaveOutcome::Failed, e.description()};
    }
}

TicketStore::SaveResult TicketStore::correct(const Ticket &ticket, const QString &editor) const {
    try {
        const bool derived = keepsValues(); // asked before the save's statements
        const QString stamp = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const TicketValues::Body coming = bodyOf(conn_, ticket);
        Transaction t(conn_);
        // Every save holds the numbering lock: the pours read here stay so
        // until the commit.
        TicketValues::Before before;
        if (derived) {
            conn_.lockNumbering(QStringLiteral("TranMain"));
            before = TicketValues::ReadBefore(conn_, {}, ticket.number, coming);
        }
        // The ticket as it was goes to its history in the same unit: the
        // correction and its version stand together or not at all.
        TicketHistory(conn_).keepStoredVersion(ticket.number);
        writeRows(ticket, false, editor, stamp);
        if (derived)
            TicketValues::Follow(conn_, before, coming, stamp);
        t.commit();
        return {SaveOutcome::Saved, {}};
    } catch (const DbError &e) {
        return {SaveOutcome::Failed, e.description()};
    }
}

void TicketStore::writeRows(const Ticket &ticket, bool adding, const QString &user,
                            const QString &stamp) const {
    const QString &number = ticket.number;
    if (adding) {
        // A number already stored (the numbering can offer one: after
        // 99999999 comes 100000000, which sorts below it) is refused by the
        // unique index on the number, told as NumberTaken: no look-up first.
        // The writes go to a server with the commit, in one exchange.
        conn_.executeWithNext(QStringLiteral("insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) "
                                             "values (?, ?, ?, ?, ?)"),
                              {number, ticket.date, ticket.company, stamp, user});
    } else {
        conn_.executeWithNext(
            QStringLiteral("update TranMain set SBDate = ?, FactId = ?, Editor = ? where SBNO = ?"),
            {ticket.date, ticket.company, user, number});
        conn_.executeWithNext(QStringLiteral("delete from TranSub where SBNO = ?"), {number});
    }
    QVariantList row{number, ticket.date, stamp, ticket.company};
    for (int i = 2; i < Ticket::BoxCount; ++i)
        row << ticket.box(i);
    conn_.executeWithNext(bodyInsertSql(), row);
}

bool TicketStore::keepsValues() const {
    if (keepsValues_ < 0)
        keepsValues_ = TicketValues::Exists(conn_) ? 1 : 0;
    return keepsValues_ == 1;
}

bool TicketStore::CanTotal(const Ticket &ticket) {
    return DeliveryVolume::Value(ticket.volume).has_value() &&
           !TicketPours::Of(ticket.date, ticket.contractor, ticket.site, ticket.buildingPart).isNone();
}

TicketStore::PourTotal TicketStore::pourTotal(const Ticket &ticket) const {
    if (!keepsValues())
        return pourTotalByTickets(ticket);
    return TicketPours::Read(conn_, bodyOf(conn_, ticket).pour());
}

TicketStore::PourTotal TicketStore::pourTotalByTickets(const Ticket &ticket) const {
    const TicketPours::Pour pour = bodyOf(conn_, ticket).pour();
    PourTotal total;
    if (pour.isNone())
        return total;
    RowStream rows = conn_.stream(pourSql(conn_), {pour.day, pour.contractor, pour.site, pour.part});
    while (rows.next())
        total.count(rows.value(0), 1);
    return total;
}

QString TicketStore::TotalText(const PourTotal &stored, const Ticket &ticket) {
    DeliveryVolume::Decimal sum = stored.volume;
    if (const std::optional<DeliveryVolume::Decimal> own = DeliveryVolume::Exact(ticket.volume))
        sum += *own;
    return sum.text();
}

bool TicketStore::OffersValues(int box) {
    return box >= 2 && box < Ticket::BoxCount && TicketValues::Columns().contains(BodyColumns().at(box - 2));
}

QStringList TicketStore::offers(int box, const QString &typed, int limit) const {
    if (!OffersValues(box) || typed.isEmpty() || !keepsValues())
        return {};
    try {
        TicketValues::CatchUp(conn_); // the uses that saves left to be counted
    } catch (const DbError &) {
        // Counted at the next keystroke; the offers are read all the same.
    }
    QStringList found;
    const TicketValues::Query q = TicketValues::OffersQuery(conn_, BodyColumns().at(box - 2), typed, limit);
    RowStream rows = conn_.stream(q.sql, q.params);
    while (rows.next())
        found << rows.text(0);
    return found;
}

Ticket TicketStore::read(const QString &number, QStringList *problems) const {
    Ticket ticket;
    ticket.number = number;
    try {
        // The head stays open while the body is read: both are read at one
        // moment, under one read lock of the store taken once.
        RowStream head = conn_.stream(headSql(), {number});
        if (!head.next())
            throw DbError(0, QStringLiteral("送货单 %1 已不在数据库中。").arg(number));
        ticket.number = head.text(0);
        ticket.date = head.text(1);
        ticket.company = head.text(2);
        if (!ticket.productionDate().isValid())
            *problems
                << QStringLiteral("送货单 %1 的生产日期“%2”不是有效的日期。").arg(ticket.number, ticket.date);
        // The first body row; a ticket has one.
        RowStream body = conn_.stream(bodySql(), {ticket.number});
        if (body.next()) {
            for (int i = 2; i < Ticket::BoxCount; ++i)
                ticket.box(i) = body.text(i - 2);
        }
    } catch (const DbError &e) {
        *problems << e.description();
    }
    return ticket;
}

TicketCursor TicketStore::search(const QString &column, const QString &from, const QString &to) const {
    if (column != numberColumn() && column != dateColumn())
        throw DbError(0, QStringLiteral("不能按“%1”查询送货单。").arg(column));
    // One day (or one number) is asked for with "=": the index on the column
    // then gives the numbers in order, where a range has to sort them.
    if (from == to)
        return TicketCursor::select(
            conn_, QStringLiteral("select SBNO from TranMain where %1 = ? order by SBNO").arg(column),
            {from});
    return TicketCursor::select(
        conn_, QStringLiteral("select SBNO from TranMain where %1 between ? and ? order by SBNO").arg(column),
        {from, to});
}

QString TicketStore::companyName() const {
    const RecordSet rs =
        conn_.open(QStringLiteral("select * from ComSet where CFN = ?"), {QStringLiteral("company")});
    if (rs.recordCount() == 0)
        return {};
    return RecordHelpers::NullToStr(rs.value(QStringLiteral("CSN"))).toString();
}

bool TicketStore::shownTo(const QString &userId) const {
    for (RecordSet rs =
             conn_.open(QStringLiteral("select FunShow from UserAcc where UserId = ? and FunName = ?"),
                        {userId, QStringLiteral("打印送货")});
         !rs.eof(); rs.moveNext()) {
        if (UserRights::IsFlagSet(rs.value(QStringLiteral("FunShow"))))
            return true;
    }
    return false;
}
