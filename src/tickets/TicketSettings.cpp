/*
 * Reads, normalises, saves and checks the settings of the printed ticket. The company name and the
 * print places are rows of ComSet found by their CFN key, with values in CSN and CTel, while the
 * ticket printer's name lives in the user's own settings. Numbers have two readings: a lenient one
 * for stored values and for saving, which turns unreadable text into 0, and a strict one for
 * checking what was typed. The checks belong before a save, since saving itself refuses no text.
 */
#include "tickets/TicketSettings.h"

#include "foundation/ProductSettings.h"
#include "foundation/UserSettings.h"
#include "store/RecordHelpers.h"
#include "tickets/TicketFields.h"

#include <QLocale>
#include <QSettings>

#include <array>
#include <cmath>
#include <limits>

using namespace RecordHelpers;

namespace {

const QString companyKey = QStringLiteral("company");
const QString printKey = QStringLiteral("print");
const QString markKey = QStringLiteral("reprint");
const QString codeKey = QStringLiteral("code");
const QString codeSideKey = QStringLiteral("codeside");
const QString ticketPrinterKey = QStringLiteral("Settings/TicketPrinter");

QSettings userSettings() {
    return QSettings(UserSettings::format(), QSettings::UserScope, ProductSettings::title(),
                     ProductSettings::title());
}

// The table has one pair of values per key, so callers test recordCount first and fall back on
// their defaults when the key has no row.
RecordSet settingRows(const Connection &conn, const QString &key) {
    return conn.open(QStringLiteral("select * from ComSet where CFN = ?"), {key});
}

// Writes the row of a key, adding it when there is none: one statement, so
// that two PCs saving the same setting at once never both add a row.
void storeSetting(const Connection &conn, const QString &key, const QVariant &csn, const QVariant *ctel) {
    QStringList columns{QStringLiteral("CFN"), QStringLiteral("CSN")};
    QVariantList values{key, csn};
    // Without ctel the column is left out of the whole statement, so an existing row keeps the
    // CTel it has.
    if (ctel) {
        columns << QStringLiteral("CTel");
        values << *ctel;
    }
    // The key itself is skipped: for CFN, CSN and CTel the update part reads "CSN = excluded.CSN,
    // CTel = excluded.CTel". The conflict clause needs CFN to be unique in the table.
    QStringList updates;
    for (const QString &c : columns.mid(1))
        updates << QStringLiteral("%1 = excluded.%1").arg(c);
    conn.execute(QStringLiteral("insert into ComSet (%1) values (%2) on conflict (CFN) do update set %3")
                     .arg(columns.join(QStringLiteral(", ")), TicketFields::Marks(columns.size()),
                          updates.join(QStringLiteral(", "))),
                 values);
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Where a printed text's room lies along one axis: from start (before the
// shift being checked) over length millimetres.
struct Span {
    double start;
    double length;
};

// The whole-millimetre shifts that keep every span between 0 and extent. A
// place prints rounded to whole millimetres, halves to even: a shift that
// puts a span's start at most at floor(extent - length) keeps the rounded
// start there too, and one that puts it at 0 or more keeps it at 0 or more.
TicketSettings::OffsetRange shiftsKeeping(const QList<Span> &spans, double extent) {
    // Starts without limits and is narrowed span by span; with no spans it stays unlimited, so a
    // place that moves no box accepts any number.
    TicketSettings::OffsetRange range{-std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::infinity()};
    for (const Span &s : spans) {
        // A span starting at 3.4 may move back by 3 at most: ceil(-3.4) is -3, which leaves it at
        // 0.4.
        range.lowest = std::max(range.lowest, std::ceil(-s.start));
        // The inner floor allows for the rounding at print time. With an extent of 200 and a
        // length of 7.4 the last fitting start is 192.6, but that would print at 193 and end at
        // 200.4; 192 is therefore the limit. A span starting at 10.3 may then move by
        // floor(181.7), which is 181.
        range.highest = std::min(range.highest, std::floor(std::floor(extent - s.length) - s.start));
    }
    return range;
}

} // namespace

// The lenient reading: blanks are dropped wherever they stand and the longest number at the
// beginning counts. "1 2.5 mm" gives 12.5, "12,5" gives 12, and "abc" or a number too large for a
// double gives 0.
double TicketSettings::NumberValue(const QString &text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s.append(c);
    }
    const qsizetype end = NumberLength(s);
    if (end == 0)
        return 0;
    bool ok = false;
    const double value = QStringView(s).left(end).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// How many characters at the beginning form a number: an optional sign, digits with at most one
// point, and an optional exponent. "12.5abc" gives 4, ".5" gives 2, and a lone sign or point gives
// 0. Blanks are not skipped here, so NumberValue removes them beforehand.
qsizetype TicketSettings::NumberLength(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    const qsizetype mantissaStart = i;
    while (i < n && isDigit(s[i]))
        ++i;
    qsizetype digits = i - mantissaStart;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        const qsizetype fraction = i;
        while (i < n && isDigit(s[i]))
            ++i;
        digits += i - fraction;
    }
    if (digits == 0)
        return 0;
    // The end is set before the exponent is tried and moves on only if the exponent has digits:
    // "3e+2x" gives 4, but "3e+" gives 1 and still reads as 3.
    qsizetype end = i;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            ++j;
        const qsizetype expDigits = j;
        while (j < n && isDigit(s[j]))
            ++j;
        if (j > expDigits)
            end = j;
    }
    return end;
}

