#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "TicketFormSession.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

int rows(const QString &table, const QString &no = QString()) {
    if (no.isNull())
        return testConn().open(QStringLiteral("select * from %1").arg(table)).recordCount();
    return testConn().open(QStringLiteral("select * from %1 where SBNO = ?").arg(table), {no}).recordCount();
}

QVariant column(const QString &table, const QString &no, const QString &name) {
    return testConn().open(QStringLiteral("select * from %1 where SBNO = ?").arg(table), {no}).value(name);
}

// A ticket made earlier by "maker", with this many body rows (hnid C20, C21, ...).
StoredTicket oldTicket(const QString &no, int bodies) {
    StoredTicket ticket{.number = no,
                        .date = QStringLiteral("20261101"),
                        .company = QStringLiteral("旧公司"),
                        .created = QStringLiteral("2026-11-01 08:00:00"),
                        .maker = QStringLiteral("maker"),
                        .bodies = {}};
    // With bodies = 3 the rows get C20, C21 and C22, so a test can tell which row the form shows.
    // With 0 the ticket is a head without a body.
    for (int i = 0; i < bodies; ++i)
        ticket.bodies << QVariantMap{{QStringLiteral("hnid"), QStringLiteral("C%1").arg(20 + i)}};
    return ticket;
}

} // namespace

class tst_ticket_save : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addSavesHeadAndBody_data();
    void addSavesHeadAndBody();
    void numbersFollowTheHighest();
    void printOfferedAfterAdd();
    void numberThatReallyExists();
    void concurrentSavesNeverCollide();
    void numberTakenAtTheInsert();
    void editKeepsOneBody_data();
    void editKeepsOneBody();
    void giveUpAnEdit();
    void ticketNotShownWholeIsNeverOverwritten_data();
    void ticketNotShownWholeIsNeverOverwritten();
    void editWithoutAShownTicketWritesNothing();
    void failureBetweenHeadAndBody_data();
    void failureBetweenHeadAndBody();
    void lockedStoreWaitsThenFails();
    void lastNumberNotANumber();
    void missingColumnDescribed();
    void serverThatRefusesToWaitForItsDisk();
};

void tst_ticket_save::addSavesHeadAndBody_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("ordinary") << QStringLiteral("城建三公司");
    // A null QString, the harder case of empty text: bound as it is, it could end up as NULL in
    // the store.
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes and percent") << QStringLiteral("O'Neil \"工地\" 100% _x_");
    QTest::newRow("backslash") << QStringLiteral("C:\\tmp\\a");
    // Pasted into an insert, this text would close the literal and delete the heads. It has to
    // come back from the store as ordinary text.
    QTest::newRow("statement") << QStringLiteral("'); delete from TranMain; --");
    // 80 characters, but 240 bytes in UTF-8, so a length limit counted in bytes would show here.
    QTest::newRow("80 chinese") << QString(80, QChar(0x6CE5));
}

void tst_ticket_save::addSavesHeadAndBody() {
    QFETCH(QString, text);
    TicketFormSession w(QStringLiteral("op1"));
    w.form.clickToolbar(QStringLiteral("add"));
    w.form.setDate(QDate(2026, 12, 3));
    for (int i = 1; i < TicketForm::BoxCount; ++i)
        w.type(i, text);
    w.form.clickToolbar(QStringLiteral("save"));

    QCOMPARE(w.texts(),
             (QStringList{QStringLiteral("送货单 00000001 保存成功!"), QStringLiteral("是否打印送货单？")}));
    QCOMPARE(rows(QStringLiteral("TranMain")), 1);
    QCOMPARE(rows(QStringLiteral("TranSub")), 1);
    const QString no = QStringLiteral("00000001");
    QCOMPARE(column(QStringLiteral("TranMain"), no, QStringLiteral("SBDate")).toString(),
             QStringLiteral("20261203"));
    QCOMPARE(column(QStringLiteral("TranMain"), no, QStringLiteral("FactId")).toString(), text);
    QCOMPARE(column(QStringLiteral("TranMain"), no, QStringLiteral("Maker")).toString(),
             QStringLiteral("op1"));
    QCOMPARE(column(QStringLiteral("TranMain"), no, QStringLiteral("SBTime")).toString(),
             QStringLiteral("2026-12-15 09:30:05"));
    QVERIFY(column(QStringLiteral("TranMain"), no, QStringLiteral("Editor")).isNull());
    QCOMPARE(column(QStringLiteral("TranSub"), no, QStringLiteral("SBDate")).toString(),
             QStringLiteral("20261203"));
    for (const QString &c : TicketStore::BodyColumns()) {
        const QVariant v = column(QStringLiteral("TranSub"), no, c);
        QCOMPARE(v.toString(), text);
        QVERIFY(!v.isNull()); // empty text is stored as empty text
    }
    // Back in the initial mode, empty, whatever the answer to printing.
    QCOMPARE(w.printed, 0);
    QVERIFY(!w.form.adding());
    QVERIFY(w.form.isEnabled(QStringLiteral("add")));
    for (int i = 0; i < TicketForm::BoxCount; ++i)
        QCOMPARE(w.form.text(i), QString());
}

