/*
 * Drives the list logic behind the user and department windows without widgets: toolbar keys and
 * field indexes go in, and the recorded messages, grid rows and stored rows are compared
 * afterwards. Each case builds its own ListWindowCore, which opens a fresh store, logs in admin
 * and creates the form. Rows that a case wants in the first list are stored through testConn()
 * before load(); changes made there after load() play the part of another program. An answer to a
 * question has to be queued before the click that asks it. texts() hands over the messages and
 * forgets them, while messages keeps them until cleared.
 */
#include "RecordingPresenter.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/ProductSettings.h"
#include "masterdata/ListForm.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// QTest keeps the cells of its data tables in QVariants, so the pointer type has to be known to
// the meta-type system before the first addColumn(). Cases later compare such a pointer with
// &ListDefinition::users(), which works because the definition is passed by address and not
// copied.
Q_DECLARE_METATYPE(const ListDefinition *)

namespace {

// A list window without its widgets, in a fresh home with an open store,
// logged in as admin (every right). Questions take the queued answers (as
// a box closed without a choice when none is queued).
struct ListWindowCore : RecordingPresenter {
    // Stands before the form because members are destroyed in reverse order: the form goes first,
    // while the home it works in still exists.
    TestHome home;
    std::unique_ptr<ListForm> form;

    // Does not call load(): a case first stores its rows or takes a right away, and then loads. A
    // store that does not open ends the whole program through qFatal(), since no case could say
    // anything without one.
    explicit ListWindowCore(const ListDefinition &definition) {
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        // setRight() takes its user from this same session, so admin is the one whose rights a
        // case lowers.
        testUser().userId = QStringLiteral("admin");
        form = std::make_unique<ListForm>(definition, testStore(), testUser());
        form->setPresenter(presenter());
    }
    const ListDefinition &definition() const { return form->definition(); }

    // Adds a record through the toolbar: txt(0), txt(1), cmb(0), txt(2)...
    void add(const QStringList &fieldTexts) {
        // The texts go to the fields by position, so {id, name} sets neither a department nor a
        // remark. The save may be refused; the caller finds out from texts() and from whether the
        // form is still adding.
        form->clickToolbar(QStringLiteral("add"));
        for (int i = 0; i < fieldTexts.size(); ++i)
            form->setText(i, fieldTexts[i]);
        form->clickToolbar(QStringLiteral("save"));
    }
    // The stored row of an id: its columns of the fields, "<null>" for null; empty when there is none.
    QStringList stored(const QString &id) const {
        // Table and column names cannot be bound as parameters, so they come from the definition.
        // The id is bound, and so an id such as O'Neil"1 or 50%_x is compared character by
        // character.
        const RecordSet rs = testConn().open(
            QStringLiteral("select * from %1 where %2 = ?").arg(definition().table, definition().idColumn),
            {id});
        QStringList row;
        if (rs.recordCount() == 0)
            return row;
        // The order is that of the definition's fields: index 0 is the id, 1 the name, 2 the
        // department code. The marker keeps a null apart from an empty text, which a plain
        // toString() would make equal.
        for (const ListField &f : definition().fields)
            row << (rs.value(f.column).isNull() ? QStringLiteral("<null>") : rs.value(f.column).toString());
        return row;
    }
    // Counts the whole table, not the rows shown. A fresh home already holds the user admin, so
    // cases on users compare with a count taken beforehand or allow for that one row.
    int count() const {
        return testConn()
            .open(QStringLiteral("select count(*) as n from %1").arg(definition().table))
            .value(QStringLiteral("n"))
            .toInt();
    }
    // The row index of an id in the grid; 0 when it is not shown.
    int gridRow(const QString &id) const {
        // Column 0 holds the running number and column 1 the id. chooseRow() counts rows from 1,
        // so an id found at rows()[2] gives 3, and 0 is free to mean "not shown".
        for (int r = 0; r < form->rows().size(); ++r) {
            if (form->rows()[r].value(1) == id)
                return r + 1;
        }
        return 0;
    }
};

// Has to be called before the other addColumn() calls: the data rows stream the definition first,
// and QTest fills the columns in the order they were added.
void addSpecColumn() {
    QTest::addColumn<const ListDefinition *>("definition");
}

// Writes past the form, so the row reaches the grid and the department list only with a load or
// refill that follows.
void storeDept(const QString &id, const QString &name, const QVariant &parent = QString()) {
    testConn().execute(QStringLiteral("insert into DeptInfo (DeptId, DeptName, ParentDept, Remark) "
                                      "values (?, ?, ?, ?)"),
                       {id, name, parent, QString()});
}

// An update, not an insert: without a row for this user and function nothing changes, and the case
// would run on with the old right. The column name is put into the statement as text, so it has to
// be a literal from a case.
void setRight(const QString &funCode, const QString &column, const QString &flag) {
    testConn().execute(
        QStringLiteral("update UserAcc set %1 = ? where UserId = ? and FunCode = ?").arg(column),
        {flag, testUser().userId, funCode});
}

// A text of 300 characters, Chinese and Latin.
QString longText() {
    // Each round adds four characters, so 75 rounds give exactly 300. With another piece whose
    // length does not divide 300, left() would cut the surplus.
    QString t;
    while (t.size() < 300)
        t += QStringLiteral("长编号x");
    return t.left(300);
}

} // namespace

