/*
 * Turns stored flag text into a RightFlag and back, so that text which is neither 0 nor 1 survives
 * the round trip unchanged.
 */
#include "rights/FunctionRight.h"

#include "rights/UserRights.h"

RightFlag RightFlag::fromStored(const QString &text) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (ok && (number == 0.0 || number == 1.0))
        return RightFlag(number == 1.0);
    RightFlag foreign;
    foreign.granted_ = UserRights::IsFlagSet(text);
    foreign.foreign_ = text;
    return foreign;
}

QString RightFlag::text() const {
    if (foreign_)
        return *foreign_;
    return granted_ ? QStringLiteral("1") : QStringLiteral("0");
}

bool RightFlag::flip() {
    if (foreign_)
        return false;
    granted_ = !granted_;
    return true;
}

bool FunctionRight::shown() const {
    for (const RightFlag &f : flags)
        if (f.granted())
            return true;
    return false;
}
