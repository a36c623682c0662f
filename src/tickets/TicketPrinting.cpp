/*
 * Takes a stored ticket through printing: settings are read, a copy number is claimed in the
 * journal with the text signed for it, the page goes to the paper, and the journal entry is
 * withdrawn if the page fails. Trouble with the code does not stop a print, whereas trouble with
 * the settings or the journal does. The preview reads the same settings and works out the next
 * copy's mark, but signs and journals nothing.
 */
#include "tickets/TicketPrinting.h"

#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "foundation/DbError.h"
#include "signing/CheckPage.h"
#include "signing/PlantKeys.h"
#include "store/DataStore.h"
#include "tickets/Ticket.h"
#include "tickets/TicketCodeText.h"
#include "tickets/TicketHistory.h"

namespace {

// How often a copy number another PC journalled first is given up for the next.
constexpr int copyAttempts = 5;

// What the code of one copy holds, or why there is none.
struct Sealed {
    // The defaults also stand for a plant that prints no code: no problem, no signed text and no
    // code, so the result is not taken for a code that failed.
    TicketPrinting::CodeProblem problem = TicketPrinting::CodeProblem::None;
    QString detail;
    QString signedText;
    std::optional<TicketPaper::Code> code;
};

// Signs the fields for one version and copy number, then encodes the signed text and places it.
// Every failure comes back as a problem without text or code, and a DbError is turned into
// KeyUnreadable here, so that the caller can still print the ticket without its code.
Sealed sealCopy(const Connection &conn, const Ticket &printed, int version, int copy,
                const TicketSettings::CodePlace &place, const TicketSettings::PrintOffsets &offsets) {
    using P = TicketPrinting::CodeProblem;
    Sealed sealed;
    try {
        const PlantKeys keys(conn, KeyWrap::ForStore(conn, AppHome::filePath(QStringLiteral("login.ini"))));
        // The copy number is among the signed fields, so a seal made for copy 2 cannot be used
        // again for copy 3.
        const PlantKeys::Seal seal =
            keys.seal(TicketCodeText::StoredFields(conn, printed, version, copy), Clock::now());
        if (seal.madeKey)
            CheckPage::Refresh(conn); // the page the plant puts up carries the new key
        switch (seal.outcome) {
        case PlantKeys::SealOutcome::Sealed:
            break;
        case PlantKeys::SealOutcome::SecretUnusable:
            return {P::SecretUnusable, seal.why, {}, {}};
        case PlantKeys::SealOutcome::NoTable:
            return {P::KeyUnreadable, seal.why, {}, {}};
        case PlantKeys::SealOutcome::FieldsUnfit:
            return {P::NotSignable, seal.why, {}, {}};
        }
        const TicketCode::Encoded encoded =
            TicketCode::Encode(TicketCode::Content(seal.text, TicketCode::PlantPageAddress()));
        // The detail gives the bytes needed over the bytes a code holds, as in 3100/2900.
        if (encoded.outcome == TicketCode::Outcome::TooLong)
            return {P::TooLong,
                    QString::number(encoded.bytes) + QLatin1Char('/') + QString::number(encoded.capacity),
                    {},
                    {}};
        if (encoded.outcome != TicketCode::Outcome::Encoded)
            return {P::NotSignable, {}, {}, {}};
        // Text and code are filled in together, after the encoding succeeded, so that the journal
        // never receives a signed text whose code could not be made.
        sealed.signedText = seal.text;
        sealed.code = TicketPaper::Code{encoded.matrix, TicketPrint::CodeCorner(place, offsets), place.side};
    } catch (const DbError &e) {
        return {P::KeyUnreadable, e.description(), {}, {}};
    }
    return sealed;
}

} // namespace

QString TicketPrinting::PreviewCodeText() {
    return QStringLiteral("送货单预览：打印时此处印本厂签名的二维码，本码不能用于核对。");
}

// Unlike sealCopy it signs nothing and gives no reason for a failure; the content is encoded just
// as it is handed in.
std::optional<TicketPaper::Code> TicketPrinting::PlaceCode(const QString &content,
                                                           const TicketSettings::CodePlace &place,
                                                           const TicketSettings::PrintOffsets &offsets) {
    const TicketCode::Encoded encoded = TicketCode::Encode(content);
    if (encoded.outcome != TicketCode::Outcome::Encoded)
        return std::nullopt;
    return TicketPaper::Code{encoded.matrix, TicketPrint::CodeCorner(place, offsets), place.side};
}

