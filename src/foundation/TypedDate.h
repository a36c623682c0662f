#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace TypedDate {

// A date typed into a date box: eight digits as yyyymmdd, or year, month
// and day with "-", "/" or "." between them ("2026-12-05", "2026/12/5").
// None when the text is no such date (20261232, 202612, 2026-13-01).
std::optional<QDate> read(const QString &text);

} // namespace TypedDate
