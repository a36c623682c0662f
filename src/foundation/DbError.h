#pragma once

#include <QString>

#include <stdexcept>

// A failed data store operation: a number, a description for the person at
// the screen and, where the program acts on it, what kind of failure it was.
// The numbers are SQLite's primary result codes; a database server's errors
// are given the number of the same kind of failure (SqliteCode below).
class DbError : public std::runtime_error {
public:
    // The failures that callers tell apart, whichever store gave them.
    enum class Kind {
        Other,
        UniqueKey,      // a unique index refused a second row with the same key
        Busy,           // another program held a lock longer than the program waits
        ConnectionLost, // the connection to the database server broke
        // The connection to the server broke after the commit had been sent:
        // the unit may or may not be stored.
        OutcomeUnknown,
        // The store file is no longer the one the program wrote (overwritten,
        // cut short, replaced or deleted by something else): nothing of this
        // unit was stored, and nothing more is written to the file.
        StoreAltered,
        // As StoreAltered, found right after the unit was committed into the
        // file: its writes are in a file that is not whole.
        AlteredAtCommit,
    };

    // An SQLite error (or the program's own, number 0); the kind follows from the codes.
    DbError(int number, const QString &description, int extendedNumber = 0);
    DbError(Kind kind, int number, const QString &description, int extendedNumber = 0,
            const QString &sqlState = QString());
    int number() const { return number_; }
    // The driver's finer code, where it has one (SQLite's extended result code).
    int extendedNumber() const { return extended_; }
    const QString &description() const { return description_; }
    Kind kind() const { return kind_; }
    // A unique index refused the row: another program stored the same key first.
    bool isUniqueRefusal() const { return kind_ == Kind::UniqueKey; }
    bool isConnectionLost() const { return kind_ == Kind::ConnectionLost; }
    bool isOutcomeUnknown() const { return kind_ == Kind::OutcomeUnknown; }
    bool isStoreAltered() const { return kind_ == Kind::StoreAltered || kind_ == Kind::AlteredAtCommit; }
    // The database server's five-character error code; empty for SQLite.
    const QString &sqlState() const { return sqlState_; }

private:
    int number_;
    int extended_;
    Kind kind_;
    QString description_;
    QString sqlState_;
};

// SQLite's primary result codes that the program tells apart.
namespace SqliteCode {
constexpr int Error = 1;
constexpr int Perm = 3;
constexpr int Busy = 5;
constexpr int Locked = 6;
constexpr int ReadOnly = 8;
constexpr int IoErr = 10;
constexpr int Corrupt = 11;
constexpr int Full = 13;
constexpr int CantOpen = 14;
constexpr int Constraint = 19;
constexpr int ConstraintUnique = 2067;     // extended: a unique index refused a second row
constexpr int ConstraintPrimaryKey = 1555; // extended: a primary key refused a second row
constexpr int NotADb = 26;
} // namespace SqliteCode
