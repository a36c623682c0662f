#include "tickets/TicketStore.h"

#include "foundation/Clock.h"
#include "store/DataStore.h"
#include "store/DeliveryVolume.h"
#include "store/RecordHelpers.h"
#include "store/TicketValues.h"
#include "store/TicketValuesBuild.h"
#include "store/UserSession.h"
#include "tickets/TicketFields.h"
#include "tickets/TicketHistory.h"

namespace {

// The fields as the store keeps them (TicketFields): those of the head
// (TranMain), those of the body alone (TranSub), and every column of a body
// row (the head's number, date and company are copied into it).
const QList<const TicketField *> &headFields() {
    static const QList<const TicketField *> fields = TicketFields::Where(&TicketField::inHead);
    return fields;
}

const QList<const TicketField *> &bodyFields() {
    static const QList<const TicketField *> fields =
        TicketFields::Where([](const TicketField &f) { return f.kept == TicketField::Kept::Body; });
    return fields;
}

const QList<const TicketField *> &bodyRowFields() {
    static const QList<const TicketField *> fields = TicketFields::Where(&TicketField::inBody);
    return fields;
}

// The head's fields but the number, which names the ticket.
const QList<const TicketField *> &headFieldsButNumber() {
    static const QList<const TicketField *> fields =
        TicketFields::Where([](const TicketField &f) { return f.inHead() && f.member != &Ticket::number; });
    return fields;
}

// Fields read from a row, from its column `first` on, in their order.
void readFields(Ticket &ticket, const RowStream &row, int first, const QList<const TicketField *> &fields) {
    for (qsizetype i = 0; i < fields.size(); ++i)
        ticket.*fields[i]->member = row.text(first + static_cast<int>(i));
}

void appendFields(QVariantList &values, const Ticket &ticket, const QList<const TicketField *> &fields) {
    for (const TicketField *f : fields)
        values << ticket.*f->member;
}

const QList<const TicketField *> &offeredFields() {
    static const QList<const TicketField *> fields = TicketFields::Where(&TicketField::offered);
    return fields;
}

const QString &numberIs() {
    static const QString condition = TicketStore::numberColumn() + QStringLiteral(" = ?");
    return condition;
}

// What a shown ticket is read by: its head and its first body row (the
// one the summary counts), by number, each with the time it was saved.
// Apart, so that a body that cannot be read still leaves its head to show.
// A server names the row identity ctid.
const QString &headSql() {
    static const QString sql = QStringLiteral("select %1, SBTime from TranMain where %2")
                                   .arg(TicketFields::Columns(headFields()), numberIs());
    return sql;
}

const QString &bodySql(const Connection &conn) {
    static const QString embedded =
        QStringLiteral("select SBTime, %1 from TranSub where %2 order by rowid limit 1")
            .arg(TicketFields::Columns(bodyFields()), numberIs());
    static const QString server = QString(embedded).replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    return conn.kind() == StoreKind::Server ? server : embedded;
}

// The same state as one version, by one statement: the head and the body
// as above, the time of the state (the body's, else the head's), who saved
// it (its last editor, or its maker before any correction) and its number
// (one more than the versions its corrections kept). A server finds the
// first body by its order, which every server version can.
const QString &versionSql(const Connection &conn) {
    static const QString select =
        QStringLiteral("select %1, coalesce(nullif(s.SBTime, ''), m.SBTime), "
                       "coalesce(nullif(Editor, ''), Maker), "
                       "(select coalesce(max(h.Version), 0) + 1 from TranHist h where h.SBNO = m.SBNO), %2 "
                       "from TranMain m ")
            .arg(TicketFields::Columns(headFields(), QStringLiteral("m.")),
                 TicketFields::Columns(bodyFields(), QStringLiteral("s.")));
    static const QString embedded =
        select + QStringLiteral("left join TranSub s on s.rowid = (select min(b.rowid) from TranSub b "
                                "where b.SBNO = m.SBNO) where m.SBNO = ?");
    static const QString server =
        select + QStringLiteral("left join lateral (select * from TranSub b where b.SBNO = m.SBNO "
                                "order by b.ctid limit 1) s on true where m.SBNO = ?");
    return conn.kind() == StoreKind::Server ? server : embedded;
}

const QString stampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A new ticket's head: its fields, the time of the save and its maker.
const QString &headInsertSql() {
    static const QString sql =
        QStringLiteral("insert into TranMain (%1, SBTime, Maker) values (%2)")
            .arg(TicketFields::Columns(headFields()), TicketFields::Marks(headFields().size() + 2));
    return sql;
}

// A corrected ticket's head: its fields and its editor.
const QString &headUpdateSql() {
    static const QString sql = [] {
        QStringList sets;
        for (const TicketField *f : headFieldsButNumber())
            sets << f->columnName() + QStringLiteral(" = ?");
        return QStringLiteral("update TranMain set %1, Editor = ? where %2")
            .arg(sets.join(QStringLiteral(", ")), numberIs());
    }();
    return sql;
}

// A body row: its fields and the time of the save.
const QString &bodyInsertSql() {
    static const QString sql =
        QStringLiteral("insert into TranSub (%1, SBTime) values (%2)")
            .arg(TicketFields::Columns(bodyRowFields()), TicketFields::Marks(bodyRowFields().size() + 1));
    return sql;
}

// A pour's key as the delivery summary compares it: without blanks, half or
// full width, at either end.
QString pourKey(const QString &text) {
    qsizetype from = 0, to = text.size();
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QChar(0x3000);
    };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// The stored tickets of a pour, each by its first body row (the one the
// window shows and the summary counts). A server names the row identity ctid.
QString pourSql(const Connection &conn) {
    QString sql = QStringLiteral(
        "select count(*), sum(VolumeValue(s.lfm)), count(*) - count(VolumeValue(s.lfm))"
        " from TranMain m join TranSub s"
        " on s.rowid = (select min(b.rowid) from TranSub b where b.SBNO = m.SBNO)"
        " where m.SBDate = ? and trim(coalesce(s.sgdw, ''), ' 　') = ?"
        " and trim(coalesce(s.gdmc, ''), ' 　') = ? and trim(coalesce(s.sgbw, ''), ' 　') = ?");
    if (conn.kind() == StoreKind::Server)
        sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    return sql;
}

} // namespace

