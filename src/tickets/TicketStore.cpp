#include "tickets/TicketStore.h"

#include "foundation/Clock.h"
#include "rights/UserRights.h"
#include "store/DataStore.h"
#include "store/DeliveryVolume.h"
#include "store/RecordHelpers.h"
#include "store/TicketValues.h"
#include "store/TicketValuesBuild.h"
#include "tickets/TicketFields.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketOrders.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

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

// The head's fields a correction writes: all but the number, which names
// the ticket (the order it is tied to moves with a correction).
const QList<const TicketField *> &headFieldsCorrected() {
    static const QList<const TicketField *> fields =
        TicketFields::Where([](const TicketField &f) { return f.inHead() && f.member != &Ticket::number; });
    return fields;
}

// Fields read from a row, from its column `first` on, in their order.
void readFields(Ticket &ticket, const RowStream &row, int first, const QList<const TicketField *> &fields) {
    for (qsizetype i = 0; i < fields.size(); ++i)
        ticket.*fields[i]->member = row.text(first + static_cast<int>(i));
}

// The values of fields for a statement. A field the clerk does not type is
// null while it is empty (a ticket of no order has no order number), as
// the store has always kept it.
void appendFields(QVariantList &values, const Ticket &ticket, const QList<const TicketField *> &fields) {
    for (const TicketField *f : fields) {
        const QString &text = ticket.*f->member;
        values << (text.isEmpty() && !f->typed() ? QVariant() : QVariant(text));
    }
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

// The state of a stored ticket as one version, in a statement that names
// its head m and its first body s (the one the summary counts): the head,
// the time of the state (the body's, else the head's), who saved it (its
// last editor, or its maker before any correction), its number (one more
// than the versions its corrections kept), the body's columns in the order
// of the boxes and, null for a head without its body, the body's number.
const QStringList &versionColumns() {
    static const QStringList columns = [] {
        QStringList c;
        for (const TicketField *f : headFields())
            c << QStringLiteral("m.") + f->columnName();
        c << QStringLiteral("coalesce(nullif(s.SBTime, ''), m.SBTime)")
          << QStringLiteral("coalesce(nullif(Editor, ''), Maker)")
          << QStringLiteral("(select coalesce(max(h.Version), 0) + 1 from TranHist h where h.SBNO = m.SBNO)");
        for (const TicketField *f : bodyFields())
            c << QStringLiteral("s.") + f->columnName();
        c << QStringLiteral("s.SBNO");
        return c;
    }();
    return columns;
}

// The version those columns read; number 0 when there is no such head.
TicketHistory::Version versionOf(const QVariantList &row, bool *headOnly = nullptr) {
    TicketHistory::Version v;
    const QList<const TicketField *> &heads = headFields();
    const QList<const TicketField *> &bodies = bodyFields();
    if (row.size() < versionColumns().size() ||
        row.at(heads.indexOf(&TicketFields::Of(&Ticket::number))).isNull())
        return v;
    // As a stream's text: an empty text for null.
    const auto text = [&row](qsizetype at) {
        return row.at(at).isNull() ? QString(QLatin1String("")) : row.at(at).toString();
    };
    qsizetype at = 0;
    for (const TicketField *f : heads)
        v.ticket.*f->member = text(at++);
    v.savedAt = text(at++);
    v.savedBy = text(at++);
    v.number = row.at(at++).toInt();
    // A head without a body shows empty boxes.
    for (const TicketField *f : bodies)
        v.ticket.*f->member = text(at++);
    if (headOnly)
        *headOnly = row.at(at).isNull();
    return v;
}

// The version of one ticket, by one statement. A server finds the first
// body by its order, which every server version can.
const QString &versionSql(const Connection &conn) {
    static const QString select =
        QStringLiteral("select %1 from TranMain m ").arg(versionColumns().join(QStringLiteral(", ")));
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
        for (const TicketField *f : headFieldsCorrected())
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

// The field kept in a column of the body.
const TicketField &keptIn(const QString &column) {
    for (const TicketField *f : bodyRowFields()) {
        if (f->columnName().compare(column, Qt::CaseInsensitive) == 0)
            return *f;
    }
    // The derived tables count columns of the body (tst_ticket_fields).
    Q_UNREACHABLE();
}

// A ticket's body as the derived tables count it: each text as the store keeps it.
TicketValues::Body bodyOf(const Connection &conn, const Ticket &ticket) {
    TicketValues::Body body;
    body.day = conn.keptText(ticket.date);
    for (const QString &c : TicketValues::BodyCells())
        body.cells.insert(c, conn.keptText(ticket.*keptIn(c).member));
    return body;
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

namespace {

QString stampNow() {
    return Clock::now().toString(stampFormat);
}

} // namespace

TicketStore::SaveResult TicketStore::add(Ticket &ticket, const QString &maker, PourTotal *total) const {
    QString stamp; // the time the save writes, once taken
    try {
        bool derived = keepsValues(); // asked before the save's statements
        const bool ofOrder = !ticket.orderNumber.isEmpty();
        const bool totalled = total && (ofOrder || CanTotal(ticket));
        if (ofOrder)
            DeliveryVolume::Install(conn_); // before the transaction: a server may have to be given it
        const TicketValues::Body coming = bodyOf(conn_, ticket);
        // A server releases the numbering lock before its disk has the
        // ticket, and the commit then waits for the disk: the other PCs'
        // saves number theirs meanwhile. (A ticket of an order holds the
        // order's row until its commit is done: the next truck of that order
        // waits for it, and counts it.)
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
                    conn_, {RecordHelpers::LastNumberQuery(QStringLiteral("TranMain"))}, QString(), coming);
                ticket.number = RecordHelpers::NumberAfter(before.own.value(0));
            } else {
                ticket.number = RecordHelpers::GetNextBillNo(conn_, QStringLiteral("TranMain"));
                // Asked again under the lock: a build that has just ended
                // leaves the tables to this save to keep.
                derived = keepsValues();
                if (derived)
                    before = TicketValues::ReadBefore(conn_, {}, QString(), coming);
            }
        } catch (const DbError &e) {
            // A store failure (the numbering lock busy, the server gone) is
            // told as every failing statement of the save is.
            if (e.number() != 0)
                throw;
            return {SaveOutcome::NotNumbered, e.description(), {}, {}};
        }
        if (totalled && !ofOrder) {
            // Under the numbering lock: a ticket of the same pour saved by
            // another PC at the same moment is either stored already, and
            // counted, or waits for this one and counts it. While the
            // derived tables are being built, the day's tickets are read.
            *total = derived ? before.comingPour : pourTotalByTickets(ticket);
            const QString text = TotalText(*total, ticket);
            if (text.size() > Ticket::MaxCharacters) {
                ticket.number.clear(); // refused before anything was written: it took no number
                return {SaveOutcome::TotalTooLong, text, {}, {}};
            }
            ticket.cumulativeVolume = text;
        }
        stamp = stampNow(); // under the numbering lock: the order of the numbers
        if (ofOrder) {
            QString state;
            const SaveOutcome taken = takeOrder(ticket, maker, stamp, totalled ? total : nullptr, &state);
            if (taken != SaveOutcome::Saved) {
                ticket.number.clear(); // nothing was stored under it
                return {taken, state, {}, {}};
            }
        }
        writeRows(ticket, true, maker, stamp);
        if (derived)
            TicketValues::Follow(conn_, before, coming, stamp);
        t.commit();
        QString why;
        if (!journal(ticket, true, maker, stamp, &why))
            return {SaveOutcome::NotJournalled, why, stamp, {}};
        return {SaveOutcome::Saved, {}, stamp, {}};
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::AlteredAtCommit)
            return savedIntoAlteredStore(ticket, true, maker, stamp, e);
        // Another program stored the same number first: the unique index on
        // the number (the only one of the ticket tables) refused this head.
        if (e.isUniqueRefusal())
            return {SaveOutcome::NumberTaken, {}, stamp, {}};
        return {
            e.isOutcomeUnknown() ? SaveOutcome::Unknown : SaveOutcome::Failed, e.description(), stamp, {}};
    }
}

