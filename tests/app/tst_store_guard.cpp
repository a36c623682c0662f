/*
 * Drives the program's start and end against a ticket store in a temporary home and checks how a
 * damaged, replaced or deleted store file is found and brought back. A typical test fills a store,
 * takes a copy of it, releases the connection, alters the file on disk, queues an answer to the
 * restore question and starts the flow. It then compares the messages that were shown with the
 * files that are left. The clock, the store connection, the user and the message queue are shared
 * by the whole process, so a file must be altered after the connection is released, and an answer
 * must be queued before the start that asks for it.
 */
#include "GuiTest.h"
#include "MessagePicture.h"
#include "StoreFiles.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "app/gui/AppFlow.h"
#include "app/gui/MainWindow.h"
#include "foundation/Clock.h"
#include "foundation/ProductSettings.h"
#include "login/DbSettings.h"
#include "login/gui/LoginWindow.h"
#include "store/StoreBackup.h"
#include "store/StoreCheck.h"
#include "store/TicketValues.h"
#include "store/TicketValuesBuild.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketJournal.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <random>
#include <thread>

Q_DECLARE_METATYPE(Spoil)

namespace {

// The copy is from the evening before the start. The start at 09:30 therefore falls on a day
// without a copy and begins one of its own.
const QDateTime copyTime(QDate(2026, 12, 14), QTime(17, 45, 12));
const QDateTime startTime(QDate(2026, 12, 15), QTime(9, 30, 0));
// The form in which messages give copyTime, to the minute: the 12 seconds are left out.
const QString copyInWords = QStringLiteral("2026年12月14日 17:45");

// Starts of the program in one home, at a time the test sets.
struct Starts {
    // Must stay the first member: store and folder below are initialised from it, and members are
    // initialised in the order of their declaration.
    TestHome home;
    SeamRecorder seams;
    std::unique_ptr<AppFlow> flow;
    QString store = home.storeFile();
    QString folder = home.file(QStringLiteral("backup"));

    // The fixed time holds for the whole process, not for this object. It is set here so that a
    // test which never touches the clock still starts at 09:30, and the destructor clears it so
    // that it does not reach the next test.
    Starts() { Clock::setFixed(startTime); }
    ~Starts() {
        // Runs while home still exists: the members are destroyed after this body, and the flow
        // and its windows must be gone by then.
        end();
        Clock::setFixed({});
    }
    bool start() {
        // A second start in one test stands for closing the program and opening it again, so the
        // flow before it is taken down first. This goes through end() and not through
        // programEnds(), so no copy at the end of the program is taken on the way.
        end();
        flow = std::make_unique<AppFlow>(testStore(), testUser(), testWindows(), testSkin());
        return flow->start();
    }
    // Takes the windows down before the flow. Calling it twice, or before the first start, does
    // nothing.
    void end() {
        if (!flow)
            return;
        if (flow->mainWindow())
            flow->mainWindow()->close();
        // There may be no login window, as after a refused restore; deleting a null pointer does
        // nothing.
        delete flow->loginWindow();
        // The settings window is looked up by its name among the top-level windows. One left open
        // would be found by the next test that looks for frmDBSet and would make it pass wrongly.
        if (QWidget *settings = findTopLevel(QStringLiteral("frmDBSet")))
            delete settings;
        flow.reset();
    }
    // Can be asked at any time: without a flow or a login window it is simply false.
    bool loginShown() const { return flow && flow->loginWindow() && flow->loginWindow()->isVisible(); }
    // The copy the start began, waited for; null when it began none.
    StoreCopy *startCopy() {
        StoreCopy *copy = flow->storeGuard().lastCopy();
        // A copy that is not done within the wait gives null too, so callers check the pointer
        // before they look at the outcome.
        if (copy && !spinUntil([copy] { return copy->done(); }))
            return nullptr;
        return copy;
    }

    // A store of 20 tickets with a good copy of it taken at copyTime, then 5
    // tickets more that the copy does not hold. Every connection closed.
    QString storeWithCopy() {
        // The numbers matter to the tests below. The copy holds tickets 1 to 20 and the store 1 to
        // 25, so a count of 20 shows a restored store, 25 an untouched one, and the next ticket
        // saved becomes 00000026.
        home.openStore();
        fillTickets(20);
        StoreCopy copy(store, folder, copyTime, 30);
        copy.runToEnd();
        fillTickets(5, 21);
        // The tests overwrite or delete the file next. A connection still open could answer from
        // pages it has in memory and hide the damage.
        testStore().release();
        return copy.keptFile();
    }
};

// The bytes this program has read from files so far (all its threads).
qint64 bytesRead() {
    // Linux keeps these counters for the whole process, so reads made by a copy or a check on
    // another thread are counted too.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        // rchar counts what read calls returned, whether it came from the disk or from the page
        // cache, so a store that was written a moment ago is measured like a cold one. The label
        // is six characters long, which is what mid(6) cuts off.
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A new ticket saved as the ticket window saves it (into the journal too).
Ticket saveTicket(const QString &truck) {
    Ticket t;
    t.date = QStringLiteral("20261215");
    t.site = QStringLiteral("滨江花园二期");
    t.truck = truck;
    const TicketStore::SaveResult saved = TicketStore(testConn()).add(t, QStringLiteral("admin"));
    // QVERIFY leaves a function with a plain return and cannot be used in one that returns a
    // Ticket, so a failed save ends the whole run here.
    if (saved.outcome != TicketStore::SaveOutcome::Saved)
        qFatal("not saved: %s", qPrintable(saved.failure));
    return t;
}

// The ticket stored under the number, read through a connection of its own.
Ticket storedTicket(const QString &store, const QString &number, QStringList *problems) {
    // Reading past the shared connection shows what the file holds, whatever state the program
    // under test has left that connection in.
    Connection conn(QStringLiteral("reader"));
    conn.openSqliteFile(store);
    return TicketStore(conn).read(number, problems);
}

QStringList asideFiles(const QString &rptFolder) {
    // Matches the text anywhere in the name, so a file that was set aside with a further ending,
    // such as .suspect, is listed as well. Files that the command line sets aside are named
    // ERP-replaced- and are not.
    return filesIn(rptFolder).filter(QStringLiteral("ERP-damaged-"));
}

} // namespace

// Qt Test runs the private slots in this order. A slot whose name ends in _data runs before its
// namesake and fills the table of rows, and the test then runs once for each row.
class tst_store_guard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void damagedStoreOffersTheNewestGoodCopy_data();
    void damagedStoreOffersTheNewestGoodCopy();
    void noGoodCopyGoesToTheDatabaseSettings_data();
    void noGoodCopyGoesToTheDatabaseSettings();
    void startReadsAFixedPartOfTheStore();
    void damageAmongOlderTicketsIsFoundByTheCopies();
    void olderStoreShowsTheLoginWindowAndBuildsItsValuesAfterwards();
    void restoreWaitsForOtherPrograms();
    void copiesAtTheDaysFirstStartAndAtTheEnd();
    void thirtyOneDaysOfStartsKeepThirtyCopies();
    void failingCopyWarnsOnceAndWorkGoesOn();
    void restoreFromTheCommandLine();
    void restoreQuestionPicture();
    void restoreGivesBackTheJournalledSaves();
    void storeNotAsWrittenIsOffered();
    void storeLackingAnEarlierSaveIsOffered_data();
    void storeLackingAnEarlierSaveIsOffered();
    void damageFoundByTheCopyIsCheckedInFull();
    void damagedAtRandomMomentsLosesNoConfirmedTicket();
};

