#include "GuiTest.h"
#include "MessagePicture.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "app/gui/MainWindow.h"
#include "foundation/Clock.h"
#include "store/StoreCheck.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketPrint.h"
#include "tickets/TicketSettings.h"
#include "tickets/TicketStore.h"
#include "tickets/gui/PrintSettingsDialog.h"
#include "tickets/gui/TicketPreview.h"
#include "tickets/gui/TicketPrinter.h"
#include "tickets/gui/TicketWindow.h"
#include "widgets/Twips.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>

namespace {

// The ticket window opened from the function panel of a logged-in main window.
struct TicketSession {
    // Declared first and so destroyed last: the windows work on the store in this home and must be
    // gone before it.
    TestHome home;
    SeamRecorder seams;
    // These pointers turn null when their windows are deleted, which is how the tests see that a
    // window has closed.
    QPointer<MainWindow> main;
    QPointer<TicketWindow> out;

    TicketSession() {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
        out = qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")));
    }
    ~TicketSession() {
        delete main.data();
        Clock::setFixed({});
    }

    QLineEdit *box(int i) const { return child<QLineEdit>(out, QStringLiteral("txt(%1)").arg(i)); }
    QDateEdit *date() const { return child<QDateEdit>(out, QStringLiteral("dt")); }
    QAction *action(const QString &key) const { return toolbarAction(out, key); }
    void click(const QString &key) { clickToolbar(out, key); }
    QString enabledKeys() const {
        QStringList on;
        for (const QString &key : TicketForm::toolbarKeys())
            if (action(key)->isEnabled())
                on << key;
        return on.join(QLatin1Char(' '));
    }

    // 查询 through the dialog: chooses the field, types the range, presses a button.
    [[nodiscard]] bool search(int field, const QString &from, const QString &to, int button = 0) {
        // The first function opens the dialog, the second works on it once it is found by name.
        // The second copies the texts, so it does not depend on the caller's variables.
        return actOnDialog(
            QStringLiteral("frmOutSrch"), [this] { click(QStringLiteral("srch")); },
            [=](QWidget *dialog) {
                // Position 0 in the list searches by ticket number, position 1 by delivery date.
                child<QComboBox>(dialog, QStringLiteral("cmbFld"))->setCurrentIndex(field);
                typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)")), from);
                typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(1)")), to);
                QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1(%1)").arg(button)),
                                  Qt::LeftButton);
            });
    }
};

} // namespace

class tst_ticket_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensFromThePanelLikeTheTicket();
    void toolbarAndBoxesFollowTheMode();
    void searchAndBrowseThroughTheDialog();
    void searchDialogEndings();
    void ticketNotShownWhole();
    void editAfterTheCloseBoxWritesNothing();
    void frameStaysCentred();
    void boxesTakeEightyCharacters();
    void boxesTakeNoControlCharacters();
    void storeFileReplacedUnderTheWindow();
    void typedProductionDate_data();
    void typedProductionDate();
    void companyNameDialog();
    void printOffsetDialog();
    void numberBoxRefusesChangesWhileEditing();
    void closingAsksAboutTheTicket();
    void printOffsetRefusals_data();
    void printOffsetRefusals();
    void printedPlacesStayWhole();
    void printerTooSmallForTheTicket();
};

void tst_ticket_window::opensFromThePanelLikeTheTicket() {
    TicketSession s;
    QVERIFY(s.out);
    QCOMPARE(s.out->windowTitle(), QStringLiteral("打印送货单"));
    // Once: a second open brings the same window to the front.
    QCOMPARE(s.main->openFunction(QStringLiteral("打印送货")), s.out.data());
    QCOMPARE(s.main->mdiArea()->subWindowList().size(), 1);
    // Over the whole client area.
    QCOMPARE(s.main->mdiArea()->subWindowList()[0]->geometry(), s.main->mdiArea()->viewport()->rect());

    auto *frame = child<QFrame>(s.out, QStringLiteral("fraMain"));
    QCOMPARE(frame->palette().color(QPalette::Window), QColor(198, 219, 89));
    QCOMPARE(frame->size(), Twips::size(12840, 6135));
    auto *title = child<QLabel>(s.out, QStringLiteral("lbl(3)"));
    QCOMPARE(title->text(), QStringLiteral("混凝土送货单"));
    QVERIFY(title->font().bold() && title->font().underline());
    QCOMPARE(title->font().pointSizeF(), 26.25);

    // Places and captions of the grid.
    QCOMPARE(s.box(2)->geometry(), Twips::rect(120, 1905, 1935, 360));
    QCOMPARE(child<QLineEdit>(s.out, QStringLiteral("Text1(0)"))->geometry(),
             Twips::rect(120, 1560, 1935, 360));
    QCOMPARE(child<QLineEdit>(s.out, QStringLiteral("Text1(11)"))->text(),
             QStringLiteral("连此车累计砼量(M3)"));
    QCOMPARE(s.box(16)->geometry(), Twips::rect(9720, 3470, 3015, 360));
    QCOMPARE(s.box(24)->geometry(), Twips::rect(9720, 5240, 3015, 360));
    QCOMPARE(child<QLabel>(s.out, QStringLiteral("lbl(6)"))->text(), QStringLiteral("工地名称"));
    QCOMPARE(s.box(9)->geometry(), Twips::rect(5400, 2520, 2655, 360));
    QCOMPARE(child<QPushButton>(s.out, QStringLiteral("Command1"))->text(), QStringLiteral("打印页面设置 "));
    QVERIFY(s.box(5)->alignment() & Qt::AlignHCenter);
    QVERIFY(s.box(8)->alignment() & Qt::AlignLeft);

    // What a screen reader reads.
    QCOMPARE(s.box(8)->accessibleName(), QStringLiteral("施工单位"));
    QCOMPARE(s.box(7)->accessibleName(), QStringLiteral("立方米(M3)"));
    QCOMPARE(s.box(0)->accessibleName(), QStringLiteral("单据编号"));
    QCOMPARE(s.date()->accessibleName(), QStringLiteral("生产日期"));

    // The nineteen buttons with their captions and icons, 帮助 never enabled.
    const QStringList keys =
        QStringLiteral("srch add print edit del save giveup first prev next last addrow delrow "
                       "out h")
            .split(QLatin1Char(' '));
    const QStringList captions =
        QStringLiteral("查询 新增 打印 更新 删除 存档 放弃 首笔 上笔 下笔 尾笔 增行 删行 离开 "
                       "帮助")
            .split(QLatin1Char(' '));
    for (int i = 0; i < keys.size(); ++i) {
        QAction *a = s.action(keys[i]);
        QVERIFY2(a, qPrintable(keys[i]));
        QCOMPARE(a->text(), captions[i]);
        QVERIFY(!a->icon().isNull());
    }
    QVERIFY(!s.action(QStringLiteral("h"))->isEnabled());
}

