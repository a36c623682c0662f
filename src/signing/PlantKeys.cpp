/*
 * Keeps the plant's Ed25519 signing keys in the PlantKey table, signs tickets with the one in use
 * and checks signed texts against the public keys. A row holds the public key, its dates and the
 * 32-byte seed in wrapped form; a null ValidUntil marks the key in use. KeyWrap turns a seed into
 * storable text and back, through LocalSecret or with a key derived from the database password.
 * PlantKeys::seal finds or makes the key, opens its seed, compares it with the public key and
 * signs. Plain seeds are wiped after use, except for the copy OpenedSeed holds for server stores.
 */
#include "signing/PlantKeys.h"

#include "foundation/LocalSecret.h"
#include "store/DataStore.h"
#include "store/StoreSetting.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Largest unit first and zero-padded, so that stamps sorted as text are also in order of time.
const QString stampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString serverPrefix = QStringLiteral("srv1:");
constexpr int SeedBytes = crypto_sign_SEEDBYTES;
constexpr int SaltBytes = crypto_pwhash_SALTBYTES;
constexpr int NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int MacBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

bool sodiumReady() {
    // Runs once for the process, even with several threads. sodium_init returns 1 when the library
    // was already initialised, which counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void wipe(QByteArray &bytes) {
    // sodium_memzero is not optimised away as a plain memset before a release may be. data()
    // detaches a shared buffer first, so the wipe reaches only this object's copy: secrets must
    // not be shared when they get here.
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString &text) {
    if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

const unsigned char *bytes(const QByteArray &b) {
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// The public key of a seed.
QByteArray publicKeyOf(const QByteArray &seed) {
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(pk.data()), sk, bytes(seed));
    // libsodium's secret key contains the seed itself, so it is wiped like one.
    sodium_memzero(sk, sizeof sk);
    return pk;
}

// Expands the seed for this one signature. Ed25519 is deterministic: the same seed and message
// give the same 64 bytes each time.
QByteArray signWith(const QByteArray &seed, const QByteArray &message) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, bytes(seed));
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr, bytes(message),
                         static_cast<unsigned long long>(message.size()), sk);
    sodium_memzero(sk, sizeof sk);
    return signature;
}

// The seed of the key in use, opened once a run: on a server, opening it
// derives the wrapping key, which takes a moment and memory on purpose. Kept
// in guarded memory for as long as the store, the key and the wrap are the same.
class OpenedSeed {
public:
    // Hits only when store, key, wrap and stored text all match, so a renewed key, a changed
    // password or a re-wrapped secret misses and is opened afresh. The result is an ordinary copy
    // that the caller must wipe.
    std::optional<QByteArray> find(const QString &store, const QString &keyId, const QByteArray &wrap,
                                   const QString &stored) {
        std::lock_guard lock(mutex_);
        if (!seed_ || store != store_ || keyId != keyId_ || wrap != wrap_ || stored != stored_)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char *>(seed_), SeedBytes);
    }
    // Replaces whatever was held, in the same guarded block. The seed must be SeedBytes long,
    // since that many bytes are copied without a test.
    void keep(const QString &store, const QString &keyId, const QByteArray &wrap, const QString &stored,
              const QByteArray &seed) {
        std::lock_guard lock(mutex_);
        if (!seed_)
            seed_ = static_cast<unsigned char *>(sodium_malloc(SeedBytes));
        // Without guarded memory nothing is kept; find goes on missing and the seed is derived
        // again for each signature.
        if (!seed_)
            return;
        std::memcpy(seed_, seed.constData(), SeedBytes);
        store_ = store;
        keyId_ = keyId;
        wrap_ = wrap;
        stored_ = stored;
    }

private:
    std::mutex mutex_;
    unsigned char *seed_ = nullptr;
    QString store_, keyId_, stored_;
    QByteArray wrap_;
};