// QTest pairs a slot with the slot of the same name ending in _data and runs it once for each row
// that one adds. Since a case starts with a fresh ListWindowCore, no case may count on rows left
// by another.
class tst_list_form : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedAsTyped_data();
    void storedAsTyped();
    void blankIdsAreRefused_data();
    void blankIdsAreRefused();
    void departmentCodeOfTheCombo_data();
    void departmentCodeOfTheCombo();
    void parentNeedsNoCheck();
    void secondProgramAddsTheSameId();
    void recordGoneBeforeItsEditIsSaved();
    void recordGoneBeforeItsDelete();
    void storeBecameReadOnly();
    void windowWithoutTheRightToSearch();
    void searchRanges_data();
    void searchRanges();
    void searchTakesFixedColumnsOnly();
    void correctionGoesToTheRecordShown_data();
    void correctionGoesToTheRecordShown();
    void closingWithTypedWork_data();
    void closingWithTypedWork();
    void formWorksOnTheStoreAndUserItIsGiven();
};

void tst_list_form::storedAsTyped_data() {
    addSpecColumn();
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    const QList<std::pair<const char *, const ListDefinition *>> specs{
        {"user", &ListDefinition::users()}, {"dept", &ListDefinition::departments()}};
    // Both definitions run through the same six texts, which gives twelve rows.
    for (const auto &[which, definition] : specs) {
        auto row = [&](const char *what, const QString &id, const QString &name) {
            QTest::addRow("%s: %s", which, what) << definition << id << name;
        };
        // The outer blanks have to survive: "  a1  " is stored, reported and found again with
        // them. An id is refused for blanks only when it has nothing else, as blankIdsAreRefused()
        // shows.
        row("surrounding blanks", QStringLiteral("  a1  "), QStringLiteral(" 名字 "));
        // The quotes would end a text literal, and the next row's % and _ would match other ids,
        // if the statements were put together from the typed text or compared with "like".
        row("quotes", QStringLiteral("O'Neil\"1"), QStringLiteral("'; drop table UserInfo; --"));
        row("wildcards", QStringLiteral("50%_x"), QStringLiteral("%_%"));
        row("Chinese", QStringLiteral("总部一"), QStringLiteral("混凝土搅拌站"));
        row("300 characters", longText(), longText());
        row("tab inside", QStringLiteral("t\t1"), QStringLiteral("甲\t乙"));
    }
}