void tst_store_guard::damagedStoreOffersTheNewestGoodCopy_data() {
    QTest::addColumn<int>("spoiling"); // a Spoil, or -1: the store is gone
    QTest::addColumn<QString>("headline");
    QTest::addColumn<bool>("yes");
    // The headlines are plain UTF-8 literals in this table, which is why the rows convert them
    // with fromUtf8.
    const struct {
        const char *name;
        int spoiling;
        const char *headline;
    } faults[] = {{"overwritten in the middle", int(Spoil::OverwrittenInTheMiddle), "数据库文件已损坏："},
                  {"cut short", int(Spoil::CutShort), "数据库文件已损坏："},
                  {"an empty file", int(Spoil::Emptied), "数据库文件是空的："},
                  {"a text file", int(Spoil::Replaced), "数据库文件不是本系统的数据库："},
                  {"deleted", -1, "找不到数据库文件："}};
    // Both answers are tried for each fault, which makes ten rows from five faults.
    for (const auto &f : faults) {
        QTest::addRow("%s, yes", f.name) << f.spoiling << QString::fromUtf8(f.headline) << true;
        QTest::addRow("%s, no", f.name) << f.spoiling << QString::fromUtf8(f.headline) << false;
    }
}

// Goes through one whole start for each row. Answering yes must give the copy's tickets back and
// keep the damaged file; answering no must leave the store and the backup folder byte for byte as
// they were.
void tst_store_guard::damagedStoreOffersTheNewestGoodCopy() {
    QFETCH(int, spoiling);
    QFETCH(QString, headline);
    QFETCH(bool, yes);
    Starts s;
    const QString copyFile = s.storeWithCopy();
    // An older copy is not the one offered.
    StoreCopy older(s.store, s.folder, copyTime.addDays(-3), 30);
    // This copy is dated three days earlier but is made last, from the store that already holds 25
    // tickets. Choosing by the order of writing or by the number of tickets would pick it, and the
    // count of 20 after the restore would then fail.
    older.runToEnd();
    QCOMPARE(older.outcome(), StoreCopy::Outcome::Kept);
    if (spoiling < 0)
        QFile::remove(s.store);
    else
        spoil(s.store, Spoil(spoiling));
    // Taken after the spoiling, because these are the bytes that must turn up again: in the file
    // set aside after a yes, in the store itself after a no.
    const QByteArray spoiled = readBytes(s.store);
    const QMap<QString, QByteArray> copiesBefore = folderState(s.folder);

    // Queued before the start because the question is asked inside it, before start() returns.
    MsgBox::Test::queueAnswer(yes ? MsgBox::Answer::Yes : MsgBox::Answer::No);
    // Built by hand and not through start(), since the spy has to be connected to this very flow
    // before it runs.
    s.flow = std::make_unique<AppFlow>(testStore(), testUser(), testWindows(), testSkin());
    QSignalSpy ended(s.flow.get(), &AppFlow::finished);
    const bool started = s.flow->start();
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // The question comes first. The second message is the report of the restore after a yes and
    // the warning after a no.
    QCOMPARE(shown.size(), 2);

    const MsgBox::Shown &question = shown[0];
    QCOMPARE(question.title, QStringLiteral("初始化设置"));
    QCOMPARE(question.icon, MsgBox::Icon::Question);
    QCOMPARE(question.buttons, MsgBox::Buttons::YesNo);
    QVERIFY2(question.text.contains(copyInWords), qPrintable(question.text));
    QVERIFY2(question.text.contains(copyFile), qPrintable(question.text));
    QVERIFY2(question.text.startsWith(headline + QLatin1Char('\n') + s.store), qPrintable(question.text));
    QVERIFY2(question.text.contains(QStringLiteral("是否用这份备份恢复数据库？")), qPrintable(question.text));

    if (yes) {
        QVERIFY(started);
        QVERIFY(s.loginShown());
        QCOMPARE(shown[1].icon, MsgBox::Icon::Information);
        QVERIFY2(shown[1].text.contains(QStringLiteral("数据库已用 %1 的备份恢复。").arg(copyInWords)),
                 qPrintable(shown[1].text));
        // 20 and not 25: tickets 21 to 25 were written straight into the store after the copy, so
        // neither the copy nor the journal has them.
        QCOMPARE(ticketsIn(s.store), 20);
        QVERIFY(StoreCheck::check(s.store, StoreCheck::Depth::Full).good());
        const QStringList aside = asideFiles(s.home.file(QStringLiteral("rpt")));
        if (spoiling < 0) {
            // With the store deleted there was no file to keep.
            QVERIFY(aside.isEmpty());
        } else {
            // The name carries the time of the start, 2026-12-15 09:30:00, and not the time of the
            // copy.
            QCOMPARE(aside, QStringList{QStringLiteral("ERP-damaged-20261215-093000.MDB")});
            // The damaged file is kept byte for byte, so whatever can still be read from it is not
            // lost by the restore.
            QCOMPARE(readBytes(s.home.file(QStringLiteral("rpt/") + aside[0])), spoiled);
            QVERIFY2(shown[1].text.contains(aside[0]), qPrintable(shown[1].text));
        }
        // The copies are as they were, and today's first copy is of the restored store.
        StoreCopy *today = s.startCopy();
        QVERIFY(today);
        QCOMPARE(today->outcome(), StoreCopy::Outcome::Kept);
        QCOMPARE(ticketsIn(today->keptFile()), 20);
        QMap<QString, QByteArray> copiesAfter = folderState(s.folder);
        // Today's copy is the one permitted difference. With it taken out of the map, equality
        // shows that no older copy was changed, removed or added.
        copiesAfter.remove(QFileInfo(today->keptFile()).fileName());
        QCOMPARE(copiesAfter, copiesBefore);
    } else {
        // As a store that cannot be opened: the message, then the database settings.
        QVERIFY(!started);
        QCOMPARE(shown[1].title, QStringLiteral("初始化设置"));
        QCOMPARE(shown[1].icon, MsgBox::Icon::Warning);
        QVERIFY2(shown[1].text.startsWith(headline + QLatin1Char('\n') + s.store), qPrintable(shown[1].text));
        QVERIFY(!s.flow->loginWindow());
        QPointer<QWidget> settings = findTopLevel(QStringLiteral("frmDBSet"));
        QVERIFY(settings);
        QCOMPARE(DbSettings::SettingsFile(),
                 s.home.file(QStringLiteral("login.ini"))); // where the settings are saved
        // Existence is compared apart from the bytes: a refused restore must neither remove a
        // damaged store nor put a new one where there was none.
        QCOMPARE(QFileInfo::exists(s.store), spoiling >= 0);
        QCOMPARE(readBytes(s.store), spoiled);
        QVERIFY(asideFiles(s.home.file(QStringLiteral("rpt"))).isEmpty());
        QCOMPARE(folderState(s.folder), copiesBefore);
        // Leaves the settings window by its button, as a user would, which lets the flow finish.
        // The wait below allows for the signal arriving a little later.
        QTest::mouseClick(child<QPushButton>(settings, QStringLiteral("Command1(1)")), Qt::LeftButton);
        QTRY_COMPARE(ended.size(), 1);
        s.flow->programEnds();
        QCOMPARE(folderState(s.folder), copiesBefore); // no copy of a store that was never used
        QVERIFY(MsgBox::Test::shown().isEmpty());
    }
}

