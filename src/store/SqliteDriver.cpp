// The embedded store: an SQLite file of one PC, driven through the SQLite library.

#include "store/StoreDriver.h"

#include "foundation/AppHome.h"
#include "store/StoreFileWatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// SQLite names a missing table or column only in English; the clerk is told
// in Chinese which one is missing.
QString explainMissingName(const QString &detail) {
    static const QRegularExpression noTable(QStringLiteral("^no such table: (\\S+)"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (\\S+)"));
    static const QRegularExpression noColumnNamed(QStringLiteral("^table (\\S+) has no column named (\\S+)"));
    QRegularExpressionMatch m = noTable.match(detail);
    if (m.hasMatch())
        return QStringLiteral("数据库中缺少数据表“%1”，数据库文件可能不完整或不是本版本的。")
            .arg(m.captured(1));
    m = noColumn.match(detail);
    if (m.hasMatch())
        return QStringLiteral("数据库中缺少数据列“%1”，数据库文件可能不完整或不是本版本的。")
            .arg(m.captured(1));
    m = noColumnNamed.match(detail);
    if (m.hasMatch())
        return QStringLiteral("数据表“%1”中缺少数据列“%2”，数据库文件可能不完整或不是本版本的。")
            .arg(m.captured(1), m.captured(2));
    return {};
}

// A short Chinese explanation of an SQLite result code; the engine's own
// words follow it in brackets.
// (Another file put in the store's place while it is open, which the
// engine reports as read-only, is told by the store's StoreFileWatch.)
QString explainSqliteCode(int extended, const QString &detail) {
    if (extended == SQLITE_READONLY_DIRECTORY)
        return QStringLiteral("数据库文件所在的文件夹是只读的，无法写入。");
    switch (extended & 0xff) {
    case SQLITE_ERROR: {
        const QString missing = explainMissingName(detail);
        return missing.isEmpty() ? QStringLiteral("数据库语句无法执行。") : missing;
    }
    case SqliteCode::Busy:
    case SqliteCode::Locked:
    case SQLITE_PROTOCOL:
        return QStringLiteral("数据库正被其他程序占用，请稍后再试。");
    case SqliteCode::ReadOnly:
        return QStringLiteral("数据库文件是只读的，无法写入。");
    case SqliteCode::IoErr:
        return QStringLiteral("读写数据库文件时出错。");
    case SqliteCode::Corrupt:
        return QStringLiteral("数据库文件已损坏。");
    case SqliteCode::Full:
        return QStringLiteral("磁盘已满，无法写入数据库。");
    case SqliteCode::CantOpen:
        return QStringLiteral("无法打开数据库文件。");
    case SqliteCode::Constraint:
        switch (extended) {
        case SqliteCode::ConstraintUnique:
        case SqliteCode::ConstraintPrimaryKey:
            return QStringLiteral("数据与已有记录重复。");
        case SQLITE_CONSTRAINT_NOTNULL:
            return QStringLiteral("缺少必须填写的数据。");
        case SQLITE_CONSTRAINT_TRIGGER:
            return QStringLiteral("数据库拒绝了这次写入。");
        default:
            return QStringLiteral("数据不符合数据库的规则。");
        }
    case SqliteCode::NotADb:
        return QStringLiteral("文件不是有效的数据库。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足，无法完成数据库操作。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问数据库文件的权限。");
    case SQLITE_TOOBIG:
        return QStringLiteral("数据太长，无法写入数据库。");
    case SQLITE_SCHEMA:
        return QStringLiteral("数据库结构刚被其他程序改变，请再试一次。");
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
        return QStringLiteral("数据库操作被中断。");
    default:
        return QStringLiteral("数据库操作出错。");
    }
}

DbError sqliteError(sqlite3 *db, int rc) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)).trimmed();
    QString text = explainSqliteCode(extended, detail);
    if (!detail.isEmpty())
        text += QStringLiteral("（") + detail + QStringLiteral("）");
    return DbError(extended & 0xff, text, extended);
}

