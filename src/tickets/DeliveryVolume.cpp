/*
 * Reads a volume written as free text into a number, and offers the same reading to SQL
 * statements. Value and ValueOfUtf8 both bring text with non-ASCII characters to normal form KC
 * and hand it to one shared rule, which drops blanks, splits off the leading number and accepts
 * only a known unit, or nothing, after it. The SQL function goes through ValueOfUtf8, so text gets
 * the same answer in a statement as in the program.
 */
#include "tickets/DeliveryVolume.h"

#include "foundation/DataStore.h"
#include "tickets/TicketSettings.h"

#include <sqlite3.h>

#include <cmath>

namespace {

// The ideographic space needs no case here: form KC has already made it a plain space.
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// The rule on a text already normalised.
std::optional<double> valueOfNormalised(const QString &text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (!isBlank(c))
            s.append(c);
    }
    const qsizetype length = TicketSettings::NumberLength(s);
    if (length == 0)
        return std::nullopt;
    // Lower case lets "M3" match "m3"; "m³" and "㎥" arrive here as "m3" through form KC.
    const QString unit = QStringView(s).mid(length).toString().toLower();
    if (!unit.isEmpty() && !DeliveryVolume::Units().contains(unit))
        return std::nullopt;
    bool ok = false;
    const double value = QStringView(s).left(length).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void sqliteVolumeValue(sqlite3_context *context, int, sqlite3_value **args) {
    sqlite3_value *v = args[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // A number stored as a number (by another program) is that number.
        sqlite3_result_double(context, sqlite3_value_double(v));
        return;
    case SQLITE_TEXT: {
        // The text is fetched before its byte count, because fetching may convert the value to
        // UTF-8 and the count must be of the converted bytes.
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const std::optional<double> volume = DeliveryVolume::ValueOfUtf8(text, sqlite3_value_bytes(v));
        if (volume)
            sqlite3_result_double(context, *volume);
        else
            sqlite3_result_null(context);
        return;
    }
    default:
        // NULL and blobs give NULL, which SQL's sum() skips.
        sqlite3_result_null(context);
        return;
    }
}

} // namespace

const QStringList &DeliveryVolume::Units() {
    static const QStringList units{QStringLiteral("方"), QStringLiteral("立方"), QStringLiteral("立方米"),
                                   QStringLiteral("m3")};
    return units;
}

// The pattern fits a text already normalised and without blanks: "12 方" fails it while Value
// accepts it. Its units repeat those of Units(), so a new unit goes in both.
QString DeliveryVolume::PatternOfRule() {
    return QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?(方|立方|立方米|[mM]3)?$");
}

std::optional<double> DeliveryVolume::Value(const QString &text) {
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    return valueOfNormalised(ascii ? text : text.normalized(QString::NormalizationForm_KC));
}

std::optional<double> DeliveryVolume::ValueOfUtf8(const char *bytes, qsizetype size) {
    if (!bytes)
        return std::nullopt;
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    // Form KC leaves ASCII unchanged, so plain numbers skip that work.
    if (ascii)
        return valueOfNormalised(QString::fromLatin1(bytes, size));
    return valueOfNormalised(QString::fromUtf8(bytes, size).normalized(QString::NormalizationForm_KC));
}

// SQLite keeps functions per connection, so each connection whose statements call VolumeValue
// needs this first.
void DeliveryVolume::Install(const Connection &conn) {
    conn.addSqliteFunction("VolumeValue", 1, sqliteVolumeValue);
}
