/*
 * Decides whether a user holds a right on a function by reading one column of the UserAcc row and
 * testing it against the number 1.
 */
#include "rights/UserRights.h"

namespace UserRights {

bool IsFlagSet(const QVariant &value) {
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return false; // a true/false value is -1 or 0, never 1
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // Text is compared as a number, so " 1 " and "1.0" grant while "" and "yes" fail the
        // conversion.
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok && d == 1.0;
    }
    default: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok && d == 1.0;
    }
    }
}

bool CheckRight(const Connection &conn, const UserSession &user, const QString &funCode,
                const QString &rightColumn) {
    const RecordSet rs = conn.open(QStringLiteral("select * from UserAcc where UserId = ? and FunCode = ?"),
                                   {user.userId, funCode});
    // Without a row for the user and function the answer is no.
    return rs.recordCount() > 0 && IsFlagSet(rs.value(rightColumn));
}

} // namespace UserRights
