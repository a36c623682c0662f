#include "store/DeliveryVolume.h"

#include "store/DataStore.h"

#include <sqlite3.h>

#include <algorithm>

#include <charconv>
#include <cmath>

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// How long the start of a text (blanks taken out) is that reads as a plain
// decimal number: digits, a point, digits, at least one digit in all; no
// sign, no exponent. 0 when there is none.
qsizetype plainNumberLength(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && isDigit(s[i]))
        ++i;
    qsizetype digits = i;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        const qsizetype fraction = i;
        while (i < n && isDigit(s[i]))
            ++i;
        digits += i - fraction;
    }
    return digits == 0 ? 0 : i;
}

// The rule on a text already normalised.
std::optional<double> valueOfNormalised(const QString &text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (!isBlank(c))
            s.append(c);
    }
    const qsizetype length = plainNumberLength(s);
    if (length == 0)
        return std::nullopt;
    const QString unit = QStringView(s).mid(length).toString().toLower();
    if (!unit.isEmpty() && !DeliveryVolume::Units().contains(unit))
        return std::nullopt;
    bool ok = false;
    const double value = QStringView(s).left(length).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The rule on plain ASCII without a copy on the heap: what the store holds
// nearly always, read a million times by a summary of ten years.
std::optional<double> asciiValue(const char *bytes, qsizetype size, bool *tooLong) {
    constexpr qsizetype room = 128;
    char compact[room];
    char16_t wide[room];
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (n == room) {
            *tooLong = true;
            return std::nullopt;
        }
        compact[n] = c;
        wide[n] = static_cast<char16_t>(c);
        ++n;
    }
    const qsizetype length = plainNumberLength(QStringView(wide, n));
    if (length == 0)
        return std::nullopt;
    if (length < n) {
        const QLatin1StringView unit(compact + length, n - length);
        const QStringList &units = DeliveryVolume::Units();
        if (std::none_of(units.begin(), units.end(),
                         [&unit](const QString &u) { return u.compare(unit, Qt::CaseInsensitive) == 0; }))
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(compact, compact + length, value, std::chars_format::fixed);
    if (error != std::errc() || end != compact + length || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void sqliteVolumeValue(sqlite3_context *context, int, sqlite3_value **args) {
    sqlite3_value *v = args[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // A number stored as a number (by another program) is that number,
        // unless it is negative.
        const double number = sqlite3_value_double(v);
        if (number >= 0 && std::isfinite(number))
            sqlite3_result_double(context, number);
        else
            sqlite3_result_null(context);
        return;
    }
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const std::optional<double> volume = DeliveryVolume::ValueOfUtf8(text, sqlite3_value_bytes(v));
        if (volume)
            sqlite3_result_double(context, *volume);
        else
            sqlite3_result_null(context);
        return;
    }
    default:
        sqlite3_result_null(context);
        return;
    }
}

} // namespace

QString DeliveryVolume::Text(double volume) {
    const double rounded = std::round(volume * 1000) / 1000;
    QString text = QString::number(rounded == 0 ? 0.0 : rounded, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

const QStringList &DeliveryVolume::Units() {
    static const QStringList units{QStringLiteral("方"), QStringLiteral("立方"), QStringLiteral("立方米"),
                                   QStringLiteral("m3")};
    return units;
}

QString DeliveryVolume::PatternOfRule() {
    return QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)(%1)?$").arg(Units().join(QLatin1Char('|')));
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
    if (ascii) {
        bool tooLong = false;
        const std::optional<double> value = asciiValue(bytes, size, &tooLong);
        if (!tooLong)
            return value;
        return valueOfNormalised(QString::fromLatin1(bytes, size));
    }
    return valueOfNormalised(QString::fromUtf8(bytes, size).normalized(QString::NormalizationForm_KC));
}

QString DeliveryVolume::PostgresFunction() {
    return QStringLiteral("create or replace function VolumeValue(t text) returns double precision\n"
                          "language plpgsql immutable strict as $$\n"
                          "declare\n"
                          "  c text := regexp_replace(normalize(t, NFKC), '[ \\t\\n\\r]', '', 'g');\n"
                          "begin\n"
                          "  if c !~* '%1' then\n"
                          "    return null;\n"
                          "  end if;\n"
                          "  return regexp_replace(c, '(%2)$', '', 'i')::double precision;\n"
                          "exception when numeric_value_out_of_range then\n"
                          "  return null;\n"
                          "end $$")
        .arg(PatternOfRule(), Units().join(QLatin1Char('|')));
}

void DeliveryVolume::Install(const Connection &conn) {
    conn.addFunction("VolumeValue", 1, sqliteVolumeValue, PostgresFunction());
}