// Writes the shortest text that reads back as the same double, so showing a value and saving it
// again does not change it. It may use an exponent for large values, which NumberValue reads but
// PlainOffset refuses.
QString TicketSettings::NumberText(double value) {
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString TicketSettings::CompanyName(const Connection &conn) {
    const RecordSet rs = settingRows(conn, companyKey);
    return rs.recordCount() ? NullToStr(rs.value(QStringLiteral("CSN"))).toString() : QString();
}

// The null pointer tells storeSetting to leave CTel alone; a null name is handed on as an empty
// text.
void TicketSettings::SaveCompanyName(const Connection &conn, const QString &name) {
    storeSetting(conn, companyKey, name.isNull() ? QString(QLatin1String("")) : name, nullptr);
}

TicketSettings::PrintOffsets TicketSettings::ReadPrintOffsets(const Connection &conn) {
    const RecordSet rs = settingRows(conn, printKey);
    // Without a row the struct's own defaults apply; with one, CSN holds the vertical offset and
    // CTel the horizontal.
    if (rs.recordCount() == 0)
        return {};
    return OffsetsOf(NullToStr(rs.value(QStringLiteral("CSN"))).toString(),
                     NullToStr(rs.value(QStringLiteral("CTel"))).toString());
}

// Takes texts rather than a row, so that typed offsets are read just as stored ones are. The
// values are narrowed to float, which is why the text forms are made from the double instead.
TicketSettings::PrintOffsets TicketSettings::OffsetsOf(const QString &verticalText,
                                                       const QString &horizontalText) {
    return {static_cast<float>(NumberValue(verticalText)), static_cast<float>(NumberValue(horizontalText))};
}

TicketSettings::OffsetTexts TicketSettings::PrintOffsetTexts(const Connection &conn) {
    const RecordSet rs = settingRows(conn, printKey);
    // The texts shown without a stored row are spelled out here, 25 down and 0 across, whereas
    // MarkPlaceTexts takes its own from the struct's defaults.
    if (rs.recordCount() == 0)
        return {QStringLiteral("25"), QStringLiteral("0")};
    return {NumberText(NumberValue(NullToStr(rs.value(QStringLiteral("CSN"))).toString())),
            NumberText(NumberValue(NullToStr(rs.value(QStringLiteral("CTel"))).toString()))};
}

// What reaches the store is the number read, not the typing: " 12.50 mm" is saved as "12.5", and
// text without a number as "0".
void TicketSettings::SavePrintOffsets(const Connection &conn, const QString &verticalText,
                                      const QString &horizontalText) {
    const QVariant horizontal = NumberText(NumberValue(horizontalText));
    storeSetting(conn, printKey, NumberText(NumberValue(verticalText)), &horizontal);
}

TicketSettings::MarkPlace TicketSettings::ReadMarkPlace(const Connection &conn) {
    const RecordSet rs = settingRows(conn, markKey);
    if (rs.recordCount() == 0)
        return {};
    return MarkPlaceOf(NullToStr(rs.value(QStringLiteral("CSN"))).toString(),
                       NullToStr(rs.value(QStringLiteral("CTel"))).toString());
}

TicketSettings::MarkPlace TicketSettings::MarkPlaceOf(const QString &downText, const QString &acrossText) {
    return {static_cast<float>(NumberValue(downText)), static_cast<float>(NumberValue(acrossText))};
}

TicketSettings::OffsetTexts TicketSettings::MarkPlaceTexts(const Connection &conn) {
    const RecordSet rs = settingRows(conn, markKey);
    // A default MarkPlace supplies the texts, so a change of its defaults shows here without
    // further work.
    if (rs.recordCount() == 0) {
        const MarkPlace standard;
        return {NumberText(standard.down), NumberText(standard.across)};
    }
    return {NumberText(NumberValue(NullToStr(rs.value(QStringLiteral("CSN"))).toString())),
            NumberText(NumberValue(NullToStr(rs.value(QStringLiteral("CTel"))).toString()))};
}

void TicketSettings::SaveMarkPlace(const Connection &conn, const QString &downText,
                                   const QString &acrossText) {
    const QVariant across = NumberText(NumberValue(acrossText));
    storeSetting(conn, markKey, NumberText(NumberValue(downText)), &across);
}

// The code's place has four values and a row holds two, so they are spread over two keys: one with
// down and across, the other with the side and whether the code prints. Either row may be missing,
// and its values then keep their defaults; without the side's row the code does not print.
TicketSettings::CodePlaceTexts TicketSettings::CodePlaceTextsOf(const Connection &conn) {
    const CodePlace standard;
    CodePlaceTexts texts{false, NumberText(standard.down), NumberText(standard.across),
                         NumberText(standard.side)};
    const RecordSet place = settingRows(conn, codeKey);
    if (place.recordCount()) {
        texts.down = NumberText(NumberValue(NullToStr(place.value(QStringLiteral("CSN"))).toString()));
        texts.across = NumberText(NumberValue(NullToStr(place.value(QStringLiteral("CTel"))).toString()));
    }
    const RecordSet side = settingRows(conn, codeSideKey);
    if (side.recordCount()) {
        texts.side = NumberText(NumberValue(NullToStr(side.value(QStringLiteral("CSN"))).toString()));
        // Just the text "1" turns the code on; anything else in the column leaves it off.
        texts.printed = NullToStr(side.value(QStringLiteral("CTel"))).toString() == QLatin1String("1");
    }
    return texts;
}

// Goes through the texts so that the defaults for missing rows are decided in one place.
TicketSettings::CodePlace TicketSettings::ReadCodePlace(const Connection &conn) {
    const CodePlaceTexts texts = CodePlaceTextsOf(conn);
    return CodePlaceOf(texts.printed, texts.down, texts.across, texts.side);
}

// Raises a small side for printing, while CodePlaceTextsOf gives the stored side as it is, so the
// text shown can be smaller than the side printed.
TicketSettings::CodePlace TicketSettings::CodePlaceOf(bool printed, const QString &downText,
                                                      const QString &acrossText, const QString &sideText) {
    // A side below the smallest a phone reads is never printed at, whatever the store holds.
    const double side = std::max(NumberValue(sideText), SmallestCodeSide);
    return {printed, static_cast<float>(NumberValue(downText)), static_cast<float>(NumberValue(acrossText)),
            static_cast<float>(side)};
}

void TicketSettings::SaveCodePlace(const Connection &conn, const CodePlaceTexts &typed) {
    // The two rows make up one setting: the commit is reached after both are written, so a DbError
    // from the second write leaves before it and the new place is not committed without its side.
    Transaction t(conn);
    const QVariant across = NumberText(NumberValue(typed.across));
    storeSetting(conn, codeKey, NumberText(NumberValue(typed.down)), &across);
    const QVariant printed = typed.printed ? QStringLiteral("1") : QStringLiteral("0");
    storeSetting(conn, codeSideKey, NumberText(NumberValue(typed.side)), &printed);
    t.commit();
}

// Tells an empty box from an unreadable one so that the message can fit. A side of exactly
// SmallestCodeSide passes.
TicketSettings::OffsetProblem TicketSettings::CheckCodeSide(const QString &sideText) {
    if (sideText.trimmed().isEmpty())
        return OffsetProblem::Empty;
    const std::optional<double> side = PlainOffset(sideText);
    if (!side)
        return OffsetProblem::NotANumber;
    return *side < SmallestCodeSide ? OffsetProblem::TooSmall : OffsetProblem::None;
}

// The strict reading: apart from blanks and one closing "mm" in any case, the whole text must be a
// plain decimal. "-12.5 mm" gives -12.5, while "1e3", "12,5" and "1.2.3" give none, although
// NumberValue would read a number from each.
std::optional<double> TicketSettings::PlainOffset(const QString &text) {
    QString s;
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s.append(c);
    }
    if (s.endsWith(QLatin1String("mm"), Qt::CaseInsensitive))
        s.chop(2);
    qsizetype i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i]))
            ++digits;
        else if (s[i] == QLatin1Char('.') && !point)
            point = true;
        else
            return std::nullopt;
    }
    // Catches what passed the loop without a digit: an empty text, a lone sign or point, or "mm"
    // by itself.
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double value = s.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value == 0 ? 0 : value; // never -0
}

