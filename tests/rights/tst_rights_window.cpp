/*
 * Drives a rights editor through its real controls and checks three things after each action: the
 * grid, the messages shown and the rows in the store. A test first stores people, functions and
 * rights, then opens the window, because the window reads them from the store. Choosing a user or
 * a module refills the grid, after which the save, apply or copy button writes rows back. The
 * recorded messages are emptied when read, so each check sees what was shown since the last one. A
 * stored right is compared as one text line: user, function code, name, module, type, type name
 * and six flags.
 */
#include "GuiTest.h"
#include "MessagePicture.h"
#include "RightsData.h"
#include "TestHome.h"
#include "app/gui/FunctionPanel.h"
#include "app/gui/MainWindow.h"
#include "app/gui/WorkingWindows.h"
#include "rights/gui/RightsWindow.h"
#include "widgets/CommandBar.h"
#include "widgets/FlexGrid.h"
#include "widgets/TaskPanel.h"
#include "widgets/Twips.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

using namespace RightsData;

namespace {

// The rights window of a logged-in user, driven through its controls. The
// test stores what the window should find, then opens it.
struct RightsSession {
    // Members are destroyed in reverse order, and the destructor body runs before that. The window
    // is therefore gone before the recorder and the store it works on.
    TestHome home;
    SeamRecorder seams;
    // A QPointer turns null when the window is deleted elsewhere, so deleting through it a second
    // time does nothing.
    QPointer<RightsWindow> acc;

    // The user id is set here, before open() hands testUser() to the window. A test that needs a
    // logged-in user with fewer rights passes another id, such as "clerk".
    explicit RightsSession(const QString &user = QStringLiteral("admin")) {
        const QString failure = home.openStore();
        // Without a store no later step can work, so qFatal ends the whole program instead of
        // failing one test.
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        withoutSummaryFunction();
        testUser().userId = user;
    }
    ~RightsSession() { delete acc.data(); }

    // Can be called again in the same session: the old window is deleted first, and the new one
    // starts from what the store holds now. Pointers and signal connections to the old window end
    // with it, so tests connect after this call.
    RightsWindow *open() {
        delete acc.data();
        acc = new RightsWindow(testConn(), testUser());
        acc->show();
        return acc;
    }

    // 1 is the department and 2 the user whose rights are edited; 3 and 4 are the department and
    // user that a copy reads from.
    QComboBox *combo(int n) const { return child<QComboBox>(acc, QStringLiteral("Combo%1").arg(n)); }
    FlexGrid *grid() const { return child<FlexGrid>(acc, QStringLiteral("Grid1")); }
    // Lists what the box offers, not what is chosen; an index of -1 can go with a full list.
    QStringList items(int n) const {
        QStringList texts;
        for (int i = 0; i < combo(n)->count(); ++i)
            texts << combo(n)->itemText(i);
        return texts;
    }