void tst_ticket_window::toolbarAndBoxesFollowTheMode() {
    TicketSession s;
    // The initial mode: with no ticket there is nothing to print, correct or browse.
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch add out"));
    // All the boxes, 0 to 24, are empty and locked until a ticket is begun.
    for (int i = 0; i < 25; ++i) {
        QVERIFY(s.box(i)->isReadOnly());
        QVERIFY(s.box(i)->text().isEmpty());
    }
    QCOMPARE(s.date()->date(), QDate(2026, 12, 15));
    QVERIFY(s.date()->isEnabled());

    s.click(QStringLiteral("add"));
    QCOMPARE(s.enabledKeys(), QStringLiteral("save giveup out addrow delrow"));
    // The number stays locked even in a new ticket, as the store gives it out when the ticket is
    // saved.
    QVERIFY(s.box(0)->isReadOnly());
    QVERIFY(!s.box(24)->isReadOnly());
    typeText(s.box(8), QStringLiteral("城建三公司"));
    // The form, which does the saving, must follow the box while it is typed in, not just when it
    // is saved.
    QCOMPARE(s.out->form()->text(8), QStringLiteral("城建三公司"));

    s.click(QStringLiteral("giveup"));
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch add out"));
    // Giving up throws away what was typed and locks the boxes again.
    QVERIFY(s.box(8)->text().isEmpty());
    QVERIFY(s.box(8)->isReadOnly());

    s.click(QStringLiteral("out"));
    // The window is deleted through the event loop after the click has returned, so the test has
    // to wait for the pointer to turn null.
    QTRY_VERIFY(s.out.isNull());
    QTRY_COMPARE(s.main->mdiArea()->subWindowList().size(), 0);
}

