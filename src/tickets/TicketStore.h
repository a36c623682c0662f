#pragma once

#include "foundation/DbError.h"
#include "store/TicketPours.h"
#include "tickets/Ticket.h"
#include "tickets/TicketCursor.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketJournal.h"

#include <QString>
#include <QStringList>

class Connection;
class TicketOrders;

// The delivery tickets in a data store: a ticket is one row of TranMain (the
// head) and one row of TranSub (the body), joined by the number SBNO. New
// tickets are numbered and stored, stored ones corrected, read by number and
// found by number or production date. Each save is one unit: on a database
// server its writes go with the commit, in one exchange.
class TicketStore {
public:
    enum class SaveOutcome {
        Saved,
        NumberTaken,  // the new number is stored already (another program took it first)
        NotNumbered,  // the highest stored number is no number: no new one follows from it
        TotalTooLong, // the running total taken would not fit its box; nothing was written
        Failed,       // the store refused or failed; nothing was written
        // A correction of a ticket that is no longer the version it was
        // read from: another program corrected it meanwhile (Changed) or
        // it is gone (Gone). Nothing was written.
        Changed,
        Gone,
        // The connection to the server broke after the commit had been sent:
        // the ticket may be stored or not (holds() tells, once connected again).
        Unknown,
        // Stored, but the journal of saved tickets could not be written
        // (failure says why): a damaged store file would lose it.
        NotJournalled,
        // Written into a store file found damaged right after the commit
        // (failure says how), and kept in the journal: the restore at the
        // next start brings it back.
        StoreDamaged,
        // The ticket is tied to an order that takes no ticket: 暂停, 完成 or
        // 取消 (failure holds the state as stored), or one no longer stored
        // (OrderGone).
        // Nothing was written.
        OrderClosed,
        OrderGone,
    };
    struct SaveResult {
        SaveOutcome outcome = SaveOutcome::Failed;
        // Why, for NotNumbered, Failed, Unknown, NotJournalled and
        // StoreDamaged; the total taken, for TotalTooLong.
        QString failure;
        QString savedAt; // the time the save wrote (yyyy-MM-dd HH:mm:ss)
        // A correction's ticket as stored now: the version it wrote (Saved,
        // NotJournalled, StoreDamaged; Unknown: the one it wrote if it was
        // stored), or the one another program stored since it was read
        // (Changed).
        TicketHistory::Version stored;
    };
    // The stored tickets of one pour (below): how many, the exact sum of
    // their volumes that read as numbers, and how many do not (left out of
    // the sum).
    using PourTotal = TicketPours::Total;

    // The columns a search goes by.
    static QString numberColumn();
    static QString dateColumn();
    // The columns of the fields kept in the body alone (TicketFields): those
    // of the boxes txt(2) .. txt(24), in that order.
    static const QStringList &BodyColumns();

    // What a replay of the journal did to the store.
    struct Replayed {
        int added = 0;        // new tickets written
        int corrected = 0;    // corrections written
        int alreadyThere = 0; // saves the store held already
        // New tickets whose number the store gave another ticket: "N → M".
        QStringList renumbered;
    };

    explicit TicketStore(const Connection &conn) : conn_(conn) {}
    const Connection &connection() const { return conn_; }
    // The orders a ticket may be tied to (given by the orders feature);
    // without them a ticket tied to an order is refused (OrderGone).
    void setOrders(const TicketOrders *orders) { orders_ = orders; }
    const TicketOrders *orders() const { return orders_; }

