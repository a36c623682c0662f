#include "app/gui/StoreGuard.h"

#include "foundation/Clock.h"
#include "store/StoreSchema.h"
#include "tickets/TicketJournal.h"
#include "tickets/TicketStore.h"
#include "widgets/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

const QString startTitle = QStringLiteral("初始化设置");
const QString copyTitle = QStringLiteral("数据备份");

QString inWords(const QDateTime &when) {
    return when.toString(QStringLiteral("yyyy年M月d日 H:mm"));
}

QString nativePath(const QString &file) {
    return QDir::toNativeSeparators(file);
}

// What SQLite's check found first, for a technician; empty when nothing.
QString finding(const StoreCheck::Verdict &verdict) {
    for (const QString &line : verdict.detail.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("***")))
            return QStringLiteral("（检查结果：%1）").arg(line.left(120));
    }
    return {};
}

// What is wrong with a copy, in a clerk's words.
QString problemWords(const StoreCheck::Verdict &verdict) {
    using StoreCheck::State;
    switch (verdict.state) {
    case State::Missing:
        return QStringLiteral("找不到这个文件。");
    case State::Empty:
        return QStringLiteral("文件是空的。");
    case State::NotAStore:
        return QStringLiteral("文件不是本系统的数据库。");
    case State::Incomplete:
        return QStringLiteral("文件缺少数据表：%1。").arg(verdict.detail);
    case State::Unreadable:
        return QStringLiteral("现在无法读取这个文件。") +
               (verdict.detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(verdict.detail));
    case State::NotAsWritten:
        return QStringLiteral("文件不是本程序最后写入的数据库。");
    case State::Damaged:
    case State::Good:
        break;
    }
    return QStringLiteral("文件内容已损坏。") + finding(verdict);
}

// The headline of a store's problem, with the file's place.
QString storeProblem(const QString &store, const StoreCheck::Verdict &verdict) {
    const QString place = nativePath(store);
    switch (verdict.state) {
    case StoreCheck::State::Missing:
        return QStringLiteral("找不到数据库文件：\n%1").arg(place);
    case StoreCheck::State::Empty:
        return QStringLiteral("数据库文件是空的：\n%1").arg(place);
    case StoreCheck::State::NotAStore:
        return QStringLiteral("数据库文件不是本系统的数据库：\n%1").arg(place);
    case StoreCheck::State::Incomplete:
        return QStringLiteral("数据库文件缺少数据表 %2：\n%1").arg(place, verdict.detail);
    case StoreCheck::State::NotAsWritten:
        return QStringLiteral("数据库文件不是本程序最后写入的数据库：\n%1\n%2").arg(place, verdict.detail);
    default: {
        const QString found = finding(verdict);
        return QStringLiteral("数据库文件已损坏：\n%1").arg(place) +
               (found.isEmpty() ? QString() : QLatin1Char('\n') + found);
    }
    }
}

QString journalOf(const QString &store) {
    return TicketJournal::FileFor(store);
}

// The saves of the journal that a copy taken at `taken` may lack.
int savesSince(const QString &store, const QDateTime &taken) {
    int count = 0;
    for (const TicketJournal::Entry &e : TicketJournal::Read(journalOf(store)))
        count += e.when() >= taken ? 1 : 0;
    return count;
}

// What a restore wrote back from the journal, and the lines it could not read.
struct FromJournal {
    TicketStore::Replayed done;
    int spoiled = 0;
};

// Writes the journal's saves onto a copy in its temporary place.
StoreCheck::Amend replayOnto(const QString &store, FromJournal *replayed) {
    return [store, replayed](const QString &placed) -> QString {
        const QList<TicketJournal::Entry> entries = TicketJournal::Read(journalOf(store), &replayed->spoiled);
        if (entries.isEmpty())
            return {};
        try {
            Connection conn(QStringLiteral("replay"));
            conn.openSqliteFile(placed);
            StoreSchema::upgrade(conn);
            replayed->done = TicketStore(conn).replay(entries);
            conn.close();
            return {};
        } catch (const DbError &e) {
            return QStringLiteral("无法把保存记录 %1 中的送货单写入恢复的数据库（%2）")
                .arg(nativePath(journalOf(store)), e.description());
        }
    };
}

// What the replay brought back, for the message after the restore.
QString replayedWords(const FromJournal &replayed, const QString &store) {
    const TicketStore::Replayed &done = replayed.done;
    QString words;
    if (done.added + done.corrected > 0)
        words += QStringLiteral("保存记录 %1 中这份备份之后的 %2 张新送货单和 %3 次更正也已恢复。")
                     .arg(nativePath(journalOf(store)))
                     .arg(done.added)
                     .arg(done.corrected);
    if (!done.renumbered.isEmpty())
        words += QStringLiteral("下列送货单原来的编号在备份中已是另一张送货单，改用了新的编号：%1。")
                     .arg(done.renumbered.join(QStringLiteral("、")));
    if (replayed.spoiled > 0)
        words += QStringLiteral("保存记录中有 %1 行已损坏，读不出来，其中的送货单请核对纸上的送货单。")
                     .arg(replayed.spoiled);
    return words;
}

} // namespace

