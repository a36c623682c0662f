/*
 * Reads, sets and removes keys in files of [section] and key=value lines, working on the raw bytes
 * of the lines. An operation loads the file with readLines, finds the key with locate and, if
 * something changes, edits the line list and hands it to saveLines. Lines that are not edited are
 * joined again byte for byte, so comments, old encodings and line ends survive. Names and values
 * are decoded only to compare or return them. Nothing is cached between calls, so each call sees
 * the file as it is on disk.
 */
#include "foundation/IniFile.h"

#include "foundation/AppHome.h"
#include "foundation/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace {

// The file split at '\n'. A '\r' stays at the end of its line, and a file ending in a line break
// has an empty last element, so join('\n') gives back the same bytes. One \r\n anywhere sets crlf.
struct Lines {
    QList<QByteArray> lines;
    bool crlf = false;
};

// Indexes into Lines::lines, -1 while not found. Inserting or removing a line shifts them, so they
// hold only until the list changes.
struct Location {
    int sectionLine = -1;
    int keyLine = -1;
    int lastContentLine = -1; // last non-blank line of the section
};

// Strips a byte order mark, which would otherwise hide the '[' of a first line, and the '\r' left
// by the split. It works on a copy; the stored line keeps both.
QByteArray trimmedLine(const QByteArray &line) {
    QByteArray t = line;
    if (t.startsWith("\xEF\xBB\xBF"))
        t = t.mid(3);
    return t.trimmed();
}

// Old settings files were written in the Chinese Windows code page.
QString decode(const QByteArray &bytes) {
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Qt may lack this codec, hence isValid(). Latin-1 comes last because it accepts any bytes.
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        text = gb(bytes);
        if (!gb.hasError())
            return text;
    }
    return QString::fromLatin1(bytes);
}

