// A store file altered under the running ticket window by something other
// than the program (overwritten, cut short, replaced, deleted): the save that
// meets it says so and keeps the typed ticket, nothing more is written to the
// file, and the mark beside it has the next start check it in full. A save
// committed into a file that is found cut right after is kept in the journal
// of saved tickets. The window's messages of a damaged store (a ticket head
// without its body, a journal that cannot be written, a file cut at the
// commit) as the clerk sees them. (A store file is the PC's own store; a
// server has none.)

#include "GuiTest.h"
#include "MessagePicture.h"
#include "StoreFiles.h"
#include "TestStore.h"
#include "TicketFormSession.h"
#include "app/gui/MainWindow.h"
#include "store/StoreCheck.h"
#include "store/StoreSchema.h"
#include "tickets/TicketJournal.h"
#include "tickets/gui/TicketWindow.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <sqlite3.h>

Q_DECLARE_METATYPE(Alteration)

namespace {

// Why the store was refused, for each alteration (any of them).
QStringList reasonsFor(Alteration how) {
    switch (how) {
    case Alteration::OverwrittenInTheMiddle:
        return {QStringLiteral("文件被其他程序改写了"),
                QStringLiteral("文件在这次保存的过程中被改写或截短了")};
    case Alteration::OverwrittenAtTheStart:
        return {QStringLiteral("文件的开头被改写了，已不是数据库")};
    case Alteration::OlderCopyWrittenOver:
        return {QStringLiteral("文件被换成了较早的数据库（例如一份备份）")};
    case Alteration::OtherStoreWrittenOver:
        return {QStringLiteral("文件被换成了另一个数据库")};
    case Alteration::CutShort:
        return {QStringLiteral("文件被截短了（只剩 "),
                QStringLiteral("文件在这次保存的过程中被改写或截短了")};
    case Alteration::ReplacedByAnother:
    case Alteration::Deleted:
        return {QStringLiteral("文件被删除、改名或换成了另一个文件")};
    }
    return {};
}

void alterationRows() {
    QTest::addColumn<Alteration>("how");
    QTest::newRow("overwritten in the middle") << Alteration::OverwrittenInTheMiddle;
    QTest::newRow("overwritten at the start") << Alteration::OverwrittenAtTheStart;
    QTest::newRow("an older copy written over it") << Alteration::OlderCopyWrittenOver;
    QTest::newRow("another store written over it") << Alteration::OtherStoreWrittenOver;
    QTest::newRow("cut short") << Alteration::CutShort;
    QTest::newRow("another file put in its place") << Alteration::ReplacedByAnother;
    QTest::newRow("deleted") << Alteration::Deleted;
}

// The window on a store of a few tickets, with an older copy of the file and
// another store to alter it with.
struct AlteredSession : TicketFormSession {
    QString store = home.storeFile();
    QByteArray older;
    QByteArray other;
    Alteration how = Alteration::CutShort;

    AlteredSession() {
        fillTickets(30);
        older = readBytes(store);
        fillTickets(30, 31);
        other = otherStoreBytes(home.path());
    }
    void typeTicket(const QString &truck) {
        form.clickToolbar(QStringLiteral("add"));
        type(9, QStringLiteral("滨江花园二期"));
        type(12, truck);
    }
    void alterNow() { alter(store, how, older, other); }

