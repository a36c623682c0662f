#include "DataStore.h"

#include "AppHome.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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

DbError::DbError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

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
    file_ = file;
    try {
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

QSqlDatabase Connection::database() const {
    if (!isOpen())
        throw DbError(0, QStringLiteral("数据库连接没有打开。"));
    return QSqlDatabase::database(name_, false);
}

namespace {

QSqlQuery runStatement(const QSqlDatabase &db, const QString &sql, const QVariantList &params) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError::fromSql(q.lastError());
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw DbError::fromSql(q.lastError());
    return q;
}

} // namespace

RecordSet Connection::open(const QString &sql, const QVariantList &params) const {
    RecordSet rs;
    rs.connectionName_ = name_;
    rs.sql_ = sql;
    rs.params_ = params;
    rs.load();
    return rs;
}

int Connection::execute(const QString &sql, const QVariantList &params) const {
    QSqlQuery q = runStatement(database(), sql, params);
    return q.numRowsAffected();
}

void Connection::beginTransaction() const {
    const QSqlDatabase db = database();
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // Take the write lock at the start, so two savers queue up instead of
        // both reading and then failing to upgrade their locks.
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    } else if (!QSqlDatabase(db).transaction()) {
        throw DbError::fromSql(db.lastError());
    }
}

void Connection::commit() const {
    const QSqlDatabase db = database();
    if (db.driverName() == QLatin1String("QSQLITE"))
        execute(QStringLiteral("COMMIT"));
    else if (!QSqlDatabase(db).commit())
        throw DbError::fromSql(db.lastError());
}

void Connection::rollback() const {
    const QSqlDatabase db = database();
    if (db.driverName() == QLatin1String("QSQLITE"))
        execute(QStringLiteral("ROLLBACK"));
    else if (!QSqlDatabase(db).rollback())
        throw DbError::fromSql(db.lastError());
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
    if (!QSqlDatabase::contains(connectionName_) || !QSqlDatabase::database(connectionName_, false).isOpen())
        throw DbError(0, QStringLiteral("数据库连接没有打开。"));
    QSqlQuery q = runStatement(QSqlDatabase::database(connectionName_, false), sql_, params_);
    columns_.clear();
    rows_.clear();
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        columns_.append(rec.fieldName(i));
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(q.value(i));
        rows_.append(std::move(row));
    }
    if (q.lastError().isValid())
        throw DbError::fromSql(q.lastError());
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
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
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
