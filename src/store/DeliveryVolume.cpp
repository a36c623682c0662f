/*
 * Reads a delivered volume from text: a plain decimal number, optionally followed by one of a few
 * units. Text is brought to compatibility form (NFKC), blanks are dropped, the leading number is
 * measured and the rest must be a known unit. Value and ValueOfUtf8 give a double, Exact a Decimal
 * that adds and subtracts digit by digit without binary rounding, and Install offers the rule to
 * SQL as VolumeValue. The rule exists three times, in plainNumberOf, asciiValue and the server's
 * pattern, so a change has to reach all of them or the stores will disagree.
 */
#include "store/DeliveryVolume.h"

#include "store/DataStore.h"

#include <sqlite3.h>

#include <algorithm>

#include <charconv>
#include <cmath>

namespace {

// These four are enough after NFKC, which turns the ideographic and the no-break space into a
// plain one. asciiValue and the server function name the same four.
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// ASCII digits only: QChar::isDigit would also take those of other scripts, which the number
// conversions refuse. Full-width digits have become ASCII through NFKC before they get here.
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
    // Digits are counted apart from the length so that a lone point is no number: "12.50方" gives
    // 5, "12." gives 3, ".5" gives 2, "." gives 0.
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

// The plain number a text already normalised stands for by the rule, or
// empty text when it stands for none.
QString plainNumberOf(const QString &text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (!isBlank(c))
            s.append(c);
    }
    const qsizetype length = plainNumberLength(s);
    if (length == 0)
        return {};
    // The whole remainder must be a unit: "7.5 M3" has become "7.5M3", length 3, remainder "m3",
    // and yields "7.5"; "7.5t" yields nothing. Blanks inside the number are gone as well, so "1
    // 2.5" reads as 12.5.
    const QString unit = QStringView(s).mid(length).toString().toLower();
    if (!unit.isEmpty() && !DeliveryVolume::Units().contains(unit))
        return {};
    s.truncate(length);
    return s;
}

// NFKC makes "m³" and "㎥" into "m3". It leaves ASCII unchanged, so such text skips the work.
QString normalisedForRule(const QString &text) {
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    return ascii ? text : text.normalized(QString::NormalizationForm_KC);
}

