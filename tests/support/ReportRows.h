#pragma once

#include "TestHome.h"
#include "reports/ReportStore.h"
#include "store/DataStore.h"

#include <QList>
#include <QStringList>

// The report store's copy of a table, in the order it was written, each row
// in the table's columns ("<null>" for null).
inline QList<QStringList> reportRows(const QString &table) {
    QList<QStringList> rows;
    const QStringList columns = ReportStore::Columns(table);
    for (RecordSet rs = testReports().open(QStringLiteral("select * from %1 order by rowid").arg(table));
         !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (const QString &c : columns)
            row << (rs.value(c).isNull() ? QStringLiteral("<null>") : rs.value(c).toString());
        rows << row;
    }
    return rows;
}
