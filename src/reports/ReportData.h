#pragma once

#include "reports/ReportTemplate.h"

#include <QStringList>
#include <QVector>

#include <optional>

class Connection;

// The rows a template prints: its columns' fields of its source table, as
// text (null as empty text), in the order the rows were copied.
struct ReportData {
    QVector<QStringList> rows;

    // Reads the template's rows from the store. Without a value: why not, in
    // Chinese (a table or field the store does not have, a store error).
    static std::optional<ReportData> read(const Connection &store, const ReportTemplate &t, QString *reason);
};
