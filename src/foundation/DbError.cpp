/*
 * Turns a failure's codes into the kind that callers act on: the short constructor classifies
 * SQLite's codes, preferring the extended one when it is not 0, and hands over to the full
 * constructor.
 */
#include "foundation/DbError.h"

namespace {

DbError::Kind kindOfSqliteCodes(int extended) {
    switch (extended) {
    case SqliteCode::ConstraintUnique:
    case SqliteCode::ConstraintPrimaryKey:
        return DbError::Kind::UniqueKey;
    default:
        break;
    }
    // The low byte of an extended code is its primary code: 261 & 0xff is 5, Busy.
    switch (extended & 0xff) {
    case SqliteCode::Busy:
    case SqliteCode::Locked:
        return DbError::Kind::Busy;
    default:
        return DbError::Kind::Other;
    }
}

} // namespace

DbError::DbError(int number, const QString &description, int extendedNumber)
    : DbError(kindOfSqliteCodes(extendedNumber ? extendedNumber : number), number, description,
              extendedNumber) {}

DbError::DbError(Kind kind, int number, const QString &description, int extendedNumber,
                 const QString &sqlState)
    : std::runtime_error(description.toStdString()), number_(number), extended_(extendedNumber), kind_(kind),
      description_(description), sqlState_(sqlState) {}
