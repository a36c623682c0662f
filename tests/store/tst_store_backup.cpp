/*
 * Exercises the taking, checking, rotating and restoring of store copies against real SQLite files
 * in a temporary home. The cases build a StoreHome, which fixes the clock, opens a store and fills
 * it with tickets, and then drive StoreCopy, StoreBackup or StoreCheck on it. A copy runs either
 * to its end in one call or in small steps from the event loop, where timers slip saves in
 * between. Failure cases compare folder contents before and after, so a leftover or lost file
 * shows. The program's connection, reached through testConn() and testStore(), is shared by the
 * process, so cases release it before they alter the store file directly.
 */
#include "StoreFiles.h"
#include "TestHome.h"
#include "foundation/Clock.h"
#include "store/StoreBackup.h"
#include "store/StoreCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using StoreCheck::Depth;
using StoreCheck::State;
using Outcome = StoreCopy::Outcome;

// The data tables carry these enums as columns, and QTest::addColumn and QFETCH pass the values
// through Qt's meta-type system.
Q_DECLARE_METATYPE(StoreCheck::State)
Q_DECLARE_METATYPE(StoreCheck::RestoreOutcome)
Q_DECLARE_METATYPE(StoreCopy::Outcome)

namespace {

// Expected file names are built from this time: 2026-12-15 09:30:00 becomes 20261215-093000.
// Changing it means changing the names spelled out in the cases.
const QDateTime morning(QDate(2026, 12, 15), QTime(9, 30, 0));

// A case's home with a store of `tickets` tickets, open in testConn().
struct StoreHome {
    // Members are initialised in the order they are declared, and the two paths below are asked
    // from home, so home has to stay first.
    TestHome home;
    QString store = home.storeFile();
    QString folder = home.file(QStringLiteral("backup"));

    // Setup failures end the run with qFatal, because QVERIFY would only return from the helper it
    // stands in and the case would go on without a usable store. The clock is fixed before the
    // store is opened.
    explicit StoreHome(int tickets = 200) {
        Clock::setFixed(morning);
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        if (tickets > 0)
            fillTickets(tickets);
    }
    // The clock setting outlives this object, so it is reset here rather than carried into the
    // next case.
    ~StoreHome() { Clock::setFixed({}); }

    // A copy taken here and now through a connection of its own.
    QString copyNow(const QDateTime &when) {
        // The limit of 30 is above the number of copies a case takes this way, so preparing older
        // copies does not rotate any of them out.
        StoreCopy copy(store, folder, when, 30);
        copy.runToEnd();
        if (copy.outcome() != Outcome::Kept)
            qFatal("copy not kept: %d %s", int(copy.outcome()), qPrintable(copy.detail()));
        return copy.keptFile();
    }
};

// Temporary files of a copy left in the folder.
QStringList partials(const QString &folder) {
    return filesIn(folder).filter(QStringLiteral(".copy-"));
}

} // namespace

// Each case makes its own StoreHome, so stores and folders are not carried from one to the next.
// Qt Test runs a slot ending in _data first and then calls the slot of the same name once for each
// row.
class tst_store_backup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkTellsSpoiledStores_data();
    void checkTellsSpoiledStores();
    void copyIsCheckedAndNamedByItsTime();
    void copyRunsBetweenTurnsOfTheEventLoop();
    void rotationKeepsTheNewest();
    void copiesKeptIsASetting();
    void failingCopiesLeaveOlderCopies_data();
    void failingCopiesLeaveOlderCopies();
    void copyFailingItsCheckIsNotKept();
    void savesThroughTheProgramGoIntoTheCopy();
    void changesByAnotherProgramStartTheCopyOver();
    void copyEndsWhileAnotherProgramKeepsSaving();
    void closingTheProgramConnectionAbandonsTheCopy();
    void programsEndingAtOnceLeaveGoodCopies();
    void restorePutsTheCopyInPlace();
    void restoreRefusesWhatItCannotUse_data();
    void restoreRefusesWhatItCannotUse();
    void restoreRefusedWhileTheStoreIsInUse();
};

