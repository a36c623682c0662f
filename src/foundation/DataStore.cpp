#include "foundation/DataStore.h"

#include "foundation/AppHome.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace {

QAtomicInteger<int> connectionCounter;

// A short Chinese explanation of the SQLite result codes a clerk may meet.
QString explainSqliteCode(int code) {
    switch (code & 0xff) {
    case SqliteCode::Busy:
    case SqliteCode::Locked:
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
        return QStringLiteral("数据与已有记录重复。");
    case SqliteCode::NotADb:
        return QStringLiteral("文件不是有效的数据库。");
    default:
        return {};
    }
}

} // namespace

DbError::DbError(int number, const QString &description, int extendedNumber)
    : std::runtime_error(description.toStdString()), number_(number), extended_(extendedNumber),
      description_(description) {}

DbError DbError::fromSql(const QSqlError &error, const QString &context) {
    bool ok = false;
    int code = error.nativeErrorCode().toInt(&ok);
    // Extended result codes carry the primary code in their low byte.
    code = ok ? (code & 0xff) : -1;
    QString text = explainSqliteCode(code);
    const QString detail = error.text().trimmed();
    if (!detail.isEmpty())
        text = text.isEmpty() ? detail : text + QStringLiteral("（") + detail + QStringLiteral("）");
    if (!context.isEmpty())
        text = context + QLatin1Char('\n') + text;
    return DbError(code, text);
}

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
    if (!mayCreate) {
        if (!info.exists())
            throw DbError(SqliteCode::CantOpen, QStringLiteral("找不到数据库文件：%1").arg(file));
        if (!info.isFile())
            throw DbError(SqliteCode::CantOpen, QStringLiteral("数据库路径不是文件：%1").arg(file));
        if (AppHome::isReadOnlyFile(file))
            throw DbError(SqliteCode::ReadOnly,
                          QStringLiteral("数据库文件是只读的：%1\n请取消文件的只读属性后再使用。").arg(file));
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw DbError(0, QStringLiteral("缺少 SQLite 数据库驱动，请重新安装本系统。"));

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        // A second program on the same file waits for the lock instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            const DbError err =
                DbError::fromSql(db.lastError(), QStringLiteral("无法打开数据库文件：%1").arg(file));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw err;
        }
    }
    {
        // Reads and writes go to the SQLite library directly: Qt's layer adds a
        // conversion of every text to UTF-16 and back.
        const QVariant handle = QSqlDatabase::database(name_, false).driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            sqlite_ = *static_cast<sqlite3 *const *>(handle.constData());
    }
    if (!sqlite_) {
        close();
        throw DbError(0, QStringLiteral("SQLite 数据库驱动不可用，请重新安装本系统。"));
    }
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
        throw DbError(e.number(), QStringLiteral("无法打开数据库文件：%1\n%2").arg(file, e.description()));
    }
}

bool Connection::isOpen() const {
    if (!QSqlDatabase::contains(name_))
        return false;
    return QSqlDatabase::database(name_, false).isOpen();
}

void Connection::close() {
    statements_.clear(); // finalised before the handle closes
    sqlite_ = nullptr;
    if (!QSqlDatabase::contains(name_))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    file_.clear();
}

QString Connection::fileName() const {
    return file_;
}

struct Connection::Statement {
    sqlite3_stmt *stmt = nullptr;
    std::shared_ptr<const RecordSet::Columns> columns; // known after the first run
    ~Statement() {
        if (stmt)
            sqlite3_finalize(stmt);
    }
};

namespace {

DbError sqliteError(sqlite3 *db, int rc) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const int code = extended & 0xff;
    QString text = explainSqliteCode(code);
    const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    text = text.isEmpty() ? detail : text + QStringLiteral("（") + detail + QStringLiteral("）");
    return DbError(code, text, extended);
}

void bindSqlite(sqlite3 *db, sqlite3_stmt *stmt, const QVariantList &params) {
    sqlite3_reset(stmt);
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

} // namespace

Connection::Statement &Connection::statement(const QString &sql) const {
    auto it = statements_.find(sql);
    if (it != statements_.end())
        return **it;
    auto st = std::make_shared<Statement>();
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(sqlite_, text.constData(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st->stmt, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(sqlite_, rc);
    if (statements_.size() >= 64)
        statements_.clear(); // a bound on what is kept, never reached in normal use
    return **statements_.insert(sql, st);
}

RowStream Connection::stream(const QString &sql, const QVariantList &params) const {
    if (!isOpen())
        throw DbError(0, QStringLiteral("数据库连接没有打开。"));
    Statement &st = statement(sql);
    bindSqlite(sqlite_, st.stmt, params);
    return RowStream(this, &st);
}

RecordSet Connection::open(const QString &sql, const QVariantList &params) const {
    RecordSet rs;
    rs.connection_ = this;
    rs.connectionName_ = name_;
    rs.sql_ = sql;
    rs.params_ = params;
    rs.load();
    return rs;
}

int Connection::execute(const QString &sql, const QVariantList &params) const {
    RowStream rows = stream(sql, params);
    while (rows.next()) {
    }
    return sqlite3_changes(sqlite_);
}

RowStream::RowStream(const Connection *conn, Connection::Statement *st) : conn_(conn), st_(st) {}

RowStream::RowStream(RowStream &&other) noexcept : conn_(other.conn_), st_(other.st_) {
    other.st_ = nullptr;
}

RowStream::~RowStream() {
    end();
}

void RowStream::end() {
    if (st_)
        sqlite3_reset(st_->stmt);
}

bool RowStream::next() {
    if (!st_)
        return false;
    const int rc = sqlite3_step(st_->stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const DbError error = sqliteError(conn_->sqlite_, rc);
    sqlite3_reset(st_->stmt);
    throw error;
}

int RowStream::columnCount() const {
    return sqlite3_column_count(st_->stmt);
}

QString RowStream::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(st_->stmt, column));
}

QVariant RowStream::value(int column) const {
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

QByteArray RowStream::utf8(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st_->stmt, column));
    return QByteArray(text, sqlite3_column_bytes(st_->stmt, column));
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
    if (sqlite_)
        registerFunction(f);
    functions_.append(f);
}

void Connection::registerFunction(const Function &f) const {
    const int rc = sqlite3_create_function_v2(sqlite_, f.name.constData(), f.argCount,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              f.call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(sqlite_, rc);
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
    // The name is registered exactly while its connection object is open.
    if (!QSqlDatabase::contains(connectionName_) || !connection_->isOpen())
        throw DbError(0, QStringLiteral("数据库连接没有打开。"));
    RowStream rows = connection_->stream(sql_, params_);
    Connection::Statement &st = *rows.st_;
    if (!st.columns) {
        auto columns = std::make_shared<Columns>();
        for (int i = 0; i < rows.columnCount(); ++i) {
            const QString name = rows.columnName(i);
            columns->names.append(name);
            columns->exact.insert(name, i);
            columns->folded.insert(name.toLower(), i);
        }
        st.columns = std::move(columns);
    }
    columns_ = st.columns;
    rows_.clear();
    const int n = static_cast<int>(columns_->names.size());
    while (rows.next()) {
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