void tst_ticket_save::numbersFollowTheHighest() {
    TicketFormSession w(QStringLiteral("op1"));
    storeTicket(oldTicket(QStringLiteral("00000009"), 1));
    storeTicket(oldTicket(QStringLiteral("00000002"), 1));
    w.form.clickToolbar(QStringLiteral("add"));
    w.form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 00000010 保存成功!"));
    w.form.clickToolbar(QStringLiteral("add"));
    w.form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 00000011 保存成功!"));
    QCOMPARE(rows(QStringLiteral("TranSub"), QStringLiteral("00000011")), 1);
}

void tst_ticket_save::printOfferedAfterAdd() {
    TicketFormSession w(QStringLiteral("op1"));
    w.answers << MsgBox::Answer::Yes;
    int printedWith = -1;
    QObject::connect(&w.form, &TicketForm::printRequested, [&] {
        // The boxes as they still stand when the question is answered.
        printedWith =
            w.form.text(8) == QStringLiteral("甲工地") && w.form.text(0) == QLatin1String("00000001");
    });
    w.form.clickToolbar(QStringLiteral("add"));
    w.type(8, QStringLiteral("甲工地"));
    w.form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.printed, 1);
    QCOMPARE(printedWith, 1);
    QCOMPARE(w.messages.value(0).icon, MsgBox::Icon::Information);
    QCOMPARE(w.messages.value(1).icon, MsgBox::Icon::Question);
    QCOMPARE(w.messages.value(1).title, QStringLiteral("打印送货单"));
    QCOMPARE(w.form.text(8), QString());
}

void tst_ticket_save::numberThatReallyExists() {
    TicketFormSession w(QStringLiteral("op1"));
    // After 99999999 the next number has nine digits and sorts below it, so
    // the numbering offers the same number again once it is stored.
    storeTicket(oldTicket(QStringLiteral("99999999"), 1));
    w.form.clickToolbar(QStringLiteral("add"));
    w.form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 100000000 保存成功!"));
    const QString before = dumpTickets();

    w.form.clickToolbar(QStringLiteral("add"));
    w.type(9, QStringLiteral("乙工地"));
    w.form.clickToolbar(QStringLiteral("save"));
    const QList<MsgBox::Shown> said = w.messages;
    QCOMPARE(said.size(), 1);
    QCOMPARE(said[0].text, QStringLiteral("送货单 100000000 已存在。"));
    QCOMPARE(said[0].icon, MsgBox::Icon::Warning);
    QVERIFY(w.form.adding());
    QCOMPARE(w.form.text(9), QStringLiteral("乙工地"));
    QCOMPARE(dumpTickets(), before); // nothing written over the stored ticket
}

