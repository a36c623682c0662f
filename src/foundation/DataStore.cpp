#include "foundation/DataStore.h"

#include "foundation/AppHome.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QAtomicInteger<int> connectionCounter;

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
QString explainSqliteCode(int extended, const QString &detail) {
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
        case SQLITE_CONSTRAINT_PRIMARYKEY:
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

DbError notOpen() {
    return DbError(0, QStringLiteral("数据库连接没有打开。"));
}

} // namespace

DbError::DbError(int number, const QString &description, int extendedNumber)
    : std::runtime_error(description.toStdString()), number_(number), extended_(extendedNumber),
      description_(description) {}

// One prepared statement. While a RowStream reads it, it is in use: it is
// neither handed to another reader nor finalised; the stream holds it alive.
struct Connection::Statement {
    sqlite3_stmt *stmt = nullptr;
    bool inUse = false;
    bool closed = false; // its connection closed while a stream was reading it
    quint64 lastUse = 0;
    std::shared_ptr<const RecordSet::Columns> columns; // known after the first run
    int columnsAtReprepare = 0; // SQLite prepares anew after a change of the tables: columns may differ
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

// The open SQLite file and the statements prepared on it, by statement text;
// a text has more than one copy only while several streams read it at once.
struct Connection::Session {
    sqlite3 *db = nullptr;
    QHash<QString, std::vector<std::shared_ptr<Statement>>> statements;
    int kept = 0;
    quint64 uses = 0;

    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session() { close(); }

    bool isOpen() const { return db != nullptr; }

    // SQLite's own busy timeout sleeps up to 100 ms between tries; while it
    // sleeps, programs saving one after the other keep taking the lock, and a
    // program can wait out the whole time. Trying every millisecond takes the
    // lock in the next gap between two of their saves.
    QElapsedTimer busySince;
    static int waitWhileBusy(void *session, int tries) {
        QElapsedTimer &since = static_cast<Session *>(session)->busySince;
        if (tries == 0)
            since.start();
        if (since.elapsed() >= Connection::BusyWaitMs)
            return 0;
        sqlite3_sleep(1);
        return 1;
    }

    void close() {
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
        // With statements still held by streams, SQLite frees the handle once the last is finalised.
        sqlite3_close_v2(db);
        db = nullptr;
    }

