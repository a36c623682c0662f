// The next truck of a pour: 同上, the running total, the offered values and
// the keyboard of the ticket window, driven through its controls.
#include "GuiTest.h"
#include "MessagePicture.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "app/gui/MainWindow.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketStore.h"
#include "tickets/gui/TicketWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <sys/resource.h>

namespace {

const QDateTime morning(QDate(2026, 12, 15), QTime(9, 30));

// The first truck of the pour of the tests, as the clerk wrote it.
Ticket firstTruck() {
    Ticket t;
    t.date = QStringLiteral("20261215");
    t.company = QStringLiteral("甲混凝土公司");
    t.mix = QStringLiteral("C30");
    t.aggregate = QStringLiteral("5-25mm");
    t.cement = QStringLiteral("P.O42.5");
    t.slump = QStringLiteral("180±20");
    t.admixture = QStringLiteral("减水剂");
    t.volume = QStringLiteral("12");
    t.contractor = QStringLiteral("城建三公司");
    t.site = QStringLiteral("阳光花园三期");
    t.buildingPart = QStringLiteral("5号楼二层楼板");
    t.mixingPlant = QStringLiteral("2号楼");
    t.truck = QStringLiteral("湘A12345");
    t.pouringMethod = QStringLiteral("泵送");
    t.writtenDate = QStringLiteral("2026-12-15");
    t.mixDesignNumber = QStringLiteral("PB-0231");
    t.cumulativeVolume = QStringLiteral("12");
    t.departureTime = QStringLiteral("08:10");
    t.unloadingTime = QStringLiteral("08:55");
    t.operatorName = QStringLiteral("李四");
    t.gradingSupervisor = QStringLiteral("赵六");
    t.arrivalTime = QStringLiteral("08:40");
    t.unloadedTime = QStringLiteral("09:20");
    t.driver = QStringLiteral("张三");
    return t;
}

// Stored as another program of the plant (or this one earlier) saves it.
QString save(const Connection &conn, Ticket t) {
    const TicketStore::SaveResult r = TicketStore(conn).add(t, QStringLiteral("op"));
    if (r.outcome != TicketStore::SaveOutcome::Saved)
        qFatal("ticket not saved: %s", qPrintable(r.failure));
    return t.number;
}

// Keys as a clerk presses them, counted: a chord (Ctrl+S) is one key, a
// character one key (an input method needs more for a Chinese character).
struct Keyboard {
    int keys = 0;
    QWidget *focus() const {
        QWidget *w = QApplication::focusWidget();
        if (!w)
            qFatal("no box has the keyboard (%d keys pressed)", keys);
        return w;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ++keys;
        QTest::keyClick(focus(), key, modifiers);
    }
    void type(const QString &text) {
        keys += static_cast<int>(text.size());
        typeText(focus(), text);
    }
};

struct Session {
    TestHome home;
    SeamRecorder seams;
    QPointer<MainWindow> main;
    QPointer<TicketWindow> out;

    Session() {
        Clock::setFixed(morning);
        main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
        open();
    }
    ~Session() {
        delete main.data();
        Clock::setFixed({});
    }
    void open() {
        out = qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")));
        activate();
    }
    // The main window has the keyboard again (after a dialog closed).
    void activate() {
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main))
            qWarning("the main window is not active: keys go nowhere");
    }
    // Closes the window and opens it again, as after the program started anew.
    void reopen() {
        click(QStringLiteral("out"));
        QTRY_VERIFY(out.isNull());
        open();
    }

    QLineEdit *box(int i) const { return child<QLineEdit>(out, QStringLiteral("txt(%1)").arg(i)); }
    QListWidget *offers() const { return child<QListWidget>(out, QStringLiteral("lstOffers")); }
    QString note() const { return child<QLabel>(out, QStringLiteral("lblTotalNote"))->text(); }
    void click(const QString &key) { clickToolbar(out, key); }
    const Ticket &shown() const { return out->form()->ticket(); }

    // 查询 by number through the dialog, then the ticket shown.
    [[nodiscard]] bool show(const QString &number) {
        const bool shown = actOnDialog(
            QStringLiteral("frmOutSrch"), [this] { click(QStringLiteral("srch")); },
            [=](QWidget *dialog) {
                child<QComboBox>(dialog, QStringLiteral("cmbFld"))->setCurrentIndex(0);
                typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(0)")), number);
                typeText(child<QLineEdit>(dialog, QStringLiteral("txtSrch(1)")), number);
                QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1(0)")), Qt::LeftButton);
            });
        activate();
        return shown;
    }
    // 存档, the print question answered 否.
    void saveTicket() {
        MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
        MsgBox::Test::queueAnswer(MsgBox::Answer::No);
        click(QStringLiteral("save"));
    }
};

