/*
 * Works the user and department windows inside the main window with mouse and key events, and
 * compares fields, toolbar, grid, message boxes and dialogs with the store. A case creates a
 * Session, stores its rows through testConn(), opens a window with open(), which waits for the
 * list to load, and then acts through click(), type() and clickRow(). Message boxes go through the
 * shared record in MsgBox::Test: answers are queued before the click that asks, and takeShown()
 * empties the record, so a message not taken turns up in the next comparison. Some cases change
 * the logged-in user and set it back to admin themselves.
 */
#include "GuiTest.h"
#include "MessagePicture.h"
#include "ReportRows.h"
#include "TestHome.h"
#include "app/gui/MainWindow.h"
#include "foundation/Passwords.h"
#include "foundation/ProductSettings.h"
#include "login/gui/LoginWindow.h"
#include "masterdata/ListForm.h"
#include "masterdata/gui/ListWindow.h"
#include "reports/ReportForm.h"
#include "reports/ReportStore.h"
#include "reports/gui/ReportWindow.h"
#include "widgets/FlexGrid.h"
#include "widgets/Twips.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QToolBar>

namespace {

// These captions do several jobs: they are the panel entries passed to openFunction(), the window
// titles, the titles of the windows' messages, and the value by which helpers choose between the
// two tables.
const QString users = QStringLiteral("用户设置");
const QString depts = QStringLiteral("部门设置");

// A main window of a logged-in admin (every right) in a fresh home.
struct Session {
    // The first member and so the last one destroyed: the destructor's body has already removed
    // the windows when the home goes.
    TestHome home;
    SeamRecorder seams;
    QPointer<MainWindow> main;

    Session() {
        main = openMainWindow(home, QStringLiteral("admin"), QSize(1280, 860));
        // Drops what was said while the main window opened, so a case starts with an empty record.
        MsgBox::Test::takeShown();
    }
    ~Session() {
        // The print viewer is a top-level window of its own and is therefore looked up and deleted
        // separately, before the main window and the store.
        if (QWidget *viewer = findTopLevel(QStringLiteral("frmPrint")))
            delete viewer;
        delete main.data();
    }

    // Opens the window of a panel entry and waits until its list is loaded.
    ListWindow *open(const QString &caption) {
        auto *w = qobject_cast<ListWindow *>(main->openFunction(caption));
        // The list is loaded from the event loop after the window has opened, and qWaitFor() keeps
        // that loop running. The result is null when the entry gives no ListWindow or when loading
        // does not end within the default timeout, so callers check it before use.
        if (w && !QTest::qWaitFor([w] { return w->form()->isLoaded(); }))
            return nullptr;
        return w;
    }
};

// Gives null when the window has no such box. fields() relies on that for txt(2), which the user
// window lacks.
QLineEdit *txt(ListWindow *w, int i) {
    return child<QLineEdit>(w, QStringLiteral("txt(%1)").arg(i));
}
QComboBox *cmb(ListWindow *w) {
    return child<QComboBox>(w, QStringLiteral("cmb(0)"));
}
FlexGrid *grid(ListWindow *w) {
    return child<FlexGrid>(w, QStringLiteral("grdMain"));
}
QAction *action(ListWindow *w, const QString &key) {
    return toolbarAction(w, key);
}
void click(ListWindow *w, const QString &key) {
    clickToolbar(w, key);
}
// The keys come out in toolbar order, joined by blanks, so that a whole mode can be compared with
// one text such as iniKeys. "h" is asked for as well and would show up if the help button were
// ever enabled.
QString enabledKeys(ListWindow *w) {
    QStringList on;
    for (const char *key : {"srch", "add", "print", "edit", "del", "save", "giveup", "out", "h"})
        if (action(w, QString::fromLatin1(key))->isEnabled())
            on << QString::fromLatin1(key);
    return on.join(QLatin1Char(' '));
}
// The entry fields in order: txt(0), txt(1), cmb(0) and, in the department window, txt(2).
QList<QWidget *> fields(ListWindow *w) {
    // The positions match the form's field indexes: texts(w)[2] and w->form()->text(2) both mean
    // the department. The list has three entries for users and four for departments.
    QList<QWidget *> f{txt(w, 0), txt(w, 1), cmb(w)};
    if (QLineEdit *remark = txt(w, 2))
        f << remark;
    return f;
}
QString fieldText(QWidget *field) {
    if (auto *c = qobject_cast<QComboBox *>(field))
        return c->currentText();
    // The cast needs no check because fields() puts nothing but combo boxes and line edits into
    // its list.
    return static_cast<QLineEdit *>(field)->text();
}
QStringList texts(ListWindow *w) {
    QStringList t;
    for (QWidget *f : fields(w))
        t << fieldText(f);
    return t;
}
// "1" for each field that can be typed into, "0" for a locked one.
QString editable(ListWindow *w) {
    QString s;
    for (QWidget *f : fields(w)) {
        auto *c = qobject_cast<QComboBox *>(f);
        // A combo box has no read-only state of its own; its inner line edit carries it.
        const bool readOnly = c ? c->lineEdit()->isReadOnly() : static_cast<QLineEdit *>(f)->isReadOnly();
        s += readOnly ? QLatin1Char('0') : QLatin1Char('1');
    }
    return s;
}
void typeInto(QWidget *field, const QString &text) {
    auto *c = qobject_cast<QComboBox *>(field);
    // The text goes in as key events to the line edit, not by a setter, so a locked field refuses
    // it as it would refuse a person.
    QLineEdit *edit = c ? c->lineEdit() : static_cast<QLineEdit *>(field);
    edit->selectAll();
    // Removes the old text first. With an empty new text the field is simply left cleared.
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
}
void type(ListWindow *w, const QStringList &values) {
    // Assigned by position; a list shorter than the fields leaves the remaining ones as they are.
    const QList<QWidget *> f = fields(w);
    for (int i = 0; i < values.size(); ++i)
        typeInto(f[i], values[i]);
}
// The grid's data rows as shown.
QList<QStringList> gridRows(ListWindow *w) {
    FlexGrid *g = grid(w);
    QList<QStringList> rows;
    // Row 0 is the header, which the grid counts in rows(). An empty table therefore has rows() ==
    // 1 and gives an empty list here.
    for (int r = 1; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->cols(); ++c)
            cells << g->textMatrix(r, c);
        rows << cells;
    }
    return rows;
}
// A click on a cell of the grid, as a person clicks; row 0 is the header.
void clickRow(ListWindow *w, int row) {
    QTableView *view = grid(w)->view();
    if (row == 0) {
        QWidget *header = view->horizontalHeader()->viewport();
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(view->columnViewportPosition(1) + 5, 5));
        return;
    }
    // The view's model does not count the header, so grid row 3 is model row 2. The click goes to
    // column 1, the id.
    const QModelIndex index = view->model()->index(row - 1, 1);
    // A row outside the visible part has no place in the viewport that a click could hit, so it is
    // scrolled in first.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}
// Gives the row as clickRow() counts it. For an id that is not shown it gives 0, and clickRow(w,
// 0) clicks the header without any failure, so a case that depends on the row should check it.
int rowOf(ListWindow *w, const QString &id) {
    const QList<QStringList> rows = gridRows(w);
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].value(1) == id)
            return r + 1;
    return 0;
}

// What a message box said: icon, title and text, and "?" for a question.
QString describe(const MsgBox::Shown &m) {
    // Indexed by the numeric value of MsgBox::Icon, so the names have to stay in the order of that
    // enumeration.
    static const char *const icons[] = {"none", "information", "warning", "question", "critical"};
    return QStringLiteral("%1%2 %3: %4")
        .arg(QLatin1String(icons[static_cast<int>(m.icon)]),
             m.buttons == MsgBox::Buttons::YesNo ? QStringLiteral("?") : QString(), m.title, m.text);
}
QStringList shownMessages() {
    QStringList d;
    for (const MsgBox::Shown &m : MsgBox::Test::takeShown())
        d << describe(m);
    return d;
}

// The columns are QVariants so that a case can store a real null, which must be shown like an
// empty text.
void storeDept(const QString &id, const QVariant &name, const QVariant &parent, const QVariant &remark) {
    testConn().execute(QStringLiteral("insert into DeptInfo (DeptId, DeptName, ParentDept, Remark) "
                                      "values (?, ?, ?, ?)"),
                       {id, name, parent, remark});
}
// Names no password column, so the user has no password until setPasswordDialog() gives one.
void storeUser(const QString &id, const QVariant &name, const QVariant &dept) {
    testConn().execute(QStringLiteral("insert into UserInfo (UserId, UserName, UserDept) values (?, ?, ?)"),
                       {id, name, dept});
}
// Lowers a right that has a row in UserAcc; for a function without a row the update changes
// nothing. It acts on whoever testUser() names at that moment.
void setRight(const QString &funCode, const QString &column, const QString &flag) {
    testConn().execute(
        QStringLiteral("update UserAcc set %1 = ? where UserId = ? and FunCode = ?").arg(column),
        {flag, testUser().userId, funCode});
}
QString funCodeOf(const QString &caption) {
    return caption == users ? QStringLiteral("sys01") : QStringLiteral("sys03");
}

// Two departments and a user in each window's table.
void storeSample() {
    // D01 exists and has a name, so the department of u1 and the parent of D02 are both shown as
    // "D01 总部". The two tables are filled whichever window a case opens, because the user list
    // looks names up in the departments.
    storeDept(QStringLiteral("D01"), QStringLiteral("总部"), QString(), QStringLiteral("本部"));
    storeDept(QStringLiteral("D02"), QStringLiteral("一分厂"), QStringLiteral("D01"), QString());
    storeUser(QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("D01"));
}

// The stored columns of a record of the window's table, "<null>" for null; empty when there is none.
QStringList storedRow(const QString &caption, const QString &id) {
    const bool isUsers = caption == users;
    // The first column is the id and also serves in the where clause below. The indexes agree with
    // the entry fields: 1 is the name, 2 the department code.
    const QStringList columns = isUsers ? QStringList{"UserId", "UserName", "UserDept"}
                                        : QStringList{"DeptId", "DeptName", "ParentDept", "Remark"};
    const RecordSet rs = testConn().open(
        QStringLiteral("select * from %1 where %2 = ?")
            .arg(isUsers ? QStringLiteral("UserInfo") : QStringLiteral("DeptInfo"), columns[0]),
        {id});
    QStringList row;
    if (rs.recordCount() == 0)
        return row;
    for (const QString &c : columns)
        row << (rs.value(c).isNull() ? QStringLiteral("<null>") : rs.value(c).toString());
    return row;
}