void bindSqlite(sqlite3 *db, sqlite3_stmt *stmt, const QVariantList &params) {
    sqlite3_clear_bindings(stmt);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob64(stmt, i + 1, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, i + 1, text.constData(), text.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw sqliteError(db, rc);
    }
}

// One prepared statement, and its run while a RowStream reads it: it is then
// in use, neither handed to another reader nor finalised; the stream holds it
// alive.
class SqliteStatement final : public Connection::Cursor {
public:
    sqlite3_stmt *stmt = nullptr;
    bool inUse = false;
    bool closed = false; // its connection closed while a stream was reading it
    quint64 lastUse = 0;
    std::shared_ptr<StoreFileWatch> watch; // of the file, once it was opened

    SqliteStatement() = default;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement() override { sqlite3_finalize(stmt); }

    bool step() override {
        if (closed)
            throw StoreDriver::closedUnderStream();
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE) {
            release();
            return false;
        }
        const DbError error = sqliteError(sqlite3_db_handle(stmt), rc);
        release();
        // Another file put in the store's place while it is open (renamed
        // over it, or the store moved away) is what the engine takes for a
        // read-only file: told, and marked, as every file altered under the
        // program is.
        const bool moved = error.extendedNumber() == SQLITE_READONLY_DBMOVED;
        if (watch && ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB || moved)) {
            watch->damageMet(QString::fromUtf8(sqlite3_errstr(rc)));
            // A write is told what became of the file; a read what SQLite found.
            if (moved || !sqlite3_stmt_readonly(stmt) || !sqlite3_get_autocommit(sqlite3_db_handle(stmt)))
                watch->throwAltered();
        }
        throw error;
    }

    void release() override {
        if (!inUse)
            return;
        if (!closed)
            sqlite3_reset(stmt);
        inUse = false;
    }

    int columnCount() const override { return sqlite3_column_count(stmt); }
    QString columnName(int column) const override {
        return QString::fromUtf8(sqlite3_column_name(stmt, column));
    }

    QVariant value(int column) const override {
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                       sqlite3_column_bytes(stmt, column)));
        case SQLITE_NULL:
            return QVariant();
        default: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
        }
        }
    }

    QByteArrayView utf8(int column) const override {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QByteArrayView(text, sqlite3_column_bytes(stmt, column));
    }

    QString text(int column) const override {
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
            return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
        }
        case SQLITE_NULL:
            return QString(QLatin1String(""));
        default:
            return value(column).toString(); // a number is written as Qt writes it
        }
    }

    // SQLite prepares a statement anew after a change of the tables (a column
    // added or dropped): the columns are noted again then.
    std::shared_ptr<const StoreColumns> columns() override {
        const int reprepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (!columns_ || columnsAtReprepare_ != reprepared) {
            QStringList names;
            const int count = sqlite3_column_count(stmt);
            for (int i = 0; i < count; ++i)
                names << QString::fromUtf8(sqlite3_column_name(stmt, i));
            columns_ = StoreColumns::make(names);
            columnsAtReprepare_ = reprepared;
        }
        return columns_;
    }

private:
    std::shared_ptr<const StoreColumns> columns_; // known after the first run
    int columnsAtReprepare_ = 0;
};

// The open SQLite file and the statements prepared on it, by statement text;
// a text has more than one copy only while several streams read it at once.
class SqliteSession final : public Connection::Session {
public:
    sqlite3 *db = nullptr;
    QString file;
    // Set once the file is open: every unit checks that the file is still
    // the store it wrote, and nothing is written to one found altered.
    std::shared_ptr<StoreFileWatch> watch;

    SqliteSession() = default;
    SqliteSession(const SqliteSession &) = delete;
    SqliteSession &operator=(const SqliteSession &) = delete;
    ~SqliteSession() override { close(); }

    StoreKind kind() const override { return StoreKind::Embedded; }
    bool isOpen() const override { return db != nullptr; }
    QString storeName() const override { return file; }
    QString fileName() const override { return file; }