// The texts of the pour boxes of a ticket, and of the truck's own.
QStringList pourTexts(const Ticket &t) {
    QStringList texts;
    for (const int box : TicketForm::pourBoxes())
        texts << t.box(box);
    return texts;
}
QStringList truckTexts(const Ticket &t) {
    return {t.volume,       t.truck,  t.departureTime,    t.unloadingTime,   t.arrivalTime,
            t.unloadedTime, t.driver, t.receiptSignature, t.cumulativeVolume};
}

Ticket otherPour() {
    Ticket t = firstTruck();
    t.company = QStringLiteral("乙混凝土公司");
    t.mix = QStringLiteral("C40");
    t.contractor = QStringLiteral("路桥一公司");
    t.site = QStringLiteral("滨江大道");
    t.buildingPart = QStringLiteral("3号桥墩");
    t.operatorName = QStringLiteral("钱七");
    return t;
}

} // namespace

class tst_pour_entry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samePour();
    void samePourWithoutEarlierTicket();
    void runningTotal();
    void totalTakenWhenSaved();
    void emptiedTotalIsProposedAgain();
    void totalTooLongForItsBox();
    void typeAhead();
    void keyboardOnlyAndItsKeystrokes();
};

void tst_pour_entry::samePour() {
    Session s;
    const QString first = save(testConn(), firstTruck());
    save(testConn(), otherPour());

    // After showing a ticket: looked up, 放弃, 新增, 同上.
    DIALOG_STEP(s.show(first));
    s.click(QStringLiteral("giveup"));
    s.click(QStringLiteral("add"));
    QVERIFY(toolbarAction(s.out, TicketForm::samePourKey())->isEnabled());
    // A box the clerk typed is kept.
    typeText(s.box(10), QStringLiteral("5号楼三层楼板"));
    s.click(TicketForm::samePourKey());
    QCOMPARE(MsgBox::Test::takeShown().size(), 0);
    Ticket expected = firstTruck();
    expected.buildingPart = QStringLiteral("5号楼三层楼板");
    QCOMPARE(pourTexts(s.shown()), pourTexts(expected));
    QCOMPARE(s.box(9)->text(), QStringLiteral("阳光花园三期"));
    // The truck's own boxes stay empty; the total waits for the volume.
    QCOMPARE(truckTexts(s.shown()), QStringList(9, QString()));
    s.out->window()->grab().save(QDir::current().filePath(QStringLiteral("ticket-same-pour.png")));

    // After a save from this window, with another PC saving another pour in
    // between: the ticket saved here.
    typeText(s.box(7), QStringLiteral("10"));
    s.saveTicket();
    QCOMPARE(s.out->form()->adding(), false);
    Connection otherPc(QStringLiteral("other PC"));
    s.home.connect(otherPc);
    save(otherPc, otherPour());
    s.click(QStringLiteral("add"));
    s.click(TicketForm::samePourKey());
    QCOMPARE(pourTexts(s.shown()), pourTexts(expected));

    // And after the window (or the program) opened anew: the last ticket
    // saved from this PC, not the other PC's.
    s.click(QStringLiteral("giveup"));
    s.reopen();
    s.click(QStringLiteral("add"));
    s.click(TicketForm::samePourKey());
    QCOMPARE(s.shown().buildingPart, QStringLiteral("5号楼三层楼板"));
    QCOMPARE(s.shown().contractor, QStringLiteral("城建三公司"));
    QCOMPARE(s.box(2)->text(), QStringLiteral("C30"));
}