void tst_list_form::storedAsTyped() {
    QFETCH(const ListDefinition *, definition);
    QFETCH(QString, id);
    QFETCH(QString, name);
    ListWindowCore w(*definition);
    w.form->load();
    QVERIFY(w.texts().isEmpty());
    const int before = w.count();

    QStringList fields{id, name, QString()};
    // Four fields means the department list, whose last field is the remark; the user list ends
    // with the department.
    if (w.form->fieldCount() == 4)
        fields << QStringLiteral("备注 ") + name;
    w.add(fields);
    // Because texts() empties the record, this list holds what the add said and nothing older. The
    // comparisons below rely on the same.
    QCOMPARE(w.texts(), QStringList{w.definition().messages.added.with(id)});
    QCOMPARE(w.count(), before + 1);
    QStringList expected = fields;
    expected[2] = QString(); // the code of an empty entry
    QCOMPARE(w.stored(id), expected);
    const int row = w.gridRow(id);
    QVERIFY(row > 0);
    // mid(1, 2) skips the running number and takes id and name, so the grid must show both as
    // typed, blanks included.
    QCOMPARE(w.form->rows()[row - 1].mid(1, 2), (QStringList{id, name}));

    // Changed through 更新, found again by the same id.
    w.form->chooseRow(row);
    w.form->clickToolbar(QStringLiteral("edit"));
    w.form->setText(1, name + QStringLiteral("二"));
    w.form->clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.texts(), QStringList{w.definition().messages.updated.with(id)});
    QCOMPARE(w.stored(id).value(1), name + QStringLiteral("二"));

    // A second add of the same id is refused; the typed values stay.
    w.add({id, QStringLiteral("另一个")});
    // The form is browsing here, after the saved edit. In the window's toolbar "add" is disabled
    // in that mode, but clickToolbar() on the form starts the add all the same, which the refusal
    // and adding() below confirm.
    QCOMPARE(w.texts(), QStringList{w.definition().messages.exists.with(id)});
    QVERIFY(w.form->adding());
    QCOMPARE(w.form->text(1), QStringLiteral("另一个"));
    QCOMPARE(w.count(), before + 1);
}

void tst_list_form::blankIdsAreRefused_data() {
    addSpecColumn();
    QTest::addColumn<QString>("id");
    for (const auto &[which, definition] :
         {std::pair{"user", &ListDefinition::users()}, std::pair{"dept", &ListDefinition::departments()}}) {
        QTest::addRow("%s: empty", which) << definition << QString();
        QTest::addRow("%s: blanks", which) << definition << QStringLiteral("   ");
        QTest::addRow("%s: tab", which) << definition << QStringLiteral(" \t ");
        // U+3000 is the full-width blank that Chinese input methods type. A check for ASCII blanks
        // alone would take it for an id.
        QTest::addRow("%s: ideographic blank", which) << definition << QStringLiteral("\u3000");
    }
}

void tst_list_form::blankIdsAreRefused() {
    QFETCH(const ListDefinition *, definition);
    QFETCH(QString, id);
    ListWindowCore w(*definition);
    w.form->load();
    const int before = w.count();
    w.add({id, QStringLiteral("名字")});
    QCOMPARE(w.texts(), QStringList{definition->messages.emptyId});
    QCOMPARE(w.count(), before);
    QVERIFY(w.form->adding());
    // The refused id stays in the field exactly as typed, for example as three blanks, and is not
    // trimmed or cleared.
    QCOMPARE(w.form->text(0), id);
    QCOMPARE(w.form->text(1), QStringLiteral("名字"));
}

// The code is the part of the entry before its first blank: "D01 总部" gives "D01", and "D09" has no
// blank and is taken whole. In " D01 总部" the first blank stands at position 0, so nothing is left
// of it and the code is empty.
void tst_list_form::departmentCodeOfTheCombo_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("code");
    QTest::newRow("picked from the list") << QStringLiteral("D01 总部") << QStringLiteral("D01");
    QTest::newRow("typed without a blank") << QStringLiteral("D09") << QStringLiteral("D09");
    // This is how an entry looks when both code and name are empty: code, one blank, name.
    QTest::newRow("a record without a code") << QStringLiteral(" ") << QString();
    QTest::newRow("leading blank") << QStringLiteral(" D01 总部") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_list_form::departmentCodeOfTheCombo() {
    QFETCH(QString, entry);
    QFETCH(QString, code);
    ListWindowCore w(ListDefinition::users());
    storeDept(QStringLiteral("D01"), QStringLiteral("总部"));
    w.form->load();
    // The list is filled by load(), which is why D01 is stored before it. D09, which one row
    // types, is not among the departments and is saved nevertheless.
    QCOMPARE(w.form->comboItems(), QStringList{QStringLiteral("D01 总部")});
    w.add({QStringLiteral("u1"), QStringLiteral("张三"), entry});
    QCOMPARE(w.stored(QStringLiteral("u1")),
             (QStringList{QStringLiteral("u1"), QStringLiteral("张三"), code}));
    const RecordSet pwd = testConn().open(QStringLiteral("select UserPwd from UserInfo where UserId = ?"),
                                          {QStringLiteral("u1")});
    QVERIFY(pwd.value(QStringLiteral("UserPwd")).isNull()); // no password until one is set
}