[[nodiscard]] bool searchThroughDialog(ListWindow *w, const QString &dialogName, int choice,
                                       const QString &from, const QString &to, int button = 0) {
    // The first function opens the dialog, the second works in it once it is there. Choice 0
    // searches by id and 1 by name; button 0 searches and button 1 goes back. The result says
    // whether the step ran, and DIALOG_STEP turns a false one into a failure.
    return actOnDialog(
        dialogName, [=] { click(w, QStringLiteral("srch")); },
        [=](QWidget *dialog) {
            child<QComboBox>(dialog, QStringLiteral("cmbFld"))->setCurrentIndex(choice);
            typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)")), from);
            typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(1)")), to);
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1(%1)").arg(button)),
                              Qt::LeftButton);
        });
}

// The three sets of enabled buttons: nothing chosen, a record shown, and adding or editing. The
// last two modes share a set and differ in whether the id box is unlocked. The keys must stand in
// the order in which enabledKeys() lists them.
const QString iniKeys = QStringLiteral("srch add out");
const QString browseKeys = QStringLiteral("srch print edit del giveup out");
const QString editKeys = QStringLiteral("save giveup out");

void addWindowColumn() {
    QTest::addColumn<QString>("caption");
    // The caption is the whole data of most cases, which therefore run once for each window.
    QTest::newRow("users") << users;
    QTest::newRow("departments") << depts;
}

} // namespace

class tst_list_windows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensFromThePanel_data() { addWindowColumn(); }
    void opensFromThePanel();
    void modesAndToolbar_data() { addWindowColumn(); }
    void modesAndToolbar();
    void messages_data();
    void messages();
    void gridRowsAndCodeColumns();
    void searchNarrowsAndSurvivesSaveAndDelete();
    void searchDialogEndings_data() { addWindowColumn(); }
    void searchDialogEndings();
    void printCopiesTheShownRows_data() { addWindowColumn(); }
    void printCopiesTheShownRows();
    void failuresOutsideTheSave();
    void setPasswordDialog();
    void departmentListsFollowDepartments();
    void progressAndPictures();
    void typedDepartmentCodeStaysAsTyped_data() { addWindowColumn(); }
    void typedDepartmentCodeStaysAsTyped();
    void idBoxRefusesEveryChangeWhileEditing_data();
    void idBoxRefusesEveryChangeWhileEditing();
    void closingAsksAboutTypedWork_data() { addWindowColumn(); }
    void closingAsksAboutTypedWork();
    void deletesThatWouldLockEveryoneOut();
    void changedOnAnotherPc();
};

void tst_list_windows::opensFromThePanel() {
    QFETCH(QString, caption);
    Session s;
    ListWindow *w = s.open(caption);
    QVERIFY(w);
    const bool isUsers = caption == users;
    QCOMPARE(w->objectName(), isUsers ? QStringLiteral("frmUser") : QStringLiteral("frmDept"));
    QCOMPARE(w->windowTitle(), caption);
    // Once: a second open brings the same window forward without loading it again.
    QSignalSpy loads(w->form(), &ListForm::loaded);
    QCOMPARE(s.main->openFunction(caption), w);
    QCOMPARE(s.main->mdiArea()->subWindowList().size(), 1);
    // A second load would be started from the event loop, so the loop gets a moment to run before
    // the count is trusted.
    QTest::qWait(20);
    QCOMPARE(loads.count(), 0);
    QCOMPARE(s.main->mdiArea()->subWindowList()[0]->geometry(), s.main->mdiArea()->viewport()->rect());

    // Places in twips.
    auto *frame = child<QFrame>(w, QStringLiteral("fraTop"));
    // A twip is 1/1440 inch, so at 96 dpi 600 twips are 40 pixels. The frame leaves 20 twips free
    // on either side, and it is higher for departments because the remark takes a second line of
    // fields.
    QCOMPARE(frame->geometry(), QRect(Twips::toPx(20), Twips::toPx(600), w->width() - Twips::toPx(40),
                                      Twips::toPx(isUsers ? 855 : 1335)));
    // The grid starts below the frame and reaches down to the window's lower edge, so its height
    // is whatever remains.
    QCOMPARE(grid(w)->geometry(), QRect(0, Twips::toPx(isUsers ? 1560 : 2040), w->width(),
                                        w->height() - Twips::toPx(isUsers ? 1560 : 2040)));
    QCOMPARE(txt(w, 0)->geometry(), Twips::rect(1200, 240, 2055, 360));
    QCOMPARE(txt(w, 1)->geometry(), Twips::rect(4800, 240, 2055, 360));
    QCOMPARE(cmb(w)->geometry(), Twips::rect(8400, 240, 2055, 345));
    // Only the place is compared. The size given to rect() is zero and is dropped by topLeft().
    QCOMPARE(child<QLabel>(w, QStringLiteral("Label1(1)"))->pos(), Twips::rect(3720, 285, 0, 0).topLeft());
    const QStringList labels = isUsers ? QStringList{"用户编号", "用户姓名", "所属部门"}
                                       : QStringList{"部门编号", "部门名称", "所属部门", "备    注"};
    for (int i = 0; i < labels.size(); ++i) {
        auto *label = child<QLabel>(w, QStringLiteral("Label1(%1)").arg(i));
        QCOMPARE(label->text(), labels[i]);
        QCOMPARE(label->font().pointSizeF(), 11.25);
        QCOMPARE(fields(w)[i]->font().pointSizeF(), 11.25);
        // The caption "备    注" is padded with blanks to the width of the others. The accessible
        // name is the same text without them, so a screen reader gets one word.
        QCOMPARE(fields(w)[i]->accessibleName(), QString(labels[i]).remove(QLatin1Char(' ')));
    }
    if (isUsers) {
        auto *button = child<QPushButton>(w, QStringLiteral("Command1"));
        QCOMPARE(button->text(), QStringLiteral("设置密码"));
        QCOMPARE(button->geometry(), Twips::rect(10920, 240, 1335, 375));
        QVERIFY(!txt(w, 2));
    } else {
        QCOMPARE(txt(w, 2)->geometry(), Twips::rect(1200, 840, 5655, 360));
        QCOMPARE(child<QLabel>(w, QStringLiteral("Label1(3)"))->pos(), Twips::rect(120, 885, 0, 0).topLeft());
    }
    QVERIFY(cmb(w)->isEditable());

    // The toolbar: captions under images, 帮助 never enabled.
    const QStringList keys =
        QStringLiteral("srch add print edit del save giveup out h").split(QLatin1Char(' '));
    const QStringList captions =
        QStringLiteral("查询 新增 打印 更新 删除 存档 放弃 离开 帮助").split(QLatin1Char(' '));
    for (int i = 0; i < keys.size(); ++i) {
        QAction *a = action(w, keys[i]);
        QVERIFY2(a, qPrintable(keys[i]));
        QCOMPARE(a->text(), captions[i]);
        QVERIFY(!a->icon().isNull());
    }
    auto *bar = child<QToolBar>(w, QStringLiteral("Toolbar"));
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(bar->width(), w->width());
    // A lower bound and not an exact height, since the style may need more room for icon and
    // caption.
    QVERIFY(bar->height() >= Twips::toPx(555));

    // The grid's header and widths: 6, 15, 20, 30 (and 50) times the width of "A".
    FlexGrid *g = grid(w);
    const QStringList headers = isUsers ? QStringList{"序号", "用户编号", "用户姓名", "所属部门"}
                                        : QStringList{"序号", "部门编号", "部门名称", "所属部门", "备注"};
    QCOMPARE(g->cols(), headers.size());
    // Column widths are kept in twips, so the width of "A" is converted from pixels: 8 pixels at
    // 96 dpi are 120 twips, and the first column is then 6 * 120 = 720.
    const double a = QFontMetricsF(w->font()).horizontalAdvance(QLatin1Char('A')) * 1440.0 / w->logicalDpiX();
    // The fifth factor belongs to the remark; the loop ends at the number of headers, so for users
    // it is not used.
    const int times[] = {6, 15, 20, 30, 50};
    for (int c = 0; c < headers.size(); ++c) {
        QCOMPARE(g->textMatrix(0, c), headers[c]);
        QCOMPARE(g->cellAlignment(0, c), Qt::Alignment(Qt::AlignCenter));
        QVERIFY(qAbs(g->colWidth(c) - qRound(times[c] * a)) <= 15); // within a pixel
    }
    QCOMPARE(g->fixedBackColor(), QColor(190, 218, 178));

    // Resizing keeps the frame and the grid to the window, down to nothing.
    QMdiSubWindow *sub = s.main->mdiArea()->subWindowList()[0];
    sub->resize(700, 500);
    QCOMPARE(frame->width(), w->width() - Twips::toPx(40));
    QCOMPARE(g->height(), w->height() - g->y());
    // Smaller than toolbar and frame together. The remaining height would come out negative here
    // and has to stop at 0.
    sub->resize(60, 60);
    QCOMPARE(g->height(), qMax(0, w->height() - g->y()));
}