// One instance serves all PlantKeys objects of the process, which is why it carries a mutex.
OpenedSeed &openedSeed() {
    static OpenedSeed seed;
    return seed;
}

// Reads by position, in the order of keyColumns. Queries that also need Secret append it after
// these four, at index 4.
PlantKey keyOf(const RowStream &rows) {
    PlantKey k;
    k.id = rows.text(0);
    k.publicKey = QByteArray::fromBase64(rows.text(1).toLatin1());
    k.validFrom = rows.text(2);
    k.validUntil = rows.text(3);
    return k;
}

const QString keyColumns = QStringLiteral("KeyId, PublicKey, ValidFrom, ValidUntil");

} // namespace

QString PlantKey::IdOf(const QByteArray &publicKey) {
    sodiumReady();
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, bytes(publicKey), static_cast<unsigned long long>(publicKey.size()),
                       nullptr, 0);
    // Three of the 32 hash bytes are encoded and then cut to KeyIdLength, so two keys can come out
    // with the same id. make() draws again when that happens.
    return SignedTicket::Base32(QByteArray(reinterpret_cast<const char *>(hash), 3))
        .left(SignedTicket::KeyIdLength);
}

// Besides the password it prepares identity_, a short fingerprint by which OpenedSeed tells wraps
// apart without holding the password. For a server it is "server:" and 32 hex digits, the fixed
// first line keeping the hash distinct from a plain hash of the password.
KeyWrap::KeyWrap(Kind kind, const QString &password) : kind_(kind), password_(password) {
    if (kind == Kind::Local) {
        identity_ = QByteArrayLiteral("local");
        return;
    }
    sodiumReady();
    const QByteArray text = "vorlane plant key wrap\n" + password.toUtf8();
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, bytes(text), static_cast<unsigned long long>(text.size()), nullptr,
                       0);
    identity_ = QByteArrayLiteral("server:") + QByteArray(reinterpret_cast<const char *>(hash), 16).toHex();
}

KeyWrap KeyWrap::Local() {
    return KeyWrap(Kind::Local, {});
}

KeyWrap KeyWrap::Server(const QString &password) {
    return KeyWrap(Kind::Server, password);
}

// The store decides the wrap: PCs sharing a server all know its database password and can open the
// same secret, while any other store relies on this PC's LocalSecret.
KeyWrap KeyWrap::ForStore(const Connection &conn, const QString &iniPath) {
    if (conn.kind() != StoreKind::Server)
        return Local();
    try {
        return Server(StoreSetting::read(iniPath).server.password);
    } catch (const DbError &) {
        // The connection is open, so the setting was readable moments ago;
        // without it no secret opens, and signing says so.
        return Server(QString());
    }
}

bool KeyWrap::IsLocal(const QString &stored) {
    return LocalSecret::isProtected(stored);
}

// For a server the result is "srv1:", the salt, a colon and the box, both in base64: 5 + 24 + 1 +
// 96 = 126 characters. On failure why is set and no value returned.
std::optional<QString> KeyWrap::wrap(const QByteArray &seed, const QString &keyId, QString *why) const {
    if (!sodiumReady()) {
        *why = QStringLiteral("无法初始化加密组件。");
        return std::nullopt;
    }
    if (kind_ == Kind::Local) {
        QString text = QString::fromLatin1(seed.toBase64());
        const std::optional<QString> stored = LocalSecret::protect(text, why);
        wipe(text);
        return stored;
    }
    // A new salt each time gives a new key, so wrapping the same seed twice yields two different
    // texts.
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    randombytes_buf(salt.data(), SaltBytes);
    QByteArray password = password_.toUtf8();
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    // unwrap has to derive with the same limits and algorithm. Changing them in one place only, or
    // for secrets already stored, gives another key, and those secrets no longer open.
    const int derived = crypto_pwhash(
        key, sizeof key, password.constData(), static_cast<unsigned long long>(password.size()), bytes(salt),
        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    // Wiped before the result is looked at, so that the failure path leaves no password behind
    // either.
    wipe(password);
    if (derived != 0) {
        *why = QStringLiteral("内存不足，无法保护签名密钥。");
        return std::nullopt;
    }
    // Layout: 24 bytes of nonce, 32 of encrypted seed, 16 of authentication tag, 72 in all. unwrap
    // takes the box apart by the same offsets.
    QByteArray box(NonceBytes + SeedBytes + MacBytes, Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, NonceBytes);
    const QByteArray id = keyId.toUtf8();
    // The key id is authenticated along with the seed though not stored in the box, so a secret
    // copied to another key's row fails to open there.
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + NonceBytes, nullptr, bytes(seed), SeedBytes, bytes(id),
                                               static_cast<unsigned long long>(id.size()), nullptr, nonce,
                                               key);
    sodium_memzero(key, sizeof key);
    return serverPrefix + QString::fromLatin1(salt.toBase64()) + QLatin1Char(':') +
           QString::fromLatin1(box.toBase64());
}

