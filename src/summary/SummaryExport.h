#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Writing a table (the delivery summary's grid) to a file a spreadsheet
// program opens: CSV or XLSX.
namespace SummaryExport {

// A header row, then rows whose cells are texts (QString) or numbers
// (qlonglong or double); a number is written as a number.
struct Table {
    QString title;     // the document's title (XLSX)
    QString sheetName; // at most 31 characters, none of []:*?/\ (XLSX)
    QStringList headers;
    QList<QVariantList> rows;
};

// A number as written into CSV: at most three decimals, no trailing zeros.
QString NumberText(double value);

// A text cell of CSV: a text that starts with =, +, -, @, a tab or a
// carriage return gets a leading apostrophe, so that a spreadsheet never
// takes it for a formula; a cell holding a comma, a quote or a line break
// is quoted, its quotes doubled.
QString CsvCell(const QString &text);

// The CSV file's bytes: UTF-8 with a byte-order mark (spreadsheet programs
// then read the Chinese texts), cells separated by commas, lines by CR LF.
QByteArray CsvBytes(const Table &table);

// Write the file whole or not at all (an existing file stays as it was when
// writing fails). False with the reason, in Chinese, when it cannot be written.
bool WriteCsv(const Table &table, const QString &file, QString *reason);
bool WriteXlsx(const Table &table, const QString &file, QString *reason);

} // namespace SummaryExport