QString TicketStore::numberColumn() {
    return TicketFields::Of(&Ticket::number).columnName();
}

QString TicketStore::dateColumn() {
    return TicketFields::Of(&Ticket::date).columnName();
}

const QStringList &TicketStore::BodyColumns() {
    static const QStringList columns = TicketFields::Columns(bodyFields()).split(QStringLiteral(", "));
    return columns;
}

TicketStore::SaveResult TicketStore::add(Ticket &ticket, const QString &maker, PourTotal *total) const {
    try {
        keepsValues(); // asked before the save's statements
        const bool totalled = total && CanTotal(ticket);
        if (totalled)
            DeliveryVolume::Install(conn_); // before the transaction: a server may have to be given it
        Transaction t(conn_);
        // Numbered under the numbering lock (SQLite: the write lock), held
        // until the commit: no other program can store this number between
        // the look-up and the insert below.
        try {
            ticket.number = RecordHelpers::GetNextBillNo(conn_, QStringLiteral("TranMain"));
        } catch (const DbError &e) {
            // A store failure (the numbering lock busy, the server gone) is
            // told as every failing statement of the save is.
            if (e.number() != 0)
                throw;
            return {SaveOutcome::NotNumbered, e.description(), {}};
        }
        if (totalled) {
            // Under the numbering lock: a ticket of the same pour saved by
            // another PC at the same moment is either stored already, and
            // counted, or waits for this one and counts it.
            *total = pourTotal(ticket);
            ticket.cumulativeVolume = TotalText(*total, ticket);
        }
        writeRows(ticket, true, maker, Clock::now().toString(stampFormat));
        t.commit();
        return {SaveOutcome::Saved, {}, {}};
    } catch (const DbError &e) {
        // Another program stored the same number first: the unique index on
        // the number (the only one of the ticket tables) refused this head.
        if (e.isUniqueRefusal())
            return {SaveOutcome::NumberTaken, {}, {}};
        return {SaveOutcome::Failed, e.description(), {}};
    }
}

