#pragma once

#include "foundation/DbError.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3_context;
struct sqlite3_value;

// The two kinds of store: the SQLite file of one PC, or a PostgreSQL database
// shared by several.
enum class StoreKind { Embedded, Server };

// Where a PostgreSQL database is and who logs in to it.
struct ServerAddress {
    static constexpr int DefaultPort = 5432;
    QString host;
    int port = DefaultPort;
    QString database;
    QString user;
    QString password;

    // postgresql://user@host:port/database, never with the password.
    QString url() const;
};

class RecordSet;
class RowStream;
struct StoreColumns;
struct sqlite3;

// One connection to a data store. Queries bind every value as a parameter
// (written ? in the statement text, whichever the store); only fixed table and
// column names are written into statement text. Statements are prepared once
// and kept for their next run; a statement that a RowStream is still reading
// is never handed to another reader nor finalised under it.
//
// Statements run on both stores. Text compares as bytes on both; what still
// differs is written out: an ascending order of a column that may hold null
// says "nulls first" (SQLite's order; a server puts nulls last), and no
// statement relies on "like" ignoring case (SQLite does for ASCII, a server
// does not).
class Connection {
public:
    // How long a program waits for another program's lock before it gives up.
    static constexpr int BusyWaitMs = 5000;
    // How many prepared statements a connection keeps at most while they are idle.
    static constexpr int StatementCacheSize = 64;
    // How long connecting to a database server may take.
    static constexpr int ConnectTimeoutSeconds = 5;

    explicit Connection(const QString &purpose);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing SQLite file. Never creates it: a missing file is an error.
    void openSqliteFile(const QString &file);
    // Creates a new, empty SQLite file and opens it.
    void createSqliteFile(const QString &file);
    // Connects to a PostgreSQL database. A server that cannot be reached or
    // refuses the login raises DbError saying which.
    void openServer(const ServerAddress &address, int timeoutSeconds = ConnectTimeoutSeconds);
    bool isOpen() const;
    // Streams still being read when the connection closes fail at their next read.
    void close();
    // Stops the statement this connection is running, from another thread:
    // it fails with an error in the thread that runs it. Nothing happens when
    // none runs. The caller makes sure the connection is not closed meanwhile.
    void interrupt() const;
    StoreKind kind() const;
    // The SQLite file; empty for a server.
    QString fileName() const;
    // The file, or the server's address without the password: for messages.
    QString storeName() const;
    // A text as the store keeps it: written as UTF-8, in which half of a
    // surrogate pair on its own does not survive (it becomes "?"). (A server
    // refuses a text with a NUL, which it would keep only up to it.) What
    // the program derives from a stored text (the offered values, the
    // pours) it derives from this.
    QString keptText(const QString &text) const;
    // The SQLite handle, for a store copy that reads through this connection.
    // Null while the connection is closed, and for a server.
    struct sqlite3 *sqliteHandle() const;

    RecordSet open(const QString &sql, const QVariantList &params = {}) const;
    // The rows of a query one by one. Throws DbError.
    RowStream stream(const QString &sql, const QVariantList &params = {}) const;
    // Runs a statement that returns no rows; gives the number of rows it changed.
    int execute(const QString &sql, const QVariantList &params = {}) const;
    // Runs a statement whose outcome is only success or failure. Inside a
    // transaction a server receives it together with the next statement or
    // the commit, in one exchange, and its failure is raised there; on
    // SQLite, and outside a transaction, it runs at once.
    void executeWithNext(const QString &sql, const QVariantList &params = {}) const;
    // A query sent the same way: inside a transaction a server runs it with
    // the next statement or the commit, in one exchange, and *rows holds its
    // rows once that exchange is over (and stays empty when it failed); on
    // SQLite, and outside a transaction, it runs at once. Throws DbError.
    void queryWithNext(const QString &sql, const QVariantList &params, RecordSet *rows) const;
    // Appends many rows to a table quickly, in the current transaction (or as
    // one unit): next() fills the values of one row in the order of the
    // columns and returns false when there are no more.
    void insertRows(const QString &table, const QStringList &columns,
                    const std::function<bool(QVariantList &row)> &next) const;

    // SQLite takes the write lock at the start of a transaction, so the
    // program waits there for another program's save; a server takes locks
    // where they are needed (below).
    void beginTransaction(bool grouped = false) const;
    void commit() const;
    void rollback() const;

    // Held until the current transaction ends: no other program looks up or
    // stores the next number of the table meanwhile. (SQLite: the write lock
    // of the transaction already is that lock. A server takes it with the
    // next statement, in the same exchange.)
    void lockNumbering(const QString &table) const;
    // Held until the current transaction ends: no other program sets up or
    // fills the tables meanwhile. (A server takes it with the next statement.)
    void lockSetup() const;
    // Held until the current transaction ends: no other program counts
    // values into the tables derived from the tickets (TicketValues)
    // meanwhile. (SQLite: the write lock. A server takes it with the next
    // statement.)
    void lockCounting() const;