TicketStore::SaveResult TicketStore::correct(const Ticket &typed, const TicketHistory::Version &over,
                                             const QString &editor, PourTotal *total) const {
    QString stamp;
    TicketHistory::Version written; // the version the correction writes, once it is compared
    Ticket ticket = typed;
    try {
        bool derived = keepsValues(); // asked before the save's statements
        const bool moved = !ticket.orderNumber.isEmpty() && ticket.orderNumber != over.ticket.orderNumber;
        if (moved)
            DeliveryVolume::Install(conn_); // before the transaction, as a new ticket's
        if (ticket.orderNumber.isEmpty())
            ticket.contractNumber = QString(QLatin1String("")); // off any order: no contract
        const TicketValues::Body coming = bodyOf(conn_, ticket);
        Transaction t(conn_);
        // The ticket is held from here to the commit: another program's
        // correction of it waits for this one, or this one for it, so that
        // what is compared below is what is written over. On a server its
        // head is locked first: a writer that takes no numbering lock (a
        // program of another version on another PC) is kept out too.
        // (SQLite: the transaction's write lock already holds the store.)
        if (conn_.kind() == StoreKind::Server)
            conn_.executeWithNext(QStringLiteral("select SBNO from TranMain where SBNO = ? for update"),
                                  {ticket.number});
        // Then the numbering lock, as a new ticket's save takes it: no pour
        // read below changes until the commit, and no step of a build of the
        // derived tables counts half of the correction.
        conn_.lockNumbering(QStringLiteral("TranMain"));
        if (!derived) {
            derived = keepsValues(); // asked again under the lock
            // While the tables are being built, the correction is noted:
            // the build begins again from a newer snapshot.
            if (!derived && valuesPending_)
                TicketValuesBuild::NoteCorrection(conn_);
        }
        // One statement reads the stored version, the stored bodies and
        // both pours (the one the ticket leaves, the one it joins).
        TicketValues::Before before;
        TicketHistory::Version now;
        if (derived) {
            before = TicketValues::ReadBefore(conn_, versionColumns(), ticket.number, coming);
            now = versionOf(before.own);
        } else {
            now = version(ticket.number);
        }
        if (now.number == 0)
            return {SaveOutcome::Gone, {}, {}, now};
        if (!SameState(now, over))
            return {SaveOutcome::Changed, {}, {}, now};
        stamp = stampNow();
        if (moved) {
            QString state;
            const SaveOutcome taken = takeOrder(ticket, editor, stamp, total, &state);
            if (taken != SaveOutcome::Saved)
                return {taken, state, {}, {}};
        }
        written = {now.number + 1, stamp, editor, ticket};
        // The ticket as it was goes to its history in the same unit: the
        // correction and its version stand together or not at all.
        TicketHistory(conn_).keepStoredVersion(ticket.number);
        writeRows(ticket, false, editor, stamp);
        if (derived)
            TicketValues::Follow(conn_, before, coming, stamp);
        t.commit();
        QString why;
        if (!journal(ticket, false, editor, stamp, &why))
            return {SaveOutcome::NotJournalled, why, stamp, written};
        return {SaveOutcome::Saved, {}, stamp, written};
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::AlteredAtCommit)
            return savedIntoAlteredStore(ticket, false, editor, stamp, e, written);
        // Unknown: should it be stored, it is this version (holds() tells).
        if (e.isOutcomeUnknown())
            return {SaveOutcome::Unknown, e.description(), stamp, written};
        return {SaveOutcome::Failed, e.description(), stamp, {}};
    }
}

