#pragma once

#include <QString>
#include <QVariant>

// Stored passwords are salted slow hashes (libsodium's standard string form).
// A stored value in any other form is an older scrambled value, compared the
// old way and replaced by a hash when it matches.
namespace Passwords {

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