void tst_ticket_window::searchAndBrowseThroughTheDialog() {
    TicketSession s;
    for (const StoredTicket &t : threeTickets())
        storeTicket(t);

    DIALOG_STEP(s.search(1, QStringLiteral("20261202"), QStringLiteral("20261202"))); // 送货日期
    QVERIFY(!findTopLevel(QStringLiteral("frmOutSrch")));
    QCOMPARE(s.box(0)->text(), QStringLiteral("00000002"));
    QCOMPARE(s.box(1)->text(), QStringLiteral("乙公司"));
    QCOMPARE(s.box(2)->text(), QStringLiteral("C30"));
    QCOMPARE(s.box(8)->text(), QStringLiteral("城建三公司"));
    QCOMPARE(s.date()->date(), QDate(2026, 12, 2));
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch print edit del giveup out first prev next last"));

    s.click(QStringLiteral("next"));
    QCOMPARE(s.box(0)->text(), QStringLiteral("00000003"));
    s.click(QStringLiteral("next"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("已是最后一笔。"));
    QCOMPARE(shown[0].title, QStringLiteral("打印送货单"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Information);
    s.click(QStringLiteral("first"));
    QCOMPARE(s.box(0)->text(), QStringLiteral("00000002"));
    s.out->window()->grab().save(QDir::current().filePath(QStringLiteral("ticket-window.png")));

    // A new search by number replaces the cursor.
    DIALOG_STEP(s.search(0, QStringLiteral("00000001"), QStringLiteral("00000001")));
    QCOMPARE(s.box(0)->text(), QStringLiteral("00000001"));
    QCOMPARE(s.out->form()->cursor().count(), 1);
}

void tst_ticket_window::searchDialogEndings() {
    TicketSession s;
    storeTicket(threeTickets()[0]);

    // Nothing found: the message, then the initial mode with empty boxes.
    DIALOG_STEP(s.search(0, QStringLiteral("1"), QStringLiteral("9")));
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("没有查询到数据"));
    QCOMPARE(shown[0].title, QStringLiteral("查询送货单"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch add out"));

    // 返回: the initial mode.
    DIALOG_STEP(s.search(0, QString(), QString(), 1));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch add out"));

    // The close button: the browsing toolbar and empty boxes stay; no search ran.
    ON_DIALOG(
        QStringLiteral("frmOutSrch"), [&] { s.click(QStringLiteral("srch")); },
        [](QWidget *dialog) {
            QCOMPARE(child<QComboBox>(dialog, QStringLiteral("cmbFld"))->currentText(),
                     QStringLiteral("送货单号"));
            QVERIFY(child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)"))->text().isEmpty());
            dialog->close();
        });
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch print edit del giveup out first prev next last"));
    s.click(QStringLiteral("first"));
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY(s.box(0)->text().isEmpty());
}

// A ticket whose date is not a date: what can be read is shown, the stored
// date text in the date picker, and it can be neither corrected nor printed.
void tst_ticket_window::ticketNotShownWhole() {
    TicketSession s;
    QList<StoredTicket> tickets = threeTickets();
    tickets[2].date = QStringLiteral("2026-12-03");
    storeTicket(tickets[1]);
    storeTicket(tickets[2]);
    DIALOG_STEP(s.search(0, QStringLiteral("00000002"), QStringLiteral("00000003")));
    QCOMPARE(s.date()->date(), QDate(2026, 12, 2));
    s.click(QStringLiteral("next"));
    QCOMPARE(MsgBox::Test::takeShown().value(0).text,
             QStringLiteral("送货单 00000003 的生产日期“2026-12-03”不是有效的日期。"));
    QCOMPARE(s.box(0)->text(), QStringLiteral("00000003"));
    QCOMPARE(s.box(1)->text(), QStringLiteral("丙公司"));
    QCOMPARE(s.box(8)->text(), QStringLiteral("城建三公司"));
    QCOMPARE(s.date()->text(), QStringLiteral("2026-12-03")); // not the previous ticket's date
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch del giveup out first prev next last"));
    s.out->window()->grab().save(QDir::current().filePath(QStringLiteral("ticket-not-shown-whole.png")));

    s.click(QStringLiteral("prev"));
    QCOMPARE(s.date()->text(), QStringLiteral("2026-12-02"));
    QCOMPARE(s.box(1)->text(), QStringLiteral("乙公司"));
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch print edit del giveup out first prev next last"));
}

// 查询 closed by its close box before any ticket was shown, then 更新, a
// new 车号 and 存档: no body row without a number, and the clerk is told why.
void tst_ticket_window::editAfterTheCloseBoxWritesNothing() {
    TicketSession s;
    ON_DIALOG(
        QStringLiteral("frmOutSrch"), [&] { s.click(QStringLiteral("srch")); },
        [](QWidget *dialog) { dialog->close(); });
    s.click(QStringLiteral("edit"));
    typeText(s.box(12), QStringLiteral("湘A12345"));
    s.click(QStringLiteral("save"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("没有显示要更新的送货单，修改没有保存。")),
             qPrintable(shown[0].text));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(testConn().open(QStringLiteral("select * from TranSub")).recordCount(), 0);
    QCOMPARE(testConn().open(QStringLiteral("select * from TranMain")).recordCount(), 0);
    QCOMPARE(s.box(12)->text(), QStringLiteral("湘A12345"));
    s.click(QStringLiteral("giveup"));
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch print edit del giveup out first prev next last"));
}

void tst_ticket_window::frameStaysCentred() {
    TicketSession s;
    auto *frame = child<QFrame>(s.out, QStringLiteral("fraMain"));
    // The window inside the main window is resized, as the ticket window fills it and the frame
    // keeps its own size.
    QMdiSubWindow *sub = s.main->mdiArea()->subWindowList()[0];
    sub->resize(1400, 700);
    QCOMPARE(frame->x(), (s.out->width() - frame->width()) / 2);
    QVERIFY(frame->x() > 0);
    // Now the window is narrower than the frame. The same formula gives a negative place, so the
    // frame is cut by the same amount on the left and on the right.
    sub->resize(500, 700);
    QCOMPARE(frame->x(), (s.out->width() - frame->width()) / 2);
    QVERIFY(frame->x() < 0);
}

void tst_ticket_window::boxesTakeEightyCharacters() {
    TicketSession s;
    s.click(QStringLiteral("add"));
    const QString chinese = QString(90, QChar(0x7816)); // 砖
    typeText(s.box(9), chinese);
    QCOMPARE(s.box(9)->text(), QString(80, QChar(0x7816)));
    // A character outside the basic plane is one character too.
    QString wide;
    for (int i = 0; i < 85; ++i)
        wide += QString::fromUcs4(U"\U00020000", 1);
    QGuiApplication::clipboard()->setText(wide); // pasted, as a person would
    QTest::keyClick(s.box(10), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(s.box(10)->text().toUcs4().size(), 80);
    QCOMPARE(s.out->form()->text(10).toUcs4().size(), 80);

    // A screen reader or a dictation tool sets the whole text through the
    // accessibility interface: the value and the editable text.
    const QString hundred = QString(50, QChar(0x6E58)) + QString(50, QLatin1Char('A')); // 湘A...
    QAccessibleInterface *plate = QAccessible::queryAccessibleInterface(s.box(12));
    QVERIFY(plate);
    plate->setText(QAccessible::Value, hundred);
    QCOMPARE(s.box(12)->text(), hundred.left(80));
    QCOMPARE(s.out->form()->text(12), hundred.left(80));
    QAccessibleInterface *driver = QAccessible::queryAccessibleInterface(s.box(23));
    QVERIFY(driver && driver->editableTextInterface());
    driver->editableTextInterface()->insertText(0, hundred);
    QCOMPARE(s.box(23)->text(), hundred.left(80));
    QCOMPARE(s.out->form()->text(23), hundred.left(80));
    // And by code.
    s.box(13)->setText(hundred);
    QCOMPARE(s.box(13)->text(), hundred.left(80));
    QCOMPARE(s.out->form()->text(13), hundred.left(80));

    // What is saved is what the boxes show.
    s.click(QStringLiteral("save"));
    const QString no = QStringLiteral("00000001");
    const RecordSet body = testConn().open(QStringLiteral("select * from TranSub where SBNO = ?"), {no});
    QCOMPARE(body.value(QStringLiteral("ch")).toString(), hundred.left(80));
    QCOMPARE(body.value(QStringLiteral("jsy")).toString(), hundred.left(80));
    QCOMPARE(body.value(QStringLiteral("jzfs")).toString(), hundred.left(80));
    QCOMPARE(body.value(QStringLiteral("gdmc")).toString(), QString(80, QChar(0x7816)));
}

// A NUL or another control character, however it comes into a box, never
// gets in: the text is the same on the PC's own store and on a server (which
// would cut it at the NUL), in a box that offers stored values too.
void tst_ticket_window::boxesTakeNoControlCharacters() {
    TicketSession s;
    s.click(QStringLiteral("add"));
    const QChar nul(0);
    // Typed: a scanner or a keyboard tool sends a control character with the text.
    s.box(8)->setFocus();
    QTest::sendKeyEvent(QTest::Click, s.box(8), Qt::Key_unknown,
                        QStringLiteral("城建") + nul + QStringLiteral("三公司"), Qt::NoModifier);
    // Pasted: a cell copied from a spreadsheet, with a NUL inside and a line break at its end.
    QGuiApplication::clipboard()->setText(QStringLiteral("C30") + nul + QStringLiteral("P8\r\n"));
    s.box(2)->setFocus();
    QTest::keyClick(s.box(2), Qt::Key_V, Qt::ControlModifier);
    // Through the accessibility interface: the value, an insertion, a replacement.
    QAccessibleInterface *truck = QAccessible::queryAccessibleInterface(s.box(12));
    QVERIFY(truck && truck->editableTextInterface());
    truck->setText(QAccessible::Value, QStringLiteral("湘A") + QChar(0x1B) + QStringLiteral("12345"));
    QAccessibleInterface *site = QAccessible::queryAccessibleInterface(s.box(9));
    site->editableTextInterface()->insertText(0, QStringLiteral("东\n湖") + nul);
    QAccessibleInterface *driver = QAccessible::queryAccessibleInterface(s.box(23));
    driver->setText(QAccessible::Value, QStringLiteral("王师傅"));
    driver->editableTextInterface()->replaceText(1, 3, QStringLiteral("\t工") + nul);
    // And by the program itself.
    s.box(19)->setText(QStringLiteral("李") + QChar(0x7F) + QStringLiteral("明"));

    const QList<std::pair<int, QString>> kept = {
        {8, QStringLiteral("城建三公司")}, {2, QStringLiteral("C30P8")},  {12, QStringLiteral("湘A12345")},
        {9, QStringLiteral("东 湖")},      {23, QStringLiteral("王 工")}, {19, QStringLiteral("李明")}};
    for (const auto &[box, text] : kept) {
        QCOMPARE(s.box(box)->text(), text);
        QCOMPARE(s.out->form()->text(box), text);
    }
    s.click(QStringLiteral("save"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.value(0).text, QStringLiteral("送货单 00000001 保存成功!"));
    QStringList problems;
    const Ticket stored = TicketStore(testConn()).read(QStringLiteral("00000001"), &problems);
    QVERIFY(problems.isEmpty());
    for (const auto &[box, text] : kept)
        QCOMPARE(stored.box(box), text);
}

// The store file replaced by another file while the window has it open (a
// copy moved into its place): the clerk is told what happened, as of every
// file altered under the program, not that the file is read-only; the typed
// ticket stays, and the store is marked for the next start's full check.
void tst_ticket_window::storeFileReplacedUnderTheWindow() {
    if (TestStore::onServer())
        QSKIP("a server's database is no file that another file can replace");
    TicketSession s;
    const QString other = s.home.file(QStringLiteral("rpt/ERP-copy.MDB"));
    QVERIFY(QFile::copy(s.home.storeFile(), other));
    QVERIFY(QFile::remove(s.home.storeFile()));
    QVERIFY(QFile::rename(other, s.home.storeFile()));
    s.click(QStringLiteral("add"));
    typeText(s.box(8), QStringLiteral("城建三公司"));
    s.click(QStringLiteral("save"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY2(
        shown[0].text.startsWith(
            QStringLiteral("数据保存出错。数据库文件 %1 已不是本程序写入的数据库：文件被删除、改名或换成了"
                           "另一个文件，这次没有保存。")
                .arg(QDir::toNativeSeparators(s.home.storeFile()))),
        qPrintable(shown[0].text));
    QVERIFY2(!shown[0].text.contains(QStringLiteral("只读")), qPrintable(shown[0].text));
    QVERIFY(StoreCheck::suspected(s.home.storeFile()));
    saveMessagePicture(shown[0], QStringLiteral("store-file-replaced.png"));
    QVERIFY(s.out->form()->adding());
    QCOMPARE(s.box(8)->text(), QStringLiteral("城建三公司"));
}

// The production date typed whole with the keys, as clerks type it: stored
// as typed, or refused with the date kept; never another date.
void tst_ticket_window::typedProductionDate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("eight digits") << QStringLiteral("20261205") << QStringLiteral("20261205");
    // A day of one digit is accepted and stored with its zero, as all dates are kept in eight
    // digits.
    QTest::newRow("with dashes") << QStringLiteral("2026-12-5") << QStringLiteral("20261205");
    // December has no 32nd, so the entry is refused and the picker keeps the day it had from the
    // clock.
    QTest::newRow("no date") << QStringLiteral("20261232") << QStringLiteral("20261215");
}

void tst_ticket_window::typedProductionDate() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TicketSession s;
    s.click(QStringLiteral("add"));
    QDateEdit *date = s.date();
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, typed);
    QTest::keyClick(date, Qt::Key_Tab); // on to the next box
    const QList<MsgBox::Shown> refused = MsgBox::Test::takeShown();
    QCOMPARE(refused.size(), stored == QLatin1String("20261215") ? 1 : 0);
    typeText(s.box(8), QStringLiteral("城建三公司"));
    s.click(QStringLiteral("save"));
    const RecordSet head = testConn().open(QStringLiteral("select SBDate from TranMain where SBNO = ?"),
                                           {QStringLiteral("00000001")});
    QCOMPARE(head.recordCount(), 1);
    QCOMPARE(head.value(QStringLiteral("SBDate")).toString(), stored);
}

void tst_ticket_window::companyNameDialog() {
    TicketSession s;
    auto openCompanyDialog = [&] {
        QTest::mouseClick(child<QPushButton>(s.out, QStringLiteral("Command2")), Qt::LeftButton);
    };
    ON_DIALOG(QStringLiteral("frmCompanyInfo"), openCompanyDialog, [](QWidget *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("公司信息设定"));
        auto *name = child<QLineEdit>(dialog, QStringLiteral("Text1"));
        QVERIFY(name->text().isEmpty());
        typeText(name, QStringLiteral("杭州某某混凝土有限公司"));
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible()); // saved and closed
    });
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("公司名称已设定"));
    const RecordSet row = testConn().open(QStringLiteral("select * from ComSet"));
    QCOMPARE(row.recordCount(), 1);
    QCOMPARE(row.value(QStringLiteral("CFN")).toString(), QStringLiteral("company"));
    QCOMPARE(row.value(QStringLiteral("CSN")).toString(), QStringLiteral("杭州某某混凝土有限公司"));

    // Opened again, it shows the saved name; 新增 starts with it.
    ON_DIALOG(QStringLiteral("frmCompanyInfo"), openCompanyDialog, [](QWidget *dialog) {
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("Text1"))->text(),
                 QStringLiteral("杭州某某混凝土有限公司"));
        dialog->close();
    });
    s.click(QStringLiteral("add"));
    QCOMPARE(s.box(1)->text(), QStringLiteral("杭州某某混凝土有限公司"));
}

