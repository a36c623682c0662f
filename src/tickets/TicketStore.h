#pragma once

#include "tickets/Ticket.h"
#include "tickets/TicketCursor.h"
#include "tickets/TicketHistory.h"

#include <QString>
#include <QStringList>

class Connection;

// The delivery tickets in a data store: a ticket is one row of TranMain (the
// head) and one row of TranSub (the body), joined by the number SBNO. New
// tickets are numbered and stored, stored ones corrected, read by number and
// found by number or production date. Each save is one unit: on a database
// server its writes go with the commit, in one exchange.
class TicketStore {
public:
    enum class SaveOutcome {
        Saved,
        NumberTaken, // the new number is stored already (another program took it first)
        NotNumbered, // the highest stored number is no number: no new one follows from it
        Failed,      // the store refused or failed; nothing was written
        // A correction of a ticket that is no longer the version it was
        // read from: another program corrected it meanwhile (Changed) or
        // it is gone (Gone). Nothing was written.
        Changed,
        Gone,
    };
    struct SaveResult {
        SaveOutcome outcome = SaveOutcome::Failed;
        QString failure; // why, for NotNumbered and Failed
        // A correction's ticket as stored now: the version it wrote (Saved),
        // or the one another program stored since it was read (Changed).
        TicketHistory::Version stored;
    };
    // The stored tickets of one pour (below): how many, the sum of their
    // volumes that read as numbers, and how many do not (left out of the sum).
    struct PourTotal {
        qint64 tickets = 0;
        double volume = 0;
        qint64 uncounted = 0;
    };

    // The columns a search goes by.
    static QString numberColumn();
    static QString dateColumn();
    // The columns of the fields kept in the body alone (TicketFields): those
    // of the boxes txt(2) .. txt(24), in that order.
    static const QStringList &BodyColumns();

    explicit TicketStore(const Connection &conn) : conn_(conn) {}
    const Connection &connection() const { return conn_; }

    // Stores a new ticket under the next number, which it takes into
    // ticket.number under the numbering lock, in the same unit as its rows
    // (that number stays there when the save then fails). Its head and its
    // body carry the production date, the company and the time of the save;
    // the head names the maker.
    // With `total`, and when the ticket's running total can be taken
    // (CanTotal), its 连此车累计砼量 is taken under that lock too, from the
    // tickets stored at that moment (PourTotal), written into
    // ticket.cumulativeVolume and stored; *total tells what it was taken from.
    SaveResult add(Ticket &ticket, const QString &maker, PourTotal *total = nullptr) const;
    // Writes a stored ticket anew: the head's production date and company,
    // the editor, and one body in place of all it had. The ticket as it was
    // is kept as its next version (TicketHistory), in the same unit. It is
    // written only over the state it was read in (`over`, as readVersion
    // or version gave it; SameState): compared in the same unit, with the
    // ticket held against every other writer until the commit.
    SaveResult correct(const Ticket &ticket, const TicketHistory::Version &over, const QString &editor) const;

    // The ticket stored under a number: its head and its first body row, read
    // at one moment. As much as can be read is given; what could not be read
    // (no such ticket, a production date that is no date, a failing read) is
    // described in *problems, which stays empty for a ticket read whole.
    Ticket read(const QString &number, QStringList *problems) const;
    // The same with the time that state was saved: what a correction is
    // checked against (SameState). Who saved it and its number are not
    // read here (number 0): only the original columns are, so that the
    // ticket of a store of another version still shows.
    TicketHistory::Version readVersion(const QString &number, QStringList *problems) const;
    // The stored ticket as the version it is, read whole by one statement:
    // the state readVersion reads, who saved it and its number. Number 0
    // when there is no such ticket. Throws DbError.
    TicketHistory::Version version(const QString &number) const;
    // Whether two reads found the ticket in the same stored state: the same
    // texts, saved at the same moment.
    static bool SameState(const TicketHistory::Version &a, const TicketHistory::Version &b);
    // Why a stored ticket's production date is no date; empty when it is one.
    static QString UnreadableDate(const Ticket &ticket);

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
    // delivery summary. Throws DbError.
    PourTotal pourTotal(const Ticket &ticket) const;
    // A running total as the box shows it: the stored tickets' volume plus
    // the ticket's own.
    static QString TotalText(const PourTotal &stored, const Ticket &ticket);

    // Whether the values stored in a box are offered as the clerk types
    // (施工单位, 工地名称, 施工部位, 混凝土标号, 车号, 驾驶员, ...: TicketValues).
    static bool OffersValues(int box);
    // The values stored in the box that contain the typed text (compared as
    // TicketValues::Folded), each as it was stored, those of the most
    // recently saved tickets first, at most `limit`. None for an empty text.
    // Throws DbError.
    QStringList offers(int box, const QString &typed, int limit = 10) const;

    // The company name a new ticket starts with; empty text while none is
    // set. Throws DbError.
    QString companyName() const;
    // Whether the user has the ticket window among their functions (the
    // panel entry "打印送货" shown). Throws DbError.
    bool shownTo(const QString &userId) const;

private:
    // The statements of a save, inside its transaction, its rows stamped
    // with the time given. Throws DbError.
    void writeRows(const Ticket &ticket, bool adding, const QString &user, const QString &stamp) const;
    // Whether the store keeps the values of the boxes. Only that answer is
    // remembered: while their tables are still being built (or a store has
    // none) it is asked again, inside a save after the numbering lock, so
    // that the save that comes after the build's last step keeps them.
    bool keepsValues() const;

    mutable bool valuesKept_ = false;
    mutable bool valuesPending_ = false; // the last answer: being built

    const Connection &conn_;
};