    // Opens the list, moves to the item and presses Enter, as a person does.
    void choose(int n, const QString &item) {
        // By default a failed QVERIFY in a helper returns from the helper alone. The test goes on,
        // already marked as failed, so the first message in the log is the one to read.
        QComboBox *box = combo(n);
        const int index = box->findText(item);
        QVERIFY2(index >= 0, qPrintable(item));
        // Moving the current index in the popup chooses nothing yet; Enter does. The QTRY checks
        // keep the event loop running until the popup has opened and closed.
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(box->currentText(), item);
    }
    // The button must be visible, not merely present, so a hidden module option makes the test
    // fail here.
    void click(const QString &name) {
        auto *button = child<QAbstractButton>(acc, name);
        QVERIFY2(button && button->isVisible(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Takes the row as the grid counts it, with the header as row 0. The model behind the view has
    // no header row, so grid row 1 is model row 0. An invalid rectangle means there is no such
    // cell to click.
    void clickCell(int row, int col) {
        QTableView *view = grid()->view();
        const QRect cell = view->visualRect(view->model()->index(row - 1, col));
        QVERIFY(cell.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The row of the grid that shows the function.
    int rowOf(const QString &funName) const {
        for (int r = 1; r < grid()->rows(); ++r)
            if (grid()->textMatrix(r, 2) == funName)
                return r;
        return -1;
    }
    // The data rows, cells joined by '|'.
    QStringList rows() const {
        QStringList lines;
        for (int r = 1; r < grid()->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid()->cols(); ++c)
                cells << grid()->textMatrix(r, c);
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    }
    // The messages shown so far, forgotten once read; a message under
    // another title than the window's shows that title in front.
    QStringList texts() {
        // An empty list proves that nothing was shown since the last call. A message left unread
        // would turn up in the next comparison and fail it.
        QStringList t;
        for (const MsgBox::Shown &m : MsgBox::Test::takeShown())
            t << (m.title == QStringLiteral("权限设置") ? m.text : m.title + QStringLiteral("：") + m.text);
        return t;
    }
};

// Users u1 and u2 of department D1, u3 of D2.
void addPeople() {
    addDept(QStringLiteral("D1"), QStringLiteral("一部"));
    addDept(QStringLiteral("D2"), QStringLiteral("二部"));
    addUser(QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("D1"));
    addUser(QStringLiteral("u2"), QStringLiteral("李四"), QStringLiteral("D1"));
    addUser(QStringLiteral("u3"), QStringLiteral("王五"), QStringLiteral("D2"));
}

// Every function of the system module for the user, with the given flags.
void grantSystem(const QString &user, const QString &flags) {
    // Two functions have type 01 and two have type 02, in alternating order, so the set covers
    // both groups of the module.
    const struct {
        const char *code, *name, *type, *typeName;
    } functions[] = {{"sys01", "用户设置", "01", "基础资料"},
                     {"sys02", "权限设置", "02", "系统管理"},
                     {"sys03", "部门设置", "01", "基础资料"},
                     {"sys04", "外观设置", "02", "系统管理"}};
    for (const auto &f : functions)
        grant(user, QString::fromLatin1(f.code), QString::fromUtf8(f.name), QStringLiteral("MSys"), flags,
              QString::fromLatin1(f.type), QString::fromUtf8(f.typeName));
}

} // namespace

// Qt Test runs the slots one after another in one process. Each makes its own TestHome and sets
// the user id again, so no test counts on rows or a login left by an earlier one.
class tst_rights_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensFromThePanelAndShowsRights();
    void togglesByClickAndSpaceBar();
    void saveWithoutStoredRowsAndTheAdminItem();
    void moduleWithoutFunctionsAndNullName();
    void applyWithAndWithoutBoxes();
    void copyAcrossModulesAndOntoTheSameUser();
    void addWithoutQueryRight();
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // per row.
    void failureInTheMiddleChangesNothing_data();
    void failureInTheMiddleChangesNothing();
    void resizeStretchesGridAndFrames();
    void refusedWritesAndTheirPictures();
};

// Goes the whole way from the main window: choose the module, click the link in the panel, edit,
// save, and see the panel follow. RightsSession is not used because here the window must be a
// child of the main window's MDI area.
void tst_rights_window::opensFromThePanelAndShowsRights() {
    TestHome home;
    SeamRecorder seams;
    QVERIFY(home.openStore().isEmpty());
    testUser().userId = QStringLiteral("admin");
    QScopedPointer<MainWindow> main(new MainWindow(testStore(), testUser(), testWindows(), testSkin()));
    main->load();
    main->resize(1100, 800);
    main->show();
    TaskPanel *panel = child<TaskPanel>(main.data(), QStringLiteral("TaskPanel1"));
    // Reads the panel afresh at each call, since choosing a module rebuilds its links. The result
    // runs group by group, which is why the order at the end can be compared.
    auto panelEntries = [panel] {
        QStringList entries;
        for (int g = 0; g < panel->groupCount(); ++g)
            entries += panel->links(g);
        return entries;
    };
    // Choosing the module on the command bar is what fills the panel; the link clicked below does
    // not exist before that.
    QTest::mouseClick(child<CommandBar>(main.data(), QStringLiteral("CommandBars"))->buttonOf(101),
                      Qt::LeftButton);
    QVERIFY(panelEntries().contains(QStringLiteral("外观设置")));
    for (int g = 0; g < panel->groupCount(); ++g) {
        // indexOf gives -1 for a group without the link, so just the group that holds it is
        // clicked.
        const int i = panel->links(g).indexOf(QStringLiteral("权限设置"));
        if (i >= 0)
            QTest::mouseClick(panel->linkButton(g, i), Qt::LeftButton);
    }
    // The link opened one window. The same count is checked again after openFunction(), where a
    // second window would make it 2.
    QCOMPARE(main->mdiArea()->subWindowList().size(), 1);
    auto *acc = qobject_cast<RightsWindow *>(main->mdiArea()->subWindowList()[0]->widget());
    QVERIFY(acc);
    // Once: a second open brings the same window to the front, over the whole client area.
    QCOMPARE(main->openFunction(QStringLiteral("权限设置")), acc);
    QCOMPARE(main->mdiArea()->subWindowList().size(), 1);
    QCOMPARE(main->mdiArea()->subWindowList()[0]->geometry(), main->mdiArea()->viewport()->rect());
    QCOMPARE(acc->windowTitle(), QStringLiteral("权限设置"));
    QVERIFY(!acc->windowIcon().isNull());

    // Captions, and the font of labels, lists, check boxes and options.
    const QList<QPair<QString, QString>> captions = {
        {"Frame1", "当前用户"},      {"Frame2", "复制权限"},       {"Frame3", "套用权限"},
        {"Frame4", "显示模块"},      {"labDept(0)", "所属门店："}, {"labUser(0)", "用户编号："},
        {"Label9(0)", "所属门店："}, {"Label8(0)", "用户编号："},  {"Command1", "复制权限"},
        {"Command2", "套用权限"},    {"Command3", "保存权限"},     {"Command4", "离开"},
        {"Check1", "查询作业"},      {"Check2", "新增作业"},       {"Check3", "更新作业"},
        {"Check4", "删除作业"},      {"Check5", "打印作业"},       {"optMod(0)", "系统模块"},
        {"optMod(1)", "送货模块"},   {"optMod(2)", "VIP模块"},     {"optMod(3)", "疗程模块"},
        {"optMod(4)", "仓库模块"},   {"optMod(5)", "汇总模块"}};
    // The text is read differently by kind: a group box has a title, a label has its own text(),
    // and push buttons, check boxes and options share QAbstractButton::text().
    for (const auto &[name, caption] : captions) {
        QWidget *w = child<QWidget>(acc, name);
        QVERIFY2(w, qPrintable(name));
        if (auto *frame = qobject_cast<QGroupBox *>(w))
            QCOMPARE(frame->title(), caption);
        else if (auto *label = qobject_cast<QLabel *>(w))
            QCOMPARE(label->text(), caption);
        else
            QCOMPARE(qobject_cast<QAbstractButton *>(w)->text(), caption);
        // Frames and push buttons are left out of the font check, and labels out of the check for
        // an accessible name.
        if (!name.startsWith(QLatin1String("Frame")) && !name.startsWith(QLatin1String("Command")))
            QCOMPARE(w->font().pointSizeF(), 11.25);
        if (!qobject_cast<QLabel *>(w))
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(name));
    }
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(child<QComboBox>(acc, QStringLiteral("Combo%1").arg(n))->font().pointSizeF(), 11.25);
    QCOMPARE(child<QComboBox>(acc, QStringLiteral("Combo2"))->accessibleName(), QStringLiteral("用户编号"));
    // Two modules offered; the hidden third is the one chosen at the start.
    for (int i = 0; i < 6; ++i) {
        // At the start the checked option is one that cannot be seen, so neither of the two
        // visible options looks chosen. A click on either of them is therefore a real change and
        // fills the grid.
        auto *option = child<QRadioButton>(acc, QStringLiteral("optMod(%1)").arg(i));
        QCOMPARE(option->isVisible(), i < 2);
        QCOMPARE(option->isChecked(), i == 2);
    }
    QVERIFY(!child<QProgressBar>(acc, QStringLiteral("progMain"))->isVisible());
    auto *grid = child<FlexGrid>(acc, QStringLiteral("Grid1"));
    // A row count of 1 means an empty grid, because the header counts as a row.
    QCOMPARE(grid->rows(), 1);
    QCOMPARE(grid->cols(), 11);
    const QStringList headers{"序号", "功能代码", "功能名称", "功能模块", "功能模组", "模组名称",
                              "查询", "新增",     "更新",     "删除",     "打印"};
    for (int c = 0; c < 11; ++c) {
        // The three module and type columns are hidden but keep their texts; code and tests still
        // read them by column number.
        QCOMPARE(grid->textMatrix(0, c), headers[c]);
        QCOMPARE(grid->view()->isColumnHidden(c), c >= 3 && c <= 5);
    }
    QCOMPARE(grid->view()->columnWidth(0), Twips::toPx(500));
    QCOMPARE(grid->view()->columnWidth(1), Twips::toPx(1200));
    QCOMPARE(grid->view()->columnWidth(2), Twips::toPx(2500));

    // The administrator's rights of the system module.
    auto *users = child<QComboBox>(acc, QStringLiteral("Combo2"));
    // The same steps as RightsSession::choose(). The administrator is the first item, as no
    // department has been chosen.
    users->showPopup();
    QTRY_VERIFY(users->view()->isVisible());
    users->view()->setCurrentIndex(users->view()->model()->index(0, 0));
    QTest::keyClick(users->view(), Qt::Key_Return);
    QTest::mouseClick(child<QRadioButton>(acc, QStringLiteral("optMod(0)")), Qt::LeftButton);
    // The header and the four functions of the system module.
    QCOMPARE(grid->rows(), 5);
    for (int r = 1; r < 5; ++r)
        for (int c = 6; c < 11; ++c)
            QCOMPARE(grid->textMatrix(r, c), QStringLiteral("1"));
    // Rows 1 and 2 differ in colour, which shows the striping of the data rows.
    QCOMPARE(grid->cellBackColor(1, 0), QColor(240, 248, 224));
    QCOMPARE(grid->cellBackColor(2, 0), QColor(224, 248, 224));
    // Take every right of 外观设置 away, and save.
    int look = -1;
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 2) == QStringLiteral("外观设置"))
            look = r;
    QVERIFY(look > 0);
    for (int c = 6; c < 11; ++c) {
        // The row found counts the header, the model does not, hence the minus one. Each click
        // turns one of the five flags from "1" to "0".
        const QRect cell = grid->view()->visualRect(grid->view()->model()->index(look - 1, c));
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QCoreApplication::processEvents(); // lays out the rebuilt function panel
    // Taken before saving, so the picture shows the cleared flags while the panel still lists the
    // function.
    main->grab().save(QDir::current().filePath(QStringLiteral("rights-window.png")));
    QTest::mouseClick(child<QPushButton>(acc, QStringLiteral("Command3")), Qt::LeftButton);
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("保存成功。"));
    QCOMPARE(shown[0].title, QStringLiteral("权限设置"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Information);
    // The sixth flag was 1 and is written as 0 here, because none of the five rights is left. That
    // flag is what takes the function out of the panel.
    QVERIFY(rights(QStringLiteral("admin"))
                .contains(QStringLiteral("admin|sys04|外观设置|MSys|02|系统管理|0|0|0|0|0|0")));
    // The panel follows the next time the module is chosen.
    QVERIFY(panelEntries().contains(QStringLiteral("外观设置")));
    QTest::mouseClick(child<CommandBar>(main.data(), QStringLiteral("CommandBars"))->buttonOf(101),
                      Qt::LeftButton);
    // Three links are left, the two of type 01 before the one of type 02.
    QCOMPARE(panelEntries(), (QStringList{QStringLiteral("用户设置"), QStringLiteral("部门设置"),
                                          QStringLiteral("权限设置")}));

    QTest::mouseClick(child<QPushButton>(acc, QStringLiteral("Command4")), Qt::LeftButton);
    // The subwindow may go away only after the event loop has run, so the count is retried rather
    // than read once.
    QTRY_COMPARE(main->mdiArea()->subWindowList().size(), 0);
}

// Follows the flags of one row through clicks and keys, then saves them. It also records where the
// progress bar stands while refilling and while saving.
void tst_rights_window::togglesByClickAndSpaceBar() {
    RightsSession s;
    // A second administrator, so that admin may take rights of 用户设置 from himself.
    addUser(QStringLiteral("boss"), QStringLiteral("老板"), QString());
    grantSystem(QStringLiteral("boss"), QStringLiteral("1 1 1 1 1 1"));
    // Puts a value other than "0" and "1" into 更新, grid column 8. It is written before the window
    // opens, so the grid reads it like any stored flag.
    testConn().execute(QStringLiteral("update UserAcc set FunEdit = ? where UserId = ? and FunCode = ?"),
                       {QStringLiteral("2"), QStringLiteral("admin"), QStringLiteral("sys01")});
    s.open();
    // Where the progress bar stands at each step of a long loop.
    auto *bar = child<QProgressBar>(s.acc, QStringLiteral("progMain"));
    QList<QRect> barPlaces;
    // Connected after open(), which creates the form, and before the first refill. With the window
    // as context, the connection ends when the window does.
    connect(s.acc->form(), &RightsForm::progress, s.acc, [&] {
        QVERIFY(bar->isVisible());
        barPlaces << bar->geometry();
    });
    s.choose(2, QStringLiteral("admin"));
    s.click(QStringLiteral("optMod(0)"));
    // Refilling: across the middle, a third of the way down.
    QCOMPARE(barPlaces.size(), 4);
    QCOMPARE(barPlaces.last().left(), (s.acc->width() - bar->width()) / 2);
    QCOMPARE(barPlaces.last().top(), s.acc->height() / 3);
    QVERIFY(!bar->isVisible());
    // Emptied so that the places recorded later come from saving alone.
    barPlaces.clear();
    const int users = s.rowOf(QStringLiteral("用户设置"));
    QVERIFY(users > 0);
    const QStringList before = s.rows();

    // The number, code and name columns and the header do nothing.
    s.clickCell(users, 0);
    s.clickCell(users, 1);
    s.clickCell(users, 2);
    // The click lands 5 pixels inside the header of column 6, a flag column, so it shows that the
    // header itself does not react.
    QTest::mouseClick(s.grid()->view()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(s.grid()->view()->columnViewportPosition(6) + 5, 5));
    QCOMPARE(s.rows(), before);

    // One click flips a flag; a second click flips it back.
    s.clickCell(users, 6);
    QCOMPARE(s.grid()->textMatrix(users, 6), QStringLiteral("0"));
    s.clickCell(users, 6);
    QCOMPARE(s.grid()->textMatrix(users, 6), QStringLiteral("1"));
    // A stored "2" stays as it is.
    s.clickCell(users, 8);
    QCOMPARE(s.grid()->textMatrix(users, 8), QStringLiteral("2"));

    // From the keyboard: the arrows move to a flag, the space bar flips it.
    QTableView *view = s.grid()->view();
    s.clickCell(users, 6); // "0" now
    // A click also makes the cell current, and the arrow keys go on from there.
    QCOMPARE(s.grid()->col(), 6);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(s.grid()->col(), 7);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(s.grid()->textMatrix(users, 7), QStringLiteral("0"));
    QTest::keyClick(view, Qt::Key_Right);
    // From here on, 更新 gets one press and must stay "2", while 删除 gets two presses and must come
    // back to "1".
    QTest::keyClick(view, Qt::Key_Space); // the "2"
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(s.grid()->textMatrix(users, 8), QStringLiteral("2"));
    QCOMPARE(s.grid()->textMatrix(users, 9), QStringLiteral("1"));

    // A screen reader reads the function, the column and the flag.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view);
    QVERIFY(table && table->tableInterface());
    // The accessible table counts rows like the model, without the header, but columns by their
    // full number, hidden ones included. Column 7 is therefore 新增 and column 10 is 打印.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(users - 1, 7);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("用户设置 新增：0"));
    QCOMPARE(table->tableInterface()->cellAt(users - 1, 10)->text(QAccessible::Name),
             QStringLiteral("用户设置 打印：1"));
    QVERIFY(s.texts().isEmpty());
    // Nothing is stored until saved.
    QVERIFY(rights(QStringLiteral("admin"))
                .contains(QStringLiteral("admin|sys01|用户设置|MSys|01|基础资料|1|1|2|1|1|1")));
    s.click(QStringLiteral("Command3"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("保存成功。")});
    QVERIFY(rights(QStringLiteral("admin"))
                .contains(QStringLiteral("admin|sys01|用户设置|MSys|01|基础资料|0|0|2|1|1|1")));
    // Saving: in the middle of the window.
    QCOMPARE(barPlaces.size(), 4);
    QCOMPARE(barPlaces.last().topLeft(),
             QPoint((s.acc->width() - bar->width()) / 2, (s.acc->height() - bar->height()) / 2));
    QVERIFY(!bar->isVisible());
}

// Covers functions that have no stored row for the user, and what choosing a department does to
// the user list.
void tst_rights_window::saveWithoutStoredRowsAndTheAdminItem() {
    RightsSession s;
    addPeople();
    // The function exists but nobody is granted it, so even the administrator has no row for it
    // until the first save.
    addFunction(QStringLiteral("out02"), QStringLiteral("派车"), QStringLiteral("MOut"), QStringLiteral("12"),
                QStringLiteral("车辆管理"));
    s.open();
    QCOMPARE(s.items(2), QStringList{QStringLiteral("admin")});
    QCOMPARE(s.items(1), (QStringList{QStringLiteral("D1 一部"), QStringLiteral("D2 二部")}));
    QCOMPARE(s.items(3), s.items(1));
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(s.combo(n)->currentIndex(), -1);

    // A module before any user: its functions with every flag "0".
    s.click(QStringLiteral("optMod(1)"));
    QCOMPARE(s.rows(), (QStringList{QStringLiteral("1|out01|打印送货|MOut|11|送货管理|0|0|0|0|0"),
                                    QStringLiteral("2|out02|派车|MOut|12|车辆管理|0|0|0|0|0")}));
    s.click(QStringLiteral("Command3"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("没有选择用户!")});
    s.choose(2, QStringLiteral("admin"));
    // out01 has a stored row and shows its "1"; out02 has none and shows "0". Missing rows read as
    // no right, not as an error.
    QCOMPARE(s.grid()->textMatrix(1, 6), QStringLiteral("1"));
    QCOMPARE(s.grid()->textMatrix(2, 6), QStringLiteral("0"));
    // Sets 打印 alone. One right is enough for the sixth flag, so the row is stored as 0|0|0|0|1|1.
    s.clickCell(2, 10);
    s.click(QStringLiteral("Command3"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("保存成功。")});
    QVERIFY(rights(QStringLiteral("admin"))
                .contains(QStringLiteral("admin|out02|派车|MOut|12|车辆管理|0|0|0|0|1|1")));

    // After a department is chosen, "admin" is no longer offered.
    s.choose(1, QStringLiteral("D1 一部"));
    QCOMPARE(s.items(2), (QStringList{QStringLiteral("u1 张三"), QStringLiteral("u2 李四")}));
    // Choosing a department replaces the user list and leaves no user chosen. Saving must then be
    // refused, although the grid still lists functions.
    QCOMPARE(s.combo(2)->currentText(), QString());
    s.click(QStringLiteral("Command3"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("没有选择用户!")});

    // A user without stored rights: every flag "0", and saving writes one row per function.
    s.choose(2, QStringLiteral("u1 张三"));
    QCOMPARE(s.rows(), (QStringList{QStringLiteral("1|out01|打印送货|MOut|11|送货管理|0|0|0|0|0"),
                                    QStringLiteral("2|out02|派车|MOut|12|车辆管理|0|0|0|0|0")}));
    s.click(QStringLiteral("Command3"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("保存成功。")});
    QCOMPARE(rights(QStringLiteral("u1")),
             (QStringList{QStringLiteral("u1|out01|打印送货|MOut|11|送货管理|0|0|0|0|0|0"),
                          QStringLiteral("u1|out02|派车|MOut|12|车辆管理|0|0|0|0|0|0")}));

    // "admin" comes back when the window opens again.
    s.open();
    QCOMPARE(s.items(2), QStringList{QStringLiteral("admin")});
}

// Covers the two ends of the function list: a module with no function at all, and a function whose
// name is null in the store.
void tst_rights_window::moduleWithoutFunctionsAndNullName() {
    RightsSession s;
    // The right is granted, but no function v01 is added to the function list. This leaves a
    // stored row in a module for which the grid has nothing to show.
    grant(QStringLiteral("admin"), QStringLiteral("v01"), QStringLiteral("会员"), QStringLiteral("MV"),
          QStringLiteral("1 1 1 1 1 1"));
    addFunction(QStringLiteral("out09"), QVariant(), QStringLiteral("MOut"));
    s.open();
    // The start module has no functions: the grid shows only its header, and saving clears the module.
    QCOMPARE(s.grid()->rows(), 1);
    s.choose(2, QStringLiteral("admin"));
    QCOMPARE(s.grid()->rows(), 1);
    s.click(QStringLiteral("Command3"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("保存成功。")});
    QCOMPARE(rights(QStringLiteral("admin")).filter(QStringLiteral("|MV|")), QStringList());
    // Five rows are left, those of the other modules; saving deletes within the chosen module.
    QCOMPARE(rights(QStringLiteral("admin")).size(), 5);

    // A function without a name is listed with an empty name and saved with one.
    s.click(QStringLiteral("optMod(1)"));
    QCOMPARE(s.rows(), (QStringList{QStringLiteral("1|out09||MOut|T1|组一|0|0|0|0|0"),
                                    QStringLiteral("2|out01|打印送货|MOut|11|送货管理|1|1|1|1|1")}));
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(s.grid()->view());
    // Without a function name the accessible name starts at the column, with no space in front.
    QCOMPARE(table->tableInterface()->cellAt(0, 6)->text(QAccessible::Name), QStringLiteral("查询：0"));
    s.clickCell(1, 6);
    s.click(QStringLiteral("Command3"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("保存成功。")});
    QVERIFY(
        rights(QStringLiteral("admin")).contains(QStringLiteral("admin|out09||MOut|T1|组一|1|0|0|0|0|1")));
}

// Applying writes the state of the check boxes to each function of the chosen module, whatever the
// grid shows.
void tst_rights_window::applyWithAndWithoutBoxes() {
    RightsSession s;
    addPeople();
    grantSystem(QStringLiteral("u1"), QStringLiteral("1 1 1 1 1 1"));
    // A row in a second module, with all flags set, to show that applying stays within the chosen
    // one.
    grant(QStringLiteral("u1"), QStringLiteral("out01"), QStringLiteral("打印送货"), QStringLiteral("MOut"),
          QStringLiteral("1 1 1 1 1 1"), QStringLiteral("11"), QStringLiteral("送货管理"));
    s.open();
    s.choose(1, QStringLiteral("D1 一部"));
    s.click(QStringLiteral("Command2"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("没有选择用户!")});
    s.choose(2, QStringLiteral("u1 张三"));
    s.click(QStringLiteral("optMod(0)"));
    s.clickCell(1, 6); // the grid's own flags play no part

    // No box checked: every flag "0" and nothing shown in the panel, for the module only.
    s.click(QStringLiteral("Command2"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("套用成功。")});
    QCOMPARE(rights(QStringLiteral("u1")).filter(QStringLiteral("|MSys|")).size(), 4);
    for (const QString &line : rights(QStringLiteral("u1")).filter(QStringLiteral("|MSys|")))
        QVERIFY2(line.endsWith(QStringLiteral("|0|0|0|0|0|0")), qPrintable(line));
    QVERIFY(rights(QStringLiteral("u1"))
                .contains(QStringLiteral("u1|out01|打印送货|MOut|11|送货管理|1|1|1|1|1|1")));
    // The grid is read again.
    for (int r = 1; r <= 4; ++r)
        QCOMPARE(s.rows()[r - 1].section(QLatin1Char('|'), 6), QStringLiteral("0|0|0|0|0"));

    QTest::mouseClick(child<QCheckBox>(s.acc, QStringLiteral("Check1")), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(s.acc, QStringLiteral("Check4")), Qt::LeftButton);
    s.click(QStringLiteral("Command2"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("套用成功。")});
    // 查询 and 删除 are checked, so the five flags are 1|0|0|1|0, and the sixth is 1 since there is a
    // right to show.
    for (const QString &line : rights(QStringLiteral("u1")).filter(QStringLiteral("|MSys|")))
        QVERIFY2(line.endsWith(QStringLiteral("|1|0|0|1|0|1")), qPrintable(line));
    QCOMPARE(s.rows()[0].section(QLatin1Char('|'), 6), QStringLiteral("1|0|0|1|0"));
}

// Copying replaces all rights of the target with those of the source and does not look at the
// chosen module. The target is the user in box 2, the source the one in box 4.
void tst_rights_window::copyAcrossModulesAndOntoTheSameUser() {
    RightsSession s;
    addPeople();
    grantSystem(QStringLiteral("u1"), QStringLiteral("1 0 1 0 1 1"));
    grant(QStringLiteral("u1"), QStringLiteral("out01"), QStringLiteral("打印送货"), QStringLiteral("MOut"),
          QStringLiteral("0 0 0 0 0 0"), QStringLiteral("11"), QStringLiteral("送货管理"));
    // The "2" and the row without any right must arrive unchanged; a copy does not reduce flags to
    // "0" and "1".
    grant(QStringLiteral("u1"), QStringLiteral("v01"), QStringLiteral("会员"), QStringLiteral("MV"),
          QStringLiteral("1 1 2 1 1 1"));
    // A row that the source lacks, in a module with no visible option. After the copy it must be
    // gone.
    grant(QStringLiteral("u2"), QStringLiteral("c01"), QStringLiteral("疗程"), QStringLiteral("MCure"),
          QStringLiteral("1 1 1 1 1 1"));
    s.open();
    s.choose(1, QStringLiteral("D1 一部"));
    s.choose(2, QStringLiteral("u2 李四"));
    s.click(QStringLiteral("optMod(0)"));
    s.click(QStringLiteral("Command1"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("没有选择用户!")});

    // The source's rows replace the target's in every module, hidden ones included.
    s.choose(3, QStringLiteral("D1 一部"));
    s.choose(4, QStringLiteral("u1 张三"));
    // Taken before the copy, to check afterwards that the source itself has lost nothing.
    const QStringList source = rights(QStringLiteral("u1"));
    s.click(QStringLiteral("Command1"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("复制成功。")});
    QCOMPARE(rights(QStringLiteral("u2")), rightsAs(QStringLiteral("u1"), QStringLiteral("u2")));
    QCOMPARE(rights(QStringLiteral("u1")), source);
    QCOMPARE(s.rows()[0].section(QLatin1Char('|'), 6), QStringLiteral("1|0|1|0|1")); // refilled

    // Onto the same user: the rights stay exactly as they were.
    s.choose(4, QStringLiteral("u2 李四"));
    // Takes the rows of all users. Deleting the target's rows before reading the source's would
    // empty u2 here, since both are the same user.
    const QStringList all = rights();
    s.click(QStringLiteral("Command1"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("复制成功。")});
    QCOMPARE(rights(), all);

    // A source without rights leaves the target without any.
    s.choose(3, QStringLiteral("D2 二部"));
    s.choose(4, QStringLiteral("u3 王五"));
    s.click(QStringLiteral("Command1"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("复制成功。")});
    // An empty source is not refused: it clears the target, and the copy still reports success.
    QCOMPARE(rights(QStringLiteral("u2")), QStringList());
    QCOMPARE(rights(QStringLiteral("u1")), source);
}

// The clerk may open the window but lacks 查询 on 权限设置. Functions are still listed with "0", but the
// rights of a chosen user are not read, so the grid must not be written back as if they were.
void tst_rights_window::addWithoutQueryRight() {
    RightsSession s(QStringLiteral("clerk"));
    addPeople();
    grant(QStringLiteral("clerk"), QStringLiteral("sys02"), QStringLiteral("权限设置"),
          QStringLiteral("MSys"), QStringLiteral("0 1 0 0 0 1"));
    // Gives the module chosen at the start a function, so the grid has a row as soon as the window
    // opens.
    addFunction(QStringLiteral("v01"), QStringLiteral("会员"), QStringLiteral("MV"));
    grantSystem(QStringLiteral("u1"), QStringLiteral("1 1 1 1 1 1"));
    grant(QStringLiteral("u1"), QStringLiteral("v01"), QStringLiteral("会员"), QStringLiteral("MV"),
          QStringLiteral("1 1 1 1 1 1"));
    grant(QStringLiteral("u2"), QStringLiteral("sys01"), QStringLiteral("用户设置"), QStringLiteral("MSys"),
          QStringLiteral("1 0 0 0 0 1"));
    s.open();
    QCOMPARE(s.rows(), QStringList{QStringLiteral("1|v01|会员|MV|T1|组一|0|0|0|0|0")});
    s.choose(1, QStringLiteral("D1 一部"));
    s.choose(2, QStringLiteral("u1 张三"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("您无权限操作。")});
    QCOMPARE(s.rows(), QStringList{QStringLiteral("1|v01|会员|MV|T1|组一|0|0|0|0|0")});

    // The grid shows no one's rights: saving and applying would write them over u1's.
    const QStringList unseen = rights();
    // The cell still flips, so the refusal comes from the buttons and not from a locked grid.
    s.clickCell(1, 7);
    s.click(QStringLiteral("Command3"));
    QTest::mouseClick(child<QCheckBox>(s.acc, QStringLiteral("Check5")), Qt::LeftButton);
    s.click(QStringLiteral("Command2"));
    const QString notShown = QStringLiteral("表格没有列出所选用户的权限，请重新选择用户或模块。");
    QCOMPARE(s.texts(), (QStringList{notShown, notShown}));
    QCOMPARE(rights(), unseen);
    // 新增 keeps the click and 打印 stays "0": a refused button neither refills the grid nor applies
    // the check box.
    QCOMPARE(s.rows(), QStringList{QStringLiteral("1|v01|会员|MV|T1|组一|0|1|0|0|0")});

    // Copy needs no grid: it writes, and the refill after it is refused.
    s.choose(3, QStringLiteral("D1 一部"));
    s.choose(4, QStringLiteral("u2 李四"));
    s.click(QStringLiteral("Command1"));
    QCOMPARE(s.texts(), (QStringList{QStringLiteral("复制成功。"), QStringLiteral("您无权限操作。")}));
    // u1 had five rows and now has u2's single one; the copy succeeded although its refill was
    // refused.
    QCOMPARE(rights(QStringLiteral("u1")), rightsAs(QStringLiteral("u2"), QStringLiteral("u1")));

    // A module whose functions the grid never listed is not written over with another module's.
    s.click(QStringLiteral("optMod(0)"));
    // The refused refill leaves v01 in the grid while the chosen module is now the system module.
    QCOMPARE(s.texts(), QStringList{QStringLiteral("您无权限操作。")});
    const QStringList before = rights();
    s.click(QStringLiteral("Command3"));
    s.click(QStringLiteral("Command2"));
    const QString notListed = QStringLiteral("表格没有列出所选模块的功能，请重新选择用户或模块。");
    // Neither the user nor the module matches the grid now, and the message names the module, so
    // that check comes first.
    QCOMPARE(s.texts(), (QStringList{notListed, notListed}));
    QCOMPARE(rights(), before);
}

void tst_rights_window::failureInTheMiddleChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("done");
    QTest::newRow("save") << "Command3"
                          << "保存权限出错。"
                          << "保存成功。";
    QTest::newRow("apply") << "Command2"
                           << "套用出错。"
                           << "套用成功。";
    QTest::newRow("copy") << "Command1"
                          << "复制权限失败。"
                          << "复制成功。";
}

// Runs once for each of the three writing buttons. Each must either write all its rows or leave
// the store as it was.
void tst_rights_window::failureInTheMiddleChangesNothing() {
    QFETCH(QString, button);
    QFETCH(QString, failure);
    QFETCH(QString, done);
    RightsSession s;
    addPeople();
    // The two users get different flags, and u2 one more function, so that a copy that works is
    // bound to change u1.
    grantSystem(QStringLiteral("u1"), QStringLiteral("1 0 0 0 0 1"));
    grantSystem(QStringLiteral("u2"), QStringLiteral("1 1 1 1 1 1"));
    grant(QStringLiteral("u2"), QStringLiteral("out01"), QStringLiteral("打印送货"), QStringLiteral("MOut"),
          QStringLiteral("1 1 1 1 1 1"), QStringLiteral("11"), QStringLiteral("送货管理"));
    s.open();
    s.choose(1, QStringLiteral("D1 一部"));
    s.choose(2, QStringLiteral("u1 张三"));
    s.choose(3, QStringLiteral("D1 一部"));
    s.choose(4, QStringLiteral("u2 李四"));
    s.click(QStringLiteral("optMod(0)"));
    for (int r = 1; r < s.grid()->rows(); ++r)
        s.clickCell(r, 7);
    QTest::mouseClick(child<QCheckBox>(s.acc, QStringLiteral("Check3")), Qt::LeftButton);
    const QStringList gridBefore = s.rows();

    // The store refuses the last row of 部门设置, after the old rows were deleted and others added.
    testConn().execute(
        QStringLiteral("create trigger refuse_dept before insert on UserAcc when new.FunCode = "
                       "'sys03' and new.UserId = 'u1' begin select raise(abort, '拒绝写入部门设置'); end"));
    const QStringList before = rights();
    s.click(button);
    const QStringList shown = s.texts();
    QCOMPARE(shown.size(), 1);
    // The message starts with the window's own text and carries the reason given by the store.
    QVERIFY2(shown[0].startsWith(failure) && shown[0].contains(QStringLiteral("拒绝写入部门设置")),
             qPrintable(shown[0]));
    if (button == QLatin1String("Command1"))
        QVERIFY(shown[0].endsWith(QStringLiteral("。")));
    QCOMPARE(rights(), before);
    // The flipped flags are still in the grid, so the same button can be pressed again without
    // editing anew.
    QCOMPARE(s.rows(), gridBefore); // not read again
    QVERIFY(!child<QProgressBar>(s.acc, QStringLiteral("progMain"))->isVisible());

    // The window stays usable.
    testConn().execute(QStringLiteral("drop trigger refuse_dept"));
    s.click(button);
    QCOMPARE(s.texts(), QStringList{done});
    // Guards against a success message with nothing written: whichever button was used, u1's rows
    // must differ from before.
    QVERIFY(rights(QStringLiteral("u1")) != before.filter(QStringLiteral("u1|")));
}

void tst_rights_window::resizeStretchesGridAndFrames() {
    RightsSession s;
    s.open();
    s.acc->resize(900, 600);
    FlexGrid *grid = s.grid();
    // QRect::right() is left plus width minus one, so 899 is the last pixel of a window 900 wide;
    // bottom() works the same way.
    QCOMPARE(grid->geometry().right(), 899);
    QCOMPARE(grid->geometry().bottom(), 599);
    const QPoint gridPlace = grid->pos();
    for (int i = 1; i <= 4; ++i) {
        auto *frame = child<QGroupBox>(s.acc, QStringLiteral("Frame%1").arg(i));
        // The frames stop 30 twips short of the window's right edge, whereas the grid reaches it.
        QCOMPARE(frame->x() + frame->width(), 900 - Twips::toPx(30));
    }
    s.acc->resize(1000, 700);
    QCOMPARE(grid->pos(), gridPlace);
    QCOMPARE(grid->size(), QSize(1000 - gridPlace.x(), 700 - gridPlace.y()));
    // Too small for the grid: nothing else moves.
    const QSize frameSize = child<QGroupBox>(s.acc, QStringLiteral("Frame1"))->size();
    // The window ends 10 pixels above the top of the grid, which would give the grid a negative
    // height.
    s.acc->resize(gridPlace.x() + 10, gridPlace.y() - 10);
    QCOMPARE(child<QGroupBox>(s.acc, QStringLiteral("Frame1"))->size(), frameSize);
}

// Goes through the cases where a write is refused with a warning, and saves a picture of the
// window with its message for most of them.
void tst_rights_window::refusedWritesAndTheirPictures() {
    RightsSession s;
    addPeople();
    grant(QStringLiteral("u1"), QStringLiteral("out01"), QStringLiteral("打印送货"), QStringLiteral("MOut"),
          QStringLiteral("0 0 0 0 0 0"), QStringLiteral("11"), QStringLiteral("送货管理"));
    s.open();
    s.acc->resize(1000, 640);
    // Presses the button and expects exactly one warning and an unchanged store. Messages from
    // earlier steps must be read first, or the count is wrong. An empty picture name means no
    // picture.
    auto refusal = [&](const QString &button, const QString &text, const QString &picture) {
        const QStringList before = rights();
        s.click(button);
        // Takes the messages directly instead of through texts(), because the title, the icon and
        // the picture need the whole record.
        const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, text);
        QCOMPARE(shown[0].title, QStringLiteral("权限设置"));
        QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
        QCOMPARE(rights(), before);
        if (!picture.isEmpty())
            saveWithMessage(s.acc, shown[0], picture);
    };