void tst_ticket_window::printOffsetDialog() {
    TicketSession s;
    auto openAndType = [&](const QString &vertical, const QString &horizontal, QStringList *shownBefore) {
        auto open = [&] {
            QTest::mouseClick(child<QPushButton>(s.out, QStringLiteral("Command1")), Qt::LeftButton);
        };
        return actOnDialog(QStringLiteral("frmPrintSet"), open, [=](QWidget *dialog) {
            auto *v = child<QLineEdit>(dialog, QStringLiteral("txt(0)"));
            auto *h = child<QLineEdit>(dialog, QStringLiteral("txt(1)"));
            *shownBefore = {v->text(), h->text()};
            if (vertical.isNull()) {
                dialog->close();
                return;
            }
            v->clear();
            typeText(v, vertical);
            h->clear();
            typeText(h, horizontal);
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
        });
    };
    QStringList before;
    DIALOG_STEP(openAndType(QString(), QString(), &before)); // closed without saving
    QCOMPARE(before, (QStringList{QStringLiteral("25"), QStringLiteral("0")}));
    QCOMPARE(testConn().open(QStringLiteral("select * from ComSet")).recordCount(), 0);

    DIALOG_STEP(openAndType(QStringLiteral("12.5mm"), QStringLiteral("0"), &before));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.value(0).text, QStringLiteral("保存成功"));
    QCOMPARE(shown.value(0).title, QStringLiteral("打印页面设置"));
    // Small enough across for any A4 printer that prints the ticket whole.
    DIALOG_STEP(openAndType(QStringLiteral(" 1 0"), QStringLiteral("1"), &before));
    QCOMPARE(before, (QStringList{QStringLiteral("12.5"), QStringLiteral("0")}));
    DIALOG_STEP(openAndType(QString(), QString(), &before));
    QCOMPARE(before, (QStringList{QStringLiteral("10"), QStringLiteral("1")}));
    // The window's mode is untouched by the dialogs.
    QCOMPARE(s.enabledKeys(), QStringLiteral("srch add out"));
}

