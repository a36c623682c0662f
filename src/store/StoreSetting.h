#pragma once

#include "store/DataStore.h"

#include <QString>

#include <optional>

// Which store this PC uses, kept in login.ini in a section of its own
// ([STORE]; the keys of the database settings dialog in [LOGIN] keep their
// own job): kind (embedded or postgresql), host, port, database, user and the
// password, protected as the dialog protects its password. No section: the
// embedded store.
namespace StoreSetting {

inline const QString Section = QStringLiteral("STORE");
inline const QString EmbeddedKind = QStringLiteral("embedded");
inline const QString ServerKind = QStringLiteral("postgresql");

struct Choice {
    StoreKind kind = StoreKind::Embedded;
    ServerAddress server;
};

// The store chosen in the settings file. Throws DbError saying what is wrong
// when the section cannot be used (an unknown kind, a port that is no number,
// a password that cannot be unprotected): the program never guesses a store.
Choice read(const QString &iniPath);

// The store the section names, as far as it can be read, to show it: never
// throws. Another kind than embedded counts as a server; a port that is no
// port gives 0, a password that cannot be unprotected an empty one.
Choice readForShowing(const QString &iniPath);

// Writes the server, its password protected, in one replacement of the file.
// False and why (in Chinese) when the key or the file cannot be written.
bool writeServer(const QString &iniPath, const ServerAddress &address, QString *error);
// Back to the embedded store: the server's keys are removed.
bool writeEmbedded(const QString &iniPath, QString *error);

// postgresql://USER@HOST[:PORT]/DATABASE, names percent-encoded where needed.
// A password in the address is refused (it would be seen in the list of
// running programs); so are options. Nothing and why when it is not such an
// address.
std::optional<ServerAddress> parseUrl(const QString &url, QString *error);

} // namespace StoreSetting