bool TicketStore::journal(const Ticket &ticket, bool added, const QString &user, const QString &stamp,
                          QString *why) const {
    if (conn_.kind() != StoreKind::Embedded || conn_.fileName().isEmpty())
        return true;
    return TicketJournal::Append(TicketJournal::FileFor(conn_.fileName()), {added, ticket, user, stamp}, why);
}

TicketStore::SaveResult TicketStore::savedIntoAlteredStore(const Ticket &ticket, bool added,
                                                           const QString &user, const QString &stamp,
                                                           const DbError &e,
                                                           const TicketHistory::Version &written) const {
    // The file it went into is not whole: the journal keeps it for the restore.
    QString why;
    if (!journal(ticket, added, user, stamp, &why))
        return {SaveOutcome::Failed, e.description() + QLatin1Char('\n') + why, stamp, {}};
    return {SaveOutcome::StoreDamaged, e.description(), stamp, written};
}

QList<TicketJournal::Entry> TicketStore::savesLacked(const QList<TicketJournal::Entry> &entries) const {
    // What the store holds of a ticket: its head's time and maker, the time
    // its body was last saved.
    struct Marks {
        QString headTime, maker, bodyTime;
    };
    // The numbers go in as one bound JSON array: one statement whatever
    // their count, each looked up by the number's index.
    const auto marksOf = [this](const QStringList &numbers) {
        QHash<QString, Marks> found;
        RowStream rows = conn_.stream(
            QStringLiteral("select m.SBNO, m.SBTime, m.Maker, max(s.SBTime) from TranMain m "
                           "left join TranSub s on s.SBNO = m.SBNO "
                           "where m.SBNO in (select value from json_each(?)) group by m.SBNO"),
            {QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(numbers)).toJson(QJsonDocument::Compact))});
        while (rows.next())
            found.insert(rows.text(0), {rows.text(1), rows.text(2), rows.text(3)});
        return found;
    };
    QStringList numbers;
    for (const TicketJournal::Entry &entry : entries)
        numbers << entry.ticket.number;
    numbers.removeDuplicates();
    QHash<QString, Marks> stored = marksOf(numbers);

    // A new ticket whose number holds another ticket: a replay wrote it
    // under the next free number, with its own time and maker. Only then is
    // the whole table read for those marks (no index has them).
    QSet<QString> wanted; // time and maker of the new tickets looked for elsewhere
    for (const TicketJournal::Entry &entry : entries) {
        const auto it = stored.constFind(entry.ticket.number);
        if (entry.added && it != stored.cend() && !(it->headTime == entry.savedAt && it->maker == entry.user))
            wanted.insert(entry.savedAt + QLatin1Char('\t') + entry.user);
    }
    // Time and maker: the number holding them, one the journal does not
    // name before one it does (a replay gave the next free number).
    QHash<QString, QString> elsewhere;
    if (!wanted.isEmpty()) {
        const QSet<QString> named(numbers.cbegin(), numbers.cend());
        RowStream rows = conn_.stream(QStringLiteral("select SBTime, Maker, SBNO from TranMain"));
        while (rows.next()) {
            const QString key = rows.text(0) + QLatin1Char('\t') + rows.text(1);
            if (wanted.contains(key) && (!elsewhere.contains(key) || !named.contains(rows.text(2))))
                elsewhere.insert(key, rows.text(2));
        }
    }
    QHash<QString, QString> renumberedTo; // a new ticket's number: the one holding it
    QStringList renumbered;
    for (const TicketJournal::Entry &entry : entries) {
        const QString key = entry.savedAt + QLatin1Char('\t') + entry.user;
        if (entry.added && elsewhere.contains(key) && elsewhere.value(key) != entry.ticket.number) {
            renumberedTo.insert(entry.ticket.number, elsewhere.value(key));
            renumbered << elsewhere.value(key);
        }
    }
    if (!renumbered.isEmpty()) {
        const QHash<QString, Marks> more = marksOf(renumbered);
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            stored.insert(it.key(), it.value());
    }

    QList<TicketJournal::Entry> lacked;
    for (const TicketJournal::Entry &entry : entries) {
        const QString number = renumberedTo.value(entry.ticket.number, entry.ticket.number);
        const auto it = stored.constFind(number);
        // The body too: a head without it (pages of an older file put back
        // under the newer ones) is no ticket held.
        const bool held = it != stored.cend() && it->bodyTime >= entry.savedAt &&
                          (!entry.added || (it->headTime == entry.savedAt && it->maker == entry.user));
        if (!held)
            lacked << entry;
    }
    return lacked;
}