// Values from 0 up are cast to Spoil and damage the file's bytes. The negative ones are handled by
// the test itself: -1 leaves the store alone, -2 removes the file and -3 drops a table.
void tst_store_backup::checkTellsSpoiledStores_data() {
    QTest::addColumn<int>("spoiling");
    QTest::addColumn<State>("expected");
    QTest::newRow("good") << -1 << State::Good;
    QTest::newRow("missing") << -2 << State::Missing;
    QTest::newRow("a table gone") << -3 << State::Incomplete;
    QTest::newRow("overwritten in the middle") << int(Spoil::OverwrittenInTheMiddle) << State::Damaged;
    QTest::newRow("cut short") << int(Spoil::CutShort) << State::Damaged;
    QTest::newRow("an empty file") << int(Spoil::Emptied) << State::Empty;
    QTest::newRow("a text file") << int(Spoil::Replaced) << State::NotAStore;
}

void tst_store_backup::checkTellsSpoiledStores() {
    QFETCH(int, spoiling);
    QFETCH(State, expected);
    StoreHome h;
    // Dropping the table needs the open connection, so it comes before the release; the file is
    // removed or spoiled only after it.
    if (spoiling == -3)
        testConn().execute(QStringLiteral("drop table ComSet"));
    testStore().release();
    if (spoiling == -2)
        QFile::remove(h.store);
    if (spoiling >= 0)
        spoil(h.store, Spoil(spoiling));
    // Taken after the spoiling, so the comparison at the end measures the checks alone.
    const QByteArray before = readBytes(h.store);

    const StoreCheck::Verdict quick = StoreCheck::check(h.store, Depth::Quick);
    QCOMPARE(quick.state, expected);
    QCOMPARE(StoreCheck::check(h.store, Depth::Start).state, expected); // a start finds each of these
    QCOMPARE(StoreCheck::check(h.store, Depth::Full).state, expected);
    // A missing store is not good, yet it does not count as broken either; the other bad states
    // do.
    QCOMPARE(quick.broken(), expected != State::Good && expected != State::Missing);
    if (expected == State::Incomplete)
        QCOMPARE(quick.detail, QStringLiteral("ComSet"));
    // Checking changes nothing.
    QCOMPARE(readBytes(h.store), before);
    // Opening a database can create the file, so the row with the missing store also makes sure
    // that none of the three checks brought one into being.
    QCOMPARE(QFileInfo::exists(h.store), spoiling != -2);
}

void tst_store_backup::copyIsCheckedAndNamedByItsTime() {
    StoreHome h;
    StoreCopy copy(h.store, h.folder, Clock::now(), 30);
    copy.runToEnd();
    QCOMPARE(copy.outcome(), Outcome::Kept);
    QCOMPARE(copy.keptFile(), h.folder + QStringLiteral("/ERP-20261215-093000.MDB"));
    QCOMPARE(ticketsIn(copy.keptFile()), 200);
    QVERIFY(StoreCheck::check(copy.keptFile(), Depth::Full).good());

    // A second copy in the same second takes the next name; neither replaces the other.
    const QByteArray first = readBytes(copy.keptFile());
    // One more ticket, numbered from 201, makes the two copies differ: 200 tickets in the first
    // and 201 in the second. If the second had overwritten the first, the byte comparison would
    // show it.
    fillTickets(1, 201);
    StoreCopy again(h.store, h.folder, Clock::now(), 30);
    again.runToEnd();
    QCOMPARE(again.keptFile(), h.folder + QStringLiteral("/ERP-20261215-093000-2.MDB"));
    QCOMPARE(ticketsIn(again.keptFile()), 201);
    QCOMPARE(readBytes(copy.keptFile()), first);
    // The character '-' comes before '.', so the name with -2 stands ahead of the plain one. The
    // exact list also rules out leftover temporary files.
    QCOMPARE(filesIn(h.folder), QStringList({QStringLiteral("ERP-20261215-093000-2.MDB"),
                                             QStringLiteral("ERP-20261215-093000.MDB")}));

    // The list runs from newest to oldest, and for equal times the higher sequence comes first: 2,
    // then the copy without a number in its name.
    const QList<StoreBackup::Copy> listed = StoreBackup::copies(h.folder);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0].sequence, 2);
    QCOMPARE(listed[1].takenAt, morning);
    // A copy is due by calendar date: one taken at 09:30 settles that day, and the next day asks
    // for a new one.
    QVERIFY(!StoreBackup::dueToday(h.folder, morning.date()));
    QVERIFY(StoreBackup::dueToday(h.folder, morning.date().addDays(1)));
}

