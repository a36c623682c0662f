#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class Connection;

// The volume of a delivery ticket: its 立方米(M3) box is free text, and a
// text counts as a volume only when it reads as a number.
//
// The rule: full-width forms are read as their plain forms (Unicode NFKC:
// "１２．５" is 12.5, "m³" and "㎥" are m3); blanks, tabs and line breaks
// anywhere are ignored, as in the print offsets; the rest must be a plain
// decimal number (digits, a point, digits: "12", "12.5", ".5"; no sign, no
// exponent), followed by nothing or by one unit (Units(), without regard to
// case). Anything else ("", "半车", "8/9", "约12", "1e3", and a negative
// volume such as "-5") is no volume: such tickets are counted apart, never
// summed as 0.
//
// Statements use the rule as the SQL function VolumeValue(text): the volume,
// or null when the text is none. On SQLite it is registered on the
// connection; a PostgreSQL database keeps it as a function of its own
// (PostgresFunction), created when it lacks it and replaced when it holds
// another definition (an older rule). Install does either.
namespace DeliveryVolume {

// An exact decimal number: the volumes of a pour added up as they were
// typed, however many digits they have.
class Decimal {
public:
    Decimal() = default; // 0
    // A plain decimal number (digits, a point, digits; at least one digit;
    // no sign), or none.
    static std::optional<Decimal> FromPlain(QStringView plain);
    // A number as exact() writes it ("-" before it allowed), or none.
    static std::optional<Decimal> FromText(QStringView text);

    Decimal &operator+=(const Decimal &other);
    Decimal &operator-=(const Decimal &other);
    bool operator==(const Decimal &other) const = default;
    bool isNegative() const { return negative_; }

    // Exactly, without trailing zeros: "12.5", "0", "-3", "99999999999999999999999".
    QString exact() const;
    // Rounded to at most three decimals (half away from zero) and without
    // trailing zeros: how a running total is written ("36", "12.5").
    QString text() const;

private:
    static int compareMagnitudes(const Decimal &a, const Decimal &b);
    void addMagnitude(const Decimal &other);
    void subtractMagnitude(const Decimal &other); // |this| >= |other|
    void normalise();

    bool negative_ = false;
    QByteArray whole_;    // digits before the point, no leading zeros ("" for 0)
    QByteArray fraction_; // digits after it, no trailing zeros
};

// The volume a text stands for, or none.
std::optional<double> Value(const QString &text);
// The same exactly.
std::optional<Decimal> Exact(const QString &text);
// The exact volume of a stored cell: a text by the rule, a number stored as
// a number (by another program) as that number unless it is negative.
std::optional<Decimal> ExactOfStored(const QVariant &cell);
// The same for UTF-8 bytes (what the store holds); plain ASCII is read without normalising.
std::optional<double> ValueOfUtf8(const char *bytes, qsizetype size);

// A volume as it is shown, exported and written as a running total: at most
// three decimals, no trailing zeros ("36", "12.5").
QString Text(double volume);

// The units that may follow the number, in lower case.
const QStringList &Units();

// The rule after normalising and removing blanks, as one regular expression
// to match without regard to case (for a database that applies it itself).
QString PatternOfRule();

// The name of the SQL function.
inline QString SqlFunction() {
    return QStringLiteral("VolumeValue");
}

// The statement that creates VolumeValue in a PostgreSQL database (13 or
// later, UTF8): the same rule in PL/pgSQL, with normalize(t, NFKC), the blank
// removal and PatternOfRule().
QString PostgresFunction();

// Makes VolumeValue available to the statements of the connection. Throws DbError.
void Install(const Connection &conn);

} // namespace DeliveryVolume
