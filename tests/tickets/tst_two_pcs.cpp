// Two PCs on one store, each with its own connection: what one of them
// writes from a screen that shows an older state of a ticket, a user or a
// department never undoes what the other wrote meanwhile.
#include "RecordingPresenter.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "masterdata/ListForm.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketHistory.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

const QString number = QStringLiteral("00000001");

void at(int hour, int minute) {
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(hour, minute)));
}

// One program on the case's store: its own connections (login.ini of the
// home names the store), its user (with the rights of admin), and the logic
// of the ticket window and of both list windows. Messages are recorded;
// questions take the queued answers.
struct Program : RecordingPresenter {
    ProgramStore store;
    UserSession user;
    std::unique_ptr<TicketForm> tickets;
    std::unique_ptr<ListForm> users;
    std::unique_ptr<ListForm> departments;

    explicit Program(const QString &userId) {
        const QString failure = store.open();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        user.userId = userId;
        tickets = std::make_unique<TicketForm>(store.data(), user);
        users = std::make_unique<ListForm>(ListDefinition::users(), store, user);
        departments = std::make_unique<ListForm>(ListDefinition::departments(), store, user);
        tickets->setPresenter(presenter());
        users->setPresenter(presenter());
        departments->setPresenter(presenter());
        tickets->load();
    }
    ListForm &list(const QString &record) { return record == QLatin1String("user") ? *users : *departments; }

    // The record shown, as 查询 (a ticket) or a click on its grid row (a
    // user or a department) shows it.
    void show(const QString &record) {
        if (record == QLatin1String("ticket")) {
            tickets->clickToolbar(QStringLiteral("srch"));
            QCOMPARE(tickets->showSearchResult(
                         tickets->store().search(TicketStore::numberColumn(), number, number)),
                     1);
            return;
        }
        ListForm &form = list(record);
        form.load();
        const QString id = record == QLatin1String("user") ? QStringLiteral("u1") : QStringLiteral("D1");
        for (int r = 0; r < form.rows().size(); ++r) {
            if (form.rows()[r].value(1) == id)
                form.chooseRow(r + 1);
        }
        QCOMPARE(form.shownId(), id);
    }
    // 更新, a field typed, 存档.
    void correct(const QString &record, int field, const QString &text) {
        if (record == QLatin1String("ticket")) {
            tickets->clickToolbar(QStringLiteral("edit"));
            tickets->setText(field, text);
            tickets->clickToolbar(QStringLiteral("save"));
            return;
        }
        ListForm &form = list(record);
        form.clickToolbar(QStringLiteral("edit"));
        form.setText(field, text);
        form.clickToolbar(QStringLiteral("save"));
    }
    bool editing(const QString &record) {
        return record == QLatin1String("ticket") ? tickets->editing() : list(record).editing();
    }
    QString text(const QString &record, int field) {
        return record == QLatin1String("ticket") ? tickets->text(field) : list(record).text(field);
    }
};

// The stored fields of the record, in the order of its window's fields
// (a ticket: its 25 boxes); empty when it is not stored.
QStringList stored(const QString &record) {
    if (record == QLatin1String("ticket")) {
        QStringList problems;
        const Ticket t = TicketStore(testConn()).read(number, &problems);
        if (!problems.isEmpty())
            return {};
        QStringList boxes;
        for (int i = 0; i < Ticket::BoxCount; ++i)
            boxes << t.box(i);
        return boxes;
    }
    const ListDefinition &d =
        record == QLatin1String("user") ? ListDefinition::users() : ListDefinition::departments();
    const RecordSet rs =
        testConn().open(QStringLiteral("select * from %1 where %2 = ?").arg(d.table, d.idColumn),
                        {record == QLatin1String("user") ? QStringLiteral("u1") : QStringLiteral("D1")});
    QStringList fields;
    if (rs.recordCount() == 0)
        return fields;
    for (const ListField &f : d.fields)
        fields << rs.value(f.column).toString();
    return fields;
}

