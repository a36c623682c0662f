#pragma once

#include "signing/SignedTicket.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Connection;

// The plant's signing keys, in the store's table PlantKey: one Ed25519 key in
// use (made the first time a ticket is signed) and the keys it replaced,
// whose public keys stay listed with their dates so that old papers still
// check. The secret key is kept only wrapped (KeyWrap), never shown, logged
// or written in the clear; a retired key's secret is wiped.
struct PlantKey {
    QString id;           // four base32 characters, named in every text it signed
    QByteArray publicKey; // 32 bytes
    QString validFrom;    // yyyy-MM-dd HH:mm:ss
    QString validUntil;   // the same; empty while the key is in use
    bool inUse() const { return validUntil.isEmpty(); }
    // The id of a public key: the first 20 bits of its BLAKE2b-256 hash, in base32.
    static QString IdOf(const QByteArray &publicKey);
};

// How a store keeps its secret key, so that whoever can use the store on a
// PC of the plant can sign and a copy of the store alone cannot:
// - the PC's own store: with the key of the PC's user that protects the
//   program's other secrets (LocalSecret: ~/.config/vorlane/secret.key);
// - a database server: with a key derived (Argon2id, a salt of its own for
//   each key) from the password of the database role every PC logs in with,
//   which the database and a pg_dump of it do not hold.
class KeyWrap {
public:
    static KeyWrap Local();
    static KeyWrap Server(const QString &password);
    // The wrap of the program's store on this PC: a server's password from
    // the settings file that names the server.
    static KeyWrap ForStore(const Connection &conn, const QString &iniPath);

    // The stored form of a seed (32 bytes) for the key with that id; nothing
    // and why (in Chinese) when it cannot be wrapped.
    std::optional<QString> wrap(const QByteArray &seed, const QString &keyId, QString *why) const;
    // The seed again; nothing when the stored form is not this wrap's or does not open.
    std::optional<QByteArray> unwrap(const QString &stored, const QString &keyId) const;
    // Who a stored form was wrapped for, as the store's text shows it.
    static bool IsLocal(const QString &stored);
    // What tells two wraps apart (a hash, never the password).
    QByteArray identity() const { return identity_; }

private:
    enum class Kind { Local, Server };
    KeyWrap(Kind kind, const QString &password);
    Kind kind_;
    QString password_;
    QByteArray identity_;
};

class PlantKeys {
public:
    PlantKeys(const Connection &conn, KeyWrap wrap);

    // Every key of the store, the one in use first, then the others newest
    // first; none when the store has no table of keys yet. Throws DbError.
    QList<PlantKey> all() const;
    // Whether the store has the table (a store of an earlier version does
    // not until this version opens it). Throws DbError.
    bool haveTable() const;

    enum class SealOutcome {
        Sealed,
        FieldsUnfit,    // the values are not those of a ticket (SignedTicket::MakeBody)
        SecretUnusable, // the key in use cannot be opened here: make a new one (renew)
        NoTable,        // a store of an earlier version, not opened by this one yet
    };
    struct Seal {
        SealOutcome outcome = SealOutcome::Sealed;
        QString text; // the signed text
        PlantKey key; // the key that signed it
        // The store had no key in use and has one now: the caller writes the
        // check page anew (CheckPage::Refresh), so that it carries the key.
        bool madeKey = false;
        QString why; // what is wrong, for the outcomes other than Sealed
    };
    // Signs the values with the key in use, making it first when there is
    // none (under a lock: two PCs signing their first ticket at once make one
    // key). Throws DbError when the store fails.
    Seal seal(const SignedTicket::Values &values, const QDateTime &now) const;

    struct Renewal {
        std::optional<PlantKey> retired;
        PlantKey made;
        QString why; // empty when it worked; otherwise nothing was changed
    };
    // Retires the key in use (its secret wiped, its public key kept with its
    // dates) and makes a new one, in one transaction. Throws DbError.
    Renewal renew(const QDateTime &now) const;

    // What happened to one key when a store's keys moved to another wrap.
    struct Moved {
        PlantKey key;
        bool carried = false; // false: its secret did not open with `from`; wiped, the key retired
    };
    // Rewraps every secret of the open store from one wrap to the other, in
    // the caller's transaction (the copy to a server). A secret that does
    // not open is wiped and its key, when in use, retired: the next ticket
    // signed makes a new one. Throws DbError.
    static QList<Moved> Rewrap(const Connection &conn, const KeyWrap &from, const KeyWrap &into,
                               const QDateTime &now);

    // What a signed text is worth against the plant's keys.
    enum class Verdict {
        Good,
        NotATicket,   // no signed ticket at all
        Damaged,      // cut short, a field too many or too few, a broken escape
        UnknownKey,   // signed with a key that is none of the plant's
        BadSignature, // the plant's key, but the signature does not cover this text
        NoKeys,       // the plant has no key to check with
    };
    struct Checked {
        Verdict verdict = Verdict::NotATicket;
        SignedTicket::Reading reading;
        PlantKey key; // Good: the key that signed it
    };
    static Checked Check(const QString &signedText, const QList<PlantKey> &keys);

private:
    struct Stored {
        PlantKey key;
        QString secret;
    };
    std::optional<Stored> inUse() const;
    std::optional<PlantKey> make(const QDateTime &now, QString *why) const;

    const Connection &conn_;
    KeyWrap wrap_;
};
