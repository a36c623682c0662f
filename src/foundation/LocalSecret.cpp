/*
 * Encrypts short texts for settings files and opens them again with one key file per user. protect
 * reads the key, creating it if it is missing, and packs a random nonce and the secretbox output
 * into base64 behind the prefix. unprotect takes that apart in the same order and gives nothing at
 * the first step that fails. Both start libsodium through sodiumReady before using it, and both
 * wipe the key and their byte copies of the text once done.
 */
#include "foundation/LocalSecret.h"

#include "foundation/SafeFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int KeyBytes = crypto_secretbox_KEYBYTES;

// The key, wiped when it goes out of scope.
struct Key {
    // Uninitialised until readKey returns Ok or createKey fills it. Copying is forbidden so that
    // the destructor wipes the only copy held in this type.
    unsigned char bytes[KeyBytes];
    Key() = default;
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

bool sodiumReady() {
    // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure. The static
    // keeps the result, so a failure is not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Only Missing lets protect create a key. Unusable must stay apart from it, since values stored
// under an existing key could not be opened with a new one.
enum class KeyRead { Ok, Missing, Unusable };

KeyRead readKey(const QString &path, Key &key) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyRead::Missing : KeyRead::Unusable;
    struct stat st {};
    // Only a regular file of exactly the key's length is accepted, so a folder or a truncated key
    // is Unusable.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == KeyBytes;
    if (ok) {
        ssize_t got = 0;
        // read may deliver fewer bytes than asked or be interrupted by a signal, so it goes on
        // until the key is full; 0 means the file ended early.
        while (got < KeyBytes) {
            const ssize_t n = ::read(fd, key.bytes + got, KeyBytes - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        ok = got == KeyBytes;
    }
    ::close(fd);
    return ok ? KeyRead::Ok : KeyRead::Unusable;
}

// Writes a new random key under its name, so that nobody ever reads half a
// key.
bool createKey(const QString &path, QString *error) {
    const QString dir = QFileInfo(path).absolutePath();
    const QByteArray dirName = QFile::encodeName(dir);
    if (!QFileInfo::exists(dir)) {
        QDir().mkpath(QFileInfo(dir).absolutePath());
        // Only the last folder is made owner-only; those above it get the usual permissions.
        // EEXIST means another instance created it since the check, which is fine.
        if (::mkdir(dirName.constData(), 0700) != 0 && errno != EEXIST) {
            *error = QStringLiteral("无法创建文件夹：%1").arg(dir);
            return false;
        }
    }
    Key key;
    randombytes_buf(key.bytes, sizeof key.bytes);
    // Owner-only from the start, whole or not at all; a key that another
    // instance made meanwhile is kept.
    QByteArray bytes(reinterpret_cast<const char *>(key.bytes), sizeof key.bytes);
    QString why;
    const bool written = SafeFile::createNew(path, bytes, &why, SafeFile::Readers::OwnerOnly);
    // This is a second copy of the key, which Key's destructor does not reach.
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    if (written)
        return true;
    *error = QStringLiteral("无法写入密钥文件：%1（%2）").arg(path, why);
    return false;
}

} // namespace

QString LocalSecret::keyFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vorlane/secret.key");
}

bool LocalSecret::isProtected(const QString &stored) {
    return stored.startsWith(QLatin1String(Prefix));
}

std::optional<QString> LocalSecret::protect(const QString &plain, QString *error) {
    QString why;
    if (!error)
        error = &why;
    if (!sodiumReady()) {
        *error = QStringLiteral("无法初始化加密组件。");
        return std::nullopt;
    }
    const QString path = keyFilePath();
    Key key;
    KeyRead state = readKey(path, key);
    if (state == KeyRead::Missing) {
        if (!createKey(path, error))
            return std::nullopt;
        // Read back from the file rather than taken from createKey, so that the key in use is the
        // one that is stored.
        state = readKey(path, key);
    }
    if (state != KeyRead::Ok) {
        *error = QStringLiteral("密钥文件无法使用：%1").arg(path);
        return std::nullopt;
    }
    QByteArray message = plain.toUtf8();
    // The layout is nonce (24 bytes), then MAC (16) and ciphertext as long as the text. "abc"
    // gives 43 bytes, 60 characters of base64 and 65 with the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                   Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not be used twice with one key. Drawing a new one each time also gives equal
    // texts different stored forms.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key.bytes);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    return QLatin1String(Prefix) + QString::fromLatin1(box.toBase64());
}

std::optional<QString> LocalSecret::unprotect(const QString &stored) {
    if (!isProtected(stored))
        return stored;
    if (!sodiumReady())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(std::strlen(Prefix))).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &box = *decoded;
    // Below 40 bytes the message size computed further down would be negative; exactly 40 is an
    // empty text.
    if (box.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    Key key;
    if (readKey(keyFilePath(), key) != KeyRead::Ok)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const auto *cipher = nonce + crypto_secretbox_NONCEBYTES;
    const qsizetype cipherSize = box.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray message(cipherSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    // Fails when the key is another one or a single byte was changed, because the MAC is checked
    // before anything is decrypted.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()), cipher,
                                   static_cast<unsigned long long>(cipherSize), nonce, key.bytes) != 0)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    if (utf8.hasError())
        return std::nullopt;
    return text;
}
