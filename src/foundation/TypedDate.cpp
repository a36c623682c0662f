/*
 * Turns typed text into a date by trying two anchored patterns on the trimmed text and then
 * letting QDate judge the calendar, so a wrong shape and an impossible day both end in nullopt.
 */
#include "foundation/TypedDate.h"

#include <QRegularExpression>

std::optional<QDate> TypedDate::read(const QString &text) {
    static const QRegularExpression digits(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    // The back-reference \2 demands the same separator twice: 2026/12/5 matches, 2026-12/5 does
    // not.
    static const QRegularExpression parts(QStringLiteral("^([0-9]{4})([-/.])([0-9]{1,2})\\2([0-9]{1,2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = digits.match(t);
    QDate date;
    if (m.hasMatch())
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if ((m = parts.match(t)).hasMatch())
        date = QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    // Text that matched neither pattern arrives here with a default QDate, which is invalid. The
    // year limit also turns away real dates: 16001231 gives none, 16010101 is accepted.
    if (!date.isValid() || date.year() < 1601)
        return std::nullopt;
    return date;
}
