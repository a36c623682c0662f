#include "tickets/TicketSettings.h"

#include "foundation/modSqlStr.h"
#include "foundation/modSys.h"

#include <QLocale>
#include <QSettings>

#include <cmath>

using namespace modSys;
using namespace modSqlStr;

namespace {

const QString companyKey = QStringLiteral("company");
const QString printKey = QStringLiteral("print");
const QString ticketPrinterKey = QStringLiteral("Settings/TicketPrinter");

QSettings userSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, AppTitle(), AppTitle());
}

RecordSet settingRows(const QString &key) {
    return DataConn.open(QStringLiteral("select * from ComSet where CFN = ?"), {key});
}

// Writes the row of a key, adding it when there is none: one statement, so
// that two PCs saving the same setting at once never both add a row.
void storeSetting(const QString &key, const QVariant &csn, const QVariant *ctel) {
    if (ctel)
        DataConn.execute(
            QStringLiteral("insert into ComSet (CFN, CSN, CTel) values (?, ?, ?) on conflict (CFN) "
                           "do update set CSN = excluded.CSN, CTel = excluded.CTel"),
            {key, csn, *ctel});
    else
        DataConn.execute(QStringLiteral("insert into ComSet (CFN, CSN) values (?, ?) on conflict (CFN) "
                                        "do update set CSN = excluded.CSN"),
                         {key, csn});
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

double TicketSettings::NumberValue(const QString &text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s.append(c);
    }
    const qsizetype end = NumberLength(s);
    if (end == 0)
        return 0;
    bool ok = false;
    const double value = QStringView(s).left(end).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

qsizetype TicketSettings::NumberLength(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    const qsizetype mantissaStart = i;
    while (i < n && isDigit(s[i]))
        ++i;
    qsizetype digits = i - mantissaStart;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        const qsizetype fraction = i;
        while (i < n && isDigit(s[i]))
            ++i;
        digits += i - fraction;
    }
    if (digits == 0)
        return 0;
    qsizetype end = i;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            ++j;
        const qsizetype expDigits = j;
        while (j < n && isDigit(s[j]))
            ++j;
        if (j > expDigits)
            end = j;
    }
    return end;
}

QString TicketSettings::NumberText(double value) {
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString TicketSettings::CompanyName() {
    const RecordSet rs = settingRows(companyKey);
    return rs.recordCount() ? NullToStr(rs.value(QStringLiteral("CSN"))).toString() : QString();
}

void TicketSettings::SaveCompanyName(const QString &name) {
    storeSetting(companyKey, name.isNull() ? QString(QLatin1String("")) : name, nullptr);
}

TicketSettings::PrintOffsets TicketSettings::ReadPrintOffsets() {
    const RecordSet rs = settingRows(printKey);
    if (rs.recordCount() == 0)
        return {};
    return OffsetsOf(NullToStr(rs.value(QStringLiteral("CSN"))).toString(),
                     NullToStr(rs.value(QStringLiteral("CTel"))).toString());
}

TicketSettings::PrintOffsets TicketSettings::OffsetsOf(const QString &verticalText,
                                                       const QString &horizontalText) {
    return {static_cast<float>(NumberValue(verticalText)), static_cast<float>(NumberValue(horizontalText))};
}

TicketSettings::OffsetTexts TicketSettings::PrintOffsetTexts() {
    const RecordSet rs = settingRows(printKey);
    if (rs.recordCount() == 0)
        return {QStringLiteral("25"), QStringLiteral("0")};
    return {NumberText(NumberValue(NullToStr(rs.value(QStringLiteral("CSN"))).toString())),
            NumberText(NumberValue(NullToStr(rs.value(QStringLiteral("CTel"))).toString()))};
}

void TicketSettings::SavePrintOffsets(const QString &verticalText, const QString &horizontalText) {
    const QVariant horizontal = NumberText(NumberValue(horizontalText));
    storeSetting(printKey, NumberText(NumberValue(verticalText)), &horizontal);
}

QString TicketSettings::TicketPrinterName() {
    return userSettings().value(ticketPrinterKey).toString();
}

bool TicketSettings::SaveTicketPrinterName(const QString &name) {
    QSettings settings = userSettings();
    if (name.isEmpty())
        settings.remove(ticketPrinterKey);
    else
        settings.setValue(ticketPrinterKey, name);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
