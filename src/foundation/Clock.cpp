/*
 * Gives the system time until `setFixed` stores a valid one, which `today()` follows too.
 */
#include "foundation/Clock.h"

namespace {
QDateTime fixedTime;
}

QDateTime Clock::now() {
    return fixedTime.isValid() ? fixedTime : QDateTime::currentDateTime();
}

QDate Clock::today() {
    return now().date();
}

void Clock::setFixed(const QDateTime &when) {
    fixedTime = when;
}