void tst_list_windows::modesAndToolbar() {
    QFETCH(QString, caption);
    Session s;
    storeSample();
    const bool isUsers = caption == users;
    ListWindow *w = s.open(caption);
    QVERIFY(w);
    const int n = static_cast<int>(fields(w).size());
    QCOMPARE(n, isUsers ? 3 : 4);
    const QString locked(n, QLatin1Char('0'));
    const QString unlocked(n, QLatin1Char('1'));
    // While editing, the id alone is locked: "011" for users and "0111" for departments.
    const QString editingId = QLatin1Char('0') + QString(n - 1, QLatin1Char('1'));
    const QStringList empty(n, QString());
    auto *setPwd = child<QPushButton>(w, QStringLiteral("Command1"));
    // Compares the whole state at once: buttons, locks, texts, the password button and the form's
    // two mode flags. The flags are worked out from the expected buttons and locks. A failing
    // QCOMPARE leaves only this lambda, so the case is marked as failed but runs on.
    auto expect = [&](const QString &keys, const QString &edit, const QStringList &shown) {
        QCOMPARE(enabledKeys(w), keys);
        QCOMPARE(editable(w), edit);
        QCOMPARE(texts(w), shown);
        if (setPwd)
            QCOMPARE(setPwd->isEnabled(), edit != locked);
        QCOMPARE(w->form()->adding(), keys == editKeys && edit == unlocked);
        QCOMPARE(w->form()->editing(), keys == editKeys && edit == editingId);
    };
    // The rows as they were before any change. rowTexts() counts from 1 like clickRow() and drops
    // the running number, so its result lines up with the fields. The list is not renewed after
    // the saved edit; from then on "typed" holds what row 1 shows.
    const QList<QStringList> stored = gridRows(w);
    QVERIFY(stored.size() >= 2);
    auto rowTexts = [&](int row) {
        return stored[row - 1].mid(1);
    };

    // Initial.
    expect(iniKeys, locked, empty);
    clickRow(w, 0); // the header row changes nothing
    expect(iniKeys, locked, empty);
    // Adding, given up: Initial again.
    click(w, QStringLiteral("add"));
    expect(editKeys, unlocked, empty);
    // A department without further entries: the remaining fields stay empty, and giving up has to
    // clear these two as well.
    type(w, {QStringLiteral("n1"), QStringLiteral("新的")});
    click(w, QStringLiteral("giveup"));
    expect(iniKeys, locked, empty);
    // Browsing: the row's cells in the fields.
    clickRow(w, 1);
    expect(browseKeys, locked, rowTexts(1));
    // Editing: the id stays locked.
    click(w, QStringLiteral("edit"));
    expect(editKeys, editingId, rowTexts(1));
    typeInto(txt(w, 1), QStringLiteral("改过"));
    // Giving up an edit keeps the typed text, locked; the grid still shows the stored values.
    click(w, QStringLiteral("giveup"));
    QStringList typed = rowTexts(1);
    typed[1] = QStringLiteral("改过");
    expect(browseKeys, locked, typed);
    QCOMPARE(gridRows(w), stored);
    // Giving up browsing: Initial.
    click(w, QStringLiteral("giveup"));
    expect(iniKeys, locked, empty);
    // A row clicked while adding or editing drops the input without a question.
    click(w, QStringLiteral("add"));
    type(w, {QStringLiteral("n2")});
    clickRow(w, 2);
    expect(browseKeys, locked, rowTexts(2));
    click(w, QStringLiteral("edit"));
    typeInto(txt(w, 1), QStringLiteral("不要"));
    clickRow(w, 1);
    expect(browseKeys, locked, rowTexts(1));
    // Covers all steps so far: neither giving up nor choosing another row may ask anything. Only
    // closing the window does.
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    // An edit saved: Browsing with the saved values.
    click(w, QStringLiteral("edit"));
    typeInto(txt(w, 1), QStringLiteral("改名"));
    click(w, QStringLiteral("save"));
    typed = rowTexts(1);
    typed[1] = QStringLiteral("改名");
    expect(browseKeys, locked, typed);
    QCOMPARE(gridRows(w)[0][2], QStringLiteral("改名"));
    // An add saved: Initial.
    click(w, QStringLiteral("add")); // disabled while browsing
    QCOMPARE(enabledKeys(w), browseKeys);
    click(w, QStringLiteral("giveup"));
    click(w, QStringLiteral("add"));
    type(w, {QStringLiteral("n3"), QStringLiteral("三")});
    click(w, QStringLiteral("save"));
    expect(iniKeys, locked, empty);
    QVERIFY(rowOf(w, QStringLiteral("n3")) > 0);
    // A delete done: Initial.
    clickRow(w, rowOf(w, QStringLiteral("n3")));
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    click(w, QStringLiteral("del"));
    expect(iniKeys, locked, empty);
    QCOMPARE(rowOf(w, QStringLiteral("n3")), 0);
    // 查询 and 打印 leave the mode as it is.
    clickRow(w, 1);
    click(w, QStringLiteral("print"));
    expect(browseKeys, locked, typed);
    // The viewer stays open for the rest of the case; the Session deletes it.
    QVERIFY(findTopLevel(QStringLiteral("frmPrint")));
    MsgBox::Test::takeShown();
    // 离开 closes the window.
    QPointer<ListWindow> gone = w;
    click(w, QStringLiteral("out"));
    QTRY_VERIFY(gone.isNull());
    QTRY_COMPARE(s.main->mdiArea()->subWindowList().size(), 0);
}

void tst_list_windows::messages_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("expected");
    const QString app = ProductSettings::title();
    // The first part is the program's own sentence, the part in brackets the text SQLite gives for
    // the error. The message has no icon and carries the product's title.
    const QString readOnly =
        QStringLiteral("none %1: 数据库文件是只读的，无法写入。（attempt to write a readonly database）")
            .arg(app);
    // The texts of "situation" are not mere labels: messages() chooses its steps by their
    // beginning, their ending or the whole text. The expected messages stand in the order in which
    // they appear, and a failed save has two.
    const struct {
        const char *situation;
        QStringList userTexts;
        QStringList deptTexts;
    } cases[] = {
        {"opened without FunSrch",
         {"warning 用户设置: 您无权限操作！"},
         {"warning 部门设置: 您无权限操作！"}},
        {"srch without its right", {"warning 用户设置: 无权限操作。"}, {"warning 部门设置: 无权限操作。"}},
        {"add without its right", {"warning 用户设置: 无权限操作。"}, {"warning 部门设置: 无权限操作。"}},
        {"edit without its right", {"warning 用户设置: 无权限操作。"}, {"warning 部门设置: 无权限操作。"}},
        {"del without its right", {"warning 用户设置: 无权限操作。"}, {"warning 部门设置: 无权限操作。"}},
        {"save with an empty id",
         {"warning 用户设置: 用户编号不能为空。"},
         {"warning 部门设置: 部门编号不能为空。"}},
        {"add: id exists", {"warning 用户设置: 用户 X1 已存在。"}, {"warning 部门设置: 部门 X1 已存在。"}},
        {"add saved",
         {"information 用户设置: 用户 X2 保存成功！"},
         {"information 部门设置: 部门 X2 保存成功！"}},
        {"edit saved",
         {"information 用户设置: 用户 X1 更新成功。"},
         {"information 部门设置: 部门 X1 更新成功。"}},
        {"add failed",
         {readOnly, "warning 用户设置: 数据保存出错。"},
         {readOnly, "warning 部门设置: 数据保存出错。"}},
        {"edit failed",
         {readOnly, "warning 用户设置: 数据保存出错。"},
         {readOnly, "warning 部门设置: 数据保存出错。"}},
        {"delete answered no",
         {"warning? 用户设置: 确定删除用户 X1 吗？"},
         {"warning? 部门设置: 确定删除部门 X1 吗？"}},
        {"delete done",
         {"warning? 用户设置: 确定删除用户 X1 吗？", "information 用户设置: 用户编号 X1 删除成功。"},
         {"warning? 部门设置: 确定删除部门 X1 吗？", "information 部门设置: 部门编号 X1 删除成功。"}},
    };
    for (const auto &c : cases) {
        QTest::addRow("users: %s", c.situation) << users << QString::fromUtf8(c.situation) << c.userTexts;
        QTest::addRow("departments: %s", c.situation)
            << depts << QString::fromUtf8(c.situation) << c.deptTexts;
    }
}

void tst_list_windows::messages() {
    QFETCH(QString, caption);
    QFETCH(QString, situation);
    QFETCH(QStringList, expected);
    Session s;
    if (caption == users)
        storeUser(QStringLiteral("X1"), QStringLiteral("甲"), QString());
    else
        storeDept(QStringLiteral("X1"), QStringLiteral("甲"), QString(), QString());
    const QString code = funCodeOf(caption);
    // This right is tested while the window loads, so it is taken away before opening. The other
    // rights are taken away later, with the window already open.
    const bool noSearch = situation == QLatin1String("opened without FunSrch");
    if (noSearch)
        setRight(code, QStringLiteral("FunSrch"), QStringLiteral("0"));
    ListWindow *w = s.open(caption);
    QVERIFY(w);
    if (!noSearch)
        QCOMPARE(shownMessages(), QStringList());
    // The first word is the toolbar key: "edit without its right" gives "edit".
    const QString right = situation.section(QLatin1Char(' '), 0, 0);
    // Kept up to date below as the number of rows the grid should have at the end: one more after
    // a saved add, one less after a delete, 0 without the right to search.
    int rowsBefore = gridRows(w).size();

    // Has to stand before the branches for "add" and "edit", because these situations begin with
    // the same words.
    if (situation.endsWith(QLatin1String("without its right"))) {
        // The two lists run in parallel: "del" is at position 3, where the other list has "Del",
        // which gives the column FunDel.
        const QString column =
            QStringLiteral("Fun") + QStringLiteral("Srch Add Edit Del")
                                        .split(QLatin1Char(' '))
                                        .at(QStringList{"srch", "add", "edit", "del"}.indexOf(right));
        // Edit and delete are enabled only while a record is shown. Search and add get the initial
        // mode back on the next lines.
        clickRow(w, rowOf(w, QStringLiteral("X1")));
        if (right == QLatin1String("srch") || right == QLatin1String("add"))
            click(w, QStringLiteral("giveup")); // Initial, where they are enabled
        const QString before = enabledKeys(w);
        // Changed after the window was opened and just before the click, so the refusal shows that
        // the right is read again at the click and not remembered from loading.
        setRight(code, column, QStringLiteral("0"));
        click(w, right);
        QCOMPARE(enabledKeys(w), before); // refused: the mode stays
        QVERIFY(
            !findTopLevel(caption == users ? QStringLiteral("frmUserSrch") : QStringLiteral("frmDeptSrch")));
    } else if (situation == QLatin1String("save with an empty id")) {
        click(w, QStringLiteral("add"));
        typeInto(txt(w, 1), QStringLiteral("没有编号"));
        click(w, QStringLiteral("save"));
        QCOMPARE(enabledKeys(w), editKeys);
        QCOMPARE(txt(w, 1)->text(), QStringLiteral("没有编号"));
    } else if (situation.startsWith(QLatin1String("add"))) {
        if (situation == QLatin1String("add failed"))
            testConn().execute(QStringLiteral("pragma query_only = 1"));
        click(w, QStringLiteral("add"));
        const QString id =
            situation == QLatin1String("add: id exists") ? QStringLiteral("X1") : QStringLiteral("X2");
        type(w, {id, QStringLiteral("乙")});
        click(w, QStringLiteral("save"));
        if (situation == QLatin1String("add saved")) {
            QCOMPARE(enabledKeys(w), iniKeys);
            ++rowsBefore;
        } else {
            QCOMPARE(enabledKeys(w), editKeys); // the mode and the typed fields stay
            QCOMPARE(texts(w).mid(0, 2), (QStringList{id, QStringLiteral("乙")}));
        }
    } else if (situation.startsWith(QLatin1String("edit"))) {
        if (situation == QLatin1String("edit failed"))
            testConn().execute(QStringLiteral("pragma query_only = 1"));
        clickRow(w, rowOf(w, QStringLiteral("X1")));
        click(w, QStringLiteral("edit"));
        typeInto(txt(w, 1), QStringLiteral("丙"));
        click(w, QStringLiteral("save"));
        QCOMPARE(enabledKeys(w), situation == QLatin1String("edit saved") ? browseKeys : editKeys);
        // The typed name is in the box either way: after a success because it was saved, after a
        // failure because the input stays.
        QCOMPARE(txt(w, 1)->text(), QStringLiteral("丙"));
    } else if (situation.startsWith(QLatin1String("delete"))) {
        clickRow(w, rowOf(w, QStringLiteral("X1")));
        const bool yes = situation == QLatin1String("delete done");
        MsgBox::Test::queueAnswer(yes ? MsgBox::Answer::Yes : MsgBox::Answer::No);
        click(w, QStringLiteral("del"));
        QCOMPARE(enabledKeys(w), yes ? iniKeys : browseKeys);
        QCOMPARE(txt(w, 0)->text(), yes ? QString() : QStringLiteral("X1"));
        rowsBefore -= yes ? 1 : 0;
    } else if (noSearch) {
        QCOMPARE(enabledKeys(w), iniKeys);
        rowsBefore = 0;
    }
    QCOMPARE(shownMessages(), expected);
    testConn().execute(QStringLiteral("pragma query_only = 0"));
    QCOMPARE(gridRows(w).size(), rowsBefore);
    // What the grid shows is what is stored.
    const RecordSet rs =
        testConn().open(QStringLiteral("select count(*) as n from %1")
                            .arg(caption == users ? QStringLiteral("UserInfo") : QStringLiteral("DeptInfo")));
    // Left out without the right to search, where the grid is empty although records are stored.
    if (!noSearch)
        QCOMPARE(rs.value(QStringLiteral("n")).toInt(), rowsBefore);
}