    // Notices of changes (a server's LISTEN and NOTIFY): from listen() on,
    // the server sends this connection a notice whenever a transaction that
    // notifies the channel commits, also after the connection was made anew
    // (it listens again). A file has none: listen() does nothing there.
    void listen(const QString &channel) const;
    // The socket the notices arrive on, to wait for it to be readable; -1
    // when there is none (a file, a closed connection). It changes when the
    // connection is made anew.
    int noticeSocket() const;
    // Reads what has arrived, without waiting: the number of notices since
    // the last call. Throws DbError when the connection was lost.
    int takeNotices() const;

    // Called, on the thread that commits, after each unit committed on this
    // connection: a view of the store follows the program's own writes.
    // Gives the number to remove it with.
    int addCommitListener(std::function<void()> listener) const;
    void removeCommitListener(int id) const;

    // A scalar SQL function of the program's own for the statements of this
    // connection, one definition for each kind of store: the C function,
    // registered on the SQLite handle now and again whenever the connection
    // reopens; and for a server the statement that creates it ("create or
    // replace function ...", no values in it), run (under the setup lock) when
    // the database lacks the function. A name already added is left as it is.
    // Throws DbError.
    using SqliteFunction = void (*)(sqlite3_context *, int, sqlite3_value **);
    void addFunction(const char *name, int argCount, SqliteFunction sqlite,
                     const QString &serverDefinition) const;
    // A function for SQLite alone: a server database must have it already.
    void addSqliteFunction(const char *name, int argCount, SqliteFunction function) const {
        addFunction(name, argCount, function, QString());
    }
    struct Function {
        QByteArray name;
        int argCount;
        SqliteFunction sqlite;
        QString serverDefinition;
    };

private:
    friend class RecordSet;
    friend class RowStream;

public:
    // The drivers behind the connection (StoreDriver.h); their engines' types
    // stay inside the drivers.
    class Session;
    class Cursor;

private:
    void replaceSession(std::shared_ptr<Session> session);
    Session &session() const;
    QString name_;
    std::shared_ptr<Session> session_;
    mutable QVector<Function> functions_;
    mutable QVector<std::pair<int, std::function<void()>>> commitListeners_;
    mutable int nextListener_ = 0;
};

// The rows of a running query, read one after the other. The statement is
// given back when the stream ends (after its last row, or when it is
// destroyed), so it holds no lock afterwards.
class RowStream {
public:
    RowStream(RowStream &&other) noexcept;
    RowStream &operator=(RowStream &&) = delete;
    ~RowStream();

    // Moves to the next row; false after the last. Throws DbError.
    bool next();
    int columnCount() const;
    QString columnName(int column) const;
    // A column of the current row; null for a stored null. Throws DbError
    // when the stream stands on no row.
    QVariant value(int column) const;
    // A text column of the current row as UTF-8, without conversion or copy:
    // the bytes stay valid until the stream moves on.
    QByteArrayView utf8(int column) const;
    // A column of the current row as text, empty for a stored null: what
    // value(column).toString() gives, read without a QVariant in between.
    QString text(int column) const;

private:
    friend class Connection;
    friend class RecordSet;
    explicit RowStream(std::shared_ptr<Connection::Cursor> cursor);
    void end();
    void requireRow() const;
    std::shared_ptr<Connection::Cursor> cursor_;
    bool onRow_ = false;
};

// Rolls back unless committed; one save is one unit.
class Transaction {
public:
    enum class Commit {
        // The commit returns once the store has the transaction on its disk.
        Durable,
        // The same on SQLite. A server releases the transaction's locks
        // before its disk has it, and the commit then waits, in the same
        // exchange, until the disk has it: other programs waiting for a lock
        // go on meanwhile, and several commits share one wait for the disk.
        // Until the commit returns, another program may read the changes;
        // were the server to fail before its disk had them, every later
        // transaction would be gone with them.
        Grouped,
    };
    explicit Transaction(const Connection &conn, Commit commit = Commit::Durable);
    ~Transaction();
    void commit();

private:
    const Connection &conn_;
    bool done_ = false;
};

// A scrollable snapshot of a query's rows with an exact row count.
// After opening it stands on the first row when there is one. It is read
// whole through a RowStream and then holds no statement: for the short reads
// (settings, users, departments, rights, one ticket's rows); a read that
// grows with the tickets streams instead.
class RecordSet {
public:
    RecordSet() = default;

    int recordCount() const { return static_cast<int>(rows_.size()); }
    bool eof() const { return pos_ >= recordCount(); }
    bool bof() const { return pos_ < 0 || recordCount() == 0; }
    int position() const { return pos_; }

    void moveFirst() { pos_ = 0; }
    void moveLast() { pos_ = recordCount() - 1; }
    void moveNext();
    void movePrevious();

    // Column of the current row, matched without regard to case. Throws when
    // there is no current row or no such column.
    QVariant value(const QString &column) const;
    bool hasColumn(const QString &column) const;
    // The column names as the store gives them (a server gives unquoted
    // names in lower case).
    QStringList columns() const;

    // Runs the statement again; the set then stands on its first row.
    void requery();

private:
    friend class Connection;
    // The rows of a run, read to their end.
    void take(std::shared_ptr<Connection::Cursor> cursor);
    std::shared_ptr<Connection::Session> session_; // the store it was read from
    QString sql_;
    QVariantList params_;
    std::shared_ptr<const StoreColumns> columns_;
    QVector<QVariantList> rows_;
    int pos_ = 0;

    void load();
    int columnIndex(const QString &column) const;
};
