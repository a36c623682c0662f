/*
 * Packs a signed ticket text, behind the check page's address when there is one, into the modules
 * of a QR code, and recovers the text from what was scanned. Content joins the two with "#" and
 * SignedTextOf cuts at the first "#", which works because PageAddress drops a fragment from the
 * address. Encode hands the segments to libqrencode and reports the size needed and the capacity
 * beside the matrix.
 */
#include "signing/TicketCode.h"

#include "foundation/ProductSettings.h"
#include "signing/SignedTicket.h"

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// The data a code of the highest version holds at level M, in 8-bit codewords.
constexpr int highestCapacity = 334;
constexpr unsigned utf8Eci = 26;

bool alphanumeric(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || QStringView(u" $%*+-./:").contains(c);
}

// The bits the segments take in a code of versions 10 to 26.
int bitsOf(bool eci, qsizetype bytes, qsizetype alnum) {
    // Each segment starts with 4 mode bits; a count of 16 bits follows for bytes, 11 for
    // alphanumeric, where a pair of characters takes 11 bits and a single one 6. A 103-digit
    // signature costs 15 + 51 * 11 + 6 = 582 bits, against 824 for its bytes.
    int bits = eci ? 4 + 8 : 0;
    bits += 4 + 16 + int(bytes) * 8;
    if (alnum > 0)
        bits += 4 + 11 + int(alnum / 2) * 11 + int(alnum % 2) * 6;
    return bits;
}

} // namespace

QString TicketCode::PageAddress(const QString &setting) {
    QString address = setting.trimmed();
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        address.truncate(hash);
    const bool web = address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                     address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    const bool hasHost = address.size() > address.indexOf(QLatin1String("//")) + 2;
    if (!web || !hasHost || std::any_of(address.begin(), address.end(), [](QChar c) { return c.isSpace(); }))
        return {};
    return address;
}

QString TicketCode::PlantPageAddress() {
    return PageAddress(ProductSettings::value(QStringLiteral("CheckPage")));
}

QString TicketCode::Content(const QString &signedText, const QString &pageAddress) {
    return pageAddress.isEmpty() ? signedText : pageAddress + QLatin1Char('#') + signedText;
}

QString TicketCode::SignedTextOf(const QString &scanned) {
    const qsizetype hash = scanned.indexOf(QLatin1Char('#'));
    return (hash < 0 ? scanned : scanned.mid(hash + 1)).trimmed();
}

TicketCode::Encoded TicketCode::Encode(const QString &content) {
    Encoded e;
    // The signature after the last "~" goes in alphanumeric mode when it can.
    qsizetype split = content.lastIndexOf(SignedTicket::Separator) + 1;
    if (split <= 0 || content.size() - split < 2 ||
        !std::all_of(content.begin() + split, content.end(), alphanumeric))
        split = content.size();
    const QByteArray head = content.left(split).toUtf8();
    const QByteArray tail = content.mid(split).toLatin1();
    const bool eci =
        std::any_of(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // Set before the steps that can fail, so the caller learns the size even of content that does
    // not fit.
    e.bytes = (bitsOf(eci, head.size(), tail.size()) + 7) / 8;
    e.capacity = highestCapacity;

    const std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(0, QR_ECLEVEL_M),
                                                                  QRinput_free);
    if (!input)
        return e;
    if (eci && QRinput_appendECIheader(input.get(), utf8Eci) != 0)
        return e;
    if (!head.isEmpty() && QRinput_append(input.get(), QR_MODE_8, int(head.size()),
                                          reinterpret_cast<const unsigned char *>(head.constData())) != 0)
        return e;
    if (!tail.isEmpty() && QRinput_append(input.get(), QR_MODE_AN, int(tail.size()),
                                          reinterpret_cast<const unsigned char *>(tail.constData())) != 0)
        return e;
    // An ERANGE left by an earlier call would make another failure look like TooLong.
    errno = 0;
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeInput(input.get()), QRcode_free);
    if (!code) {
        e.outcome = errno == ERANGE ? Outcome::TooLong : Outcome::Failed;
        return e;
    }
    // Version 0 above lets the library choose the version, so its result can still lie above the
    // limit.
    if (code->version > HighestVersion) {
        e.outcome = Outcome::TooLong;
        return e;
    }
    e.outcome = Outcome::Encoded;
    e.matrix.version = code->version;
    e.matrix.size = code->width;
    e.matrix.dark.resize(qsizetype(code->width) * code->width);
    // The low bit tells dark from light; the other bits of a libqrencode module describe its role.
    for (int i = 0; i < code->width * code->width; ++i)
        e.matrix.dark[i] = code->data[i] & 1;
    return e;
}