    // 套用权限 before any module is chosen: the grid lists no function.
    s.choose(2, QStringLiteral("admin"));
    QCOMPARE(s.grid()->rows(), 1);
    QTest::mouseClick(child<QCheckBox>(s.acc, QStringLiteral("Check1")), Qt::LeftButton);
    refusal(QStringLiteral("Command2"), QStringLiteral("表格没有列出任何功能，请重新选择模块。"),
            QStringLiteral("rights-apply-without-functions.png"));

    // Taking 查询 of 权限设置 from the only administrator.
    s.click(QStringLiteral("optMod(0)"));
    // With no second administrator stored, clearing this one flag would leave nobody able to open
    // the window again. The test of toggling adds another user for that reason.
    const int rightsRow = s.rowOf(QStringLiteral("权限设置"));
    s.clickCell(rightsRow, 6);
    QCOMPARE(s.grid()->textMatrix(rightsRow, 6), QStringLiteral("0"));
    refusal(QStringLiteral("Command3"),
            QStringLiteral("改动后将没有用户能打开用户设置和权限设置，权限没有改动。"),
            QStringLiteral("rights-last-administrator.png"));

    // The administrator's flags stay in the grid when the refill for u1 is refused.
    s.click(QStringLiteral("optMod(1)"));
    // Changes the store directly, since the window itself refuses this. The open window refuses
    // the next refill, so the right is looked up in the store then and not kept from opening.
    testConn().execute(QStringLiteral("update UserAcc set FunSrch = ? where UserId = ? and FunCode = ?"),
                       {QStringLiteral("0"), QStringLiteral("admin"), QStringLiteral("sys02")});
    s.choose(1, QStringLiteral("D1 一部"));
    s.choose(2, QStringLiteral("u1 张三"));
    // Reads the refusal of the refill, so that the next check finds its own warning alone.
    QCOMPARE(s.texts(), QStringList{QStringLiteral("您无权限操作。")});
    QCOMPARE(s.rows(), QStringList{QStringLiteral("1|out01|打印送货|MOut|11|送货管理|1|1|1|1|1")});
    // The five "1" flags in the grid are the administrator's; saving now would hand them to u1.
    refusal(QStringLiteral("Command3"), QStringLiteral("表格没有列出所选用户的权限，请重新选择用户或模块。"),
            QStringLiteral("rights-grid-of-another-user.png"));
    refusal(QStringLiteral("Command2"), QStringLiteral("表格没有列出所选用户的权限，请重新选择用户或模块。"),
            QString());
}

// Q_OBJECT is used on a class defined in this .cpp, so the generated .moc file must be included
// here, after the class.
VORLANE_GUI_TEST_MAIN(tst_rights_window)
#include "tst_rights_window.moc"