TicketStore::Replayed TicketStore::replay(const QList<TicketJournal::Entry> &entries) const {
    Replayed done;
    bool derived = keepsValues();
    Transaction t(conn_);
    // As every save: under the numbering lock; while the derived tables are
    // being built, a correction noted, so that the build counts it.
    conn_.lockNumbering(QStringLiteral("TranMain"));
    if (!derived)
        derived = keepsValues();
    bool correctionNoted = false;
    // Each save written with its rows, and, when the store keeps them, the
    // derived tables followed as the save itself did.
    const auto write = [&](const Ticket &ticket, bool adding, const QString &user, const QString &savedAt) {
        const TicketValues::Body coming = bodyOf(conn_, ticket);
        TicketValues::Before before;
        if (derived)
            before = TicketValues::ReadBefore(conn_, {}, adding ? QString() : ticket.number, coming);
        if (!adding)
            TicketHistory(conn_).keepStoredVersion(ticket.number);
        writeRows(ticket, adding, user, savedAt);
        if (derived)
            TicketValues::Follow(conn_, before, coming, savedAt);
    };
    QHash<QString, QString> renumberedTo; // of the new tickets written under another number
    for (const TicketJournal::Entry &entry : entries) {
        Ticket ticket = entry.ticket;
        if (!entry.added)
            ticket.number = renumberedTo.value(ticket.number, ticket.number);
        // The head's time and maker, and the time its body was last saved.
        QString headTime, headMaker, bodyTime;
        bool stored = false;
        {
            RowStream rows =
                conn_.stream(QStringLiteral("select m.SBTime, m.Maker, s.SBTime from TranMain m "
                                            "left join TranSub s on s.SBNO = m.SBNO where m.SBNO = ?"),
                             {ticket.number});
            while (rows.next()) {
                stored = true;
                headTime = rows.text(0);
                headMaker = rows.text(1);
                bodyTime = std::max(bodyTime, rows.text(2));
            }
        }
        if (entry.added) {
            if (stored && headTime == entry.savedAt && headMaker == entry.user) {
                ++done.alreadyThere;
                continue;
            }
            if (stored) {
                const QString taken = ticket.number;
                ticket.number = RecordHelpers::GetNextBillNo(conn_, QStringLiteral("TranMain"));
                renumberedTo.insert(taken, ticket.number);
                done.renumbered << QStringLiteral("%1 → %2").arg(taken, ticket.number);
            }
            write(ticket, true, entry.user, entry.savedAt);
            ++done.added;
        } else if (!stored) {
            // A correction of a ticket the store lacks: stored as it was corrected.
            write(ticket, true, entry.user, entry.savedAt);
            ++done.added;
        } else if (bodyTime >= entry.savedAt) {
            ++done.alreadyThere; // this correction, or a later save
        } else {
            if (!correctionNoted && !derived && valuesPending_) {
                TicketValuesBuild::NoteCorrection(conn_);
                correctionNoted = true;
            }
            write(ticket, false, entry.user, entry.savedAt);
            ++done.corrected;
        }
    }
    t.commit();
    return done;
}

