/*
 * Turns ticket values into one canonical text to be signed, and takes a signed text apart into the
 * same bytes for checking. MakeBody escapes the values and joins them in the order of the fields
 * table, WithSignature appends the signature, and Read splits the whole again and rebuilds the
 * body. No cryptography happens here: Read only finds a text well formed, and the caller still has
 * to check its signature against its message. What Escape leaves alone or rewrites is part of the
 * signed bytes, so changing it alters the message rebuilt from texts already signed.
 */
#include "signing/SignedTicket.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

// Read pairs values with these rows by position, so moving, adding or removing a row breaks texts
// already signed. The two order rows stay last, so that a text with 13 values still lines up with
// the first 13 rows.
const QList<SignedTicket::Field> fields = {
    {"number", "单据编号", false},    {"version", "版本", false},         {"copy", "打印次数", false},
    {"date", "生产日期", false},      {"company", "公司名称", false},     {"contractor", "施工单位", false},
    {"site", "工地名称", false},      {"part", "施工部位", false},        {"grade", "混凝土标号", false},
    {"volume", "立方米", false},      {"total", "连此车累计砼量", false}, {"truck", "车号", false},
    {"departure", "发车时间", false}, {"order", "订单号", true},          {"contract", "合同编号", true},
};

const char base32Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// The characters a value never holds as they are (docs/ticket-code.md):
// what ends a field or starts an escape, what a link may not hold or a
// reader would take for its end, and the invisible spaces and marks.
bool needsEscape(char32_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0))
        return true;
    // "~" is the separator, so a value holding it would otherwise split in two. "%" is escaped so
    // that a literal "%41" is written "%2541" and comes back as itself, not as "A".
    switch (c) {
    case U'"':
    case U'#':
    case U'%':
    case U'<':
    case U'>':
    case U'\\':
    case U'^':
    case U'`':
    case U'{':
    case U'|':
    case U'}':
    case U'~':
    case 0x1680:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F);
    }
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

const QList<SignedTicket::Field> &SignedTicket::Fields() {
    return fields;
}

QString SignedTicket::Caption(const QString &key) {
    for (const Field &f : fields) {
        if (key == QLatin1String(f.key))
            return QString::fromUtf8(f.caption);
    }
    // MakeBody takes a key that comes back unchanged for an unknown one, so no caption in the
    // table may equal its own key.
    return key;
}

QString SignedTicket::Escape(const QString &value) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(value.size());
    // A lone surrogate (no character) reads as the replacement character.
    for (const char32_t c : value.toUcs4()) {
        if (!needsEscape(c)) {
            out += QString::fromUcs4(&c, 1);
            continue;
        }
        for (const char byte : QString::fromUcs4(&c, 1).toUtf8()) {
            const auto b = static_cast<unsigned char>(byte);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

std::optional<QString> SignedTicket::Unescape(const QString &text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%')) {
            // A run of characters up to the next escape, as UTF-8.
            qsizetype end = text.indexOf(QLatin1Char('%'), i);
            if (end < 0)
                end = text.size();
            bytes += text.mid(i, end - i).toUtf8();
            i = end - 1;
            continue;
        }
        // Both hex digits must lie within the text: with i = 0, "%41" (size 3) passes and "%4"
        // does not.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text.at(i + 1)), low = hexValue(text.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 2;
    }
    // Decoding waits until all bytes are gathered, since one character may be spread over several
    // escapes. Stateless makes a sequence cut off at the end an error instead of the start of a
    // next call's input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return value;
}

