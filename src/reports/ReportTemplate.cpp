/*
 * Turns the bytes of a template file into a checked ReportTemplate, or into a Chinese sentence
 * saying why that is not possible. read() deals with the file itself and hands its bytes to
 * parse(), which decodes them, unifies the line ends and runs a Parser over the text. The Parser
 * takes the lines one by one, keeps the columns aside with their numbers, and at the end sorts
 * them and checks the layout as a whole. The first error ends the work, and no partly filled
 * template is handed out.
 */
#include "reports/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace {

// A template is a small text; anything far larger is something else.
constexpr qint64 maxFileSize = 1024 * 1024;
constexpr int maxColumns = 60;

// Sizes are in millimetres for the upright sheet; turning it is left to pageWidth() and
// pageHeight().
struct Paper {
    const char *name;
    double width;
    double height;
};

const Paper papers[] = {
    {"A3", 297, 420}, {"A4", 210, 297},         {"A5", 148, 210},        {"B4", 250, 353},
    {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

// Texts of files written on Chinese Windows are in its code page.
std::optional<QString> decode(const QByteArray &bytes) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.mid(3);
    // UTF-8 is tried first because its rules are strict: GB18030 text seldom passes as UTF-8,
    // while UTF-8 text may well decode as GB18030 into wrong characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    // GB18030 is not one of Qt's built-in encodings, so the decoder may be unavailable; a file
    // that is not UTF-8 is then refused.
    if (gb.isValid()) {
        text = gb(data);
        if (!gb.hasError())
            return text;
    }
    return std::nullopt;
}

// ASCII letters, digits and underscores, not starting with a digit, 1 to 64 characters long: the
// first one and up to 63 more.
bool isIdentifier(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

std::optional<double> number(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> yesNo(const QString &text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("yes") || t == QLatin1String("true") || t == QLatin1String("1") ||
        t == QStringLiteral("是"))
        return true;
    if (t == QLatin1String("no") || t == QLatin1String("false") || t == QLatin1String("0") ||
        t == QStringLiteral("否"))
        return false;
    return std::nullopt;
}

// No value means that the text is not an alignment. column() relies on this to tell an alignment
// from a width.
std::optional<ReportTemplate::Align> alignment(const QString &text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("left"))
        return ReportTemplate::Align::Left;
    if (t == QLatin1String("center") || t == QLatin1String("centre"))
        return ReportTemplate::Align::Center;
    if (t == QLatin1String("right"))
        return ReportTemplate::Align::Right;
    return std::nullopt;
}

QString mm(double value) {
    return QString::number(value, 'g', 6);
}

// Good for one run() only, as t and columns_ collect what the lines bring. After true the result
// is in t; after false reason holds the message and t may be half filled.
class Parser {
public:
    ReportTemplate t;
    QString reason;

    bool run(const QString &text) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        bool sawReport = false;
        // This pass comes before any line is judged, so a foreign text file gets one general
        // message instead of a complaint about its first line.
        for (const QString &line : lines) {
            const QString l = line.trimmed();
            if (l.compare(QLatin1String("[Report]"), Qt::CaseInsensitive) == 0)
                sawReport = true;
        }
        if (!sawReport)
            return fail(QStringLiteral("这不是本系统的报表格式文件（文件中没有 [Report] 段）。"));

        QString section;
        QList<int> numbers;
        for (int i = 0; i < lines.size(); ++i) {
            lineNo_ = i + 1;
            const QString l = lines.at(i).trimmed();
            // Only a whole line can be a comment; a ; or # further along belongs to the value.
            if (l.isEmpty() || l.startsWith(QLatin1Char(';')) || l.startsWith(QLatin1Char('#')))
                continue;
            if (l.startsWith(QLatin1Char('['))) {
                if (!l.endsWith(QLatin1Char(']')))
                    return failAt(QStringLiteral("段名“%1”缺少“]”。").arg(l));
                section = l.mid(1, l.size() - 2).trimmed().toLower();
                if (section != QLatin1String("report") && section != QLatin1String("columns"))
                    return failAt(QStringLiteral("无法识别的段“%1”，只能是 [Report] 或 [Columns]。").arg(l));
                continue;
            }
            const int eq = l.indexOf(QLatin1Char('='));
            // Covers a line without "=" (-1) and one with nothing before it (0). The split is at
            // the first "=", so a title may contain more of them.
            if (eq <= 0)
                return failAt(QStringLiteral("无法识别的内容“%1”，应为“名称=值”。").arg(l));
            const QString key = l.left(eq).trimmed();
            const QString value = l.mid(eq + 1).trimmed();
            if (section.isEmpty())
                return failAt(QStringLiteral("“%1”不在任何段中。").arg(key));
            if (section == QLatin1String("report")) {
                if (!reportKey(key, value))
                    return false;
            } else if (!column(key, value, numbers)) {
                return false;
            }
        }
        lineNo_ = 0;
        return check();
    }

private:
    int lineNo_ = 0;
    bool haveSource_ = false;
    QList<std::pair<int, ReportTemplate::Column>> columns_;

    bool fail(const QString &text) {
        reason = text;
        return false;
    }
    // The text goes in last, so a "%1" quoted from the file is not taken for a placeholder.
    bool failAt(const QString &text) { return fail(QStringLiteral("第 %1 行：%2").arg(lineNo_).arg(text)); }

    // Both limits are allowed values. On failure *out is not written.
    bool measure(const QString &key, const QString &value, double low, double high, double *out) {
        const std::optional<double> v = number(value);
        if (!v || *v < low || *v > high)
            return failAt(
                QStringLiteral("%1 的值“%2”应为 %3 到 %4 之间的数。").arg(key, value, mm(low), mm(high)));
        *out = *v;
        return true;
    }

    // Names are matched without regard to case. A name given twice is no error: the later value
    // replaces the earlier one. A name left out keeps the default from ReportTemplate.
    bool reportKey(const QString &key, const QString &value) {
        const QString k = key.toLower();
        if (k == QLatin1String("title")) {
            t.title = value;
        } else if (k == QLatin1String("source")) {
            if (!isIdentifier(value))
                return failAt(QStringLiteral("数据表名“%1”无效。").arg(value));
            t.source = value;
            haveSource_ = true;
        } else if (k == QLatin1String("paper")) {
            return paper(value);
        } else if (k == QLatin1String("orientation")) {
            const QString o = value.toLower();
            if (o == QLatin1String("portrait"))
                t.landscape = false;
            else if (o == QLatin1String("landscape"))
                t.landscape = true;
            else
                return failAt(
                    QStringLiteral("纸张方向“%1”无法识别，应为 Portrait 或 Landscape。").arg(value));
        } else if (k == QLatin1String("margintop")) {
            return measure(key, value, 0, 100, &t.marginTop);
        } else if (k == QLatin1String("marginbottom")) {
            return measure(key, value, 0, 100, &t.marginBottom);
        } else if (k == QLatin1String("marginleft")) {
            return measure(key, value, 0, 100, &t.marginLeft);
        } else if (k == QLatin1String("marginright")) {
            return measure(key, value, 0, 100, &t.marginRight);
        } else if (k == QLatin1String("font")) {
            if (value.isEmpty() || value.size() > 64)
                return failAt(QStringLiteral("字体名“%1”无效。").arg(value));
            t.fontFamily = value;
        } else if (k == QLatin1String("fontsize")) {
            return measure(key, value, 4, 72, &t.fontSize);
        } else if (k == QLatin1String("titlefontsize")) {
            return measure(key, value, 4, 72, &t.titleFontSize);
        } else if (k == QLatin1String("footer")) {
            return flag(key, value, &t.footer);
        } else if (k == QLatin1String("rowcount")) {
            return flag(key, value, &t.rowCount);
        } else {
            return failAt(QStringLiteral("[Report] 段中无法识别的名称“%1”。").arg(key));
        }
        return true;
    }

    bool flag(const QString &key, const QString &value, bool *out) {
        const std::optional<bool> v = yesNo(value);
        if (!v)
            return failAt(QStringLiteral("%1 的值“%2”应为 Yes 或 No。").arg(key, value));
        *out = *v;
        return true;
    }

    bool paper(const QString &value) {
        for (const Paper &p : papers) {
            if (value.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
                t.paperWidth = p.width;
                t.paperHeight = p.height;
                return true;
            }
        }
        // Width x height in millimetres, e.g. 241x140.
        static const QRegularExpression custom(QStringLiteral("^([0-9.]+)\\s*[xX×*]\\s*([0-9.]+)$"));
        const QRegularExpressionMatch m = custom.match(value);
        // 0 stands for "no usable number" and falls below the limit of 50, so a text that does not
        // match and a number such as 1.2.3 end in the same message. 241x140 passes with w = 241
        // and h = 140.
        const double w = m.hasMatch() ? number(m.captured(1)).value_or(0) : 0;
        const double h = m.hasMatch() ? number(m.captured(2)).value_or(0) : 0;
        if (w < 50 || h < 50 || w > 2000 || h > 2000)
            return failAt(QStringLiteral("纸张“%1”无法识别，应为 A3、A4、A5、B4、B5、Letter、Legal，"
                                         "或以毫米表示的“宽x高”（50 到 2000 之间）。")
                              .arg(value));
        t.paperWidth = w;
        t.paperHeight = h;
        return true;
    }

    // n=field,caption,width[,align]; the caption may itself hold commas.
    bool column(const QString &key, const QString &value, QList<int> &numbers) {
        // The key only gives the place of the column: gaps are allowed and the lines may come in
        // any order, so 10, 20, 30 works as well as 1, 2, 3.
        bool ok = false;
        const int n = key.toInt(&ok);
        if (!ok || n < 1 || n > 999)
            return failAt(QStringLiteral("[Columns] 段中的列号“%1”应为 1 到 999 之间的整数。").arg(key));
        if (numbers.contains(n))
            return failAt(QStringLiteral("列号 %1 重复。").arg(n));
        numbers << n;
        if (numbers.size() > maxColumns)
            return failAt(QStringLiteral("列太多（最多 %1 列）。").arg(maxColumns));
        QStringList parts = value.split(QLatin1Char(','));
        ReportTemplate::Column c;
        // With four or more parts the last may be an alignment or the width after a caption with
        // commas. "Tickets,Count,25,right" loses "right" and keeps three parts; in "Remark,Name,
        // short,40" the 40 is no alignment, so all four stay.
        if (parts.size() >= 4) {
            if (const std::optional<ReportTemplate::Align> a = alignment(parts.last())) {
                c.align = *a;
                parts.removeLast();
            }
        }
        if (parts.size() < 3)
            return failAt(QStringLiteral("第 %1 列应写为“字段,标题,宽度”或“字段,标题,宽度,对齐”。").arg(n));
        // Field and width are taken from the two ends, and what remains is the caption with its
        // commas put back: "Remark,Name, short,40" gives the caption "Name, short".
        c.field = parts.takeFirst().trimmed();
        const QString width = parts.takeLast().trimmed();
        c.caption = parts.join(QLatin1Char(',')).trimmed();
        if (!isIdentifier(c.field))
            return failAt(QStringLiteral("第 %1 列的字段名“%2”无效。").arg(n).arg(c.field));
        const std::optional<double> w = number(width);
        if (!w || *w < 2 || *w > 2000)
            return failAt(
                QStringLiteral("第 %1 列的宽度“%2”应为 2 到 2000 之间的毫米数。").arg(n).arg(width));
        c.width = *w;
        columns_.append({n, c});
        return true;
    }

    // These checks need the whole file, because paper, margins and columns may be given in any
    // order.
    bool check() {
        if (!haveSource_)
            return fail(QStringLiteral("报表格式文件的 [Report] 段中没有数据表（Source）。"));
        if (columns_.isEmpty())
            return fail(QStringLiteral("报表格式文件中没有任何列（[Columns] 段）。"));
        // column() has refused duplicate numbers, so the order is unambiguous.
        std::sort(columns_.begin(), columns_.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[n, c] : columns_)
            t.columns << c;
        // With the defaults, A4 upright with margins of 15, this is 210 - 15 - 15 = 180 wide and
        // 297 - 15 - 15 = 267 high, and columns adding up to 180.5 still pass.
        const double usableWidth = t.pageWidth() - t.marginLeft - t.marginRight;
        const double usableHeight = t.pageHeight() - t.marginTop - t.marginBottom;
        if (usableWidth < 20 || usableHeight < 40)
            return fail(QStringLiteral("页边距太大，纸张上没有足够的打印区域。"));
        // Half a millimetre of slack for widths written to one decimal.
        if (t.tableWidth() > usableWidth + 0.5)
            return fail(QStringLiteral("各列宽度之和 %1 毫米超过了纸张可打印的宽度 %2 毫米。")
                            .arg(mm(t.tableWidth()), mm(usableWidth)));
        return true;
    }
};

} // namespace