void tst_list_windows::gridRowsAndCodeColumns() {
    Session s;
    storeSample();
    // The parents cover the odd cases: D03 belongs to itself, and D04 has no name and names D99,
    // which does not exist.
    storeDept(QStringLiteral("D03"), QStringLiteral("自己"), QStringLiteral("D03"), QVariant());
    storeDept(QStringLiteral("D04"), QVariant(), QStringLiteral("D99"), QStringLiteral("备\t注"));
    storeUser(QStringLiteral("u2"), QStringLiteral("李四"), QStringLiteral("D99"));
    storeUser(QStringLiteral("u3"), QVariant(), QVariant());
    storeUser(QStringLiteral("a0"), QStringLiteral("王\t五"), QString());

    ListWindow *u = s.open(users);
    // Sorted by id as text, so "a0" comes before "admin" because '0' sorts before 'd'. The last
    // cell is code, blank and name: " " when both are missing, "D99 " for an unknown code. Null
    // and empty names look the same.
    QCOMPARE(gridRows(u), (QList<QStringList>{{"1", "a0", "王\t五", " "},
                                              {"2", "admin", "系统管理员", " "},
                                              {"3", "u1", "张三", "D01 总部"},
                                              {"4", "u2", "李四", "D99 "},
                                              {"5", "u3", "", " "}}));
    ListWindow *d = s.open(depts);
    QCOMPARE(gridRows(d), (QList<QStringList>{{"1", "D01", "总部", " ", "本部"},
                                              {"2", "D02", "一分厂", "D01 总部", ""},
                                              {"3", "D03", "自己", "D03 自己", ""},
                                              {"4", "D04", "", "D99 ", "备\t注"}}));
    // Striped rows under a green header.
    FlexGrid *g = grid(d);
    // The two colours take turns by row: odd rows have the first, even rows the second.
    QCOMPARE(g->cellBackColor(1, 0), QColor(240, 248, 224));
    QCOMPARE(g->cellBackColor(2, 4), QColor(224, 248, 224));
    QCOMPARE(g->cellBackColor(3, 2), QColor(240, 248, 224));
    // A row's code-and-name text goes into the list box as it is.
    clickRow(d, 2);
    QCOMPARE(texts(d), (QStringList{"D02", "一分厂", "D01 总部", ""}));
    // With the keys: up one row and Enter.
    QTest::keyClick(grid(d)->view(), Qt::Key_Up);
    QTest::keyClick(grid(d)->view(), Qt::Key_Return);
    QCOMPARE(texts(d), (QStringList{"D01", "总部", " ", "本部"}));
    clickRow(d, 2);
    QCOMPARE(cmb(d)->count(), 4);
    QCOMPARE(cmb(d)->itemText(3), QStringLiteral("D04 "));
    // Deleting a department leaves the users that name it; their column loses the name.
    clickRow(d, 1);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    click(d, QStringLiteral("del"));
    // D02 is now the first row. Its stored parent is still D01, but there is no name to look up
    // any more.
    QCOMPARE(gridRows(d)[0], (QStringList{"1", "D02", "一分厂", "D01 ", ""}));
    // The user window was open during the delete and its grid still has the old name. The add that
    // follows makes it fill the grid again, and that brings the change in.
    s.main->openFunction(users);
    clickRow(u, 1);
    click(u, QStringLiteral("giveup"));
    click(u, QStringLiteral("add"));
    type(u, {QStringLiteral("u4"), QStringLiteral("赵六"), QStringLiteral("D02 一分厂")});
    click(u, QStringLiteral("save"));
    // The ids now are a0, admin, u1, u2, u3 and u4, so u3 is at index 4 and has number 5, the new
    // u4 follows it, and u1 at index 2 has lost the department's name.
    QCOMPARE(gridRows(u).value(4), (QStringList{"5", "u3", "", " "}));
    QCOMPARE(gridRows(u).value(5), (QStringList{"6", "u4", "赵六", "D02 一分厂"}));
    QCOMPARE(gridRows(u).value(2), (QStringList{"3", "u1", "张三", "D01 "}));
}

void tst_list_windows::searchNarrowsAndSurvivesSaveAndDelete() {
    Session s;
    for (const char *id : {"1", "10", "2", "3"})
        storeDept(QString::fromLatin1(id), QStringLiteral("部门") + QLatin1String(id), QString(), QString());
    ListWindow *w = s.open(depts);
    QCOMPARE(gridRows(w).size(), 4);
    // Ids compare as text: "1" to "2" holds 1, 10 and 2.
    DIALOG_STEP(
        searchThroughDialog(w, QStringLiteral("frmDeptSrch"), 0, QStringLiteral("1"), QStringLiteral("2")));
    QVERIFY(!findTopLevel(QStringLiteral("frmDeptSrch")));
    // Reads the grid anew at each call, so it can be used after every step.
    auto ids = [&] {
        QStringList shown;
        for (const QStringList &row : gridRows(w))
            shown << row[1];
        return shown;
    };
    QCOMPARE(ids(), (QStringList{"1", "10", "2"}));
    QCOMPARE(gridRows(w)[0][0], QStringLiteral("1"));
    QCOMPARE(enabledKeys(w), iniKeys); // a search changes only the list

    // A save refills the grid from the search's query.
    click(w, QStringLiteral("add"));
    // As text "15" lies between "1" and "2" and joins the list. "5", added next, is stored but
    // lies outside the range and stays hidden until the window is opened again.
    type(w, {QStringLiteral("15"), QStringLiteral("新部门")});
    click(w, QStringLiteral("save"));
    click(w, QStringLiteral("add"));
    type(w, {QStringLiteral("5"), QStringLiteral("范围外")});
    click(w, QStringLiteral("save"));
    QCOMPARE(ids(), (QStringList{"1", "10", "15", "2"}));
    // So does a delete.
    clickRow(w, 2);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    click(w, QStringLiteral("del"));
    QCOMPARE(ids(), (QStringList{"1", "15", "2"}));
    MsgBox::Test::takeShown();

    // By name; the full list comes back when the window is opened again.
    DIALOG_STEP(searchThroughDialog(w, QStringLiteral("frmDeptSrch"), 1, QStringLiteral("部门3"),
                                    QStringLiteral("部门3")));
    QCOMPARE(ids(), QStringList{"3"});
    click(w, QStringLiteral("out"));
    QTRY_COMPARE(s.main->mdiArea()->subWindowList().size(), 0);
    w = s.open(depts);
    // The search belongs to the window that was closed. The new one shows all five, among them 3
    // and 5, which the first range left out.
    QCOMPARE(ids(), (QStringList{"1", "15", "2", "3", "5"}));

    // The user window searches its users the same way.
    storeUser(QStringLiteral("u1"), QStringLiteral("张三"), QString());
    storeUser(QStringLiteral("u2"), QStringLiteral("李四"), QString());
    ListWindow *u = s.open(users);
    ON_DIALOG(
        QStringLiteral("frmUserSrch"), [&] { click(u, QStringLiteral("srch")); },
        [](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("查询用户"));
            auto *choices = child<QComboBox>(dialog, QStringLiteral("cmbFld"));
            QCOMPARE(choices->count(), 2);
            QCOMPARE(choices->itemText(0), QStringLiteral("用户编号"));
            QCOMPARE(choices->itemText(1), QStringLiteral("用户姓名"));
            choices->setCurrentIndex(1);
            typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)")), QStringLiteral("张三"));
            typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(1)")), QStringLiteral("张三"));
            // The pictures written by these cases go to the working directory for a person to look
            // at. They are not compared with anything.
            dialog->grab().save(QDir::current().filePath(QStringLiteral("user-search-dialog.png")));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1(0)")), Qt::LeftButton);
        });
    QCOMPARE(gridRows(u), (QList<QStringList>{{"1", "u1", "张三", " "}}));
    click(u, QStringLiteral("add"));
    type(u, {QStringLiteral("u3"), QStringLiteral("张三")});
    click(u, QStringLiteral("save"));
    // The new user has the name searched for, so the refill after the save shows it beside u1.
    QCOMPARE(gridRows(u).size(), 2);
    // One message, from the save: the earlier ones were taken above, and a successful search says
    // nothing.
    QVERIFY(shownMessages().size() == 1);
}