// Undoes wrap for the same kind. Text of the other kind, a malformed one or a wrong password all
// give no value, without a reason; the caller words the message. A returned seed is plain and must
// be wiped by the caller.
std::optional<QByteArray> KeyWrap::unwrap(const QString &stored, const QString &keyId) const {
    if (!sodiumReady())
        return std::nullopt;
    if (kind_ == Kind::Local) {
        if (!LocalSecret::isProtected(stored))
            return std::nullopt;
        std::optional<QString> text = LocalSecret::unprotect(stored);
        if (!text)
            return std::nullopt;
        QByteArray seed = QByteArray::fromBase64(text->toLatin1());
        wipe(*text);
        if (seed.size() != SeedBytes) {
            wipe(seed);
            return std::nullopt;
        }
        return seed;
    }
    if (!stored.startsWith(serverPrefix))
        return std::nullopt;
    const QStringList parts = stored.mid(serverPrefix.size()).split(QLatin1Char(':'));
    // Base64 contains no colon, so a well-formed secret splits into exactly two parts.
    if (parts.size() != 2)
        return std::nullopt;
    const QByteArray salt = QByteArray::fromBase64(parts[0].toLatin1());
    const QByteArray box = QByteArray::fromBase64(parts[1].toLatin1());
    // The sizes are settled before the box is read by offsets, which would otherwise run past a
    // shorter one.
    if (salt.size() != SaltBytes || box.size() != NonceBytes + SeedBytes + MacBytes)
        return std::nullopt;
    QByteArray password = password_.toUtf8();
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    const int derived = crypto_pwhash(
        key, sizeof key, password.constData(), static_cast<unsigned long long>(password.size()), bytes(salt),
        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    wipe(password);
    if (derived != 0)
        return std::nullopt;
    QByteArray seed(SeedBytes, Qt::Uninitialized);
    const QByteArray id = keyId.toUtf8();
    const int opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char *>(seed.data()), nullptr, nullptr, bytes(box) + NonceBytes,
        SeedBytes + MacBytes, bytes(id), static_cast<unsigned long long>(id.size()), bytes(box), key);
    sodium_memzero(key, sizeof key);
    // The tag fails to match when the password, the key id or any byte of the box differs; the
    // three cases cannot be told apart.
    if (opened != 0) {
        wipe(seed);
        return std::nullopt;
    }
    return seed;
}

PlantKeys::PlantKeys(const Connection &conn, KeyWrap wrap) : conn_(conn), wrap_(std::move(wrap)) {}

// PostgreSQL folds unquoted names to lower case, hence "plantkey"; SQLite keeps the spelling used
// at creation, hence the comparison without case.
bool PlantKeys::haveTable() const {
    if (conn_.kind() == StoreKind::Server)
        return conn_
                   .open(QStringLiteral("select c.relname from pg_class c"
                                        " join pg_namespace n on n.oid = c.relnamespace"
                                        " where n.nspname = current_schema() and c.relname = ?"),
                         {QStringLiteral("plantkey")})
                   .recordCount() > 0;
    return conn_
               .open(QStringLiteral(
                         "select name from sqlite_master where type = ? and name = ? collate nocase"),
                     {QStringLiteral("table"), QStringLiteral("PlantKey")})
               .recordCount() > 0;
}

