/*
 * Builds the keyed values that a ticket's code carries and judges a paper read back against the
 * store. Fields makes the list from a ticket in hand; StoredFields looks up the order's contract
 * and passes it on to Fields. Compare picks the version the paper names, builds its list through
 * StoredFields and checks the paper against it key by key, so print and check share one list of
 * keys.
 */
#include "tickets/TicketCodeText.h"

#include "store/DataStore.h"
#include "tickets/Ticket.h"
#include "tickets/TicketHistory.h"

namespace {

const QChar ellipsis(0x2026);

} // namespace

SignedTicket::Values TicketCodeText::Fields(const Ticket &ticket, int version, int copy,
                                            const QString &orderNumber, const QString &contract,
                                            bool fromOrder) {
    SignedTicket::Values values{
        {QStringLiteral("number"), ticket.number},
        {QStringLiteral("version"), QString::number(version)},
        {QStringLiteral("copy"), QString::number(copy)},
        {QStringLiteral("date"), ticket.date},
        {QStringLiteral("company"), ticket.company},
        {QStringLiteral("contractor"), ticket.contractor},
        {QStringLiteral("site"), ticket.site},
        {QStringLiteral("part"), ticket.buildingPart},
        {QStringLiteral("grade"), ticket.mix},
        {QStringLiteral("volume"), ticket.volume},
        {QStringLiteral("total"), ticket.cumulativeVolume},
        {QStringLiteral("truck"), ticket.truck},
        {QStringLiteral("departure"), ticket.departureTime},
    };
    // The flag decides, not the texts: an order with an empty contract still gets both keys.
    if (fromOrder) {
        values.append({QStringLiteral("order"), orderNumber});
        values.append({QStringLiteral("contract"), contract});
    }
    return values;
}

SignedTicket::Values TicketCodeText::StoredFields(const Connection &conn, const Ticket &ticket, int version,
                                                  int copy) {
    if (ticket.orderNumber.isEmpty())
        return Fields(ticket, version, copy);
    const RecordSet rs =
        conn.open(QStringLiteral("select ContractNo from PourOrder where OrderNo = ?"), {ticket.orderNumber});
    // The contract comes from the order's row as it is now, not from the ticket's contractNumber.
    // An order without a row gives an empty contract, and both keys are still added.
    const QString contract = rs.recordCount() ? rs.value(QStringLiteral("ContractNo")).toString() : QString();
    return Fields(ticket, version, copy, ticket.orderNumber, contract, true);
}

bool TicketCodeText::SameAsPrinted(const QString &printed, const QString &stored) {
    if (printed == stored)
        return true;
    // "阳光…" stands for "阳光花园", but not for "阳光": the size test asks that the ellipsis replace at
    // least one character.
    return printed.endsWith(ellipsis) && stored.startsWith(printed.chopped(1)) &&
           stored.size() >= printed.size();
}

TicketCodeText::Comparison TicketCodeText::Compare(const Connection &conn,
                                                   const SignedTicket::Reading &paper) {
    Comparison c;
    const QString number = paper.value(QStringLiteral("number"));
    const TicketHistory history(conn);
    const QList<TicketHistory::Version> versions = history.versions(number);
    // The standing is still its initial NotStored here.
    if (versions.isEmpty())
        return c;
    c.storedVersion = versions.last().number;
    bool ok = false;
    c.paperVersion = paper.value(QStringLiteral("version")).toInt(&ok);
    const int copy = paper.value(QStringLiteral("copy")).toInt();
    // The print details are filled in before any verdict, so a paper that differs carries them
    // too. When several entries have the same copy number, the last one listed stays.
    for (const TicketHistory::Print &p : history.prints(number)) {
        if (p.copy == copy) {
            c.printJournaled = true;
            c.printedAt = p.printedAt;
            c.printedBy = p.printedBy;
            c.printer = p.printer;
        }
    }
    // This guards the index below, where version 2 is read at position 1. A version that is no
    // number ends here too, with the version as the only caption.
    if (!ok || c.paperVersion < 1 || c.paperVersion > versions.size()) {
        c.standing = Standing::Differs;
        c.differing << SignedTicket::Caption(QStringLiteral("version"));
        return c;
    }
    const SignedTicket::Values stored =
        StoredFields(conn, versions.at(c.paperVersion - 1).ticket, c.paperVersion,
                     paper.value(QStringLiteral("copy")).toInt());
    QStringList compared;
    for (const auto &[key, value] : stored) {
        // The key is noted before the copy is skipped; otherwise the loop over the paper's own
        // values would report the copy as differing.
        compared << key;
        if (key == QLatin1String("copy"))
            continue; // the copy is the print's, checked against the journal
        if (!SameAsPrinted(paper.value(key), value))
            c.differing << SignedTicket::Caption(key);
    }
    // A paper of an order whose version was of none.
    for (const auto &[key, value] : paper.values) {
        // An extra key with an empty value is no difference.
        if (!compared.contains(key) && !value.isEmpty())
            c.differing << SignedTicket::Caption(key);
    }
    if (!c.differing.isEmpty()) {
        c.standing = Standing::Differs;
        return c;
    }
    if (c.paperVersion == c.storedVersion) {
        c.standing = Standing::Current;
        return c;
    }
    c.standing = Standing::CorrectedSince;
    // These name the latest version, not the one that followed the paper: for a paper of version 1
    // with 3 stored, they are the time and user of version 3.
    c.correctedAt = versions.last().savedAt;
    c.correctedBy = versions.last().savedBy;
    return c;
}