TicketStore::SaveResult TicketStore::correct(const Ticket &ticket, const TicketHistory::Version &over,
                                             const QString &editor) const {
    try {
        keepsValues(); // asked before the save's statements
        Transaction t(conn_);
        // The ticket is held from here to the commit: another program's
        // correction or delete of it waits for this one, or this one for
        // it, so that what is compared below is what is written over.
        // (SQLite: the transaction's write lock already holds the store.)
        if (conn_.kind() == StoreKind::Server)
            conn_.executeWithNext(QStringLiteral("select SBNO from TranMain where SBNO = ? for update"),
                                  {ticket.number});
        const TicketHistory::Version now = version(ticket.number);
        if (now.number == 0)
            return {SaveOutcome::Gone, {}, now};
        if (!SameState(now, over))
            return {SaveOutcome::Changed, {}, now};
        const QString stamp = Clock::now().toString(stampFormat);
        if (!valuesKept_) {
            // While the values are being built, a correction takes the
            // numbering lock as a save does, so that no step of the build
            // counts half of it, and is noted: the build begins again from a
            // newer snapshot.
            conn_.lockNumbering(QStringLiteral("TranMain"));
            if (!keepsValues() && valuesPending_)
                TicketValuesBuild::NoteCorrection(conn_);
        }
        // The ticket as it was goes to its history in the same unit: the
        // correction and its version stand together or not at all.
        TicketHistory(conn_).keepStoredVersion(ticket.number);
        writeRows(ticket, false, editor, stamp);
        t.commit();
        return {SaveOutcome::Saved, {}, {now.number + 1, stamp, editor, ticket}};
    } catch (const DbError &e) {
        return {SaveOutcome::Failed, e.description(), {}};
    }
}

void TicketStore::writeRows(const Ticket &ticket, bool adding, const QString &user,
                            const QString &stamp) const {
    const QString &number = ticket.number;
    if (adding) {
        // A number already stored (the numbering can offer one: after
        // 99999999 comes 100000000, which sorts below it) is refused by the
        // unique index on the number, told as NumberTaken: no look-up first,
        // so that a save on a server is two exchanges. The writes go to a
        // server with the commit, in one exchange.
        QVariantList head;
        appendFields(head, ticket, headFields());
        conn_.executeWithNext(headInsertSql(), head << stamp << user);
    } else {
        QVariantList head;
        appendFields(head, ticket, headFieldsButNumber());
        conn_.executeWithNext(headUpdateSql(), head << user << number);
        if (keepsValues())
            TicketValues::CountOut(conn_, number); // the values of the bodies that go
        conn_.executeWithNext(QStringLiteral("delete from TranSub where SBNO = ?"), {number});
    }
    QVariantList row;
    appendFields(row, ticket, bodyRowFields());
    conn_.executeWithNext(bodyInsertSql(), row << stamp);
    if (keepsValues()) {
        QList<TicketValues::Use> values;
        for (const TicketField *f : offeredFields())
            values.append({f->columnName(), ticket.*f->member});
        TicketValues::CountIn(conn_, values, stamp);
    }
}

bool TicketStore::keepsValues() const {
    if (!valuesKept_) {
        const TicketValuesBuild::State state = TicketValuesBuild::StateOf(conn_);
        valuesKept_ = state == TicketValuesBuild::State::Kept;
        valuesPending_ = state == TicketValuesBuild::State::Pending;
    }
    return valuesKept_;
}

