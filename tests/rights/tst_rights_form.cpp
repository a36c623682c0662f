/*
 * Runs RightsForm, the logic of the rights window, without widgets against an open store and
 * checks what it lists, writes and refuses. A case builds a RightsFormSession, stores the rows it
 * needs, calls load(), picks list items by their text and clicks cells. It then compares the grid,
 * the recorded messages, refusals and progress, and the rights read back from the store. texts()
 * hands out the messages recorded so far and empties the list, so reading it also marks the point
 * from which later messages count. The last cases add a second connection, a second store and
 * further forms.
 */
#include "RecordingPresenter.h"
#include "RightsData.h"
#include "TestHome.h"
#include "TestStore.h"
#include "masterdata/ListForm.h"
#include "rights/AdminGuard.h"
#include "rights/RightsForm.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace RightsData;

namespace {

using Refusal = RightsForm::Refusal;

// Combo1 (department), Combo2 (user), Combo3 and Combo4 (the copy's source).
const RightsForm::Choice &choiceOf(const RightsForm &form, int combo) {
    // Any number but 1 to 3 ends at the copy's source users, so 4 needs no case of its own.
    switch (combo) {
    case 1:
        return form.departments();
    case 2:
        return form.users();
    case 3:
        return form.sourceDepartments();
    default:
        return form.sourceUsers();
    }
}

// The rows of the table, its header row 0 included, and the text of a cell as it shows it.
int shownRows(const RightsForm &form) {
    // The header counts as a row, so an empty table gives 1, and loops over the data run from 1 to
    // below this number.
    return form.table().rowCount() + 1;
}
QString cellOf(const RightsForm &form, int row, int col) {
    const RightsTable &table = form.table();
    // Row 0 is the header and row r is model row r - 1: row 1 here is index(0, col) in the model.
    return row == 0 ? table.headerData(col, Qt::Horizontal).toString()
                    : table.data(table.index(row - 1, col)).toString();
}

// A click on a cell of the table, as the window hands it on (row 1 the first
// function): only a flag's column flips.
void click(RightsForm &form, int row, int col) {
    // rightAt() gives nothing for a column that holds no flag, and the click is then dropped. The
    // row is not checked here: a click on the header hands flip() the row -1, and one below the
    // last row hands it rowCount(). toggling() checks that the form ignores both.
    if (const std::optional<Right> right = RightsTable::rightAt(col))
        form.flip(row - 1, *right);
}

// The rights window without its widgets, in a fresh home with an open store.
// Its messages, refusals and progress are recorded. Load() is left to the
// test, so that it can store what the window should find first.
struct RightsFormSession : RecordingPresenter {
    TestHome home;
    // Built before the constructor's body opens the store and sets the user's id, so the cases
    // count on the form looking at both objects when it needs them and not when it is created.
    RightsForm form{testConn(), testUser()};
    QList<Refusal> refusals;
    QList<QPair<int, RightsForm::ProgressPlace>> progress;
    // A count rather than a flag, so that saveWritesTheGrid() can check that one save hides the
    // progress exactly once.
    int progressHidden = 0;

    // Every question is answered Ok.
    explicit RightsFormSession(const QString &user = QStringLiteral("admin"))
        : RecordingPresenter(MsgBox::Answer::Ok) {
        // An empty text means that the store opened. With anything else qFatal() ends the whole
        // run, as no case could say anything useful without a store.
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        withoutSummaryFunction();
        // testUser() lives outside the session, so the id set here replaces the one the session
        // before it left behind. Other forms that are handed testUser(), such as the ListForm in
        // keepsAnAdministrator(), act as this user too.
        testUser().userId = user;
        form.setPresenter(presenter());
        QObject::connect(&form, &RightsForm::progress, [this](int value, RightsForm::ProgressPlace place) {
            progress << qMakePair(value, place);
        });
        QObject::connect(&form, &RightsForm::progressHidden, [this] { ++progressHidden; });
        // A refusal arrives as a signal and not as a message, so the cases that expect one also
        // check that no message came with it.
        QObject::connect(&form, &RightsForm::refused, [this](Refusal why) { refusals << why; });
    }

