/*
 * Keeps the state the windows share and opens the store behind DataConn, either a database server
 * or the local SQLite file, as the settings file says. OpenDataStore fills IniPath first and
 * ReportPath only once the store has opened. CheckRight queries DataConn for CurrentUserId, so it
 * needs an open store and a logged-in user. DbError ends inside OpenDataStore as a text, but
 * passes through CheckRight to its caller.
 */
#include "store/modSys.h"

#include "foundation/AppHome.h"
#include "foundation/IniFile.h"
#include "store/StoreBackup.h"
#include "store/StoreSchema.h"
#include "store/StoreSetting.h"

#include <QFileInfo>

namespace modSys {

QString AppTitle() {
    return QStringLiteral("Vorlane混凝土送货管理系统");
}

QString CurrentUserId;
QString IniPath;
QString ReportPath;
// Never destroyed: the driver registry they live in may be gone at exit.
Connection &DataConn = *new Connection(QStringLiteral("DataConn"));
Connection &ReportConn = *new Connection(QStringLiteral("ReportConn"));

QString OpenDataStore() {
    const QString home = AppHome::path();
    IniPath = home + QStringLiteral("/login.ini");
    // The handle is fetched before the close, so StoreCopy hears of the connection while it is
    // still open. ReleaseConnections keeps the same order.
    StoreCopy::connectionClosing(DataConn.sqliteHandle());
    DataConn.close();
    try {
        // A server chosen for this PC is used or its failure reported: falling
        // back to the embedded store would split the tickets over two stores.
        const StoreSetting::Choice choice = StoreSetting::read(IniPath);
        if (choice.kind == StoreKind::Server) {
            try {
                DataConn.openServer(choice.server);
                StoreSchema::checkTables(DataConn);
                StoreSchema::upgrade(DataConn);
            } catch (const DbError &e) {
                throw DbError(e.kind(), e.number(),
                              e.description() +
                                  QStringLiteral("\n（数据库服务器：%1）").arg(choice.server.url()));
            }
        } else {
            const QString store = home + QStringLiteral("/rpt/ERP.MDB");
            // Only a missing file is created. One that exists is opened and checked as it stands.
            if (!QFileInfo::exists(store))
                StoreSchema::createStore(store);
            DataConn.openSqliteFile(store);
            // The check comes before the upgrade in both branches, so a store whose check throws
            // is not changed.
            StoreSchema::checkTables(DataConn);
            StoreSchema::upgrade(DataConn);
        }
        ReportPath = home + QStringLiteral("/rpt/");
        return {};
    } catch (const DbError &e) {
        // A failure after the opening, as in the table check, would otherwise leave DataConn on a
        // store reported as unusable.
        DataConn.close();
        return e.description();
    }
}

void ReleaseConnections() {
    StoreCopy::connectionClosing(DataConn.sqliteHandle());
    DataConn.close();
    ReportConn.close();
}

QString GetIniValue(const QString &section, const QString &key, const QString &def, const QString &file) {
    QString value = IniFile::read(file, section, key);
    const int nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    QByteArray bytes = value.toUtf8();
    // The limit counts UTF-8 bytes, so the cut can fall inside a character. With 100 three-byte
    // characters, byte 253 is a continuation byte and i steps back to the lead byte at 252; two
    // bytes are left where three are needed, so the text ends at 252 bytes, 84 whole characters.
    if (bytes.size() > 254) {
        bytes.truncate(254);
        // Do not leave half a character at the cut.
        int i = bytes.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(bytes.at(i)) & 0xC0) == 0x80)
            --i;
        const auto lead = static_cast<unsigned char>(bytes.at(i));
        const int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (bytes.size() - i < need)
            bytes.truncate(i);
        value = QString::fromUtf8(bytes);
    }
    // A key that is present but empty counts as giving nothing, just like a missing one.
    if (!value.isEmpty())
        return value;
    if (def.isEmpty())
        IniFile::remove(file, section, key);
    else
        IniFile::write(file, section, key, def);
    return def;
}

bool IsFlagSet(const QVariant &value) {
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return false; // a true/false value is -1 or 0, never 1
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // Text is compared by its number, so " 1.0 " grants as well as "1", while "-1" and words
        // do not.
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok && d == 1.0;
    }
    default: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok && d == 1.0;
    }
    }
}

qint16 CheckRight(const QString &funCode, const QString &rightColumn) {
    // The column name only picks a value from the fetched row and never enters the SQL text. A
    // user without a row for the function has no right.
    const RecordSet rs = DataConn.open(
        QStringLiteral("select * from UserAcc where UserId = ? and FunCode = ?"), {CurrentUserId, funCode});
    if (rs.recordCount() == 0)
        return 0;
    return IsFlagSet(rs.value(rightColumn)) ? 1 : 0;
}

} // namespace modSys