void tst_store_backup::copyRunsBetweenTurnsOfTheEventLoop() {
    StoreHome h(1000);
    StoreCopy copy(h.store, h.folder, Clock::now(), 30);
    // Four pages a step and no time allowance per turn split the copy of 1000 tickets into many
    // short steps, so the turns counted below have room to happen.
    copy.setPagesPerStep(4);
    copy.setTurnMs(0);
    int turns = 0;
    // A timer with interval 0 fires whenever the event loop comes round, so its count tells how
    // often the loop got control back.
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(0);
    copy.start();
    // start() must return with the work still ahead; a copy taken entirely inside it would block
    // the caller.
    QVERIFY(!copy.done());
    QVERIFY(spinUntil([&] { return copy.done(); }));
    QCOMPARE(copy.outcome(), Outcome::Kept);
    QCOMPARE(ticketsIn(copy.keptFile()), 1000);
    // The event loop kept turning while the copy was taken.
    QVERIFY2(turns > 20, qPrintable(QString::number(turns)));
    QVERIFY(partials(h.folder).isEmpty());
}

void tst_store_backup::rotationKeepsTheNewest() {
    StoreHome h(20);
    const int keep = 30;
    // 31 days, one copy each; on the 31st the first day's copy goes.
    for (int day = 0; day < 31; ++day) {
        const QDateTime when = morning.addDays(day);
        QVERIFY(StoreBackup::dueToday(h.folder, when.date()));
        StoreCopy copy(h.store, h.folder, when, keep);
        copy.runToEnd();
        QCOMPARE(copy.outcome(), Outcome::Kept);
        // The count grows from 1 to 30 over days 0 to 29. On day 30 there would be 31, and min(31,
        // 30) shows that the oldest has gone by the time runToEnd() returns.
        QCOMPARE(StoreBackup::copies(h.folder).size(), std::min(day + 1, keep));
    }
    const QList<StoreBackup::Copy> left = StoreBackup::copies(h.folder);
    QCOMPARE(left.first().takenAt, morning.addDays(30));
    QCOMPARE(left.last().takenAt, morning.addDays(1));
    QVERIFY(!QFileInfo::exists(h.folder + QStringLiteral("/ERP-20261215-093000.MDB")));

    // Files that are not copies are never counted or removed.
    writeBytes(h.folder + QStringLiteral("/notes.txt"), "kept by hand");
    // This name begins like a copy's but has "-old" where a sequence number would stand. Its date
    // is older than all the copies, so it would be the first to go if it were taken for one.
    writeBytes(h.folder + QStringLiteral("/ERP-20200101-000000-old.MDB"), "kept by hand");
    StoreBackup::prune(h.folder, 3);
    QCOMPARE(StoreBackup::copies(h.folder).size(), 3);
    // Three copies and the two files written by hand make 5.
    QCOMPARE(filesIn(h.folder).size(), 5);
}

