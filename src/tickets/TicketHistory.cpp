/*
 * Keeps the earlier states of a ticket and the record of its prints in two tables, and turns both
 * into lines for display. The statements that copy and select a version, and the loop that reads
 * one back, take their field columns from one list, so they stay in step. versions() joins the
 * kept rows with the ticket as stored now; changes() compares two neighbours of that list, while
 * VersionRows() and PrintRows() work on lists already read, without the database. A unique index
 * keeps print numbers apart: when it refuses one, recordPrint() tries the next and recordPrintAs()
 * gives up.
 */
#include "tickets/TicketHistory.h"

#include "rights/UserRights.h"
#include "store/DataStore.h"
#include "tickets/TicketFields.h"
#include "tickets/TicketStore.h"

namespace {

const QString stampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Every field the store keeps, as a version keeps it (TicketFields).
const QList<const TicketField *> &keptFields() {
    // Built once, at the first call. Its order sets the column order for TranHist and the order in
    // which changes() lists differences.
    static const QList<const TicketField *> fields =
        TicketFields::Where([](const TicketField &f) { return f.kept != TicketField::Kept::No; });
    return fields;
}

const QString &keepSql() {
    // The stored head with its first body, as the ticket window reads it;
    // who saved that state is its last editor, or its maker before any
    // correction; when, the time its body was written. A field of the head
    // is taken from the head.
    static const QString sql = [] {
        // Must run in the same order as the column list of the insert, since insert ... select
        // pairs columns by position and not by name.
        QStringList from;
        for (const TicketField *f : keptFields())
            from << (f->inHead() ? QStringLiteral("m.") : QStringLiteral("s.")) + f->columnName();
        // Both marks take the ticket number: one finds the highest version kept, the other picks
        // the row to copy. With versions 1 to 3 kept the new row gets 4; with none, max is null
        // and coalesce makes it 1. The left join still gives a row for a head without a body. An
        // unknown number selects no row, so nothing is inserted.
        return QStringLiteral(
                   "insert into TranHist (Version, SBTime, SavedBy, Maker, Editor, %1) "
                   "select (select coalesce(max(h.Version), 0) + 1 from TranHist h where h.SBNO = ?), "
                   "coalesce(s.SBTime, m.SBTime), coalesce(nullif(Editor, ''), Maker), Maker, Editor, %2 "
                   "from TranMain m left join TranSub s on s.SBNO = m.SBNO where m.SBNO = ? limit 1")
            .arg(TicketFields::Columns(keptFields()), from.join(QStringLiteral(", ")));
    }();
    return sql;
}

// A print's row of the journal.
const QString &printInsertSql() {
    // recordPrint() and recordPrintAs() pass their values in this order. The count of names also
    // sets the count of marks, so a new column needs a value in both.
    static const QStringList columns =
        QStringLiteral("SBNO PrintNo PrintedAt PrintedBy Printer Version Code").split(QLatin1Char(' '));
    static const QString sql =
        QStringLiteral("insert into TranPrint (%1) values (%2)")
            .arg(columns.join(QStringLiteral(", ")), TicketFields::Marks(columns.size()));
    return sql;
}

QString textOf(const RowStream &rows, int column) {
    return rows.text(column);
}

} // namespace

void TicketHistory::keepStoredVersion(const QString &number) const {
    conn_.executeWithNext(keepSql(), {number, number});
}

QList<TicketHistory::Version> TicketHistory::versions(const QString &number) const {
    QList<Version> found;
    RowStream kept = conn_.stream(
        QStringLiteral("select Version, SBTime, SavedBy, %1 from TranHist where SBNO = ? order by Version")
            .arg(TicketFields::Columns(keptFields())),
        {number});
    while (kept.next()) {
        Version v;
        v.number = kept.value(0).toInt();
        v.savedAt = textOf(kept, 1);
        v.savedBy = textOf(kept, 2);
        // Three fixed columns come first, so field i stands in column 3 + i.
        for (qsizetype i = 0; i < keptFields().size(); ++i)
            v.ticket.*keptFields()[i]->member = textOf(kept, 3 + static_cast<int>(i));
        found << v;
    }
    // The stored ticket is the newest version.
    // A head without its body is a version of its own: the head as it stands.
    const Version current = TicketStore(conn_).version(number);
    if (current.number == 0)
        return found;
    // A stored date that cannot be read fails the whole call, so no caller gets a list that
    // silently lacks the newest state.
    if (const QString bad = TicketStore::UnreadableDate(current.ticket); !bad.isEmpty())
        throw DbError(0, bad);
    found << current;
    return found;
}

QList<TicketHistory::Change> TicketHistory::changes(const Ticket &before, const Ticket &after) {
    QList<Change> changed;
    const auto compare = [&](const QString &field, const QString &a, const QString &b) {
        if (a != b)
            changed.append({field, a, b});
    };
    // The number names the ticket: it is never a change.
    for (const TicketField *f : keptFields()) {
        if (f->member != &Ticket::number)
            compare(f->captionText(), before.*f->member, after.*f->member);
    }
    return changed;
}

// The highest number plus one, not a count: with copies 1 and 3 on record the next is 4. Nothing
// is reserved, so another print may take the number before the caller uses it.
int TicketHistory::nextCopy(const QString &number) const {
    const RecordSet rs = conn_.open(
        QStringLiteral("select coalesce(max(PrintNo), 0) + 1 as next from TranPrint where SBNO = ?"),
        {number});
    return rs.value(QStringLiteral("next")).toInt();
}