bool TicketStore::holds(const Ticket &ticket, const QString &user, const QString &savedAt, bool added) const {
    // The save's own marks: the head of a new ticket, the body of a correction.
    const QString marks = added
                              ? QStringLiteral("select m.SBTime, m.Maker from TranMain m where m.SBNO = ?")
                              : QStringLiteral("select s.SBTime, m.Editor from TranMain m join TranSub s on "
                                               "s.SBNO = m.SBNO where m.SBNO = ?");
    RowStream rows = conn_.stream(marks, {ticket.number});
    bool marked = false;
    while (rows.next())
        marked = marked || (rows.text(0) == savedAt && rows.text(1) == user);
    if (!marked)
        return false;
    TicketHistory::Version stored;
    stored.ticket.number = ticket.number;
    QStringList problems;
    fetch(&stored, &problems, nullptr);
    return problems.isEmpty() && stored.ticket == ticket;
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
        appendFields(head, ticket, headFieldsCorrected());
        conn_.executeWithNext(headUpdateSql(), head << user << number);
        conn_.executeWithNext(QStringLiteral("delete from TranSub where SBNO = ?"), {number});
    }
    // The derived tables follow the bodies in the caller (TicketValues::Follow).
    QVariantList row;
    appendFields(row, ticket, bodyRowFields());
    conn_.executeWithNext(bodyInsertSql(), row << stamp);
}