void tst_ticket_window::numberBoxRefusesChangesWhileEditing() {
    TicketSession s;
    storeTicket(threeTickets()[0]);
    storeTicket(threeTickets()[1]);
    DIALOG_STEP(s.search(0, QStringLiteral("00000001"), QStringLiteral("00000001")));
    s.click(QStringLiteral("edit"));
    QLineEdit *number = s.box(0);
    auto unchanged = [&] {
        return number->text() == QStringLiteral("00000001") &&
               s.out->form()->text(0) == QStringLiteral("00000001");
    };
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("2"));
    QVERIFY(unchanged());
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(number);
    QVERIFY(a && a->state().readOnly);
    a->setText(QAccessible::Value, QStringLiteral("00000002"));
    QVERIFY(unchanged());
    QVERIFY(a->editableTextInterface());
    a->editableTextInterface()->replaceText(7, 8, QStringLiteral("2"));
    QVERIFY(unchanged());

    typeText(s.box(1), QStringLiteral("改"));
    s.click(QStringLiteral("save"));
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("送货单 00000001 更新成功!"));
    auto company = [](const QString &no) {
        return testConn()
            .open(QStringLiteral("select FactId from TranMain where SBNO = ?"), {no})
            .value(QStringLiteral("FactId"))
            .toString();
    };
    QCOMPARE(company(QStringLiteral("00000001")), QStringLiteral("甲公司改"));
    QCOMPARE(company(QStringLiteral("00000002")), QStringLiteral("乙公司"));
}

