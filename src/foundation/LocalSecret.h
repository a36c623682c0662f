#pragma once

#include <QString>

#include <optional>

// Secrets kept in settings files (the database password of login.ini) are
// stored encrypted with a key that only the current user can read: a random
// key in a file of its own, vorlane/secret.key in the user's configuration
// folder, owner-only, created on first use. The stored form is
// "enc1:" followed by the base64 of nonce and ciphertext (libsodium's
// secretbox), so it is recognised among older plain values.
namespace LocalSecret {

inline constexpr char Prefix[] = "enc1:";

QString keyFilePath();

bool isProtected(const QString &stored);

// The stored form of the text. Creates the key file when there is none yet.
// Nothing and a Chinese explanation when no key can be had; an existing key
// file is never replaced.
std::optional<QString> protect(const QString &plain, QString *error = nullptr);

// The text again. A value without the prefix is returned unchanged (older
// settings files kept it plain). Nothing when a protected value cannot be
// opened: no key file, an unreadable or other key, a damaged value. Never
// creates a key file.
std::optional<QString> unprotect(const QString &stored);

} // namespace LocalSecret