// The advice differs by case. A damaged store should go to a technician, while for a missing one
// the message explains how to begin with an empty database.
void tst_store_guard::noGoodCopyGoesToTheDatabaseSettings_data() {
    QTest::addColumn<bool>("storeGone");
    QTest::addColumn<bool>("copySpoiled"); // else: no copy at all
    QTest::addColumn<QString>("said");
    QTest::newRow("damaged store, no copy") << false << false << QStringLiteral("没有可用的备份");
    QTest::newRow("damaged store, damaged copies")
        << false << true << QStringLiteral("中的备份都未通过检查。请把数据库文件交给技术人员修复。");
    QTest::newRow("no store, damaged copies")
        << true << true
        << QStringLiteral("中的备份都未通过检查。如要从空的数据库开始，请先把备份文件夹移走。");
}

// When there is nothing to offer, no question may be asked: a single warning is shown, the
// settings window opens and the store's folder stays as it was.
void tst_store_guard::noGoodCopyGoesToTheDatabaseSettings() {
    QFETCH(bool, storeGone);
    QFETCH(bool, copySpoiled);
    QFETCH(QString, said);
    Starts s;
    const QString copyFile = s.storeWithCopy();
    // A copy is offered after it has passed the full check, so damage that the quick check misses
    // must be enough to rule it out.
    if (copySpoiled)
        breakNumberIndex(copyFile); // passes the quick check, fails the full one
    else
        QDir(s.folder).removeRecursively();
    if (storeGone)
        QFile::remove(s.store);
    else
        spoil(s.store, Spoil::CutShort);
    // Taken after the spoiling, so the comparison at the end shows what the start itself did:
    // nothing set aside, nothing restored, no new store created.
    const QMap<QString, QByteArray> rptBefore = folderState(s.home.file(QStringLiteral("rpt")));

    QVERIFY(!s.start());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("初始化设置"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY2(shown[0].text.contains(said), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(s.store), qPrintable(shown[0].text));
    QVERIFY(findTopLevel(QStringLiteral("frmDBSet")));
    QCOMPARE(folderState(s.home.file(QStringLiteral("rpt"))), rptBefore);
}

// Guards the time a start takes. If a check at the start began to read the whole store, opening
// the program would get slower with each year of tickets.
void tst_store_guard::startReadsAFixedPartOfTheStore() {
    Starts s;
    s.home.openStore();
    fillManyTickets(60000);
    testStore().release();
    const qint64 size = QFileInfo(s.store).size();
    // 24 << 20 is 25,165,824 bytes. The store has to be far larger than the 2 MiB allowed below,
    // or the limit would prove nothing.
    QVERIFY2(size > 24 << 20, qPrintable(QString::number(size)));
    // Today's copy is taken already: this start begins none.
    QDir().mkpath(s.folder);
    // An empty file is enough, because the day's copy is recognised by its name. Without it the
    // start would begin a copy, and the bytes read by that copy would be counted here.
    writeBytes(s.folder + QLatin1Char('/') + StoreBackup::copyName(startTime), QByteArray());

    // Read directly before the start, so that filling the store is not counted.
    const qint64 before = bytesRead();
    QVERIFY(s.start());
    const qint64 read = bytesRead() - before;
    QVERIFY(s.loginShown());
    QVERIFY(!s.flow->storeGuard().lastCopy());
    // The check of the start and the login window read what a store of a
    // few tickets would give them, not the tickets.
    QVERIFY2(read < 2 << 20, qPrintable(QStringLiteral("%1 of %2 bytes read").arg(read).arg(size)));
    QVERIFY(MsgBox::Test::shown().isEmpty());
}

// Follows damage that the short check of a start cannot see: the day's copy finds it and leaves a
// mark, the mark makes the next start check in full, and that start offers the copy.
void tst_store_guard::damageAmongOlderTicketsIsFoundByTheCopies() {
    Starts s;
    s.home.openStore();
    fillManyTickets(3000);
    StoreCopy good(s.store, s.folder, copyTime, 30);
    good.runToEnd();
    QCOMPARE(good.outcome(), StoreCopy::Outcome::Kept);
    // The page is spoiled on disk, so no connection may be open that still has the sound page in
    // memory.
    testStore().release();
    spoilPageOf(s.store, QStringLiteral("TranSub"));
    // These two lines make sure that the spoiled page lies where the test needs it: past what the
    // check of a start reads, within what the quick check reads. Without them the rest could pass
    // for the wrong reason.
    QCOMPARE(StoreCheck::check(s.store, StoreCheck::Depth::Start).state, StoreCheck::State::Good);
    QCOMPARE(StoreCheck::check(s.store, StoreCheck::Depth::Quick).state, StoreCheck::State::Damaged);

    // The start does not read that far; the day's first copy reads every
    // page, finds it, says so and leaves the mark for the next start.
    QVERIFY(s.start());
    QVERIFY(s.loginShown());
    StoreCopy *copy = s.startCopy();
    QVERIFY(copy);
    // The failed copy is not kept, which the count of copies below confirms.
    QCOMPARE(copy->outcome(), StoreCopy::Outcome::CheckFailed);
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("数据备份"));
    QVERIFY2(shown[0].text.contains(
                 QStringLiteral("下次启动时程序会先完整检查数据库文件，损坏时提出用备份和保存记录恢复")),
             qPrintable(shown[0].text));
    // The mark is how one run tells the next: the flow that found the damage is gone by the time
    // the store is checked again.
    QVERIFY(StoreCheck::suspected(s.store));
    QCOMPARE(StoreBackup::copies(s.folder).size(), 1); // the good copy, as it was

    // The next start checks every page before the login window and offers the good copy.
    s.end();
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    QVERIFY(s.start());
    shown = MsgBox::Test::takeShown();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown[0].icon, MsgBox::Icon::Question);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("数据库文件已损坏：\n") + s.store),
             qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(copyInWords), qPrintable(shown[0].text));
    QVERIFY(s.loginShown());
    // The restore has to clear the mark, or each later start would check the whole store again.
    QVERIFY(!StoreCheck::suspected(s.store));
    QVERIFY(StoreCheck::check(s.store, StoreCheck::Depth::Full).good());
    // The copy was taken after the store was filled, so nothing is missing here.
    QCOMPARE(ticketsIn(s.store), 3000);

    // A mark that a full check finds unfounded goes, and the start goes on.
    s.end();
    // The mark is a suspicion and not a verdict. This one is set on a sound store, so the start
    // must check it, drop it and ask nothing.
    StoreCheck::markSuspect(s.store, QStringLiteral("a copy on a failing disk"));
    QVERIFY(s.start());
    QVERIFY(s.loginShown());
    QVERIFY(!StoreCheck::suspected(s.store));
}

