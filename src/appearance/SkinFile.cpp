/*
 * Reads skin files and decides whether they can be used. The text is first split into sections
 * with their line numbers, then each variant section is checked and turned into a look, and the
 * results are gathered with the first problem found. Listing, describing and reading a skin all go
 * through this same full parse, so a file that is listed is also one whose variants can be read.
 * Nothing is cached: each call reads the file again.
 */
#include "appearance/SkinFile.h"

#include "foundation/GridColors.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace {

// A skin is a few kilobytes; anything far larger is not one.
constexpr qint64 maxFileSize = 256 * 1024;

const QString skinSection = QStringLiteral("skin");

// Every colour key, spelt as the engine asks for it.
const char *const requiredColors[] = {"Window", "WindowText", "Base",      "Text",
                                      "Button", "ButtonText", "Highlight", "HighlightedText"};
const char *const optionalColors[] = {
    "AlternateBase",    "ToolTipBase",   "ToolTipText",       "DisabledText",    "Link",
    "BarLight",         "BarDark",       "BarBorder",         "BarText",         "HoverLight",
    "HoverDark",        "HoverBorder",   "HoverText",         "PanelLight",      "PanelDark",
    "HeaderLight",      "HeaderDark",    "HeaderText",        "GroupBody",       "GroupBorder",
    "LinkText",         "CaptionActive", "CaptionActiveText", "CaptionInactive", "CaptionInactiveText",
    "FrameBorder",      "GroupFrame",    "GroupFrameText",    "ButtonBorder",    "GridFixed",
    "GridFixedText",    "GridOddRow",    "GridEvenRow",       "GridText",        "GridSelection",
    "GridSelectionText"};

// Text colour and background pairs that must stay readable, when both are given.
const char *const readablePairs[][2] = {
    {"WindowText", "Window"},
    {"Text", "Base"},
    {"ButtonText", "Button"},
    {"HighlightedText", "Highlight"},
    {"ToolTipText", "ToolTipBase"},
    {"BarText", "BarLight"},
    {"BarText", "BarDark"},
    {"HoverText", "HoverLight"},
    {"HoverText", "HoverDark"},
    {"HeaderText", "HeaderLight"},
    {"HeaderText", "HeaderDark"},
    {"LinkText", "GroupBody"},
    {"CaptionActiveText", "CaptionActive"},
    {"CaptionInactiveText", "CaptionInactive"},
    {"GroupFrameText", "Window"},
};

// A line of 0 means the key was not in the file, since real lines count from 1.
struct Value {
    QString text;
    int line = 0;
};

// The line is that of the header; it is reported when something is missing and so has no line of
// its own.
struct Section {
    QString name;
    int line = 0;
    QMap<QString, Value> values; // by key in lower case
};

// A look whose check failed may be half filled, so looks may be used only when the problem is
// none.
struct Parsed {
    SkinDescription description;
    QMap<QString, SkinLook> looks; // by variant name in lower case
    SkinProblem problem;
};

SkinProblem problemOf(SkinProblem::Kind kind, int line = 0, const QString &section = {},
                      const QString &key = {}, const QString &value = {}) {
    SkinProblem p;
    p.kind = kind;
    p.line = line;
    p.section = section;
    p.key = key;
    p.value = value;
    return p;
}