    const RightsForm::Choice &choice(int combo) const { return choiceOf(form, combo); }
    void choose(int combo, const QString &item) {
        // Items are found by their whole text, such as "D1 一部". When the item is missing, QVERIFY2
        // marks the case as failed but returns from this helper only, so the case goes on with its
        // earlier choice.
        const int index = choice(combo).items.indexOf(item);
        QVERIFY2(index >= 0, qPrintable(item));
        // Combo1 .. Combo4, as the window connects them.
        void (RightsForm::*const chosen[])(int) = {&RightsForm::chooseDepartment, &RightsForm::chooseUser,
                                                   &RightsForm::chooseSourceDepartment,
                                                   &RightsForm::chooseSourceUser};
        (form.*chosen[combo - 1])(index);
    }
    // The data rows of the table as it shows them, cells joined by '|'.
    QStringList grid() const {
        // Row 1 is the first function, as the header is left out. A row has its number, five
        // columns of text and five flags, for example "1|v01|a会员|MV|T1|组一|0|0|0|0|0"; a null cell
        // leaves nothing between its bars.
        QStringList rows;
        for (int r = 1; r < shownRows(form); ++r) {
            QStringList cells;
            for (int c = 0; c < RightsTable::ColumnCount; ++c)
                cells << cellOf(form, r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};

// Every right of the system module, shown in the function panel: the user
// can open 用户设置 and 权限设置 and work in them.
void grantAdministrator(const QString &user) {
    // Plain char pointers keep the table short. The names hold Chinese text and have to go through
    // fromUtf8() below; fromLatin1() would turn each of their bytes into a character of its own.
    const struct {
        const char *code, *name, *type, *typeName;
    } functions[] = {{"sys01", "用户设置", "01", "基础资料"},
                     {"sys02", "权限设置", "02", "系统管理"},
                     {"sys03", "部门设置", "01", "基础资料"},
                     {"sys04", "外观设置", "02", "系统管理"}};
    // Six flags are stored for a function: 查询, 新增, 更新, 删除 and 打印, which the grid shows, and a last
    // one for the function panel, which it does not.
    for (const auto &f : functions)
        grant(user, QString::fromLatin1(f.code), QString::fromUtf8(f.name), QStringLiteral("MSys"),
              QStringLiteral("1 1 1 1 1 1"), QString::fromLatin1(f.type), QString::fromUtf8(f.typeName));
}

QStringList storedUsers() {
    QStringList ids;
    // Sorted by code, so that two lists taken before and after an operation can be compared as
    // they are.
    for (RecordSet rs = testConn().open(QStringLiteral("select UserId from UserInfo order by UserId"));
         !rs.eof(); rs.moveNext())
        ids << rs.value(QStringLiteral("UserId")).toString();
    return ids;
}

// The grid row of a function code; -1 when it is not listed.
int rowOf(const RightsForm &form, const QString &code) {
    // Counts as click() and cellOf() do, with the header as row 0, so the result can be handed to
    // them unchanged. With a code listed twice the first row wins.
    for (int r = 1; r < shownRows(form); ++r)
        if (cellOf(form, r, 1) == code)
            return r;
    return -1;
}

} // namespace

// QtTest runs the private slots in the order they are declared here, and before a case it calls
// the slot of the same name ending in _data to fill its table of rows. The two names have to stay
// in step, or QFETCH finds no data. Each case builds its own RightsFormSession, so none relies on
// what an earlier one stored.
class tst_rights_form : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openingState();
    void everyModuleListsItsFunctions();
    void refillPrefersStoredRights();
    void toggling_data();
    void toggling();
    void saveWritesTheGrid();
    void refusals_data();
    void refusals();
    void departmentLists();
    void failedRefillIsNeverSaved();
    void gridOfAnotherUserIsNeverWritten_data();
    void gridOfAnotherUserIsNeverWritten();
    void applyWithoutFunctionsIsRefused_data();
    void applyWithoutFunctionsIsRefused();
    void keepsAnAdministrator_data();
    void keepsAnAdministrator();
    void twoProgramsCannotRemoveEachOther();
    void formWorksOnTheStoreAndUserItIsGiven();
};

void tst_rights_form::openingState() {
    RightsFormSession w;
    // Stored out of code order on purpose: the list below has to keep D2 before D1, so it shows
    // the departments as the store gives them and does not sort them by code.
    addDept(QStringLiteral("D2"), QStringLiteral("二部"));
    addDept(QStringLiteral("D1"), QStringLiteral("一部"));
    // A null name leaves the code and the blank after it, "D3 ". choose() would need that blank to
    // find the item.
    addDept(QStringLiteral("D3"), QVariant());
    // Stored in reverse as well, but the grid sorts the functions: a会员 comes before b会员.
    addFunction(QStringLiteral("v02"), QStringLiteral("b会员"), QStringLiteral("MV"));
    addFunction(QStringLiteral("v01"), QStringLiteral("a会员"), QStringLiteral("MV"));
    // No one's rights are read when the window opens.
    grant(QStringLiteral("admin"), QStringLiteral("v01"), QStringLiteral("a会员"), QStringLiteral("MV"),
          QStringLiteral("1 1 1 1 1 1"));
    w.form.load();

    const QStringList depts{QStringLiteral("D2 二部"), QStringLiteral("D1 一部"), QStringLiteral("D3 ")};
    QCOMPARE(w.choice(1).items, depts);
    QCOMPARE(w.choice(3).items, depts);
    // The user list offers admin before a department is chosen, whereas the copy's source list
    // stays empty until its department is.
    QCOMPARE(w.choice(2).items, QStringList{QStringLiteral("admin")});
    QVERIFY(w.choice(4).items.isEmpty());
    // Nothing is chosen in any of the four lists, so a save right after opening has no user to
    // write to.
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(w.choice(n).current, -1);
    // Modules are numbered from 0 in the order MSys, MOut, MV, so option 2 is MV, and the window
    // opens with the functions of that module listed.
    QCOMPARE(w.form.module(), 2);
    QCOMPARE(w.form.selectedModule(), QStringLiteral("MV"));
    const QStringList headers{
        QStringLiteral("序号"),     QStringLiteral("功能代码"), QStringLiteral("功能名称"),
        QStringLiteral("功能模块"), QStringLiteral("功能模组"), QStringLiteral("模组名称"),
        QStringLiteral("查询"),     QStringLiteral("新增"),     QStringLiteral("更新"),
        QStringLiteral("删除"),     QStringLiteral("打印")};
    for (int c = 0; c < RightsTable::ColumnCount; ++c)
        QCOMPARE(cellOf(w.form, 0, c), headers[c]);
    // admin holds all of v01 in the store, yet its flags show 0, because with no user chosen the
    // grid holds the catalogue alone.
    QCOMPARE(w.grid(), (QStringList{QStringLiteral("1|v01|a会员|MV|T1|组一|0|0|0|0|0"),
                                    QStringLiteral("2|v02|b会员|MV|T1|组一|0|0|0|0|0")}));
    QVERIFY(w.messages.isEmpty());
}

void tst_rights_form::everyModuleListsItsFunctions() {
    RightsFormSession w;
    const QStringList codes{QStringLiteral("MSys"),  QStringLiteral("MOut"), QStringLiteral("MV"),
                            QStringLiteral("MCure"), QStringLiteral("MSto"), QStringLiteral("MSum")};
    // The fresh store already has four functions of MSys and one of MOut. mid(2) skips these two
    // modules and gives each of the other four a function.
    for (const QString &code : codes.mid(2))
        addFunction(code + QStringLiteral("-f"), code + QStringLiteral("功能"), code);
    w.form.load();
    w.choose(2, QStringLiteral("admin"));
    // Counts down so that option 0, the system module, is the one left in the grid for the check
    // after the loop.
    for (int option = RightsForm::ModuleCount - 1; option >= 0; --option) {
        w.form.chooseModule(option);
        QCOMPARE(w.form.selectedModule(), codes[option]);
        // Without this check a module that lists nothing would pass, as the loop below would have
        // no row to compare.
        QVERIFY(shownRows(w.form) > 1);
        for (int r = 1; r < shownRows(w.form); ++r)
            QCOMPARE(cellOf(w.form, r, 3), codes[option]);
    }
    // The last is the system module, where the administrator holds every right.
    QCOMPARE(w.grid().join(QLatin1Char('\n')).count(QStringLiteral("|1|1|1|1|1")), 4);
    QVERIFY(w.messages.isEmpty());
}

// A refill lists the catalogue's functions of the module and lays the user's stored rows over them
// by function code. A function without a stored row keeps the catalogue's name and group and shows
// five zeros.
void tst_rights_form::refillPrefersStoredRights() {
    RightsFormSession w;
    addDept(QStringLiteral("D1"), QStringLiteral("一部"));
    addUser(QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("D1"));
    // One code under two names gives two rows in the grid, and the single stored row for out02
    // fills both of them.
    addFunction(QStringLiteral("out02"), QStringLiteral("a派车"), QStringLiteral("MOut"));
    addFunction(QStringLiteral("out02"), QStringLiteral("z派车"), QStringLiteral("MOut"));
    addFunction(QStringLiteral("out03"), QVariant(), QStringLiteral("MOut"));
    // Stored names and groups win over the catalogue's; odd flags are shown as they are.
    grant(QStringLiteral("u1"), QStringLiteral("out02"), QStringLiteral("旧名称"), QStringLiteral("MOut"),
          QStringLiteral("1 0 2 null 1 1"), QStringLiteral("T9"), QStringLiteral("旧组"));
    // Not in the catalogue, or of another module: not shown.
    grant(QStringLiteral("u1"), QStringLiteral("out99"), QStringLiteral("已删除"), QStringLiteral("MOut"),
          QStringLiteral("1 1 1 1 1 1"));
    grant(QStringLiteral("u1"), QStringLiteral("out01"), QStringLiteral("打印送货"), QStringLiteral("MSys"),
          QStringLiteral("1 1 1 1 1 1"));
    w.form.load();
    w.choose(1, QStringLiteral("D1 一部"));
    w.choose(2, QStringLiteral("u1 张三"));
    // Choosing a user refills the grid too, so the progress of that refill is dropped and only the
    // one for the module is checked.
    w.progress.clear();
    w.form.chooseModule(1);

    // The rows follow the catalogue's names: none, a派车, z派车, 打印送货. The stored name 旧名称 replaces
    // what is shown but does not move its row. Of the stored flags "1 0 2 null 1 1" the first five
    // appear as 1|0|2||1, the null as an empty cell.
    QCOMPARE(w.grid(), (QStringList{QStringLiteral("1|out03||MOut|T1|组一|0|0|0|0|0"),
                                    QStringLiteral("2|out02|旧名称|MOut|T9|旧组|1|0|2||1"),
                                    QStringLiteral("3|out02|旧名称|MOut|T9|旧组|1|0|2||1"),
                                    QStringLiteral("4|out01|打印送货|MOut|11|送货管理|0|0|0|0|0")}));
    // One step for each stored row of the module, a third of the way down the window.
    using P = RightsForm::ProgressPlace;
    // u1 has two rows stored under MOut, out02 and out99, so the steps are 1 of 2 and 2 of 2, 50
    // and 100. out99 counts although the grid does not list it; out01 was stored under MSys and
    // does not count.
    QCOMPARE(w.progress, (QList<QPair<int, P>>{{50, P::ThirdDown}, {100, P::ThirdDown}}));
    QVERIFY(w.progressHidden > 0);
    QVERIFY(w.messages.isEmpty());
}

// Only flags equal to zero or one can be flipped. A flip writes a plain "0" or "1", so "1.0"
// becomes "0" and then "1", not "1.0" again. Any other text stays as it was read, and a null stays
// an empty cell, so a click cannot destroy a value the grid does not understand.
void tst_rights_form::toggling_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("once");
    QTest::addColumn<QString>("twice");
    QTest::newRow("0") << "0"
                       << "1"
                       << "0";
    QTest::newRow("1") << "1"
                       << "0"
                       << "1";
    QTest::newRow("the number one in another form") << "1.0"
                                                    << "0"
                                                    << "1";
    QTest::newRow("2") << "2"
                       << "2"
                       << "2";
    QTest::newRow("-1") << "-1"
                        << "-1"
                        << "-1";
    QTest::newRow("not a number") << "是"
                                  << "是"
                                  << "是";
    QTest::newRow("null") << "null"
                          << ""
                          << "";
}

void tst_rights_form::toggling() {
    QFETCH(QString, stored);
    QFETCH(QString, once);
    QFETCH(QString, twice);
    RightsFormSession w;
    // The fresh store already gives admin every right of out01. That row has to go first, so that
    // the one stored below is the only one the grid can find.
    testConn().execute(QStringLiteral("delete from UserAcc where UserId = ? and FunCode = ?"),
                       {QStringLiteral("admin"), QStringLiteral("out01")});
    // The value under test takes the fifth place, 打印: "1.0" gives the flags "0 0 0 0 1.0 1".
    grant(QStringLiteral("admin"), QStringLiteral("out01"), QStringLiteral("打印送货"),
          QStringLiteral("MOut"), QStringLiteral("0 0 0 0 %1 1").arg(stored));
    w.form.load();
    w.choose(2, QStringLiteral("admin"));
    w.form.chooseModule(1);
    // The header and the one function of MOut. The click on row 2 below relies on this to fall
    // past the last row.
    QCOMPARE(shownRows(w.form), 2);
    // 打印 is the fifth flag, so its column lies four to the right of 查询.
    const int print = RightsTable::FirstRight + 4;
    const QStringList before = w.grid();

    // Neither the header, nor the number, code, name and hidden columns, nor a row past the last.
    for (const auto &[row, col] :
         {std::pair{0, print}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, print}})
        click(w.form, row, col);
    QCOMPARE(w.grid(), before);

