#pragma once

// The drivers behind Connection: one Session class per kind of store. Only the
// data store and its drivers include this header.

#include "store/DataStore.h"

#include <QHash>
#include <QStringList>

#include <memory>

// The column names of a statement's rows, found by exact name or without
// regard to case; shared by the runs of one statement while they stay the same.
struct StoreColumns {
    QStringList names;
    QHash<QString, int> exact;
    QHash<QString, int> folded;

    static std::shared_ptr<const StoreColumns> make(const QStringList &names);
};

// One run of a statement, read row by row.
class Connection::Cursor {
public:
    virtual ~Cursor() = default;
    // Moves to the next row; false after the last, when the run is already
    // over (release()). Throws DbError.
    virtual bool step() = 0;
    // Ends the run and gives the statement back for its next reader.
    virtual void release() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // Columns of the current row (the caller checks that there is one).
    virtual QVariant value(int column) const = 0;
    virtual QByteArrayView utf8(int column) const = 0;
    // What value(column).toString() gives, empty for a null.
    virtual QString text(int column) const {
        const QVariant v = value(column);
        return v.isNull() ? QString(QLatin1String("")) : v.toString();
    }
    // The names of the statement's columns, also after the run is over.
    virtual std::shared_ptr<const StoreColumns> columns() = 0;
};

// An open store.
class Connection::Session {
public:
    virtual ~Session() = default;
    virtual StoreKind kind() const = 0;
    virtual bool isOpen() const = 0;
    // Runs that are still being read fail at their next step.
    virtual void close() = 0;
    // The file or the server, for messages.
    virtual QString storeName() const = 0;
    virtual QString fileName() const { return {}; }

    virtual std::shared_ptr<Cursor> run(const QString &sql, const QVariantList &params) = 0;
    // Runs a statement to its end; the number of rows it changed.
    virtual int execute(const QString &sql, const QVariantList &params) = 0;
    // A statement whose outcome is only success or failure; see Connection.
    virtual void executeWithNext(const QString &sql, const QVariantList &params) { execute(sql, params); }
    // A query whose rows are handed over when it has run; see Connection.
    virtual void queryWithNext(const QString &sql, const QVariantList &params,
                               const std::function<void(std::shared_ptr<Cursor>)> &rows) {
        rows(run(sql, params));
    }
    virtual void insertRows(const QString &table, const QStringList &columns,
                            const std::function<bool(QVariantList &row)> &next) = 0;

    // grouped: see Transaction::Commit::Grouped.
    virtual void begin(bool grouped) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Called from another thread (Connection::interrupt).
    virtual void interrupt() = 0;

    enum class Lock { Numbering, Setup, Counting };
    virtual void lock(Lock lock, const QString &name) = 0;

    // Notices (Connection::listen); a file has none.
    virtual void listen(const QString &) {}
    virtual int noticeSocket() const { return -1; }
    virtual int takeNotices() { return 0; }

    // A function of the program's own (Connection::addFunction).
    virtual void addFunction(const Connection::Function &function) = 0;
    virtual sqlite3 *sqliteHandle() const { return nullptr; }
};

namespace StoreDriver {

// The error of a stream read on after its connection closed.
DbError closedUnderStream();
DbError notOpen();

// Opens (or creates) an SQLite file.
std::shared_ptr<Connection::Session> openSqlite(const QString &file, bool mayCreate);
// Connects to a PostgreSQL server.
std::shared_ptr<Connection::Session> openServer(const ServerAddress &address, int timeoutSeconds);

// The program's name of a missing table or column: how the statement spells
// it (a server reports names in lower case), else the name as reported.
QString nameAsWritten(const QString &sql, const QString &reported);

} // namespace StoreDriver