// Reads the file into sections; the first problem of its text stops it.
bool readSections(const QString &path, QList<Section> *sections, SkinProblem *problem) {
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        *problem = problemOf(SkinProblem::Unreadable);
        return false;
    }
    // One byte more than allowed is asked for, to tell a full file from one that is too long:
    // 262144 bytes pass, 262145 do not. The rest of a huge file is never loaded.
    const QByteArray bytes = file.read(maxFileSize + 1);
    if (bytes.size() > maxFileSize) {
        *problem = problemOf(SkinProblem::TooLarge);
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        *problem = problemOf(SkinProblem::Unreadable);
        return false;
    }
    for (const char c : bytes) {
        // Compared unsigned, because the bytes of Chinese text in UTF-8 are 0x80 and above and
        // would be negative in a signed char, below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7f) {
            *problem = problemOf(SkinProblem::NotText);
            return false;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        *problem = problemOf(SkinProblem::NotUtf8);
        return false;
    }

    const QStringList lines = text.split(QLatin1Char('\n'));
    Section *current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        // Trimming also drops the carriage return that Windows line ends leave behind after the
        // split.
        const QString line = lines[i].trimmed();
        // Only whole lines are comments. A '#' or ';' after the equals sign belongs to the value,
        // as colours need.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.isEmpty()) {
                *problem = problemOf(SkinProblem::BadLine, lineNo, {}, {}, line);
                return false;
            }
            for (const Section &s : *sections) {
                if (s.name.compare(name, Qt::CaseInsensitive) == 0) {
                    *problem = problemOf(SkinProblem::DuplicateSection, lineNo, name);
                    return false;
                }
            }
            sections->append({name, lineNo, {}});
            // Taken anew after each append, because the list may move its elements when it grows
            // and the old pointer would dangle.
            current = &sections->last();
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them: "Name=A=B"
        // gives "A=B". A line without one, or starting with one, has no key and is refused, as is
        // any key before the first section.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? line.left(eq).trimmed() : QString();
        if (!current || key.isEmpty()) {
            *problem = problemOf(SkinProblem::BadLine, lineNo, current ? current->name : QString(), {}, line);
            return false;
        }
        // Lower case makes "Window" and "window" the same key, so the second of them counts as a
        // duplicate.
        const QString lower = key.toLower();
        if (current->values.contains(lower)) {
            *problem = problemOf(SkinProblem::DuplicateKey, lineNo, current->name, key);
            return false;
        }
        current->values.insert(lower, {line.mid(eq + 1).trimmed(), lineNo});
    }
    return true;
}

bool parseColor(const QString &text, quint32 *rgb) {
    static const QRegularExpression form(QStringLiteral("^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6})$"));
    if (!form.match(text).hasMatch())
        return false;
    // The short form doubles each digit: "#1af" becomes "11aaff", the number 0x11AAFF.
    QString hex = text.mid(1);
    if (hex.size() == 3)
        hex = QString(hex[0]) + hex[0] + hex[1] + hex[1] + hex[2] + hex[2];
    *rgb = hex.toUInt(nullptr, 16);
    return true;
}

// The look of one variant section, or the first thing wrong with it.
SkinLook checkVariant(const Section &s, SkinProblem *problem) {
    SkinLook look;
    const auto value = [&s](const char *key) {
        return s.values.value(QString::fromLatin1(key).toLower());
    };
    if (value("ColorScheme").text.isEmpty() || value("FontSize").text.isEmpty()) {
        *problem = problemOf(SkinProblem::UnnamedVariant, s.line, s.name);
        return look;
    }
    const Value size = value("FontPointSize");
    bool isNumber = false;
    // A missing size is an empty text, which does not convert and so is reported like a wrong one.
    // The finite test is needed because "nan" converts and would pass both range comparisons.
    look.pointSize = size.text.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(look.pointSize) || look.pointSize < SkinFile::MinPointSize ||
        look.pointSize > SkinFile::MaxPointSize) {
        *problem = problemOf(SkinProblem::BadFontSize, size.line ? size.line : s.line, s.name,
                             QStringLiteral("FontPointSize"), size.text);
        return look;
    }
    // Returns true when the check must stop, with the problem already set, and false when the
    // colour was stored or may be left out.
    const auto readColor = [&](const char *key, bool required) {
        const QString name = QString::fromLatin1(key);
        const Value v = value(key);
        // Asks whether the key is there, not whether its text is empty: "Link=" with nothing after
        // it is a bad colour, while no Link line at all is fine.
        if (!s.values.contains(name.toLower())) {
            if (required)
                *problem = problemOf(SkinProblem::MissingColor, s.line, s.name, name);
            return required;
        }
        quint32 rgb = 0;
        if (!parseColor(v.text, &rgb)) {
            *problem = problemOf(SkinProblem::BadColor, v.line, s.name, name, v.text);
            return true;
        }
        // Stored under the spelling of the tables, whatever case the file used, so that later
        // lookups by exact name find it.
        look.colors.insert(name, rgb);
        return false;
    };
    // Line order would be friendlier, but the first problem is enough to name.
    for (const char *key : requiredColors)
        if (readColor(key, true))
            return look;
    for (const char *key : optionalColors)
        if (readColor(key, false))
            return look;
    for (const auto &pair : readablePairs) {
        const QString text = QString::fromLatin1(pair[0]), back = QString::fromLatin1(pair[1]);
        // A pair with one side left out is skipped here, since the missing colour is derived
        // elsewhere. The section's line is reported because two lines are involved.
        if (look.colors.contains(text) && look.colors.contains(back) &&
            SkinFile::contrast(look.colors[text], look.colors[back]) < SkinFile::MinContrast) {
            *problem = problemOf(SkinProblem::LowContrast, s.line, s.name, text + QLatin1Char('/') + back);
            return look;
        }
    }
    // The grids as they will be drawn: the colours given, the rest derived.
    for (const GridColors::Pair &pair : GridColors::derive(look.colors).pairs()) {
        // A skin can fail here without giving any grid colour, when those derived from its palette
        // lie too close together.
        if (GridColors::contrast(pair.text, pair.ground) < SkinFile::MinContrast) {
            *problem = problemOf(SkinProblem::LowContrast, s.line, s.name, pair.name);
            return look;
        }
    }
    return look;
}