// Ticket 00000001 (立方米 8, 车号 浙A10001, saved by clerk at 09:00), user
// u1 (张三 of D1) and departments D1 (生产部, 一楼), D2 (调度室, 二楼); op1
// and op2 have admin's rights.
void storeRecords() {
    at(9, 0);
    storeTicket({.number = number,
                 .date = QStringLiteral("20261215"),
                 .company = QStringLiteral("甲公司"),
                 .created = QStringLiteral("2026-12-15 09:00:00"),
                 .maker = QStringLiteral("clerk"),
                 .bodies = {{{QStringLiteral("lfm"), QStringLiteral("8")},
                             {QStringLiteral("ch"), QStringLiteral("浙A10001")},
                             {QStringLiteral("SBTime"), QStringLiteral("2026-12-15 09:00:00")},
                             {QStringLiteral("SBDate"), QStringLiteral("20261215")},
                             {QStringLiteral("FactId"), QStringLiteral("甲公司")}}}});
    testConn().execute(
        QStringLiteral("insert into DeptInfo (DeptId, DeptName, ParentDept, Remark) values (?, ?, ?, ?)"),
        {QStringLiteral("D1"), QStringLiteral("生产部"), QString(QLatin1String("")), QStringLiteral("一楼")});
    testConn().execute(
        QStringLiteral("insert into DeptInfo (DeptId, DeptName, ParentDept, Remark) values (?, ?, ?, ?)"),
        {QStringLiteral("D2"), QStringLiteral("调度室"), QString(QLatin1String("")), QStringLiteral("二楼")});
    TestHome::current().addUser(QStringLiteral("u1"), QStringLiteral("张三"), QVariant());
    testConn().execute(QStringLiteral("update UserInfo set UserDept = ? where UserId = ?"),
                       {QStringLiteral("D1"), QStringLiteral("u1")});
    for (const QString &user : {QStringLiteral("op1"), QStringLiteral("op2")})
        testConn().execute(
            QStringLiteral("insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName, "
                           "FunSrch, FunAdd, FunEdit, FunDel, FunPrint, FunShow) "
                           "select ?, FunCode, FunName, MModule, MType, MTypeName, FunSrch, FunAdd, "
                           "FunEdit, FunDel, FunPrint, FunShow from UserAcc where UserId = ?"),
            {user, QStringLiteral("admin")});
}

} // namespace

class tst_two_pcs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::setFixed({}); }
    void correctionFromAnOlderScreen_data();
    void correctionFromAnOlderScreen();
    void correctionWhileAnotherIsBeingWritten_data();
    void correctionWhileAnotherIsBeingWritten();
    void deleteFromAnOlderScreen();
};

void tst_two_pcs::correctionFromAnOlderScreen_data() {
    QTest::addColumn<QString>("record"); // "ticket", "user" or "department"
    QTest::addColumn<QString>(
        "meanwhile"); // after both showed it: "other" corrects, "other deletes", "self" corrects
    QTest::addColumn<int>("otherField"); // the field corrected meanwhile
    QTest::addColumn<int>("field");      // the field this PC then corrects
    QTest::addColumn<bool>("written");   // whether this PC's correction is stored

    // Ticket boxes: 7 立方米, 12 车号, 20 操作员. User fields: 1 用户姓名,
    // 2 所属部门. Department fields: 1 部门名称, 3 备注.
    QTest::newRow("ticket, after another PC's correction") << "ticket"
                                                           << "other" << 7 << 7 << false;
    QTest::newRow("ticket, after another PC corrected a different box") << "ticket"
                                                                        << "other" << 7 << 12 << false;
    QTest::newRow("ticket, after it was deleted") << "ticket"
                                                  << "other deletes" << -1 << 12 << false;
    QTest::newRow("ticket, the same PC twice in a row") << "ticket"
                                                        << "self" << 20 << 12 << true;
    QTest::newRow("user, edited on two PCs") << "user"
                                             << "other" << 1 << 2 << false;
    QTest::newRow("user, the same PC twice in a row") << "user"
                                                      << "self" << 1 << 2 << true;
    QTest::newRow("department, edited on two PCs") << "department"
                                                   << "other" << 1 << 3 << false;
    QTest::newRow("department, the same PC twice in a row") << "department"
                                                            << "self" << 1 << 3 << true;
}