void tst_store_guard::olderStoreShowsTheLoginWindowAndBuildsItsValuesAfterwards() {
    Starts s;
    s.home.openStore();
    fillManyTickets(300);
    // Without its derived tables the store looks like one written before they existed, and the
    // start has to build them.
    for (const QString &table : TicketValues::DerivedTables())
        testConn().execute(QStringLiteral("drop table %1").arg(table));
    testStore().release();

    // The login window comes first; the values are built behind it.
    QVERIFY(s.start());
    QVERIFY(s.loginShown());
    QPointer<TicketValuesBuilder> builder = s.flow->valuesBuilder();
    QVERIFY(builder);
    // Looked at as soon as start() returns: a builder that was already done would mean that the
    // login window had waited for it.
    QVERIFY(!builder->done());
    QCOMPARE(TicketValuesBuild::StateOf(testConn()), TicketValuesBuild::State::Pending);
    // The program ends before they are done: the next start goes on.
    s.flow->programEnds();
    // The QPointer turns null when the builder is deleted, so this shows that the end of the
    // program leaves no build running behind it.
    QVERIFY(!builder);
    // An interrupted build must not count as done, or the next start would take incomplete values
    // for kept ones.
    QCOMPARE(TicketValuesBuild::StateOf(testConn()), TicketValuesBuild::State::Pending);

    QVERIFY(s.start());
    builder = s.flow->valuesBuilder();
    QVERIFY(builder);
    // Up to a minute is allowed, as the build's speed depends on the machine.
    QVERIFY(spinUntil([&] { return builder->done(); }, 60000));
    QCOMPARE(builder->outcome(), TicketValuesBuilder::Outcome::Built);
    QCOMPARE(TicketValuesBuild::StateOf(testConn()), TicketValuesBuild::State::Kept);
    // The state alone could be set without any work done, so the table is checked for rows too.
    QVERIFY(testConn()
                .open(QStringLiteral("select count(*) as n from TicketValues"))
                .value(QStringLiteral("n"))
                .toInt() > 0);
    QVERIFY(MsgBox::Test::shown().isEmpty());
    // A store whose values are kept begins no build.
    QVERIFY(s.start());
    QVERIFY(!s.flow->valuesBuilder());

    // The copy a build counts reads every page: damage there is told once,
    // the values stay unbuilt and the next start checks the whole store.
    s.end();
    // The tables are dropped while the store is still sound and the page is spoiled after the
    // release. The other way round, these statements might run into the damage themselves.
    for (const QString &table : TicketValues::DerivedTables())
        testConn().execute(QStringLiteral("drop table %1").arg(table));
    testStore().release();
    spoilPageOf(s.store, QStringLiteral("TranSub"));
    QVERIFY(s.start());
    builder = s.flow->valuesBuilder();
    QVERIFY(builder);
    QVERIFY(spinUntil([&] { return builder->done(); }, 60000));
    // Damage gets an outcome of its own, and the mark and the state below show what follows from
    // it: a full check at the next start and values that are still pending.
    QCOMPARE(builder->outcome(), TicketValuesBuilder::Outcome::StoreDamaged);
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    // The title tells the two sources apart: damage found by the day's copy is reported under
    // 数据备份, damage found by the build under this one.
    QCOMPARE(shown[0].title, QStringLiteral("初始化设置"));
    QVERIFY2(shown[0].text.contains(
                 QStringLiteral("下次启动时程序会先完整检查数据库文件，损坏时提出用备份和保存记录恢复")),
             qPrintable(shown[0].text));
    QVERIFY(StoreCheck::suspected(s.store));
    QCOMPARE(TicketValuesBuild::StateOf(testConn()), TicketValuesBuild::State::Pending);
}

// The user agrees to the restore, yet it must not go ahead: replacing a file that another program
// has open would pull the store away from under it.
void tst_store_guard::restoreWaitsForOtherPrograms() {
    Starts s;
    s.storeWithCopy();
    spoil(s.store, Spoil::OverwrittenInTheMiddle);
    const QMap<QString, QByteArray> rptBefore = folderState(s.home.file(QStringLiteral("rpt")));
    // Another program has the store open.
    const StoreInUse other(s.store);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    QVERIFY(!s.start());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // The question is still asked; the refusal is the second message, after the yes.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].icon, MsgBox::Icon::Warning);
    QVERIFY2(
        shown[1].text.contains(QStringLiteral("数据库正被另一个正在运行的本系统程序使用，现在不能恢复。")),
        qPrintable(shown[1].text));
    QVERIFY(findTopLevel(QStringLiteral("frmDBSet")));
    // Nothing may be set aside before the refusal, or the other program would lose its file
    // although no restore took place.
    QCOMPARE(folderState(s.home.file(QStringLiteral("rpt"))), rptBefore);
}

// Goes through one working day and the next morning. A copy is due at the first start of a day and
// at an end after something was saved; the other starts and ends must add none.
void tst_store_guard::copiesAtTheDaysFirstStartAndAtTheEnd() {
    Starts s;
    Clock::setFixed(QDateTime(startTime.date(), QTime(8, 0)));
    QVERIFY(s.start());
    StoreCopy *first = s.startCopy();
    QVERIFY(first);
    QCOMPARE(first->outcome(), StoreCopy::Outcome::Kept);
    // The name of a copy is the time it was taken, 08:00:00, down to the second.
    QCOMPARE(first->keptFile(), s.folder + QStringLiteral("/ERP-20261215-080000.MDB"));
    // Nothing saved since: ending takes no copy that would only push an older one out.
    Clock::setFixed(QDateTime(startTime.date(), QTime(8, 20)));
    s.flow->programEnds();
    QCOMPARE(StoreBackup::copies(s.folder).size(), 1);
    Clock::setFixed(QDateTime(startTime.date(), QTime(8, 0)));
    QVERIFY(s.start());
    // The copy from 08:00 already covers this day.
    QVERIFY(!s.flow->storeGuard().lastCopy());

    // The clerk logs in and saves; a later start that day takes no copy.
    auto *login = s.flow->loginWindow();
    typeText(child<QLineEdit>(login, QStringLiteral("Text1(2)")), ProductSettings::initialPassword());
    child<QComboBox>(login, QStringLiteral("Combo1"))->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>(login, QStringLiteral("cmdLog(0)")), Qt::LeftButton);
    QVERIFY(s.flow->mainWindow());
    fillTickets(3);
    Clock::setFixed(QDateTime(startTime.date(), QTime(13, 0)));
    // start() takes the previous flow down without programEnds(), so the three tickets are not in
    // a copy yet when the afternoon begins.
    QVERIFY(s.start());
    QVERIFY(!s.flow->storeGuard().lastCopy());

    // Ending takes one, with what was saved.
    Clock::setFixed(QDateTime(startTime.date(), QTime(18, 5, 30)));
    // Nobody logged in or saved during this last run; the tickets came in before it. The copy is
    // taken all the same, so what counts is the change since the last copy and not what this run
    // did.
    s.flow->programEnds();
    QCOMPARE(StoreBackup::copies(s.folder).size(), 2);
    // copies() lists the newest first, so first() is the one from 18:05:30 and not the one from
    // 08:00.
    QCOMPARE(StoreBackup::copies(s.folder).first().file,
             s.folder + QStringLiteral("/ERP-20261215-180530.MDB"));
    QCOMPARE(ticketsIn(s.folder + QStringLiteral("/ERP-20261215-180530.MDB")), 3);

    // The next day's first start takes one again.
    Clock::setFixed(QDateTime(startTime.date().addDays(1), QTime(7, 55)));
    QVERIFY(s.start());
    StoreCopy *next = s.startCopy();
    QVERIFY(next);
    QCOMPARE(next->keptFile(), s.folder + QStringLiteral("/ERP-20261216-075500.MDB"));
    // Three in all: 08:00 and 18:05:30 on the 15th and 07:55 on the 16th.
    QCOMPARE(StoreBackup::copies(s.folder).size(), 3);
    QVERIFY(MsgBox::Test::shown().isEmpty());
}

