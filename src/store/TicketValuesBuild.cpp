#include "store/TicketValuesBuild.h"

#include "store/DataStore.h"
#include "store/StoreBackup.h"
#include "store/StoreSchema.h"
#include "store/TicketValues.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using TicketValuesBuild::State;

// Tickets counted in by one step of the catching up: the numbering lock is
// held for a few milliseconds at a time.
constexpr int TicketsPerStep = 200;
// Snapshots taken at most in one run, when corrections keep coming in between.
constexpr int MostRounds = 5;

QString markerColumn(const Connection &conn) {
    return conn.kind() == StoreKind::Server ? QStringLiteral("text collate \"C\"") : QStringLiteral("text");
}

// What the counting of a snapshot leaves in the row.
struct Counted {
    QString through;
    qint64 seen = 0;
};

// Counts the ticket bodies the connection sees into its tables, by the whole
// rebuild. A server: in this transaction's snapshot, straight into the
// store's tables. A file: the snapshot copy's own tables. Nothing when the
// tables are kept already or the snapshot was counted before.
std::optional<Counted> countSnapshot(const Connection &conn,
                                     const std::function<void(TicketValuesBuilder::Step)> &after) {
    Transaction t(conn);
    if (conn.kind() == StoreKind::Server)
        conn.execute(QStringLiteral("set transaction isolation level repeatable read"));
    // The first statement fixes the snapshot.
    if (TicketValuesBuild::StateOf(conn) != State::Pending)
        return std::nullopt;
    const RecordSet row = conn.open(
        QStringLiteral("select Through, Corrections from %1").arg(TicketValuesBuild::MarkerTable()));
    if (row.recordCount() == 0 || !row.value(QStringLiteral("Through")).isNull())
        return std::nullopt;
    Counted c;
    c.seen = row.value(QStringLiteral("Corrections")).toLongLong();
    c.through = conn.open(QStringLiteral("select max(SBNO) as last from TranSub"))
                    .value(QStringLiteral("last"))
                    .toString();
    if (after)
        after(TicketValuesBuilder::Step::Snapshot);
    TicketValues::Rebuild(conn);
    conn.execute(QStringLiteral("update %1 set Through = ?, Seen = ?").arg(TicketValuesBuild::MarkerTable()),
                 {c.through, c.seen});
    t.commit();
    return c;
}

// An embedded store: the tables counted in the snapshot copy take the place
// of what the store's hold, in one transaction. False when the store's
// tables are kept already; true when they hold a snapshot now.
bool moveIn(const Connection &live, const QString &snapshot, const Counted &c) {
    live.execute(QStringLiteral("attach database ? as built"), {snapshot});
    struct Detach {
        const Connection &conn;
        ~Detach() {
            try {
                conn.execute(QStringLiteral("detach database built"));
            } catch (const DbError &) {
                // The connection goes with the thread anyway.
            }
        }
    } detach{live};
    Transaction t(live);
    if (TicketValuesBuild::StateOf(live) != State::Pending)
        return false;
    const RecordSet row =
        live.open(QStringLiteral("select Through from main.%1").arg(TicketValuesBuild::MarkerTable()));
    if (row.recordCount() && !row.value(QStringLiteral("Through")).isNull())
        return true; // another program of this PC moved its snapshot in first
    for (const QString &table : TicketValues::DerivedTables()) {
        live.execute(QStringLiteral("delete from main.%1").arg(table));
        live.execute(QStringLiteral("insert into main.%1 select * from built.%1").arg(table));
    }
    live.execute(
        QStringLiteral("update main.%1 set Through = ?, Seen = ?").arg(TicketValuesBuild::MarkerTable()),
        {c.through, c.seen});
    t.commit();
    return true;
}

// The tickets saved after the snapshot, counted in as their saves would have
// counted them (their pours, and their values left to be counted), a step
// at a time; the last step lets the row go. BeginAgain
// when a correction came after the snapshot (or none was counted).
bool catchUpStep(const Connection &live, bool *kept) {
    Transaction t(live);
    // No ticket is saved or corrected meanwhile (a correction takes the lock
    // too while the tables are pending).
    live.lockNumbering(QStringLiteral("TranMain"));
    *kept = TicketValuesBuild::StateOf(live) != State::Pending;
    if (*kept)
        return true;
    const QString marker = TicketValuesBuild::MarkerTable();
    const RecordSet row = live.open(QStringLiteral("select Through, Corrections, Seen from %1").arg(marker));
    if (row.recordCount() == 0 || row.value(QStringLiteral("Through")).isNull())
        return false;
    if (row.value(QStringLiteral("Corrections")).toLongLong() !=
        row.value(QStringLiteral("Seen")).toLongLong()) {
        live.execute(QStringLiteral("update %1 set Through = null").arg(marker));
        t.commit();
        return false;
    }
    const QString through = row.value(QStringLiteral("Through")).toString();
    const QVariant upTo =
        live.open(QStringLiteral("select max(SBNO) as last from (select SBNO from TranSub where SBNO > ?"
                                 " order by SBNO limit ?) s"),
                  {through, TicketsPerStep})
            .value(QStringLiteral("last"));
    if (upTo.isNull()) {
        live.execute(QStringLiteral("drop table %1").arg(marker));
        t.commit();
        *kept = true;
        return true;
    }
    TicketValues::CountIn(live, through, upTo.toString());
    live.execute(QStringLiteral("update %1 set Through = ?").arg(marker), {upTo});
    t.commit();
    return true;
}

} // namespace