void tst_two_pcs::correctionFromAnOlderScreen() {
    QFETCH(QString, record);
    QFETCH(QString, meanwhile);
    QFETCH(int, otherField);
    QFETCH(int, field);
    QFETCH(bool, written);
    TestHome home;
    QCOMPARE(home.openStore(), QString());
    storeRecords();
    const bool ticket = record == QLatin1String("ticket");
    const QString otherText = !ticket           ? QStringLiteral("改名")
                              : otherField == 7 ? QStringLiteral("10")
                                                : QStringLiteral("李四");
    // A user's department is typed as the list entry: its code, a blank and its name.
    const QString typed = record == QLatin1String("user")         ? QStringLiteral("D2 调度室")
                          : record == QLatin1String("department") ? QStringLiteral("三楼")
                          : field == 7                            ? QStringLiteral("9")
                                                                  : QStringLiteral("浙A20002");
    const QString typedStored = record == QLatin1String("user") ? QStringLiteral("D2") : typed;
    Program a(QStringLiteral("op1"));
    Program b(QStringLiteral("op2"));
    a.show(record);
    b.show(record);
    const QStringList shown = stored(record);

    at(10, 15);
    if (meanwhile == QLatin1String("other")) {
        b.correct(record, otherField, otherText);
        QVERIFY2(!b.editing(record), qPrintable(b.texts().join(QLatin1Char('\n'))));
    } else if (meanwhile == QLatin1String("other deletes")) {
        // No window deletes a ticket; another program (or a technician) may.
        Connection other(QStringLiteral("another program"));
        home.connect(other);
        other.execute(QStringLiteral("delete from TranSub where SBNO = ?"), {number});
        other.execute(QStringLiteral("delete from TranMain where SBNO = ?"), {number});
    } else {
        a.correct(record, otherField, otherText);
        QCOMPARE(a.texts().size(), 1); // saved
        QVERIFY(!a.editing(record));
    }
    const QStringList between = stored(record);
    QVERIFY(between != shown);
    a.texts();

    at(10, 20);
    a.correct(record, field, typed);
    if (written) {
        QStringList expected = shown;
        expected[otherField] = otherText;
        expected[field] = typedStored;
        QCOMPARE(stored(record), expected);
        QVERIFY(!a.editing(record));
        const QStringList said = a.texts();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].endsWith(record == QLatin1String("ticket") ? QStringLiteral(" 更新成功!")
                                                                    : QStringLiteral(" 更新成功。")),
                 qPrintable(said[0]));
        return;
    }
    // Nothing of this PC's correction is written: the store holds what the other wrote.
    QCOMPARE(stored(record), between);
    QVERIFY(a.editing(record));
    QCOMPARE(a.text(record, field), typed);
    const QList<MsgBox::Shown> said = a.messages;
    a.messages.clear();
    QCOMPARE(said.size(), 1);
    QCOMPARE(said[0].icon,
             meanwhile == QLatin1String("other deletes") ? MsgBox::Icon::Warning : MsgBox::Icon::Question);
    if (record == QLatin1String("ticket") && meanwhile == QLatin1String("other")) {
        QCOMPARE(
            said[0].text,
            QStringLiteral("送货单 00000001 在本窗口显示之后已被 op2 于 2026-12-15 10:15:00 "
                           "修改，您的修改没有保存，以免覆盖别人的修改。\n"
                           "是否显示数据库中现在的送货单？\n"
                           "选“是”：显示数据库中的送货单，您这次输入的内容不再保留，可点“历史”查看两次修改，"
                           "再点“更新”重新修改。\n"
                           "选“否”：继续编辑，您输入的内容仍在窗口中。"));
    }
    if (record == QLatin1String("user")) {
        QCOMPARE(
            said[0].text,
            QStringLiteral("用户 u1 在本窗口显示之后已被修改（可能是在另一台电脑上），您的修改没有保存，"
                           "以免覆盖别人的修改。\n数据库中现在是：用户姓名“改名”，所属部门“D1 生产部”。\n"
                           "是否显示数据库中现在的内容？\n"
                           "选“是”：显示数据库中的内容，您这次输入的内容不再保留，可再点“更新”重新修改。\n"
                           "选“否”：继续编辑，您输入的内容仍在窗口中。"));
    }
    if (meanwhile == QLatin1String("other deletes")) {
        QCOMPARE(said[0].text, QStringLiteral("送货单 00000001 已不在数据库中，可能已被其他程序删除，"
                                              "您的修改没有保存。您输入的内容仍在窗口中。"));
        QCOMPARE(stored(record), QStringList());
        return;
    }
    // 否 kept the typed text; saved again, the same refusal; 是 shows what is stored.
    QCOMPARE(a.text(record, field), typed);
    a.answers << MsgBox::Answer::Yes;
    if (record == QLatin1String("ticket"))
        a.tickets->clickToolbar(QStringLiteral("save"));
    else
        a.list(record).clickToolbar(QStringLiteral("save"));
    QCOMPARE(a.messages.size(), 1);
    QCOMPARE(a.messages[0].text, said[0].text);
    a.messages.clear();
    QVERIFY(!a.editing(record));
    QCOMPARE(a.text(record, otherField), otherText);
    QCOMPARE(stored(record), between);
    if (record == QLatin1String("ticket")) {
        // Its history holds both: the state this PC showed and the other's correction.
        const QList<TicketHistory::Version> versions = TicketHistory(testConn()).versions(number);
        QCOMPARE(versions.size(), 2);
        QCOMPARE(versions[0].ticket.volume, QStringLiteral("8"));
        QCOMPARE(versions[1].ticket.volume, QStringLiteral("10"));
        QCOMPARE(versions[1].savedBy, QStringLiteral("op2"));
    }
    // Corrected again from what is stored now, the correction is written over it.
    a.correct(record, field, typed);
    QVERIFY2(!a.editing(record), qPrintable(a.texts().join(QLatin1Char('\n'))));
    QStringList expected = between;
    expected[field] = typedStored;
    QCOMPARE(stored(record), expected);
}