void tst_list_form::parentNeedsNoCheck() {
    ListWindowCore w(ListDefinition::departments());
    w.form->load();
    // D1 names itself as its parent and D2 names D404, which does not exist. Both are saved; the
    // parent is a text and not a checked reference.
    w.add({QStringLiteral("D1"), QStringLiteral("自己"), QStringLiteral("D1")});
    w.add({QStringLiteral("D2"), QStringLiteral("孤儿"), QStringLiteral("D404")});
    QCOMPARE(w.texts(),
             (QStringList{QStringLiteral("部门 D1 保存成功！"), QStringLiteral("部门 D2 保存成功！")}));
    // The fourth column is the parent's code, a blank and the parent's name. D1 finds its own
    // name, while for D404 there is none, so the cell ends with the blank.
    QCOMPARE(w.form->rows(),
             (QList<QStringList>{{"1", "D1", "自己", "D1 自己", ""}, {"2", "D2", "孤儿", "D404 ", ""}}));
    // The department list of the window follows its own saves.
    QCOMPARE(w.form->comboItems(), (QStringList{QStringLiteral("D1 自己"), QStringLiteral("D2 孤儿")}));
}

void tst_list_form::secondProgramAddsTheSameId() {
    ListWindowCore w(ListDefinition::departments());
    w.form->load();
    // Another program is writing the same id; this save waits for it, then finds the id taken.
    std::atomic<int> stage{0};
    // The thread uses w and stage by reference, so it must be joined before they go. No QVERIFY or
    // QCOMPARE may stand between here and join(): a failing one returns, and destroying a thread
    // that is still joinable terminates the program.
    std::thread other([&] {
        {
            Connection conn(QStringLiteral("other program"));
            w.home.connect(conn);
            conn.beginTransaction();
            conn.execute(QStringLiteral("insert into DeptInfo (DeptId, DeptName) values (?, ?)"),
                         {QStringLiteral("D7"), QStringLiteral("别人的")});
            // Set only after the insert, so the main thread starts its save when D7 is already
            // written but not yet committed.
            stage = 1;
            // Keeps the transaction open while the other side begins to save. Without the pause
            // the commit could come first, and the case would only repeat the plain check for a
            // taken id.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            conn.commit();
        }
        stage = 2;
    });
    while (stage == 0)
        std::this_thread::yield();
    w.add({QStringLiteral("D7"), QStringLiteral("我的")});
    other.join();
    // The wait must end in the ordinary "already exists" message, not in a database error, with
    // the typed values still open for a new id.
    QCOMPARE(w.texts(), QStringList{QStringLiteral("部门 D7 已存在。")});
    QVERIFY(w.form->adding());
    QCOMPARE(w.stored(QStringLiteral("D7")).value(1), QStringLiteral("别人的"));
}

void tst_list_form::recordGoneBeforeItsEditIsSaved() {
    ListWindowCore w(ListDefinition::users());
    w.home.addUser(QStringLiteral("u1"), QStringLiteral("张三"), QVariant());
    w.form->load();
    w.form->chooseRow(w.gridRow(QStringLiteral("u1")));
    w.form->clickToolbar(QStringLiteral("edit"));
    w.form->setText(1, QStringLiteral("李四"));
    // Deleted behind the form's back, after the row was chosen and its edit begun, so the form
    // learns of it only from the save.
    testConn().execute(QStringLiteral("delete from UserInfo where UserId = ?"), {QStringLiteral("u1")});
    w.form->clickToolbar(QStringLiteral("save"));
    // Read from messages and not through texts(), because icon and title are compared too. A
    // failed save says two things: the cause under the product's title without an icon, then the
    // general sentence.
    QCOMPARE(w.messages.size(), 2);
    QCOMPARE(w.messages[0].text, QStringLiteral("用户 u1 已不在数据库中，可能已被其他程序删除。"));
    QCOMPARE(w.messages[0].icon, MsgBox::Icon::None);
    QCOMPARE(w.messages[0].title, ProductSettings::title());
    QCOMPARE(w.messages[1].text, QStringLiteral("数据保存出错。"));
    QVERIFY(w.form->editing());
    QCOMPARE(w.form->text(1), QStringLiteral("李四"));
    // The one user left is admin. A save that inserted the missing row again would make it two.
    QCOMPARE(w.count(), 1); // nothing written back
}

