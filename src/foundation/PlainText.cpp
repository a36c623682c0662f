/*
 * Reduces a text to one line of printable characters. kept and isPlain use the same two tests, so
 * a text that passes isPlain is returned as it is, and kept rebuilds the others character by
 * character.
 */
#include "foundation/PlainText.h"

namespace {

bool isBreak(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

bool isDropped(const QString &text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.category() == QChar::Other_Control || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
        return true;
    // A surrogate stays only beside its other half. Neighbours are looked up in the original text,
    // so dropping a character never joins two halves.
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

} // namespace

QString PlainText::kept(const QString &text) {
    if (isPlain(text))
        return text;
    QString out;
    out.reserve(text.size());
    bool breakPending = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Tested before isDropped, since tabs and line feeds are control characters too and would
        // vanish without leaving a blank. A run of breaks gives one blank: "\ta\r\nb\n" becomes "a
        // b".
        if (isBreak(c)) {
            breakPending = !out.isEmpty(); // at the start it goes
            continue;
        }
        if (isDropped(text, i))
            continue;
        if (breakPending) {
            out += QLatin1Char(' ');
            breakPending = false;
        }
        out += text.at(i);
    }
    return out; // a break still pending was at the end: it goes
}

bool PlainText::isPlain(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isBreak(text.at(i).unicode()) || isDropped(text, i))
            return false;
    }
    return true;
}
