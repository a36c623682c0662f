#pragma once

#include <QDate>
#include <QDateTime>

// Today's date and the current time. Tests fix the clock; the program reads it.
namespace Clock {
QDateTime now();
QDate today();
void setFixed(const QDateTime &when); // an invalid value returns to the system clock
} // namespace Clock