void tst_list_form::recordGoneBeforeItsDelete() {
    ListWindowCore w(ListDefinition::departments());
    storeDept(QStringLiteral("D1"), QStringLiteral("一"));
    storeDept(QStringLiteral("D2"), QStringLiteral("二"));
    w.form->load();
    w.form->chooseRow(1);
    testConn().execute(QStringLiteral("delete from DeptInfo where DeptId = ?"), {QStringLiteral("D1")});
    // The question is asked inside clickToolbar(), so its answer has to be waiting already; with
    // none queued it would count as closed without a choice.
    w.answers << MsgBox::Answer::Yes;
    w.form->clickToolbar(QStringLiteral("del"));
    QCOMPARE(w.texts(),
             (QStringList{QStringLiteral("确定删除部门 D1 吗？"), QStringLiteral("部门编号 D1 删除成功。")}));
    // A record that is already gone counts as deleted. The list is filled again, so D2 moves up
    // and gets the running number 1.
    QCOMPARE(w.form->rows(), (QList<QStringList>{{"1", "D2", "二", " ", ""}}));
    QCOMPARE(w.form->comboItems(), QStringList{QStringLiteral("D2 二")});
}

void tst_list_form::storeBecameReadOnly() {
    if (TestStore::onServer())
        QSKIP("SQLite's read-only switch");
    ListWindowCore w(ListDefinition::departments());
    storeDept(QStringLiteral("D1"), QStringLiteral("一"));
    w.form->load();
    // From here on SQLite refuses writes on this connection but still reads, so the form can go on
    // showing its list while its saves and deletes fail.
    testConn().execute(QStringLiteral("pragma query_only = 1"));

    w.add({QStringLiteral("D2"), QStringLiteral("二")});
    QCOMPARE(w.messages.size(), 2);
    QCOMPARE(w.messages[0].icon, MsgBox::Icon::None);
    QCOMPARE(w.messages[0].title, ProductSettings::title());
    QVERIFY2(w.messages[0].text.contains(QStringLiteral("只读")), qPrintable(w.messages[0].text));
    QCOMPARE(w.messages[1].text, QStringLiteral("数据保存出错。"));
    QCOMPARE(w.messages[1].icon, MsgBox::Icon::Warning);
    // Reading messages directly leaves them in place. Cleared here, the delete's question and
    // failure get the indexes 0 and 1.
    w.messages.clear();
    QVERIFY(w.form->adding());
    QCOMPARE(w.form->text(0), QStringLiteral("D2"));

    // Choosing a row ends the failed add and drops its input, so the delete below acts on D1.
    w.form->chooseRow(1);
    w.answers << MsgBox::Answer::Yes;
    w.form->clickToolbar(QStringLiteral("del"));
    QCOMPARE(w.messages.size(), 2);
    // A failed delete gives its cause in one message, as a warning under the window's own title,
    // unlike the two messages of a failed save.
    QVERIFY(w.messages[1].text.contains(QStringLiteral("只读")));
    QCOMPARE(w.messages[1].icon, MsgBox::Icon::Warning);
    QCOMPARE(w.messages[1].title, QStringLiteral("部门设置"));
    QCOMPARE(w.form->text(0), QStringLiteral("D1")); // still shown, still browsing
    QVERIFY(w.form->isEnabled(QStringLiteral("del")));
    testConn().execute(QStringLiteral("pragma query_only = 0"));
    QCOMPARE(w.count(), 1);
}

void tst_list_form::windowWithoutTheRightToSearch() {
    ListWindowCore w(ListDefinition::departments());
    storeDept(QStringLiteral("D1"), QStringLiteral("一"));
    // Before load(), because load() itself tests the right and shows the refusal.
    setRight(QStringLiteral("sys03"), QStringLiteral("FunSrch"), QStringLiteral("0"));
    w.form->load();
    QCOMPARE(w.texts(), QStringList{QStringLiteral("您无权限操作！")});
    QVERIFY(!w.form->hasList());
    QVERIFY(w.form->rows().isEmpty());
    QCOMPARE(w.form->comboItems(), QStringList{QStringLiteral("D1 一")}); // filled before the right is tested

    // Adding is allowed; the grid stays empty after the save.
    w.add({QStringLiteral("D2"), QStringLiteral("二")});
    QCOMPARE(w.texts(), QStringList{QStringLiteral("部门 D2 保存成功！")});
    QVERIFY(w.form->rows().isEmpty());
    QCOMPARE(w.count(), 2);
}