void tst_store_backup::copiesKeptIsASetting() {
    StoreHome h(0);
    QCOMPARE(StoreBackup::copiesKept(), 30);
    const QString ini = h.home.file(QStringLiteral("vorlane.ini"));
    // Spaces around a number are accepted. Zero, a negative number and text that is no number fall
    // back to 30, so a slip in the settings does not lead to keeping no copies. The file is
    // rewritten within one run, so each call has to see the current value.
    for (const auto &[given, expected] :
         {std::pair{"3", 3}, {" 12 ", 12}, {"0", 30}, {"-4", 30}, {"三十", 30}}) {
        writeBytes(ini, QByteArray("[Product]\nBackupCopies=") + given + "\n");
        QCOMPARE(StoreBackup::copiesKept(), expected);
    }
}

void tst_store_backup::failingCopiesLeaveOlderCopies_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Outcome>("expected");
    QTest::newRow("backup is a file") << QStringLiteral("file") << Outcome::FolderUnusable;
    QTest::newRow("disk full (file size limit)") << QStringLiteral("limit") << Outcome::WriteFailed;
    QTest::newRow("read-only folder") << QStringLiteral("read-only") << Outcome::WriteFailed;
}

void tst_store_backup::failingCopiesLeaveOlderCopies() {
    QFETCH(QString, fault);
    QFETCH(Outcome, expected);
    // File permissions do not hold back the superuser, so the copy would succeed and the row would
    // test nothing.
    if (fault == QLatin1String("read-only") && ::geteuid() == 0)
        QSKIP("the administrator writes into a read-only folder all the same");
    StoreHome h(600);
    QString folder = h.folder;
    if (fault == QLatin1String("file")) {
        folder = h.home.file(QStringLiteral("backup-file"));
        writeBytes(folder, "a file where the folder should be");
    } else {
        // Two older copies stand in the folder while the failing copy below is told to keep 1.
        // Rotating before the new copy is complete would remove at least one of them and change
        // the folder's state.
        h.copyNow(morning.addDays(-2));
        h.copyNow(morning.addDays(-1));
    }
    const QMap<QString, QByteArray> before = folderState(folder);
    // In the row where the folder is a plain file, its bytes are compared instead of a folder
    // listing.
    const QByteArray fileBefore = QFileInfo(folder).isFile() ? readBytes(folder) : QByteArray();

    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    if (fault == QLatin1String("limit")) {
        // Files may grow to half the store: the copy meets a full disk halfway.
        ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered, since a process may raise that again up to its hard
        // limit. SIGXFSZ is ignored because its default action ends the process; ignored, the
        // write past the limit fails with an error instead.
        rlimit half = previous;
        half.rlim_cur = rlim_t(QFileInfo(h.store).size() / 2);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &half), 0);
    }
    if (fault == QLatin1String("read-only"))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    StoreCopy copy(h.store, folder, Clock::now(), 1);
    copy.runToEnd();

    ::setrlimit(RLIMIT_FSIZE, &previous);
    // The limit and the permissions are put back before the results are compared, because a
    // failing QCOMPARE returns at once and would leave the process limited for the cases after it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(copy.outcome(), expected);
    QVERIFY(copy.keptFile().isEmpty());
    if (fault == QLatin1String("file"))
        QCOMPARE(readBytes(folder), fileBefore);
    else
        QCOMPARE(folderState(folder), before); // nothing left behind, nothing removed
    if (fault == QLatin1String("limit"))
        QVERIFY2(!copy.detail().isEmpty(), "the reason is given");
    // The store itself is as good as before, and the program goes on with it.
    QVERIFY(StoreCheck::check(h.store, Depth::Full).good());
    // The save goes through the connection that stayed open all along, numbered 601 to follow the
    // 600 already there.
    fillTickets(1, 601);
}

