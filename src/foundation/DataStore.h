#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <stdexcept>

struct sqlite3_context;
struct sqlite3_value;

// A failed data store operation: a number (the driver's code, 0 when the
// program itself refused) and a description for the person at the screen.
class DbError : public std::runtime_error {
public:
    DbError(int number, const QString &description, int extendedNumber = 0);
    int number() const { return number_; }
    // The driver's finer code, where it has one (SQLite's extended result code).
    int extendedNumber() const { return extended_; }
    const QString &description() const { return description_; }

private:
    int number_;
    int extended_;
    QString description_;
};

// SQLite's primary result codes that the program tells apart.
namespace SqliteCode {
constexpr int Busy = 5;
constexpr int Locked = 6;
constexpr int ReadOnly = 8;
constexpr int IoErr = 10;
constexpr int Corrupt = 11;
constexpr int Full = 13;
constexpr int CantOpen = 14;
constexpr int Constraint = 19;
constexpr int ConstraintUnique = 2067; // extended: a unique index refused a second row
constexpr int NotADb = 26;
} // namespace SqliteCode

class RecordSet;
class RowStream;

// One connection to a data store. Queries bind every value as a parameter;
// only fixed table and column names are written into statement text.
// Statements are prepared once and kept for their next run; a statement that
// a RowStream is still reading is never handed to another reader nor
// finalised under it (a second reader of the same text gets its own copy).
class Connection {
public:
    // How long a program waits for another program's lock before it gives up.
    static constexpr int BusyWaitMs = 5000;
    // How many prepared statements a connection keeps at most while they are idle.
    static constexpr int StatementCacheSize = 64;

    explicit Connection(const QString &purpose);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing SQLite file. Never creates it: a missing file is an error.
    void openSqliteFile(const QString &file);
    // Creates a new, empty SQLite file and opens it.
    void createSqliteFile(const QString &file);
    bool isOpen() const;
    // Streams still being read when the connection closes fail at their next read.
    void close();
    QString fileName() const;
    // The SQLite handle, for a store copy that reads through this connection.
    // Null while the connection is closed.
    struct sqlite3 *sqliteHandle() const;

    RecordSet open(const QString &sql, const QVariantList &params = {}) const;
    // The rows of a query one by one, without keeping them. Throws DbError.
    RowStream stream(const QString &sql, const QVariantList &params = {}) const;
    // Runs a statement that returns no rows; gives the number of rows it changed.
    int execute(const QString &sql, const QVariantList &params = {}) const;

    void beginTransaction() const;
    void commit() const;
    void rollback() const;

    // A scalar SQL function of the program's own, for the statements of this
    // connection: registered on its SQLite handle now and again whenever the
    // connection reopens. A name already added is left as it is. Throws DbError.
    using SqliteFunction = void (*)(sqlite3_context *, int, sqlite3_value **);
    void addSqliteFunction(const char *name, int argCount, SqliteFunction function) const;

private:
    friend class RecordSet;
    friend class RowStream;
    // The open store behind the connection and its prepared statements; the
    // engine's own types stay inside DataStore.cpp.
    struct Session;
    struct Statement;
    void openSqlite(const QString &file, bool mayCreate);
    struct Function {
        QByteArray name;
        int argCount;
        SqliteFunction call;
    };
    void registerFunction(const Function &f) const;
    QString name_;
    QString file_;
    std::shared_ptr<Session> session_;
    mutable QVector<Function> functions_;
};

// The rows of a running query, read one after the other. The statement is
// reset when the stream ends (after its last row, or when it is destroyed),
// so it holds no lock afterwards.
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
    explicit RowStream(std::shared_ptr<Connection::Statement> st);
    void end();
    void requireRow() const;
    std::shared_ptr<Connection::Statement> st_;
    bool onRow_ = false;
};

// Rolls back unless committed; one save is one unit.
class Transaction {
public:
    explicit Transaction(const Connection &conn);
    ~Transaction();
    void commit();

private:
    const Connection &conn_;
    bool done_ = false;
};

// A scrollable snapshot of a query's rows with an exact row count.
// After opening it stands on the first row when there is one.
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
    QStringList columns() const;

    // Runs the statement again; the set then stands on its first row.
    void requery();

private:
    friend class Connection;
    std::shared_ptr<Connection::Session> session_; // the store it was read from
    QString sql_;
    QVariantList params_;
    // The column names of a statement's rows, found by exact name or without regard to case.
    struct Columns {
        QStringList names;
        QHash<QString, int> exact;
        QHash<QString, int> folded;
    };
    std::shared_ptr<const Columns> columns_;
    QVector<QVariantList> rows_;
    int pos_ = 0;

    void load();
    int columnIndex(const QString &column) const;
};
