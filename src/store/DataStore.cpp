/*
 * Gives the program one way to query a file or a server: Connection passes each call to the
 * session that StoreDriver opened for it. A query yields a cursor, which RowStream owns and gives
 * back at the end; RecordSet drains such a stream into memory and keeps session, statement and
 * values to run it again. Transaction ties begin and rollback to a scope. Added functions and
 * commit listeners belong to the Connection, so they outlast a session, and functions are put on
 * each new one.
 */
#include "store/DataStore.h"

#include "store/StoreDriver.h"

#include <QAtomicInteger>
#include <QRegularExpression>
#include <QUrl>

#include <utility>

namespace {

// Shared by the connections of the process, so that two with the same purpose still get different
// names. Only uniqueness counts, hence the relaxed order.
QAtomicInteger<int> connectionCounter;

} // namespace

QString ServerAddress::url() const {
    QUrl u;
    u.setScheme(QStringLiteral("postgresql"));
    u.setUserName(user);
    u.setHost(host);
    u.setPort(port);
    // A URL with a host is valid only when its path starts with a slash, so the database name gets
    // one.
    u.setPath(QLatin1Char('/') + database);
    return u.toString(QUrl::FullyEncoded);
}

// Builds both lookups once for a result's columns. Of two names that differ only in case, such as
// "Id" and "ID", exact keeps both, while folded keeps the later index, since insert overwrites.
std::shared_ptr<const StoreColumns> StoreColumns::make(const QStringList &names) {
    auto columns = std::make_shared<StoreColumns>();
    columns->names = names;
    for (int i = 0; i < names.size(); ++i) {
        columns->exact.insert(names[i], i);
        columns->folded.insert(names[i].toLower(), i);
    }
    return columns;
}

DbError StoreDriver::closedUnderStream() {
    return DbError(0, QStringLiteral("数据库连接已关闭，查询没有读完。"));
}

DbError StoreDriver::notOpen() {
    return DbError(0, QStringLiteral("数据库连接没有打开。"));
}

