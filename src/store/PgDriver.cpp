// The server store: a PostgreSQL database shared by several PCs, driven
// through libpq. Statements are prepared once per connection and kept; each
// run reads its whole result, so that several runs can be read at once on one
// connection, as on SQLite.

#include "store/StoreDriver.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The class of the program's advisory locks ("Vorl"); the key within it is a
// hash of what is locked.
constexpr int LockClass = 0x566F726C;
// The oldest server that runs every statement of the program (insert ... on conflict).
constexpr int OldestServerVersion = 90500;
// The first that writes a message of the program's own into its log
// (pg_logical_emit_message), which a grouped commit waits for.
constexpr int GroupedCommitVersion = 90600;

// Type oids of the results that are not read as text.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
};

QString field(const PGresult *res, int code) {
    const char *v = res ? PQresultErrorField(res, code) : nullptr;
    return v ? QString::fromUtf8(v).trimmed() : QString();
}

// The server's or libpq's own words, on one line.
QString wordsOf(const char *message) {
    return QString::fromUtf8(message).simplified();
}

// How the server's or libpq's words (mostly English) follow the Chinese text.
const QString serverWordsLead = QStringLiteral("\n服务器的答复：");

// The Chinese text first, then, on a line of their own, the server's words.
QString withServerWords(const QString &text, const QString &words) {
    return words.isEmpty() ? text : text + serverWordsLead + words;
}

// A value as the server reads it from text: parameters and COPY rows.
QByteArray textOf(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return v.toByteArray();
    default: {
        // The server would take the text only up to a NUL and say nothing:
        // never a text cut short.
        const QString text = v.toString();
        if (text.contains(QChar(0)))
            throw DbError(SqliteCode::Error,
                          QStringLiteral("文字“%1”中含有空字符（NUL），数据库服务器不能保存，"
                                         "没有保存。")
                              .arg(QString(text).replace(QChar(0), QStringLiteral("␀"))));
        return text.toUtf8();
    }
    }
}

bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           (static_cast<unsigned char>(c) & 0x80);
}

