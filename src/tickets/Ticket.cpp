#include "tickets/Ticket.h"

#include "store/RecordHelpers.h"
#include "tickets/TicketFields.h"

const int Ticket::BoxCount = TicketFields::BoxCount;

QString &Ticket::box(int box) {
    return this->*TicketFields::OfBox(box).member;
}

const QString &Ticket::box(int box) const {
    return this->*TicketFields::OfBox(box).member;
}

QString Ticket::BoxCaption(int box) {
    return TicketFields::OfBox(box).captionText();
}

QDate Ticket::productionDate() const {
    // Eight digits, the form every saved ticket has, are read directly:
    // through a date format they cost a sixth of showing a ticket. Any other
    // text is read through the format.
    int value[8];
    bool digits = date.size() == 8;
    for (int i = 0; i < 8 && digits; ++i) {
        const char16_t c = date.at(i).unicode();
        digits = c >= u'0' && c <= u'9';
        value[i] = c - u'0';
    }
    const QDate read =
        digits ? QDate(value[0] * 1000 + value[1] * 100 + value[2] * 10 + value[3], value[4] * 10 + value[5],
                       value[6] * 10 + value[7])
               : QDate::fromString(RecordHelpers::FormatDateStr(date), QStringLiteral("yyyy-MM-dd"));
    return read.isValid() && read.year() >= 1601 ? read : QDate();
}

QString Ticket::DateText(const QDate &date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}