void tst_list_windows::searchDialogEndings() {
    QFETCH(QString, caption);
    Session s;
    storeSample();
    ListWindow *w = s.open(caption);
    const bool isUsers = caption == users;
    const QString dialogName = isUsers ? QStringLiteral("frmUserSrch") : QStringLiteral("frmDeptSrch");
    const QString title = isUsers ? QStringLiteral("查询用户") : QStringLiteral("查询部门");
    const QList<QStringList> all = gridRows(w);

    // The dialog as it opens.
    clickRow(w, 1);
    // A record is shown before searching, so that the endings can be told apart by what they do to
    // the mode: the close box leaves it, while the two others return the toolbar to its initial
    // state.
    const QStringList shown = texts(w);
    ON_DIALOG(
        dialogName, [&] { click(w, QStringLiteral("srch")); },
        [&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), title);
            QCOMPARE(dialog->size(), Twips::size(6030, 2130));
            QVERIFY(!(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint));
            auto *choices = child<QComboBox>(dialog, QStringLiteral("cmbFld"));
            QVERIFY(!choices->isEditable());
            QCOMPARE(choices->currentIndex(), 0);
            QCOMPARE(choices->geometry(), Twips::rect(240, 840, 1815, 330));
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txtSrch(1)"))->geometry(),
                     Twips::rect(3480, 840, 2295, 330));
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)"))->font().pointSizeF(), 10.5);
            QCOMPARE(child<QLabel>(dialog, QStringLiteral("Label3"))->text(), QStringLiteral("终止条件"));
            QCOMPARE(child<QLabel>(dialog, QStringLiteral("Label1"))->font().pointSizeF(), 11.25);
            QCOMPARE(child<QPushButton>(dialog, QStringLiteral("Command1(1)"))->geometry(),
                     Twips::rect(3600, 1560, 1335, 375));
            dialog->close(); // the close box: nothing changes
        });
    QCOMPARE(enabledKeys(w), browseKeys);

    // Nothing found: the message, the toolbar in its initial state, the record still shown.
    DIALOG_STEP(searchThroughDialog(w, dialogName, 0, QStringLiteral("z"), QStringLiteral("a")));
    // The message carries the dialog's title and not that of the window. The range from z to a
    // cannot hold anything.
    QCOMPARE(shownMessages(), QStringList{QStringLiteral("warning %1: 没有查询到数据").arg(title)});
    QCOMPARE(enabledKeys(w), iniKeys);
    QCOMPARE(texts(w), shown);
    QCOMPARE(gridRows(w), all);

    // 返回: the same without a message.
    clickRow(w, 1);
    DIALOG_STEP(searchThroughDialog(w, dialogName, 0, QString(), QString(), 1));
    QVERIFY(shownMessages().isEmpty());
    QCOMPARE(enabledKeys(w), iniKeys);
    QCOMPARE(texts(w), shown);

    // A failing query: its text in the dialog, which stays with what was entered.
    testConn().execute(
        QStringLiteral("alter table %1 rename to Moved").arg(isUsers ? "UserInfo" : "DeptInfo"));
    QString stayed;
    ON_DIALOG(
        dialogName, [&] { click(w, QStringLiteral("srch")); },
        [&](QWidget *dialog) {
            typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)")), QStringLiteral("a"));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1(0)")), Qt::LeftButton);
            // Has to be read here, inside the step, while the dialog still exists. Had the dialog
            // closed on the error, the text would be empty and the comparison with "a" would fail.
            stayed = dialog->isVisible() ? child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)"))->text()
                                         : QString();
            // The failed search left the dialog open, so the step closes it itself.
            dialog->close();
        });
    QCOMPARE(stayed, QStringLiteral("a"));
    const QList<MsgBox::Shown> failure = MsgBox::Test::takeShown();
    QCOMPARE(failure.size(), 1);
    QCOMPARE(failure[0].title, title);
    QCOMPARE(failure[0].icon, MsgBox::Icon::Warning);
    // The table's name is looked for, not a whole sentence, since the rest of the text comes from
    // the database.
    QVERIFY2(failure[0].text.contains(isUsers ? QStringLiteral("UserInfo") : QStringLiteral("DeptInfo")),
             qPrintable(failure[0].text));
    QCOMPARE(gridRows(w), all);
}

void tst_list_windows::printCopiesTheShownRows() {
    QFETCH(QString, caption);
    Session s;
    storeSample();
    storeDept(QStringLiteral("D03"), QStringLiteral("三分厂"), QStringLiteral("D02"), QStringLiteral("远"));
    storeUser(QStringLiteral("u2"), QStringLiteral("李四"), QStringLiteral("D02"));
    storeUser(QStringLiteral("u3"), QStringLiteral("王五"), QString());
    const bool isUsers = caption == users;
    const QString table = isUsers ? QStringLiteral("UserInfo") : QStringLiteral("DeptInfo");
    // What an earlier print left in the report store.
    ReportStore::CopyRows(testReports(), table, {ReportStore::Columns(table).first()},
                          {{QStringLiteral("旧的")}, {QStringLiteral("旧的2")}});

    ListWindow *w = s.open(caption);
    DIALOG_STEP(
        searchThroughDialog(w, isUsers ? QStringLiteral("frmUserSrch") : QStringLiteral("frmDeptSrch"), 0,
                            isUsers ? QStringLiteral("u1") : QStringLiteral("D02"), QStringLiteral("z")));
    const QList<QStringList> shown = gridRows(w);
    // From u1 to z there are u1, u2 and u3, with admin sorting below; from D02 to z there are D02
    // and D03. The search leaves a record out, so a print of the whole table would be noticed.
    QCOMPARE(shown.size(), isUsers ? 3 : 2);
    clickRow(w, 1);
    click(w, QStringLiteral("print"));

    // The grid's rows without the running number; the user copy writes no remark.
    auto copyOf = [isUsers](const QList<QStringList> &rows) {
        // Turns grid rows into rows of the report table: the running number goes, and a user row
        // gets a null in the fourth column, which the department rows fill with the remark.
        QList<QStringList> copy;
        for (const QStringList &row : rows) {
            QStringList cells = row.mid(1);
            if (isUsers)
                cells << QStringLiteral("<null>");
            copy << cells;
        }
        return copy;
    };
    const QList<QStringList> expected = copyOf(shown);
    QCOMPARE(reportRows(table), expected);
    if (isUsers)
        QCOMPARE(expected[1], (QStringList{"u2", "李四", "D02 一分厂", "<null>"}));
    else
        QCOMPARE(expected[1], (QStringList{"D03", "三分厂", "D02 一分厂", "远"}));
    auto *viewer = qobject_cast<ReportWindow *>(findTopLevel(QStringLiteral("frmPrint")));
    QVERIFY(viewer);
    QCOMPARE(viewer->form()->reportId(), isUsers ? QStringLiteral("User") : QStringLiteral("Dept"));
    QCOMPARE(viewer->windowTitle(), isUsers ? QStringLiteral("用户列表") : QStringLiteral("部门列表"));
    QVERIFY(viewer->isVisible());
    MsgBox::Test::takeShown();
    QCOMPARE(enabledKeys(w), browseKeys);

    // After a delete, a print copies the shorter list: emptied first, every time.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    click(w, QStringLiteral("del"));
    // The delete leaves the initial mode, in which 打印 is disabled, so a row is chosen again first.
    clickRow(w, 1);
    click(w, QStringLiteral("print"));
    QCOMPARE(gridRows(w).size(), shown.size() - 1);
    QCOMPARE(reportRows(table), copyOf(gridRows(w)));
    // The other table of the report store is not touched.
    QCOMPARE(reportRows(isUsers ? QStringLiteral("DeptInfo") : QStringLiteral("UserInfo")),
             QList<QStringList>());
}

void tst_list_windows::failuresOutsideTheSave() {
    Session s;
    storeSample();
    // The department look-ups fail: the department list and the grid's fill show why; the window goes on.
    testConn().execute(QStringLiteral("alter table DeptInfo rename to Moved"));
    ListWindow *w = s.open(users);
    QVERIFY(w);
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // Two look-ups need the departments: the one for the list of the combo box and the one that
    // fills the grid. Each reports its own failure.
    QCOMPARE(shown.size(), 2);
    for (const MsgBox::Shown &m : shown) {
        QCOMPARE(m.title, users);
        QCOMPARE(m.icon, MsgBox::Icon::Warning);
        QVERIFY2(m.text.contains(QStringLiteral("DeptInfo")), qPrintable(m.text));
    }
    // The bar must not stay on the window when filling breaks off.
    QVERIFY(!child<QProgressBar>(w, QStringLiteral("pgItem"))->isVisible());
    QCOMPARE(enabledKeys(w), iniKeys);
    // Put back before the department window is opened, whose list comes from this table.
    testConn().execute(QStringLiteral("alter table Moved rename to DeptInfo"));

    // A report store that is not a store: the print shows why and opens no viewer.
    writeBytes(ReportStore::filePath(), QByteArray("not a store"));
    ListWindow *d = s.open(depts);
    clickRow(d, 1);
    click(d, QStringLiteral("print"));
    const QList<MsgBox::Shown> print = MsgBox::Test::takeShown();
    QCOMPARE(print.size(), 1);
    QCOMPARE(print[0].title, depts);
    QVERIFY2(print[0].text.startsWith(QStringLiteral("无法打开报表数据库：")), qPrintable(print[0].text));
    QVERIFY(!findTopLevel(QStringLiteral("frmPrint")));
    // The file is left as it was found: the failed print must not put a new, empty store in its
    // place.
    QCOMPARE(readBytes(ReportStore::filePath()), QByteArray("not a store"));
    QCOMPARE(enabledKeys(d), browseKeys);
}