    // SQLite's own busy timeout sleeps up to 100 ms between tries; while it
    // sleeps, programs saving one after the other keep taking the lock, and a
    // program can wait out the whole time. Trying every millisecond takes the
    // lock in the next gap between two of their saves.
    QElapsedTimer busySince;
    static int waitWhileBusy(void *session, int tries) {
        QElapsedTimer &since = static_cast<SqliteSession *>(session)->busySince;
        if (tries == 0)
            since.start();
        if (since.elapsed() >= Connection::BusyWaitMs)
            return 0;
        sqlite3_sleep(1);
        return 1;
    }

    void close() override {
        for (const auto &copies : std::as_const(statements)) {
            for (const auto &st : copies) {
                if (st->inUse) {
                    sqlite3_reset(st->stmt); // gives up its read lock; finalised when its stream ends
                    st->closed = true;
                }
            }
        }
        statements.clear();
        kept = 0;
        watch.reset();
        // With statements still held by streams, SQLite frees the handle once the last is finalised.
        sqlite3_close_v2(db);
        db = nullptr;
    }

    std::shared_ptr<Connection::Cursor> run(const QString &sql, const QVariantList &params) override {
        if (!db)
            throw StoreDriver::notOpen();
        std::shared_ptr<SqliteStatement> st = acquire(sql);
        try {
            if (watch && watch->altered() && !sqlite3_stmt_readonly(st->stmt))
                watch->refuseWhenAltered();
            bindSqlite(db, st->stmt, params);
        } catch (const DbError &) {
            st->release();
            throw;
        }
        return st;
    }

    int execute(const QString &sql, const QVariantList &params) override {
        const std::shared_ptr<Connection::Cursor> st = run(sql, params);
        while (st->step()) {
        }
        return sqlite3_changes(db);
    }

    void insertRows(const QString &table, const QStringList &columns,
                    const std::function<bool(QVariantList &row)> &next) override {
        const QString sql =
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, columns.join(QStringLiteral(", ")),
                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        QVariantList row;
        for (row.reserve(columns.size()); next(row); row.clear())
            execute(sql, row);
    }

    // The write lock is taken at the start, so two savers queue up instead of
    // both reading and then failing to upgrade their locks.
    void begin(bool) override {
        try {
            execute(QStringLiteral("BEGIN IMMEDIATE"), {});
        } catch (const DbError &) {
            // SQLite met the damage on its first read: told as the watch sees it.
            if (watch)
                watch->refuseWhenAltered();
            throw;
        }
        if (!watch)
            return;
        try {
            watch->unitBegun();
        } catch (const DbError &) {
            execute(QStringLiteral("ROLLBACK"), {});
            throw;
        }
    }
    void commit() override {
        if (watch)
            watch->beforeCommit(); // the caller's unit rolls back
        execute(QStringLiteral("COMMIT"), {});
        if (watch)
            watch->committed();
    }
    void rollback() override {
        execute(QStringLiteral("ROLLBACK"), {});
        if (watch)
            watch->rolledBack();
    }
    void interrupt() override {
        if (db)
            sqlite3_interrupt(db);
    }

    // The write lock of the transaction keeps every other program out already.
    void lock(Lock, const QString &) override {
        if (!db)
            throw StoreDriver::notOpen();
    }

