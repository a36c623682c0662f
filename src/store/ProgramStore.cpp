#include "store/ProgramStore.h"

#include "foundation/AppHome.h"
#include "store/StoreBackup.h"
#include "store/StoreSchema.h"
#include "store/StoreSetting.h"

#include <QFileInfo>

ProgramStore::ProgramStore() : data_(QStringLiteral("DataConn")), reports_(QStringLiteral("ReportConn")) {}

ProgramStore::~ProgramStore() {
    release();
}

QString ProgramStore::open() {
    const QString iniPath = AppHome::filePath(QStringLiteral("login.ini"));
    StoreCopy::connectionClosing(data_.sqliteHandle());
    data_.close();
    try {
        // A server chosen for this PC is used or its failure reported: falling
        // back to the embedded store would split the tickets over two stores.
        const StoreSetting::Choice choice = StoreSetting::read(iniPath);
        file_.clear();
        server_.reset();
        if (choice.kind == StoreKind::Server) {
            try {
                server_ = choice.server;
                data_.openServer(choice.server);
                StoreSchema::checkTables(data_);
                StoreSchema::upgrade(data_);
            } catch (const DbError &e) {
                throw DbError(e.kind(), e.number(),
                              e.description() +
                                  QStringLiteral("\n（数据库服务器：%1）").arg(choice.server.url()));
            }
        } else {
            const QString store = AppHome::filePath(QStringLiteral("rpt/ERP.MDB"));
            file_ = store;
            if (!QFileInfo::exists(store))
                StoreSchema::createStore(store);
            data_.openSqliteFile(store);
            StoreSchema::checkTables(data_);
            StoreSchema::upgrade(data_);
        }
        return {};
    } catch (const DbError &e) {
        data_.close();
        return e.description();
    }
}

std::function<void(Connection &)> ProgramStore::connector() const {
    if (server_)
        return [server = *server_](Connection &conn) {
            conn.openServer(server);
        };
    return [file = file_](Connection &conn) {
        conn.openSqliteFile(file);
    };
}

void ProgramStore::release() {
    StoreCopy::connectionClosing(data_.sqliteHandle());
    data_.close();
    reports_.close();
}