void tst_list_windows::setPasswordDialog() {
    Session s;
    storeSample();
    ListWindow *w = s.open(users);
    auto *button = child<QPushButton>(w, QStringLiteral("Command1"));
    // Pressed in the dialog: both entries and 保存 (or 离开); gives what the dialog said and whether it
    // stayed.
    auto setPassword = [&](const QString &first, const QString &second, int press = 0) {
        bool stayed = false;
        const bool stepDone = actOnDialog(
            QStringLiteral("frmPwdSet"), [&] { QTest::mouseClick(button, Qt::LeftButton); },
            [&](QWidget *dialog) {
                const QList<QLineEdit *> boxes{child<QLineEdit>(dialog, QStringLiteral("txt(1)")),
                                               child<QLineEdit>(dialog, QStringLiteral("txt(2)"))};
                // Each opening has to start with two empty boxes, without anything from the
                // previous attempt.
                QVERIFY(boxes[0]->text().isEmpty() && boxes[1]->text().isEmpty());
                typeText(boxes[0], first);
                typeText(boxes[1], second);
                QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cmd(%1)").arg(press)),
                                  Qt::LeftButton);
                stayed = dialog->isVisible();
                // After a refusal the dialog stays open for another try, so it is closed here.
                if (stayed)
                    dialog->close();
            });
        QStringList said = shownMessages();
        if (!stepDone)
            said << QStringLiteral("(the dialog step failed)");
        if (stayed)
            said << QStringLiteral("(stayed)");
        return said;
    };

    // The dialog itself.
    click(w, QStringLiteral("add"));
    ON_DIALOG(
        QStringLiteral("frmPwdSet"), [&] { QTest::mouseClick(button, Qt::LeftButton); },
        [](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("设置密码"));
            dialog->grab().save(QDir::current().filePath(QStringLiteral("password-dialog.png")));
            QCOMPARE(dialog->size(), Twips::size(4680, 3090));
            QVERIFY(!(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint));
            QCOMPARE(child<QLabel>(dialog, QStringLiteral("lbl(1)"))->text(), QStringLiteral("输入密码："));
            QCOMPARE(child<QLabel>(dialog, QStringLiteral("lbl(2)"))->text(),
                     QStringLiteral("再次输入新密码："));
            QVERIFY(child<QLabel>(dialog, QStringLiteral("lbl(2)"))->alignment() & Qt::AlignRight);
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txt(2)"))->geometry(),
                     Twips::rect(2040, 1440, 1935, 330));
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txt(1)"))->echoMode(), QLineEdit::Password);
            QCOMPARE(child<QPushButton>(dialog, QStringLiteral("cmd(0)"))->text(), QStringLiteral("保存"));
            QCOMPARE(child<QPushButton>(dialog, QStringLiteral("cmd(1)"))->geometry(),
                     Twips::rect(2640, 2235, 1335, 375));
            QCOMPARE(dialog->font().pointSizeF(), 11.25);
            dialog->close();
        });

    // The four messages.
    QCOMPARE(setPassword(QStringLiteral("a"), QStringLiteral("a")),
             (QStringList{"warning 设置密码: 用户名为空。", "(stayed)"}));
    typeInto(txt(w, 0), QStringLiteral("u9")); // not saved yet
    // The entries differ in upper and lower case alone, and that is enough to refuse them. This
    // check comes before the one for the user, since u9 does not exist either.
    QCOMPARE(setPassword(QStringLiteral("Abc"), QStringLiteral("abc")),
             (QStringList{"warning 设置密码: 密码不一致！", "(stayed)"}));
    // The password goes to a stored user, so typing an id is not enough; a new user has to be
    // saved first.
    QCOMPARE(setPassword(QStringLiteral("abc"), QStringLiteral("abc")),
             (QStringList{"warning 设置密码: 无此用户名。", "(stayed)"}));
    QCOMPARE(setPassword(QStringLiteral("abc"), QStringLiteral("abc"), 1), QStringList()); // 离开
    click(w, QStringLiteral("giveup"));
    QVERIFY(!button->isEnabled());

    clickRow(w, rowOf(w, QStringLiteral("u1")));
    QVERIFY(!button->isEnabled());
    click(w, QStringLiteral("edit"));
    QCOMPARE(setPassword(QStringLiteral("新密码 1"), QStringLiteral("新密码 1")),
             QStringList{"information 设置密码: 密码已保存！"});
    // What is stored is a hash and not the typed text.
    QVERIFY(Passwords::isHash(s.home.storedPassword(QStringLiteral("u1")).toString()));
    // The password is written by the dialog at once and not by 存档, so giving up the edit does not
    // take it back.
    click(w, QStringLiteral("giveup")); // the password stays set

    // The login takes the new password, and only it.
    auto login = [&](const QString &user, const QString &password) {
        // Goes through the real login window with the same store and session. A success changes
        // testUser(), so the caller has to set it back to admin before working on in the user
        // window.
        auto *window = new LoginWindow(testStore(), testUser(), testSkin());
        window->load();
        auto *box = child<QComboBox>(window, QStringLiteral("Combo1"));
        box->lineEdit()->clear();
        typeText(box->lineEdit(), user);
        typeText(child<QLineEdit>(window, QStringLiteral("Text1(2)")), password);
        QSignalSpy loggedIn(window, &LoginWindow::loggedIn);
        QTest::mouseClick(child<QPushButton>(window, QStringLiteral("cmdLog(0)")), Qt::LeftButton);
        // The spy keeps its count after the window is gone, so it can still be read below.
        delete window;
        const QStringList said = shownMessages();
        return loggedIn.count() == 1 ? QStringLiteral("logged in") : said.join(QLatin1Char('|'));
    };
    QCOMPARE(login(QStringLiteral("u1 张三"), QStringLiteral("新密码 1")), QStringLiteral("logged in"));
    QCOMPARE(testUser().userId, QStringLiteral("u1"));
    testUser().userId = QStringLiteral("admin");
    // The same password without its blank is refused: blanks count as characters.
    QCOMPARE(login(QStringLiteral("u1"), QStringLiteral("新密码1")),
             QStringLiteral("warning 用户登录: 密码错误"));

    // Two empty entries store the empty password.
    clickRow(w, rowOf(w, QStringLiteral("u1")));
    click(w, QStringLiteral("edit"));
    // Two empty entries agree with each other, so they pass the comparison. The login below then
    // succeeds with an empty password box.
    QCOMPARE(setPassword(QString(), QString()), QStringList{"information 设置密码: 密码已保存！"});
    QCOMPARE(login(QStringLiteral("u1"), QString()), QStringLiteral("logged in"));
    testUser().userId = QStringLiteral("admin");
}

void tst_list_windows::departmentListsFollowDepartments() {
    Session s;
    storeSample();
    ListWindow *u = s.open(users);
    ListWindow *d = s.open(depts);
    QCOMPARE(cmb(u)->count(), 2);
    // A user being edited, its department typed but not saved.
    s.main->openFunction(users);
    clickRow(u, rowOf(u, QStringLiteral("u1")));
    click(u, QStringLiteral("edit"));
    // Half of a code, which matches no entry: a refill of the list could easily replace or clear
    // it.
    typeInto(cmb(u), QStringLiteral("D0"));

    s.main->openFunction(depts);
    click(d, QStringLiteral("add"));
    type(d, {QStringLiteral("D03"), QStringLiteral("搅拌站"), QStringLiteral("D01 总部")});
    click(d, QStringLiteral("save"));
    const QStringList lists{"D01 总部", "D02 一分厂", "D03 搅拌站"};
    auto entries = [](ListWindow *w) {
        QStringList e;
        for (int i = 0; i < cmb(w)->count(); ++i)
            e << cmb(w)->itemText(i);
        return e;
    };
    // The save in the department window has to reach the user window's list as well as its own,
    // without either being opened again.
    QCOMPARE(entries(u), lists);
    QCOMPARE(entries(d), lists);
    QCOMPARE(cmb(u)->currentText(), QStringLiteral("D0")); // typed text kept
    // The form keeps the text apart from the box, and the two must still agree after the refill.
    QCOMPARE(u->form()->text(2), QStringLiteral("D0"));

    // The new department is chosen at once.
    s.main->openFunction(users);
    // Index 2 is the third entry, D03, which did not exist when the user window was opened.
    cmb(u)->setCurrentIndex(2);
    click(u, QStringLiteral("save"));
    QCOMPARE(gridRows(u)[rowOf(u, QStringLiteral("u1")) - 1][3], QStringLiteral("D03 搅拌站"));
    // A renamed and a deleted department reach the lists too.
    s.main->openFunction(depts);
    clickRow(d, 1);
    click(d, QStringLiteral("edit"));
    typeInto(txt(d, 1), QStringLiteral("总公司"));
    click(d, QStringLiteral("save"));
    QCOMPARE(entries(u).first(), QStringLiteral("D01 总公司"));
    // Row 2 is D02; it has to disappear from the list of the other window.
    clickRow(d, 2);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    click(d, QStringLiteral("del"));
    QCOMPARE(entries(u), (QStringList{"D01 总公司", "D03 搅拌站"}));
    // A locked list offers no other entry.
    s.main->openFunction(users);
    clickRow(u, 1);
    QTest::keyClick(cmb(u), Qt::Key_Down);
    QCOMPARE(cmb(u)->currentText(), texts(u)[2]);
}

