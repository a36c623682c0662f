#pragma once

#include "store/DataStore.h"
#include "store/StoreSchema.h"

#include <QString>

#include <optional>

// Points this PC at a database server: the one way of `vorlane --use-server`
// and of the database settings dialog. The PC goes back to its own store with
// StoreSetting::writeEmbedded.
namespace StoreSwitch {

enum class Outcome {
    Set,      // the database is this system's (set up now or before) and the setting is written
    Unusable, // no connection, or a database that is not this system's; nothing changed
    NotSaved, // the database is ready, but the setting could not be written; nothing changed here
};

struct Result {
    Outcome outcome = Outcome::Unusable;
    // Whether the tables were made now or found; nothing when the database
    // was not set up (unusable, or a setting that could not be written anyway).
    std::optional<StoreSchema::ServerSetup> setup;
    QString why; // Unusable and NotSaved, in Chinese
};

// Connects to the server, sets up an empty database once (even when several
// PCs do it at the same moment) or finds this system's tables in it, refusing
// any other database unchanged, and only then writes section [STORE] of
// iniPath, the password protected. A read-only settings file is found before
// the server is reached.
Result useServer(const QString &iniPath, const ServerAddress &address,
                 int timeoutSeconds = Connection::ConnectTimeoutSeconds);

// Whether the setting in iniPath names the PC's own store: no section, or
// kind embedded. A section that cannot be read names no store.
bool embeddedInUse(const QString &iniPath);

// The tickets in a store file; -1 when there is no file or it cannot be read.
int ticketsIn(const QString &storeFile);

} // namespace StoreSwitch