// Place 0 is the offsets, which shift all boxes; the later places move just the boxes that carry
// their index. Of a place's two texts, 0 is the distance down, held against the area's height, and
// 1 the distance across, held against its width. The first problem found is returned with the
// place and text it belongs to.
TicketSettings::PlaceCheck TicketSettings::CheckPlaces(const QList<TypedPlace> &places,
                                                       const QList<PrintedBox> &boxes,
                                                       const QSizeF &drawingAreaMm) {
    // All texts are read before any range is worked out, because the range of one place depends on
    // the values of the others.
    QList<std::array<double, 2>> values;
    for (int p = 0; p < places.size(); ++p) {
        values.append({0, 0});
        for (int box = 0; box < 2; ++box) {
            const std::optional<double> value = PlainOffset(places[p].texts[box]);
            if (!value) {
                const bool empty = places[p].texts[box].trimmed().isEmpty();
                return {empty ? OffsetProblem::Empty : OffsetProblem::NotANumber, p, box, {}, -1};
            }
            values[p][box] = *value;
        }
    }
    for (int p = 0; p < places.size(); ++p) {
        for (int box = 0; box < 2; ++box) {
            const double extent = box == 0 ? drawingAreaMm.height() : drawingAreaMm.width();
            // The boxes a place moves, each from where the other places put it.
            const auto movedBy = [&](int place, double shift) {
                QList<Span> spans;
                for (const PrintedBox &b : boxes) {
                    if (b.place == place)
                        spans.append({(box == 0 ? b.room.top() : b.room.left()) + shift,
                                      box == 0 ? b.room.height() : b.room.width()});
                }
                return spans;
            };
            // A later place is measured from where the offsets put its boxes: with an offset of 25
            // and a box at 0, it may go down to -25. The offsets themselves are measured from the
            // unshifted boxes.
            OffsetRange range = shiftsKeeping(movedBy(p, p == 0 ? 0 : values[0][box]), extent);
            int narrowedBy = -1;
            if (p == 0) {
                // The texts whose own place was left as it was move with the offsets.
                for (int q = 1; q < places.size() && !range.empty(); ++q) {
                    // A place changed along with the offsets does not narrow them; it is judged in
                    // its own turn, against the new offsets.
                    if (places[q].changed)
                        continue;
                    const OffsetRange own = shiftsKeeping(movedBy(q, values[q][box]), extent);
                    const OffsetRange both{std::max(range.lowest, own.lowest),
                                           std::min(range.highest, own.highest)};
                    // In an area 200 high, a field at 30 and 7 high allows offsets from -30 to
                    // 163. An unchanged mark of that height at 5 allows -5 to 188, so -5 to 163
                    // remain and narrowedBy names the mark. If the two ranges do not meet, the
                    // first is kept and the mark's own turn decides.
                    if (!both.empty() && (both.lowest != range.lowest || both.highest != range.highest)) {
                        range = both;
                        narrowedBy = q;
                    }
                }
            }
            // Happens when a box is longer than the area, or when boxes lie too far apart for one
            // shift to fit them all. No typed number could help, so this is told apart from
            // OutOfRange.
            if (range.empty())
                return {OffsetProblem::NoRoom, p, box, range, -1};
            // Both ends of the range are allowed values, and the range is returned so that the
            // clerk can be told what fits.
            if (values[p][box] < range.lowest || values[p][box] > range.highest)
                return {OffsetProblem::OutOfRange, p, box, range, narrowedBy};
        }
    }
    return {};
}

// Kept per user rather than in ComSet, so PCs sharing a store can use different printers; the name
// is empty when none has been saved.
QString TicketSettings::TicketPrinterName() {
    return userSettings().value(ticketPrinterKey).toString();
}

bool TicketSettings::SaveTicketPrinterName(const QString &name) {
    QSettings settings = userSettings();
    return UserSettings::set(settings, {{ticketPrinterKey, name.isEmpty() ? QVariant() : QVariant(name)}});
}