bool sameName(const QByteArray &a, const QString &b) {
    return decode(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Text after the ']' is ignored and a missing ']' is tolerated: "[ Main ] x" and "[Main" both give
// "Main".
std::optional<QByteArray> sectionName(const QByteArray &line) {
    const QByteArray t = trimmedLine(line);
    if (!t.startsWith('['))
        return std::nullopt;
    const int close = t.indexOf(']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// The first '=' ends the name, so "a=b=c" is key "a" with value "b=c", which is how read() cuts it
// too.
std::optional<QByteArray> keyName(const QByteArray &line) {
    const QByteArray t = trimmedLine(line);
    if (t.startsWith(';') || t.startsWith('['))
        return std::nullopt;
    const int eq = t.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return t.left(eq).trimmed();
}

// Searches from the first matching header to the next header of any name. Among duplicate keys the
// first one counts, for reading, writing and removing alike.
Location locate(const Lines &file, const QString &section, const QString &key) {
    Location loc;
    bool inSection = false;
    for (int i = 0; i < file.lines.size(); ++i) {
        const QByteArray &line = file.lines.at(i);
        if (const auto name = sectionName(line)) {
            if (inSection)
                break; // the first matching section is the one used
            inSection = sameName(*name, section);
            if (inSection) {
                loc.sectionLine = i;
                loc.lastContentLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        // Blank lines at the end of the section do not count, so writeAll puts a new key above the
        // gap before the next header.
        if (!trimmedLine(line).isEmpty())
            loc.lastContentLine = i;
        if (loc.keyLine < 0) {
            if (const auto name = keyName(line); name && sameName(*name, key))
                loc.keyLine = i;
        }
    }
    return loc;
}

// A missing file is a success with no lines: write can then create it, and remove finds no key and
// saves nothing.
bool readLines(const QString &path, Lines *out, QString *error) {
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件：%1").arg(path);
        return false;
    }
    const QByteArray data = f.readAll();
    out->lines = data.split('\n');
    out->crlf = data.contains("\r\n");
    return true;
}

std::function<void(const QString &)> &beforeReplace() {
    static std::function<void(const QString &)> hook;
    return hook;
}

bool saveLines(const QString &path, const Lines &file, QString *error) {
    // The hook runs ahead of the read-only check, so a file that a test makes read-only here is
    // refused below.
    if (beforeReplace())
        beforeReplace()(path);
    if (AppHome::isReadOnlyFile(path)) {
        if (error)
            *error = QStringLiteral("文件是只读的：%1").arg(path);
        return false;
    }
    QString why;
    if (SafeFile::replace(path, file.lines.join('\n'), &why))
        return true;
    if (error)
        *error = SafeFile::notSaved(path, why);
    return false;
}

QByteArray encodeValue(const QString &value) {
    // read() trims the value and then takes off one pair of quotes. Blanks at the ends, or quotes
    // that belong to the value, therefore need a pair around them: "a" with its quotes is stored
    // as ""a"".
    const bool quote = value != value.trimmed() || (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
                                                    value.endsWith(QLatin1Char('"')));
    const QByteArray bytes = value.toUtf8();
    return quote ? '"' + bytes + '"' : bytes;
}

} // namespace

QString IniFile::read(const QString &file, const QString &section, const QString &key) {
    Lines lines;
    if (!readLines(file, &lines, nullptr))
        return {};
    const Location loc = locate(lines, section, key);
    if (loc.keyLine < 0)
        return {};
    const QByteArray line = trimmedLine(lines.lines.at(loc.keyLine));
    QByteArray value = line.mid(line.indexOf('=') + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return decode(value);
}

bool IniFile::write(const QString &file, const QString &section, const QString &key, const QString &value,
                    QString *error) {
    return writeAll(file, section, {{key, value}}, error);
}

bool IniFile::writeAll(const QString &file, const QString &section,
                       const QList<std::pair<QString, QString>> &entries, QString *error) {
    // All values are checked before the file is touched. A line break inside a value would start a
    // new line in the file, perhaps one that reads as another key.
    for (const auto &[key, value] : entries) {
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
            value.contains(QChar(0))) {
            if (error)
                *error = QStringLiteral("内容中含有换行符，无法保存到文件 %1。").arg(file);
            return false;
        }
    }
    Lines lines;
    if (!readLines(file, &lines, error))
        return false;
    const QByteArray eol = lines.crlf ? QByteArrayLiteral("\r") : QByteArray();
    for (const auto &[key, value] : entries) {
        const QByteArray entry = key.toUtf8() + '=' + encodeValue(value) + eol;
        // Located afresh for each entry, because an insertion shifts the lines and the first entry
        // may have just created the section that the next one belongs to.
        const Location loc = locate(lines, section, key);
        if (loc.keyLine >= 0) {
            lines.lines[loc.keyLine] = entry;
        } else if (loc.sectionLine >= 0) {
            lines.lines.insert(loc.lastContentLine + 1, entry);
        } else {
            // Keep the file's own ending: a missing final line break is added first.
            if (!lines.lines.isEmpty() && !lines.lines.constLast().isEmpty())
                lines.lines.append(QByteArray());
            // The empty last element stands for the final line break, and both inserts go in front
            // of it. For a missing file the list becomes "[S]", "k=v", "", which is saved as
            // "[S]\nk=v\n".
            if (lines.lines.isEmpty())
                lines.lines.append(QByteArray());
            lines.lines.insert(lines.lines.size() - 1, '[' + section.toUtf8() + ']' + eol);
            lines.lines.insert(lines.lines.size() - 1, entry);
        }
    }
    return saveLines(file, lines, error);
}

QString IniFile::readOrStore(const QString &section, const QString &key, const QString &def,
                             const QString &file) {
    QString value = read(file, section, key);
    const int nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    QByteArray bytes = value.toUtf8();
    if (bytes.size() > 254) {
        bytes.truncate(254);
        // Do not leave half a character at the cut.
        int i = bytes.size() - 1;
        // Steps back over continuation bytes (10xxxxxx) to the lead byte, which tells the
        // character's length. With 85 characters of 3 bytes, 255 in all, the cut at 254 leaves 2
        // bytes of the last; it needs 3, so 252 bytes remain.
        while (i > 0 && (static_cast<unsigned char>(bytes.at(i)) & 0xC0) == 0x80)
            --i;
        const auto lead = static_cast<unsigned char>(bytes.at(i));
        const int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (bytes.size() - i < need)
            bytes.truncate(i);
        value = QString::fromUtf8(bytes);
    }
    if (!value.isEmpty())
        return value;
    if (def.isEmpty())
        remove(file, section, key);
    else
        write(file, section, key, def);
    return def;
}

bool IniFile::remove(const QString &file, const QString &section, const QString &key, QString *error) {
    Lines lines;
    if (!readLines(file, &lines, error))
        return false;
    const Location loc = locate(lines, section, key);
    if (loc.keyLine < 0)
        return true;
    lines.lines.removeAt(loc.keyLine);
    return saveLines(file, lines, error);
}

void IniFile::Test::setBeforeReplace(std::function<void(const QString &file)> hook) {
    beforeReplace() = std::move(hook);
}