// One copy is taken on each of 31 days, and on the last of them the oldest has to make room.
void tst_store_guard::thirtyOneDaysOfStartsKeepThirtyCopies() {
    Starts s;
    const QDateTime firstDay(QDate(2026, 11, 1), QTime(7, 30));
    for (int day = 0; day < 31; ++day) {
        Clock::setFixed(firstDay.addDays(day));
        QVERIFY(s.start());
        StoreCopy *copy = s.startCopy();
        QVERIFY(copy);
        QCOMPARE(copy->outcome(), StoreCopy::Outcome::Kept);
        // On day 0 this expects 1 copy and on day 29 it expects 30. On day 30 there would be 31,
        // but the oldest goes and 30 remain.
        QCOMPARE(StoreBackup::copies(s.folder).size(), std::min(day + 1, 30));
    }
    const QList<StoreBackup::Copy> kept = StoreBackup::copies(s.folder);
    // The newest is 1 December, 30 days after the first. The oldest left is 2 November, so the one
    // that went is that of 1 November.
    QCOMPARE(kept.first().takenAt, firstDay.addDays(30));
    QCOMPARE(kept.last().takenAt, firstDay.addDays(1));
    QVERIFY(!QFileInfo::exists(s.folder + QStringLiteral("/ERP-20261101-073000.MDB")));
    QVERIFY(MsgBox::Test::shown().isEmpty());
}

// A backup that cannot be made must not keep anyone from working: the start succeeds, the warning
// says that work can go on, and the login goes through.
void tst_store_guard::failingCopyWarnsOnceAndWorkGoesOn() {
    Starts s;
    // A plain file at this path keeps the folder from being created, which fails the copy without
    // depending on access rights.
    writeBytes(s.folder, "a file where the backup folder should be");
    QVERIFY(s.start());
    StoreCopy *copy = s.startCopy();
    QVERIFY(copy);
    QCOMPARE(copy->outcome(), StoreCopy::Outcome::FolderUnusable);
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("数据备份"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY2(
        shown[0].text.startsWith(QStringLiteral("数据备份没有成功：无法使用备份文件夹 %1").arg(s.folder)),
        qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(QStringLiteral("工作可以照常进行")), qPrintable(shown[0].text));

    // Work goes on: the clerk logs in.
    QVERIFY(s.loginShown());
    auto *login = s.flow->loginWindow();
    child<QComboBox>(login, QStringLiteral("Combo1"))->setCurrentIndex(0);
    typeText(child<QLineEdit>(login, QStringLiteral("Text1(2)")), ProductSettings::initialPassword());
    QTest::mouseClick(child<QPushButton>(login, QStringLiteral("cmdLog(0)")), Qt::LeftButton);
    QVERIFY(s.flow->mainWindow() && s.flow->mainWindow()->isVisible());
    // The warning belongs to the copy that failed, so logging in must not bring it up again.
    QVERIFY(MsgBox::Test::shown().isEmpty());

    // The copy at the end fails the same way: one warning for it.
    s.flow->programEnds();
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("数据备份"));
    // What stands in the way of the folder is left alone: it may be somebody's file.
    QCOMPARE(readBytes(s.folder), QByteArray("a file where the backup folder should be"));
}

// Runs the real program as a process of its own. The exit code tells the cases apart: 0 for done,
// 1 for a restore that was refused, 2 for a command line without the file it needs.
void tst_store_guard::restoreFromTheCommandLine() {
    Starts s;
    const QString copyFile = s.storeWithCopy();
    // Both texts are replaced on each run, so a check never sees output left over from the run
    // before.
    const auto run = [&](const QStringList &arguments, QString *out, QString *err) {
        QProcess program;
        program.start(QStringLiteral(VORLANE_PROGRAM), arguments);
        program.waitForFinished(60000);
        *out = QString::fromUtf8(program.readAllStandardOutput());
        *err = QString::fromUtf8(program.readAllStandardError());
        return program.exitCode();
    };
    QString out, err;

    QCOMPARE(run({QStringLiteral("--help")}, &out, &err), 0);
    QVERIFY2(out.contains(QStringLiteral("--restore 文件")), qPrintable(out));
    // The file name is missing, so the program explains its usage and restores nothing.
    QCOMPARE(run({QStringLiteral("--restore")}, &out, &err), 2);
    QVERIFY2(err.contains(QStringLiteral("用法：vorlane --restore 备份文件")), qPrintable(err));

    // A file that is no copy of the store changes nothing.
    const QString note = s.home.file(QStringLiteral("note.txt"));
    writeBytes(note, "not a copy");
    const QMap<QString, QByteArray> rptBefore = folderState(s.home.file(QStringLiteral("rpt")));
    QCOMPARE(run({QStringLiteral("--restore"), note}, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("不能用来恢复：文件不是本系统的数据库。")), qPrintable(err));
    QCOMPARE(folderState(s.home.file(QStringLiteral("rpt"))), rptBefore);

    // Nor while another program uses the store.
    {
        // The inner block ends the other use of the store before the next run, which has to
        // succeed.
        const StoreInUse other(s.store);
        QCOMPARE(run({QStringLiteral("--restore"), copyFile}, &out, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("请先关闭所有本系统程序再恢复")), qPrintable(err));
        QCOMPARE(folderState(s.home.file(QStringLiteral("rpt"))), rptBefore);
    }

    // The store is whole here and holds 25 tickets, five more than the copy. It is set aside
    // nevertheless, because the restore would otherwise destroy them.
    const QByteArray replaced = readBytes(s.store);
    // The form with an equals sign is accepted as well as the one with two arguments used above.
    QCOMPARE(run({QStringLiteral("--restore=") + copyFile}, &out, &err), 0);
    QVERIFY2(out.startsWith(QStringLiteral("已用 %1 恢复数据库 %2。").arg(copyFile, s.store)),
             qPrintable(out));
    const QStringList aside =
        filesIn(s.home.file(QStringLiteral("rpt"))).filter(QStringLiteral("ERP-replaced-"));
    QCOMPARE(aside.size(), 1);
    QVERIFY2(out.contains(aside[0]), qPrintable(out));
    QCOMPARE(readBytes(s.home.file(QStringLiteral("rpt/") + aside[0])), replaced);
    QCOMPARE(ticketsIn(s.store), 20);
    // Identical bytes can be expected because nothing was journalled after the copy. With saves to
    // replay, the restored store would differ from the copy.
    QCOMPARE(readBytes(s.store), readBytes(copyFile));
}

