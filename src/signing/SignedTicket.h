#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The text a ticket's code carries: the ticket as printed, in one canonical
// form, signed with the plant's key. docs/ticket-code.md describes it byte by
// byte for other programs; verify.html checks it the same way.
//
//   V1~KKKK~<number>~<version>~<copy>~<date>~...~<departure>[~<order>~<contract>]~<signature>
//
// KKKK names the key (PlantKeys), the fields follow in the order of Fields(),
// each escaped (Escape), and the signature is Ed25519 over the UTF-8 bytes of
// everything before the last "~", in base32 (Base32).
namespace SignedTicket {

inline constexpr char Tag[] = "V1";
inline constexpr QChar Separator = u'~';
inline constexpr int KeyIdLength = 4;
inline constexpr int SignatureBytes = 64;
inline constexpr int SignatureLength = 103; // base32 of 64 bytes, unpadded

// One signed field: its key (what callers and other programs name it by), its
// caption as the checkers show it, and whether it belongs to the two of a
// ticket made from an order (present both or neither, at the end).
struct Field {
    const char *key;
    const char *caption;
    bool fromOrder;
};
// The signed fields in their order: the one definition of what a code covers.
const QList<Field> &Fields();
// The caption of a field key; the key itself for another.
QString Caption(const QString &key);

// Field values by key, in the order of Fields().
using Values = QList<std::pair<QString, QString>>;

// A value as the text holds it: the characters that would end a field, start
// an escape, break a link or hide in it (controls, spaces, "%", "~", "#",
// quotes, angle brackets and a few more, listed in the document) as %XX of
// their UTF-8 bytes, upper-case hex; every other character as it is.
QString Escape(const QString &value);
// The value again; nothing when an escape is broken (a "%" without two hex
// digits) or its bytes are no UTF-8.
std::optional<QString> Unescape(const QString &text);

// RFC 4648 base32, upper case, without padding.
QString Base32(const QByteArray &bytes);
// Nothing for another character, a length no byte count gives, or set bits
// past the last byte.
std::optional<QByteArray> FromBase32(const QString &text);

enum class BodyOutcome {
    Made,
    MissingField, // a field of Fields() not given (the order's two: both or neither)
    UnknownField, // a key that is no signed field
};
struct Body {
    BodyOutcome outcome = BodyOutcome::Made;
    QString text;  // V1~KKKK~... without the signature
    QString field; // the key at fault
};
// The text to sign for the values under the key. Values may come in any order;
// the text has them in the order of Fields().
Body MakeBody(const QString &keyId, const Values &values);
// The whole signed text: the body, "~" and the signature in base32.
QString WithSignature(const QString &body, const QByteArray &signature);

enum class ReadOutcome {
    Read,
    NotATicket, // no text of this kind at all
    Damaged,    // of this kind, but cut short, a field too many or too few, a broken escape
};
struct Reading {
    ReadOutcome outcome = ReadOutcome::NotATicket;
    QString keyId;
    Values values;        // in the order of Fields()
    QByteArray message;   // the canonical body's UTF-8 bytes: what the signature covers
    QByteArray signature; // 64 bytes
    QString value(const QString &key) const;
};
// Reads a signed text (without the link before it). Escapes are read
// wherever they stand, so a text that passed through a browser, which writes
// the Chinese characters of a link as %XX, reads as the original.
Reading Read(const QString &text);

} // namespace SignedTicket