int TicketHistory::recordPrint(const QString &number, int version, const QString &user,
                               const QString &printer, const QDateTime &at) const {
    // Two PCs printing the same ticket at once: the unique index refuses the
    // second one's number, which then takes the next.
    for (int attempt = 0;; ++attempt) {
        try {
            // Each attempt reads the highest number again in a new transaction; trying the refused
            // number once more would only be refused again.
            Transaction t(conn_);
            const int copy = nextCopy(number);
            conn_.execute(printInsertSql(),
                          {number, copy, at.toString(stampFormat), user, printer, version, QString()});
            t.commit();
            return copy;
        } catch (const DbError &e) {
            // Attempts 0 to 3 make four tries at most. The fourth refusal goes to the caller, as
            // any other error does at once.
            if (!e.isUniqueRefusal() || attempt >= 3)
                throw;
        }
    }
}

bool TicketHistory::recordPrintAs(const QString &number, int copy, int version, const QString &user,
                                  const QString &printer, const QDateTime &at, const QString &code) const {
    // A single try, with no search for another number: the caller has already fixed the copy
    // number, and false lets it choose again.
    try {
        conn_.execute(printInsertSql(),
                      {number, copy, at.toString(stampFormat), user, printer, version, code});
    } catch (const DbError &e) {
        if (e.isUniqueRefusal())
            return false;
        throw;
    }
    return true;
}

void TicketHistory::withdrawPrint(const QString &number, int copy) const {
    // The number comes free only if it was the highest: with 1 to 3 on record, withdrawing 3 makes
    // the next copy 3 again, while withdrawing 2 leaves a gap and the next is 4.
    conn_.execute(QStringLiteral("delete from TranPrint where SBNO = ? and PrintNo = ?"), {number, copy});
}

QList<TicketHistory::Print> TicketHistory::prints(const QString &number) const {
    QList<Print> found;
    RowStream rows = conn_.stream(
        QStringLiteral("select PrintNo, PrintedAt, PrintedBy, Printer, Version, Code from TranPrint "
                       "where SBNO = ? order by PrintNo"),
        {number});
    while (rows.next())
        found.append({rows.value(0).toInt(), rows.text(1), rows.text(2), rows.text(3), rows.value(4).toInt(),
                      rows.text(5)});
    return found;
}

QString TicketHistory::ReprintMark(int copy, const QDateTime &at) {
    if (copy < 2)
        return {};
    return QStringLiteral("补打 第%1次 %2").arg(copy).arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

bool TicketHistory::openTo(const QString &userId) const {
    for (RecordSet rs =
             conn_.open(QStringLiteral("select FunSrch from UserAcc where UserId = ? and FunName = ?"),
                        {userId, QStringLiteral("打印送货")});
         !rs.eof(); rs.moveNext()) {
        // One row with the flag set is enough; no row at all means no right.
        if (UserRights::IsFlagSet(rs.value(QStringLiteral("FunSrch"))))
            return true;
    }
    return false;
}

QList<TicketHistory::Row> TicketHistory::VersionRows(const QList<Version> &versions) {
    QList<Row> rows;
    // Expects the list oldest first, as versions() gives it, since each entry is compared with the
    // one before it. Three versions, where the third changed two fields and the second none, give
    // 2 + 1 + 1 = 4 lines.
    for (qsizetype i = versions.size() - 1; i >= 0; --i) {
        const Version &v = versions[i];
        if (i == 0) {
            rows.append(
                {QStringLiteral("新增"), v.savedAt, v.savedBy, QStringLiteral("（首次保存）"), {}, {}});
            break;
        }
        const QList<Change> changed = changes(versions[i - 1].ticket, v.ticket);
        // A save that altered none of the compared fields still gets a line, or it would be
        // missing from the list.
        if (changed.isEmpty())
            rows.append(
                {QStringLiteral("修改"), v.savedAt, v.savedBy, QStringLiteral("（没有改动内容）"), {}, {}});
        for (const Change &c : changed)
            rows.append({QStringLiteral("修改"), v.savedAt, v.savedBy, c.field, c.before, c.after});
    }
    return rows;
}

QList<TicketHistory::Row> TicketHistory::PrintRows(const QList<Print> &prints,
                                                   const QList<Version> &versions) {
    // The version by what the clerk sees of it in the list of corrections:
    // which save it was, when and by whom.
    const auto printedVersion = [&](int number) {
        // Looked up by number, not by position. A print with version 0 matches nothing and falls
        // through to the last return.
        for (const Version &v : versions) {
            if (v.number != number)
                continue;
            // Version 1 is the first save, so version 3 reads as the content after correction 2.
            const QString which = number == 1 ? QStringLiteral("首次保存的内容")
                                              : QStringLiteral("第%1次修改后的内容").arg(number - 1);
            // One arg() call with three texts fills all places in a single pass, so a "%1" inside
            // a user's name stays plain text.
            return QStringLiteral("%1（%2 %3）").arg(which, v.savedAt, v.savedBy);
        }
        return QStringLiteral("（未记录）"); // printed before the journal kept it
    };
    QList<Row> rows;
    for (qsizetype i = prints.size() - 1; i >= 0; --i) {
        const Print &p = prints[i];
        rows.append({QStringLiteral("打印"), p.printedAt, p.printedBy, QStringLiteral("第%1次").arg(p.copy),
                     printedVersion(p.version), p.printer,
                     p.code.isEmpty() ? QStringLiteral("（无二维码）") : p.code});
    }
    return rows;
}
