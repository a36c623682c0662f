/*
 * Moves this PC to a database server and answers two questions about its embedded store; useServer
 * writes the setting last, so a failed connection or set-up leaves the file as it was.
 */
#include "store/StoreSwitch.h"

#include "foundation/AppHome.h"
#include "store/StoreSetting.h"

#include <QFileInfo>

StoreSwitch::Result StoreSwitch::useServer(const QString &iniPath, const ServerAddress &address,
                                           int timeoutSeconds) {
    Result r;
    if (AppHome::isReadOnlyFile(iniPath)) {
        r.outcome = Outcome::NotSaved;
        r.why = QStringLiteral("文件是只读的：%1").arg(iniPath);
        return r;
    }
    try {
        Connection conn(QStringLiteral("setup"));
        conn.openServer(address, timeoutSeconds);
        r.setup = StoreSchema::setUpServer(conn);
    } catch (const DbError &e) {
        // The outcome stays at its starting value, Unusable.
        r.why = e.description();
        return r;
    }
    // Even when this gives NotSaved, setup stays filled, because the server's tables are ready.
    r.outcome = StoreSetting::writeServer(iniPath, address, &r.why) ? Outcome::Set : Outcome::NotSaved;
    return r;
}

bool StoreSwitch::embeddedInUse(const QString &iniPath) {
    try {
        return StoreSetting::read(iniPath).kind == StoreKind::Embedded;
    } catch (const DbError &) {
        return false;
    }
}

int StoreSwitch::ticketsIn(const QString &storeFile) {
    if (!QFileInfo::exists(storeFile))
        return -1;
    try {
        Connection conn(QStringLiteral("count"));
        conn.openSqliteFile(storeFile);
        // A DbError gives -1 as well, so 0 means the count was read and is zero.
        return conn.open(QStringLiteral("select count(*) as n from TranMain"))
            .value(QStringLiteral("n"))
            .toInt();
    } catch (const DbError &) {
        return -1;
    }
}