    // Every save stored in a store file goes to the journal beside it
    // (TicketJournal) before it counts as saved: NotJournalled when it could
    // not be written there.
    // Stores a new ticket under the next number, which it takes into
    // ticket.number under the numbering lock, in the same unit as its rows
    // (that number stays there when the save then fails). Its head and its
    // body carry the production date, the company and the time of the save;
    // the head names the maker.
    // With `total`, and when the ticket's running total can be taken
    // (CanTotal), its 连此车累计砼量 is taken under that lock too, from the
    // tickets stored at that moment (PourTotal), written into
    // ticket.cumulativeVolume and stored; *total tells what it was taken from.
    // A total longer than its box holds (Ticket::MaxCharacters) is refused
    // (TotalTooLong), and ticket.number left empty.
    // A ticket tied to an order (ticket.orderNumber) is saved only while the
    // order is 待发 or 进行中, read with its row held against every other
    // writer until the commit (OrderClosed, OrderGone otherwise); it takes
    // the order's 合同编号, its running total is the order's delivered
    // volume including this truck (the volume rule), and the order's first
    // truck sets it 进行中.
    SaveResult add(Ticket &ticket, const QString &maker, PourTotal *total = nullptr) const;
    // Writes a stored ticket anew: the head's production date and company,
    // the editor, and one body in place of all it had. The ticket as it was
    // is kept as its next version (TicketHistory), in the same unit. It is
    // written only over the state it was read in (`over`, as readVersion
    // or version gave it; SameState): compared in the same unit, after the
    // numbering lock that every correction takes, so that no other program
    // writes the ticket between the comparison and the commit.
    // A correction writes the order the ticket is tied to (moved to another,
    // or to none); moved to an order, the order is checked and held as a
    // new ticket's is, the ticket takes its 合同编号 and, with `total`, its
    // running total as the order's delivered volume including it.
    SaveResult correct(const Ticket &ticket, const TicketHistory::Version &over, const QString &editor,
                       PourTotal *total = nullptr) const;

    // Writes the saves of a journal (oldest first) that the store lacks, in
    // one unit: a new ticket under its number (under the next one when the
    // store gave that number to another ticket), a correction over the
    // stored ticket, keeping the version it replaces. A save the store holds
    // already (its time and user), or one older than the stored ticket's
    // last save, is left. Nothing goes to the journal. Throws DbError.
    Replayed replay(const QList<TicketJournal::Entry> &entries) const;
    // The saves of a journal (oldest first) that the store does not hold,
    // as replay() tells a save held: a new ticket's head with its time and
    // maker (under its number, or under the one a replay gave it), a
    // correction's ticket with a body saved then or later. Reads the marks
    // of all the numbers in one statement. Throws DbError.
    QList<TicketJournal::Entry> savesLacked(const QList<TicketJournal::Entry> &entries) const;

    // Whether the store holds the ticket as a save of `user` at `savedAt`
    // wrote it: a new ticket (`added`) with that head, or a correction with
    // that body, and the fields as in `ticket`. For a save whose outcome is
    // Unknown. Throws DbError.
    bool holds(const Ticket &ticket, const QString &user, const QString &savedAt, bool added) const;

    // The ticket stored under a number: its head and its first body row, read
    // at one moment. As much as can be read is given; what could not be read
    // (no such ticket, a production date that is no date, a failing read) is
    // described in *problems, which stays empty for a ticket read whole.
    // A head without its body (the store damaged) is one of the problems,
    // unless `headOnly` is given: it is then told there instead.
    Ticket read(const QString &number, QStringList *problems, bool *headOnly = nullptr) const;
    // The same with the time that state was saved: what a correction is
    // checked against (SameState). Who saved it and its number are not
    // read here (number 0): only the original columns are, so that the
    // ticket of a store of another version still shows.
    TicketHistory::Version readVersion(const QString &number, QStringList *problems,
                                       bool *headOnly = nullptr) const;
    // The stored ticket as the version it is, read whole by one statement:
    // the state readVersion reads, who saved it and its number. Number 0
    // when there is no such ticket; a head without its body has empty
    // boxes, and *headOnly says so. Throws DbError.
    TicketHistory::Version version(const QString &number, bool *headOnly = nullptr) const;
    // Whether two reads found the ticket in the same stored state: the same
    // texts, saved at the same moment.
    static bool SameState(const TicketHistory::Version &a, const TicketHistory::Version &b);
    // Why a stored ticket's production date is no date; empty when it is one.
    static QString UnreadableDate(const Ticket &ticket);
    // The text that tells a head without its body.
    static QString HeadOnlyText(const QString &number);

    // The heads whose column (numberColumn or dateColumn) lies between from
    // and to, both included, as text, in number order. Throws DbError.
    TicketCursor search(const QString &column, const QString &from, const QString &to) const;