StoreCheck::Verdict StoreGuard::beyondTheQuickCheck(const QString &store, const QDateTime &newestCopy) {
    using StoreCheck::State;
    // Something found the file damaged while a program ran (StoreCheck::
    // markSuspect): the whole file is checked, as no start can afford otherwise.
    const bool marked = StoreCheck::suspected(store);
    if (marked) {
        StoreCheck::Verdict full = StoreCheck::check(store, StoreCheck::Depth::Full);
        if (!full.good())
            return full;
    }
    // Every save the journal holds since the newest copy, and its last
    // save, must be in the store: a file put in its place (an older one, a
    // copy), or older pages written over the live ones, lacks some, and
    // passes every check. The journal is read first: a line is written
    // after its commit, so that what another program saves meanwhile is in
    // the store when it is in the lines read.
    const QList<TicketJournal::Entry> saves = TicketJournal::Since(journalOf(store), newestCopy);
    if (!saves.isEmpty()) {
        QList<TicketJournal::Entry> lacked;
        try {
            Connection conn(QStringLiteral("check"));
            conn.openSqliteFile(store);
            lacked = TicketStore(conn).savesLacked(saves);
        } catch (const DbError &e) {
            // Damage among the pages the quick check left unread is damage,
            // not a store busy just now: the restore is offered.
            const bool damaged = e.number() == SqliteCode::Corrupt || e.number() == SqliteCode::NotADb;
            return {damaged ? State::Damaged : State::Unreadable, e.description()};
        }
        if (!lacked.isEmpty()) {
            QStringList tickets;
            for (const TicketJournal::Entry &e : lacked)
                tickets << e.ticket.number;
            tickets.removeDuplicates();
            const TicketJournal::Entry &first = lacked.first();
            const QString save = QStringLiteral("%1（%2 由 %3 %4）")
                                     .arg(first.ticket.number, first.savedAt, first.user,
                                          first.added ? QStringLiteral("新增") : QStringLiteral("更正"));
            return {State::NotAsWritten,
                    (tickets.size() == 1 ? QStringLiteral("已经确认保存的送货单 %1不在其中").arg(save)
                                         : QStringLiteral("已经确认保存的 %1 张送货单不在其中，最早的是 %2")
                                               .arg(tickets.size())
                                               .arg(save)) +
                        QStringLiteral("：这个文件可能被换成了较早的文件或备份。")};
        }
    }
    if (marked)
        StoreCheck::clearSuspicion(store);
    return {State::Good, {}};
}

StoreGuard::StoreGuard(ProgramStore &store, QObject *parent) : QObject(parent), store_(store) {}

StoreGuard::~StoreGuard() = default;

