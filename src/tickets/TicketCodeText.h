#pragma once

#include "signing/SignedTicket.h"

#include <QString>

struct Ticket;
class Connection;

// What a ticket's code signs, taken from the ticket: the one place where the
// ticket's fields become the signed fields (SignedTicket::Fields), for the
// print and for the check against the stored ticket alike.
namespace TicketCodeText {

// The ticket as printed: its number, its version (1 as first saved, one more
// for each correction since), the print's copy number (1 the first print),
// then the fields in the order of the signed text. A ticket of an order adds
// the order's number and 合同编号 (both, or neither).
SignedTicket::Values Fields(const Ticket &ticket, int version, int copy, const QString &orderNumber = {},
                            const QString &contract = {}, bool fromOrder = false);

// The same, for a ticket of the store: a ticket of an order (its order's
// number kept with it) adds the order's number and the 合同编号 the order
// holds (PourOrder, read by its number with a plain statement, since the
// tickets do not use the orders' own code). Throws DbError.
SignedTicket::Values StoredFields(const Connection &conn, const Ticket &ticket, int version, int copy);

// Whether a printed text stands for the stored one: the same text, or the
// beginning of it with "…" where the print cut it to its box.
bool SameAsPrinted(const QString &printed, const QString &stored);

// How a signed paper stands against the ticket stored under its number.
enum class Standing {
    Current,        // the paper is the stored ticket as it is now
    CorrectedSince, // the paper is an earlier version, and matches it
    Differs,        // the paper does not match its version (or names a version the store lacks)
    NotStored,      // the store has no ticket of that number
};
struct Comparison {
    Standing standing = Standing::NotStored;
    int paperVersion = 0;
    int storedVersion = 0;       // the version stored now
    QString correctedAt;         // the stored version's time, when corrected since
    QString correctedBy;         // and who saved it
    QStringList differing;       // the captions of the fields that differ
    bool printJournaled = false; // the print journal has the paper's copy
    QString printedAt, printedBy, printer;
};
// Compares a read signed text with the stored ticket: each field with the
// version the paper names (TicketHistory), the order's number and 合同编号
// with those of the version's order. Throws DbError.
Comparison Compare(const Connection &conn, const SignedTicket::Reading &paper);

} // namespace TicketCodeText