void tst_list_form::searchRanges_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("found");
    const QString id = QStringLiteral("DeptId"), name = QStringLiteral("DeptName");
    // As texts "1" < "10" < "2", so 10 lies inside the range, which a comparison as numbers would
    // not allow.
    QTest::newRow("ranges compare as text") << id << "1"
                                            << "2" << QStringList{"1", "10", "2"};
    QTest::newRow("start after end") << id << "2"
                                     << "1" << QStringList{};
    QTest::newRow("both ends included") << id << "10"
                                        << "10" << QStringList{"10"};
    QTest::newRow("empty texts find empty names") << name << ""
                                                  << "" << QStringList{"3"};
    QTest::newRow("percent is a character") << name << "%"
                                            << "%" << QStringList{"4"};
    // By code point 乙 (U+4E59) comes before 甲 (U+7532), and 一 (U+4E00) before both, so the range
    // holds the departments 10 and 2. They are listed by id, where "10" sorts before "2".
    QTest::newRow("by name, ordered by id") << name << "乙"
                                            << "甲" << QStringList{"10", "2"};
}

void tst_list_form::searchRanges() {
    QFETCH(QString, column);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, found);
    ListWindowCore w(ListDefinition::departments());
    storeDept(QStringLiteral("2"), QStringLiteral("甲"));
    storeDept(QStringLiteral("10"), QStringLiteral("乙"));
    storeDept(QStringLiteral("1"), QStringLiteral("一"));
    // An empty text, not a null one: a plain QString() would be null, and a null name does not
    // match any range in SQL.
    storeDept(QStringLiteral("3"), QString(QLatin1String("")));
    storeDept(QStringLiteral("4"), QStringLiteral("%"));
    w.form->load();
    QCOMPARE(w.form->rows().size(), 5);
    // runSearch() gives the number of records found, and showList() is called before the found
    // rows are read. When nothing is found the case stops without it and expects the five old
    // rows.
    QCOMPARE(w.form->runSearch(column, from, to), found.size());
    if (found.isEmpty()) {
        QCOMPARE(w.form->rows().size(), 5); // the list stays
        return;
    }
    w.form->showList();
    QStringList shown;
    for (const QStringList &row : w.form->rows())
        shown << row[1];
    QCOMPARE(shown, found);
}

void tst_list_form::searchTakesFixedColumnsOnly() {
    ListWindowCore w(ListDefinition::users());
    w.form->load();
    // UserPwd is a real column of the table, so a query on it could well run. The form has to
    // refuse it because it is not one of the columns offered for a search.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             w.form->runSearch(QStringLiteral("UserPwd"), QString(), QStringLiteral("z")));
    // A text sorts after its own beginning, so "系统管理员" lies above "系"; it equals the upper end,
    // which is included. That finds admin alone.
    QCOMPARE(
        w.form->runSearch(QStringLiteral("UserName"), QStringLiteral("系"), QStringLiteral("系统管理员")), 1);
}

// The list logic reads and writes the store it was handed and checks the
// rights of the user it was handed: a form on a second store changes only
// that store, and two forms side by side each act for their own user.
void tst_list_form::formWorksOnTheStoreAndUserItIsGiven() {
    ListWindowCore w(ListDefinition::departments());
    storeDept(QStringLiteral("D1"), QStringLiteral("一"));
    // Declared before the form that uses it, so that form is destroyed first and the second store
    // outlives it.
    ProgramStore other;
    w.home.openAnotherStore(other.data());
    other.data().execute(QStringLiteral("insert into DeptInfo (DeptId, DeptName) values ('E1', '别处')"));
    const UserSession admin{QStringLiteral("admin")};
    QStringList said;
    ListForm there(ListDefinition::departments(), other, admin);
    there.setPresenter([&said](const MsgBox::Shown &m) {
        said << m.text;
        return MsgBox::Answer::Ok;
    });
    there.load();
    QCOMPARE(there.comboItems(), QStringList{QStringLiteral("E1 别处")});
    QCOMPARE(there.rows().size(), 1);
    QCOMPARE(there.rows()[0].value(1), QStringLiteral("E1"));
    there.clickToolbar(QStringLiteral("add"));
    there.setText(0, QStringLiteral("E2"));
    there.setText(1, QStringLiteral("二处"));
    there.clickToolbar(QStringLiteral("save"));
    QCOMPARE(said, QStringList{QStringLiteral("部门 E2 保存成功！")});
    QCOMPARE(other.data()
                 .open(QStringLiteral("select * from DeptInfo where DeptId = ?"), {QStringLiteral("E2")})
                 .recordCount(),
             1);
    QVERIFY(w.stored(QStringLiteral("E2")).isEmpty()); // the case's own store is untouched
    QCOMPARE(w.count(), 1);

    // The case's store, a user without any right beside admin.
    const UserSession nobody{QStringLiteral("nobody")};
    ListForm refused(ListDefinition::departments(), w.home.store, nobody);
    // Both presenters write into the same list, so it is emptied before the second form speaks.
    said.clear();
    refused.setPresenter([&said](const MsgBox::Shown &m) {
        said << m.text;
        return MsgBox::Answer::Ok;
    });
    refused.load();
    QCOMPARE(said, QStringList{QStringLiteral("您无权限操作！")});
    QVERIFY(!refused.hasList());
    w.form->load();
    QVERIFY(w.form->hasList()); // admin's form, on the same store
    QCOMPARE(w.form->rows().size(), 1);
}