// The program writes parameters as ?; the server numbers them $1, $2, ...
// A ? inside a quoted text or name, a comment or a dollar-quoted body stays.
QByteArray numberedParameters(const QString &sql) {
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int n = 0;
    const qsizetype size = in.size();
    for (qsizetype i = 0; i < size;) {
        const char c = in[i];
        if (c == '\'' || c == '"') {
            qsizetype j = i + 1;
            while (j < size) {
                if (in[j] == c) {
                    if (j + 1 < size && in[j + 1] == c) {
                        j += 2; // a doubled quote inside
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, size);
            out.append(in.constData() + i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < size && in[i + 1] == '-') {
            qsizetype j = in.indexOf('\n', i);
            j = j < 0 ? size : j;
            out.append(in.constData() + i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < size && in[i + 1] == '*') {
            qsizetype j = in.indexOf("*/", i + 2);
            j = j < 0 ? size : j + 2;
            out.append(in.constData() + i, j - i);
            i = j;
        } else if (c == '$' && (i == 0 || !isIdentifierChar(in[i - 1]))) {
            qsizetype j = i + 1;
            while (j < size && isIdentifierChar(in[j]) && !(j == i + 1 && in[j] >= '0' && in[j] <= '9'))
                ++j;
            if (j < size && in[j] == '$') {
                const QByteArray tag = in.mid(i, j - i + 1);
                qsizetype end = in.indexOf(tag, j + 1);
                end = end < 0 ? size : end + tag.size();
                out.append(in.constData() + i, end - i);
                i = end;
            } else {
                out.append(c);
                ++i;
            }
        } else if (c == '?') {
            out.append('$').append(QByteArray::number(++n));
            ++i;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

// The values of one run, as the text the server reads.
struct ParameterTexts {
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    std::vector<int> lengths;
    explicit ParameterTexts(const QVariantList &params) {
        texts.reserve(params.size());
        for (const QVariant &v : params) {
            texts.push_back(v.isNull() ? QByteArray() : textOf(v));
            values.push_back(v.isNull() ? nullptr : texts.back().constData());
            lengths.push_back(static_cast<int>(texts.back().size()));
        }
    }
    int count() const { return static_cast<int>(values.size()); }
};

// The names in double quotes of a server message: relation "tranmain".
QStringList quotedNames(const QString &message) {
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    QStringList names;
    for (auto it = quoted.globalMatch(message); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// A Chinese explanation of a server error, its number in the program's
// scheme and its kind; the server's words follow in brackets.
DbError explainServerError(const PGresult *res, const QString &sql) {
    const QString state = field(res, PG_DIAG_SQLSTATE);
    QString words = field(res, PG_DIAG_MESSAGE_PRIMARY);
    if (words.isEmpty())
        words = res ? wordsOf(PQresultErrorMessage(res)) : QString();
    const QString detail = field(res, PG_DIAG_MESSAGE_DETAIL);
    if (!detail.isEmpty())
        words += QLatin1Char(' ') + detail.simplified();
    // Which row of many written at once was refused.
    const QString context = field(res, PG_DIAG_CONTEXT);
    if (context.startsWith(QLatin1String("COPY ")))
        words += QStringLiteral("; ") + context.simplified();
    const QString cls = state.left(2);
    DbError::Kind kind = DbError::Kind::Other;
    int number = SqliteCode::Error;
    int extended = 0;
    QString text;
    const QStringList names = quotedNames(field(res, PG_DIAG_MESSAGE_PRIMARY));
    if (state == QLatin1String("23505")) {
        kind = DbError::Kind::UniqueKey;
        number = SqliteCode::Constraint;
        extended = SqliteCode::ConstraintUnique;
        text = QStringLiteral("数据与已有记录重复。");
    } else if (state == QLatin1String("23502")) {
        number = SqliteCode::Constraint;
        text = QStringLiteral("缺少必须填写的数据。");
    } else if (cls == QLatin1String("23")) {
        number = SqliteCode::Constraint;
        text = QStringLiteral("数据不符合数据库的规则。");
    } else if (state == QLatin1String("P0001")) {
        number = SqliteCode::Constraint;
        text = QStringLiteral("数据库拒绝了这次写入。");
    } else if (state == QLatin1String("42P01") && !names.isEmpty()) {
        text = QStringLiteral("数据库中缺少数据表“%1”，数据库可能不完整或不是本版本的。")
                   .arg(StoreDriver::nameAsWritten(sql, names.first()));
    } else if (state == QLatin1String("42703") && names.size() >= 2) {
        text = QStringLiteral("数据表“%1”中缺少数据列“%2”，数据库可能不完整或不是本版本的。")
                   .arg(StoreDriver::nameAsWritten(sql, names[1]), StoreDriver::nameAsWritten(sql, names[0]));
    } else if (state == QLatin1String("42703") && !names.isEmpty()) {
        text = QStringLiteral("数据库中缺少数据列“%1”，数据库可能不完整或不是本版本的。")
                   .arg(StoreDriver::nameAsWritten(sql, names.first()));
    } else if (state == QLatin1String("42883")) {
        text = QStringLiteral("数据库中缺少本系统需要的函数，数据库可能不完整或不是本版本的。");
    } else if (state == QLatin1String("42501")) {
        number = SqliteCode::Perm;
        text = QStringLiteral("没有访问数据库的权限。");
    } else if (state == QLatin1String("55P03") || state == QLatin1String("40P01") ||
               state == QLatin1String("40001") || state == QLatin1String("55006")) {
        kind = DbError::Kind::Busy;
        number = SqliteCode::Busy;
        text = QStringLiteral("数据库正被其他程序占用，请稍后再试。");
    } else if (state == QLatin1String("53100")) {
        number = SqliteCode::Full;
        text = QStringLiteral("数据库服务器的磁盘已满，无法写入数据库。");
    } else if (cls == QLatin1String("53")) {
        number = SqliteCode::IoErr;
        text = QStringLiteral("数据库服务器资源不足，无法完成数据库操作。");
    } else if (state == QLatin1String("57014")) {
        number = 9; // SQLITE_INTERRUPT
        text = QStringLiteral("数据库操作被中断。");
    } else if (cls == QLatin1String("XX")) {
        number = SqliteCode::Corrupt;
        text = QStringLiteral("数据库已损坏。");
    } else if (state == QLatin1String("25P02")) {
        text = QStringLiteral("这次操作中先前的一步已经出错，整个操作没有完成。");
    } else if (state == QLatin1String("22001")) {
        number = 18; // SQLITE_TOOBIG
        text = QStringLiteral("数据太长，无法写入数据库。");
    } else if (cls == QLatin1String("22")) {
        number = 20; // SQLITE_MISMATCH
        text = QStringLiteral("数据的格式不对，数据库不能保存。");
    } else if (cls == QLatin1String("42")) {
        text = QStringLiteral("数据库语句无法执行。");
    } else {
        text = QStringLiteral("数据库操作出错。");
    }
    return DbError(kind, number, withServerWords(text, words), extended, state);
}

bool sameNames(const StoreColumns &columns, const PGresult *res) {
    const int n = PQnfields(res);
    if (columns.names.size() != n)
        return false;
    for (int i = 0; i < n; ++i) {
        if (columns.names[i] != QString::fromUtf8(PQfname(res, i)))
            return false;
    }
    return true;
}

// A statement prepared on the server under a name of its own.
struct PgPrepared {
    QByteArray name;
    quint64 lastUse = 0;
    std::shared_ptr<const StoreColumns> columns; // of the last run
};

// One run: the whole result, read row by row.
class PgCursor final : public Connection::Cursor {
public:
    PgCursor(PGresult *res, std::shared_ptr<PgPrepared> prepared, std::shared_ptr<bool> alive)
        : res_(res), rows_(PQntuples(res)), prepared_(std::move(prepared)), alive_(std::move(alive)) {}
    ~PgCursor() override { PQclear(res_); }
    PgCursor(const PgCursor &) = delete;
    PgCursor &operator=(const PgCursor &) = delete;

    bool step() override {
        if (!*alive_)
            throw StoreDriver::closedUnderStream();
        if (released_)
            return false;
        if (++row_ < rows_)
            return true;
        release();
        return false;
    }

    void release() override { released_ = true; }

    int columnCount() const override { return PQnfields(res_); }
    QString columnName(int column) const override { return QString::fromUtf8(PQfname(res_, column)); }

    QVariant value(int column) const override {
        if (PQgetisnull(res_, row_, column))
            return QVariant();
        const char *v = PQgetvalue(res_, row_, column);
        const int length = PQgetlength(res_, row_, column);
        switch (PQftype(res_, column)) {
        case Int2Oid:
        case Int4Oid:
        case Int8Oid:
        case OidOid:
            return QVariant(static_cast<qlonglong>(std::strtoll(v, nullptr, 10)));
        case Float4Oid:
        case Float8Oid:
        case NumericOid:
            return QVariant(QByteArrayView(v, length).toDouble());
        case BoolOid:
            return QVariant(v[0] == 't');
        case ByteaOid: {
            size_t n = 0;
            unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
            const QByteArray copy(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(n));
            PQfreemem(bytes);
            return QVariant(copy);
        }
        default:
            return QVariant(QString::fromUtf8(v, length));
        }
    }

    QByteArrayView utf8(int column) const override {
        return QByteArrayView(PQgetvalue(res_, row_, column), PQgetlength(res_, row_, column));
    }

    std::shared_ptr<const StoreColumns> columns() override {
        if (!prepared_->columns || !sameNames(*prepared_->columns, res_)) {
            QStringList names;
            for (int i = 0; i < PQnfields(res_); ++i)
                names << QString::fromUtf8(PQfname(res_, i));
            prepared_->columns = StoreColumns::make(names);
        }
        return prepared_->columns;
    }

private:
    PGresult *res_;
    int rows_;
    int row_ = -1;
    bool released_ = false;
    std::shared_ptr<PgPrepared> prepared_;
    std::shared_ptr<bool> alive_;
};

void ignoreNotice(void *, const char *) {}

class PgSession final : public Connection::Session {
public:
    explicit PgSession(const ServerAddress &address, int timeoutSeconds) : address_(address) {
        const QByteArray port = QByteArray::number(address.port);
        const QByteArray timeout = QByteArray::number(std::max(2, timeoutSeconds));
        // Locks wait as long as SQLite waits for a busy file.
        const QByteArray options = "-c lock_timeout=" + QByteArray::number(Connection::BusyWaitMs);
        // A server that vanished without closing the connection is noticed
        // within half a minute instead of the system's hours.
        parameters_ = {
            {"host", address.host.toUtf8()},
            {"port", port},
            {"dbname", address.database.toUtf8()},
            {"user", address.user.toUtf8()},
            {"password", address.password.toUtf8()},
            {"connect_timeout", timeout},
            {"application_name", "vorlane"},
            {"client_encoding", "UTF8"},
            {"options", options},
            {"keepalives", "1"},
            {"keepalives_idle", "10"},
            {"keepalives_interval", "5"},
            {"keepalives_count", "3"},
            {"tcp_user_timeout", "20000"},
        };
        for (const auto &[key, value] : parameters_) {
            keywords_.push_back(key);
            values_.push_back(value.constData());
        }
        keywords_.push_back(nullptr);
        values_.push_back(nullptr);
        timeoutMs_ = std::max(2, timeoutSeconds) * 1000;
    }
    ~PgSession() override { close(); }
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    void connect() {
        QElapsedTimer took;
        took.start();
        conn_ = PQconnectdbParams(keywords_.data(), values_.data(), 0);
        if (!conn_)
            throw DbError(SqliteCode::CantOpen, QStringLiteral("内存不足，无法连接数据库服务器。"));
        if (PQstatus(conn_) != CONNECTION_OK) {
            const DbError e = connectFailure(took.elapsed(), false);
            close();
            throw e;
        }
        try {
            prepareSession();
        } catch (const DbError &) {
            close();
            throw;
        }
    }

    StoreKind kind() const override { return StoreKind::Server; }
    bool isOpen() const override { return conn_ != nullptr; }
    QString storeName() const override { return address_.url(); }

    void close() override {
        *alive_ = false;
        alive_ = std::make_shared<bool>(true);
        prepared_.clear();
        inTransaction_ = false;
        forgetCancel();
        if (conn_)
            PQfinish(conn_);
        conn_ = nullptr;
    }

    void interrupt() override {
        const std::lock_guard<std::mutex> hold(cancelMutex_);
        char why[256];
        if (cancel_)
            PQcancel(cancel_, why, sizeof why);
    }

    std::shared_ptr<Connection::Cursor> run(const QString &sql, const QVariantList &params) override {
        std::shared_ptr<PgPrepared> prepared;
        PGresult *res = exec(sql, params, &prepared);
        return std::make_shared<PgCursor>(res, std::move(prepared), alive_);
    }

    int execute(const QString &sql, const QVariantList &params) override {
        PGresult *res = exec(sql, params, nullptr);
        const int changed = std::atoi(PQcmdTuples(res));
        PQclear(res);
        return changed;
    }

    void insertRows(const QString &table, const QStringList &columns,
                    const std::function<bool(QVariantList &row)> &next) override {
        ensureUsable();
        if (!pending_.empty()) {
            std::vector<Pending> items = std::move(pending_);
            pending_.clear();
            PQclear(exchange(items, nullptr));
        }
        const QString sql =
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", ")));
        PGresult *res = PQexec(conn_, sql.toUtf8().constData());
        if (PQresultStatus(res) != PGRES_COPY_IN)
            throw failure(res, sql);
        PQclear(res);
        QByteArray buffer;
        QVariantList row;
        try {
            for (row.reserve(columns.size()); next(row); row.clear()) {
                if (row.size() != columns.size())
                    throw DbError(0, QStringLiteral("写入数据表 %1 的一行有 %2 个值，应有 %3 个。")
                                         .arg(table)
                                         .arg(row.size())
                                         .arg(columns.size()));
                appendCopyRow(buffer, row);
                if (buffer.size() >= 1 << 16)
                    sendCopyData(buffer, sql);
            }
            sendCopyData(buffer, sql);
        } catch (...) {
            PQputCopyEnd(conn_, "abandoned");
            drainResults();
            throw;
        }
        if (PQputCopyEnd(conn_, nullptr) != 1)
            throw failure(nullptr, sql);
        res = PQgetResult(conn_);
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        if (!ok) {
            const DbError e = failure(res, sql);
            drainResults();
            throw e;
        }
        PQclear(res);
        drainResults();
    }

    // BEGIN, the locks and the statements whose outcome is only success or
    // failure wait and go to the server with the next statement whose rows
    // are read, or with the COMMIT: one exchange instead of one each. Their
    // failure is raised there, inside the same transaction.
    void begin(bool grouped) override {
        if (inTransaction_)
            throw DbError(SqliteCode::Error,
                          QStringLiteral("数据库语句无法执行。（事务已经开始，不能再开始一个）"));
        ensureUsable();
        pending_ = {{QStringLiteral("BEGIN"), {}, true}};
        // The commit does not wait for the disk: the wait comes after the
        // locks are released (commit()).
        grouped_ = grouped && !groupingRefused_ && PQserverVersion(conn_) >= GroupedCommitVersion;
        if (grouped_)
            pending_.push_back({QStringLiteral("SET LOCAL synchronous_commit TO off"), {}, true});
        inTransaction_ = true;
        begunOnServer_ = false;
    }

    void executeWithNext(const QString &sql, const QVariantList &params) override {
        if (!inTransaction_) {
            execute(sql, params);
            return;
        }
        if (!conn_)
            throw StoreDriver::notOpen();
        pending_.push_back({sql, params, false});
    }

    void queryWithNext(const QString &sql, const QVariantList &params,
                       const std::function<void(std::shared_ptr<Connection::Cursor>)> &rows) override {
        if (!inTransaction_) {
            rows(run(sql, params));
            return;
        }
        if (!conn_)
            throw StoreDriver::notOpen();
        pending_.push_back({sql, params, false, rows});
    }

    void commit() override {
        if (!inTransaction_)
            throw DbError(SqliteCode::Error,
                          QStringLiteral("数据库语句无法执行。（没有开始的事务，无法提交）"));
        if (!conn_)
            throw StoreDriver::notOpen();
        if (PQstatus(conn_) != CONNECTION_OK)
            throw connectionLost(nullptr);
        const size_t opening = grouped_ ? 2 : 1;             // BEGIN, and what makes the commit grouped
        if (!begunOnServer_ && pending_.size() == opening) { // nothing was done
            pending_.clear();
            inTransaction_ = false;
            return;
        }
        std::vector<Pending> items = std::move(pending_);
        pending_.clear();
        items.push_back({QStringLiteral("COMMIT"), {}, true});
        const size_t committing = items.size() - 1;
        // A grouped commit waits for the disk after the locks are released:
        // a transaction of its own that writes to the server's log (an empty
        // message, which nobody reads) ends only once the log is on the disk
        // up to it, and so the committed transaction before it too.
        if (grouped_)
            items.push_back(
                {QStringLiteral("select pg_logical_emit_message(true, 'vorlane', '')"), {}, true});
        PGresult *res = nullptr;
        Exchanged exchanged;
        try {
            res = exchange(items, &exchanged, committing);
        } catch (const DbError &e) {
            if (exchanged.refusedAt != SIZE_MAX && exchanged.refusedAt > committing) {
                // The commit went through; only the wait was refused (a
                // server that does not let the program write to its log):
                // the server's own writer puts it on the disk in a moment.
                // This connection's commits wait for the disk again.
                groupingRefused_ = true;
                inTransaction_ = false;
                begunOnServer_ = false;
                return;
            }
            // Once the COMMIT has left, only the server's refusal of a
            // statement up to it says that nothing was stored: the server
            // answers a whole exchange at once, so an answer that never came
            // tells nothing, and a COMMIT sent in part may have arrived. A
            // grouped commit's answer tells that the server has the ticket,
            // not its disk: until the wait after it is answered, a server
            // that stops may lose it, and that is as unknown.
            if (e.isConnectionLost() && exchanged.handedOver > committing &&
                exchanged.refusedAt == SIZE_MAX) {
                const qsizetype words = e.description().indexOf(serverWordsLead);
                throw DbError(DbError::Kind::OutcomeUnknown, SqliteCode::IoErr,
                              QStringLiteral(
                                  "与数据库服务器的连接在保存的最后一步断开了，无法确定这次保存是否已经完成。"
                                  "请在重新连接后查看数据。") +
                                  (words < 0 ? QString() : e.description().mid(words)));
            }
            throw;
        }
        // A transaction that had failed ends in a rollback, which the server reports as done.
        const bool committed = std::strcmp(PQcmdStatus(res), "COMMIT") == 0;
        PQclear(res);
        inTransaction_ = false;
        begunOnServer_ = false;
        if (!committed)
            throw DbError(SqliteCode::Error,
                          QStringLiteral("这次操作中先前的一步已经出错，数据库撤销了这次的全部改动。"));
    }

    void rollback() override {
        if (!inTransaction_)
            throw DbError(SqliteCode::Error,
                          QStringLiteral("数据库语句无法执行。（没有开始的事务，无法撤销）"));
        inTransaction_ = false;
        pending_.clear();
        // A broken connection has ended the transaction on the server already.
        if (begunOnServer_ && conn_ && PQstatus(conn_) == CONNECTION_OK)
            PQclear(PQexec(conn_, "ROLLBACK"));
        begunOnServer_ = false;
    }

    void listen(const QString &channel) override {
        ensureUsable();
        if (!listening_.contains(channel))
            listening_ << channel;
        listenOn(channel);
    }

    int noticeSocket() const override {
        return conn_ && PQstatus(conn_) == CONNECTION_OK ? PQsocket(conn_) : -1;
    }

    int takeNotices() override {
        if (!conn_)
            throw StoreDriver::notOpen();
        if (PQstatus(conn_) != CONNECTION_OK || PQconsumeInput(conn_) != 1 ||
            PQstatus(conn_) != CONNECTION_OK)
            throw connectionLost(nullptr);
        int taken = 0;
        while (PGnotify *n = PQnotifies(conn_)) {
            ++taken;
            PQfreemem(n);
        }
        return taken;
    }

    // The database keeps its functions: one it lacks, or one whose body is
    // not the program's (an older definition), is created (or replaced)
    // under the setup lock, so that two PCs never do it at the same moment.
    void addFunction(const Connection::Function &f) override {
        if (f.serverDefinition.isEmpty())
            return;
        const QString stored =
            QStringLiteral("select p.prosrc from pg_proc p join pg_namespace n on n.oid = "
                           "p.pronamespace where n.nspname = current_schema() and p.proname = ?");
        const QVariantList name{QString::fromUtf8(f.name).toLower()};
        // The body between the dollar quotes, as the database keeps it.
        const qsizetype open = f.serverDefinition.indexOf(QLatin1String("$$"));
        const qsizetype close = f.serverDefinition.lastIndexOf(QLatin1String("$$"));
        const QString body =
            open >= 0 && close > open ? f.serverDefinition.mid(open + 2, close - open - 2) : QString();
        auto outdated = [&] {
            std::shared_ptr<PgPrepared> used;
            PGresult *res = exec(stored, name, &used);
            bool current = false;
            for (int row = 0; row < PQntuples(res) && !current; ++row)
                current = !body.isEmpty() && QString::fromUtf8(PQgetvalue(res, row, 0)) == body;
            const bool none = PQntuples(res) == 0;
            PQclear(res);
            return none || (!body.isEmpty() && !current);
        };
        if (!outdated())
            return;
        const bool own = !inTransaction_;
        if (own)
            begin(false);
        try {
            lock(Lock::Setup, QString());
            if (outdated())
                execute(f.serverDefinition, {});
            if (own)
                commit();
        } catch (const DbError &) {
            if (own)
                rollback();
            throw;
        }
    }

    void lock(Lock lock, const QString &name) override {
        const QString key = lock == Lock::Numbering  ? QStringLiteral("number:") + name
                            : lock == Lock::Counting ? QStringLiteral("counting")
                                                     : QStringLiteral("setup");
        executeWithNext(QStringLiteral("select pg_advisory_xact_lock(?, hashtext(?))"), {LockClass, key});
    }

private:
    ServerAddress address_;
    std::vector<std::pair<const char *, QByteArray>> parameters_;
    std::vector<const char *> keywords_;
    std::vector<const char *> values_;
    int timeoutMs_ = 5000;
    PGconn *conn_ = nullptr;
    // Set false when the connection closes: streams still reading end with an error.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QHash<QString, std::shared_ptr<PgPrepared>> prepared_;
    quint64 uses_ = 0;
    quint64 names_ = 0;
    bool inTransaction_ = false;
    std::mutex cancelMutex_;
    PGcancel *cancel_ = nullptr;
    bool grouped_ = false;         // the transaction's commit is grouped (begin())
    bool groupingRefused_ = false; // the server refused the wait of a grouped commit
    bool begunOnServer_ = false;   // the BEGIN of the transaction has been sent
    QStringList listening_;        // the channels of listen(), listened to again on a new connection
    // Statements waiting to go with the next one (see begin()).
    struct Pending {
        QString sql;
        QVariantList params;
        bool plain; // sent as it is (BEGIN, COMMIT), not prepared
        // The query's rows go here once the exchange is over (queryWithNext).
        std::function<void(std::shared_ptr<Connection::Cursor>)> rows = {};
    };
    std::vector<Pending> pending_;

    // What another thread needs to stop the running statement (interrupt).
    void forgetCancel() {
        const std::lock_guard<std::mutex> hold(cancelMutex_);
        if (cancel_)
            PQfreeCancel(cancel_);
        cancel_ = nullptr;
    }

    void prepareSession() {
        forgetCancel();
        {
            const std::lock_guard<std::mutex> hold(cancelMutex_);
            cancel_ = PQgetCancel(conn_);
        }
        PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
        if (PQserverVersion(conn_) < OldestServerVersion)
            throw DbError(SqliteCode::CantOpen,
                          QStringLiteral("数据库服务器的版本太旧（%1），需要 PostgreSQL 9.5 或更新的版本。")
                              .arg(QString::fromUtf8(PQparameterStatus(conn_, "server_version"))));
        const QString encoding = QString::fromUtf8(PQparameterStatus(conn_, "server_encoding"));
        if (encoding != QLatin1String("UTF8"))
            throw DbError(SqliteCode::CantOpen,
                          QStringLiteral("数据库“%1”的字符编码是 %2，不能保存中文。请建立 UTF8 编码的数据库"
                                         "（createdb -E UTF8 -T template0 …）。")
                              .arg(address_.database, encoding));
        for (const QString &channel : std::as_const(listening_))
            listenOn(channel);
    }

    // A channel is a name of the program's own, never typed: written into the statement.
    void listenOn(const QString &channel) {
        const QByteArray sql = "LISTEN " + channel.toUtf8();
        PGresult *res = PQexec(conn_, sql.constData());
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            throw failure(res, QString::fromUtf8(sql));
        PQclear(res);
    }

    // Why connecting failed, in Chinese, with libpq's and the server's words.
    DbError connectFailure(qint64 tookMs, bool again) const {
        const QString words = wordsOf(PQerrorMessage(conn_));
        const QString server = QStringLiteral("%1（端口 %2）").arg(address_.host).arg(address_.port);
        QString lead;
        // A connection attempt that used up the whole time never reached the server.
        const PGPing ping = tookMs >= timeoutMs_ - 500 ? PQPING_NO_RESPONSE
                                                       : PQpingParams(keywords_.data(), values_.data(), 0);
        static const QRegularExpression noDatabase(QStringLiteral("database \"[^\"]*\" does not exist"));
        // A server that is starting (after a crash it first recovers) or
        // shutting down refuses every connection, in its own words (in
        // English or in its Chinese translation); by the time of the ping it
        // may already be up.
        static const QRegularExpression starting(QStringLiteral(
            "the database system is (starting up|in recovery mode|not yet accepting connections)|"
            "数据库系统启动中|数据库系统在恢复模式中"));
        static const QRegularExpression stopping(
            QStringLiteral("the database system is shutting down|数据库系统停止中"));
        if (starting.match(words).hasMatch()) {
            lead = QStringLiteral("数据库服务器 %1正在启动，还不接受连接（服务器刚刚开机或重新启动时要先检查"
                                  "数据）。用户名和密码不用改，请稍等一会儿再试。")
                       .arg(server);
        } else if (stopping.match(words).hasMatch()) {
            lead =
                QStringLiteral("数据库服务器 %1正在关闭，不接受连接。请等服务器重新启动后再试。").arg(server);
        } else if (ping == PQPING_NO_RESPONSE) {
            lead =
                QStringLiteral("无法连接数据库服务器 %1：服务器没有开机、数据库服务没有运行，或者网络不通。")
                    .arg(server);
        } else if (ping == PQPING_REJECT) {
            lead = QStringLiteral("数据库服务器 %1正在启动或关闭，暂时不接受连接，请稍后再试。").arg(server);
        } else if (PQconnectionNeedsPassword(conn_)) {
            lead = QStringLiteral("数据库服务器 %1要求用户“%2”输入密码。").arg(server, address_.user);
        } else if (words.contains(QLatin1String("password authentication failed"))) {
            lead = QStringLiteral("数据库服务器 %1拒绝了用户“%2”的密码。").arg(server, address_.user);
        } else if (noDatabase.match(words).hasMatch()) {
            lead = QStringLiteral("数据库服务器 %1上没有数据库“%2”。").arg(server, address_.database);
        } else {
            lead = QStringLiteral("数据库服务器 %1拒绝了连接：用户名、密码或数据库名不对，或者服务器不允许"
                                  "这台电脑连接（pg_hba.conf）。")
                       .arg(server);
        }
        if (again)
            lead = QStringLiteral("与数据库服务器的连接断开后，无法重新连接。") + lead;
        return DbError(DbError::Kind::Other, SqliteCode::CantOpen, withServerWords(lead, words));
    }

    DbError connectionLost(const PGresult *res) const {
        QString words = res ? wordsOf(PQresultErrorMessage(res)) : QString();
        if (words.isEmpty() && conn_)
            words = wordsOf(PQerrorMessage(conn_));
        const QString lead =
            inTransaction_
                ? QStringLiteral("与数据库服务器的连接断开了（服务器可能重新启动过），这次操作没有完成，"
                                 "没有保存任何改动。下一次操作时程序会重新连接。")
                : QStringLiteral("与数据库服务器的连接断开了（服务器可能重新启动过），这次操作没有完成。"
                                 "下一次操作时程序会重新连接。");
        return DbError(DbError::Kind::ConnectionLost, SqliteCode::IoErr, withServerWords(lead, words));
    }

    // The error of a failed statement; the result is freed.
    DbError failure(PGresult *res, const QString &sql) {
        const DbError e =
            !conn_ || PQstatus(conn_) != CONNECTION_OK ? connectionLost(res) : explainServerError(res, sql);
        PQclear(res);
        return e;
    }

    // Before a statement: a connection that broke while nothing was running
    // (the server restarted) is made anew; one that broke inside a
    // transaction stays broken until the transaction is rolled back, so that
    // the rest of a save never runs apart from its beginning.
    void ensureUsable() {
        if (!conn_)
            throw StoreDriver::notOpen();
        if (!inTransaction_) {
            // A server that restarted said goodbye and closed this connection:
            // that is read before anything is sent (its last words, then the end).
            for (int reads = 0; reads < 8 && PQstatus(conn_) == CONNECTION_OK; ++reads) {
                pollfd p{PQsocket(conn_), POLLIN, 0};
                if (p.fd < 0 || ::poll(&p, 1, 0) <= 0 || !PQconsumeInput(conn_))
                    break;
                while (PGnotify *n = PQnotifies(conn_))
                    PQfreemem(n);
            }
        }
        if (PQstatus(conn_) == CONNECTION_OK)
            return;
        if (inTransaction_)
            throw connectionLost(nullptr);
        reconnect();
    }

    void reconnect() {
        prepared_.clear(); // the server forgot them with the connection
        QElapsedTimer took;
        took.start();
        // A new connection rather than PQreset: nothing of the old one's state is carried over.
        forgetCancel();
        PQfinish(conn_);
        conn_ = PQconnectdbParams(keywords_.data(), values_.data(), 0);
        if (!conn_)
            throw DbError(SqliteCode::CantOpen, QStringLiteral("内存不足，无法连接数据库服务器。"));
        if (PQstatus(conn_) != CONNECTION_OK)
            throw connectFailure(took.elapsed(), true);
        prepareSession();
    }

    void drainResults() {
        while (PGresult *res = PQgetResult(conn_))
            PQclear(res);
    }

    void sendCopyData(QByteArray &buffer, const QString &sql) {
        if (buffer.isEmpty())
            return;
        if (PQputCopyData(conn_, buffer.constData(), static_cast<int>(buffer.size())) != 1)
            throw failure(nullptr, sql);
        buffer.clear();
    }

    static void appendCopyRow(QByteArray &buffer, const QVariantList &row) {
        for (int i = 0; i < row.size(); ++i) {
            if (i)
                buffer.append('\t');
            const QVariant &v = row.at(i);
            if (v.isNull()) {
                buffer.append("\\N");
                continue;
            }
            const QByteArray text = textOf(v);
            for (const char c : text) {
                switch (c) {
                case '\\':
                    buffer.append("\\\\");
                    break;
                case '\t':
                    buffer.append("\\t");
                    break;
                case '\n':
                    buffer.append("\\n");
                    break;
                case '\r':
                    buffer.append("\\r");
                    break;
                default:
                    buffer.append(c);
                }
            }
        }
        buffer.append('\n');
    }

    std::shared_ptr<PgPrepared> prepare(const QString &sql) {
        const auto found = prepared_.constFind(sql);
        if (found != prepared_.constEnd()) {
            (*found)->lastUse = ++uses_;
            return *found;
        }
        auto p = std::make_shared<PgPrepared>();
        p->name = "vorlane_" + QByteArray::number(++names_);
        PGresult *res =
            PQprepare(conn_, p->name.constData(), numberedParameters(sql).constData(), 0, nullptr);
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            throw failure(res, sql);
        PQclear(res);
        while (prepared_.size() >= Connection::StatementCacheSize)
            forgetOldest();
        p->lastUse = ++uses_;
        prepared_.insert(sql, p);
        return p;
    }

    void forget(const QString &sql) {
        const auto found = prepared_.constFind(sql);
        if (found == prepared_.constEnd())
            return;
        const QByteArray name = (*found)->name;
        prepared_.remove(sql);
        // Inside a failed transaction the server refuses this; the name is never used again.
        PQclear(PQexec(conn_, ("DEALLOCATE " + name).constData()));
    }

    void forgetOldest() {
        QString oldest;
        quint64 oldestUse = 0;
        for (auto it = prepared_.cbegin(); it != prepared_.cend(); ++it) {
            if (oldest.isNull() || it.value()->lastUse < oldestUse) {
                oldest = it.key();
                oldestUse = it.value()->lastUse;
            }
        }
        forget(oldest);
    }

    // How far an exchange came before it failed.
    struct Exchanged {
        size_t handedOver = 0;       // statements handed to libpq to send
        size_t refusedAt = SIZE_MAX; // the statement the server refused, if it refused one
    };

    // Sends the statements in one exchange (libpq's pipeline) and gives the
    // result of the last (or of the one at `kept`); the rows of the queries
    // that asked for them go to them. The first failure is raised, after
    // every result is read; `exchanged` tells how far it came.
    PGresult *exchange(const std::vector<Pending> &items, Exchanged *exchanged, size_t kept = SIZE_MAX) {
        Exchanged ignored;
        Exchanged &came = exchanged ? *exchanged : ignored;
        if (kept >= items.size())
            kept = items.size() - 1;
        std::vector<std::shared_ptr<PgPrepared>> prepared(items.size());
        std::vector<ParameterTexts> texts;
        texts.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].plain)
                prepared[i] = prepare(items[i].sql);
            texts.emplace_back(items[i].params);
        }
        if (PQenterPipelineMode(conn_) != 1)
            throw failure(nullptr, items.back().sql);
        bool sent = true;
        for (size_t i = 0; i < items.size() && sent; ++i) {
            const ParameterTexts &t = texts[i];
            sent = items[i].plain ? PQsendQueryParams(conn_, items[i].sql.toUtf8().constData(), 0, nullptr,
                                                      nullptr, nullptr, nullptr, 0) == 1
                                  : PQsendQueryPrepared(conn_, prepared[i]->name.constData(), t.count(),
                                                        t.values.data(), t.lengths.data(), nullptr, 0) == 1;
            if (sent && items[i].plain && items[i].sql == QLatin1String("BEGIN"))
                begunOnServer_ = true;
            if (sent)
                came.handedOver = i + 1;
        }
        sent = sent && PQpipelineSync(conn_) == 1;
        PGresult *last = nullptr;
        std::vector<std::pair<size_t, PGresult *>> rowsFor; // results of queries whose rows are asked for
        std::optional<DbError> error;
        for (size_t i = 0; sent && i < items.size(); ++i) {
            PGresult *res = PQgetResult(conn_);
            if (!res) // the connection broke
                break;
            const ExecStatusType status = PQresultStatus(res);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                if (i == kept)
                    last = res;
                else if (items[i].rows && !error)
                    rowsFor.emplace_back(i, res);
                else
                    PQclear(res);
            } else {
                // After a failure the rest is not run (PGRES_PIPELINE_ABORTED).
                if (!error && status != PGRES_PIPELINE_ABORTED) {
                    const bool fromServer = PQstatus(conn_) == CONNECTION_OK;
                    if (fromServer)
                        came.refusedAt = i;
                    error = fromServer ? explainServerError(res, items[i].sql) : connectionLost(res);
                }
                PQclear(res);
            }
            if (PQstatus(conn_) != CONNECTION_OK)
                break;
            while (PGresult *extra = PQgetResult(conn_)) // the end of this statement's results
                PQclear(extra);
        }
        if (PQstatus(conn_) == CONNECTION_OK) {
            while (PGresult *res = PQgetResult(conn_)) { // the pipeline's end
                const bool end = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
                PQclear(res);
                if (end)
                    break;
            }
            PQexitPipelineMode(conn_);
        }
        if (PQstatus(conn_) != CONNECTION_OK && (!error || !error->isConnectionLost())) {
            PQclear(last);
            for (auto &[at, r] : rowsFor)
                PQclear(r);
            throw connectionLost(nullptr);
        }
        if (error) {
            PQclear(last);
            for (auto &[at, r] : rowsFor)
                PQclear(r);
            throw *error;
        }
        for (auto &[at, r] : rowsFor)
            items[at].rows(std::make_shared<PgCursor>(r, prepared[at], alive_));
        return last;
    }

    // Runs a statement, prepared once; the result belongs to the caller.
    PGresult *exec(const QString &sql, const QVariantList &params, std::shared_ptr<PgPrepared> *used) {
        ensureUsable();
        if (!pending_.empty()) {
            std::vector<Pending> items = std::move(pending_);
            pending_.clear();
            items.push_back({sql, params, false});
            PGresult *res = exchange(items, nullptr);
            if (used)
                *used = prepared_.value(sql);
            return res;
        }
        const ParameterTexts texts(params);
        for (int attempt = 0;; ++attempt) {
            std::shared_ptr<PgPrepared> p = prepare(sql);
            PGresult *res = PQexecPrepared(conn_, p->name.constData(), texts.count(), texts.values.data(),
                                           texts.lengths.data(), nullptr, 0);
            const ExecStatusType status = PQresultStatus(res);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                if (used)
                    *used = std::move(p);
                return res;
            }
            // A table of a kept statement changed (the server will not run the
            // statement with other columns than it was prepared with), or the
            // statement is gone: it is prepared anew, and run again at once
            // unless a transaction has failed with it.
            const QString state = field(res, PG_DIAG_SQLSTATE);
            if (PQstatus(conn_) == CONNECTION_OK &&
                (state == QLatin1String("0A000") || state == QLatin1String("26000"))) {
                forget(sql);
                if (attempt == 0 && !inTransaction_) {
                    PQclear(res);
                    continue;
                }
            }
            throw failure(res, sql);
        }
    }
};

} // namespace

std::shared_ptr<Connection::Session> StoreDriver::openServer(const ServerAddress &address,
                                                             int timeoutSeconds) {
    auto session = std::make_shared<PgSession>(address, timeoutSeconds);
    session->connect();
    return session;
}