// The order matters: what can fail without using up a copy number comes first, then the number is
// claimed, then the page goes out. From there on a failure of the page has to undo the claim.
TicketPrinting::PrintResult TicketPrinting::Print(const Connection &conn, const Ticket &ticket, int version,
                                                  const QString &user, TicketPaper &paper) {
    const TicketHistory history(conn);
    PrintResult result;
    const auto notPrinted = [&result](Printed outcome, const QString &detail) {
        result.outcome = outcome;
        result.detail = detail;
        return result;
    };
    TicketSettings::PrintOffsets offsets;
    TicketSettings::MarkPlace markPlace;
    TicketSettings::CodePlace codePlace;
    try {
        offsets = TicketSettings::ReadPrintOffsets(conn);
        markPlace = TicketSettings::ReadMarkPlace(conn);
        codePlace = TicketSettings::ReadCodePlace(conn);
    } catch (const DbError &e) {
        return notPrinted(Printed::SettingsUnreadable, e.description());
    }
    const QList<TicketPrint::Placed> fields = TicketPrint::Layout(ticket, offsets);
    // The code signs the texts as the paper shows them.
    const Ticket printed = TicketPrint::AsPrinted(ticket, paper.asPrinted(fields));
    // One reading of the clock serves both the journal and the reprint mark, so the two show the
    // same time.
    const QDateTime at = Clock::now();

    // The copy's number, taken by journalling the print under it before the
    // page goes out: the mark and the code carry the number the journal holds.
    int copy = 0;
    Sealed sealed;
    try {
        // When recordPrintAs returns false the number is read anew and the code is sealed again
        // for it. With copyAttempts at 5, the fifth lost number ends in Refused, before anything
        // has been printed.
        for (int attempt = 0;; ++attempt) {
            copy = history.nextCopy(ticket.number);
            if (codePlace.printed)
                sealed = sealCopy(conn, printed, version, copy, codePlace, offsets);
            // The signed text is empty when the plant prints no code or the sealing failed; the
            // print is journalled all the same.
            if (history.recordPrintAs(ticket.number, copy, version, user, QString(), at, sealed.signedText))
                break;
            if (attempt + 1 >= copyAttempts)
                return notPrinted(Printed::Refused,
                                  QStringLiteral("其他电脑同时在打印这张送货单，请稍后再打印。"));
        }
    } catch (const DbError &e) {
        return notPrinted(Printed::Refused, e.description());
    }

    QList<TicketPrint::Placed> texts = fields;
    // The mark is added after the fields, so the first PlaceCount texts keep their printing order.
    const QString mark = TicketHistory::ReprintMark(copy, at);
    if (!mark.isEmpty())
        texts << TicketPrint::Mark(mark, markPlace, offsets);
    const TicketPaper::Outcome page =
        paper.print(QStringLiteral("送货单 ") + ticket.number, texts, sealed.code);
    // Set before the page's success is looked at, so that a failed print also tells that the
    // default printer stood in.
    result.fallback = page.fallback;
    if (!page.printed) {
        // Nothing reached the paper: the copy is not one.
        try {
            history.withdrawPrint(ticket.number, copy);
        } catch (const DbError &e) {
            // The entry could not be withdrawn, so the message carries both the printer's failure
            // and the copy number that remains in the journal.
            return notPrinted(
                Printed::Failed,
                page.failure +
                    QStringLiteral("\n（打印记录中仍记着第%1次打印：%2）").arg(copy).arg(e.description()));
        }
        return notPrinted(Printed::Failed, page.failure);
    }
    result.copy = copy;
    result.shortened = page.shortened;
    result.code = sealed.signedText;
    result.codeProblem = sealed.problem;
    result.codeDetail = sealed.detail;
    try {
        // The printer the page went to, known once it is out.
        conn.execute(QStringLiteral("update TranPrint set Printer = ? where SBNO = ? and PrintNo = ?"),
                     {page.printer, ticket.number, copy});
    } catch (const DbError &) {
        // The print is journalled; only the printer's name is missing from it.
    }
    // A missing code outranks shortened texts in the outcome; the captions of the cut fields are
    // still in result.shortened.
    if (sealed.problem != CodeProblem::None)
        result.outcome = Printed::WithoutCode;
    else
        result.outcome = page.shortened.isEmpty() ? Printed::Printed : Printed::Shortened;
    return result;
}

// Offsets and code place are required, so a DbError there leaves the outcome at
// SettingsUnreadable. The copy's mark is read apart from them, and its failure lowers Ready to
// MarkUnknown while the page can still be shown.
TicketPrinting::PreviewResult TicketPrinting::Preview(const Connection &conn, const Ticket &ticket) {
    PreviewResult result;
    try {
        result.offsets = TicketSettings::ReadPrintOffsets(conn);
        result.codePlace = TicketSettings::ReadCodePlace(conn);
    } catch (const DbError &e) {
        result.detail = e.description();
        return result;
    }
    // A copy shows the mark it will carry.
    result.outcome = Previewed::Ready;
    try {
        // The number is looked up but not claimed: if another print is journalled in the meantime,
        // the ticket prints under a later one.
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