void tst_store_backup::copyFailingItsCheckIsNotKept() {
    StoreHome h(50);
    // As many good copies as are kept: a new copy would push out the oldest,
    // so a damaged one must cost none of them.
    h.copyNow(morning.addDays(-2));
    h.copyNow(morning.addDays(-1));
    const QMap<QString, QByteArray> before = folderState(h.folder);
    QCOMPARE(before.size(), 2);
    // The index is broken in the file itself, so the program's connection is closed first.
    testStore().release();
    breakNumberIndex(h.store);
    // The quick check at start cannot see this; the full check of a copy does.
    QVERIFY(StoreCheck::check(h.store, Depth::Quick).good());
    QCOMPARE(StoreCheck::check(h.store, Depth::Full).state, State::Damaged);

    StoreCopy copy(h.store, h.folder, Clock::now(), 2);
    copy.runToEnd();
    QCOMPARE(copy.outcome(), Outcome::CheckFailed);
    // The detail has to name the index at fault, so that the message tells more than that the
    // check failed.
    QVERIFY2(copy.detail().contains(QLatin1String("TranMain_SBNO")), qPrintable(copy.detail()));
    // Equal state means two things here: the rejected copy was removed, and neither older copy was
    // rotated out although the limit of 2 was already reached.
    QCOMPARE(folderState(h.folder), before);
}

void tst_store_backup::savesThroughTheProgramGoIntoTheCopy() {
    StoreHome h(1000);
    StoreCopy copy(h.store, h.folder, Clock::now(), 30);
    copy.setPagesPerStep(2);
    copy.setTurnMs(0);
    // The copy reads through the connection that also does the saving. Saves made there reach the
    // copy without a fresh start, which the case proves with 0 restarts and 1000 + 10 = 1010
    // tickets.
    copy.readThrough(testConn().sqliteHandle());
    // A save in every turn of the event loop while the copy reads, as a clerk's would come in between.
    int savedWhileReading = 0;
    QTimer saver;
    QObject::connect(&saver, &QTimer::timeout, [&] {
        // Saves stop at ten, with numbers 2000 to 2009, and are made only while the copy is
        // reading. The later count of exactly 10 shows that the copy was slow enough for all of
        // them to fall within it.
        if (copy.reading() && savedWhileReading < 10)
            fillTickets(1, 2000 + savedWhileReading++);
    });
    saver.start(0);
    copy.start();
    QVERIFY(spinUntil([&] { return copy.done(); }));
    QCOMPARE(savedWhileReading, 10);
    QCOMPARE(copy.outcome(), Outcome::Kept);
    QCOMPARE(copy.restarts(), 0);
    QCOMPARE(ticketsIn(copy.keptFile()), 1010);
}

