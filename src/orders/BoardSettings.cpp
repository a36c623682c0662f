/*
 * Reads, checks and stores the board's two settings. Stored text and typed text go through the
 * same parsers and range tests, but differ in what a bad value does: Read() quietly keeps the
 * default, while Check() names the problem. Save() does not check its values, so typed ones must
 * pass Check() first.
 */
#include "orders/BoardSettings.h"

#include "store/DataStore.h"
#include "store/DeliveryVolume.h"

#include <optional>

namespace {

const QString settingKey = QStringLiteral("board");

// NFKC turns full-width digits into ASCII ones, so "４０分钟" becomes "40分钟" and then 40. A sign or a
// decimal point gives no value. At most six digits are let through, which keeps toInt() from
// overflowing.
std::optional<int> wholeMinutes(const QString &typed) {
    QString text = typed.normalized(QString::NormalizationForm_KC).trimmed();
    for (const QString &unit : {QStringLiteral("分钟"), QStringLiteral("分")}) {
        if (text.endsWith(unit)) {
            text = text.chopped(unit.size()).trimmed();
            break;
        }
    }
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return text.toInt();
}

bool minutesFit(int minutes) {
    return minutes >= 1 && minutes <= BoardSettings::MostLateMinutes;
}

bool loadFits(double load) {
    return load > 0 && load <= BoardSettings::MostTruckLoad;
}

} // namespace

BoardSettings::Values BoardSettings::Read(const Connection &conn) {
    Values values;
    const RecordSet rs =
        conn.open(QStringLiteral("select CSN, CTel from ComSet where CFN = ?"), {settingKey});
    if (rs.recordCount() == 0)
        return values;
    // A value another program wrote that is none counts as not set.
    if (const std::optional<int> m = wholeMinutes(rs.value(QStringLiteral("CSN")).toString());
        m && minutesFit(*m))
        values.lateMinutes = *m;
    if (const std::optional<double> l = DeliveryVolume::Value(rs.value(QStringLiteral("CTel")).toString());
        l && loadFits(*l))
        values.truckLoad = *l;
    return values;
}

// The conflict clause needs a unique key on CFN in ComSet.
void BoardSettings::Save(const Connection &conn, const Values &values) {
    // One statement, so that two PCs saving at once never both add the row.
    conn.execute(QStringLiteral("insert into ComSet (CFN, CSN, CTel) values (?, ?, ?) on conflict (CFN) "
                                "do update set CSN = excluded.CSN, CTel = excluded.CTel"),
                 {settingKey, MinutesText(values), LoadText(values)});
}

// Minutes are checked first, so if both texts are bad only the minutes are reported. "0" and
// "1441" are numbers but out of range.
BoardSettings::Checked BoardSettings::Check(const QString &minutesText, const QString &loadText) {
    Checked c;
    const std::optional<int> minutes = wholeMinutes(minutesText);
    if (!minutes)
        return {Problem::MinutesNotANumber, {}};
    if (!minutesFit(*minutes))
        return {Problem::MinutesOutOfRange, {}};
    const std::optional<double> load = DeliveryVolume::Value(loadText);
    if (!load)
        return {Problem::LoadNotANumber, {}};
    if (!loadFits(*load))
        return {Problem::LoadOutOfRange, {}};
    c.values = {*minutes, *load};
    return c;
}

QString BoardSettings::MinutesText(const Values &values) {
    return QString::number(values.lateMinutes);
}

QString BoardSettings::LoadText(const Values &values) {
    return DeliveryVolume::Text(values.truckLoad);
}
