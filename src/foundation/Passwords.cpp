/*
 * Makes password hashes and checks typed passwords against stored values. The prefix of the stored
 * text decides how: an Argon2 string goes to libsodium's verifier, other text is compared with the
 * scrambled form of the typed password. The hash paths call ensureSodium first; Scramble starts
 * its own generator afresh on each call, so equal text and seed give equal output.
 */
#include "foundation/Passwords.h"

#include "foundation/DbError.h"

#include <sodium.h>

#include <cstring>

namespace {

void ensureSodium() {
    // Runs once and keeps the result, so after a failure later calls throw too. sodium_init gives
    // 1 when already initialised, hence the test for negative values.
    static const int ready = sodium_init();
    if (ready < 0)
        throw DbError(0, QStringLiteral("无法初始化密码组件。"));
}

// The classic 24-bit linear congruential generator of BASIC's random
// numbers: deterministic, and reset from a negative number.
class BasicRandom {
public:
    // Resets from a negative number; the reset yields one value.
    float reset(float negative) {
        quint32 bits;
        static_assert(sizeof bits == sizeof negative);
        std::memcpy(&bits, &negative, sizeof bits);
        // Folds the float's top byte into the low 24 bits: -2718 has the bits 0xC529E000, and
        // adding 0xC5 gives the state 0x29E0C5.
        state_ = (bits + (bits >> 24)) & 0xFFFFFFu;
        return next();
    }
    float next() {
        state_ = (state_ * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
        return static_cast<float>(state_) / 16777216.0f;
    }

private:
    quint32 state_ = 0x50000;
};

} // namespace

bool Passwords::isHash(const QString &stored) {
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) ||
           stored.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

QString Passwords::hash(const QString &password) {
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(0, QStringLiteral("内存不足，无法保存密码。"));
    return QString::fromLatin1(out);
}

Passwords::Match Passwords::check(const QVariant &stored, const QString &typed) {
    // An empty stored text is not null: it reaches the scrambled comparison and fails there, since
    // Scramble never gives empty text.
    if (stored.isNull())
        return Match::No;
    const QString text = stored.toString();
    if (isHash(text)) {
        ensureSodium();
        const QByteArray h = text.toLatin1();
        const QByteArray utf8 = typed.toUtf8();
        return crypto_pwhash_str_verify(h.constData(), utf8.constData(),
                                        static_cast<unsigned long long>(utf8.size())) == 0
                   ? Match::Yes
                   : Match::No;
    }
    return Scramble(typed, ScrambleSeed) == text ? Match::YesLegacy : Match::No;
}

QString Passwords::Scramble(const QString &text, qint16 seed) {
    if (text.isEmpty())
        return QStringLiteral("1");
    if (!text.isValidUtf16())
        return QStringLiteral("0");
    BasicRandom rnd;
    // The value reset returns is dropped; the first character uses the one after it.
    rnd.reset(static_cast<float>(static_cast<qint16>(-seed)));
    const QList<uint> codes = text.toUcs4();
    QList<uint> out;
    out.reserve(codes.size());
    for (const uint code : codes) {
        const float r = rnd.next();
        // r is below 1, so k is 0 to 127: 0.75 gives 192, and the mask leaves 64.
        const uint k = static_cast<uint>(static_cast<int>(r * 256.0f)) & 127u;
        const uint scrambled = code ^ k;
        if (scrambled > 0x10FFFF || (scrambled >= 0xD800 && scrambled <= 0xDFFF))
            return QStringLiteral("0");
        out.append(scrambled);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(out.constData()), out.size());
}