// Makes a picture for a person to look at. The words are the ones the start really showed, put
// into a real message box because the test queue merely records them.
void tst_store_guard::restoreQuestionPicture() {
    Starts s;
    s.storeWithCopy();
    spoil(s.store, Spoil::OverwrittenInTheMiddle);
    // No answer is queued here, and the start ends without a restore. That is enough, as the text
    // of the question is what the test is after.
    QVERIFY(!s.start());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QVERIFY(!shown.isEmpty());
    // The question as a person sees it.
    QMessageBox box(QMessageBox::Question, shown[0].title, shown[0].text, QMessageBox::Yes | QMessageBox::No);
    box.show();
    // Grabbing a window before it is exposed could give an empty or unfinished picture.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.grab().save(QDir::current().filePath(QStringLiteral("restore-question.png")));
    box.close();
}

// A copy alone would lose what was saved after it. The journal beside the store holds those saves,
// and the restore has to replay them on top of the copy, whether it is begun from the question or
// from the command line.
void tst_store_guard::restoreGivesBackTheJournalledSaves() {
    Starts s;
    const QString copyFile = s.storeWithCopy();
    // The day after the copy: five tickets and a correction, journalled.
    Clock::setFixed(copyTime.addSecs(3600));
    // An empty answer means that the store was opened without a problem.
    QCOMPARE(s.home.openStore(), QString());
    QStringList trucks;
    for (int i = 1; i <= 5; ++i)
        trucks << saveTicket(QStringLiteral("浙A0000%1").arg(i)).truck;
    Ticket corrected = saveTicket(QStringLiteral("浙A00006"));
    corrected.mixingPlant = QStringLiteral("2号楼");
    // Another hour on, at 19:45:12, so that the correction is plainly later than the ticket it
    // changes.
    Clock::setFixed(copyTime.addSecs(7200));
    QCOMPARE(correctShown(TicketStore(testConn()), corrected, QStringLiteral("admin")).outcome,
             TicketStore::SaveOutcome::Saved);
    testStore().release();
    spoil(s.store, Spoil::OverwrittenInTheMiddle);
    // The end of a line the disk spoiled.
    const QString journal = TicketJournal::FileFor(s.store);
    // The added line breaks off inside a string and so cannot be read. It must be counted and
    // reported without keeping the sound lines from being replayed.
    writeBytes(journal, readBytes(journal) + "{\"k\":\"add\",\"n\":\"0000\n");

    Clock::setFixed(startTime);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    QVERIFY(s.start());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // The question, which announces what the journal holds, and then the report of what was
    // brought back.
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].text.endsWith(
                 QStringLiteral("这份备份之后保存的送货单（7 次新增和更正）记在保存记录中，会一并恢复；"
                                "这份备份之后的其他改动（用户、部门、权限、设置、打印记录）需要重新做。")),
             qPrintable(shown[0].text));
    saveWithMessage(s.flow->loginWindow(), shown[0], QStringLiteral("restore-question-journal.png"));
    QVERIFY2(shown[1].text.contains(
                 QStringLiteral("保存记录 %1 中这份备份之后的 6 张新送货单和 1 次更正也已恢复。")
                     .arg(TicketJournal::FileFor(s.store))),
             qPrintable(shown[1].text));
    QVERIFY2(shown[1].text.contains(QStringLiteral("保存记录中有 1 行已损坏，读不出来")),
             qPrintable(shown[1].text));
    saveWithMessage(s.flow->loginWindow(), shown[1], QStringLiteral("restore-done-journal.png"));
    // Every save is back: the copy's 20 tickets and the day's.
    QCOMPARE(ticketsIn(s.store), 26);
    QStringList problems;
    // Replayed tickets keep the numbers under which they were confirmed, although 21 to 25 are now
    // missing before them. For i = 0 the number is 26, padded with zeros to eight digits:
    // 00000026.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(
            storedTicket(s.store, QStringLiteral("%1").arg(26 + i, 8, 10, QLatin1Char('0')), &problems).truck,
            trucks[i]);
    // The last state counts: the ticket comes back with its correction and not as it was first
    // saved.
    QCOMPARE(storedTicket(s.store, corrected.number, &problems).mixingPlant, QStringLiteral("2号楼"));
    QVERIFY(problems.isEmpty());
    QVERIFY(StoreCheck::check(s.store, StoreCheck::Depth::Full).good());
    QCOMPARE(readBytes(copyFile).size() > 0, true);

    // --restore of a copy replays the journal as well.
    s.end();
    // This time the store being replaced already holds the replayed saves. The result must again
    // be 26 tickets, so starting from the copy and replaying once more doubles nothing.
    QProcess program;
    program.start(QStringLiteral(VORLANE_PROGRAM), {QStringLiteral("--restore"), copyFile});
    QVERIFY(program.waitForFinished(60000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(out.contains(QStringLiteral("中这份备份之后的 6 张新送货单和 1 次更正也已恢复。")),
             qPrintable(out));
    QCOMPARE(ticketsIn(s.store), 26);
}

// A file can be whole and still be the wrong one. Here the journal gives it away: it names
// confirmed saves that the store does not hold.
void tst_store_guard::storeNotAsWrittenIsOffered() {
    Starts s;
    s.storeWithCopy();
    QCOMPARE(s.home.openStore(), QString());
    // The store with 25 tickets, before the two saves. They become 00000026 and 00000027, and
    // these are the two reported as missing.
    const QByteArray older = readBytes(s.store);
    Clock::setFixed(copyTime.addSecs(600));
    saveTicket(QStringLiteral("浙A00001"));
    saveTicket(QStringLiteral("浙A00002"));
    testStore().release();
    // While no program ran, an older file was put in its place: whole, and
    // every check passes it.
    writeBytes(s.store, older);
    // Shows that no check of the file itself could find the fault, however deep it reads.
    QVERIFY(StoreCheck::check(s.store, StoreCheck::Depth::Full).good());

    Clock::setFixed(startTime);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    QVERIFY(s.start());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(
        shown[0].text.startsWith(
            QStringLiteral(
                "数据库文件不是本程序最后写入的数据库：\n%1\n已经确认保存的 2 张送货单不在其中，最早的是 "
                "00000026（2026-12-14 17:55:12 由 admin 新增）：这个文件可能被换成了较早的文件或备份。")
                .arg(s.store)),
        qPrintable(shown[0].text));
    saveWithMessage(s.flow->loginWindow(), shown[0], QStringLiteral("restore-question-not-as-written.png"));
    // The copy's 20 tickets and the two saved since (the five written into
    // the store straight, not by a save, are the file's alone).
    QCOMPARE(ticketsIn(s.store), 22);
    QStringList problems;
    QCOMPARE(storedTicket(s.store, QStringLiteral("00000027"), &problems).truck, QStringLiteral("浙A00002"));
    // The exchanged file is kept too, and with it the five tickets that are found nowhere else.
    QCOMPARE(asideFiles(s.home.file(QStringLiteral("rpt"))).size(), 1);
    // As written again: the next start asks nothing.
    s.end();
    // The restored store holds the saves named in the journal again, so the same comparison now
    // finds nothing missing.
    QVERIFY(s.start());
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
}

void tst_store_guard::storeLackingAnEarlierSaveIsOffered_data() {
    QTest::addColumn<QString>("undo");
    QTest::addColumn<QString>("lacked");
    // Older pages written back over the live file's, the header and the
    // last pages (the last save's) SQLite's own: a whole file that holds
    // the journal's last save and lacks one before it.
    QTest::newRow("new ticket") << QStringLiteral("delete from TranMain where SBNO = '00000027';"
                                                  "delete from TranSub where SBNO = '00000027'")
                                << QStringLiteral(
                                       "已经确认保存的送货单 00000027（2026-12-14 17:55:12 由 admin "
                                       "新增）不在其中");
    // Puts the ticket back to the state of its first save, time included. The ticket is there and
    // only its later state is missing, so looking for the number alone would not find this.
    QTest::newRow("correction") << QStringLiteral(
                                       "update TranSub set jbl = '', SBTime = '2026-12-14 17:55:12' "
                                       "where SBNO = '00000026'")
                                << QStringLiteral(
                                       "已经确认保存的送货单 00000026（2026-12-14 18:05:12 由 admin "
                                       "更正）不在其中");
    // With several tickets missing, the message gives their count and names the earliest. The
    // correction of 00000026 is not counted as a third, since the ticket itself is gone.
    QTest::newRow("tickets") << QStringLiteral("delete from TranMain where SBNO in ('00000026', '00000027');"
                                               "delete from TranSub where SBNO in ('00000026', '00000027')")
                             << QStringLiteral(
                                    "已经确认保存的 2 张送货单不在其中，最早的是 00000026（2026-12-14 "
                                    "17:55:12 由 admin 新增）");
}

// The last save, 00000028, stays in the store in each row. Comparing just the newest entry of the
// journal with the store would find nothing wrong here; the earlier ones have to be looked at too.
void tst_store_guard::storeLackingAnEarlierSaveIsOffered() {
    QFETCH(QString, undo);
    QFETCH(QString, lacked);
    Starts s;
    s.storeWithCopy();
    QCOMPARE(s.home.openStore(), QString());
    // The clock moves by ten minutes between the steps: tickets 26 and 27 at 17:55:12, the
    // correction of 26 at 18:05:12, ticket 28 at 18:15:12. The texts in the rows quote these
    // times.
    Clock::setFixed(copyTime.addSecs(600));
    Ticket first = saveTicket(QStringLiteral("浙A00001"));
    saveTicket(QStringLiteral("浙A00002"));
    Clock::setFixed(copyTime.addSecs(1200));
    first.mixingPlant = QStringLiteral("2号楼");
    QCOMPARE(correctShown(TicketStore(testConn()), first, QStringLiteral("admin")).outcome,
             TicketStore::SaveOutcome::Saved);
    Clock::setFixed(copyTime.addSecs(1800));
    saveTicket(QStringLiteral("浙A00003"));
    testStore().release();
    {
        // A connection of its own in a block of its own: the changes go past the journal, and the
        // connection is gone before the store is checked and started.
        Connection conn(QStringLiteral("undo"));
        conn.openSqliteFile(s.store);
        // The rows hold one or two statements with a semicolon between them, and these are run one
        // at a time.
        for (const QString &statement : undo.split(QLatin1Char(';')))
            conn.execute(statement);
    }
    QVERIFY(StoreCheck::check(s.store, StoreCheck::Depth::Full).good());

    Clock::setFixed(startTime);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    QVERIFY(s.start());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(
        shown[0].text.startsWith(QStringLiteral("数据库文件不是本程序最后写入的数据库：\n%1\n%2：这个文件可能"
                                                "被换成了较早的文件或备份。")
                                     .arg(s.store, lacked)),
        qPrintable(shown[0].text));
    // One picture is enough; the rows differ in a single sentence.
    if (QTest::currentDataTag() == QLatin1String("tickets"))
        saveWithMessage(s.flow->loginWindow(), shown[0], QStringLiteral("restore-question-saves-lacked.png"));
    // The copy's 20 tickets and every save confirmed since, as confirmed.
    QCOMPARE(ticketsIn(s.store), 23);
    QStringList problems;
    const Ticket corrected = storedTicket(s.store, QStringLiteral("00000026"), &problems);
    QCOMPARE(corrected.truck, QStringLiteral("浙A00001"));
    QCOMPARE(corrected.mixingPlant, QStringLiteral("2号楼"));
    QCOMPARE(storedTicket(s.store, QStringLiteral("00000027"), &problems).truck, QStringLiteral("浙A00002"));
    QCOMPARE(storedTicket(s.store, QStringLiteral("00000028"), &problems).truck, QStringLiteral("浙A00003"));
    QVERIFY(problems.isEmpty());
    // As written again: the next start asks nothing.
    s.end();
    QVERIFY(s.start());
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
}

// The damage here is in an index and not in a page of tickets. It too slips past the start and is
// found by the day's copy, and the next start must then offer the good copy.
void tst_store_guard::damageFoundByTheCopyIsCheckedInFull() {
    Starts s;
    s.storeWithCopy();
    // The live store is broken this time and the copy is left good, the reverse of the test
    // without a good copy.
    breakNumberIndex(s.store);
    const QMap<QString, QByteArray> copiesBefore = folderState(s.folder);
    // The quick start check passes the store; the day's copy finds the damage.
    QVERIFY(s.start());
    QVERIFY(s.loginShown());
    StoreCopy *copy = s.startCopy();
    QVERIFY(copy);
    QCOMPARE(copy->outcome(), StoreCopy::Outcome::CheckFailed);
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("数据备份"));
    QVERIFY2(shown[0].text.contains(
                 QStringLiteral("数据库文件可能已经损坏。下次启动时程序会先完整检查数据库文件，"
                                "损坏时提出用备份和保存记录恢复：请在方便时关闭本程序后重新启动。")),
             qPrintable(shown[0].text));
    saveWithMessage(s.flow->loginWindow(), shown[0], QStringLiteral("backup-found-damage.png"));
    // A damaged store never takes the place of a good copy.
    QCOMPARE(folderState(s.folder), copiesBefore);
    QVERIFY(StoreCheck::suspected(s.store));

    // The next start checks it in full and offers the good copy.
    s.end();
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    QVERIFY(s.start());
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("数据库文件已损坏：\n") + s.store),
             qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(copyInWords), qPrintable(shown[0].text));
    QVERIFY(StoreCheck::check(s.store, StoreCheck::Depth::Full).good());
    QVERIFY(!StoreCheck::suspected(s.store));
    // The mark is moved aside along with the damaged store, under the same name with .suspect
    // added. It stays with the file it speaks about and does not cast doubt on the restored one.
    const QStringList aside = asideFiles(s.home.file(QStringLiteral("rpt")));
    QVERIFY2(aside.contains(QStringLiteral("ERP-damaged-20261215-093000.MDB.suspect")),
             qPrintable(aside.join(' ')));
}

