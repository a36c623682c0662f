#pragma once

#include <QList>
#include <QString>

#include <optional>

// A report template: a text file (extension .rpt) that a person can read and
// change in a text editor. The format is described in docs/report-templates.md.
struct ReportTemplate {
    enum class Align { Left, Center, Right };
    struct Column {
        QString field;    // column of the source table
        QString caption;  // printed above the column
        double width = 0; // millimetres
        Align align = Align::Left;
    };

    QString title;
    QString source; // table of the report store
    // The paper in millimetres, portrait; landscape turns it.
    double paperWidth = 210;
    double paperHeight = 297;
    bool landscape = false;
    double marginTop = 15;
    double marginBottom = 15;
    double marginLeft = 15;
    double marginRight = 15;
    QString fontFamily = QStringLiteral("宋体");
    double fontSize = 10.5;    // points
    double titleFontSize = 16; // points
    bool footer = true;        // "第 N 页 共 M 页" and the print time on every page
    bool rowCount = false;     // "共 N 条记录" after the last row
    QList<Column> columns;

    // The page as it is turned, in millimetres.
    double pageWidth() const { return landscape ? paperHeight : paperWidth; }
    double pageHeight() const { return landscape ? paperWidth : paperHeight; }
    double tableWidth() const;

    // Reads a template file. Without a value: why it is no usable template, in
    // Chinese, for the message "打开文件：…".
    static std::optional<ReportTemplate> read(const QString &file, QString *reason);
    static std::optional<ReportTemplate> parse(const QByteArray &bytes, QString *reason);
};
