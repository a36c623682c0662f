/*
 * Finds rows of the field table by box or by member, and writes the column lists and value marks
 * that SQL statements need. The index by box is computed from the table at compile time, so a new
 * row needs no change here. Columns keeps the order of the fields it is given, so the values bound
 * to the marks must follow that same order.
 */
#include "tickets/TicketFields.h"

#include <QDate>

#include <array>

namespace {

// The fields by box, looked up on every keystroke and every read.
constexpr std::array<const TicketField *, TicketFields::BoxCount> byBox = [] {
    std::array<const TicketField *, TicketFields::BoxCount> fields{};
    for (const TicketField &f : TicketFields::All) {
        if (f.box != TicketField::NoBox)
            fields[f.box] = &f;
    }
    return fields;
}();

} // namespace

QString TicketField::sampleOn(const QDate &day) const {
    const QString text = QString::fromUtf8(sample ? sample : "");
    // "{yyyyMMdd}" loses its braces and formats the day as "yyyyMMdd"; a null sample gives empty
    // text.
    if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}')))
        return day.toString(text.mid(1, text.size() - 2));
    return text;
}

const TicketField &TicketFields::OfBox(int box) {
    // The box is not checked: it must be 0 to BoxCount - 1, so NoBox must not get here.
    return *byBox[box];
}

const TicketField &TicketFields::Of(QString Ticket::*member) {
    for (const TicketField &f : All) {
        if (f.member == member)
            return f;
    }
    // Every member of Ticket is a row of the table (tst_ticket_fields).
    Q_UNREACHABLE();
}

QString TicketFields::Columns(const QList<const TicketField *> &fields, const QString &prefix) {
    QStringList columns;
    for (const TicketField *f : fields)
        columns << prefix + f->columnName();
    return columns.join(QStringLiteral(", "));
}

QString TicketFields::Marks(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}