    // The save was refused: said, the ticket still typed, the store marked.
    void checkRefused(const QString &truck) {
        const QList<MsgBox::Shown> shown = messages;
        QStringList all;
        for (const MsgBox::Shown &m : shown)
            all << m.text;
        QVERIFY2(shown.size() == 1, qPrintable(all.join(QLatin1Char('|'))));
        QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
        const QString lead =
            QStringLiteral("数据保存出错。数据库文件 %1 已不是本程序写入的数据库：").arg(store);
        QVERIFY2(shown[0].text.startsWith(lead), qPrintable(shown[0].text));
        const QString reason = shown[0].text.mid(lead.size());
        bool known = false;
        for (const QString &r : reasonsFor(how))
            known = known || reason.startsWith(r);
        QVERIFY2(known, qPrintable(shown[0].text));
        QVERIFY2(
            shown[0].text.endsWith(QStringLiteral(
                "，这次没有保存。本程序不再往这个文件里写任何数据：请关闭本程序后重新启动，程序会检查数据库，"
                "并用备份和保存记录恢复它。")),
            qPrintable(shown[0].text));
        messages.clear();
        QVERIFY(form.adding());
        QCOMPARE(form.text(9), QStringLiteral("滨江花园二期"));
        QCOMPARE(form.text(12), truck);
        QVERIFY(StoreCheck::suspected(store));
        QVERIFY(
            StoreCheck::suspicion(store).contains(reason.section(QStringLiteral("，这次没有保存"), 0, 0)));
    }
    // Nothing more goes into the file: another 存档, or any other write.
    void checkNothingMoreWritten() {
        const QByteArray before = readBytes(store);
        const bool existed = QFileInfo::exists(store);
        form.clickToolbar(QStringLiteral("save"));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].text.contains(QStringLiteral("已不是本程序写入的数据库")));
        messages.clear();
        try {
            testConn().execute(QStringLiteral("update ComSet set CSN = ? where CFN = ?"),
                               {QStringLiteral("乙"), QStringLiteral("company")});
            QFAIL("a write went into the altered file");
        } catch (const DbError &e) {
            QVERIFY(e.isStoreAltered());
        }
        QCOMPARE(QFileInfo::exists(store), existed);
        QCOMPARE(readBytes(store), before);
    }
};

// An SQLite function that alters the store when a trigger calls it.
void alterFromTrigger(sqlite3_context *context, int, sqlite3_value **) {
    static_cast<AlteredSession *>(sqlite3_user_data(context))->alterNow();
    sqlite3_result_null(context);
}

// A store file to cut at the next commit of the program's connection.
struct AlteredSessionLess {
    QString store;
};

int cutAtCommit(void *file) {
    sqlite3_commit_hook(testConn().sqliteHandle(), nullptr, nullptr);
    alter(static_cast<AlteredSessionLess *>(file)->store, Alteration::CutShort, {}, {});
    return 0;
}

// The commit hook: the commit has begun, nothing of it is written yet.
int alterAtCommit(void *session) {
    auto *s = static_cast<AlteredSession *>(session);
    sqlite3_commit_hook(testConn().sqliteHandle(), nullptr, nullptr);
    s->alterNow();
    return 0;
}

} // namespace

class tst_altered_store : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void alteredBetweenSaves_data() { alterationRows(); }
    void alteredBetweenSaves();
    void alteredDuringTheSave_data() { alterationRows(); }
    void alteredDuringTheSave();
    void cutAtTheCommit_data();
    void cutAtTheCommit();
    void replacedUnderAWriteOutsideAUnit_data();
    void replacedUnderAWriteOutsideAUnit();
    void messagesInTheWindow();
    void alteredInTheWindow();
    void olderStoreGetsItsNumber();
};

void tst_altered_store::init() {
    if (TestStore::onServer())
        QSKIP("a server keeps no store file on the PC");
}

void tst_altered_store::alteredBetweenSaves() {
    QFETCH(Alteration, how);
    AlteredSession s;
    s.how = how;
    s.typeTicket(QStringLiteral("浙A00061"));
    s.form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(s.texts().value(0), QStringLiteral("送货单 00000061 保存成功!"));
    // While the clerk types the next truck.
    s.typeTicket(QStringLiteral("浙A00062"));
    s.alterNow();
    s.form.clickToolbar(QStringLiteral("save"));
    s.checkRefused(QStringLiteral("浙A00062"));
    s.checkNothingMoreWritten();
}

void tst_altered_store::alteredDuringTheSave() {
    QFETCH(Alteration, how);
    AlteredSession s;
    s.how = how;
    // Altered after the ticket's body went in, before the commit.
    QCOMPARE(sqlite3_create_function(testConn().sqliteHandle(), "alter_now", 0, SQLITE_UTF8, &s,
                                     alterFromTrigger, nullptr, nullptr),
             SQLITE_OK);
    testConn().execute(QStringLiteral(
        "create temp trigger alter_now after insert on TranSub begin select alter_now(); end"));
    s.typeTicket(QStringLiteral("浙A00061"));
    s.form.clickToolbar(QStringLiteral("save"));
    s.checkRefused(QStringLiteral("浙A00061"));
    QVERIFY(!TicketJournal::Last(TicketJournal::FileFor(s.store)));
    s.checkNothingMoreWritten();
}