// Checks all sections even after a problem, so the description still lists every variant. When the
// text itself cannot be read or split, the description holds only the path and the name taken from
// the file name.
Parsed parse(const QString &path) {
    Parsed result;
    result.description.path = path;
    result.description.name = QFileInfo(path).completeBaseName();
    QList<Section> sections;
    if (!readSections(path, &sections, &result.problem))
        return result;
    bool haveSkin = false;
    for (const Section &s : sections) {
        if (s.name.compare(skinSection, Qt::CaseInsensitive) == 0) {
            haveSkin = true;
            const QString name = s.values.value(QStringLiteral("name")).text;
            if (!name.isEmpty())
                result.description.name = name;
            continue;
        }
        result.description.variants << SkinVariant{s.values.value(QStringLiteral("colorscheme")).text,
                                                   s.values.value(QStringLiteral("fontsize")).text, s.name};
        SkinProblem problem;
        const SkinLook look = checkVariant(s, &problem);
        // Only the first faulty variant is reported; later ones do not overwrite it.
        if (!problem.ok() && result.problem.ok())
            result.problem = problem;
        // Names differing only in case cannot collide here, as the section reader has refused them
        // already.
        result.looks.insert(s.name.toLower(), look);
    }
    // Replaces a problem found in a variant: without the skin section the file is not taken for a
    // skin at all.
    if (!haveSkin)
        result.problem = problemOf(SkinProblem::NoSkinSection);
    return result;
}

} // namespace

QList<SkinDescription> SkinFile::list(const QString &folder, bool searchSubFolders) {
    QStringList paths;
    QDirIterator it(folder, QDir::Files | QDir::Readable,
                    searchSubFolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".cjstyles"), Qt::CaseInsensitive))
            paths << path;
    }
    // The directory iterator promises no order, so sorting keeps the list the same from one call
    // to the next.
    paths.sort();
    QList<SkinDescription> skins;
    for (const QString &p : paths) {
        SkinProblem problem;
        SkinDescription d = describe(p, &problem);
        if (problem.ok())
            skins << d;
    }
    return skins;
}

// The description is returned even when there is a problem, so a caller that passes no problem
// pointer cannot tell whether the skin is usable.
SkinDescription SkinFile::describe(const QString &path, SkinProblem *problem) {
    Parsed parsed = parse(path);
    if (problem)
        *problem = parsed.problem;
    return parsed.description;
}

// The whole file must be in order: a fault in one variant also refuses the others. The problem
// pointer must not be null here, unlike in describe.
SkinLook SkinFile::read(const QString &path, const QString &iniFileName, SkinProblem *problem) {
    Parsed parsed = parse(path);
    *problem = parsed.problem;
    if (!problem->ok())
        return {};
    // The name is matched without regard to case. Asking for the skin section itself finds
    // nothing, since it is never stored as a look.
    const auto found = parsed.looks.constFind(iniFileName.toLower());
    if (found == parsed.looks.constEnd()) {
        *problem = problemOf(SkinProblem::NoSuchVariant, 0, iniFileName);
        return {};
    }
    return *found;
}

double SkinFile::contrast(quint32 a, quint32 b) {
    return GridColors::contrast(a, b);
}