    // A pour: the tickets of one 施工单位, 工地名称 and 施工部位 with the same
    // production date, the three compared as the delivery summary compares
    // them (blanks, half or full width, at either end not counted); each
    // ticket by the body the window shows. Whether a ticket's running total
    // can be taken: its 立方米 reads as a number (DeliveryVolume) and the
    // three are filled.
    static bool CanTotal(const Ticket &ticket);
    // The stored tickets of the ticket's pour, under the volume rule of the
    // delivery summary, from the pour's row of the derived tables (a store
    // without them is read ticket by ticket). Throws DbError.
    PourTotal pourTotal(const Ticket &ticket) const;
    // The stored tickets of an order (their head's OrderNo), each by its
    // first body, under the volume rule, summed exactly: what a running
    // total of a truck of that order adds to. Throws DbError.
    PourTotal orderTotal(const QString &orderNumber) const;
    // A running total as the box shows it: the stored tickets' volume plus
    // the ticket's own, exactly, rounded to three decimals.
    static QString TotalText(const PourTotal &stored, const Ticket &ticket);

    // Whether the values stored in a box are offered as the clerk types
    // (施工单位, 工地名称, 施工部位, 混凝土标号, 车号, 驾驶员, ...: TicketValues).
    static bool OffersValues(int box);
    // The values stored in the box that contain the typed text (compared as
    // TicketValues::Folded), each as it was stored, those of the most
    // recently saved tickets first (to the second), at most `limit`, once the
    // uses that saves left to be counted are counted (TicketValues::CatchUp).
    // None for an empty text. Throws DbError.
    QStringList offers(int box, const QString &typed, int limit = 10) const;

    // The company name a new ticket starts with; empty text while none is
    // set. Throws DbError.
    QString companyName() const;
    // Whether the user has the ticket window among their functions (the
    // panel entry "打印送货" shown). Throws DbError.
    bool shownTo(const QString &userId) const;

private:
    // readVersion() into *v, whose ticket names the number: as far as it
    // gets, with a failure of the store thrown (DbError) rather than described.
    void fetch(TicketHistory::Version *v, QStringList *problems, bool *headOnly) const;
    // Appends a save that was stored to the journal of a store file; false
    // and why when it could not. True on a server, which has none.
    bool journal(const Ticket &ticket, bool added, const QString &user, const QString &stamp,
                 QString *why) const;
    // The outcome of a save whose commit found the store file altered
    // (`written`: the version a correction wrote).
    SaveResult savedIntoAlteredStore(const Ticket &ticket, bool added, const QString &user,
                                     const QString &stamp, const DbError &e,
                                     const TicketHistory::Version &written = {}) const;
    // The statements of a save, inside its transaction, its rows stamped
    // with the time given. Throws DbError.
    void writeRows(const Ticket &ticket, bool adding, const QString &user, const QString &stamp) const;
    // The stored tickets of a pour read one by one, for a store without the
    // derived tables or while they are being built.
    PourTotal pourTotalByTickets(const Ticket &ticket) const;
    // Whether the store keeps the derived tables (the offered values, the
    // pours). Only that answer is remembered: while they are still being
    // built (or a store has none) it is asked again, inside a save after the
    // numbering lock, so that the save that comes after the build's last
    // step keeps them.
    bool keepsValues() const;
    // Inside a save: the order the ticket is being tied to, held (a
    // server's row lock; SQLite's write lock already is one) and checked;
    // the ticket takes its 合同编号 and, with `total` and a volume that is
    // a number, its running total from the order's other trucks; a 待发
    // order is set 进行中. Saved when the ticket may go on, else OrderClosed
    // or OrderGone (*state: the order's state), or TotalTooLong (*state:
    // the total). Throws DbError.
    SaveOutcome takeOrder(Ticket &ticket, const QString &user, const QString &stamp, PourTotal *total,
                          QString *state) const;

    const TicketOrders *orders_ = nullptr;
    mutable bool valuesKept_ = false;
    mutable bool valuesPending_ = false; // the last answer: being built

    const Connection &conn_;
};
