/*
 * Turns a table into CSV or XLSX bytes and puts them at the given path. CSV is assembled in
 * memory; XLSX is built by libxlsxwriter in a temporary folder and read back. Both end in
 * saveBytes, the one place that writes to the target, so a failure while building leaves an
 * existing file alone. The stored type of a cell decides whether it is written as a number or as
 * text. Callers must pass a valid reason pointer, since a failure writes through it.
 */
#include "summary/SummaryExport.h"

#include "foundation/AppHome.h"
#include "foundation/SafeFile.h"
#include "store/DeliveryVolume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>

namespace {

// Why a file cannot be written, before trying; empty text when it may be.
QString targetProblem(const QString &file) {
    if (file.trimmed().isEmpty())
        return QStringLiteral("没有给出文件名。");
    const QFileInfo info(file);
    if (info.isDir())
        return QStringLiteral("这是一个文件夹，不是文件。");
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(info.absolutePath()));
    if (!folder.isDir())
        return QStringLiteral("“%1”不是文件夹。").arg(QDir::toNativeSeparators(info.absolutePath()));
    if (info.exists() && AppHome::isReadOnlyFile(file))
        return QStringLiteral("文件是只读的。");
    return {};
}

QString failure(const QString &file, const QString &why) {
    return QStringLiteral("无法写入文件：%1\n%2").arg(QDir::toNativeSeparators(file), why);
}

// Writes the bytes in place of the file, whole or not at all.
bool saveBytes(const QByteArray &bytes, const QString &file, QString *reason) {
    const QString problem = targetProblem(file);
    if (!problem.isEmpty()) {
        *reason = failure(file, problem);
        return false;
    }
    QString why;
    // The ending of the message depends on whether a file stands there after the failed replace,
    // and it relies on replace() leaving an old file intact.
    if (SafeFile::replace(file, bytes, &why))
        return true;
    *reason = failure(file, why + (QFileInfo::exists(file) ? QStringLiteral("，原来的文件没有改动。")
                                                           : QStringLiteral("，没有写出文件。")));
    return false;
}

// Goes by the stored type, so an order number held as the text "0012" stays text and keeps its
// zeros. Types outside the list, bool included, count as text.
bool isNumber(const QVariant &cell) {
    switch (cell.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// XLSX keeps at most 32767 characters in a cell.
QByteArray cellUtf8(const QString &text) {
    // Counted in UTF-16 units, as QString does. libxlsxwriter returns an error for a longer
    // string, and that would fail the whole export.
    constexpr qsizetype limit = 32767;
    if (text.size() <= limit)
        return text.toUtf8();
    // If a surrogate pair straddles the cut, with its first half at index 32766, end drops to
    // 32766 and the character goes as a whole; half a pair has no UTF-8 form.
    qsizetype end = limit;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end).toUtf8();
}

} // namespace

QString SummaryExport::NumberText(double value) {
    return DeliveryVolume::Text(value);
}

QString SummaryExport::CsvCell(const QString &text) {
    QString cell = text;
    // The apostrophe is added before quoting is decided, so it lands inside the quotes: =A1,B1
    // becomes "'=A1,B1".
    if (!cell.isEmpty()) {
        const QChar first = cell.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            cell.prepend(QLatin1Char('\''));
    }
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
        cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added; the other way round the outer
        // pair would be doubled too.
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QByteArray SummaryExport::CsvBytes(const Table &table) {
    const auto line = [](const QStringList &cells) {
        return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QString text;
    QStringList cells;
    for (const QString &h : table.headers)
        cells << CsvCell(h);
    text += line(cells);
    for (const QVariantList &row : table.rows) {
        cells.clear();
        // Numbers bypass CsvCell, so the number -5 is written bare while the text "-5" gets an
        // apostrophe. Whole numbers pass through double, which is exact up to 2^53.
        for (const QVariant &cell : row)
            cells << (isNumber(cell) ? NumberText(cell.toDouble()) : CsvCell(cell.toString()));
        text += line(cells);
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool SummaryExport::WriteCsv(const Table &table, const QString &file, QString *reason) {
    return saveBytes(CsvBytes(table), file, reason);
}

bool SummaryExport::WriteXlsx(const Table &table, const QString &file, QString *reason) {
    const QString problem = targetProblem(file);
    if (!problem.isEmpty()) {
        *reason = failure(file, problem);
        return false;
    }
    // The library writes a file of its own; it is made aside and then put in
    // place whole, as a CSV file is.
    QTemporaryDir aside;
    if (!aside.isValid()) {
        *reason = failure(file, QStringLiteral("无法建立临时文件夹：%1").arg(aside.errorString()));
        return false;
    }
    const QString made = aside.filePath(QStringLiteral("summary.xlsx"));
    const QByteArray madeName = QFile::encodeName(made);
    lxw_workbook *book = workbook_new(madeName.constData());
    if (!book) {
        *reason = failure(file, QStringLiteral("无法建立 Excel 文件。"));
        return false;
    }
    const QByteArray title = table.title.toUtf8();
    lxw_doc_properties properties = {};
    properties.title = const_cast<char *>(title.constData());
    workbook_set_properties(book, &properties);
    // An empty name is passed on as null, which makes the library pick its default sheet name.
    const QByteArray sheetName = table.sheetName.left(31).toUtf8();
    lxw_worksheet *sheet =
        workbook_add_worksheet(book, sheetName.isEmpty() ? nullptr : sheetName.constData());
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    format_set_align(bold, LXW_ALIGN_CENTER);

    // A refused sheet name gives a null sheet. There is no early return: the loops are skipped and
    // the workbook still reaches workbook_close, which has to free it.
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_PARAMETER_VALIDATION;
    // Keeps the first error; later calls still run but cannot overwrite it.
    const auto keep = [&error](lxw_error e) {
        if (error == LXW_NO_ERROR)
            error = e;
    };
    for (int c = 0; sheet && c < table.headers.size(); ++c) {
        keep(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                                    cellUtf8(table.headers[c]).constData(), bold));
        // Texts wide enough for a company and site name, numbers narrower.
        const bool numbers = !table.rows.isEmpty() && isNumber(table.rows.front().value(c));
        keep(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                  numbers ? 14 : 28, nullptr));
    }
    for (int r = 0; sheet && r < table.rows.size(); ++r) {
        const QVariantList &row = table.rows[r];
        const auto at = static_cast<lxw_row_t>(r + 1);
        for (int c = 0; c < row.size(); ++c) {
            const QVariant &cell = row[c];
            if (isNumber(cell))
                keep(worksheet_write_number(sheet, at, static_cast<lxw_col_t>(c), cell.toDouble(), nullptr));
            else if (!cell.toString().isEmpty()) // a string cell holds text, never a formula
                keep(worksheet_write_string(sheet, at, static_cast<lxw_col_t>(c),
                                            cellUtf8(cell.toString()).constData(), nullptr));
        }
    }
    // The file is put together here, so errors from this call count too, and book, sheet and bold
    // must not be used afterwards.
    const lxw_error closed = workbook_close(book); // frees the workbook in any case
    keep(closed);
    if (error != LXW_NO_ERROR) {
        *reason = failure(
            file,
            QStringLiteral("生成 Excel 文件时出错（%1）。").arg(QString::fromUtf8(lxw_strerror(error))));
        return false;
    }
    // Declared after aside and so destroyed before it: the file is closed by the time the folder
    // is deleted, which Windows requires.
    QFile result(made);
    if (!result.open(QIODevice::ReadOnly)) {
        *reason = failure(file, result.errorString());
        return false;
    }
    return saveBytes(result.readAll(), file, reason);
}
