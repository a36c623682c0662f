#pragma once

#include <QString>
#include <QVariant>

// Stored passwords are salted slow hashes (libsodium's standard string form).
// A stored value in any other form is an older scrambled value, compared the
// old way and replaced by a hash when it matches.
namespace Passwords {

// The seed that older stores scrambled every password with.
constexpr qint16 ScrambleSeed = 2718;

// The password scrambler of older stores: each character's code XOR the low
// seven bits of a byte drawn from a generator reset from -seed. Empty text
// gives "1"; a code that gives no character gives "0".
QString Scramble(const QString &text, qint16 seed);

enum class Match {
    No,
    Yes,       // matched a hash
    YesLegacy, // matched an older scrambled value, which should now be replaced
};

// The hash to store for a password; throws DbError(0, ...) if the machine
// lacks the memory to compute it.
QString hash(const QString &password);
bool isHash(const QString &stored);
// Compares a typed password with a stored value; a null value never matches.
Match check(const QVariant &stored, const QString &typed);

} // namespace Passwords