// While a clerk saves ticket after ticket, something overwrites, cuts,
// replaces or deletes the store file at a random moment. The save that
// meets it (or the next) says so; at the next start the restore offered
// holds every ticket that was confirmed.
void tst_store_guard::damagedAtRandomMomentsLosesNoConfirmedTicket() {
    // The seed is fixed, so a run draws the same delays as the one before. Which save the damage
    // meets still depends on how the two threads are scheduled.
    std::mt19937 random(20261215);
    const QList<Alteration> ways = {Alteration::OverwrittenInTheMiddle,
                                    Alteration::OverwrittenAtTheStart,
                                    Alteration::OlderCopyWrittenOver,
                                    Alteration::OtherStoreWrittenOver,
                                    Alteration::CutShort,
                                    Alteration::ReplacedByAnother,
                                    Alteration::Deleted};
    // Totals over the rounds, for the summary at the end; lostInAll is the one that decides the
    // test.
    int confirmedInAll = 0, lostInAll = 0, restoresOffered = 0, confirmedAfterDamage = 0;
    for (int round = 0; round < 20; ++round) {
        Starts s;
        const QString copyFile = s.storeWithCopy();
        // Both files are read before the thread starts, so it merely has to write them and the
        // delay is not stretched by preparing them.
        const QByteArray older = readBytes(copyFile);
        const QByteArray other = otherStoreBytes(s.home.path());
        QCOMPARE(s.home.openStore(), QString());
        Clock::setFixed(startTime);
        TicketForm form(testConn(), testUser());
        testUser().userId = QStringLiteral("admin");
        QStringList said;
        // Collects what the ticket window says and answers at once, since nobody is there to
        // click. A plain message gets its OK and a question gets No.
        form.setPresenter([&](const MsgBox::Shown &m) {
            said << m.text;
            return m.buttons == MsgBox::Buttons::Ok ? MsgBox::Answer::Ok : MsgBox::Answer::No;
        });
        form.load();

        // Takes the seven ways in turn. In 20 rounds the first six come up three times and the
        // last one, the deletion, twice.
        const Alteration how = ways[round % ways.size()];
        // Somewhere among the first forty saves.
        const int delayUs = std::uniform_int_distribution<int>(0, 120000)(random);
        // Written by one thread and read by the other, hence atomic. It is set after the
        // alteration is complete, so a save that begins once it is true surely meets the altered
        // file.
        std::atomic<bool> done{false};
        std::thread damager([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            alter(s.store, how, older, other);
            done = true;
        });
        QMap<QString, QString> confirmed; // number: truck
        int refusals = 0, afterDamage = 0;
        // Ends after 400 tickets or at the third refusal, so a store that is plainly broken does
        // not go on being tried.
        for (int i = 0; i < 400 && refusals < 3; ++i) {
            // Read before the save and not after it: a save during which the damage happens is not
            // counted as made after the damage.
            const bool damagedBefore = done;
            // After a refusal the form is still adding and holds the typed ticket; pressing add
            // again is needed only when it is not.
            if (!form.adding())
                form.clickToolbar(QStringLiteral("add"));
            // Differs for each try, so a ticket that ends up under another one's number is
            // noticed. Round 3, try 7 gives 03007, and the highest possible value, 19399, still
            // fits the five digits.
            const QString truck = QStringLiteral("浙A%1").arg(round * 1000 + i, 5, 10, QLatin1Char('0'));
            form.setText(12, truck);
            // Emptied before the save, so that the first text found afterwards is the answer to
            // this save and not to an earlier click.
            said.clear();
            form.clickToolbar(QStringLiteral("save"));
            const QString first = said.value(0);
            // Both wordings are a promise to the clerk: saved, or recorded in the journal. A
            // ticket counts as confirmed in either case and has to be there after the restore. The
            // eight digits give the number to look it up by.
            static const QRegularExpression confirmation(
                QStringLiteral("^送货单 (\\d{8}) (保存成功!|已记入保存记录)"));
            const QRegularExpressionMatch m = confirmation.match(first);
            if (m.hasMatch()) {
                confirmed.insert(m.captured(1), truck);
                afterDamage += damagedBefore ? 1 : 0;
            } else {
                // A save that was not confirmed must say that it failed. Silence, which gives an
                // empty text here, fails the test as well.
                QVERIFY2(first.startsWith(QStringLiteral("数据保存出错。")), qPrintable(first));
                ++refusals;
                QVERIFY(form.adding()); // the typed ticket stays
                QCOMPARE(form.text(12), truck);
            }
            if (done && refusals == 0 && afterDamage > 50)
                break; // nothing the program could see, nor SQLite
        }
        // The thread uses the store path and the byte arrays of this round, so it has to end
        // before they do. It also makes sure that the damage is done before the next start looks
        // at the file.
        damager.join();
        testStore().release();

        Clock::setFixed(startTime.addDays(1));
        MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
        // The result is not checked, because a restore is not needed in each round. What counts is
        // whether the confirmed tickets can be read afterwards.
        s.start();
        const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
        // Told by the buttons: the restore question has yes and no, a warning has not.
        const bool offered = !shown.isEmpty() && shown[0].buttons == MsgBox::Buttons::YesNo;
        restoresOffered += offered ? 1 : 0;
        s.end();
        int lost = 0;
        for (auto it = confirmed.cbegin(); it != confirmed.cend(); ++it) {
            QStringList problems;
            // A ticket that is missing and one that came back with another truck both count as
            // lost.
            if (storedTicket(s.store, it.key(), &problems).truck != it.value())
                ++lost;
        }
        // Logged for each round, so that a failure can be traced to the kind of alteration and the
        // moment it struck.
        qInfo("round %d: alteration %d after %d us; %lld confirmed, %d of them after the damage, %d refused; "
              "restore %s; %d lost",
              round, int(how), delayUs, qlonglong(confirmed.size()), afterDamage, refusals,
              offered ? "offered" : "not needed", lost);
        confirmedInAll += int(confirmed.size());
        confirmedAfterDamage += afterDamage;
        lostInAll += lost;
    }
    qInfo("20 rounds: %d tickets confirmed, %d of them after the damage, %d restores offered, %d lost",
          confirmedInAll, confirmedAfterDamage, restoresOffered, lostInAll);
    // Compared after the last round and not within the loop, so the log covers all 20 rounds even
    // when one of them lost a ticket.
    QCOMPARE(lostInAll, 0);
}

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included here, below the class.
VORLANE_GUI_TEST_MAIN(tst_store_guard)
#include "tst_store_guard.moc"