TicketStore::SaveOutcome TicketStore::takeOrder(Ticket &ticket, const QString &user, const QString &stamp,
                                                PourTotal *total, QString *state) const {
    // Without the orders a ticket tied to one is never saved unchecked.
    if (!orders_)
        return SaveOutcome::OrderGone;
    // The order and what its stored trucks delivered, held until the commit.
    const std::optional<TicketOrder> order = orders_->hold(conn_, ticket.orderNumber);
    if (!order)
        return SaveOutcome::OrderGone;
    if (!order->takesTickets()) {
        *state = order->stateText;
        return SaveOutcome::OrderClosed;
    }
    ticket.contractNumber = order->contract;
    if (total && DeliveryVolume::Value(ticket.volume)) {
        // Read after the order's row was held: every truck of it saved
        // before this one has committed, and is counted.
        *total = orderTotal(order->number);
        const QString text = TotalText(*total, ticket);
        if (text.size() > Ticket::MaxCharacters) {
            *state = text;
            return SaveOutcome::TotalTooLong;
        }
        ticket.cumulativeVolume = text;
    }
    if (order->state == TicketOrder::State::Waiting)
        orders_->start(conn_, order->number, user, stamp);
    return SaveOutcome::Saved;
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

TicketStore::PourTotal TicketStore::orderTotal(const QString &orderNumber) const {
    // Through the index of the heads by order; each first body by the bodies' number index.
    QString sql = QStringLiteral(
        "select s.lfm from TranMain m join TranSub s"
        " on s.rowid = (select min(b.rowid) from TranSub b where b.SBNO = m.SBNO) where m.OrderNo = ?");
    if (conn_.kind() == StoreKind::Server)
        sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    PourTotal total;
    RowStream rows = conn_.stream(sql, {orderNumber});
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
    return box >= 0 && box < TicketFields::BoxCount && TicketFields::OfBox(box).offered();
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
    const TicketValues::Query q =
        TicketValues::OffersQuery(conn_, TicketFields::OfBox(box).columnName(), typed, limit);
    RowStream rows = conn_.stream(q.sql, q.params);
    while (rows.next())
        found << rows.text(0);
    return found;
}

Ticket TicketStore::read(const QString &number, QStringList *problems, bool *headOnly) const {
    return readVersion(number, problems, headOnly).ticket;
}

TicketHistory::Version TicketStore::readVersion(const QString &number, QStringList *problems,
                                                bool *headOnly) const {
    TicketHistory::Version v;
    v.ticket.number = number;
    if (headOnly)
        *headOnly = false;
    try {
        fetch(&v, problems, headOnly);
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

TicketHistory::Version TicketStore::version(const QString &number, bool *headOnly) const {
    if (headOnly)
        *headOnly = false;
    RowStream row = conn_.stream(versionSql(conn_), {number});
    if (!row.next())
        return {};
    QVariantList values;
    for (int c = 0; c < row.columnCount(); ++c)
        values << row.value(c);
    return versionOf(values, headOnly);
}

QString TicketStore::HeadOnlyText(const QString &number) {
    return QStringLiteral("送货单 %1 的内容不在数据库中，只有单头：数据库可能已损坏。要补上内容，请点“更新”，"
                          "按纸上的送货单填写后存档。")
        .arg(number);
}

void TicketStore::fetch(TicketHistory::Version *v, QStringList *problems, bool *headOnly) const {
    Ticket &ticket = v->ticket;
    const QString number = ticket.number;
    // The head stays open while the body is read: both are read at one
    // moment, under one read lock of the store taken once.
    RowStream head = conn_.stream(headSql(), {number});
    if (!head.next()) {
        *problems << QStringLiteral("送货单 %1 已不在数据库中。").arg(number);
        return;
    }
    readFields(ticket, head, 0, headFields());
    v->savedAt = head.text(static_cast<int>(headFields().size()));
    if (const QString bad = UnreadableDate(ticket); !bad.isEmpty())
        *problems << bad;
    // The first body row; a ticket has one.
    RowStream body = conn_.stream(bodySql(conn_), {ticket.number});
    if (body.next()) {
        if (!body.text(0).isEmpty())
            v->savedAt = body.text(0);
        readFields(ticket, body, 1, bodyFields());
    } else if (headOnly) {
        *headOnly = true;
    } else {
        *problems << HeadOnlyText(ticket.number);
    }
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