void tst_two_pcs::correctionWhileAnotherIsBeingWritten_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("ticket") << "ticket" << 12 << "浙A20002";
    QTest::newRow("department") << "department" << 3 << "三楼";
}

// The other PC's correction is under way (its transaction open) when this
// PC saves: the save waits for it and then finds the record changed. A
// comparison made before the save's own transaction would pass and write
// over the other's correction.
void tst_two_pcs::correctionWhileAnotherIsBeingWritten() {
    QFETCH(QString, record);
    QFETCH(int, field);
    QFETCH(QString, typed);
    TestHome home;
    QCOMPARE(home.openStore(), QString());
    storeRecords();
    Program a(QStringLiteral("op1"));
    a.show(record);
    const bool ticket = record == QLatin1String("ticket");
    if (ticket)
        a.tickets->clickToolbar(QStringLiteral("edit"));
    else
        a.list(record).clickToolbar(QStringLiteral("edit"));
    if (ticket)
        a.tickets->setText(field, typed);
    else
        a.list(record).setText(field, typed);

    std::atomic<int> stage{0};
    std::thread other([&] {
        Connection conn(QStringLiteral("another PC"));
        home.connect(conn);
        conn.beginTransaction();
        if (ticket) {
            conn.execute(QStringLiteral("update TranMain set Editor = ? where SBNO = ?"),
                         {QStringLiteral("op2"), number});
            conn.execute(QStringLiteral("update TranSub set lfm = ?, SBTime = ? where SBNO = ?"),
                         {QStringLiteral("10"), QStringLiteral("2026-12-15 10:15:00"), number});
        } else {
            conn.execute(QStringLiteral("update DeptInfo set DeptName = ? where DeptId = ?"),
                         {QStringLiteral("改名"), QStringLiteral("D1")});
        }
        stage = 1;
        // Committed once this PC's save waits for it.
        TestStore::untilAnotherWaits(conn);
        conn.commit();
        stage = 2;
    });
    while (stage == 0)
        std::this_thread::yield();
    if (ticket)
        a.tickets->clickToolbar(QStringLiteral("save"));
    else
        a.list(record).clickToolbar(QStringLiteral("save"));
    other.join();
    QCOMPARE(stage.load(), 2);
    const QStringList now = stored(record);
    QCOMPARE(now.value(ticket ? 7 : 1), ticket ? QStringLiteral("10") : QStringLiteral("改名"));
    QVERIFY(now.value(field) != typed);
    QVERIFY(a.editing(record));
    const QStringList said = a.texts();
    QCOMPARE(said.size(), 1);
    if (ticket)
        QVERIFY2(said[0].contains(QStringLiteral("已被 op2 于 2026-12-15 10:15:00 修改")),
                 qPrintable(said[0]));
}

// A record shown, changed on another PC, then deleted here: not what the
// user chose to delete, so it stays, shown as it is now.
void tst_two_pcs::deleteFromAnOlderScreen() {
    TestHome home;
    QCOMPARE(home.openStore(), QString());
    storeRecords();
    Program a(QStringLiteral("op1"));
    Program b(QStringLiteral("op2"));
    a.show(QStringLiteral("department"));
    b.show(QStringLiteral("department"));
    b.correct(QStringLiteral("department"), 1, QStringLiteral("改名"));
    a.answers << MsgBox::Answer::Yes; // 确定删除部门 D1 吗？
    a.departments->clickToolbar(QStringLiteral("del"));
    QCOMPARE(
        a.texts(),
        (QStringList{QStringLiteral("确定删除部门 D1 吗？"),
                     QStringLiteral("部门 D1 在本窗口显示之后已被修改（可能是在另一台电脑上），没有删除。\n"
                                    "数据库中现在是：部门名称“改名”，所属部门“”，备注“一楼”。\n"
                                    "窗口现在显示数据库中的内容，如仍要删除，请再点“删除”。")}));
    QCOMPARE(stored(QStringLiteral("department")).value(1), QStringLiteral("改名"));
    QCOMPARE(a.departments->text(1), QStringLiteral("改名"));
    QCOMPARE(a.departments->mode(), RecordMode::Browsing);
    // Deleted again, as it is shown now, it goes.
    a.answers << MsgBox::Answer::Yes;
    a.departments->clickToolbar(QStringLiteral("del"));
    QCOMPARE(a.texts().value(1), QStringLiteral("部门编号 D1 删除成功。"));
    QCOMPARE(stored(QStringLiteral("department")), QStringList());
}

QTEST_GUILESS_MAIN(tst_two_pcs)
#include "tst_two_pcs.moc"
