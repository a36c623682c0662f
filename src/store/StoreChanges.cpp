/*
 * Tells a view whether the store may have changed, by one of two routes picked from the
 * connection's kind. On a server, start() listens on the channel that the trigger function
 * notifies, and changed() takes the notices that came in. On a file, start() records a baseline
 * count and changed() compares a fresh reading with it.
 */
#include "store/StoreChanges.h"

#include "store/DataStore.h"

const QStringList &StoreChanges::NotifyingTables() {
    static const QStringList tables{QStringLiteral("TranMain"), QStringLiteral("TranSub"),
                                    QStringLiteral("PourOrder")};
    return tables;
}

QString StoreChanges::ServerFunction() {
    // One notice of the same text a transaction, sent when it commits.
    return QStringLiteral("create or replace function vorlane_changed() returns trigger language plpgsql as"
                          " $$begin perform pg_notify('%1', ''); return null; end$$")
        .arg(Channel());
}

QString StoreChanges::TriggerName(const QString &table) {
    return table + QStringLiteral("_changed");
}

// The function from ServerFunction() must exist before this statement runs, since PostgreSQL looks
// it up when creating the trigger.
QString StoreChanges::TriggerStatement(const QString &table) {
    // Once a statement, not once a row: a save costs one call however many rows it writes.
    return QStringLiteral("create trigger %1 after insert or update or delete on %2"
                          " for each statement execute procedure vorlane_changed()")
        .arg(TriggerName(table), table);
}

void StoreChanges::start() {
    if (conn_.kind() == StoreKind::Server)
        conn_.listen(Channel());
    else
        version_ = dataVersion();
}

bool StoreChanges::changed() {
    if (conn_.kind() == StoreKind::Server)
        return conn_.takeNotices() > 0;
    const qint64 now = dataVersion();
    // Only a difference counts, not its size: with 5 stored, a reading of 7 gives true once, and
    // the next 7 gives false.
    const bool changed = now != version_;
    version_ = now;
    return changed;
}

int StoreChanges::socket() const {
    return conn_.kind() == StoreKind::Server ? conn_.noticeSocket() : -1;
}

qint64 StoreChanges::dataVersion() const {
    const RecordSet rs = conn_.open(QStringLiteral("PRAGMA data_version"));
    return rs.recordCount() ? rs.value(QStringLiteral("data_version")).toLongLong() : -1;
}