QString TicketValuesBuild::MarkerTable() {
    return QStringLiteral("TicketValuesBuilding");
}

State TicketValuesBuild::StateOf(const Connection &conn) {
    if (StoreSchema::hasTable(conn, MarkerTable()))
        return State::Pending;
    return TicketValues::Exists(conn) ? State::Kept : State::Absent;
}

void TicketValuesBuild::Prepare(const Connection &conn) {
    for (const QString &sql : TicketValues::CreateStatements(conn))
        conn.execute(sql);
    // A store without tickets has nothing to count: its tables are kept from the start.
    if (conn.open(QStringLiteral("select SBNO from TranSub limit 1")).recordCount() == 0 ||
        StoreSchema::hasTable(conn, MarkerTable()))
        return;
    const QString text = markerColumn(conn);
    conn.execute(QStringLiteral("create table %1 (Through %2, Corrections integer, Seen integer)")
                     .arg(MarkerTable(), text));
    conn.execute(
        QStringLiteral("insert into %1 (Through, Corrections, Seen) values (?, ?, ?)").arg(MarkerTable()),
        {QVariant(), 0, 0});
}

void TicketValuesBuild::NoteCorrection(const Connection &conn) {
    conn.executeWithNext(QStringLiteral("update %1 set Corrections = Corrections + 1").arg(MarkerTable()));
}

TicketValuesBuilder::TicketValuesBuilder(const Connection &program, std::function<void(Connection &)> connect,
                                         QObject *parent)
    : QObject(parent), program_(program), connect_(std::move(connect)),
      embedded_(program.kind() == StoreKind::Embedded), store_(program.fileName()) {}

TicketValuesBuilder::~TicketValuesBuilder() {
    blockSignals(true);
    stop();
    releaseFolder();
}

QString TicketValuesBuilder::ScratchFolder(const QString &store) {
    const QFileInfo info(store);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-values");
}

void TicketValuesBuilder::start() {
    if (rounds_ == 0 && outcome_ == Outcome::Running)
        round();
}

void TicketValuesBuilder::runToEnd() {
    synchronous_ = true;
    start();
}

void TicketValuesBuilder::stop() {
    stopping_ = true;
    if (copy_ && !copy_->done())
        copy_->abandon(); // finished() follows: Stopped
    if (worker_) {
        // A statement of the thread is stopped where it stands; its
        // transaction is rolled back. Asked again until the thread ends: it
        // may be between two statements.
        while (!worker_->wait(20)) {
            const std::lock_guard<std::mutex> hold(activeMutex_);
            for (Connection *conn : active_)
                conn->interrupt();
        }
        counted();
    }
}

// One snapshot, counted and caught up with.
void TicketValuesBuilder::round() {
    if (stopping_) {
        finish(Outcome::Stopped);
        return;
    }
    if (++rounds_ > MostRounds) {
        finish(Outcome::Failed, QStringLiteral("建立期间又有送货单被更正，下次启动时继续。"));
        return;
    }
    if (!embedded_) {
        count({});
        return;
    }
    // One program of this PC builds; another that starts meanwhile leaves it.
    if (!claimFolder()) {
        finish(Outcome::BuiltElsewhere);
        return;
    }
    try {
        const State state = TicketValuesBuild::StateOf(program_);
        if (state != State::Pending) {
            finish(Outcome::Built);
            return;
        }
        const RecordSet row =
            program_.open(QStringLiteral("select Through from %1").arg(TicketValuesBuild::MarkerTable()));
        if (row.recordCount() && !row.value(QStringLiteral("Through")).isNull()) {
            count({}); // a build stopped after its snapshot was moved in: on to the catching up
            return;
        }
    } catch (const DbError &e) {
        finish(Outcome::Failed, e.description());
        return;
    }
    // What a build stopped earlier left here goes.
    const QString folder = ScratchFolder(store_);
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (name != QLatin1String("lock"))
            QFile::remove(folder + QLatin1Char('/') + name);
    }
    copy_ = new StoreCopy(store_, folder, QDateTime::currentDateTime(), 1, this);
    copy_->readThrough(program_.sqliteHandle());
    connect(copy_, &StoreCopy::finished, this, &TicketValuesBuilder::copied);
    if (synchronous_)
        copy_->runToEnd();
    else
        copy_->start();
}