bool StoreGuard::checkAtStart(QString *why) {
    // This program's own mark must not stand in the way of a restore.
    inUse_.reset();
    if (!StoreBackup::storeIsEmbeddedFile())
        return true;
    const QString store = StoreBackup::storeFile();
    // Every start reads what its cost allows whatever the store's size (the
    // copies read and check every page: the day's first, and one at each
    // end), then what no check of the file sees: after a mark that the store
    // was found damaged, all of it, and whether it holds the journal's last
    // save.
    const QString folder = StoreBackup::folder();
    const QList<StoreBackup::Copy> copies = StoreBackup::copies(folder);
    StoreCheck::Verdict verdict = StoreCheck::check(store, StoreCheck::Depth::Start);
    if (verdict.good())
        verdict = beyondTheQuickCheck(store, copies.isEmpty() ? QDateTime() : copies.first().takenAt);
    // A store that cannot be read just now is left to the login window's opening, which says why.
    if (verdict.good() || verdict.state == StoreCheck::State::Unreadable)
        return true;
    const bool missing = verdict.state == StoreCheck::State::Missing;
    if (missing && copies.isEmpty())
        return true; // the first start: the login window creates the store

    std::optional<StoreBackup::Copy> good;
    for (const StoreBackup::Copy &copy : copies) {
        if (StoreCheck::check(copy.file, StoreCheck::Depth::Full).good()) {
            good = copy;
            break;
        }
    }
    const QString problem = storeProblem(store, verdict);
    if (!good) {
        if (copies.isEmpty())
            *why = problem + QStringLiteral("\n\n没有可用的备份。请把这个文件交给技术人员修复。");
        else
            *why = problem +
                   QStringLiteral("\n\n备份文件夹 %1 中的备份都未通过检查。").arg(nativePath(folder)) +
                   (missing ? QStringLiteral("如要从空的数据库开始，请先把备份文件夹移走。")
                            : QStringLiteral("请把数据库文件交给技术人员修复。"));
        return false;
    }

    const QString question =
        problem +
        QStringLiteral("\n\n最新的完好备份是 %1 的备份：\n%2\n\n是否用这份备份恢复数据库？\n")
            .arg(inWords(good->takenAt), nativePath(good->file)) +
        (missing ? QString() : QStringLiteral("原来的数据库文件会改名保留，不会删除。")) +
        afterTheCopy(store, good->takenAt);
    if (!MsgBox::question(nullptr, question, startTitle)) {
        *why = problem;
        return false;
    }

    FromJournal replayed;
    const StoreCheck::RestoreResult result = StoreCheck::restore(
        good->file, store, Clock::now(), StoreCheck::Reason::Damaged, true, replayOnto(store, &replayed));
    switch (result.outcome) {
    case StoreCheck::RestoreOutcome::Restored: {
        const QString brought = replayedWords(replayed, store);
        MsgBox::information(nullptr,
                            QStringLiteral("数据库已用 %1 的备份恢复。").arg(inWords(good->takenAt)) +
                                (brought.isEmpty() ? QString() : QLatin1Char('\n') + brought) +
                                (result.asideFile.isEmpty()
                                     ? QString()
                                     : QStringLiteral("\n原来的数据库文件已改名保留为：\n%1")
                                           .arg(nativePath(result.asideFile))),
                            startTitle);
        return true;
    }
    case StoreCheck::RestoreOutcome::StoreInUse:
        *why = problem + QStringLiteral("\n\n数据库正被另一个正在运行的本系统程序使用，现在不能恢复。"
                                        "请关闭其他程序后再启动本系统。");
        return false;
    case StoreCheck::RestoreOutcome::CopyNotGood:
        *why = QStringLiteral("恢复没有完成：备份 %1 %2\n数据库文件没有改动。\n\n")
                   .arg(nativePath(good->file), problemWords(result.copyVerdict)) +
               problem;
        return false;
    case StoreCheck::RestoreOutcome::Failed:
        break;
    }
    *why = QStringLiteral("恢复没有完成：%1\n数据库文件没有改动。\n\n").arg(result.detail) + problem;
    return false;
}

void StoreGuard::storeOpened() {
    storeWasOpened_ = true;
    if (!StoreBackup::storeIsEmbeddedFile())
        return;
    if (!inUse_)
        inUse_ = std::make_unique<StoreInUse>(StoreBackup::storeFile());
    if (copy_ && !copy_->done())
        return;
    if (!StoreBackup::dueToday(StoreBackup::folder(), Clock::today()))
        return;
    if (copy_)
        copy_->deleteLater();
    copy_ = new StoreCopy(StoreBackup::storeFile(), StoreBackup::folder(), Clock::now(),
                          StoreBackup::copiesKept(), this);
    // Through the program's own connection, so that its saves go into the
    // copy instead of starting it over.
    copy_->readThrough(store_.data().sqliteHandle());
    connect(copy_, &StoreCopy::finished, this, &StoreGuard::copyFinished);
    copy_->start();
}

void StoreGuard::copyFinished() {
    if (!copy_ || copy_->outcome() == StoreCopy::Outcome::Abandoned)
        return;
    if (copy_->outcome() == StoreCopy::Outcome::Kept) {
        trimJournal();
        return;
    }
    // The copy holds the store's pages as they were read: damage in it is
    // the store's, and the next start looks at every page before it goes on.
    if (copy_->outcome() == StoreCopy::Outcome::CheckFailed ||
        copy_->outcome() == StoreCopy::Outcome::StoreDamaged)
        StoreCheck::markSuspect(StoreBackup::storeFile(),
                                QStringLiteral("数据备份时发现损坏：") + copy_->detail());
    MsgBox::warning(QApplication::activeWindow(), failureText(*copy_), copyTitle);
}

void StoreGuard::trimJournal() {
    const QList<StoreBackup::Copy> kept = StoreBackup::copies(StoreBackup::folder());
    if (kept.isEmpty())
        return;
    // What the oldest copy may lack stays, and two days more.
    QString why;
    TicketJournal::DropBefore(journalOf(StoreBackup::storeFile()),
                              kept.last().takenAt.addDays(-JournalDaysBeforeCopies), &why);
}

QString StoreGuard::afterTheCopy(const QString &store, const QDateTime &taken) {
    const int saves = savesSince(store, taken);
    if (saves == 0)
        return QStringLiteral("这份备份之后录入的数据需要重新录入。");
    return QStringLiteral("这份备份之后保存的送货单（%1 次新增和更正）记在保存记录中，会一并恢复；"
                          "这份备份之后的其他改动（用户、部门、权限、设置、打印记录）需要重新做。")
        .arg(saves);
}