// Finds the spelling the statement used for a column the store reports in another case: "ticketno"
// gives "TicketNo" when the statement says so. The first whole-word match wins; a name next to a
// quote mark is passed over, and without a match the reported name stays.
QString StoreDriver::nameAsWritten(const QString &sql, const QString &reported) {
    if (reported.isEmpty())
        return reported;
    const QRegularExpression word(
        QStringLiteral("(?<![\\w\"])(%1)(?![\\w\"])").arg(QRegularExpression::escape(reported)),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = word.match(sql);
    return m.hasMatch() ? m.captured(1) : reported;
}

Connection::Connection(const QString &purpose)
    : name_(QStringLiteral("%1-%2").arg(purpose).arg(connectionCounter.fetchAndAddRelaxed(1))) {}

Connection::~Connection() {
    close();
}

// The functions go onto the new session before it becomes the current one, so no statement runs
// without them. If one fails, the new session is closed and the connection stays closed, as the
// old session has already gone.
void Connection::replaceSession(std::shared_ptr<Session> session) {
    close();
    try {
        for (const Function &f : std::as_const(functions_))
            session->addFunction(f);
    } catch (const DbError &) {
        session->close();
        throw;
    }
    session_ = std::move(session);
}

sqlite3 *Connection::sqliteHandle() const {
    return isOpen() ? session_->sqliteHandle() : nullptr;
}

void Connection::addFunction(const char *name, int argCount, SqliteFunction sqlite,
                             const QString &serverDefinition) const {
    // The same name with another argument count is a different function, as in SQLite.
    for (const Function &f : std::as_const(functions_)) {
        if (f.name == name && f.argCount == argCount)
            return;
    }
    const Function f{QByteArray(name), argCount, sqlite, serverDefinition};
    if (isOpen())
        session_->addFunction(f);
    // Noted only after the open session took it: if that throws, the list is unchanged and a later
    // call tries again. On a closed connection it is just noted, and replaceSession adds it at the
    // next opening.
    functions_.append(f);
}

Connection::Session &Connection::session() const {
    if (!isOpen())
        throw StoreDriver::notOpen();
    return *session_;
}

void Connection::openSqliteFile(const QString &file) {
    // Closed before the driver opens the new store, since the argument below is evaluated before
    // replaceSession runs. A failed opening therefore leaves the connection closed, not on the old
    // store.
    close();
    replaceSession(StoreDriver::openSqlite(file, false));
}

void Connection::createSqliteFile(const QString &file) {
    close();
    replaceSession(StoreDriver::openSqlite(file, true));
}

void Connection::openServer(const ServerAddress &address, int timeoutSeconds) {
    close();
    replaceSession(StoreDriver::openServer(address, timeoutSeconds));
}

bool Connection::isOpen() const {
    return session_ && session_->isOpen();
}

void Connection::close() {
    if (session_) {
        session_->close();
        session_.reset();
    }
}

StoreKind Connection::kind() const {
    // A closed connection answers Embedded too, so this does not tell whether a store is open.
    return session_ ? session_->kind() : StoreKind::Embedded;
}

QString Connection::fileName() const {
    return session_ ? session_->fileName() : QString();
}

QString Connection::storeName() const {
    return session_ ? session_->storeName() : QString();
}

// Only a text with surrogates can change on the way through UTF-8, so any other is returned
// without conversion. Complete pairs come back as they were.
QString Connection::keptText(const QString &text) const {
    bool plain = true;
    for (const QChar c : text)
        plain = plain && !c.isSurrogate();
    return plain ? text : QString::fromUtf8(text.toUtf8());
}

RowStream Connection::stream(const QString &sql, const QVariantList &params) const {
    return RowStream(session().run(sql, params));
}

RecordSet Connection::open(const QString &sql, const QVariantList &params) const {
    session(); // throws when not open
    RecordSet rs;
    // The set shares the session, not the Connection: once the connection has opened another
    // store, requery() still asks the old session.
    rs.session_ = session_;
    rs.sql_ = sql;
    rs.params_ = params;
    rs.load();
    return rs;
}

int Connection::execute(const QString &sql, const QVariantList &params) const {
    return session().execute(sql, params);
}

void Connection::executeWithNext(const QString &sql, const QVariantList &params) const {
    session().executeWithNext(sql, params);
}

// The rows may arrive long after this returns, and the callback holds the bare pointer: the set
// must stay alive and in place until the exchange is over. Statement and values are stored first
// so that requery() works on it later.
void Connection::queryWithNext(const QString &sql, const QVariantList &params, RecordSet *rows) const {
    *rows = RecordSet();
    rows->session_ = session_;
    rows->sql_ = sql;
    rows->params_ = params;
    session().queryWithNext(sql, params,
                            [rows](std::shared_ptr<Cursor> cursor) { rows->take(std::move(cursor)); });
}

void Connection::insertRows(const QString &table, const QStringList &columns,
                            const std::function<bool(QVariantList &row)> &next) const {
    session().insertRows(table, columns, next);
}

void Connection::beginTransaction(bool grouped) const {
    session().begin(grouped);
}

void Connection::commit() const {
    // Reached only when the commit succeeded; one that throws calls no listener.
    session().commit();
    // A copy: a listener may remove itself.
    const auto listeners = commitListeners_;
    for (const auto &[id, listener] : listeners)
        listener();
}

void Connection::rollback() const {
    session().rollback();
}

void Connection::interrupt() const {
    if (session_)
        session_->interrupt();
}

void Connection::lockNumbering(const QString &table) const {
    session().lock(Session::Lock::Numbering, table);
}

void Connection::lockSetup() const {
    session().lock(Session::Lock::Setup, QString());
}

void Connection::lockCounting() const {
    session().lock(Session::Lock::Counting, QString());
}

void Connection::listen(const QString &channel) const {
    session().listen(channel);
}

int Connection::noticeSocket() const {
    return isOpen() ? session_->noticeSocket() : -1;
}

int Connection::takeNotices() const {
    return session().takeNotices();
}

int Connection::addCommitListener(std::function<void()> listener) const {
    // Numbers count up from 1 and a removed one is not given out again, so a late removal cannot
    // hit another listener.
    const int id = ++nextListener_;
    commitListeners_.append({id, std::move(listener)});
    return id;
}

void Connection::removeCommitListener(int id) const {
    commitListeners_.removeIf([id](const auto &l) { return l.first == id; });
}

RowStream::RowStream(std::shared_ptr<Connection::Cursor> cursor) : cursor_(std::move(cursor)) {}

RowStream::RowStream(RowStream &&other) noexcept : cursor_(std::move(other.cursor_)), onRow_(other.onRow_) {
    // Without this the emptied stream would still claim a row, and value() would go through a null
    // cursor instead of throwing.
    other.onRow_ = false;
}

RowStream::~RowStream() {
    end();
}

// Gives the statement back for the next reader.
void RowStream::end() {
    onRow_ = false;
    if (!cursor_)
        return;
    // Released explicitly, because dropping this pointer need not destroy the cursor:
    // RecordSet::take() holds a second one.
    cursor_->release();
    cursor_.reset();
}

// Steps the cursor and gives it back as soon as there is no further row or the step fails. After
// either, further calls return false and reading a value throws.
bool RowStream::next() {
    onRow_ = false;
    if (!cursor_)
        return false;
    try {
        if (cursor_->step()) {
            onRow_ = true;
            return true;
        }
    } catch (const DbError &) {
        end();
        throw;
    }
    end();
    return false;
}

int RowStream::columnCount() const {
    return cursor_ ? cursor_->columnCount() : 0;
}

QString RowStream::columnName(int column) const {
    return cursor_ ? cursor_->columnName(column) : QString();
}

void RowStream::requireRow() const {
    if (!onRow_)
        throw DbError(0, QStringLiteral("没有当前记录。"));
}

QVariant RowStream::value(int column) const {
    requireRow();
    return cursor_->value(column);
}

QByteArrayView RowStream::utf8(int column) const {
    requireRow();
    return cursor_->utf8(column);
}

QString RowStream::text(int column) const {
    requireRow();
    return cursor_->text(column);
}

Transaction::Transaction(const Connection &conn, Commit commit) : conn_(conn) {
    conn_.beginTransaction(commit == Commit::Grouped);
}

// A destructor must not throw, so a failing rollback is swallowed here.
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
    // Set only after the commit returned; when it throws, the destructor still rolls back.
    done_ = true;
}

void RecordSet::load() {
    if (!session_ || !session_->isOpen())
        throw StoreDriver::notOpen();
    take(session_->run(sql_, params_));
}

void RecordSet::take(std::shared_ptr<Connection::Cursor> cursor) {
    RowStream rows(std::move(cursor));
    // next() drops the stream's own pointer after the last row, which for an empty result is the
    // very first call; the column names would be out of reach without this copy.
    const std::shared_ptr<Connection::Cursor> held = rows.cursor_; // stays while the columns are read
    // The first step finds out whether a table changed since the columns were
    // noted (a column added or dropped): the columns are read after it.
    bool hasRow = rows.next();
    columns_ = held->columns();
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

// The position runs from -1 (before the first row) to recordCount() (after the last). With 3 rows
// it stops at 3, so one movePrevious() from there is back on the last row.
void RecordSet::moveNext() {
    if (pos_ < recordCount())
        ++pos_;
}

void RecordSet::movePrevious() {
    if (pos_ >= 0)
        --pos_;
}

// The exact spelling goes first, so that "Id" and "ID" in one result can both be reached; any
// other spelling falls back to the folded names. -1 when there is no such column, or nothing was
// read yet.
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