    void addFunction(const Connection::Function &f) override {
        if (!f.sqlite)
            return;
        const int rc = sqlite3_create_function_v2(db, f.name.constData(), f.argCount,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                                  nullptr, f.sqlite, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw sqliteError(db, rc);
    }

    sqlite3 *sqliteHandle() const override { return db; }

private:
    QHash<QString, std::vector<std::shared_ptr<SqliteStatement>>> statements;
    int kept = 0;
    quint64 uses = 0;

    // An idle prepared copy of the statement, marked in use.
    std::shared_ptr<SqliteStatement> acquire(const QString &sql) {
        const auto found = statements.constFind(sql);
        if (found != statements.constEnd()) {
            for (const auto &st : *found) {
                if (!st->inUse) {
                    st->inUse = true;
                    st->lastUse = ++uses;
                    return st;
                }
            }
        }
        auto st = std::make_shared<SqliteStatement>();
        st->watch = watch;
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(db, text.constData(), static_cast<int>(text.size()),
                                          SQLITE_PREPARE_PERSISTENT, &st->stmt, nullptr);
        if (rc != SQLITE_OK)
            throw sqliteError(db, rc);
        if (!st->stmt)
            throw DbError(0, QStringLiteral("数据库语句是空的。"));
        while (kept >= Connection::StatementCacheSize && evictOneIdle()) {
        }
        statements[sql].push_back(st);
        ++kept;
        st->inUse = true;
        st->lastUse = ++uses;
        return st;
    }

    // Finalises the idle statement used longest ago; statements in use stay.
    // False when every kept statement is in use.
    bool evictOneIdle() {
        QString oldestSql;
        const SqliteStatement *oldest = nullptr;
        for (auto it = statements.cbegin(); it != statements.cend(); ++it) {
            for (const auto &st : it.value()) {
                if (!st->inUse && (!oldest || st->lastUse < oldest->lastUse)) {
                    oldest = st.get();
                    oldestSql = it.key();
                }
            }
        }
        if (!oldest)
            return false;
        auto it = statements.find(oldestSql);
        auto &copies = it.value();
        copies.erase(std::find_if(copies.begin(), copies.end(),
                                  [oldest](const auto &st) { return st.get() == oldest; }));
        if (copies.empty())
            statements.erase(it);
        --kept;
        return true;
    }
};

} // namespace

std::shared_ptr<Connection::Session> StoreDriver::openSqlite(const QString &file, bool mayCreate) {
    if (mayCreate && QFile::exists(file))
        throw DbError(SqliteCode::CantOpen, QStringLiteral("数据库文件已存在：%1").arg(file));
    const QFileInfo info(file);
    const DbError readOnly(
        SqliteCode::ReadOnly,
        QStringLiteral("数据库文件是只读的：%1\n请取消文件的只读属性后再使用。").arg(file));
    if (!mayCreate) {
        if (!info.exists())
            throw DbError(SqliteCode::CantOpen, QStringLiteral("找不到数据库文件：%1").arg(file));
        if (!info.isFile())
            throw DbError(SqliteCode::CantOpen, QStringLiteral("数据库路径不是文件：%1").arg(file));
        if (AppHome::isReadOnlyFile(file))
            throw readOnly;
    }
    auto session = std::make_shared<SqliteSession>(); // closes the handle on every way out
    const int flags = SQLITE_OPEN_READWRITE | (mayCreate ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &session->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const DbError e = sqliteError(session->db, rc);
        throw DbError(e.number(), QStringLiteral("无法打开数据库文件：%1\n%2").arg(file, e.description()),
                      e.extendedNumber());
    }
    session->file = file;
    sqlite3_extended_result_codes(session->db, 1);
    // A second program on the same file waits for the lock instead of failing at once.
    sqlite3_busy_handler(session->db, &SqliteSession::waitWhileBusy, session.get());
    try {
        // A save that reported success is on the disk.
        session->execute(QStringLiteral("PRAGMA synchronous = FULL"), {});
        // Reading the catalogue tells a store from a file that is none.
        session->execute(QStringLiteral("select count(*) from sqlite_master"), {});
    } catch (const DbError &e) {
        session->close();
        throw DbError(e.number(), QStringLiteral("无法打开数据库文件：%1\n%2").arg(file, e.description()),
                      e.extendedNumber());
    }
    // SQLite falls back to reading when it may not write the file.
    if (sqlite3_db_readonly(session->db, "main") == 1) {
        session->close();
        throw readOnly;
    }
    session->watch = std::make_shared<StoreFileWatch>(session->db, file);
    session->watch->opened();
    return session;
}