void tst_pour_entry::samePourWithoutEarlierTicket() {
    Session s;
    // Another PC's ticket is not this PC's last.
    Connection otherPc(QStringLiteral("other PC"));
    s.home.connect(otherPc);
    save(otherPc, otherPour());
    s.click(QStringLiteral("add"));
    typeText(s.box(8), QStringLiteral("城建"));
    const Ticket before = s.shown();
    s.click(TicketForm::samePourKey());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].text.startsWith(QStringLiteral("没有可以同上的送货单")));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(s.shown(), before);
    // The PC's last ticket cut short (the power failed as it was written):
    // none, told the same way.
    const QString other = save(otherPc, otherPour());
    QFile cut(AppHome::filePath(QStringLiteral("lastticket.txt")));
    QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cut.write((testConn().storeName() + QLatin1Char('\n') + other).toUtf8());
    cut.close();
    s.click(TicketForm::samePourKey());
    QCOMPARE(MsgBox::Test::takeShown().size(), 1);
    QCOMPARE(s.shown(), before);
    // A file of 300 MB (damaged, or another program's) is none either, and
    // is not read whole: the program grows by no more than a little.
    QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cut.write((testConn().storeName() + QLatin1Char('\n') + other + QLatin1Char('\n')).toUtf8());
    QVERIFY(cut.resize(300 << 20)); // the rest a hole of zeros, which takes no disk
    cut.close();
    const auto peakKb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long peakBefore = peakKb();
    s.click(TicketForm::samePourKey());
    QCOMPARE(MsgBox::Test::takeShown().size(), 1);
    QCOMPARE(s.shown(), before);
    QVERIFY2(peakKb() - peakBefore < 64 * 1024,
             qPrintable(QStringLiteral("grew by %1 MB").arg((peakKb() - peakBefore) / 1024)));
    // Not offered outside a new ticket.
    s.click(QStringLiteral("giveup"));
    QVERIFY(!toolbarAction(s.out, TicketForm::samePourKey())->isEnabled());
}