    click(w.form, 1, print);
    QCOMPARE(cellOf(w.form, 1, print), once);
    click(w.form, 1, print);
    QCOMPARE(cellOf(w.form, 1, print), twice);
    // The four flags before 打印 were stored as 0 and must still be 0, so a flip touches the clicked
    // cell alone.
    for (int c = RightsTable::FirstRight; c < print; ++c)
        QCOMPARE(cellOf(w.form, 1, c), QStringLiteral("0"));
}

// A save replaces the rows that the chosen user has in the shown module with the rows of the grid.
// Rows of other modules and of other users have to come through unchanged, and the grid is not
// read again afterwards.
void tst_rights_form::saveWritesTheGrid() {
    RightsFormSession w;
    addDept(QStringLiteral("D1"), QStringLiteral("一部"));
    addUser(QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("D1"));
    addFunction(QStringLiteral("out02"), QStringLiteral("a派车"), QStringLiteral("MOut"));
    // The last flag is 1 here although no right among the first five is. The save below works it
    // out anew and stores 0.
    grant(QStringLiteral("u1"), QStringLiteral("out01"), QStringLiteral("打印送货"), QStringLiteral("MOut"),
          QStringLiteral("0 0 2 0 0 1"), QStringLiteral("11"), QStringLiteral("送货管理"));
    grant(QStringLiteral("u1"), QStringLiteral("out99"), QStringLiteral("已删除"), QStringLiteral("MOut"),
          QStringLiteral("1 1 1 1 1 1"));
    grant(QStringLiteral("u1"), QStringLiteral("sys01"), QStringLiteral("用户设置"), QStringLiteral("MSys"),
          QStringLiteral("1 0 0 0 0 1"));
    grant(QStringLiteral("u2"), QStringLiteral("out01"), QStringLiteral("打印送货"), QStringLiteral("MOut"),
          QStringLiteral("1 1 1 1 1 1"));
    // Taken before the window does anything, so that the same reading after the save proves that
    // neither u2 nor admin was touched.
    const QStringList others = rights(QStringLiteral("u2")) + rights(QStringLiteral("admin"));
    w.form.load();
    w.choose(1, QStringLiteral("D1 一部"));
    w.choose(2, QStringLiteral("u1 张三"));
    // MOut now lists a派车 in row 1 and 打印送货 in row 2, so the click below gives 新增 for out02, which
    // u1 has no stored row for yet.
    w.form.chooseModule(1);
    click(w.form, 1, RightsTable::FirstRight + 1); // a派车 新增
    // Another program deletes the user meanwhile; its rights are kept, as for any deleted user.
    testConn().execute(QStringLiteral("delete from UserInfo where UserId = ?"), {QStringLiteral("u1")});
    // Set up after the user and the module are chosen, because both refill the table; what it
    // counts can only come from the save.
    const QSignalSpy refills(&w.form.table(), &QAbstractItemModel::modelReset);
    w.progress.clear();
    w.progressHidden = 0;
    // The sixth flag comes from the five before it: it is 1 when one of them is 1. out02 is saved
    // as 0|1|0|0|0 with a 1 after it. For out01, with 0|0|2|0|0, the 2 does not count as a right
    // and the last flag is 0.
    w.form.save();

    QCOMPARE(w.messages.size(), 1);
    QCOMPARE(w.messages[0].text, QStringLiteral("保存成功。"));
    QCOMPARE(w.messages[0].title, QStringLiteral("权限设置"));
    QCOMPARE(w.messages[0].icon, MsgBox::Icon::Information);
    // The flag "2" is written as it is and shows nothing; out99 left the catalogue and goes.
    QCOMPARE(rights(QStringLiteral("u1")),
             (QStringList{QStringLiteral("u1|out01|打印送货|MOut|11|送货管理|0|0|2|0|0|0"),
                          QStringLiteral("u1|out02|a派车|MOut|T1|组一|0|1|0|0|0|1"),
                          QStringLiteral("u1|sys01|用户设置|MSys|T1|组一|1|0|0|0|0|1")}));
    QCOMPARE(rights(QStringLiteral("u2")) + rights(QStringLiteral("admin")), others);
    using P = RightsForm::ProgressPlace;
    // One step for each of the two rows in the grid, 50 and 100, in the centre of the window
    // rather than a third of the way down as for a refill.
    QCOMPARE(w.progress, (QList<QPair<int, P>>{{50, P::Centre}, {100, P::Centre}}));
    QCOMPARE(w.progressHidden, 1);
    QCOMPARE(refills.count(), 0); // the table is not read again
}