// Another workstation saves all the time while the clerk saves, and the
// window is slow to redraw: every save takes a number of its own at the
// first try, and the numbers have no gap.
// Another program holds the numbering lock and has written ticket 00000001,
// not yet committed, when the clerk saves: the save waits for the lock, the
// other program commits, and the save takes the next number. On a server the
// other program commits once the save is seen waiting for the lock; on a
// store file, whose write lock is the numbering lock, after the save has
// waited half a second.
void tst_ticket_save::concurrentSavesNeverCollide() {
    TicketFormSession w(QStringLiteral("op1"));
    std::atomic<bool> held{false}, saving{false}, sawWaiting{false};
    QString otherFailure;
    std::thread other([&] {
        try {
            Connection conn(QStringLiteral("other"));
            w.home.connect(conn);
            Transaction t(conn);
            conn.lockNumbering(QStringLiteral("TranMain"));
            conn.execute(QStringLiteral("insert into TranMain (SBNO, FactId) values ('00000001', 'other')"));
            conn.execute(QStringLiteral("insert into TranSub (SBNO, gdmc) values ('00000001', 'other')"));
            conn.open(QStringLiteral("select SBNO from TranMain where SBNO = '00000001'")); // all sent
            held = true;
            while (!saving)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (TestStore::onServer()) {
                Connection watcher(QStringLiteral("watcher"));
                w.home.connect(watcher);
                QElapsedTimer since;
                since.start();
                while (!sawWaiting && since.elapsed() < 20000) {
                    sawWaiting =
                        watcher
                            .open(QStringLiteral(
                                "select pid from pg_locks where locktype = 'advisory' and not granted"))
                            .recordCount() > 0;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            t.commit();
        } catch (const DbError &e) {
            otherFailure = e.description();
            held = true;
        }
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w.form.clickToolbar(QStringLiteral("add"));
    w.type(9, QStringLiteral("工地"));
    saving = true;
    w.form.clickToolbar(QStringLiteral("save"));
    other.join();
    QVERIFY2(otherFailure.isEmpty(), qPrintable(otherFailure));
    if (TestStore::onServer())
        QVERIFY(sawWaiting);
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 00000002 保存成功!"));
    QCOMPARE(rows(QStringLiteral("TranMain")), 2);
    QCOMPARE(
        column(QStringLiteral("TranMain"), QStringLiteral("00000001"), QStringLiteral("FactId")).toString(),
        QStringLiteral("other"));
    QCOMPARE(rows(QStringLiteral("TranSub"), QStringLiteral("00000002")), 1);
    QCOMPARE(column(QStringLiteral("TranSub"), QStringLiteral("00000002"), QStringLiteral("gdmc")).toString(),
             QStringLiteral("工地"));
}

void tst_ticket_save::numberTakenAtTheInsert() {
    TicketFormSession w(QStringLiteral("op1"));
    // The unique index turns a second head of the number into the same outcome.
    if (TestStore::onServer()) {
        testConn().execute(
            QStringLiteral("create function twin() returns trigger language plpgsql as $$ begin "
                           "if pg_trigger_depth() = 1 and new.SBNO = '00000001' then "
                           "insert into TranMain (SBNO) values ('00000001'); end if; return new; end $$"));
        testConn().execute(QStringLiteral(
            "create trigger twin before insert on TranMain for each row execute function twin()"));
    } else {
        testConn().execute(
            QStringLiteral("create trigger twin before insert on TranMain when new.SBNO = '00000001' "
                           "begin insert into TranMain (SBNO) values ('00000001'); end"));
    }
    w.form.clickToolbar(QStringLiteral("add"));
    w.form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.texts(), QStringList{QStringLiteral("送货单 00000001 已存在。")});
    QCOMPARE(rows(QStringLiteral("TranMain")), 0);
    QCOMPARE(rows(QStringLiteral("TranSub")), 0);
}

void tst_ticket_save::editKeepsOneBody_data() {
    QTest::addColumn<int>("bodies");
    QTest::newRow("without a body") << 0;
    QTest::newRow("one body") << 1;
    QTest::newRow("several bodies") << 3;
}

void tst_ticket_save::editKeepsOneBody() {
    QFETCH(int, bodies);
    TicketFormSession w(QStringLiteral("op1"));
    storeTicket(oldTicket(QStringLiteral("00000004"), bodies));
    w.find(QStringLiteral("00000004"));
    QCOMPARE(w.form.text(2), bodies ? QStringLiteral("C20") : QString());
    // A head without its body is told as damage; 更新 gives it its body.
    QCOMPARE(w.texts().size(), bodies ? 0 : 1);
    w.form.clickToolbar(QStringLiteral("edit"));
    QVERIFY(w.form.isReadOnly(0));
    w.type(1, QStringLiteral("新公司"));
    w.type(2, QStringLiteral("C35"));
    w.form.setDate(QDate(2026, 12, 14));
    w.form.clickToolbar(QStringLiteral("save"));

    QCOMPARE(w.texts(), QStringList{QStringLiteral("送货单 00000004 更新成功!")});
    QVERIFY(!w.form.editing());
    QVERIFY(w.form.isEnabled(QStringLiteral("print")));
    QVERIFY(w.form.isEnabled(QStringLiteral("next"))); // browsing again
    QCOMPARE(w.form.text(2), QStringLiteral("C35"));   // showing the saved values
    QCOMPARE(rows(QStringLiteral("TranMain")), 1);
    QCOMPARE(rows(QStringLiteral("TranSub"), QStringLiteral("00000004")), 1);
    const QString no = QStringLiteral("00000004");
    QCOMPARE(column(QStringLiteral("TranMain"), no, QStringLiteral("FactId")).toString(),
             QStringLiteral("新公司"));
    QCOMPARE(column(QStringLiteral("TranMain"), no, QStringLiteral("SBDate")).toString(),
             QStringLiteral("20261214"));
    QCOMPARE(column(QStringLiteral("TranMain"), no, QStringLiteral("Editor")).toString(),
             QStringLiteral("op1"));
    // The head keeps when and by whom it was made; the body tells when it was saved.
    QCOMPARE(column(QStringLiteral("TranMain"), no, QStringLiteral("Maker")).toString(),
             QStringLiteral("maker"));
    QCOMPARE(column(QStringLiteral("TranMain"), no, QStringLiteral("SBTime")).toString(),
             QStringLiteral("2026-11-01 08:00:00"));
    QCOMPARE(column(QStringLiteral("TranSub"), no, QStringLiteral("SBTime")).toString(),
             QStringLiteral("2026-12-15 09:30:05"));
    QCOMPARE(column(QStringLiteral("TranSub"), no, QStringLiteral("hnid")).toString(), QStringLiteral("C35"));
    QCOMPARE(column(QStringLiteral("TranSub"), no, QStringLiteral("FactId")).toString(),
             QStringLiteral("新公司"));
}

void tst_ticket_save::giveUpAnEdit() {
    TicketFormSession w(QStringLiteral("op1"));
    storeTicket(oldTicket(QStringLiteral("00000001"), 1));
    storeTicket(oldTicket(QStringLiteral("00000002"), 1));
    QCOMPARE(w.search(TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("00000002")),
             2);
    const QString before = dumpTickets();
    w.form.clickToolbar(QStringLiteral("edit"));
    w.type(2, QStringLiteral("改了"));
    w.form.clickToolbar(QStringLiteral("giveup"));
    QCOMPARE(w.form.text(2), QStringLiteral("改了")); // the typed text stays visible
    QVERIFY(w.form.isReadOnly(2));
    QVERIFY(w.form.isEnabled(QStringLiteral("next")));
    QCOMPARE(dumpTickets(), before);
    w.form.clickToolbar(QStringLiteral("next"));
    w.form.clickToolbar(QStringLiteral("prev"));
    QCOMPARE(w.form.text(2), QStringLiteral("C20")); // and back: the stored value
}

void tst_ticket_save::ticketNotShownWholeIsNeverOverwritten_data() {
    // The column does two jobs: a text that is empty or begins with 2026 is stored as the ticket's
    // date, while the other two name a fault the test brings about later.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");   // or a part of it
    QTest::addColumn<QStringList>("shown"); // number, company, hnid, ch, qm
    QTest::addColumn<QString>("dateShown");
    const QStringList all{"00000003", "丙公司", "hnid-00000003", "ch-00000003", "qm-00000003"};
    QTest::newRow("date not a date") << "2026-12-03"
                                     << "送货单 00000003 的生产日期“2026-12-03”不是有效的日期。" << all
                                     << "2026-12-03";
    QTest::newRow("date empty") << ""
                                << "送货单 00000003 的生产日期“”不是有效的日期。" << all << "";
    QTest::newRow("head gone") << "head gone"
                               << "送货单 00000003 已不在数据库中。"
                               << QStringList{"00000003", "", "", "", ""} << "";
    // Just the table name is expected, as the rest of the message depends on the store. The date
    // ends in "as a date" to mark that the head was read and the form holds a valid date.
    QTest::newRow("body unreadable") << "body unreadable"
                                     << "TranSub" << QStringList{"00000003", "丙公司", "", "", ""}
                                     << "2026-12-03 as a date";
}

// A ticket that could not be read whole is never corrected from what the
// window shows: 更新 and 打印 stay off until a ticket is shown whole, while
// the window shows what could be read and browsing goes on.
void tst_ticket_save::ticketNotShownWholeIsNeverOverwritten() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QStringList, shown);
    QFETCH(QString, dateShown);
    TicketFormSession w(QStringLiteral("op1"));
    storeTicket({QStringLiteral("00000001"), QStringLiteral("20261201"), QStringLiteral("甲公司")});
    const bool badDate = fault.startsWith(QLatin1String("2026")) || fault.isEmpty();
    storeTicket(
        {QStringLiteral("00000003"), badDate ? fault : QStringLiteral("20261203"), QStringLiteral("丙公司")});
    storeTicket({QStringLiteral("00000004"), QStringLiteral("20261204"), QStringLiteral("丁公司")});
    QCOMPARE(w.search(TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("00000004")),
             3);
    if (fault == QLatin1String("head gone"))
        testConn().execute(QStringLiteral("delete from TranMain where SBNO = '00000003'"));
    const QString before = dumpTickets();
    const bool bodyUnreadable = fault == QLatin1String("body unreadable");
    if (bodyUnreadable)
        testConn().execute(QStringLiteral("alter table TranSub rename to TranSubAway"));

    w.form.clickToolbar(QStringLiteral("next"));
    const QStringList said = w.texts();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains(message), qPrintable(said[0]));
    QCOMPARE((QStringList{w.form.text(0), w.form.text(1), w.form.text(2), w.form.text(12), w.form.text(24)}),
             shown);
    if (dateShown.endsWith(QLatin1String("as a date"))) {
        QCOMPARE(w.form.date(), QDate(2026, 12, 3));
    } else {
        QVERIFY(!w.form.date().isValid()); // not the previous ticket's date
        QCOMPARE(w.form.unreadableDate(), dateShown);
    }
    QVERIFY(!w.form.isEnabled(QStringLiteral("edit")));
    QVERIFY(!w.form.isEnabled(QStringLiteral("print")));
    QVERIFY(w.form.isEnabled(QStringLiteral("next")) && w.form.isEnabled(QStringLiteral("prev")));

    // A correction attempted as a clerk would: 更新, a new 车号, 存档.
    w.form.clickToolbar(QStringLiteral("edit"));
    w.type(12, QStringLiteral("湘A12345"));
    w.form.clickToolbar(QStringLiteral("save"));
    w.form.clickToolbar(QStringLiteral("print"));
    QVERIFY(!w.form.editing());
    QCOMPARE(w.printed, 0);
    QVERIFY(w.texts().isEmpty());
    if (bodyUnreadable)
        testConn().execute(QStringLiteral("alter table TranSubAway rename to TranSub"));
    QCOMPARE(dumpTickets(), before);

    // Browsing on: the next ticket is shown whole and can be corrected again.
    w.form.clickToolbar(QStringLiteral("next"));
    QVERIFY(w.texts().isEmpty());
    QCOMPARE(w.form.text(1), QStringLiteral("丁公司"));
    QCOMPARE(w.form.date(), QDate(2026, 12, 4));
    QVERIFY(w.form.isEnabled(QStringLiteral("edit")) && w.form.isEnabled(QStringLiteral("print")));
}