// The rule on a text already normalised.
std::optional<double> valueOfNormalised(const QString &text) {
    const QString plain = plainNumberOf(text);
    if (plain.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The rule on plain ASCII without a copy on the heap: what the store holds
// nearly always, read a million times by a summary of ten years.
std::optional<double> asciiValue(const char *bytes, qsizetype size, bool *tooLong) {
    constexpr qsizetype room = 128;
    char compact[room];
    // The characters are kept twice: plainNumberLength reads UTF-16, from_chars reads bytes.
    char16_t wide[room];
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        // Only characters that are not blank count towards the room. The flag sets "does not fit"
        // apart from "no volume": the caller then takes the slower way, which has no limit.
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
    // from_chars ignores the locale, and the fixed format takes no exponent. It must use up
    // exactly the measured length.
    const auto [end, error] = std::from_chars(compact, compact + length, value, std::chars_format::fixed);
    if (error != std::errc() || end != compact + length || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// VolumeValue for SQLite, registered with one argument, so args[0] exists. Anything that is
// neither number nor text, such as null or a blob, gives null.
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
        // The text is fetched before its byte count: SQLite may convert the value here, and the
        // count below is then that of the UTF-8 form.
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

// Three decimals at most, without trailing zeros: 7.5 goes through "7.500" to "7.5", and 10
// through "10.000" and "10." to "10", where the point keeps the zero of the ten from being cut.
QString DeliveryVolume::Text(double volume) {
    const double rounded = std::round(volume * 1000) / 1000;
    // -0.0004 rounds to minus zero, which would print as "-0.000"; the comparison replaces it with
    // plain zero.
    QString text = QString::number(rounded == 0 ? 0.0 : rounded, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Entries have to be in lower case, as plainNumberOf lowers the text before it looks here. They
// also go unescaped into the server's pattern, so one with a regular expression character would
// change the pattern.
const QStringList &DeliveryVolume::Units() {
    static const QStringList units{QStringLiteral("方"), QStringLiteral("立方"), QStringLiteral("立方米"),
                                   QStringLiteral("m3")};
    return units;
}

// The two branches demand at least one digit: "12", "12." and "12.5" match the first, ".5" the
// second, "." neither.
QString DeliveryVolume::PatternOfRule() {
    return QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)(%1)?$").arg(Units().join(QLatin1Char('|')));
}

std::optional<double> DeliveryVolume::Value(const QString &text) {
    return valueOfNormalised(normalisedForRule(text));
}

std::optional<DeliveryVolume::Decimal> DeliveryVolume::Exact(const QString &text) {
    return Decimal::FromPlain(plainNumberOf(normalisedForRule(text)));
}

std::optional<DeliveryVolume::Decimal> DeliveryVolume::ExactOfStored(const QVariant &cell) {
    switch (cell.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = cell.toDouble();
        // Written as a negation so that NaN, which fails every comparison, is refused too.
        if (!(number >= 0) || !std::isfinite(number))
            return std::nullopt;
        // Nine decimals cut off the binary noise of a double: 0.30000000000000004 becomes
        // "0.300000000" and then exactly 0.3.
        return Decimal::FromPlain(QString::number(number, 'f', 9));
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Decimal::FromText(cell.toString());
    default:
        return cell.isNull() ? std::nullopt : Exact(cell.toString());
    }
}

// Takes a plain number only when it fills the whole text, without blanks or unit: "12.50" becomes
// the digits "12" and "5". Empty text is refused, which is how Exact passes on that there was no
// volume.
std::optional<DeliveryVolume::Decimal> DeliveryVolume::Decimal::FromPlain(QStringView plain) {
    if (plain.isEmpty() || plainNumberLength(plain) != plain.size())
        return std::nullopt;
    Decimal d;
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    d.whole_ = (point < 0 ? plain : plain.left(point)).toLatin1();
    if (point >= 0)
        d.fraction_ = plain.mid(point + 1).toLatin1();
    d.normalise();
    return d;
}

std::optional<DeliveryVolume::Decimal> DeliveryVolume::Decimal::FromText(QStringView text) {
    const bool negative = text.startsWith(QLatin1Char('-'));
    std::optional<Decimal> d = FromPlain(negative ? text.mid(1) : text);
    if (d && negative) {
        d->negative_ = true;
        // Again, now that the sign is set: FromPlain normalised before it, and "-0.0" must end up
        // as unsigned zero.
        d->normalise();
    }
    return d;
}

// Keeps one form for each value: no leading zeros in the whole part, no trailing ones in the
// fraction, and zero as two empty strings without a sign. "007.50" becomes "7" and "5".
// compareMagnitudes and exact() depend on this.
void DeliveryVolume::Decimal::normalise() {
    qsizetype lead = 0;
    while (lead < whole_.size() && whole_[lead] == '0')
        ++lead;
    whole_.remove(0, lead);
    while (fraction_.endsWith('0'))
        fraction_.chop(1);
    if (whole_.isEmpty() && fraction_.isEmpty())
        negative_ = false;
}

int DeliveryVolume::Decimal::compareMagnitudes(const Decimal &a, const Decimal &b) {
    // Without leading zeros the longer whole part is the larger number: "10" beats "9". At equal
    // length the byte order is the numeric order.
    if (a.whole_.size() != b.whole_.size())
        return a.whole_.size() < b.whole_.size() ? -1 : 1;
    if (const int c = a.whole_.compare(b.whole_); c != 0)
        return c < 0 ? -1 : 1;
    const qsizetype n = std::max(a.fraction_.size(), b.fraction_.size());
    for (qsizetype i = 0; i < n; ++i) {
        // A fraction that has ended counts as zeros, so 0.5 against 0.45 is decided at the first
        // digit.
        const char x = i < a.fraction_.size() ? a.fraction_[i] : '0';
        const char y = i < b.fraction_.size() ? b.fraction_[i] : '0';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

namespace {

// Both numbers' digits on one scale: the whole parts padded to one length,
// the fractions to another.
void align(QByteArray &aWhole, QByteArray &aFraction, QByteArray &bWhole, QByteArray &bFraction) {
    // One place more than the longer whole part needs, to take the last carry. 99.5 + 0.7 is added
    // as 0995 + 0007 = 1002, which splits into "100" and "2".
    const qsizetype whole = std::max(aWhole.size(), bWhole.size()) + 1;
    const qsizetype fraction = std::max(aFraction.size(), bFraction.size());
    aWhole.prepend(QByteArray(whole - aWhole.size(), '0'));
    bWhole.prepend(QByteArray(whole - bWhole.size(), '0'));
    aFraction.append(QByteArray(fraction - aFraction.size(), '0'));
    bFraction.append(QByteArray(fraction - bFraction.size(), '0'));
}

} // namespace

void DeliveryVolume::Decimal::addMagnitude(const Decimal &other) {
    QByteArray w = whole_, f = fraction_, ow = other.whole_, of = other.fraction_;
    align(w, f, ow, of);
    QByteArray digits = w + f;
    const QByteArray others = ow + of;
    int carry = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const int sum = (digits[i] - '0') + (others[i] - '0') + carry;
        digits[i] = static_cast<char>('0' + sum % 10);
        carry = sum / 10;
    }
    whole_ = digits.left(w.size());
    fraction_ = digits.mid(w.size());
    normalise();
}

// Needs a magnitude at least as large as the other's; otherwise a borrow would be left over at the
// front and lost. 10 - 0.25 runs as 01000 - 00025 = 00975 and is normalised to 9.75. The sign is
// the caller's matter.
void DeliveryVolume::Decimal::subtractMagnitude(const Decimal &other) {
    QByteArray w = whole_, f = fraction_, ow = other.whole_, of = other.fraction_;
    align(w, f, ow, of);
    QByteArray digits = w + f;
    const QByteArray others = ow + of;
    int borrow = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int difference = (digits[i] - '0') - (others[i] - '0') - borrow;
        borrow = difference < 0 ? 1 : 0;
        digits[i] = static_cast<char>('0' + difference + 10 * borrow);
    }
    whole_ = digits.left(w.size());
    fraction_ = digits.mid(w.size());
    normalise();
}

// Equal signs add the digits. Otherwise the smaller magnitude is taken from the larger, whose sign
// stays: for 2.5 + -4, the copy of -4 loses 2.5 and gives -1.5.
DeliveryVolume::Decimal &DeliveryVolume::Decimal::operator+=(const Decimal &other) {
    if (negative_ == other.negative_) {
        addMagnitude(other);
    } else if (compareMagnitudes(*this, other) >= 0) {
        subtractMagnitude(other);
    } else {
        Decimal larger = other;
        larger.subtractMagnitude(*this);
        *this = larger;
    }
    normalise();
    return *this;
}

DeliveryVolume::Decimal &DeliveryVolume::Decimal::operator-=(const Decimal &other) {
    Decimal negated = other;
    negated.negative_ = !other.negative_;
    // Takes the sign off a negated zero again, which would otherwise count as negative in the
    // addition.
    negated.normalise();
    return *this += negated;
}

QString DeliveryVolume::Decimal::exact() const {
    QString text = QString::fromLatin1(whole_.isEmpty() ? QByteArray("0") : whole_);
    if (!fraction_.isEmpty())
        text += QLatin1Char('.') + QString::fromLatin1(fraction_);
    return negative_ ? QLatin1Char('-') + text : text;
}

// Rounds half away from zero on the digits themselves: 1.2345 gives "1.235" and -1.2345 gives
// "-1.235", because addMagnitude leaves the sign alone.
QString DeliveryVolume::Decimal::text() const {
    constexpr int decimals = 3;
    if (fraction_.size() <= decimals)
        return exact();
    Decimal rounded = *this;
    rounded.fraction_.truncate(decimals);
    if (fraction_[decimals] >= '5') {
        Decimal step;
        // The step is 0.001, and its carry may run into the whole part: 1.9995 is cut to 1.999 and
        // becomes 2.
        step.fraction_ = QByteArray(decimals - 1, '0') + '1';
        rounded.addMagnitude(step);
    }
    rounded.normalise();
    return rounded.exact();
}

// Pure ASCII takes the way without heap copies; other bytes are decoded and normalised first. A
// null pointer gives no value.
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

// The same rule in the server's language, built from the same units. "!~*" ignores case as toLower
// does, the unit is cut off before the cast, and a number too large for a double gives null, as
// the finite check does on the other side. "strict" answers null for null without running the
// body.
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

// Has to run before a statement on this connection uses VolumeValue. Repeating it does nothing,
// since addFunction skips a name it already has with that argument count.
void DeliveryVolume::Install(const Connection &conn) {
    conn.addFunction("VolumeValue", 1, sqliteVolumeValue, PostgresFunction());
}
