#include "tickets/TicketPrinting.h"

#include "foundation/Clock.h"
#include "foundation/DbError.h"
#include "tickets/Ticket.h"
#include "tickets/TicketHistory.h"

TicketPrinting::PrintResult TicketPrinting::Print(const Connection &conn, const Ticket &ticket, int version,
                                                  const QString &user, TicketPaper &paper) {
    const TicketHistory history(conn);
    PrintResult result;
    const auto notPrinted = [&result](Printed outcome, const QString &detail) {
        result.outcome = outcome;
        result.detail = detail;
        return result;
    };
    int copy = 0;
    try {
        copy = history.nextCopy(ticket.number);
    } catch (const DbError &e) {
        return notPrinted(Printed::Refused, e.description());
    }
    const QDateTime at = Clock::now();
    const QString mark = TicketHistory::ReprintMark(copy, at);
    TicketSettings::PrintOffsets offsets;
    TicketSettings::MarkPlace markPlace;
    try {
        offsets = TicketSettings::ReadPrintOffsets(conn);
        if (!mark.isEmpty())
            markPlace = TicketSettings::ReadMarkPlace(conn);
    } catch (const DbError &e) {
        return notPrinted(Printed::SettingsUnreadable, e.description());
    }
    QList<TicketPrint::Placed> texts = TicketPrint::Layout(ticket, offsets);
    if (!mark.isEmpty())
        texts << TicketPrint::Mark(mark, markPlace, offsets);
    const TicketPaper::Outcome page = paper.print(QStringLiteral("送货单 ") + ticket.number, texts);
    result.fallback = page.fallback;
    if (!page.printed)
        return notPrinted(Printed::Failed, page.failure);
    result.shortened = page.shortened;
    try {
        result.copy = history.recordPrint(ticket.number, version, user, page.printer, at);
    } catch (const DbError &e) {
        result.outcome = Printed::NotRecorded;
        result.detail = e.description();
        return result;
    }
    result.outcome = page.shortened.isEmpty() ? Printed::Printed : Printed::Shortened;
    return result;
}

TicketPrinting::PreviewResult TicketPrinting::Preview(const Connection &conn, const Ticket &ticket) {
    PreviewResult result;
    try {
        result.offsets = TicketSettings::ReadPrintOffsets(conn);
    } catch (const DbError &e) {
        result.detail = e.description();
        return result;
    }
    // A copy shows the mark it will carry.
    result.outcome = Previewed::Ready;
    try {
        const int copy = TicketHistory(conn).nextCopy(ticket.number);
        if (copy > 1) {
            result.markPlace = TicketSettings::ReadMarkPlace(conn);
            result.mark = TicketHistory::ReprintMark(copy, Clock::now());
        }
    } catch (const DbError &e) {
        result.outcome = Previewed::MarkUnknown;
        result.detail = e.description();
        result.mark.clear();
    }
    return result;
}