void tst_rights_form::refusals_data() {
    QTest::addColumn<QString>("sys02"); // FunSrch and FunAdd of the clerk, or "none" for no row
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("user");
    QTest::addColumn<bool>("source");
    QTest::addColumn<QString>("message");

    // A missing right and a missing choice give different messages, so a row of the table also
    // fixes which check stopped the action. In the rows that expect noRight for save, apply and
    // copy, user and source are both chosen, which leaves the right as the only thing missing.
    const QString noRight = QStringLiteral("您无权限操作。");
    const QString noUser = QStringLiteral("没有选择用户!");
    QTest::newRow("save without 新增") << "1 0"
                                       << "save" << true << true << noRight;
    QTest::newRow("apply without 新增") << "1 0"
                                        << "apply" << true << true << noRight;
    QTest::newRow("copy without 新增") << "1 0"
                                       << "copy" << true << true << noRight;
    QTest::newRow("save without a row for the window") << "none"
                                                       << "save" << true << true << noRight;
    // 新增 counts only when it equals one, so 1.5 is refused like 0.
    QTest::newRow("新增 as another number") << "1 1.5"
                                            << "save" << true << true << noRight;
    QTest::newRow("save without a user") << "1 1"
                                         << "save" << false << true << noUser;
    QTest::newRow("apply without a user") << "1 1"
                                          << "apply" << false << true << noUser;
    // A copy needs both ends. This row leaves out the source and the next one the target, and both
    // give the same message.
    QTest::newRow("copy without a source") << "1 1"
                                           << "copy" << true << false << noUser;
    QTest::newRow("copy without a target") << "1 1"
                                           << "copy" << false << true << noUser;
    QTest::newRow("refill without 查询") << "0 1"
                                         << "module" << true << true << noRight;
    // No user is chosen beforehand, since choosing one is the action itself: it refills the grid
    // and so needs 查询.
    QTest::newRow("user without 查询") << "0 1"
                                       << "user" << false << false << noRight;
}