// 查询 closed by its close box before any ticket was shown, then 更新 and
// 存档: nothing is written, and the clerk is told why.
void tst_ticket_save::editWithoutAShownTicketWritesNothing() {
    TicketFormSession w(QStringLiteral("op1"));
    storeTicket(oldTicket(QStringLiteral("00000001"), 1));
    const QString before = dumpTickets();
    w.form.clickToolbar(QStringLiteral("srch")); // no search ran
    w.form.clickToolbar(QStringLiteral("edit"));
    QVERIFY(w.form.editing());
    w.type(12, QStringLiteral("湘A12345"));
    w.form.clickToolbar(QStringLiteral("save"));
    const QList<MsgBox::Shown> said = w.messages;
    QCOMPARE(said.size(), 1);
    QCOMPARE(
        said[0].text,
        QStringLiteral("没有显示要更新的送货单，修改没有保存。请点“放弃”，再点“查询”找出要更新的送货单。"));
    QCOMPARE(said[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(said[0].title, QStringLiteral("打印送货单"));
    QCOMPARE(dumpTickets(), before);
    QCOMPARE(testConn()
                 .open(QStringLiteral("select * from TranSub where SBNO is null or SBNO = ''"))
                 .recordCount(),
             0);
    QVERIFY(w.form.editing()); // as after any refused save: the typed text stays
    QCOMPARE(w.form.text(12), QStringLiteral("湘A12345"));
    w.form.clickToolbar(QStringLiteral("giveup"));
    QVERIFY(!w.form.editing());
}

void tst_ticket_save::failureBetweenHeadAndBody_data() {
    QTest::addColumn<bool>("adding");
    QTest::newRow("new ticket") << true;
    QTest::newRow("edited ticket") << false;
}

void tst_ticket_save::failureBetweenHeadAndBody() {
    QFETCH(bool, adding);
    TicketFormSession w(QStringLiteral("op1"));
    storeTicket(oldTicket(QStringLiteral("00000001"), 2));
    // The body write fails after the head was written (and, on an edit, after
    // the old bodies were deleted).
    TestStore::failInserts(testConn(), QStringLiteral("TranSub"),
                           QStringLiteral("disk I/O error while writing"));
    const QString before = dumpTickets();
    if (adding) {
        w.form.clickToolbar(QStringLiteral("add"));
    } else {
        w.find(QStringLiteral("00000001"));
        w.form.clickToolbar(QStringLiteral("edit"));
    }
    w.type(8, QStringLiteral("丙公司"));
    w.form.clickToolbar(QStringLiteral("save"));

    // Said once: what went wrong, then why.
    const QList<MsgBox::Shown> said = w.messages;
    QCOMPARE(said.size(), 1);
    QVERIFY(said[0].text.startsWith(QStringLiteral("数据保存出错。")));
    QVERIFY(said[0].text.contains(QStringLiteral("disk I/O error while writing")));
    QCOMPARE(said[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(dumpTickets(), before); // nothing half written
    // The typed ticket stays, in its mode, to be saved again.
    QCOMPARE(w.form.adding(), adding);
    QCOMPARE(w.form.editing(), !adding);
    QCOMPARE(w.form.text(8), QStringLiteral("丙公司"));

    TestStore::stopFailing(testConn(), QStringLiteral("TranSub"));
    w.messages.clear();
    w.form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.texts().value(0), adding ? QStringLiteral("送货单 00000002 保存成功!")
                                        : QStringLiteral("送货单 00000001 更新成功!"));
}

void tst_ticket_save::lockedStoreWaitsThenFails() {
    TicketFormSession w(QStringLiteral("op1"));
    w.form.clickToolbar(QStringLiteral("add"));
    w.type(8, QStringLiteral("丁公司"));
    {
        // Another program is saving and holds the numbering.
        Connection other(QStringLiteral("other"));
        w.home.connect(other);
        other.beginTransaction();
        other.lockNumbering(QStringLiteral("TranMain"));
        other.open(QStringLiteral("select SBNO from TranMain where SBNO = '00000001'")); // the lock is taken
        QElapsedTimer waited;
        waited.start();
        w.form.clickToolbar(QStringLiteral("save"));
        QVERIFY(waited.elapsed() >= Connection::BusyWaitMs - 1000);
        other.rollback();
    }
    const QStringList said = w.texts();
    QCOMPARE(said.size(), 1);
    QVERIFY(said[0].startsWith(QStringLiteral("数据保存出错。")));
    QVERIFY2(said[0].contains(QStringLiteral("其他程序占用")), qPrintable(said[0]));
    QCOMPARE(rows(QStringLiteral("TranMain")), 0);
    QVERIFY(w.form.adding());
    QCOMPARE(w.form.text(8), QStringLiteral("丁公司"));

    w.form.clickToolbar(QStringLiteral("save")); // free again: saved
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 00000001 保存成功!"));
}

void tst_ticket_save::lastNumberNotANumber() {
    TicketFormSession w(QStringLiteral("op1"));
    testConn().execute(QStringLiteral("insert into TranMain (SBNO) values ('0000000X')"));
    w.form.clickToolbar(QStringLiteral("add"));
    w.type(8, QStringLiteral("戊公司"));
    w.form.clickToolbar(QStringLiteral("save"));
    const QList<MsgBox::Shown> said = w.messages;
    QCOMPARE(said.size(), 1);
    QVERIFY(said[0].text.startsWith(QStringLiteral("数据保存出错。")));
    QVERIFY(said[0].text.contains(QStringLiteral("0000000X")));
    QCOMPARE(rows(QStringLiteral("TranMain")), 1); // no ticket written
    QCOMPARE(rows(QStringLiteral("TranSub")), 0);
    QVERIFY(w.form.adding());
    QCOMPARE(w.form.text(8), QStringLiteral("戊公司"));
}

// A store of an older version, without the column of the editing user: the
// clerk reads in Chinese what is missing.
void tst_ticket_save::missingColumnDescribed() {
    TicketFormSession w(QStringLiteral("op1"));
    storeTicket(oldTicket(QStringLiteral("00000001"), 1));
    testConn().execute(QStringLiteral("alter table TranMain drop column Editor"));
    const QString before = dumpTickets();
    w.find(QStringLiteral("00000001"));
    w.form.clickToolbar(QStringLiteral("edit"));
    w.type(12, QStringLiteral("浙A12345"));
    w.form.clickToolbar(QStringLiteral("save"));
    const QStringList said = w.texts();
    QCOMPARE(said.size(), 1);
    // In Chinese first; the server's own words follow on a line of their own.
    if (TestStore::onServer())
        // (The correction reads the ticket for its history first: the server
        // names the column without its table.)
        QVERIFY2(said[0].startsWith(QStringLiteral("数据保存出错。数据库中缺少数据列“Editor”，"
                                                   "数据库可能不完整或不是本版本的。\n服务器的答复：")),
                 qPrintable(said[0]));
    else
        QCOMPARE(said[0], QStringLiteral("数据保存出错。数据库中缺少数据列“Editor”，数据库文件可能不完整或"
                                         "不是本版本的。（no such column: Editor）"));
    QVERIFY(w.form.editing());
    QCOMPARE(dumpTickets(), before);
}

// A save on a server commits before it waits for the server's disk: a
// server that refuses the wait (the program may not write to its log) has
// still stored the ticket, and the clerk is told so, never to save it twice.
void tst_ticket_save::serverThatRefusesToWaitForItsDisk() {
    if (!TestStore::onServer())
        QSKIP("a server's commit only");
    TicketFormSession w(QStringLiteral("op1"));
    {
        Connection owner(QStringLiteral("superuser"));
        owner.openServer(TestStore::superuserAt(w.home.server().database));
        owner.execute(QStringLiteral(
            "revoke execute on function pg_logical_emit_message(boolean, text, text) from public"));
    }
    testConn().close(); // connects again, as a plant's PC would the next morning
    QCOMPARE(w.home.openStore(), QString());
    for (const QString &site : {QStringLiteral("甲工地"), QStringLiteral("乙工地")}) {
        w.form.clickToolbar(QStringLiteral("add"));
        w.type(9, site);
        w.form.clickToolbar(QStringLiteral("save"));
    }
    QCOMPARE(w.texts(),
             (QStringList{QStringLiteral("送货单 00000001 保存成功!"), QStringLiteral("是否打印送货单？"),
                          QStringLiteral("送货单 00000002 保存成功!"), QStringLiteral("是否打印送货单？")}));
    QCOMPARE(rows(QStringLiteral("TranMain"), QStringLiteral("00000001")), 1);
    QCOMPARE(rows(QStringLiteral("TranMain"), QStringLiteral("00000002")), 1);
}

// Runs with a QCoreApplication, so no display is needed, but nothing used here may create a
// widget. The include below is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ticket_save)
#include "tst_ticket_save.moc"