QList<PlantKey> PlantKeys::all() const {
    QList<PlantKey> keys;
    if (!haveTable())
        return keys;
    // Keys in use come first, then the latest start. KeyId settles ties, which keeps the order
    // steady from call to call, as CheckPage::Refresh compares whole pages made from this list.
    RowStream rows = conn_.stream(
        QStringLiteral("select %1 from PlantKey"
                       " order by case when ValidUntil is null then 0 else 1 end, ValidFrom desc, KeyId")
            .arg(keyColumns));
    while (rows.next())
        keys << keyOf(rows);
    return keys;
}

// Returns the secret still wrapped. Should several rows have no end date, the one with the latest
// start wins.
std::optional<PlantKeys::Stored> PlantKeys::inUse() const {
    RowStream rows = conn_.stream(
        QStringLiteral("select %1, Secret from PlantKey where ValidUntil is null order by ValidFrom desc")
            .arg(keyColumns));
    if (!rows.next())
        return std::nullopt;
    return Stored{keyOf(rows), rows.text(4)};
}

// Inserts a new key as the one in use but neither commits nor retires another. Callers hold a
// transaction and the PlantKey numbering lock, so that no other PC can add a key between the
// search for the id and the insert.
std::optional<PlantKey> PlantKeys::make(const QDateTime &now, QString *why) const {
    if (!sodiumReady()) {
        *why = QStringLiteral("无法初始化加密组件。");
        return std::nullopt;
    }
    QByteArray seed(SeedBytes, Qt::Uninitialized);
    PlantKey key;
    // An id already listed (one key in a million) is not given twice.
    for (;;) {
        randombytes_buf(seed.data(), SeedBytes);
        key.publicKey = publicKeyOf(seed);
        key.id = PlantKey::IdOf(key.publicKey);
        if (conn_.open(QStringLiteral("select KeyId from PlantKey where KeyId = ?"), {key.id})
                .recordCount() == 0)
            break;
    }
    const std::optional<QString> stored = wrap_.wrap(seed, key.id, why);
    if (!stored) {
        wipe(seed);
        return std::nullopt;
    }
    key.validFrom = now.toString(stampFormat);
    // The null ValidUntil is what makes this the key in use.
    conn_.execute(
        QStringLiteral("insert into PlantKey (KeyId, PublicKey, ValidFrom, ValidUntil, Secret)"
                       " values (?, ?, ?, ?, ?)"),
        {key.id, QString::fromLatin1(key.publicKey.toBase64()), key.validFrom, QVariant(), *stored});
    // The seed is at hand, so the first signature needs no second derivation. If the caller rolls
    // back, no row carries this stored text and find never returns it.
    if (conn_.kind() == StoreKind::Server)
        openedSeed().keep(conn_.storeName(), key.id, wrap_.identity(), *stored, seed);
    wipe(seed);
    return key;
}