double ReportTemplate::tableWidth() const {
    double sum = 0;
    for (const Column &c : columns)
        sum += c.width;
    return sum;
}

// reason must point to a string; it is written only when no template is returned.
std::optional<ReportTemplate> ReportTemplate::read(const QString &file, QString *reason) {
    const QFileInfo info(file);
    if (!info.exists()) {
        *reason = QStringLiteral("文件不存在。");
        return std::nullopt;
    }
    if (info.isDir()) {
        *reason = QStringLiteral("这是一个文件夹，不是报表格式文件。");
        return std::nullopt;
    }
    if (info.size() > maxFileSize) {
        *reason = QStringLiteral("文件太大，不是本系统的报表格式文件。");
        return std::nullopt;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("无法读取文件（%1）。").arg(f.errorString());
        return std::nullopt;
    }
    // The read is bounded too, whatever size the file reported before.
    const QByteArray bytes = f.read(maxFileSize + 1);
    // Asked before parse(), which would otherwise call a file that could not be read an empty one.
    if (f.error() != QFileDevice::NoError) {
        *reason = QStringLiteral("无法读取文件（%1）。").arg(f.errorString());
        return std::nullopt;
    }
    return parse(bytes, reason);
}

std::optional<ReportTemplate> ReportTemplate::parse(const QByteArray &bytes, QString *reason) {
    if (bytes.trimmed().isEmpty()) {
        *reason = QStringLiteral("文件是空的。");
        return std::nullopt;
    }
    // A zero byte is valid in UTF-8, so decode() would not object to it. Text saved as UTF-16
    // normally ends here as well, since its ASCII characters contain zero bytes.
    if (bytes.contains('\0')) {
        *reason = QStringLiteral("这不是文本文件，不是本系统的报表格式文件。");
        return std::nullopt;
    }
    const std::optional<QString> text = decode(bytes);
    if (!text) {
        *reason = QStringLiteral("文件中有无法识别的文字（既不是 UTF-8 也不是 GB18030 编码）。");
        return std::nullopt;
    }
    Parser p;
    QString normalised = *text;
    // The pair is replaced before the single \r; the other way round each Windows line end would
    // become two, and the line numbers in the messages would be wrong.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!p.run(normalised)) {
        *reason = p.reason;
        return std::nullopt;
    }
    return p.t;
}
