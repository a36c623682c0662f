#include "foundation/Passwords.h"

#include "foundation/DataStore.h"
#include "foundation/modSys.h"

#include <sodium.h>

namespace {

void ensureSodium() {
    static const int ready = sodium_init();
    if (ready < 0)
        throw DbError(0, QStringLiteral("无法初始化密码组件。"));
}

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
    return modSys::ScramblePwd(typed, modSys::PasswordSeed) == text ? Match::YesLegacy : Match::No;
}