void tst_altered_store::cutAtTheCommit_data() {
    QTest::addColumn<Alteration>("how");
    QTest::newRow("cut short") << Alteration::CutShort;
    QTest::newRow("another file put in its place") << Alteration::ReplacedByAnother;
    QTest::newRow("deleted") << Alteration::Deleted;
}

void tst_altered_store::cutAtTheCommit() {
    QFETCH(Alteration, how);
    AlteredSession s;
    s.how = how;
    s.typeTicket(QStringLiteral("浙A00061"));
    sqlite3_commit_hook(testConn().sqliteHandle(), alterAtCommit, &s);
    s.form.clickToolbar(QStringLiteral("save"));
    // Written into a file that is not whole: kept in the journal, for the restore.
    const QStringList said = s.texts();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].startsWith(
                 QStringLiteral(
                     "送货单 00000061 已记入保存记录，恢复数据库时会一并恢复。\n数据库文件 %1 在这次保存时"
                     "被其他程序改写或截短，已经损坏：")
                     .arg(s.store)),
             qPrintable(said[0]));
    const std::optional<TicketJournal::Entry> last = TicketJournal::Last(TicketJournal::FileFor(s.store));
    QVERIFY(last);
    QCOMPARE(last->ticket.number, QStringLiteral("00000061"));
    QCOMPARE(last->ticket.truck, QStringLiteral("浙A00061"));
    QCOMPARE(s.form.mode(), RecordMode::Initial);
    QVERIFY(StoreCheck::suspected(s.store));
    s.typeTicket(QStringLiteral("浙A00062"));
    s.checkNothingMoreWritten();
}

// A write that is a unit of its own (no transaction of the program's) on a
// file replaced or deleted under the connection, which SQLite itself refuses
// as read-only: told as every altered file is, and marked.
void tst_altered_store::replacedUnderAWriteOutsideAUnit_data() {
    QTest::addColumn<Alteration>("how");
    QTest::newRow("another file put in its place") << Alteration::ReplacedByAnother;
    QTest::newRow("deleted") << Alteration::Deleted;
}

void tst_altered_store::replacedUnderAWriteOutsideAUnit() {
    QFETCH(Alteration, how);
    AlteredSession s;
    s.how = how;
    s.alterNow();
    try {
        testConn().execute(QStringLiteral("insert into ComSet (CFN, CSN) values (?, ?)"),
                           {QStringLiteral("note"), QStringLiteral("乙")});
        QFAIL("a write went into the file put in the store's place");
    } catch (const DbError &e) {
        QVERIFY(e.isStoreAltered());
        QVERIFY2(
            e.description().startsWith(
                QStringLiteral("数据库文件 %1 已不是本程序写入的数据库：文件被删除、改名或换成了另一个文件，")
                    .arg(s.store)),
            qPrintable(e.description()));
    }
    QVERIFY(StoreCheck::suspected(s.store));
    // The save that follows says the same, and nothing more is written.
    s.typeTicket(QStringLiteral("浙A00061"));
    s.form.clickToolbar(QStringLiteral("save"));
    s.checkRefused(QStringLiteral("浙A00061"));
    s.checkNothingMoreWritten();
}