bool TicketStore::CanTotal(const Ticket &ticket) {
    return DeliveryVolume::Value(ticket.volume).has_value() && !pourKey(ticket.contractor).isEmpty() &&
           !pourKey(ticket.site).isEmpty() && !pourKey(ticket.buildingPart).isEmpty();
}

TicketStore::PourTotal TicketStore::pourTotal(const Ticket &ticket) const {
    DeliveryVolume::Install(conn_);
    PourTotal total;
    RowStream rows = conn_.stream(pourSql(conn_), {ticket.date, pourKey(ticket.contractor),
                                                   pourKey(ticket.site), pourKey(ticket.buildingPart)});
    if (rows.next()) {
        total.tickets = rows.value(0).toLongLong();
        total.volume = rows.value(1).toDouble(); // null when none was a number
        total.uncounted = rows.value(2).toLongLong();
    }
    return total;
}

QString TicketStore::TotalText(const PourTotal &stored, const Ticket &ticket) {
    return DeliveryVolume::Text(stored.volume + DeliveryVolume::Value(ticket.volume).value_or(0));
}

bool TicketStore::OffersValues(int box) {
    return box >= 0 && box < TicketFields::BoxCount && TicketFields::OfBox(box).offered();
}

QStringList TicketStore::offers(int box, const QString &typed, int limit) const {
    if (!OffersValues(box) || typed.isEmpty() || !keepsValues())
        return {};
    QStringList found;
    const TicketValues::Query q =
        TicketValues::OffersQuery(conn_, TicketFields::OfBox(box).columnName(), typed, limit);
    RowStream rows = conn_.stream(q.sql, q.params);
    while (rows.next())
        found << rows.text(0);
    return found;
}

Ticket TicketStore::read(const QString &number, QStringList *problems) const {
    return readVersion(number, problems).ticket;
}

TicketHistory::Version TicketStore::readVersion(const QString &number, QStringList *problems) const {
    TicketHistory::Version v;
    Ticket &ticket = v.ticket;
    ticket.number = number;
    try {
        // The head stays open while the body is read: both are read at one
        // moment, under one read lock of the store taken once.
        RowStream head = conn_.stream(headSql(), {number});
        if (!head.next())
            throw DbError(0, QStringLiteral("送货单 %1 已不在数据库中。").arg(number));
        readFields(ticket, head, 0, headFields());
        v.savedAt = head.text(static_cast<int>(headFields().size()));
        if (const QString bad = UnreadableDate(ticket); !bad.isEmpty())
            *problems << bad;
        // The first body row; a ticket has one.
        RowStream body = conn_.stream(bodySql(conn_), {ticket.number});
        if (body.next()) {
            if (!body.text(0).isEmpty())
                v.savedAt = body.text(0);
            readFields(ticket, body, 1, bodyFields());
        }
    } catch (const DbError &e) {
        *problems << e.description();
    }
    return v;
}

QString TicketStore::UnreadableDate(const Ticket &ticket) {
    if (ticket.productionDate().isValid())
        return {};
    return QStringLiteral("送货单 %1 的生产日期“%2”不是有效的日期。").arg(ticket.number, ticket.date);
}

bool TicketStore::SameState(const TicketHistory::Version &a, const TicketHistory::Version &b) {
    return a.ticket == b.ticket && a.savedAt == b.savedAt;
}

TicketHistory::Version TicketStore::version(const QString &number) const {
    TicketHistory::Version v;
    RowStream row = conn_.stream(versionSql(conn_), {number});
    if (!row.next())
        return v;
    const int heads = static_cast<int>(headFields().size());
    readFields(v.ticket, row, 0, headFields());
    v.savedAt = row.text(heads);
    v.savedBy = row.text(heads + 1);
    v.number = row.value(heads + 2).toInt();
    // A head without a body shows empty boxes.
    readFields(v.ticket, row, heads + 3, bodyFields());
    return v;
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