// Runs the cases under a QCoreApplication, so nothing reached from them may create a widget.
QTEST_GUILESS_MAIN(tst_list_form)
#include "tst_list_form.moc"

void tst_list_form::correctionGoesToTheRecordShown_data() {
    addSpecColumn();
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("other");
    QTest::newRow("user: another user's id") << &ListDefinition::users() << "u1"
                                             << "u2";
    QTest::newRow("user: the administrator's id") << &ListDefinition::users() << "u1"
                                                  << "admin";
    QTest::newRow("dept: another department's id") << &ListDefinition::departments() << "D02"
                                                   << "D01";
}

void tst_list_form::correctionGoesToTheRecordShown() {
    QFETCH(const ListDefinition *, definition);
    QFETCH(QString, shown);
    QFETCH(QString, other);
    ListWindowCore w(*definition);
    // The definitions are told apart by address. The user admin is not added here because a fresh
    // home has it already.
    if (definition == &ListDefinition::users()) {
        w.home.addUser(QStringLiteral("u1"), QStringLiteral("张三"), QVariant());
        w.home.addUser(QStringLiteral("u2"), QStringLiteral("李四"), QVariant());
    } else {
        storeDept(QStringLiteral("D01"), QStringLiteral("总部"));
        storeDept(QStringLiteral("D02"), QStringLiteral("一分厂"), QStringLiteral("D01"));
    }
    const QStringList otherBefore = w.stored(other);
    // Without this check a missing row would compare equal to a missing row below, and the case
    // would prove nothing.
    QVERIFY(!otherBefore.isEmpty());
    w.form->load();
    w.form->chooseRow(w.gridRow(shown));
    // Browsing: every field is locked.
    w.form->setText(1, QStringLiteral("浏览时改的"));
    QCOMPARE(w.form->text(1), w.stored(shown).value(1));

    w.form->clickToolbar(QStringLiteral("edit"));
    w.form->setText(0, other); // the id of a record is never changed
    QCOMPARE(w.form->text(0), shown);
    w.form->setText(1, QStringLiteral("改过的名字"));
    w.form->clickToolbar(QStringLiteral("save"));
    QCOMPARE(w.texts(), QStringList{definition->messages.updated.with(shown)});
    QCOMPARE(w.stored(shown).value(1), QStringLiteral("改过的名字"));
    // The typed id must not redirect the update: the name goes to the record shown, and the other
    // record keeps all its columns.
    QCOMPARE(w.stored(other), otherBefore);
    QCOMPARE(w.form->text(0), shown);
}