QString SignedTicket::Base32(const QByteArray &bytes) {
    QString out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        // Bits shifted out at the top are already written, as fewer than 5 are waiting when a byte
        // comes in. The single byte 0xFF gives digit 31 ("7") and leaves three 1 bits, padded
        // below to 28 ("4"): "74".
        buffer = (buffer << 8) | static_cast<unsigned char>(byte);
        bits += 8;
        while (bits >= 5) {
            out += QLatin1Char(base32Digits[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0)
        out += QLatin1Char(base32Digits[(buffer << (5 - bits)) & 31]);
    return out;
}

std::optional<QByteArray> SignedTicket::FromBase32(const QString &text) {
    QByteArray out;
    unsigned buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'A' && u <= u'Z')
            digit = u - u'A';
        else if (u >= u'2' && u <= u'7')
            digit = u - u'2' + 26;
        if (digit < 0)
            return std::nullopt;
        // Reading "74" back, 31 and 28 make 1020 in ten bits: the upper eight are 0xFF, the two
        // left over are zero. "75" makes 1021 and is refused for its leftover bit.
        buffer = (buffer << 5) | unsigned(digit);
        bits += 5;
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 0xFF);
            bits -= 8;
        }
    }
    // What is left over must be fewer bits than a digit, all of them zero:
    // one text for one byte string.
    if (bits >= 5 || (buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

SignedTicket::Body SignedTicket::MakeBody(const QString &keyId, const Values &values) {
    for (const auto &[key, value] : values) {
        if (Caption(key) == key)
            return {BodyOutcome::UnknownField, {}, key};
    }
    const auto given = [&](const char *key) {
        for (const auto &[k, v] : values) {
            if (k == QLatin1String(key))
                return true;
        }
        return false;
    };
    const auto valueOf = [&](const char *key) {
        for (const auto &[k, v] : values) {
            if (k == QLatin1String(key))
                return v;
        }
        return QString();
    };
    // One order key is enough to require both: order without contract ends in MissingField, naming
    // contract. An empty value counts as given.
    bool fromOrder = false;
    for (const Field &f : fields)
        fromOrder = fromOrder || (f.fromOrder && given(f.key));
    QStringList parts{QLatin1String(Tag), keyId};
    for (const Field &f : fields) {
        if (f.fromOrder && !fromOrder)
            continue;
        if (!given(f.key))
            return {BodyOutcome::MissingField, {}, QString::fromLatin1(f.key)};
        parts << Escape(valueOf(f.key));
    }
    return {BodyOutcome::Made, parts.join(Separator), {}};
}

QString SignedTicket::WithSignature(const QString &body, const QByteArray &signature) {
    return body + Separator + Base32(signature);
}

QString SignedTicket::Reading::value(const QString &key) const {
    for (const auto &[k, v] : values) {
        if (k == key)
            return v;
    }
    return {};
}

SignedTicket::Reading SignedTicket::Read(const QString &text) {
    Reading r;
    const QStringList parts = text.split(Separator);
    if (parts.first() != QLatin1String(Tag) || parts.size() < 3)
        return r;
    // From here on each early return reports Damaged. By then values may hold the fields read
    // before the fault, while keyId, message and signature are filled only on success.
    r.outcome = ReadOutcome::Damaged;
    qsizetype always = 0;
    for (const Field &f : fields)
        always += f.fromOrder ? 0 : 1;
    // Only 13 or 15 values are accepted, which makes 16 or 18 parts in all.
    const qsizetype given = parts.size() - 3; // the tag, the key and the signature
    if (given != always && given != fields.size())
        return r;
    const QString &keyId = parts.at(1);
    // toLatin1 gives 0 for a character outside Latin-1, and strchr then finds the terminator of
    // the digits, so it is the range test on unicode() that refuses a Chinese character.
    if (keyId.size() != KeyIdLength || !std::all_of(keyId.begin(), keyId.end(), [](QChar c) {
            return std::strchr(base32Digits, c.toLatin1()) && c.unicode() < 128 && c.unicode() > 0;
        }))
        return r;
    const std::optional<QByteArray> signature = FromBase32(parts.last());
    if (!signature || signature->size() != SignatureBytes)
        return r;
    // The body as it was signed: each value read and written again canonically.
    QStringList canonical{QLatin1String(Tag), keyId};
    for (qsizetype i = 0; i < given; ++i) {
        const std::optional<QString> value = Unescape(parts.at(2 + i));
        if (!value)
            return r;
        r.values.append({QString::fromLatin1(fields.at(i).key), *value});
        canonical << Escape(*value);
    }
    r.outcome = ReadOutcome::Read;
    r.keyId = keyId;
    r.message = canonical.join(Separator).toUtf8();
    r.signature = *signature;
    return r;
}