void tst_store_backup::changesByAnotherProgramStartTheCopyOver() {
    StoreHome h(1000);
    // With the program's connection closed and no readThrough(), the copy reads the store by
    // itself, and a save from elsewhere is an outside change to it.
    testStore().release();
    StoreCopy copy(h.store, h.folder, Clock::now(), 30);
    copy.setPagesPerStep(2);
    copy.setTurnMs(0);
    copy.start();
    // Waits until pages have been copied, so that the save below makes part of the finished work
    // out of date.
    QVERIFY(spinUntil([&] { return copy.pagesCopied() >= 20; }));
    QVERIFY(copy.reading());
    sqlite3 *other = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path fails here instead of creating an empty database.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(h.store).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    // Waits up to 5 seconds for a lock to clear instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(other, 5000);
    QCOMPARE(sqlite3_exec(other, "insert into TranMain (SBNO, SBDate) values ('00005000', '20261215')",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(other);
    QVERIFY(spinUntil([&] { return copy.done(); }));
    QCOMPARE(copy.outcome(), Outcome::Kept);
    QCOMPARE(copy.restarts(), 1);
    // The copy holds 1000 + 1 tickets: after starting over it includes the save that interrupted
    // it.
    QCOMPARE(ticketsIn(copy.keptFile()), 1001);
}

void tst_store_backup::copyEndsWhileAnotherProgramKeepsSaving() {
    // The step starts at one page, so nine restarts make it 512. The store has to be larger than
    // that, or the copy would finish before its tenth restart.
    StoreHome h(5000); // more pages than nine doublings of one page
    testStore().release();
    StoreCopy copy(h.store, h.folder, Clock::now(), 30);
    copy.setPagesPerStep(1);
    copy.setTurnMs(0);
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(h.store).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    // The other program saves in every turn while the copy reads.
    int saved = 0;
    QTimer saver;
    QObject::connect(&saver, &QTimer::timeout, [&] {
        // Nothing is saved until four pages are copied, so a save meets a copy already under way.
        // Once reading ends, saving ends too, which keeps the count in step with what the copy can
        // hold.
        if (!copy.reading() || copy.pagesCopied() < 4)
            return;
        const QByteArray sql = QByteArray("insert into TranMain (SBNO, SBDate) values ('") +
                               QByteArray::number(50000 + saved) + "', '20261215')";
        // Only a successful insert raises the counter. After a failure the next turn tries the
        // same ticket number again, so the final comparison with 5000 + saved stays exact.
        if (sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            ++saved;
    });
    saver.start(0);
    copy.start();
    QVERIFY(spinUntil([&] { return copy.done(); }));
    sqlite3_close(other);
    // Each fresh start doubled the step; after ten the rest went in one step.
    QCOMPARE(copy.outcome(), Outcome::Kept);
    QCOMPARE(copy.restarts(), 10);
    // It takes an outside save to force a restart, so ten restarts need at least ten saves.
    QVERIFY(saved >= 10);
    QCOMPARE(ticketsIn(copy.keptFile()), 5000 + saved);
}

void tst_store_backup::closingTheProgramConnectionAbandonsTheCopy() {
    StoreHome h(1000);
    StoreCopy copy(h.store, h.folder, Clock::now(), 30);
    copy.setPagesPerStep(1);
    copy.setTurnMs(0);
    copy.readThrough(testConn().sqliteHandle());
    copy.start();
    QVERIFY(spinUntil([&] { return copy.pagesCopied() >= 10; }));
    QVERIFY(copy.reading());
    // The copy is reading through this connection, so the release has to end it first. The outcome
    // is compared right afterwards with no turn of the event loop between, so the abandoning must
    // happen inside release().
    testStore().release();
    QCOMPARE(copy.outcome(), Outcome::Abandoned);
    // The list covers temporary files as well, so the half-written copy has to be gone too.
    QVERIFY(filesIn(h.folder).isEmpty());
    // The connection closed cleanly and opens again.
    QVERIFY(!testConn().isOpen());
    QCOMPARE(h.home.openStore(), QString());
    QCOMPARE(ticketsIn(h.store), 1000);
}

void tst_store_backup::programsEndingAtOnceLeaveGoodCopies() {
    StoreHome h(1500);
    testStore().release();
    for (int round = 0; round < 3; ++round) {
        const QDateTime when = morning.addSecs(round);
        // Both programs of a round get the same copy time, so they compete for the same file name,
        // and the same moment 400 ms ahead, which leaves time for both to be launched.
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 400);
        QList<QProcess *> programs;
        for (int p = 0; p < 2; ++p) {
            // The test object is the parent, so a process is still owned when a failed check
            // returns before the delete below.
            auto *program = new QProcess(this);
            program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program->start(QStringLiteral(STORE_COPY_PROCESS), {when.toString(Qt::ISODate), startAt});
            programs << program;
        }
        for (QProcess *program : programs) {
            QVERIFY(program->waitForFinished(60000));
            QCOMPARE(program->exitCode(), 0);
            delete program;
        }
    }
    // Both programs of a round kept a good copy under a name of its own.
    const QList<StoreBackup::Copy> kept = StoreBackup::copies(h.folder);
    // Three rounds of two programs make 6 copies; fewer would mean that one had overwritten the
    // other's.
    QCOMPARE(kept.size(), 6);
    for (const StoreBackup::Copy &c : kept) {
        QVERIFY(StoreCheck::check(c.file, Depth::Full).good());
        QCOMPARE(ticketsIn(c.file), 1500);
    }
    QVERIFY(partials(h.folder).isEmpty());
}

void tst_store_backup::restorePutsTheCopyInPlace() {
    StoreHome h(30);
    const QString copyFile = h.copyNow(morning.addDays(-1));
    const QByteArray copyBytes = readBytes(copyFile);
    // These five tickets come after the copy was taken, so the restored store must hold 30 and not
    // 35.
    fillTickets(5, 31);
    testStore().release();
    spoil(h.store, Spoil::OverwrittenInTheMiddle);
    const QByteArray damaged = readBytes(h.store);
    // A journal left beside the damaged store goes aside with it.
    writeBytes(h.store + QStringLiteral("-journal"), "journal of the damaged store");

    const StoreCheck::RestoreResult result =
        StoreCheck::restore(copyFile, h.store, morning, StoreCheck::Reason::Damaged);
    QCOMPARE(result.outcome, StoreCheck::RestoreOutcome::Restored);
    // The name of the file put aside is made from the reason and the time passed to restore().
    const QString aside = h.home.file(QStringLiteral("rpt/ERP-damaged-20261215-093000.MDB"));
    QCOMPARE(result.asideFile, aside);
    QCOMPARE(readBytes(aside), damaged);
    QCOMPARE(readBytes(aside + QStringLiteral("-journal")), QByteArray("journal of the damaged store"));
    // SQLite looks for a journal under exactly this name and could roll it back into the restored
    // store, so it must not stay behind.
    QVERIFY(!QFileInfo::exists(h.store + QStringLiteral("-journal")));
    QCOMPARE(readBytes(h.store), copyBytes);
    QCOMPARE(readBytes(copyFile), copyBytes); // the copy stays a copy
    QVERIFY(StoreCheck::check(h.store, Depth::Full).good());
    QCOMPARE(ticketsIn(h.store), 30);

    // Another restore in the same second puts the restored store aside under the next name.
    const StoreCheck::RestoreResult again =
        StoreCheck::restore(copyFile, h.store, morning, StoreCheck::Reason::Replaced);
    QCOMPARE(again.outcome, StoreCheck::RestoreOutcome::Restored);
    // The reason is part of the name, so this file does not meet the damaged store put aside in
    // the same second.
    QCOMPARE(again.asideFile, h.home.file(QStringLiteral("rpt/ERP-replaced-20261215-093000.MDB")));
    QVERIFY(QFileInfo::exists(aside));

    // A missing store is restored too; there is nothing to put aside.
    QFile::remove(h.store);
    const StoreCheck::RestoreResult intoNothing =
        StoreCheck::restore(copyFile, h.store, morning, StoreCheck::Reason::Damaged);
    QCOMPARE(intoNothing.outcome, StoreCheck::RestoreOutcome::Restored);
    QVERIFY(intoNothing.asideFile.isEmpty());
    QCOMPARE(ticketsIn(h.store), 30);
    QVERIFY(filesIn(h.home.file(QStringLiteral("rpt"))).filter(QStringLiteral(".restore-")).isEmpty());
}

// CopyNotGood is expected where the chosen file fails its check. In the last two rows the copy is
// good and the restore fails for another reason, so the verdict still has to read Good.
void tst_store_backup::restoreRefusesWhatItCannotUse_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<StoreCheck::RestoreOutcome>("expected");
    QTest::addColumn<State>("copyState");
    QTest::newRow("a damaged copy") << QStringLiteral("damaged") << StoreCheck::RestoreOutcome::CopyNotGood
                                    << State::Damaged;
    QTest::newRow("a copy failing the full check")
        << QStringLiteral("index") << StoreCheck::RestoreOutcome::CopyNotGood << State::Damaged;
    QTest::newRow("no such file") << QStringLiteral("missing") << StoreCheck::RestoreOutcome::CopyNotGood
                                  << State::Missing;
    QTest::newRow("the store itself")
        << QStringLiteral("store") << StoreCheck::RestoreOutcome::Failed << State::Good;
    QTest::newRow("disk full (file size limit)")
        << QStringLiteral("limit") << StoreCheck::RestoreOutcome::Failed << State::Good;
}

void tst_store_backup::restoreRefusesWhatItCannotUse() {
    QFETCH(QString, chosen);
    QFETCH(StoreCheck::RestoreOutcome, expected);
    QFETCH(State, copyState);
    StoreHome h(30);
    QString copyFile = h.copyNow(morning.addDays(-1));
    testStore().release();
    // The row "store" reaches the store by way of "rpt/../rpt", so comparing the two paths as
    // plain text would not reveal that they are the same file.
    if (chosen == QLatin1String("damaged"))
        spoil(copyFile, Spoil::CutShort);
    else if (chosen == QLatin1String("index"))
        breakNumberIndex(copyFile);
    else if (chosen == QLatin1String("missing"))
        copyFile += QStringLiteral(".gone");
    else if (chosen == QLatin1String("store"))
        copyFile = h.home.file(QStringLiteral("rpt/../rpt/ERP.MDB"));
    // Taken after the copy was spoiled and before the restore, so any difference at the end is the
    // restore's doing.
    const QMap<QString, QByteArray> before = folderState(h.home.file(QStringLiteral("rpt")));

    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    if (chosen == QLatin1String("limit")) {
        // The copy of the copy meets a full disk halfway.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit half = previous;
        // Half the size of the copy, so writing it out again for the restore fails partway.
        half.rlim_cur = rlim_t(QFileInfo(copyFile).size() / 2);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &half), 0);
    }
    const StoreCheck::RestoreResult result =
        StoreCheck::restore(copyFile, h.store, morning, StoreCheck::Reason::Replaced);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    QCOMPARE(result.outcome, expected);
    QCOMPARE(result.copyVerdict.state, copyState);
    if (expected == StoreCheck::RestoreOutcome::Failed)
        QVERIFY2(!result.detail.isEmpty(), "the reason is given");
    QVERIFY(result.asideFile.isEmpty());
    // A refused restore leaves the store's folder byte for byte as it was: nothing is put aside,
    // and no temporary file remains.
    QCOMPARE(folderState(h.home.file(QStringLiteral("rpt"))), before);
}

void tst_store_backup::restoreRefusedWhileTheStoreIsInUse() {
    StoreHome h(30);
    const QString copyFile = h.copyNow(morning.addDays(-1));
    const QMap<QString, QByteArray> before = folderState(h.home.file(QStringLiteral("rpt")));
    {
        // Holds the store as in use until the end of this block, so the restore in it has to be
        // refused without touching the folder.
        const StoreInUse running(h.store);
        const StoreCheck::RestoreResult result =
            StoreCheck::restore(copyFile, h.store, morning, StoreCheck::Reason::Replaced);
        QCOMPARE(result.outcome, StoreCheck::RestoreOutcome::StoreInUse);
        QCOMPARE(folderState(h.home.file(QStringLiteral("rpt"))), before);
    }
    // With the block left and the program's own connection closed, the same call succeeds, which
    // ties the refusal to the store being in use.
    testStore().release();
    QCOMPARE(StoreCheck::restore(copyFile, h.store, morning, StoreCheck::Reason::Replaced).outcome,
             StoreCheck::RestoreOutcome::Restored);
}

// Timers and processes need an event loop but no display, so a main without a GUI is enough. The
// .moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_store_backup)
#include "tst_store_backup.moc"