void tst_list_windows::progressAndPictures() {
    Session s;
    storeSample();
    storeUser(QStringLiteral("u2"), QStringLiteral("李四"), QStringLiteral("D02"));
    storeUser(QStringLiteral("u3"), QStringLiteral("王五"), QString());
    ListWindow *u = s.open(users);
    clickRow(u, 2);
    s.main->grab().save(QDir::current().filePath(QStringLiteral("user-window.png")));
    click(u, QStringLiteral("out"));
    QTRY_COMPARE(s.main->mdiArea()->subWindowList().size(), 0);

    // Five hundred departments: the bar moves over the grid while it fills, and goes.
    {
        // A single transaction commits all the inserts together instead of one by one. It is on
        // the connection that storeDept() uses.
        Transaction t(testConn());
        // Starts at 3 because the sample already holds two departments: 498 new ones make 500. The
        // number is padded to three digits so that the ids sort as text in the order of their
        // numbers, and the parent is half the number, D250 for D500.
        for (int i = 3; i <= 500; ++i)
            storeDept(QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("部门%1").arg(i),
                      QStringLiteral("D%1").arg(i / 2, 3, 10, QLatin1Char('0')),
                      QStringLiteral("备注%1").arg(i));
        t.commit();
    }
    QList<int> values;
    bool alwaysVisible = true;
    // Not opened through open(), which would wait until the list is loaded. The bar has to be
    // watched before the event loop starts the filling.
    auto *w = qobject_cast<ListWindow *>(s.main->openFunction(depts));
    auto *bar = child<QProgressBar>(w, QStringLiteral("pgItem"));
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        values << v;
        // Collected at every change, because by the time the loading is over the bar is hidden
        // again.
        alwaysVisible = alwaysVisible && bar->isVisible();
        if (v == 50)
            // What the screen shows: the grid is not redrawn while it fills.
            QGuiApplication::primaryScreen()
                ->grabWindow(s.main->winId())
                .save(QDir::current().filePath(QStringLiteral("dept-window-filling.png")));
    });
    QVERIFY(QTest::qWaitFor([w] { return w->form()->isLoaded(); }));
    // The bar has to move in fine steps that do not go back and end at 100. A bar that jumped to
    // the end would give far fewer values.
    QVERIFY(values.size() >= 50);
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QCOMPARE(values.last(), 100);
    QVERIFY(alwaysVisible);
    QVERIFY(!bar->isVisible());
    QCOMPARE(bar->width(), Twips::toPx(6000));
    QCOMPARE(gridRows(w).size(), 500);
    QCOMPARE(gridRows(w)[499], (QStringList{"500", "D500", "部门500", "D250 部门250", "备注500"}));
    QCOMPARE(grid(w)->cellBackColor(500, 1), QColor(224, 248, 224));
    clickRow(w, 3);
    s.main->grab().save(QDir::current().filePath(QStringLiteral("dept-window.png")));

    // An empty table: the header row only, no bar.
    testConn().execute(QStringLiteral("delete from DeptInfo"));
    click(w, QStringLiteral("out"));
    QTRY_COMPARE(s.main->mdiArea()->subWindowList().size(), 0);
    values.clear();
    w = qobject_cast<ListWindow *>(s.main->openFunction(depts));
    bar = child<QProgressBar>(w, QStringLiteral("pgItem"));
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values << v; });
    QVERIFY(QTest::qWaitFor([w] { return w->form()->isLoaded(); }));
    // With no rows to fill there is no step to report, so the bar does not change its value even
    // once.
    QVERIFY(values.isEmpty());
    QVERIFY(!bar->isVisible());
    QCOMPARE(grid(w)->rows(), 1);
}

void tst_list_windows::typedDepartmentCodeStaysAsTyped() {
    QFETCH(QString, caption);
    Session s;
    storeSample(); // D01 总部, D02 一分厂
    ListWindow *w = s.open(caption);
    QVERIFY(w);
    QComboBox *box = cmb(w);
    QCOMPARE(box->count(), 2);

    click(w, QStringLiteral("add"));
    typeInto(txt(w, 0), QStringLiteral("N1"));
    typeInto(txt(w, 1), QStringLiteral("新的"));
    // The completion list opens for a box that has the focus, as it has when a person types there.
    box->lineEdit()->setFocus();
    QTest::keyClicks(box, QStringLiteral("D0"));
    // The departments that begin so are offered in a list beside the box;
    // the box keeps what was typed.
    QCOMPARE(box->currentText(), QStringLiteral("D0"));
    // Completion inside the box would have added the rest of an entry as selected text. None may
    // be there, or leaving the box would store a department nobody chose.
    QCOMPARE(box->lineEdit()->selectedText(), QString());
    QCompleter *completer = box->completer();
    QVERIFY(completer);
    QTRY_VERIFY(completer->popup()->isVisible());
    QCOMPARE(completer->completionCount(), 2);
    QCOMPARE(completer->popup()->model()->index(0, 0).data().toString(), QStringLiteral("D01 总部"));
    // Leaving the box (Return closes the list, Tab moves on) picks nothing.
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QVERIFY(!completer->popup()->isVisible());
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(box->currentText(), QStringLiteral("D0"));
    click(w, QStringLiteral("save"));
    // "D0" has no blank and is stored whole as the code, although there is no such department.
    QCOMPARE(storedRow(caption, QStringLiteral("N1")).value(2), QStringLiteral("D0"));

    // The same text in other letters is no entry of the list either.
    MsgBox::Test::takeShown();
    click(w, QStringLiteral("add"));
    typeInto(txt(w, 0), QStringLiteral("N2"));
    box->lineEdit()->setFocus();
    // Compared without regard to case, "d01" would begin the entry "D01 总部", and Tab could swap it
    // in. The box has to keep the small letter.
    QTest::keyClicks(box, QStringLiteral("d01"));
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(box->currentText(), QStringLiteral("d01"));
    click(w, QStringLiteral("save"));
    QCOMPARE(storedRow(caption, QStringLiteral("N2")).value(2), QStringLiteral("d01"));

    // An entry picked from the list replaces the text: its code is stored.
    click(w, QStringLiteral("add"));
    typeInto(txt(w, 0), QStringLiteral("N3"));
    box->lineEdit()->setFocus();
    QTest::keyClicks(box, QStringLiteral("D"));
    QTRY_VERIFY(completer->popup()->isVisible());
    // The first step down highlights D01 and the second D02; Return then takes the highlighted
    // entry.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCOMPARE(box->currentText(), QStringLiteral("D02 一分厂"));
    click(w, QStringLiteral("save"));
    // The box holds "D02 一分厂", of which the part before the blank is stored.
    QCOMPARE(storedRow(caption, QStringLiteral("N3")).value(2), QStringLiteral("D02"));
}

void tst_list_windows::idBoxRefusesEveryChangeWhileEditing_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("other");
    QTest::newRow("users: u1 as u2") << users << "u1"
                                     << "u2";
    QTest::newRow("users: u1 as the administrator") << users << "u1"
                                                    << "admin";
    QTest::newRow("departments: D02 as D01") << depts << "D02"
                                             << "D01";
}