void tst_altered_store::messagesInTheWindow() {
    TestHome home;
    SeamRecorder seams;
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
    QPointer<MainWindow> main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
    QPointer<TicketWindow> out = qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")));
    QVERIFY(out);
    auto box = [&](int i) {
        return child<QLineEdit>(out, QStringLiteral("txt(%1)").arg(i));
    };
    fillTickets(40);
    // A ticket head whose body is gone is shown as damage.
    testConn().execute(QStringLiteral("delete from TranSub where SBNO = ?"), {QStringLiteral("00000040")});
    ON_DIALOG(
        QStringLiteral("frmOutSrch"), [&] { clickToolbar(out, QStringLiteral("srch")); },
        [&](QWidget *search) {
            typeText(child<QLineEdit>(search, QStringLiteral("txtSrch(0)")), QStringLiteral("00000040"));
            typeText(child<QLineEdit>(search, QStringLiteral("txtSrch(1)")), QStringLiteral("00000040"));
            QTest::mouseClick(child<QPushButton>(search, QStringLiteral("Command1(0)")), Qt::LeftButton);
        });
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, TicketStore::HeadOnlyText(QStringLiteral("00000040")));
    saveMessagePicture(shown[0], QStringLiteral("ticket-head-without-body.png"));
    QVERIFY(!toolbarAction(out, QStringLiteral("print"))->isEnabled());
    QVERIFY(toolbarAction(out, QStringLiteral("edit"))->isEnabled());
    clickToolbar(out, QStringLiteral("giveup"));

    // The journal's disk is full: stored, not confirmed.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), TicketJournal::FileFor(home.storeFile())));
    clickToolbar(out, QStringLiteral("add"));
    typeText(box(12), QStringLiteral("浙A00041"));
    clickToolbar(out, QStringLiteral("save"));
    shown = MsgBox::Test::takeShown();
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("送货单 00000041 已存入数据库，但无法写入保存记录")),
             qPrintable(shown[0].text));
    saveMessagePicture(shown[0], QStringLiteral("ticket-save-not-journalled.png"));
    QVERIFY(QFile::remove(TicketJournal::FileFor(home.storeFile())));

    // Cut at the commit: kept in the journal for the restore.
    clickToolbar(out, QStringLiteral("add"));
    typeText(box(12), QStringLiteral("浙A00042"));
    AlteredSessionLess cut{home.storeFile()};
    sqlite3_commit_hook(testConn().sqliteHandle(), cutAtCommit, &cut);
    clickToolbar(out, QStringLiteral("save"));
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("送货单 00000042 已记入保存记录")),
             qPrintable(shown[0].text));
    saveMessagePicture(shown[0], QStringLiteral("ticket-save-store-damaged.png"));
    delete main.data();
    Clock::setFixed({});
}

void tst_altered_store::alteredInTheWindow() {
    TestHome home;
    SeamRecorder seams;
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
    QPointer<MainWindow> main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
    QPointer<TicketWindow> out = qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")));
    QVERIFY(out);
    auto box = [&](int i) {
        return child<QLineEdit>(out, QStringLiteral("txt(%1)").arg(i));
    };
    fillTickets(40);
    clickToolbar(out, QStringLiteral("add"));
    typeText(box(9), QStringLiteral("滨江花园二期"));
    typeText(box(12), QStringLiteral("浙A12345"));
    alter(home.storeFile(), Alteration::CutShort, {}, {});
    clickToolbar(out, QStringLiteral("save"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.contains(QStringLiteral("已不是本程序写入的数据库：文件被截短了")),
             qPrintable(shown[0].text));
    saveMessagePicture(shown[0], QStringLiteral("ticket-save-store-altered.png"));
    QCOMPARE(box(12)->text(), QStringLiteral("浙A12345"));
    QVERIFY(!box(12)->isReadOnly());
    delete main.data();
    Clock::setFixed({});
}

// A store made by an earlier version has no number of its own: opening it
// gives it one, and the program's saves go on.
void tst_altered_store::olderStoreGetsItsNumber() {
    TestHome home;
    StoreSchema::createStore(home.storeFile());
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(home.storeFile()).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QCOMPARE(home.openStore(), QString());
    QVERIFY(testConn()
                .open(QStringLiteral("PRAGMA user_version"))
                .value(QStringLiteral("user_version"))
                .toLongLong() != 0);
    Ticket t;
    t.date = QStringLiteral("20261215");
    QCOMPARE(TicketStore(testConn()).add(t, QStringLiteral("admin")).outcome,
             TicketStore::SaveOutcome::Saved);
    QVERIFY(!StoreCheck::suspected(home.storeFile()));
}

VORLANE_GUI_TEST_MAIN(tst_altered_store)
#include "tst_altered_store.moc"
