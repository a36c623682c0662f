#include "store/StoreBackup.h"

#include "foundation/AppHome.h"
#include "foundation/ProductSettings.h"
#include "foundation/SafeFile.h"
#include "store/StoreCheck.h"
#include "store/StoreSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString copyPrefix = QStringLiteral("ERP-");
const QString copySuffix = QStringLiteral(".MDB");
// Steps grow after each fresh start, so that a copy still ends while other
// programs keep saving; after that many fresh starts the rest is copied in
// one step, and other programs' saves wait for it.
constexpr int largestStep = 16384;
constexpr int mostRestarts = 10;
// How long the copy waits for a store that other programs keep locked.
constexpr qint64 longestBusyMs = 120000;
// Temporary files older than this are left over from a program that ended
// in the middle of a copy.
constexpr qint64 staleSeconds = 24 * 3600;
// How much of the copy is written before it is sent on to the disk.
constexpr qint64 writeBackBytes = 4 << 20;

// The copies reading through a connection of the program (GUI thread only).
QList<StoreCopy *> &readingThrough() {
    static QList<StoreCopy *> copies;
    return copies;
}

QString partialPrefix(const QString &store) {
    return QFileInfo(store).fileName() + QStringLiteral(".copy-");
}

void removeStalePartials(const QString &folder, const QString &store) {
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList files =
        QDir(folder).entryInfoList({partialPrefix(store) + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files) {
        if (f.lastModified().secsTo(now) > staleSeconds)
            QFile::remove(f.absoluteFilePath());
    }
}

// Puts a finished copy on the disk a few megabytes at a time before the
// final sync, so that a save's own sync never waits behind all of it.
bool syncInChunks(const QString &file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const qint64 size = QFileInfo(file).size();
    for (qint64 at = 0; at < size; at += writeBackBytes)
        ::sync_file_range(fd, at, writeBackBytes,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool StoreBackup::storeIsEmbeddedFile() {
    // A PC set to a server keeps no store file of its own in use; a setting
    // that cannot be read is reported by the opening of the store.
    try {
        return StoreSetting::read(AppHome::filePath(QStringLiteral("login.ini"))).kind == StoreKind::Embedded;
    } catch (const DbError &) {
        return false;
    }
}

QString StoreBackup::storeFile() {
    return AppHome::filePath(QStringLiteral("rpt/ERP.MDB"));
}

QString StoreBackup::folder() {
    return AppHome::filePath(QStringLiteral("backup"));
}

int StoreBackup::copiesKept() {
    return ProductSettings::backupCopies();
}

QString StoreBackup::copyName(const QDateTime &when, int sequence) {
    QString name = copyPrefix + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (sequence > 1)
        name += QStringLiteral("-%1").arg(sequence);
    return name + copySuffix;
}

QList<StoreBackup::Copy> StoreBackup::copies(const QString &folder) {
    static const QRegularExpression pattern(QStringLiteral("^ERP-(\\d{8}-\\d{6})(?:-(\\d{1,4}))?\\.MDB$"));
    QList<Copy> found;
    const QFileInfoList files = QDir(folder).entryInfoList({copyPrefix + QLatin1Char('*')}, QDir::Files);
    for (const QFileInfo &f : files) {
        const QRegularExpressionMatch m = pattern.match(f.fileName());
        if (!m.hasMatch())
            continue;
        const QDateTime taken = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        if (!taken.isValid())
            continue;
        found.append({f.absoluteFilePath(), taken, m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    std::sort(found.begin(), found.end(), [](const Copy &a, const Copy &b) {
        return a.takenAt != b.takenAt ? a.takenAt > b.takenAt : a.sequence > b.sequence;
    });
    return found;
}

bool StoreBackup::dueToday(const QString &folder, const QDate &today) {
    const QList<Copy> all = copies(folder);
    return std::none_of(all.begin(), all.end(), [&](const Copy &c) { return c.takenAt.date() == today; });
}

bool StoreBackup::changedSinceLastCopy(const QString &store, const QString &folder) {
    const QDateTime written = QFileInfo(store).lastModified();
    const QList<Copy> all = copies(folder);
    // The file times, not the names: the names carry the clock's time, the
    // file times the disk's, and only those compare with the store's.
    return !written.isValid() || std::none_of(all.begin(), all.end(), [&](const Copy &c) {
        return QFileInfo(c.file).lastModified() >= written;
    });
}

void StoreBackup::prune(const QString &folder, int keep) {
    const QList<Copy> all = copies(folder);
    for (int i = std::max(keep, 1); i < all.size(); ++i)
        QFile::remove(all[i].file);
}

StoreCopy::StoreCopy(const QString &store, const QString &folder, const QDateTime &when, int keep,
                     QObject *parent)
    : QObject(parent), store_(store), folder_(folder), when_(when), keep_(keep) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        switch (stepsForOneTurn()) {
        case Step::More:
        case Step::Wait:
            stepLater();
            break;
        case Step::Copied:
            startChecking();
            break;
        case Step::Failed:
            break;
        }
    });
}

StoreCopy::~StoreCopy() {
    blockSignals(true);
    abandon();
}

void StoreCopy::readThrough(sqlite3 *programConnection) {
    borrowed_ = programConnection;
}

void StoreCopy::setPagesPerStep(int pages) {
    pagesPerStep_ = pages < 0 ? -1 : std::max(pages, 1);
}

void StoreCopy::setTurnMs(int ms) {
    turnMs_ = std::max(ms, 0);
}

void StoreCopy::connectionClosing(sqlite3 *connection) {
    const QList<StoreCopy *> copies = readingThrough();
    for (StoreCopy *copy : copies) {
        if (copy->borrowed_ == connection && copy->phase_ == Phase::Reading)
            copy->abandon();
    }
}

bool StoreCopy::prepare() {
    clock_.start();
    QDir().mkpath(folder_);
    if (!QFileInfo(folder_).isDir()) {
        fail(Outcome::FolderUnusable, 0,
             QFileInfo::exists(folder_) ? QStringLiteral("同名的文件占用了这个位置") : QString());
        return false;
    }
    removeStalePartials(folder_, store_);
    partial_ = folder_ + QLatin1Char('/') + partialPrefix(store_) +
               QStringLiteral("%1-%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));

    int rc = sqlite3_open_v2(QFile::encodeName(partial_).constData(), &target_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The copy is checked and synced as a whole before it counts, so it
    // needs no journal of its own.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(target_, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr,
                          nullptr);
    if (rc != SQLITE_OK) {
        fail(Outcome::WriteFailed, rc, QString::fromUtf8(sqlite3_errmsg(target_)));
        return false;
    }
    writeBackFd_ = ::open(QFile::encodeName(partial_).constData(), O_WRONLY | O_CLOEXEC);

    if (borrowed_) {
        source_ = borrowed_;
        readingThrough().append(this);
    } else {
        if (!QFileInfo(store_).isFile()) {
            fail(Outcome::StoreUnreadable, SQLITE_CANTOPEN, QString());
            return false;
        }
        // No busy wait here: a locked store makes a step come back at once, to be tried again later.
        rc = sqlite3_open_v2(QFile::encodeName(store_).constData(), &source_, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) {
            fail(Outcome::StoreUnreadable, rc, QString::fromUtf8(sqlite3_errmsg(source_)));
            return false;
        }
    }
    sqlite3_stmt *pageSize = nullptr;
    if (sqlite3_prepare_v2(source_, "PRAGMA page_size", -1, &pageSize, nullptr) == SQLITE_OK &&
        sqlite3_step(pageSize) == SQLITE_ROW)
        pageSize_ = sqlite3_column_int(pageSize, 0);
    sqlite3_finalize(pageSize);
    backup_ = sqlite3_backup_init(target_, "main", source_, "main");
    if (!backup_) {
        fail(Outcome::WriteFailed, sqlite3_errcode(target_), QString::fromUtf8(sqlite3_errmsg(target_)));
        return false;
    }
    phase_ = Phase::Reading;
    return true;
}

StoreCopy::Step StoreCopy::stepOnce() {
    if (phase_ != Phase::Reading)
        return Step::Failed;
    const int step = pagesPerStep_;
    const int rc = sqlite3_backup_step(backup_, step);
    if (rc == SQLITE_OK) {
        busySinceMs_ = -1;
        const int copied = sqlite3_backup_pagecount(backup_) - sqlite3_backup_remaining(backup_);
        // Less progress than one step: another connection changed the store
        // and SQLite began again from the first page. Larger steps end sooner.
        if (lastCopied_ > 0 && copied < lastCopied_ + step) {
            ++restarts_;
            pagesPerStep_ = restarts_ >= mostRestarts ? -1 : std::min(pagesPerStep_ * 2, largestStep);
        }
        lastCopied_ = copied;
        return Step::More;
    }
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (busySinceMs_ < 0)
            busySinceMs_ = clock_.elapsed();
        if (clock_.elapsed() - busySinceMs_ > longestBusyMs) {
            fail(Outcome::StoreUnreadable, rc, QString::fromUtf8(sqlite3_errstr(rc)));
            return Step::Failed;
        }
        return Step::Wait;
    }
    if (rc == SQLITE_DONE) {
        const int finishRc = sqlite3_backup_finish(backup_);
        backup_ = nullptr;
        const int closeRc = sqlite3_close(target_);
        target_ = nullptr;
        if (finishRc != SQLITE_OK || closeRc != SQLITE_OK) {
            const int code = finishRc != SQLITE_OK ? finishRc : closeRc;
            fail(Outcome::WriteFailed, code, QString::fromUtf8(sqlite3_errstr(code)));
            return Step::Failed;
        }
        closeReading();
        readingMs_ = clock_.elapsed();
        return Step::Copied;
    }
    Outcome outcome = Outcome::WriteFailed;
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        outcome = Outcome::StoreDamaged;
        break;
    case SQLITE_IOERR:
        if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ)
            outcome = Outcome::StoreUnreadable;
        break;
    default:
        break;
    }
    fail(outcome, rc, QString::fromUtf8(sqlite3_errstr(rc)));
    return Step::Failed;
}

StoreCopy::Step StoreCopy::stepsForOneTurn() {
    QElapsedTimer turn;
    turn.start();
    Step step;
    do
        step = stepOnce();
    while (step == Step::More && turn.elapsed() < turnMs_);
    if (step == Step::More)
        writeBackSoFar();
    return step;
}

// The copy's pages go to the disk as it grows, a few megabytes at a time,
// instead of all at once when it is synced: a save's own sync would wait
// behind that flood.
void StoreCopy::writeBackSoFar() {
    const qint64 copiedBytes = qint64(lastCopied_) * pageSize_;
    if (copiedBytes < writtenBack_)
        writtenBack_ = 0; // begun again: the pages are written anew
    if (writeBackFd_ < 0 || copiedBytes - writtenBack_ < writeBackBytes)
        return;
    ::sync_file_range(writeBackFd_, writtenBack_, copiedBytes - writtenBack_, SYNC_FILE_RANGE_WRITE);
    writtenBack_ = copiedBytes;
}

void StoreCopy::stepLater() {
    // A short pause lets another program's waiting save in; the program's own
    // saves come in between turns of the event loop anyway.
    timer_.start(phase_ != Phase::Reading ? 0 : busySinceMs_ >= 0 ? 5 : borrowed_ ? 0 : 1);
}

void StoreCopy::start() {
    if (phase_ != Phase::Idle)
        return;
    if (prepare())
        stepLater();
}

void StoreCopy::runToEnd() {
    if (phase_ == Phase::Idle && !prepare())
        return;
    timer_.stop();
    while (phase_ == Phase::Reading) {
        const Step step = stepsForOneTurn();
        if (step == Step::More)
            QThread::msleep(1);
        else if (step == Step::Wait)
            QThread::msleep(5);
        else if (step == Step::Copied) {
            phase_ = Phase::Checking;
            checkResult_ = checkAndKeep();
            takeCheckResult();
        }
    }
    if (phase_ == Phase::Checking && checker_) {
        checker_->wait();
        takeCheckResult();
    }
}

void StoreCopy::startChecking() {
    phase_ = Phase::Checking;
    checker_ = QThread::create([this] { checkResult_ = checkAndKeep(); });
    connect(checker_, &QThread::finished, this, [this] {
        if (phase_ == Phase::Checking)
            takeCheckResult();
    });
    checker_->start();
}

StoreCopy::CheckResult StoreCopy::checkAndKeep() {
    QElapsedTimer checking;
    checking.start();
    const CheckResult result = [this]() -> CheckResult {
        if (!syncInChunks(partial_))
            return {Outcome::WriteFailed, {}, SafeFile::reason(errno)};
        const StoreCheck::Verdict verdict = StoreCheck::check(partial_, StoreCheck::Depth::Full, &cancel_);
        if (cancel_)
            return {Outcome::Abandoned, {}, {}};
        if (!verdict.good())
            return {Outcome::CheckFailed, {}, verdict.detail};
        // Good: it gets its dated name, never over another copy.
        for (int sequence = 1; sequence < 1000; ++sequence) {
            const QString name = folder_ + QLatin1Char('/') + StoreBackup::copyName(when_, sequence);
            if (StoreCheck::renameNoReplace(partial_, name)) {
                StoreCheck::syncPath(folder_);
                StoreBackup::prune(folder_, keep_);
                return {Outcome::Kept, name, {}};
            }
            if (errno != EEXIST)
                break;
        }
        return {Outcome::WriteFailed, {}, SafeFile::reason(errno)};
    }();
    if (result.outcome != Outcome::Kept)
        QFile::remove(partial_);
    checkingMs_ = checking.elapsed();
    return result;
}

void StoreCopy::takeCheckResult() {
    if (checker_) {
        checker_->wait();
        delete checker_;
        checker_ = nullptr;
    }
    keptFile_ = checkResult_.keptFile;
    detail_ = checkResult_.detail;
    finish(checkResult_.outcome);
}

void StoreCopy::closeReading() {
    readingThrough().removeAll(this);
    if (backup_) {
        sqlite3_backup_finish(backup_);
        backup_ = nullptr;
    }
    if (source_ && source_ != borrowed_)
        sqlite3_close(source_);
    source_ = nullptr;
    if (target_) {
        sqlite3_close(target_);
        target_ = nullptr;
    }
    // Only after the copy's own connection has closed: closing a second
    // handle of a file drops the locks that connection holds on it.
    if (writeBackFd_ >= 0) {
        ::close(writeBackFd_);
        writeBackFd_ = -1;
    }
}

void StoreCopy::fail(Outcome outcome, int code, const QString &detail) {
    closeReading();
    if (!partial_.isEmpty())
        QFile::remove(partial_);
    sqliteCode_ = code;
    detail_ = detail;
    finish(outcome);
}

void StoreCopy::finish(Outcome outcome) {
    timer_.stop();
    phase_ = Phase::Done;
    outcome_ = outcome;
    Q_EMIT finished();
}

void StoreCopy::abandon() {
    switch (phase_) {
    case Phase::Reading:
        fail(Outcome::Abandoned, 0, QString());
        break;
    case Phase::Checking:
        cancel_ = true;
        takeCheckResult();
        break;
    default:
        break;
    }
}