    // An idle prepared copy of the statement, marked in use.
    std::shared_ptr<Statement> acquire(const QString &sql) {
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
        auto st = std::make_shared<Statement>();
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
        const Statement *oldest = nullptr;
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

    RowStream run(const QString &sql, const QVariantList &params) {
        if (!db)
            throw notOpen();
        RowStream rows(acquire(sql)); // gives the statement back if binding fails
        bindSqlite(db, rows.st_->stmt, params);
        return rows;
    }
};

Connection::Connection(const QString &purpose)
    : name_(QStringLiteral("%1-%2").arg(purpose).arg(connectionCounter.fetchAndAddRelaxed(1))) {}

Connection::~Connection() {
    close();
}

void Connection::openSqliteFile(const QString &file) {
    openSqlite(file, false);
}

void Connection::createSqliteFile(const QString &file) {
    if (QFile::exists(file))
        throw DbError(SqliteCode::CantOpen, QStringLiteral("数据库文件已存在：%1").arg(file));
    openSqlite(file, true);
}

void Connection::openSqlite(const QString &file, bool mayCreate) {
    close();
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
    auto session = std::make_shared<Session>(); // closes the handle on every way out
    const int flags = SQLITE_OPEN_READWRITE | (mayCreate ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &session->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const DbError e = sqliteError(session->db, rc);
        throw DbError(e.number(), QStringLiteral("无法打开数据库文件：%1\n%2").arg(file, e.description()),
                      e.extendedNumber());
    }
    sqlite3_extended_result_codes(session->db, 1);
    // A second program on the same file waits for the lock instead of failing at once.
    sqlite3_busy_handler(session->db, &Session::waitWhileBusy, session.get());
    session_ = std::move(session);
    file_ = file;
    try {
        for (const Function &f : std::as_const(functions_))
            registerFunction(f);
        // A save that reported success is on the disk.
        execute(QStringLiteral("PRAGMA synchronous = FULL"));
        // Reading the catalogue tells a store from a file that is none.
        open(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const DbError &e) {
        close();
        throw DbError(e.number(), QStringLiteral("无法打开数据库文件：%1\n%2").arg(file, e.description()),
                      e.extendedNumber());
    }
    // SQLite falls back to reading when it may not write the file.
    if (sqlite3_db_readonly(session_->db, "main") == 1) {
        close();
        throw readOnly;
    }
}

sqlite3 *Connection::sqliteHandle() const {
    return isOpen() ? session_->db : nullptr;
}

bool Connection::isOpen() const {
    return session_ && session_->isOpen();
}

void Connection::close() {
    if (session_) {
        session_->close();
        session_.reset();
    }
    file_.clear();
}

QString Connection::fileName() const {
    return file_;
}

RowStream Connection::stream(const QString &sql, const QVariantList &params) const {
    if (!isOpen())
        throw notOpen();
    return session_->run(sql, params);
}

RecordSet Connection::open(const QString &sql, const QVariantList &params) const {
    if (!isOpen())
        throw notOpen();
    RecordSet rs;
    rs.session_ = session_;
    rs.sql_ = sql;
    rs.params_ = params;
    rs.load();
    return rs;
}

int Connection::execute(const QString &sql, const QVariantList &params) const {
    RowStream rows = stream(sql, params);
    while (rows.next()) {
    }
    return sqlite3_changes(session_->db);
}

RowStream::RowStream(std::shared_ptr<Connection::Statement> st) : st_(std::move(st)) {}

RowStream::RowStream(RowStream &&other) noexcept : st_(std::move(other.st_)), onRow_(other.onRow_) {
    other.onRow_ = false;
}

RowStream::~RowStream() {
    end();
}

// Gives the statement back, reset, for the next reader.
void RowStream::end() {
    onRow_ = false;
    if (!st_)
        return;
    if (!st_->closed)
        sqlite3_reset(st_->stmt);
    st_->inUse = false;
    st_.reset();
}

bool RowStream::next() {
    onRow_ = false;
    if (!st_)
        return false;
    if (st_->closed) {
        end();
        throw DbError(0, QStringLiteral("数据库连接已关闭，查询没有读完。"));
    }
    const int rc = sqlite3_step(st_->stmt);
    if (rc == SQLITE_ROW) {
        onRow_ = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        end();
        return false;
    }
    const DbError error = sqliteError(sqlite3_db_handle(st_->stmt), rc);
    end();
    throw error;
}

int RowStream::columnCount() const {
    return st_ ? sqlite3_column_count(st_->stmt) : 0;
}

QString RowStream::columnName(int column) const {
    return st_ ? QString::fromUtf8(sqlite3_column_name(st_->stmt, column)) : QString();
}

void RowStream::requireRow() const {
    if (!onRow_)
        throw DbError(0, QStringLiteral("没有当前记录。"));
}

QVariant RowStream::value(int column) const {
    requireRow();
    sqlite3_stmt *stmt = st_->stmt;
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

QByteArrayView RowStream::utf8(int column) const {
    requireRow();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st_->stmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(st_->stmt, column));
}

QString RowStream::text(int column) const {
    requireRow();
    sqlite3_stmt *stmt = st_->stmt;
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

// The write lock is taken at the start, so two savers queue up instead of
// both reading and then failing to upgrade their locks.
void Connection::beginTransaction() const {
    execute(QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::commit() const {
    execute(QStringLiteral("COMMIT"));
}

void Connection::rollback() const {
    execute(QStringLiteral("ROLLBACK"));
}

void Connection::addSqliteFunction(const char *name, int argCount, SqliteFunction function) const {
    for (const Function &f : std::as_const(functions_)) {
        if (f.name == name && f.argCount == argCount)
            return;
    }
    const Function f{QByteArray(name), argCount, function};
    if (isOpen())
        registerFunction(f);
    functions_.append(f);
}

void Connection::registerFunction(const Function &f) const {
    const int rc = sqlite3_create_function_v2(session_->db, f.name.constData(), f.argCount,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              f.call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(session_->db, rc);
}

Transaction::Transaction(const Connection &conn) : conn_(conn) {
    conn_.beginTransaction();
}

Transaction::~Transaction() {
    if (done_)
        return;
    try {
        conn_.rollback();
    } catch (const DbError &) {
        // The connection is gone; the engine has already discarded the work.
    }
}

void Transaction::commit() {
    conn_.commit();
    done_ = true;
}

void RecordSet::load() {
    if (!session_)
        throw notOpen();
    RowStream rows = session_->run(sql_, params_);
    const std::shared_ptr<Connection::Statement> held = rows.st_; // stays while the columns are read
    Connection::Statement &st = *held;
    // The first step prepares the statement anew when a table changed since
    // the columns were noted (a column added or dropped): note them again then.
    bool hasRow = rows.next();
    const int reprepared = sqlite3_stmt_status(st.stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!st.columns || st.columnsAtReprepare != reprepared) {
        auto columns = std::make_shared<Columns>();
        // Read from the statement itself: a stream without rows has already let it go.
        const int count = sqlite3_column_count(st.stmt);
        for (int i = 0; i < count; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st.stmt, i));
            columns->names.append(name);
            columns->exact.insert(name, i);
            columns->folded.insert(name.toLower(), i);
        }
        st.columns = std::move(columns);
        st.columnsAtReprepare = reprepared;
    }
    columns_ = st.columns;
    rows_.clear();
    const int n = static_cast<int>(columns_->names.size());
    for (; hasRow; hasRow = rows.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(rows.value(i));
        rows_.append(std::move(row));
    }
    pos_ = 0;
}

void RecordSet::requery() {
    load();
}

void RecordSet::moveNext() {
    if (pos_ < recordCount())
        ++pos_;
}

void RecordSet::movePrevious() {
    if (pos_ >= 0)
        --pos_;
}

int RecordSet::columnIndex(const QString &column) const {
    if (!columns_)
        return -1;
    const auto exact = columns_->exact.constFind(column);
    if (exact != columns_->exact.constEnd())
        return *exact;
    return columns_->folded.value(column.toLower(), -1);
}

QStringList RecordSet::columns() const {
    return columns_ ? columns_->names : QStringList();
}

bool RecordSet::hasColumn(const QString &column) const {
    return columnIndex(column) >= 0;
}

QVariant RecordSet::value(const QString &column) const {
    if (bof() || eof())
        throw DbError(0, QStringLiteral("没有当前记录。"));
    const int i = columnIndex(column);
    if (i < 0)
        throw DbError(0, QStringLiteral("数据表中没有列“%1”。").arg(column));
    return rows_.at(pos_).at(i);
}
