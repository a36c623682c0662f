/*
 * Reads and writes QSettings files as text in Qt's manner, with a write that reports when the disk
 * did not take it. Qt calls readSettings() and writeSettings() through the registered format; keys
 * pass through unescapedKey() and escapedKey(), values through parsedValue() and escapedValue(),
 * so a change to one of a pair concerns the other. The reason for a failed write goes into one
 * text shared by all settings of this format, because QSettings hands on only a status.
 */
#include "foundation/UserSettings.h"

#include "foundation/SafeFile.h"

#include <QFileDevice>
#include <QStringList>

#include <unistd.h>

namespace {

QString &failure() {
    static QString why;
    return why;
}

// A key as Qt writes it: letters and digits as they are, other characters
// as %XX or %UXXXX.
QString unescapedKey(const QString &key) {
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
        } else if (c == QLatin1Char('%') && i + 2 < key.size()) {
            // %20 is read as 0x20, a blank, and i moves on by 2; %U4E2D is read as 0x4E2D and i
            // moves on by 5, the loop adding the last step. A % that no hex number follows is kept
            // as it is.
            const bool wide = key.at(i + 1) == QLatin1Char('U');
            const int digits = wide ? 4 : 2;
            bool ok = false;
            const ushort code = key.mid(i + (wide ? 2 : 1), digits).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += digits + (wide ? 1 : 0);
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QString escapedKey(const QString &key) {
    QString out;
    for (const QChar c : key) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
            u == '-' || u == '.')
            out += c;
        else if (u == '/')
            out += QLatin1Char('\\');
        else if (u < 0x100)
            out += QStringLiteral("%%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%U%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// A value as Qt writes one: parts between quotes or bare, with C escapes,
// separated by commas (several parts make a list); "@@" at the start stands
// for "@".
QVariant parsedValue(const QString &text) {
    QStringList parts{QString()};
    bool quoted = false;
    bool anyQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            anyQuote = true;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            // Steps past the escaped character, so an escaped quote never opens or closes a quoted
            // part and an escaped comma never splits. A backslash at the very end has nothing to
            // escape and is kept as text.
            const QChar e = text.at(++i);
            switch (e.unicode()) {
            case 'n':
                parts.last() += QLatin1Char('\n');
                break;
            case 'r':
                parts.last() += QLatin1Char('\r');
                break;
            case 't':
                parts.last() += QLatin1Char('\t');
                break;
            case 'x': {
                // Takes up to four hex digits: for \x1f, end stops just behind the f, the digits
                // give 0x1F, and i is left on the f for the loop to step over.
                qsizetype end = i + 1;
                while (end < text.size() && end - i <= 4 && isxdigit(text.at(end).toLatin1()))
                    ++end;
                parts.last() += QChar(text.mid(i + 1, end - i - 1).toUShort(nullptr, 16));
                i = end - 1;
                break;
            }
            default:
                parts.last() += e;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            parts << QString();
        } else {
            parts.last() += c;
        }
    }
    if (!anyQuote) {
        for (QString &p : parts)
            p = p.trimmed();
    }
    // Commas alone make a list, so a list of one part comes back as a plain string; toStringList()
    // on that still gives a list of one.
    if (parts.size() > 1)
        return parts;
    QString value = parts.first();
    if (value.startsWith(QLatin1String("@@")))
        value.remove(0, 1);
    return value;
}

QString escapedValue(const QString &value) {
    QString out;
    // Outer blanks need quotes: readSettings() trims the line, and parsedValue() trims a text
    // without any quote.
    bool quote = value != value.trimmed();
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            quote = true;
            break;
        // A raw line break would cut the entry in two, as readSettings() splits the file at each
        // one.
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case ',':
        case ';':
        case '=':
        case '#':
            out += c;
            quote = true;
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    // Added before the quotes, so it ends up inside them: @a,b becomes "@@a,b".
    if (value.startsWith(QLatin1Char('@')))
        out.prepend(QLatin1Char('@'));
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

bool readSettings(QIODevice &device, QSettings::SettingsMap &map) {
    QString section;
    const QStringList lines = QString::fromUtf8(device.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = unescapedKey(line.mid(1, line.size() - 2).trimmed());
            // [General] holds the keys that have no section, so a key under it gets no prefix.
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        // The first = ends the key: a=b=c gives a the value b=c. A line without one, or with
        // nothing before it, is passed over; a key that appears twice keeps its last value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = unescapedKey(line.left(eq).trimmed());
        map.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key,
                   parsedValue(line.mid(eq + 1).trimmed()));
    }
    return true;
}

bool writeSettings(QIODevice &device, const QSettings::SettingsMap &map) {
    QMap<QString, QStringList> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Only the first slash makes a section: a/b/c goes under [a] as b\c, and reading puts the
        // two together again.
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        const QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        QString value;
        // Types other than a string list are not kept: the number 5 is written as 5 and read back
        // as a string.
        if (it.value().typeId() == QMetaType::QStringList) {
            QStringList parts;
            for (const QString &p : it.value().toStringList())
                parts << escapedValue(p);
            value = parts.join(QStringLiteral(", "));
        } else {
            value = escapedValue(it.value().toString());
        }
        sections[section] << escapedKey(key) + QLatin1Char('=') + value;
    }
    QByteArray text;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        if (!text.isEmpty())
            text += '\n';
        text += '[' + escapedKey(it.key()).toUtf8() + "]\n";
        for (const QString &line : it.value())
            text += line.toUtf8() + '\n';
    }
    // Qt puts the file in place when this returns true: only a file written,
    // flushed and on the disk may replace the old one.
    auto *file = qobject_cast<QFileDevice *>(&device);
    QString why;
    const bool written = file ? SafeFile::writeThrough(*file, text, &why) : device.write(text) == text.size();
    failure() =
        written ? QString() : SafeFile::notSaved(file ? file->fileName() : QStringLiteral("本机的设置"), why);
    return written;
}

} // namespace

QSettings::Format UserSettings::format() {
    // Registered once only, because each registerFormat() call uses up one of a limited number of
    // custom formats.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("conf"), readSettings, writeSettings);
    return registered;
}

bool UserSettings::set(QSettings &settings, const QList<std::pair<QString, QVariant>> &values) {
    QList<std::pair<QString, QVariant>> before;
    const auto put = [&settings](const QList<std::pair<QString, QVariant>> &pairs) {
        for (const auto &[key, value] : pairs) {
            if (value.isNull())
                settings.remove(key);
            else
                settings.setValue(key, value);
        }
    };
    // All old values are read before the first change, so a key listed twice still gets its
    // original back. A key that is not there yet gives a null value, which put() turns into a
    // removal.
    for (const auto &[key, value] : values)
        before.append({key, settings.value(key)});
    put(values);
    // Writes now; Qt would otherwise do so later, and status() could not yet tell how it went.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    // Held aside because the text is shared: a write that happens while the old values go back
    // would replace the reason.
    const QString why = failure();
    put(before);
    failure() = why;
    return false;
}

QString UserSettings::lastFailure() {
    return failure();
}
