#pragma once

#include <QString>

class Connection;

// The dispatch board's two settings of the plant, kept in the store (ComSet,
// the row "board": CSN the minutes, CTel the load) so that every PC of a
// server marks alike: how long a site may wait for its next truck before it
// is marked 超时, and what one truck carries, which the remaining volume of
// an order fits into when its next truck is its last (末车).
namespace BoardSettings {

constexpr int DefaultLateMinutes = 40;
constexpr double DefaultTruckLoad = 12; // m³, the usual mixer truck
constexpr int MostLateMinutes = 24 * 60;
constexpr double MostTruckLoad = 100;

struct Values {
    int lateMinutes = DefaultLateMinutes;
    double truckLoad = DefaultTruckLoad;
    bool operator==(const Values &) const = default;
};

// The stored values; each one that is missing or no value it could be is
// its default. Throws DbError.
Values Read(const Connection &conn);
// Stores both, creating the row on the first save. Throws DbError.
void Save(const Connection &conn, const Values &values);

enum class Problem {
    None,
    MinutesNotANumber, // not a whole number of minutes
    MinutesOutOfRange, // not 1 .. MostLateMinutes
    LoadNotANumber,    // not a volume by the volume rule
    LoadOutOfRange,    // not above 0 and at most MostTruckLoad
};
struct Checked {
    Problem problem = Problem::None;
    Values values; // when there is no problem
};
// The values as typed: the minutes a whole number ("40", full-width digits,
// "40分钟"), the load a volume by the volume rule ("12", "12方", "８．５").
Checked Check(const QString &minutesText, const QString &loadText);

// How the values are shown in the boxes: "40", "12", "8.5".
QString MinutesText(const Values &values);
QString LoadText(const Values &values);

} // namespace BoardSettings