// Makes the plant's first key on demand, then signs. Only failures set the outcome and why, and
// madeKey stays true even when a later step fails, because that key is committed by then.
PlantKeys::Seal PlantKeys::seal(const SignedTicket::Values &values, const QDateTime &now) const {
    Seal result;
    if (!haveTable()) {
        result.outcome = SealOutcome::NoTable;
        result.why = QStringLiteral("数据库还没有签名密钥表，请用本版本的程序打开一次数据库。");
        return result;
    }
    std::optional<Stored> stored = inUse();
    // This first look takes no lock, so ordinary signing does not queue up behind other PCs. Only
    // when no key is found is the lock taken and the question asked again.
    if (!stored) {
        Transaction t(conn_);
        conn_.lockNumbering(QStringLiteral("PlantKey"));
        stored = inUse(); // another PC may have made it meanwhile
        if (!stored) {
            const std::optional<PlantKey> made = make(now, &result.why);
            if (!made) {
                result.outcome = SealOutcome::SecretUnusable;
                // Leaving before commit rolls back and releases the lock.
                return result;
            }
            result.madeKey = true;
            t.commit();
            // Read back from the table, so that signing uses the row as stored and the same path
            // as on later runs.
            stored = inUse();
            if (!stored)
                throw DbError(0, QStringLiteral("新生成的签名密钥没有保存到数据库中。"));
        } else {
            t.commit();
        }
    }
    result.key = stored->key;
    // The body carries the key's id, which Check uses to find the public key. Building it before
    // the secret is opened spares the slow derivation when a field does not fit.
    const SignedTicket::Body body = SignedTicket::MakeBody(stored->key.id, values);
    if (body.outcome != SignedTicket::BodyOutcome::Made) {
        result.outcome = SealOutcome::FieldsUnfit;
        result.why = body.outcome == SignedTicket::BodyOutcome::MissingField
                         ? QStringLiteral("签名内容缺少“%1”。").arg(SignedTicket::Caption(body.field))
                         : QStringLiteral("“%1”不是签名内容中的项目。").arg(body.field);
        return result;
    }
    // Only a server's secret, slow to open on purpose, is kept open for the run.
    const bool keepOpen = conn_.kind() == StoreKind::Server;
    std::optional<QByteArray> seed =
        keepOpen ? openedSeed().find(conn_.storeName(), stored->key.id, wrap_.identity(), stored->secret)
                 : std::nullopt;
    if (!seed)
        seed = wrap_.unwrap(stored->secret, stored->key.id);
    // A secret that opens but is not the row's key is no use either.
    if (seed && publicKeyOf(*seed) != stored->key.publicKey) {
        wipe(*seed);
        seed.reset();
    }
    if (!seed) {
        result.outcome = SealOutcome::SecretUnusable;
        result.why = conn_.kind() == StoreKind::Server
                         ? QStringLiteral("本厂的签名密钥 %1 在本电脑上无法打开：它是用另一个数据库密码保护的"
                                          "（数据库用户的密码改过，或本电脑用另一个数据库用户登录）。")
                               .arg(stored->key.id)
                         : QStringLiteral("本厂的签名密钥 %1 在本电脑上无法打开：数据库是从另一台电脑或另一个"
                                          "用户复制来的，或本用户的密钥文件 %2 已丢失。")
                               .arg(stored->key.id, LocalSecret::keyFilePath());
        return result;
    }
    // Reached only by a seed that matched the public key, so a wrong one is never kept.
    if (keepOpen)
        openedSeed().keep(conn_.storeName(), stored->key.id, wrap_.identity(), stored->secret, *seed);
    const QByteArray signature = signWith(*seed, body.text.toUtf8());
    wipe(*seed);
    result.text = SignedTicket::WithSignature(body.text, signature);
    return result;
}

// Retires the key in use and makes its successor in one transaction, so other connections see
// either the old key or the new one. With no key in use it simply makes one and retired stays
// empty.
PlantKeys::Renewal PlantKeys::renew(const QDateTime &now) const {
    Renewal r;
    Transaction t(conn_);
    conn_.lockNumbering(QStringLiteral("PlantKey"));
    if (const std::optional<Stored> old = inUse()) {
        r.retired = old->key;
        r.retired->validUntil = now.toString(stampFormat);
        // Erasing the secret means the retired key can no longer sign, while its public key stays
        // for checking older tickets.
        conn_.execute(QStringLiteral("update PlantKey set ValidUntil = ?, Secret = ? where KeyId = ?"),
                      {r.retired->validUntil, QVariant(), old->key.id});
    }
    const std::optional<PlantKey> made = make(now, &r.why);
    if (!made) {
        // The retirement is undone along with the rest, so the result must not report it.
        r.retired.reset();
        return r; // rolled back: the old key stays in use
    }
    r.made = *made;
    t.commit();
    return r;
}