void tst_rights_form::refusals() {
    QFETCH(QString, sys02);
    QFETCH(QString, action);
    QFETCH(bool, user);
    QFETCH(bool, source);
    QFETCH(QString, message);
    RightsFormSession w(QStringLiteral("clerk"));
    addDept(QStringLiteral("D1"), QStringLiteral("一部"));
    addUser(QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("D1"));
    addUser(QStringLiteral("u2"), QStringLiteral("李四"), QStringLiteral("D1"));
    addFunction(QStringLiteral("v01"), QStringLiteral("会员"), QStringLiteral("MV"));
    // u1 and u2 get different rights, so a copy that went through in spite of the refusal would
    // show in the stored rows.
    grant(QStringLiteral("u1"), QStringLiteral("sys01"), QStringLiteral("用户设置"), QStringLiteral("MSys"),
          QStringLiteral("1 0 0 0 0 1"));
    grant(QStringLiteral("u2"), QStringLiteral("sys03"), QStringLiteral("部门设置"), QStringLiteral("MSys"),
          QStringLiteral("1 1 0 0 0 1"));
    // The two flags of the data row are completed to six: "1 0" becomes "1 0 0 0 0 1". With "none"
    // the clerk has no row at all for this window.
    if (sys02 != QLatin1String("none"))
        grant(QStringLiteral("clerk"), QStringLiteral("sys02"), QStringLiteral("权限设置"),
              QStringLiteral("MSys"), sys02 + QStringLiteral(" 0 0 0 1"));
    w.form.load();
    w.choose(1, QStringLiteral("D1 一部"));
    w.choose(3, QStringLiteral("D1 一部"));
    if (user)
        w.choose(2, QStringLiteral("u1 张三"));
    if (source)
        w.choose(4, QStringLiteral("u2 李四"));
    // Leaves a change in the grid that is not saved. A save that slipped through would store it
    // and a refill would wipe it out, so both would show in the comparisons at the end.
    click(w.form, 1, RightsTable::FirstRight);
    // Where the clerk has no 查询, choosing the user above was already refused with a message.
    // Reading the texts drops it, so that exactly one message can be expected from the action.
    w.texts();
    const QStringList grid = w.grid();
    // The grid could be read again and look the same, so the resets are counted as well as the
    // cells compared.
    const QSignalSpy refills(&w.form.table(), &QAbstractItemModel::modelReset);
    const QStringList before = rights();

    if (action == QLatin1String("save"))
        w.form.save();
    else if (action == QLatin1String("apply"))
        w.form.apply();
    else if (action == QLatin1String("copy"))
        w.form.copy();
    else if (action == QLatin1String("module"))
        w.form.chooseModule(0);
    else
        w.choose(2, QStringLiteral("u1 张三"));

    QCOMPARE(w.messages.size(), 1);
    QCOMPARE(w.messages[0].text, message);
    QCOMPARE(w.messages[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(w.messages[0].title, QStringLiteral("权限设置"));
    QCOMPARE(rights(), before);
    QCOMPARE(w.grid(), grid);
    QCOMPARE(refills.count(), 0);
}

void tst_rights_form::departmentLists() {
    RightsFormSession w;
    addDept(QStringLiteral("D1"), QStringLiteral("一部"));
    addDept(QStringLiteral("D2"), QStringLiteral("二部"));
    addUser(QStringLiteral("u9"), QStringLiteral("王五"), QStringLiteral("D1"));
    addUser(QStringLiteral("a b"), QStringLiteral("空格"), QStringLiteral("D1"));
    addUser(QStringLiteral("u2"), QStringLiteral("李四"), QStringLiteral("D2"));
    w.form.load();
    // Gives the user list a current choice, so that the change of department below has one to
    // drop.
    w.choose(2, QStringLiteral("admin"));
    const QSignalSpy refills(&w.form.table(), &QAbstractItemModel::modelReset);

    // The users of the department in the order the store gives them; "admin" is gone.
    w.choose(1, QStringLiteral("D1 一部"));
    QCOMPARE(w.choice(2).items, (QStringList{QStringLiteral("u9 王五"), QStringLiteral("a b 空格")}));
    // The new list starts without a choice. If the old index stayed, it would now point at a
    // different user.
    QCOMPARE(w.choice(2).current, -1);
    // A new department changes the user list only; the grid is read again when a user or a module
    // is chosen.
    QCOMPARE(refills.count(), 0);
    w.choose(1, QStringLiteral("D2 二部"));
    QCOMPARE(w.choice(2).items, QStringList{QStringLiteral("u2 李四")});
    // The two department lists work apart: choosing the target's department leaves the users of
    // the copy's source empty.
    QVERIFY(w.choice(4).items.isEmpty());
    w.choose(3, QStringLiteral("D2 二部"));
    QCOMPARE(w.choice(4).items, QStringList{QStringLiteral("u2 李四")});
    // Stored after load(), so the second load() below is needed before these departments appear in
    // the lists.
    addDept(QStringLiteral("D3"), QStringLiteral("三部"));
    // Department codes with quotes are codes like any other: a quote neither
    // breaks the look-up nor widens it to every user.
    addDept(QStringLiteral("D'4"), QStringLiteral("四部"));
    addUser(QStringLiteral("u4"), QStringLiteral("赵四"), QStringLiteral("D'4"));
    addDept(QStringLiteral("x'or'1'='1"), QStringLiteral("空部"));
    w.form.load();
    // A department without users gives an empty list, and text() of a list without a choice is an
    // empty string.
    w.choose(3, QStringLiteral("D3 三部"));
    QVERIFY(w.choice(4).items.isEmpty());
    QCOMPARE(w.choice(4).text(), QString());
    w.choose(1, QStringLiteral("D'4 四部"));
    QCOMPARE(w.choice(2).items, QStringList{QStringLiteral("u4 赵四")});
    // No user is stored under this code, so the list must stay empty. Pasted into the statement as
    // text, the quotes would close the value and the rest would be true for every row.
    w.choose(3, QStringLiteral("x'or'1'='1 空部"));
    QVERIFY(w.choice(4).items.isEmpty());
    QVERIFY(w.texts().isEmpty());

    // A user code with a blank stands for the part before the blank.
    w.choose(1, QStringLiteral("D1 一部"));
    w.choose(2, QStringLiteral("a b 空格"));
    // The item "a b 空格" is cut at its first blank, so the rights are read and written for the user
    // a. That user has none stored, and the save writes the one function of MOut with six zeros.
    w.form.chooseModule(1);
    w.form.save();
    QCOMPARE(w.texts(), QStringList{QStringLiteral("保存成功。")});
    QCOMPARE(rights(QStringLiteral("a")),
             QStringList{QStringLiteral("a|out01|打印送货|MOut|11|送货管理|0|0|0|0|0|0")});
    QVERIFY(rights(QStringLiteral("a b")).isEmpty());
}

void tst_rights_form::failedRefillIsNeverSaved() {
    RightsFormSession w;
    w.form.load();
    w.choose(2, QStringLiteral("admin"));
    w.form.chooseModule(0);
    // The header and the four functions of the system module. The grid has to hold rows before the
    // failure, so that the check for an empty one below means something.
    QCOMPARE(shownRows(w.form), 5);
    const QStringList before = rights();

    // AccInfo holds the catalogue of functions, so with the table gone the next refill cannot be
    // read.
    testConn().execute(QStringLiteral("alter table AccInfo rename to AccInfoAway"));
    w.form.chooseModule(1);
    const QStringList shown = w.texts();
    QCOMPARE(shown.size(), 1);
    // 读取数据出错。 is seven characters long, so anything longer has the cause of the failure after it.
    QVERIFY2(shown[0].startsWith(QStringLiteral("读取数据出错。")) && shown[0].size() > 7,
             qPrintable(shown[0]));
    // Flags that could not be read are not shown as "0", and nothing is written in their place.
    QCOMPARE(shownRows(w.form), 1);
    w.form.save();
    w.form.apply();
    QVERIFY(w.messages.isEmpty());
    // One refusal from save() and one from apply(). The chosen module is MOut, but the grid was
    // never filled for it, and writing an empty grid would delete the rights admin has there.
    QCOMPARE(w.refusals, (QList<Refusal>{Refusal::GridOfAnotherModule, Refusal::GridOfAnotherModule}));
    QCOMPARE(rights(), before);

    // The window stays usable.
    testConn().execute(QStringLiteral("alter table AccInfoAway rename to AccInfo"));
    // Choosing the same module again is enough to repeat the refill; the form does not skip it
    // because the option is unchanged.
    w.form.chooseModule(1);
    QCOMPARE(w.grid(), QStringList{QStringLiteral("1|out01|打印送货|MOut|11|送货管理|1|1|1|1|1")});
    // Takes 删除 away, so the saved row must read 1|1|1|0|1, with the last flag still 1 because
    // other rights remain.
    click(w.form, 1, RightsTable::FirstRight + 3);
    w.form.save();
    QCOMPARE(w.texts(), QStringList{QStringLiteral("保存成功。")});
    QVERIFY(rights(QStringLiteral("admin"))
                .contains(QStringLiteral("admin|out01|打印送货|MOut|11|送货管理|1|1|1|0|1|1")));
}

void tst_rights_form::gridOfAnotherUserIsNeverWritten_data() {
    QTest::addColumn<QString>("shown"); // whose rights the grid shows when the refill is refused
    QTest::addColumn<QString>("action");
    // Two states of the grid and two actions make four rows. The %s in the name keeps them apart
    // in the test's output.
    for (const char *action : {"save", "apply"}) {
        QTest::addRow("another user's, %s", action) << "u1" << action;
        QTest::addRow("no one's, %s", action) << "no one" << action;
    }
}

// The chosen user can change while the grid stays, because a refused refill keeps the old rows.
// The form therefore has to know whose rights the grid shows and write them only for that user,
// whichever of save() and apply() is called.
void tst_rights_form::gridOfAnotherUserIsNeverWritten() {
    QFETCH(QString, shown);
    QFETCH(QString, action);
    RightsFormSession w(QStringLiteral("clerk"));
    addDept(QStringLiteral("D1"), QStringLiteral("一部"));
    addUser(QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("D1"));
    addUser(QStringLiteral("u2"), QStringLiteral("李四"), QStringLiteral("D1"));
    addFunction(QStringLiteral("v01"), QStringLiteral("会员"), QStringLiteral("MV"));
    // In both modules u1 holds every right and u2 none, so anything carried over from one to the
    // other shows at once, whether the grid is on MV, as at opening, or on MOut.
    for (const QString &module : {QStringLiteral("MOut"), QStringLiteral("MV")}) {
        const QString code = module == QLatin1String("MV") ? QStringLiteral("v01") : QStringLiteral("out01");
        const QString name =
            module == QLatin1String("MV") ? QStringLiteral("会员") : QStringLiteral("打印送货");
        grant(QStringLiteral("u1"), code, name, module, QStringLiteral("1 1 1 1 1 1"));
        grant(QStringLiteral("u2"), code, name, module, QStringLiteral("0 0 0 0 0 0"));
    }
    // Changes the clerk's 查询 for the rights window directly in the store, behind the form's back.
    // It takes effect in an open window, as the form looks the right up again for a refill.
    auto setQueryRight = [](const QString &flag) {
        testConn().execute(QStringLiteral("update UserAcc set FunSrch = ? where UserId = ? and FunCode = ?"),
                           {flag, QStringLiteral("clerk"), QStringLiteral("sys02")});
    };
    grant(QStringLiteral("clerk"), QStringLiteral("sys02"), QStringLiteral("权限设置"),
          QStringLiteral("MSys"), QStringLiteral("1 1 0 0 0 1"));
    if (shown == QLatin1String("no one"))
        setQueryRight(QStringLiteral("0")); // the grid keeps the catalogue it listed at opening
    w.form.load();
    w.choose(1, QStringLiteral("D1 一部"));
    if (shown == QLatin1String("u1")) {
        w.choose(2, QStringLiteral("u1 张三"));
        w.form.chooseModule(1);
        QCOMPARE(w.grid(), QStringList{QStringLiteral("1|out01|打印送货|MOut|T1|组一|1|1|1|1|1")});
        // The clerk loses the right to read rights while the window is open.
        setQueryRight(QStringLiteral("0"));
    }
    // The refill is refused, but u2 is now the chosen user while the grid still holds its old row.
    // This is the state the rest of the case is about.
    w.choose(2, QStringLiteral("u2 李四"));
    QCOMPARE(w.texts(), QStringList{QStringLiteral("您无权限操作。")});
    QCOMPARE(w.grid().size(), 1);
    // What save and apply would carry over to u2.
    click(w.form, 1, RightsTable::FirstRight);
    w.form.setApplied(Right::Search, true);
    const QStringList grid = w.grid();
    const QStringList before = rights();

    if (action == QLatin1String("save"))
        w.form.save();
    else
        w.form.apply();
    QVERIFY2(w.messages.isEmpty(), qPrintable(w.texts().join(QLatin1Char('|'))));
    // The clerk still has 新增, so the refusal comes from the check of the grid's owner and not from
    // a missing right.
    QCOMPARE(w.refusals, QList<Refusal>{Refusal::GridOfAnotherUser});
    QCOMPARE(rights(), before);
    QCOMPARE(w.grid(), grid);

    // Once the grid shows the user's own rights, they are written.
    setQueryRight(QStringLiteral("1"));
    w.choose(2, QStringLiteral("u2 李四"));
    // Field 6 onwards are the five flags. They are u2's own zeros now, and the click made before
    // is gone.
    QCOMPARE(w.grid().first().section(QLatin1Char('|'), 6), QStringLiteral("0|0|0|0|0"));
    click(w.form, 1, RightsTable::FirstRight + 4);
    w.form.save();
    QCOMPARE(w.texts(), QStringList{QStringLiteral("保存成功。")});
    // The saved row ends in 0|0|0|0|1|1 and is the only one of u2 with a "|1|" in it; the row of
    // the other module still has six zeros.
    QCOMPARE(rights(QStringLiteral("u2")).filter(QStringLiteral("|1|")).size(), 1);
    QCOMPARE(rights(QStringLiteral("u1")), before.filter(QStringLiteral("u1|")));
}

void tst_rights_form::applyWithoutFunctionsIsRefused_data() {
    QTest::addColumn<int>("option"); // -1: no module chosen since the window opened
    QTest::newRow("no module chosen yet") << -1;
    QTest::newRow("a module without functions") << 1;
}

void tst_rights_form::applyWithoutFunctionsIsRefused() {
    QFETCH(int, option);
    RightsFormSession w;
    // Rights of functions that left the catalogue: an apply would delete them and store nothing.
    grant(QStringLiteral("admin"), QStringLiteral("v09"), QStringLiteral("旧会员"), QStringLiteral("MV"),
          QStringLiteral("1 1 1 1 1 1"));
    // Empties MOut, for the row that chooses option 1. MV, which the window shows at opening, has
    // no functions in the fresh store, so the row with -1 starts from an empty grid as well.
    testConn().execute(QStringLiteral("delete from AccInfo where MModule = ?"), {QStringLiteral("MOut")});
    w.form.load();
    w.choose(2, QStringLiteral("admin"));
    if (option >= 0)
        w.form.chooseModule(option);
    QCOMPARE(shownRows(w.form), 1);
    // Every right is ticked, so the refusal can only come from the empty list of functions and not
    // from having nothing to apply.
    for (const Right right : AllRights)
        w.form.setApplied(right, true);
    const QStringList before = rights();
    w.form.apply();
    QVERIFY2(w.messages.isEmpty(), qPrintable(w.texts().join(QLatin1Char('|'))));
    QCOMPARE(w.refusals, QList<Refusal>{Refusal::NoFunctionListed});
    QCOMPARE(rights(), before);
}

// Each way of taking rights from admin is tried alone and with boss as a second administrator.
// Alone it must be refused. With boss it goes through, except that the logged-in user can never be
// deleted. The seven operations make fourteen rows.
void tst_rights_form::keepsAnAdministrator_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<bool>("anotherRemains"); // boss can open 用户设置 and 权限设置 as well
    QTest::addColumn<QString>("outcome");     // "done", or the refusal

    const struct {
        const char *name, *operation, *loggedIn;
    } cases[] = {
        {"delete the logged-in user", "delete", "admin"},
        {"delete the last who can open 权限设置", "delete", "clerk"},
        {"save without 查询 of 权限设置", "save sys02 查询", "admin"},
        {"save without 新增 of 权限设置", "save sys02 新增", "admin"},
        {"save without 查询 of 用户设置", "save sys01 查询", "admin"},
        {"apply no right to the system module", "apply", "admin"},
        {"copy from a user without rights", "copy", "admin"},
    };
    // The outcome follows from the row: "done" when boss remains, "last administrator" when not.
    // Deleting admin while logged in as admin is "logged in" both times, so that check does not
    // depend on who else remains.
    for (const auto &c : cases) {
        for (const bool another : {false, true}) {
            QString outcome = another ? QStringLiteral("done") : QStringLiteral("last administrator");
            if (QLatin1String(c.operation) == QLatin1String("delete") &&
                QLatin1String(c.loggedIn) == QLatin1String("admin"))
                outcome = QStringLiteral("logged in");
            QTest::addRow("%s, %s", c.name, another ? "another remains" : "alone")
                << QString::fromUtf8(c.operation) << QString::fromLatin1(c.loggedIn) << another << outcome;
        }
    }
}

// Runs one operation against admin's rights through the form it belongs to, then checks either
// that boss alone is left as administrator or that the store is exactly as before.
void tst_rights_form::keepsAnAdministrator() {
    QFETCH(QString, operation);
    QFETCH(QString, loggedIn);
    QFETCH(bool, anotherRemains);
    QFETCH(QString, outcome);
    RightsFormSession w(loggedIn);
    addDept(QStringLiteral("D1"), QStringLiteral("一部"));
    addUser(QStringLiteral("boss"), QStringLiteral("老板"), QStringLiteral("D1"));
    addUser(QStringLiteral("clerk"), QStringLiteral("文员"), QStringLiteral("D1"));
    addUser(QStringLiteral("nobody"), QStringLiteral("新人"), QStringLiteral("D1"));
    // The clerk lists and deletes users, and has no 权限设置.
    grant(QStringLiteral("clerk"), QStringLiteral("sys01"), QStringLiteral("用户设置"),
          QStringLiteral("MSys"), QStringLiteral("1 0 0 1 0 1"), QStringLiteral("01"),
          QStringLiteral("基础资料"));
    if (anotherRemains)
        grantAdministrator(QStringLiteral("boss"));
    const QStringList administrators = anotherRemains
                                           ? QStringList{QStringLiteral("admin"), QStringLiteral("boss")}
                                           : QStringList{QStringLiteral("admin")};
    // The clerk has 用户设置 but no 权限设置 and is not listed: it takes both to be an administrator.
    QCOMPARE(AdminGuard::Administrators(testConn()), administrators);
    const QStringList rightsBefore = rights();
    const QStringList usersBefore = storedUsers();

    QList<AdminGuard::Verdict> deleteRefusals;
    QString done;
    if (operation == QLatin1String("delete")) {
        ListForm users(ListDefinition::users(), testStore(), testUser());
        // The deletion asks a Yes/No question, to which the session's standing Ok would be no
        // consent. The messages go into the session's list, so w.texts() below covers both kinds
        // of form.
        users.setPresenter([&](const MsgBox::Shown &m) {
            w.messages << m;
            return m.buttons == MsgBox::Buttons::YesNo ? MsgBox::Answer::Yes : MsgBox::Answer::Ok;
        });
        QObject::connect(&users, &ListForm::deleteRefused, [&](AdminGuard::Verdict why, const QString &id) {
            QCOMPARE(id, QStringLiteral("admin"));
            deleteRefusals << why;
        });
        users.load();
        // chooseRow() counts from 1 while rows() counts from 0, hence r + 1. The check of text(0)
        // afterwards makes sure that admin is the user about to be deleted.
        int row = 0;
        for (int r = 0; r < users.rows().size(); ++r)
            if (users.rows()[r].value(1) == QLatin1String("admin"))
                row = r + 1;
        users.chooseRow(row);
        QCOMPARE(users.text(0), QStringLiteral("admin"));
        users.clickToolbar(QStringLiteral("del"));
        done = QStringLiteral("用户编号 admin 删除成功。");
    } else {
        w.form.load();
        w.choose(2, QStringLiteral("admin"));
        w.form.chooseModule(0);
        if (operation.startsWith(QLatin1String("save"))) {
            // Operations such as "save sys02 查询" are split at the blanks: part 1 is the function
            // code, part 2 the flag. The flag's column is found by its heading and the row by its
            // code, so the case does not depend on where either stands.
            int col = RightsTable::FirstRight;
            while (cellOf(w.form, 0, col) != operation.section(QLatin1Char(' '), 2))
                ++col;
            click(w.form, rowOf(w.form, operation.section(QLatin1Char(' '), 1, 1)), col);
            w.form.save();
            done = QStringLiteral("保存成功。");
        } else if (operation == QLatin1String("apply")) {
            // No right is ticked with setApplied(), so applying takes all of admin's rights in the
            // system module away.
            w.form.apply();
            done = QStringLiteral("套用成功。");
        } else {
            // nobody has no rights stored, so the copy would leave admin without any.
            w.choose(3, QStringLiteral("D1 一部"));
            w.choose(4, QStringLiteral("nobody 新人"));
            w.form.copy();
            done = QStringLiteral("复制成功。");
        }
    }

    // Read once and kept, because texts() empties the list and the checks below look at it several
    // times.
    const QStringList shown = w.texts();
    if (outcome == QLatin1String("done")) {
        // Contained rather than equal, since the question before a deletion is recorded as well.
        QVERIFY2(shown.contains(done), qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY(w.refusals.isEmpty() && deleteRefusals.isEmpty());
        // A deletion shows in the users, the other operations in the rights, so a change in either
        // will do.
        QVERIFY(rights() != rightsBefore || storedUsers() != usersBefore);
        QCOMPARE(AdminGuard::Administrators(testConn()), QStringList{QStringLiteral("boss")});
        return;
    }
    // Refused: nothing asked, nothing written, nothing said to have been done.
    QVERIFY2(!shown.contains(done), qPrintable(shown.join(QLatin1Char('|'))));
    if (operation == QLatin1String("delete")) {
        QCOMPARE(deleteRefusals, QList<AdminGuard::Verdict>{outcome == QLatin1String("logged in")
                                                                ? AdminGuard::Verdict::LoggedInUser
                                                                : AdminGuard::Verdict::LastAdministrator});
        // The logged-in user is refused before the question.
        QCOMPARE(shown.isEmpty(), outcome == QLatin1String("logged in"));
    } else {
        QCOMPARE(w.refusals, QList<Refusal>{Refusal::LastAdministrator});
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
        // A save shows its progress before it can be refused, and the display has to be hidden
        // again on that path too. The other operations are not held to this.
        QVERIFY(w.progressHidden > 0 || !operation.startsWith(QLatin1String("save")));
    }
    QCOMPARE(rights(), rightsBefore);
    QCOMPARE(storedUsers(), usersBefore);
    QCOMPARE(AdminGuard::Administrators(testConn()), administrators);
}

// Each of the two changes is allowed on its own, as it leaves the other administrator in place;
// together they would leave none. The guard has to make the second writer wait for the first and
// then check what is really left.
void tst_rights_form::twoProgramsCannotRemoveEachOther() {
    RightsFormSession w;
    addUser(QStringLiteral("boss"), QStringLiteral("老板"), QString());
    grantAdministrator(QStringLiteral("boss"));
    w.form.load();
    w.choose(2, QStringLiteral("admin"));
    w.form.chooseModule(0);
    // Only changes the grid. The store keeps admin's right until save() runs below, while the
    // other connection is at work.
    click(w.form, rowOf(w.form, QStringLiteral("sys02")), RightsTable::FirstRight); // 查询 of 权限设置
    const QStringList adminBefore = rights(QStringLiteral("admin"));

    // Another PC takes boss's rights away, admin remaining there. It has
    // checked and is committing (a server takes its time over it here) when
    // this PC checks whether boss remains, and takes admin's rights away.
    if (TestStore::onServer()) {
        // A deferred constraint trigger runs at the commit, after the guard's check. It sleeps 0.2
        // s for each deleted row, and boss has four, so the commit takes at least 0.8 s.
        testConn().execute(QStringLiteral("create function slow_commit() returns trigger language plpgsql as "
                                          "'begin perform pg_sleep(0.2); return null; end'"));
        testConn().execute(
            QStringLiteral("create constraint trigger slow_commit after delete on UserAcc "
                           "deferrable initially deferred for each row execute function slow_commit()"));
    }
    // Tells this thread how far the other is: 0 not yet there, 1 boss's rows deleted, 2 Write()
    // has returned.
    std::atomic<int> stage{0};
    // Starts as a verdict the check at the end does not accept, so Allowed can only have come from
    // Write().
    AdminGuard::Verdict theirs = AdminGuard::Verdict::LoggedInUser;
    std::thread other([&] {
        // A connection of its own, so that its changes form a separate transaction which this
        // thread's connection does not see before the commit.
        Connection conn(QStringLiteral("other PC"));
        w.home.connect(conn);
        theirs = AdminGuard::Write(conn, [&] {
            conn.execute(QStringLiteral("delete from UserAcc where UserId = ?"), {QStringLiteral("boss")});
            stage = 1;
        });
        // Also ends the wait below if Write() returns without having run the deletion; the case
        // would otherwise hang instead of failing.
        stage = 2;
    });
    while (stage == 0)
        std::this_thread::yield();
    // Stage 1 is set inside the guarded write. The pause gives the other thread time to make its
    // check and start committing, and 100 ms is well below the 0.8 s that the commit takes on a
    // server.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    w.form.save();
    // theirs is a plain variable written by the other thread, and it may be read only after the
    // join.
    other.join();

    QCOMPARE(theirs, AdminGuard::Verdict::Allowed);
    QVERIFY(rights(QStringLiteral("boss")).isEmpty());
    // The save was made with boss still listed in this window, and it is refused all the same: the
    // guard goes by the store at the time of writing, where admin is now the last.
    QCOMPARE(w.refusals, QList<Refusal>{Refusal::LastAdministrator});
    QCOMPARE(rights(QStringLiteral("admin")), adminBefore);
    QCOMPARE(AdminGuard::Administrators(testConn()), QStringList{QStringLiteral("admin")});
}

// The rights logic reads and writes the store it was handed and checks the
// rights of the user it was handed, not those of another form's user.
void tst_rights_form::formWorksOnTheStoreAndUserItIsGiven() {
    RightsFormSession w;
    Connection other(QStringLiteral("other"));
    w.home.openAnotherStore(other);
    // This department and its user exist in the second store only, so a list that shows them was
    // read from there, and one that also showed others would have mixed the two stores.
    other.execute(QStringLiteral("insert into DeptInfo (DeptId, DeptName) values ('E1', '别处')"));
    other.execute(
        QStringLiteral("insert into UserInfo (UserId, UserName, UserDept) values ('u9', '九', 'E1')"));
    const UserSession admin{QStringLiteral("admin")};
    QStringList said;
    // Gets a connection and a user that are not testConn() and testUser(). w.form stays alive
    // beside it with its own pair.
    RightsForm there(other, admin);
    there.setPresenter([&said](const MsgBox::Shown &m) {
        said << m.text;
        return MsgBox::Answer::Ok;
    });
    there.load();
    QCOMPARE(choiceOf(there, 1).items, QStringList{QStringLiteral("E1 别处")});
    there.chooseDepartment(0);
    QCOMPARE(choiceOf(there, 2).items, QStringList{QStringLiteral("u9 九")});
    there.chooseUser(0);
    there.chooseModule(0);
    // The row is looked up by code because its place in the system module depends on the order of
    // the names. -1 would mean that the second store does not list the function.
    const int row = rowOf(there, QStringLiteral("sys03"));
    QVERIFY(row > 0);
    click(there, row, RightsTable::FirstRight);
    there.save();
    QCOMPARE(said, QStringList{QStringLiteral("保存成功。")});
    // Read through the second connection directly, because rights() looks at the case's own store.
    QCOMPARE(
        other.open(QStringLiteral("select FunSrch from UserAcc where UserId = 'u9' and FunCode = 'sys03'"))
            .value(QStringLiteral("FunSrch"))
            .toString(),
        QStringLiteral("1"));
    QVERIFY(rights(QStringLiteral("u9")).isEmpty()); // the case's own store is untouched

    // On the case's store, a user without the right to read rights, beside admin.
    const UserSession nobody{QStringLiteral("nobody")};
    // Same store as w.form but another user. If the form asked testUser() instead, admin's rights
    // would let the choice below through.
    RightsForm refused(testConn(), nobody);
    said.clear();
    refused.setPresenter([&said](const MsgBox::Shown &m) {
        said << m.text;
        return MsgBox::Answer::Ok;
    });
    refused.load();
    refused.chooseUser(0);
    QCOMPARE(said, QStringList{QStringLiteral("您无权限操作。")});
    // Loaded after the refusal, so admin's form is also shown not to have picked up the other
    // form's user.
    w.form.load();
    w.choose(2, QStringLiteral("admin"));
    QVERIFY(w.messages.isEmpty()); // admin's form, on the same store
}

// The guiless main sets up a QCoreApplication, so the cases need neither widgets nor a display.
// The moc file is included below because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_GUILESS_MAIN(tst_rights_form)
#include "tst_rights_form.moc"