void tst_pour_entry::runningTotal() {
    Session s;
    // The pour of 2026-12-15: 12, a volume that is no number, 8 方 (a unit,
    // as the summary reads it); and tickets of another site and another date.
    save(testConn(), firstTruck());
    Ticket half = firstTruck();
    half.volume = QStringLiteral("半车");
    save(testConn(), half);
    Ticket third = firstTruck();
    third.volume = QStringLiteral(" 8 方");
    third.site = QStringLiteral("阳光花园三期　"); // a full-width blank at the end: the same site
    save(testConn(), third);
    Ticket elsewhere = firstTruck();
    elsewhere.site = QStringLiteral("阳光花园四期");
    elsewhere.volume = QStringLiteral("20");
    save(testConn(), elsewhere);
    Ticket yesterday = firstTruck();
    yesterday.date = QStringLiteral("20261214");
    yesterday.volume = QStringLiteral("30");
    const QString last = save(testConn(), yesterday);

    DIALOG_STEP(s.show(last)); // shows the 14th: the date picker then too
    s.click(QStringLiteral("giveup"));
    s.click(QStringLiteral("add"));
    s.click(TicketForm::samePourKey());
    // The day of the shown ticket: its own pour.
    typeText(s.box(7), QStringLiteral("10"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("40"));
    QCOMPARE(s.note(), QString());
    // The 15th: 12 + 8 + this 10; 半车 left out and said.
    typeText(child<QDateEdit>(s.out, QStringLiteral("dt")), QStringLiteral("20261215"));
    QTest::keyClick(child<QDateEdit>(s.out, QStringLiteral("dt")), Qt::Key_Return);
    QCOMPARE(s.box(16)->text(), QStringLiteral("30"));
    QVERIFY2(s.note().contains(QStringLiteral("1 张")), qPrintable(s.note()));
    // The volume typed on: the total follows; no number, no total.
    typeText(s.box(7), QStringLiteral(".5"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("30.5"));
    s.box(7)->clear();
    typeText(s.box(7), QStringLiteral("约10"));
    QCOMPARE(s.box(16)->text(), QString());
    s.box(7)->clear();
    typeText(s.box(7), QStringLiteral("10"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("30"));
    s.saveTicket();
    const QString saved = s.out->form()->ticket().number.isEmpty() ? QString() : s.shown().number;
    Q_UNUSED(saved);
    QCOMPARE(TicketStore(testConn()).pourTotal(firstTruck()).volume.exact(), QStringLiteral("30"));

    // A typed total is kept, whatever changes after it, and stored as typed.
    s.click(QStringLiteral("add"));
    s.click(TicketForm::samePourKey());
    typeText(s.box(7), QStringLiteral("6"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("36"));
    s.box(16)->selectAll();
    typeText(s.box(16), QStringLiteral("35"));
    typeText(s.box(7), QStringLiteral("0"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("35"));
    s.saveTicket();
    QStringList problems;
    const Ticket stored = TicketStore(testConn()).read(QStringLiteral("00000007"), &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(stored.volume, QStringLiteral("60"));
    QCOMPARE(stored.cumulativeVolume, QStringLiteral("35"));
}

void tst_pour_entry::totalTakenWhenSaved() {
    Session s;
    DIALOG_STEP(s.show(save(testConn(), firstTruck())));
    s.click(QStringLiteral("giveup"));
    s.click(QStringLiteral("add"));
    s.click(TicketForm::samePourKey());
    typeText(s.box(7), QStringLiteral("10"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("22"));
    // Another PC saves a truck of the same pour before this one is saved.
    Connection otherPc(QStringLiteral("other PC"));
    s.home.connect(otherPc);
    Ticket other = firstTruck();
    other.volume = QStringLiteral("9");
    save(otherPc, other);
    // The total is taken when saving: the box shows it by the time the
    // clerk is asked to print, and the stored ticket holds it.
    QString totalWhenAsked;
    MsgBox::Test::setResponder([&](const MsgBox::Shown &m) {
        if (m.icon == MsgBox::Icon::Question)
            totalWhenAsked = s.box(16)->text();
        return m.icon == MsgBox::Icon::Question ? MsgBox::Answer::No : MsgBox::Answer::Ok;
    });
    s.click(QStringLiteral("save"));
    MsgBox::Test::setResponder({});
    QCOMPARE(totalWhenAsked, QStringLiteral("31"));
    QStringList problems;
    QCOMPARE(TicketStore(testConn()).read(QStringLiteral("00000003"), &problems).cumulativeVolume,
             QStringLiteral("31"));
}

void tst_pour_entry::emptiedTotalIsProposedAgain() {
    Session s;
    DIALOG_STEP(s.show(save(testConn(), firstTruck())));
    s.click(QStringLiteral("giveup"));
    s.click(QStringLiteral("add"));
    s.click(TicketForm::samePourKey());
    typeText(s.box(7), QStringLiteral("10"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("22"));
    // Typed over, and erased with the keyboard: empty while the cursor is
    // there, so that the clerk can type another; proposed again once it leaves.
    s.box(16)->setFocus();
    s.box(16)->selectAll();
    typeText(s.box(16), QStringLiteral("30"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("30"));
    QTest::keyClick(s.box(16), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(s.box(16), Qt::Key_Backspace);
    QCOMPARE(s.box(16)->text(), QString());
    QTest::keyClick(s.box(16), Qt::Key_Tab);
    QCOMPARE(s.box(16)->text(), QStringLiteral("22"));
    // Erased through the accessibility interface: the next volume is proposed.
    QAccessibleInterface *total = QAccessible::queryAccessibleInterface(s.box(16));
    QVERIFY(total);
    total->setText(QAccessible::Value, QStringLiteral("40"));
    QCOMPARE(s.shown().cumulativeVolume, QStringLiteral("40"));
    total->setText(QAccessible::Value, QString());
    s.box(7)->setFocus();
    s.box(7)->selectAll();
    typeText(s.box(7), QStringLiteral("8"));
    QCOMPARE(s.box(16)->text(), QStringLiteral("20"));
    // Erased and saved straight away: the save takes the total.
    total->setText(QAccessible::Value, QString());
    s.saveTicket();
    QStringList problems;
    QCOMPARE(TicketStore(testConn()).read(QStringLiteral("00000002"), &problems).cumulativeVolume,
             QStringLiteral("20"));
}

void tst_pour_entry::totalTooLongForItsBox() {
    Session s;
    // As many 9s as the box holds, twice: a total one character longer.
    Ticket huge = firstTruck();
    huge.volume = QString(TicketForm::MaxCharacters, QLatin1Char('9'));
    DIALOG_STEP(s.show(save(testConn(), huge)));
    s.click(QStringLiteral("giveup"));
    s.click(QStringLiteral("add"));
    s.click(TicketForm::samePourKey());
    typeText(s.box(7), huge.volume);
    QCOMPARE(s.box(16)->text(), QString());
    QCOMPARE(s.note(), QStringLiteral("累计砼量有 81 个字符，这一栏只能存 80 个字符。"));
    MsgBox::Test::takeShown();
    s.click(QStringLiteral("save"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(shown[0].text,
             QStringLiteral("算出的累计砼量有 81 个字符，超出“连此车累计砼量(M3)”一栏能存的 80 个字符，"
                            "送货单没有保存。请检查本车和本工地同一部位当日各车的立方米。"));
    saveWithMessage(s.out->window(), shown[0], QStringLiteral("ticket-total-too-long.png"));
    // Nothing stored, no number shown, the typed ticket kept; a total that
    // fits is proposed and saved.
    QVERIFY(s.out->form()->adding());
    QCOMPARE(s.box(0)->text(), QString());
    QCOMPARE(testConn()
                 .open(QStringLiteral("select count(*) as n from TranMain"))
                 .value(QStringLiteral("n"))
                 .toInt(),
             1);
    s.box(7)->selectAll();
    typeText(s.box(7), QStringLiteral("0"));
    QCOMPARE(s.box(16)->text(), huge.volume);
    QCOMPARE(s.note(), QString());
    s.saveTicket();
    QStringList problems;
    QCOMPARE(TicketStore(testConn()).read(QStringLiteral("00000002"), &problems).cumulativeVolume,
             huge.volume);
}

void tst_pour_entry::typeAhead() {
    Session s;
    // Saved at three moments: the most recent value comes first.
    Ticket a = firstTruck();
    a.site = QStringLiteral("阳光花园三期");
    a.mix = QStringLiteral("C30");
    save(testConn(), a);
    Clock::setFixed(morning.addSecs(60));
    Ticket b = otherPour();
    b.site = QStringLiteral("花园路二期");
    b.mix = QStringLiteral("C35P8");
    save(testConn(), b);
    Clock::setFixed(morning.addSecs(120));
    Ticket c = otherPour();
    c.site = QStringLiteral("东湖新城");
    save(testConn(), c);
    // A value corrected away is no longer offered.
    Ticket typo = otherPour();
    typo.site = QStringLiteral("花园小学X");
    const QString typoNumber = save(testConn(), typo);
    typo.number = typoNumber;
    typo.site = QStringLiteral("东湖新城");
    QCOMPARE(correctShown(TicketStore(testConn()), typo, QStringLiteral("op")).outcome,
             TicketStore::SaveOutcome::Saved);

    s.click(QStringLiteral("add"));
    // A middle word of the name.
    s.box(9)->setFocus();
    typeText(s.box(9), QStringLiteral("花园"));
    QVERIFY(s.offers()->isVisible());
    QStringList listed;
    for (int i = 0; i < s.offers()->count(); ++i)
        listed << s.offers()->item(i)->text();
    QCOMPARE(listed, (QStringList{QStringLiteral("花园路二期"), QStringLiteral("阳光花园三期")}));
    // Down and Enter choose the second; the box holds it as stored.
    QTest::keyClick(s.box(9), Qt::Key_Down);
    QCOMPARE(s.offers()->currentRow(), 0);
    s.out->window()->grab().save(QDir::current().filePath(QStringLiteral("ticket-typeahead.png")));
    QTest::keyClick(s.box(9), Qt::Key_Down);
    QTest::keyClick(s.box(9), Qt::Key_Return);
    QVERIFY(!s.offers()->isVisible());
    QCOMPARE(s.box(9)->text(), QStringLiteral("阳光花园三期"));
    QCOMPARE(s.shown().site, QStringLiteral("阳光花园三期"));
    QVERIFY(s.box(9)->hasFocus());

    // Esc closes the list and keeps what was typed; letters in either case
    // and width find the stored form, which a click takes.
    s.box(2)->setFocus();
    typeText(s.box(2), QStringLiteral("ｃ3"));
    QCOMPARE(s.offers()->count(), 2);
    QTest::keyClick(s.box(2), Qt::Key_Escape);
    QVERIFY(!s.offers()->isVisible());
    QCOMPARE(s.box(2)->text(), QStringLiteral("ｃ3"));
    QCOMPARE(s.out->form()->adding(), true);
    typeText(s.box(2), QStringLiteral("5"));
    QCOMPARE(s.offers()->count(), 1);
    QTest::mouseClick(s.offers()->viewport(), Qt::LeftButton, {},
                      s.offers()->visualItemRect(s.offers()->item(0)).center());
    QCOMPARE(s.box(2)->text(), QStringLiteral("C35P8"));
    // A box of the truck's own texts offers nothing stored elsewhere; the
    // volume offers nothing at all.
    s.box(7)->setFocus();
    typeText(s.box(7), QStringLiteral("1"));
    QVERIFY(!s.offers()->isVisible());
}

void tst_pour_entry::keyboardOnlyAndItsKeystrokes() {
    // The second truck of the pour, typed as before: 新增 and a click into
    // the first box with the mouse, every box typed, Tab from box to box,
    // the running total added up by hand, 存档 with the mouse.
    Ticket second = firstTruck();
    second.volume = QStringLiteral("10");
    second.truck = QStringLiteral("湘A12346");
    second.driver = QStringLiteral("王五");
    second.departureTime = QStringLiteral("08:30");
    second.unloadingTime = QStringLiteral("09:15");
    second.arrivalTime = QStringLiteral("09:00");
    second.unloadedTime = QStringLiteral("09:40");
    second.cumulativeVolume = QStringLiteral("22");
    const int answers = 2; // Enter for 保存成功, N for the print question: alike both ways

    const auto companyName = [] {
        testConn().execute(QStringLiteral("insert into ComSet (CFN, CSN) values (?, ?)"),
                           {QStringLiteral("company"), QStringLiteral("甲混凝土公司")});
    };
    int before = 0, clicksBefore = 0;
    Ticket typedBefore;
    {
        Session s;
        companyName();
        save(testConn(), firstTruck());
        Keyboard k;
        s.click(QStringLiteral("add"));
        QTest::mouseClick(s.box(2), Qt::LeftButton);
        clicksBefore = 2;
        for (int box = 2; box < Ticket::BoxCount; ++box) {
            if (!second.box(box).isEmpty())
                k.type(second.box(box));
            if (box < Ticket::BoxCount - 1)
                k.press(Qt::Key_Tab);
        }
        typedBefore = s.shown();
        s.saveTicket();
        ++clicksBefore;
        before = k.keys + answers;
    }

    // And now without the mouse: Ctrl+N, F3, the truck's own boxes with
    // Enter in the order of the paper, Ctrl+S.
    Session s;
    companyName();
    DIALOG_STEP(s.show(save(testConn(), firstTruck())));
    s.click(QStringLiteral("giveup"));
    Keyboard k;
    s.box(1)->setFocus(); // the window has the keyboard
    k.press(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(s.out->form()->adding());
    QCOMPARE(QApplication::focusWidget(), s.box(2));
    k.press(Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), s.box(7)); // the first box left to type
    k.type(second.volume);
    for (int box = 7; box < 12; ++box)
        k.press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), s.box(12));
    k.type(second.truck);
    for (int box = 12; box < 17; ++box)
        k.press(Qt::Key_Return);
    // Shift+Enter goes back, Enter on again (not counted: not needed here).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), s.box(16));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), s.box(17));
    k.type(second.departureTime);
    k.press(Qt::Key_Return);
    k.type(second.unloadingTime);
    for (int box = 18; box < 21; ++box)
        k.press(Qt::Key_Return);
    k.type(second.arrivalTime);
    k.press(Qt::Key_Return);
    k.type(second.unloadedTime);
    k.press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), s.box(23));
    k.type(second.driver);
    QCOMPARE(s.shown().cumulativeVolume, QStringLiteral("22"));
    const Ticket typedAfter = s.shown();
    MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    k.press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(s.out->form()->adding(), false);
    const int after = k.keys + answers;

    // The same ticket both ways.
    Ticket a = typedBefore, b = typedAfter;
    a.number.clear();
    b.number.clear();
    QCOMPARE(a, b);
    QStringList problems;
    QCOMPARE(TicketStore(testConn()).read(QStringLiteral("00000002"), &problems).truck, second.truck);
    qInfo("keys for the second truck of a pour: before %d (and %d clicks), now %d (no click)", before,
          clicksBefore, after);
    QVERIFY(after * 2 < before);
}

VORLANE_GUI_TEST_MAIN(tst_pour_entry)
#include "tst_pour_entry.moc"