void TicketValuesBuilder::copied() {
    StoreCopy *copy = copy_;
    if (!copy)
        return;
    copy_ = nullptr;
    copy->deleteLater();
    switch (copy->outcome()) {
    case StoreCopy::Outcome::Kept:
        if (stopping_) {
            QFile::remove(copy->keptFile());
            finish(Outcome::Stopped);
            return;
        }
        count(copy->keptFile());
        return;
    case StoreCopy::Outcome::CheckFailed:
    case StoreCopy::Outcome::StoreDamaged:
        finish(Outcome::StoreDamaged, copy->detail());
        return;
    case StoreCopy::Outcome::Abandoned:
        finish(Outcome::Stopped);
        return;
    default:
        finish(Outcome::Failed, copy->detail());
        return;
    }
}

void TicketValuesBuilder::count(const QString &snapshot) {
    snapshot_ = snapshot;
    if (synchronous_) {
        result_ = work(snapshot);
        counted();
        return;
    }
    worker_ = QThread::create([this, snapshot] { result_ = work(snapshot); });
    connect(worker_, &QThread::finished, this, &TicketValuesBuilder::counted);
    worker_->start();
}

void TicketValuesBuilder::counted() {
    if (worker_) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    } else if (!synchronous_ && done()) {
        return; // taken already (stop() after the thread ended)
    }
    if (!snapshot_.isEmpty())
        QFile::remove(snapshot_);
    snapshot_.clear();
    switch (result_.next) {
    case Next::Kept:
        finish(Outcome::Built);
        return;
    case Next::Elsewhere:
        finish(Outcome::BuiltElsewhere);
        return;
    case Next::BeginAgain:
        round();
        return;
    case Next::Stopped:
        finish(Outcome::Stopped);
        return;
    case Next::Failed:
        finish(stopping_ ? Outcome::Stopped : Outcome::Failed, result_.detail);
        return;
    }
}

void TicketValuesBuilder::opened(Connection *conn) {
    const std::lock_guard<std::mutex> hold(activeMutex_);
    active_.push_back(conn);
}

void TicketValuesBuilder::closing(Connection *conn) {
    const std::lock_guard<std::mutex> hold(activeMutex_);
    active_.erase(std::remove(active_.begin(), active_.end(), conn), active_.end());
    conn->close();
}

TicketValuesBuilder::Result TicketValuesBuilder::work(const QString &snapshot) {
    const auto after = [this](Step step) {
        if (afterStep_)
            afterStep_(step);
    };
    Connection live(QStringLiteral("TicketValuesBuild"));
    Connection copied(QStringLiteral("TicketValuesSnapshot"));
    struct Close {
        TicketValuesBuilder *builder;
        Connection &conn;
        ~Close() { builder->closing(&conn); }
    } closeLive{this, live}, closeCopied{this, copied};
    try {
        if (stopping_)
            return {Next::Stopped, {}};
        connect_(live);
        opened(&live);
        if (!embedded_) {
            // One PC builds at a time; the others go on without the offers
            // until it has finished. The lock goes with the connection.
            const RecordSet got = live.open(
                QStringLiteral("select case when pg_try_advisory_lock(hashtext(?)) then 1 else 0 end as got"),
                {QStringLiteral("vorlane ticket values")});
            if (got.value(QStringLiteral("got")).toInt() != 1)
                return {Next::Elsewhere, {}};
            try {
                if (countSnapshot(live, after))
                    after(Step::Counted);
            } catch (const DbError &e) {
                // A correction saved meanwhile makes the snapshot's row
                // conflict with its own: a new snapshot.
                if (stopping_)
                    return {Next::Stopped, {}};
                return {Next::BeginAgain, e.description()};
            }
        } else if (!snapshot.isEmpty()) {
            copied.openSqliteFile(snapshot);
            opened(&copied);
            after(Step::Snapshot);
            const std::optional<Counted> c = countSnapshot(copied, {});
            closing(&copied);
            if (c) {
                if (!moveIn(live, snapshot, *c))
                    return {Next::Kept, {}};
                after(Step::Counted);
            }
        }
        for (;;) {
            if (stopping_)
                return {Next::Stopped, {}};
            bool kept = false;
            if (!catchUpStep(live, &kept))
                return {Next::BeginAgain, {}};
            if (kept)
                return {Next::Kept, {}};
            after(Step::CaughtUp);
        }
    } catch (const DbError &e) {
        return {stopping_ ? Next::Stopped : Next::Failed, e.description()};
    }
}

bool TicketValuesBuilder::claimFolder() {
    if (folderLock_ >= 0)
        return true;
    const QString folder = ScratchFolder(store_);
    QDir().mkpath(folder);
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/lock")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return true; // a folder that cannot be used: the copy says why
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    folderLock_ = fd;
    return true;
}

void TicketValuesBuilder::releaseFolder() {
    if (folderLock_ < 0)
        return;
    QDir(ScratchFolder(store_)).removeRecursively();
    ::close(folderLock_);
    folderLock_ = -1;
}

void TicketValuesBuilder::finish(Outcome outcome, const QString &detail) {
    if (done())
        return;
    outcome_ = outcome;
    detail_ = detail;
    releaseFolder();
    Q_EMIT finished();
}