// Moves each stored secret from one wrap to another, for instance after a change of password, and
// reports per key whether it could. It opens no transaction, so a caller who needs all or nothing
// has to hold one around it.
QList<PlantKeys::Moved> PlantKeys::Rewrap(const Connection &conn, const KeyWrap &from, const KeyWrap &into,
                                          const QDateTime &now) {
    QList<Moved> moved;
    QList<Stored> stored;
    {
        // The rows are collected and the stream closed before the updates start, so that no
        // reading is under way on the table being written.
        RowStream rows = conn.stream(
            QStringLiteral("select %1, Secret from PlantKey where Secret is not null order by ValidFrom")
                .arg(keyColumns));
        while (rows.next())
            stored.append({keyOf(rows), rows.text(4)});
    }
    for (Stored &s : stored) {
        std::optional<QByteArray> seed = from.unwrap(s.secret, s.key.id);
        // The same test as in seal: a seed that does not produce the row's public key is treated
        // as one that did not open.
        if (seed && publicKeyOf(*seed) != s.key.publicKey) {
            wipe(*seed);
            seed.reset();
        }
        QString why;
        const std::optional<QString> rewrapped = seed ? into.wrap(*seed, s.key.id, &why) : std::nullopt;
        if (seed)
            wipe(*seed);
        if (rewrapped) {
            conn.execute(QStringLiteral("update PlantKey set Secret = ? where KeyId = ?"),
                         {*rewrapped, s.key.id});
            moved.append({s.key, true});
            continue;
        }
        // A key whose secret cannot be carried over is of no use for signing, so it is retired now
        // and the next seal makes a new one. A key retired earlier keeps its original end date.
        if (s.key.inUse())
            s.key.validUntil = now.toString(stampFormat);
        conn.execute(
            QStringLiteral("update PlantKey set ValidUntil = ?, Secret = ? where KeyId = ?"),
            {s.key.validUntil.isEmpty() ? QVariant() : QVariant(s.key.validUntil), QVariant(), s.key.id});
        moved.append({s.key, false});
    }
    return moved;
}

// Needs neither store nor secret, just the text and a list of public keys. The reading is judged
// first, so a damaged ticket is reported as damaged even when the list is empty. Validity dates
// are not compared: a retired key verifies too, and its dates reach the caller in key.
PlantKeys::Checked PlantKeys::Check(const QString &signedText, const QList<PlantKey> &keys) {
    Checked c;
    c.reading = SignedTicket::Read(signedText);
    if (c.reading.outcome == SignedTicket::ReadOutcome::NotATicket)
        return c;
    if (c.reading.outcome == SignedTicket::ReadOutcome::Damaged) {
        c.verdict = Verdict::Damaged;
        return c;
    }
    if (keys.isEmpty()) {
        c.verdict = Verdict::NoKeys;
        return c;
    }
    const auto key =
        std::find_if(keys.begin(), keys.end(), [&](const PlantKey &k) { return k.id == c.reading.keyId; });
    if (key == keys.end()) {
        c.verdict = Verdict::UnknownKey;
        return c;
    }
    sodiumReady();
    // libsodium reads a fixed 32 bytes of public key, so the length is tested before the call.
    const bool good = key->publicKey.size() == crypto_sign_PUBLICKEYBYTES &&
                      crypto_sign_verify_detached(bytes(c.reading.signature), bytes(c.reading.message),
                                                  static_cast<unsigned long long>(c.reading.message.size()),
                                                  bytes(key->publicKey)) == 0;
    c.verdict = good ? Verdict::Good : Verdict::BadSignature;
    // The key is handed out only with a good signature; the other verdicts leave it unset.
    if (good)
        c.key = *key;
    return c;
}