void tst_list_windows::idBoxRefusesEveryChangeWhileEditing() {
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QFETCH(QString, other);
    Session s;
    storeSample();
    storeUser(QStringLiteral("u2"), QStringLiteral("李四"), QStringLiteral("D02"));
    const QStringList otherBefore = storedRow(caption, other);
    // Two missing rows would compare as equal at the end, so the other record has to exist first.
    QVERIFY(!otherBefore.isEmpty());
    ListWindow *w = s.open(caption);
    QVERIFY(w);
    clickRow(w, rowOf(w, shown));
    click(w, QStringLiteral("edit"));
    QLineEdit *id = txt(w, 0);
    // Both copies have to hold: the text in the box and the one in the form. A box that merely
    // looked unchanged would not be enough.
    auto unchanged = [&] {
        return id->text() == shown && w->form()->text(0) == shown;
    };

    // Keys, pasting.
    id->setFocus();
    QTest::keyClick(id, Qt::Key_End);
    QTest::keyClicks(id, QStringLiteral("9"));
    QTest::keyClick(id, Qt::Key_Backspace);
    // Replaces the content of the system clipboard. Pasting over the selected text would turn the
    // id into the other one in a single step.
    QGuiApplication::clipboard()->setText(other);
    QTest::keyClick(id, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(id, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(unchanged());
    // A screen reader: the box reads as read-only and refuses its value and its editable text.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(id);
    QVERIFY(a);
    QVERIFY(a->state().readOnly);
    a->setText(QAccessible::Value, other);
    QVERIFY(unchanged());
    QAccessibleEditableTextInterface *editable = a->editableTextInterface();
    QVERIFY(editable);
    // Covers the whole id, so if it took effect the box would hold exactly the other id.
    editable->replaceText(0, static_cast<int>(shown.size()), other);
    QVERIFY(unchanged());
    editable->insertText(0, other);
    QVERIFY(unchanged());
    editable->deleteText(0, 1);
    QVERIFY(unchanged());
    // Not every line edit offers a value interface, so this way in is tried only where it exists.
    if (QAccessibleValueInterface *value = a->valueInterface()) {
        value->setCurrentValue(other);
        QVERIFY(unchanged());
    }
    // And code that sets the box's text.
    id->setText(other);
    QVERIFY(unchanged());

    typeInto(txt(w, 1), QStringLiteral("改过的名字"));
    MsgBox::Test::takeShown();
    click(w, QStringLiteral("save"));
    QCOMPARE(shownMessages(),
             QStringList{QStringLiteral("information %1: %2 %3 更新成功。")
                             .arg(caption, caption == users ? QStringLiteral("用户") : QStringLiteral("部门"),
                                  shown)});
    QCOMPARE(storedRow(caption, shown).value(1), QStringLiteral("改过的名字"));
    // The proof in the store: the new name went to the record shown, and the other record has all
    // its old columns.
    QCOMPARE(storedRow(caption, other), otherBefore);

    // Browsing: the locked department box refuses a screen reader too.
    const QString department = cmb(w)->currentText();
    // The save has returned the window to browsing, where the department is locked too. The inner
    // line edit is asked because it is what holds the text.
    QAccessibleInterface *deptBox = QAccessible::queryAccessibleInterface(cmb(w)->lineEdit());
    QVERIFY(deptBox);
    deptBox->setText(QAccessible::Value, QStringLiteral("D99"));
    QCOMPARE(cmb(w)->currentText(), department);
    QCOMPARE(w->form()->text(2), department);
}

void tst_list_windows::closingAsksAboutTypedWork() {
    QFETCH(QString, caption);
    const bool isUsers = caption == users;
    const QString existing = isUsers ? QStringLiteral("u1") : QStringLiteral("D01");
    Session s;
    storeSample();
    const QStringList existingBefore = storedRow(caption, existing);
    auto subWindow = [&] {
        // value(0) gives null and does not fail when no window is open.
        return s.main->mdiArea()->subWindowList().value(0);
    };
    auto expectQuestion = [&](const QList<MsgBox::Shown> &shown) {
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown[0].text, QStringLiteral("是否保存修改？"));
        QCOMPARE(shown[0].title, caption);
        QCOMPARE(shown[0].icon, MsgBox::Icon::Question);
        QCOMPARE(shown[0].buttons, MsgBox::Buttons::YesNoCancel);
    };

    // A QPointer, because the window deletes itself after closing and the case has to notice that.
    QPointer<ListWindow> w = s.open(caption);
    QVERIFY(w);
    click(w, QStringLiteral("add"));
    type(w, {QStringLiteral("N1"), QStringLiteral("新的")});
    // 离开, 取消: the window stays adding, with what was typed.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Cancel);
    click(w, QStringLiteral("out"));
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    expectQuestion(shown);
    // One message only: after 取消 nothing may be saved or reported.
    QCOMPARE(shown.size(), 1);
    MsgBox::Test::picture(shown[0]).save(
        QDir::current().filePath(isUsers ? QStringLiteral("user-window-save-question.png")
                                         : QStringLiteral("dept-window-save-question.png")));
    // A deletion already under way would run in the event loop now, so the checks below would
    // catch a window that closes late.
    QTest::qWait(20);
    QVERIFY(w && w->isVisible());
    QVERIFY(w->form()->adding());
    QCOMPARE(texts(w).mid(0, 2), (QStringList{QStringLiteral("N1"), QStringLiteral("新的")}));

    // The close box, 是, but the id is taken: the save fails and the window stays.
    typeInto(txt(w, 0), existing);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    // close() gives false when the window refuses to close. The refused save has to reach this
    // far, or the typed values would be lost with the window.
    QVERIFY(!subWindow()->close());
    shown = MsgBox::Test::takeShown();
    expectQuestion(shown);
    // value(1) gives an empty message when there is no second one, so the comparison fails instead
    // of reading past the end.
    QCOMPARE(shown.value(1).text,
             QStringLiteral("%1 %2 已存在。")
                 .arg(isUsers ? QStringLiteral("用户") : QStringLiteral("部门"), existing));
    QVERIFY(w && w->form()->adding());
    QCOMPARE(storedRow(caption, existing), existingBefore);

    // 离开, 否: closed, nothing written.
    typeInto(txt(w, 0), QStringLiteral("N1"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    click(w, QStringLiteral("out"));
    expectQuestion(MsgBox::Test::takeShown());
    QTRY_VERIFY(w.isNull());
    QVERIFY(storedRow(caption, QStringLiteral("N1")).isEmpty());

    // An edit, the close box, 是: saved as 存档 saves it, then closed.
    w = s.open(caption);
    QVERIFY(w);
    clickRow(w, rowOf(w, existing));
    click(w, QStringLiteral("edit"));
    typeInto(txt(w, 1), QStringLiteral("改名"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    // The save runs inside close(), before the window goes, so its message is already recorded
    // here and the new name is in the store.
    QVERIFY(subWindow()->close());
    shown = MsgBox::Test::takeShown();
    expectQuestion(shown);
    QCOMPARE(shown.value(1).text,
             QStringLiteral("%1 %2 更新成功。")
                 .arg(isUsers ? QStringLiteral("用户") : QStringLiteral("部门"), existing));
    QTRY_VERIFY(w.isNull());
    QCOMPARE(storedRow(caption, existing).value(1), QStringLiteral("改名"));

    // Nothing typed: 离开 closes without a question.
    w = s.open(caption);
    QVERIFY(w);
    clickRow(w, rowOf(w, existing));
    click(w, QStringLiteral("out"));
    QTRY_VERIFY(w.isNull());
    // Browsing leaves nothing unsaved, so the case also checks that no message of any other kind
    // appeared.
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
}

void tst_list_windows::deletesThatWouldLockEveryoneOut() {
    Session s;
    storeSample();
    ListWindow *w = s.open(users);
    QVERIFY(w);
    // A question would be answered No unless an answer is queued.
    auto deleteAdmin = [&] {
        clickRow(w, rowOf(w, QStringLiteral("admin")));
        click(w, QStringLiteral("del"));
        return MsgBox::Test::takeShown();
    };

    // The logged-in user: refused before the question.
    QList<MsgBox::Shown> shown = deleteAdmin();
    // A single message means that the refusal came instead of the question, not after it.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(describe(shown[0]), QStringLiteral("warning 用户设置: 用户 admin 是当前登录的用户，不能删除。"));
    saveWithMessage(s.main, shown[0], QStringLiteral("user-delete-logged-in.png"));
    QVERIFY(rowOf(w, QStringLiteral("admin")) > 0);
    QCOMPARE(enabledKeys(w), browseKeys);

    // u1 may delete users, but no one else could then open 权限设置.
    testConn().execute(
        QStringLiteral(
            "insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName, FunSrch, FunAdd, "
            "FunEdit, FunDel, FunPrint, FunShow) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("u1"), QStringLiteral("sys01"), users, QStringLiteral("MSys"), QStringLiteral("01"),
         QStringLiteral("基础资料"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")});
    MsgBox::Test::takeShown();
    // The open window asks for the session at the moment of the click, so it now acts for u1.
    // Admin is no longer the logged-in user, and the first refusal does not apply any more.
    testUser().userId = QStringLiteral("u1");
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    shown = deleteAdmin();
    // This check comes after the question, so the answer Yes is given and the delete is refused
    // nevertheless.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(describe(shown[0]), QStringLiteral("warning? 用户设置: 确定删除用户 admin 吗？"));
    QCOMPARE(
        describe(shown[1]),
        QStringLiteral("warning 用户设置: 删除后将没有用户能打开用户设置和权限设置，用户 admin 没有删除。"));
    saveWithMessage(s.main, shown[1], QStringLiteral("user-delete-last-administrator.png"));
    QVERIFY(rowOf(w, QStringLiteral("admin")) > 0);
    // Looks in the store as well as in the grid, because a row still shown does not prove that it
    // was not deleted.
    const RecordSet rs = testConn().open(QStringLiteral("select UserId from UserInfo where UserId = ?"),
                                         {QStringLiteral("admin")});
    QCOMPARE(rs.recordCount(), 1);
    // Set back because the session is shared through testUser() and is not a part of this window.
    testUser().userId = QStringLiteral("admin");
}

// Another PC changes the department shown here: this window's 存档 and
// 删除 write nothing over it, say what it holds now, and show it on request.
void tst_list_windows::changedOnAnotherPc() {
    Session s;
    storeSample();
    ListWindow *w = s.open(depts);
    QVERIFY(w);
    // A connection of its own, so its changes reach the window only through the database.
    Connection other(QStringLiteral("another PC"));
    s.home.connect(other);
    const auto renameElsewhere = [&](const QString &name) {
        other.execute(QStringLiteral("update DeptInfo set DeptName = ? where DeptId = ?"),
                      {name, QStringLiteral("D02")});
    };
    // The order matters: the window reads the record first, the edit begins, and only then does
    // the name change elsewhere. The window's picture of the record is therefore out of date when
    // it saves.
    clickRow(w, rowOf(w, QStringLiteral("D02")));
    click(w, QStringLiteral("edit"));
    typeInto(txt(w, 2), QStringLiteral("三楼"));
    renameElsewhere(QStringLiteral("二分厂"));

    click(w, QStringLiteral("save")); // the question answered 否
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    // The message names what is stored now, so the user can decide without losing the input: the
    // other name is there, and the remark is still empty.
    QCOMPARE(describe(shown[0]),
             QStringLiteral("question? 部门设置: 部门 D02 在本窗口显示之后已被修改（可能是在另一台电脑上），"
                            "您的修改没有保存，以免覆盖别人的修改。\n数据库中现在是：部门名称“二分厂”，"
                            "所属部门“D01 总部”，备注“”。\n是否显示数据库中现在的内容？\n"
                            "选“是”：显示数据库中的内容，您这次输入的内容不再保留，可再点“更新”重新修改。\n"
                            "选“否”：继续编辑，您输入的内容仍在窗口中。"));
    saveWithMessage(s.main, shown[0], QStringLiteral("dept-correction-refused.png"));
    // Nothing of the edit was written, not even the remark, which the other side had not touched.
    QCOMPARE(storedRow(depts, QStringLiteral("D02")), (QStringList{"D02", "二分厂", "D01", ""}));
    QCOMPARE(enabledKeys(w), editKeys);
    // After 否 the fields still have the old name and the typed remark, and the window goes on
    // editing.
    QCOMPARE(texts(w), (QStringList{"D02", "一分厂", "D01 总部", "三楼"}));

    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    click(w, QStringLiteral("save"));
    QCOMPARE(MsgBox::Test::takeShown().size(), 1);
    QCOMPARE(enabledKeys(w), browseKeys);
    // After 是 the stored record replaces the input: the new name appears, the typed remark is
    // gone, and the window is browsing.
    QCOMPARE(texts(w), (QStringList{"D02", "二分厂", "D01 总部", ""}));
    QCOMPARE(gridRows(w).value(rowOf(w, QStringLiteral("D02")) - 1).value(2), QStringLiteral("二分厂"));

    // Changed again before 删除: not deleted, and shown as it is now.
    renameElsewhere(QStringLiteral("三分厂"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    click(w, QStringLiteral("del"));
    shown = MsgBox::Test::takeShown();
    // The usual delete question comes first and is answered 是; the change is found only when the
    // delete is carried out.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(describe(shown[1]),
             QStringLiteral(
                 "warning 部门设置: 部门 D02 在本窗口显示之后已被修改（可能是在另一台电脑上），没有删除。\n"
                 "数据库中现在是：部门名称“三分厂”，所属部门“D01 总部”，备注“”。\n"
                 "窗口现在显示数据库中的内容，如仍要删除，请再点“删除”。"));
    saveWithMessage(s.main, shown[1], QStringLiteral("dept-delete-changed.png"));
    QCOMPARE(storedRow(depts, QStringLiteral("D02")).value(1), QStringLiteral("三分厂"));
    // The window has taken over the stored name, so what is shown and what is stored agree again.
    QCOMPARE(texts(w).value(1), QStringLiteral("三分厂"));
}

VORLANE_GUI_TEST_MAIN(tst_list_windows)
#include "tst_list_windows.moc"