void tst_ticket_window::closingAsksAboutTheTicket() {
    TicketSession s;
    QPointer<TicketWindow> out = s.out;
    auto expectQuestion = [](const QList<MsgBox::Shown> &shown) {
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown[0].text, QStringLiteral("是否保存修改？"));
        QCOMPARE(shown[0].title, QStringLiteral("打印送货单"));
        QCOMPARE(shown[0].icon, MsgBox::Icon::Question);
        QCOMPARE(shown[0].buttons, MsgBox::Buttons::YesNoCancel);
    };
    auto tickets = [] {
        return testConn().open(QStringLiteral("select * from TranMain")).recordCount();
    };

    // A ticket being written: 离开, 取消 keeps the window and the ticket.
    s.click(QStringLiteral("add"));
    typeText(s.box(8), QStringLiteral("城建三公司"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::Cancel);
    s.click(QStringLiteral("out"));
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    expectQuestion(shown);
    QCOMPARE(shown.size(), 1);
    MsgBox::Test::picture(shown[0]).save(
        QDir::current().filePath(QStringLiteral("ticket-save-question.png")));
    QTest::qWait(20);
    QVERIFY(out && out->isVisible());
    QVERIFY(out->form()->adding());
    QCOMPARE(s.box(8)->text(), QStringLiteral("城建三公司"));
    QCOMPARE(tickets(), 0);

    // The close box, 是: saved as 存档 saves (and asks about printing), then closed.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes); // 是否打印送货单？ then takes No
    QVERIFY(s.main->mdiArea()->subWindowList().value(0)->close());
    shown = MsgBox::Test::takeShown();
    expectQuestion(shown);
    QCOMPARE(shown.value(1).text, QStringLiteral("送货单 00000001 保存成功!"));
    QCOMPARE(shown.value(2).text, QStringLiteral("是否打印送货单？"));
    QTRY_VERIFY(out.isNull());
    QCOMPARE(
        testConn()
            .open(QStringLiteral("select sgdw from TranSub where SBNO = ?"), {QStringLiteral("00000001")})
            .value(QStringLiteral("sgdw"))
            .toString(),
        QStringLiteral("城建三公司"));

    // A correction: 离开, 否 drops it and closes.
    out = qobject_cast<TicketWindow *>(s.main->openFunction(QStringLiteral("打印送货")));
    s.out = out;
    DIALOG_STEP(s.search(0, QStringLiteral("00000001"), QStringLiteral("00000001")));
    s.click(QStringLiteral("edit"));
    typeText(s.box(8), QStringLiteral("不要"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    s.click(QStringLiteral("out"));
    expectQuestion(MsgBox::Test::takeShown());
    QTRY_VERIFY(out.isNull());
    QCOMPARE(
        testConn()
            .open(QStringLiteral("select sgdw from TranSub where SBNO = ?"), {QStringLiteral("00000001")})
            .value(QStringLiteral("sgdw"))
            .toString(),
        QStringLiteral("城建三公司"));
    QCOMPARE(tickets(), 1);

    // Browsing: closes without a question.
    out = qobject_cast<TicketWindow *>(s.main->openFunction(QStringLiteral("打印送货")));
    s.out = out;
    clickToolbar(out, QStringLiteral("out"));
    QTRY_VERIFY(out.isNull());
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
}

// Places typed into the dialog on the test printer's paper: an A4 sheet the
// printer draws on whole. Every text must stay whole on it: the last row
// one line (5 mm) above the bottom edge and a copy's mark (92 mm below the
// first place, where it is left) as well, so that the offsets run from 0 to
// 297 - 92 - 5 mm down; the right column's fields end 200.5 mm right of the
// first place, so from 0 to 9 mm across. A refusal names the box, leaves the
// stored places as they were and keeps the dialog open on that box.
void tst_ticket_window::printOffsetRefusals_data() {
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<QString>("horizontal");
    QTest::addColumn<QString>("mark");    // "down across" typed for the mark; empty: left as shown
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::addColumn<int>("box");         // the box refused: txt(0), txt(1), txtMark(0), txtMark(1)
    const QString notNumber = QStringLiteral("%1只能填写数字（毫米），如 25 或 12.5。");
    const QString down = QStringLiteral("垂直位移超出纸张范围，请填写 0 到 200 之间的数字（毫米），"
                                        "补打标记（补打垂直 92 mm）才能完整印在纸上。");
    const QString across = QStringLiteral("水平位移超出纸张范围，请填写 0 到 9 之间的数字（毫米）。");
    const QString v = QStringLiteral("垂直位移"), h = QStringLiteral("水平位移");
    QTest::newRow("letters") << "abc"
                             << "0" << QString() << notNumber.arg(v) << 0;
    QTest::newRow("empty vertical") << ""
                                    << "0" << QString() << QStringLiteral("请填写垂直位移（毫米）。") << 0;
    QTest::newRow("blank horizontal") << "25"
                                      << "  " << QString() << QStringLiteral("请填写水平位移（毫米）。") << 1;
    QTest::newRow("far above") << "-500"
                               << "0" << QString() << down << 0;
    QTest::newRow("far below") << "99999"
                               << "0" << QString() << down << 0;
    QTest::newRow("just below") << "200.5"
                                << "0" << QString() << down << 0;
    QTest::newRow("exponent") << "1e3"
                              << "0" << QString() << notNumber.arg(v) << 0;
    QTest::newRow("hexadecimal") << "25"
                                 << "0x10" << QString() << notNumber.arg(h) << 1;
    QTest::newRow("number and words") << "25"
                                      << "10左右" << QString() << notNumber.arg(h) << 1;
    QTest::newRow("two points") << "2.5.1"
                                << "0" << QString() << notNumber.arg(v) << 0;
    QTest::newRow("left of the sheet") << "25"
                                       << "-1" << QString() << across << 1;
    QTest::newRow("right of the sheet") << "25"
                                        << "10" << QString() << across << 1;
    // The largest offsets an earlier check took: the mark below the sheet,
    // the production date cut at its right edge.
    QTest::newRow("mark below the sheet") << "212"
                                          << "0" << QString() << down << 0;
    QTest::newRow("date past the right edge") << "25"
                                              << "77" << QString() << across << 1;
    // A moved mark is held to the offsets typed beside it.
    QTest::newRow("mark moved below the sheet")
        << "25"
        << "0"
        << "300 118" << QStringLiteral("补打垂直超出纸张范围，请填写 -25 到 267 之间的数字（毫米）。") << 2;
    QTest::newRow("mark moved past the right edge")
        << "25"
        << "0"
        << "92 145" << QStringLiteral("补打水平超出纸张范围，请填写 0 到 144 之间的数字（毫米）。") << 3;
    QTest::newRow("mark not a number")
        << "25"
        << "0"
        << "九十 118" << QStringLiteral("补打垂直只能填写数字（毫米），如 92 或 12.5。") << 2;
    // With the mark moved up, the offsets may go further down.
    QTest::newRow("mark moved up") << "212"
                                   << "0"
                                   << "-50 118" << QString() << -1;
    QTest::newRow("both edges") << "200"
                                << "9" << QString() << QString() << -1;
    QTest::newRow("top left corner") << "0"
                                     << "0" << QString() << QString() << -1;
    QTest::newRow("fraction and unit") << "12.5 mm"
                                       << "+3" << QString() << QString() << -1;
}

void tst_ticket_window::printOffsetRefusals() {
    QFETCH(QString, vertical);
    QFETCH(QString, horizontal);
    QFETCH(QString, mark);
    QFETCH(QString, refusal);
    QFETCH(int, box);
    TicketSession s;
    PrinterSeam::Test::redirectToPdf(s.home.file(QStringLiteral("printed.pdf")));
    const auto noPrinter = qScopeGuard([] { PrinterSeam::Test::redirectToPdf(QString()); });
    TicketSettings::SavePrintOffsets(testConn(), QStringLiteral("30"), QStringLiteral("5"));
    const auto stored = [] {
        const RecordSet rs =
            testConn().open(QStringLiteral("select CSN, CTel from ComSet where CFN = 'print'"));
        return QStringList{rs.value(QStringLiteral("CSN")).toString(),
                           rs.value(QStringLiteral("CTel")).toString()};
    };
    const auto boxName = [](int i) {
        return i < 2 ? QStringLiteral("txt(%1)").arg(i) : QStringLiteral("txtMark(%1)").arg(i - 2);
    };
    const QStringList typedMark = mark.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool stillOpen = false;
    QWidget *focused = nullptr;
    ON_DIALOG(
        QStringLiteral("frmPrintSet"),
        [&] { QTest::mouseClick(child<QPushButton>(s.out, QStringLiteral("Command1")), Qt::LeftButton); },
        [&](QWidget *dialog) {
            QStringList typed{vertical, horizontal};
            typed << typedMark;
            for (int i = 0; i < typed.size(); ++i) {
                auto *edit = child<QLineEdit>(dialog, boxName(i));
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                typeText(edit, typed[i]);
            }
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
            stillOpen = dialog->isVisible();
            focused = dialog->focusWidget();
            if (stillOpen && !refusal.isEmpty()) {
                QCOMPARE(focused, child<QLineEdit>(dialog, boxName(box)));
                if (QByteArray(QTest::currentDataTag()) == "letters") {
                    // The refusal as a person sees it, over the dialog.
                    dialog->grab().save(
                        QDir::current().filePath(QStringLiteral("print-offset-refused-dialog.png")));
                    const MsgBox::Shown m = MsgBox::Test::shown().value(0);
                    QMessageBox picture(QMessageBox::Warning, m.title, m.text, QMessageBox::Ok);
                    picture.show();
                    QVERIFY(QTest::qWaitForWindowExposed(&picture));
                    picture.grab().save(QDir::current().filePath(QStringLiteral("print-offset-refused.png")));
                }
                if (QByteArray(QTest::currentDataTag()) == "mark below the sheet")
                    saveWithMessage(dialog, MsgBox::Test::shown().value(0),
                                    QStringLiteral("print-offset-mark-refused.png"));
            }
        });
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("打印页面设置"));
    const TicketSettings::OffsetTexts markStored = TicketSettings::MarkPlaceTexts(testConn());
    if (refusal.isEmpty()) {
        QCOMPARE(shown[0].text, QStringLiteral("保存成功"));
        QVERIFY(!stillOpen);
        QCOMPARE(stored(),
                 (QStringList{TicketSettings::NumberText(TicketSettings::NumberValue(vertical)),
                              TicketSettings::NumberText(TicketSettings::NumberValue(horizontal))}));
        if (!typedMark.isEmpty())
            QCOMPARE((QStringList{markStored.vertical, markStored.horizontal}), typedMark);
    } else {
        QCOMPARE(shown[0].text, refusal);
        QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
        QVERIFY(stillOpen);
        QCOMPARE(stored(), (QStringList{QStringLiteral("30"), QStringLiteral("5")}));
        QCOMPARE((QStringList{markStored.vertical, markStored.horizontal}),
                 (QStringList{QStringLiteral("92"), QStringLiteral("118")}));
    }
}

// Every text the ticket prints stays whole inside the printer's drawing area
// for any places the check accepts. For papers and mark places of a table,
// the ranges the check names are taken at their ends: the 25 texts (each as
// wide as its field) and a copy's mark, laid out as the printer lays them
// out, lie inside the drawing area; a millimetre beyond either end is refused.
void tst_ticket_window::printedPlacesStayWhole() {
    using TicketSettings::OffsetProblem;
    using TicketSettings::TypedPlace;
    const struct {
        const char *name;
        QSizeF area;                 // the printer's drawing area
        double down, across;         // the mark's place
        OffsetProblem acrossProblem; // how the offsets across fare
    } cases[] = {
        {"A4 drawn whole, mark where shipped", {210, 297}, 92, 118, OffsetProblem::OutOfRange},
        {"A4 within margins of 4.2 and 5 mm", {201.6, 287}, 92, 118, OffsetProblem::OutOfRange},
        {"A5 across, mark above the first row", {210, 148}, -18, 130, OffsetProblem::OutOfRange},
        {"continuous paper, mark far right", {235, 134}, 60, 165.5, OffsetProblem::OutOfRange},
        {"A4 within margins of 6.35 mm", {197.3, 284.3}, 92, 118, OffsetProblem::NoRoom},
    };
    const QList<TicketSettings::PrintedBox> boxes = TicketPrint::PrintedBoxes();
    const QStringList texts = TicketPrint::SampleTexts(QDate(2026, 12, 15));
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString mark[2] = {TicketSettings::NumberText(c.down), TicketSettings::NumberText(c.across)};
        const auto check = [&](const QString &v, const QString &h, const QString &md, const QString &ma,
                               bool markChanged) {
            return TicketSettings::CheckPlaces({TypedPlace{{v, h}, false}, TypedPlace{{md, ma}, markChanged}},
                                               boxes, c.area);
        };
        // Every text's room, laid out by the printing routine, inside the area.
        const auto whole = [&](double v, double h, double md, double ma) {
            const TicketSettings::PrintOffsets offsets{float(v), float(h)};
            QList<TicketPrint::Placed> placed = TicketPrint::Layout(texts, offsets);
            placed << TicketPrint::Mark(QStringLiteral("补打"), {float(md), float(ma)}, offsets);
            for (int i = 0; i < placed.size(); ++i) {
                const double x = TicketPrint::RoundHalfEven(placed[i].x);
                const double y = TicketPrint::RoundHalfEven(placed[i].y);
                const double width =
                    i < TicketPrint::PlaceCount ? placed[i].width : TicketSettings::MarkWidth;
                if (x < 0 || y < 0 || x + width > c.area.width() ||
                    y + TicketSettings::OffsetLineRoom > c.area.height())
                    return false;
            }
            return true;
        };
        // The range of a box as the check names it, asked with a number far beyond it.
        const auto rangeOf = [&](int place, int box, const QString typed[4], bool markChanged) {
            QString t[4] = {typed[0], typed[1], typed[2], typed[3]};
            t[place * 2 + box] = QStringLiteral("99999");
            const TicketSettings::PlaceCheck far = check(t[0], t[1], t[2], t[3], markChanged);
            return std::make_pair(far, far.range);
        };

        // The offsets, the mark where it is: every corner of their ranges.
        QString typed[4] = {QStringLiteral("0"), QStringLiteral("0"), mark[0], mark[1]};
        const auto [downCheck, down] = rangeOf(0, 0, typed, false);
        QVERIFY2(downCheck.problem == OffsetProblem::OutOfRange && downCheck.place == 0 && downCheck.box == 0,
                 qPrintable(name));
        typed[0] = TicketSettings::NumberText(down.lowest);
        const auto [acrossCheck, across] = rangeOf(0, 1, typed, false);
        QVERIFY2(acrossCheck.problem == c.acrossProblem && acrossCheck.box == 1, qPrintable(name));
        if (c.acrossProblem == OffsetProblem::NoRoom) {
            // No offset keeps the right column whole: nothing is accepted.
            QVERIFY2(check(QStringLiteral("25"), QStringLiteral("0"), mark[0], mark[1], false).problem ==
                         OffsetProblem::NoRoom,
                     qPrintable(name));
            continue;
        }
        for (const double v : {down.lowest, down.highest}) {
            for (const double h : {across.lowest, across.highest}) {
                const QString vt = TicketSettings::NumberText(v), ht = TicketSettings::NumberText(h);
                QVERIFY2(check(vt, ht, mark[0], mark[1], false).problem == OffsetProblem::None,
                         qPrintable(name + QLatin1Char(' ') + vt + QLatin1Char('/') + ht));
                QVERIFY2(whole(v, h, c.down, c.across),
                         qPrintable(name + QLatin1Char(' ') + vt + QLatin1Char('/') + ht));
            }
        }
        const QString vMid = TicketSettings::NumberText(down.lowest),
                      hMid = TicketSettings::NumberText(across.lowest);
        for (const auto &[v, h] :
             {std::pair{down.lowest - 1, across.lowest}, std::pair{down.highest + 1, across.lowest},
              std::pair{down.lowest, across.lowest - 1}, std::pair{down.lowest, across.highest + 1}})
            QVERIFY2(
                check(TicketSettings::NumberText(v), TicketSettings::NumberText(h), mark[0], mark[1], false)
                        .problem == OffsetProblem::OutOfRange,
                qPrintable(name));

        // The mark moved, the offsets as they are: every corner of its ranges.
        QString moved[4] = {vMid, hMid, QStringLiteral("0"), QStringLiteral("0")};
        const auto [markDownCheck, markDown] = rangeOf(1, 0, moved, true);
        QVERIFY2(markDownCheck.problem == OffsetProblem::OutOfRange && markDownCheck.place == 1,
                 qPrintable(name));
        moved[2] = TicketSettings::NumberText(markDown.lowest);
        const auto [markAcrossCheck, markAcross] = rangeOf(1, 1, moved, true);
        QVERIFY2(markAcrossCheck.problem == OffsetProblem::OutOfRange && markAcrossCheck.box == 1,
                 qPrintable(name));
        for (const double md : {markDown.lowest, markDown.highest}) {
            for (const double ma : {markAcross.lowest, markAcross.highest}) {
                QVERIFY2(
                    check(vMid, hMid, TicketSettings::NumberText(md), TicketSettings::NumberText(ma), true)
                            .problem == OffsetProblem::None,
                    qPrintable(name));
                QVERIFY2(whole(down.lowest, across.lowest, md, ma), qPrintable(name));
            }
        }
        QVERIFY2(
            check(vMid, hMid, TicketSettings::NumberText(markDown.highest + 1), moved[3], true).problem ==
                OffsetProblem::OutOfRange,
            qPrintable(name));
    }
    // The widest mark a copy carries fits the room kept for it at the texts' size, and a line
    // of them the room kept for one line.
    const QString widest = QStringLiteral("补打 第9999次 2026-12-31 23:59");
    QCOMPARE(TicketPrinter::Fit(widest, TicketSettings::MarkWidth).points, TicketPrinter::TextPoints);
    QFont song(QStringLiteral("宋体"));
    song.setPointSizeF(TicketPrinter::TextPoints);
    QVERIFY(QFontMetricsF(song).height() * 25.4 / QFontMetricsF(song).fontDpi() <=
            TicketSettings::OffsetLineRoom);
}