void StoreGuard::programEnds() {
    if (copy_ && !copy_->done())
        copy_->runToEnd();
    if (storeWasOpened_ && StoreBackup::storeIsEmbeddedFile() &&
        StoreBackup::changedSinceLastCopy(StoreBackup::storeFile(), StoreBackup::folder())) {
        if (copy_)
            copy_->deleteLater();
        copy_ = new StoreCopy(StoreBackup::storeFile(), StoreBackup::folder(), Clock::now(),
                              StoreBackup::copiesKept(), this);
        connect(copy_, &StoreCopy::finished, this, &StoreGuard::copyFinished);
        copy_->runToEnd();
    }
    inUse_.reset();
}

QString StoreGuard::CheckedAtNextStart() {
    return QStringLiteral("下次启动时程序会先完整检查数据库文件，损坏时提出用备份和保存记录恢复："
                          "请在方便时关闭本程序后重新启动。");
}

QString StoreGuard::failureText(const StoreCopy &copy) {
    const QString checkedNextTime = CheckedAtNextStart();
    const QString detail = copy.detail().isEmpty() ? QString() : QStringLiteral("（%1）").arg(copy.detail());
    const QString folder = nativePath(QFileInfo(StoreBackup::folder()).absoluteFilePath());
    QString what;
    switch (copy.outcome()) {
    case StoreCopy::Outcome::FolderUnusable:
        what = QStringLiteral("无法使用备份文件夹 %1%2。").arg(folder, detail);
        break;
    case StoreCopy::Outcome::WriteFailed:
        what = (copy.sqliteCode() & 0xff) == SqliteCode::Full
                   ? QStringLiteral("磁盘空间不足，无法写入备份文件夹 %1%2。").arg(folder, detail)
                   : QStringLiteral("无法写入备份文件夹 %1%2。").arg(folder, detail);
        break;
    case StoreCopy::Outcome::StoreUnreadable:
        what = QStringLiteral("无法读取数据库文件%1。").arg(detail);
        break;
    case StoreCopy::Outcome::StoreDamaged:
        what = QStringLiteral("读取数据库文件时发现损坏%1。%2").arg(detail, checkedNextTime);
        break;
    case StoreCopy::Outcome::CheckFailed:
        what = QStringLiteral("复制出的备份未通过完整性检查，已丢弃%1。数据库文件可能已经损坏。%2")
                   .arg(detail, checkedNextTime);
        break;
    case StoreCopy::Outcome::Running:
    case StoreCopy::Outcome::Kept:
    case StoreCopy::Outcome::Abandoned:
        break;
    }
    return QStringLiteral("数据备份没有成功：%1\n\n以前的备份都没有改动，工作可以照常进行。").arg(what);
}

int StoreGuard::restoreFromCommandLine(const QString &file, QString *out) {
    if (file.isEmpty()) {
        *out = QStringLiteral("用法：vorlane --restore 备份文件\n");
        return 2;
    }
    const QString store = StoreBackup::storeFile();
    if (!StoreBackup::storeIsEmbeddedFile()) {
        *out = QStringLiteral("数据库不是本机的文件，不能用备份文件恢复。\n");
        return 1;
    }
    const QString copy = QFileInfo(file).absoluteFilePath();
    FromJournal replayed;
    const StoreCheck::RestoreResult result = StoreCheck::restore(
        copy, store, Clock::now(), StoreCheck::Reason::Replaced, false, replayOnto(store, &replayed));
    switch (result.outcome) {
    case StoreCheck::RestoreOutcome::Restored: {
        const QString brought = replayedWords(replayed, store);
        *out = QStringLiteral("已用 %1 恢复数据库 %2。\n").arg(nativePath(copy), nativePath(store)) +
               (brought.isEmpty() ? QString() : brought + QLatin1Char('\n')) +
               (result.asideFile.isEmpty()
                    ? QString()
                    : QStringLiteral("原来的数据库文件已改名保留为：%1\n").arg(nativePath(result.asideFile)));
        return 0;
    }
    case StoreCheck::RestoreOutcome::CopyNotGood:
        *out = QStringLiteral("文件 %1 不能用来恢复：%2\n数据库没有改动。\n")
                   .arg(nativePath(copy), problemWords(result.copyVerdict));
        return 1;
    case StoreCheck::RestoreOutcome::StoreInUse:
        *out = QStringLiteral("数据库正被正在运行的本系统程序使用，请先关闭所有本系统程序再恢复。\n"
                              "数据库没有改动。\n");
        return 1;
    case StoreCheck::RestoreOutcome::Failed:
        break;
    }
    *out = QStringLiteral("恢复没有完成：%1\n数据库没有改动。\n").arg(result.detail);
    return 1;
}