void tst_list_form::closingWithTypedWork_data() {
    addSpecColumn();
    QTest::addColumn<QString>("mode"); // "add", "edit" or "" (browsing)
    QTest::addColumn<QString>("id");   // typed while adding
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("storedName"); // of the id afterwards; "-" for no row
    QTest::addColumn<bool>("savedMessage");
    // The answers travel through the table as int, a type QVariant knows, and are cast back in the
    // case.
    const auto yes = static_cast<int>(MsgBox::Answer::Yes);
    const auto no = static_cast<int>(MsgBox::Answer::No);
    const auto cancel = static_cast<int>(MsgBox::Answer::Cancel);
    const QList<std::pair<const char *, const ListDefinition *>> specs{
        {"user", &ListDefinition::users()}, {"dept", &ListDefinition::departments()}};
    for (const auto &[which, d] : specs) {
        auto row = [&](const char *what) -> QTestData & {
            return QTest::addRow("%s: %s", which, what) << d;
        };
        // An answer is given here too, although no question is expected; the case fails if one is
        // asked. The id E1 then serves only to look up the stored name.
        row("browsing, nothing typed") << ""
                                       << "E1" << yes << true << "原名" << false;
        row("adding, 取消") << "add"
                            << "N1" << cancel << false << "-" << false;
        row("adding, 否") << "add"
                          << "N1" << no << true << "-" << false;
        row("adding, 是") << "add"
                          << "N1" << yes << true << "新名" << true;
        // The save that the answer asks for is refused because E1 exists, so the window must not
        // close: the input would be lost without having been stored.
        row("adding, 是, the id is taken") << "add"
                                           << "E1" << yes << false << "原名" << false;
        row("editing, 取消") << "edit"
                             << "E1" << cancel << false << "原名" << false;
        row("editing, 否") << "edit"
                           << "E1" << no << true << "原名" << false;
        row("editing, 是") << "edit"
                           << "E1" << yes << true << "新名" << true;
    }
}

void tst_list_form::closingWithTypedWork() {
    QFETCH(const ListDefinition *, definition);
    QFETCH(QString, mode);
    QFETCH(QString, id);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QString, storedName);
    QFETCH(bool, savedMessage);
    ListWindowCore w(*definition);
    if (definition == &ListDefinition::users())
        w.home.addUser(QStringLiteral("E1"), QStringLiteral("原名"), QVariant());
    else
        storeDept(QStringLiteral("E1"), QStringLiteral("原名"));
    w.form->load();
    // All modes start from browsing E1. Adding then takes a "giveup" first, which clears the
    // chosen record, while editing goes on from it.
    w.form->chooseRow(w.gridRow(QStringLiteral("E1")));
    if (mode == QLatin1String("add")) {
        w.form->clickToolbar(QStringLiteral("giveup"));
        w.form->clickToolbar(QStringLiteral("add"));
        w.form->setText(0, id);
    } else if (mode == QLatin1String("edit")) {
        w.form->clickToolbar(QStringLiteral("edit"));
    }
    // While browsing the field is locked and this text is ignored, so there is nothing to save and
    // no question to ask.
    w.form->setText(1, QStringLiteral("新名"));
    const QStringList typed = [&] {
        QStringList t;
        for (int i = 0; i < w.form->fieldCount(); ++i)
            t << w.form->text(i);
        return t;
    }();
    // Queued before queryClose(), which asks the question and, on Yes, also saves before it
    // returns whether the window may close.
    w.answers << static_cast<MsgBox::Answer>(answer);

    QCOMPARE(w.form->queryClose(), closes);
    if (mode.isEmpty()) {
        QVERIFY(w.messages.isEmpty());
    } else {
        QVERIFY(!w.messages.isEmpty());
        const MsgBox::Shown &question = w.messages[0];
        QCOMPARE(question.text, QStringLiteral("是否保存修改？"));
        QCOMPARE(question.title, definition->caption);
        QCOMPARE(question.icon, MsgBox::Icon::Question);
        QCOMPARE(question.buttons, MsgBox::Buttons::YesNoCancel);
        const QString saved = mode == QLatin1String("add") ? definition->messages.added.with(id)
                                                           : definition->messages.updated.with(id);
        // The size is tested first so that index 1 is read only when it exists. With a taken id
        // there is a second message, but it is the refusal, and the comparison gives false.
        QCOMPARE(w.messages.size() > 1 && w.messages[1].text == saved, savedMessage);
    }
    if (storedName == QLatin1String("-"))
        QVERIFY(w.stored(id).isEmpty());
    else
        QCOMPARE(w.stored(id).value(1), storedName);
    if (!closes) {
        // The window stays as it was, with what was typed.
        QCOMPARE(w.form->adding(), mode == QLatin1String("add"));
        QCOMPARE(w.form->editing(), mode == QLatin1String("edit"));
        for (int i = 0; i < w.form->fieldCount(); ++i)
            QCOMPARE(w.form->text(i), typed[i]);
    }
}