// A printer whose drawing area is narrower than the ticket's fields (A4 with
// margins of 6.35 mm: 197.3 mm across, the fields reach 200.5 mm) takes no
// offsets: the dialog says why and what to do, and stores nothing.
void tst_ticket_window::printerTooSmallForTheTicket() {
    TicketSession s;
    ON_DIALOG(
        QStringLiteral("frmPrintSet"),
        [&] { QTest::mouseClick(child<QPushButton>(s.out, QStringLiteral("Command1")), Qt::LeftButton); },
        [&](QWidget *dialog) {
            // The paper such a printer reports.
            static_cast<PrintSettingsDialog *>(dialog)->preview()->setPaper(
                {QSizeF(210, 297), QRectF(6.35, 6.35, 197.3, 284.3)});
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->focusWidget(), child<QLineEdit>(dialog, QStringLiteral("txt(1)")));
            const MsgBox::Shown m = MsgBox::Test::shown().value(0);
            saveWithMessage(dialog, m, QStringLiteral("print-offset-printer-too-small.png"));
        });
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text,
             QStringLiteral(
                 "所选打印机能打印的范围只有 197.3 × 284.3 毫米，放不下送货单的全部内容：水平位移无论填多少，"
                 "都会有内容印不全。请在打印机的设置中换用更大的纸张或更窄的页边距，"
                 "或选另一台送货单打印机。"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(testConn().open(QStringLiteral("select * from ComSet")).recordCount(), 0);
}

VORLANE_GUI_TEST_MAIN(tst_ticket_window)
#include "tst_ticket_window.moc"
