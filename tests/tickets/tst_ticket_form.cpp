/*
 * Drives a ticket form through toolbar clicks and searches on a test store and compares its
 * enabled keys, box texts, dates and messages with literal expectations. Apart from numberValue, a
 * test makes its own TicketFormSession before anything touches the store, puts rows there with
 * storeTicket or plain SQL, then searches, clicks and reads the form back. Table-driven tests take
 * their rows from the slot of the same name ending in _data. Some tests go straight to TicketStore
 * or TicketSettings and look at the rows left in the tables. Reading the session's texts() also
 * empties its recorded messages, so the order of the checks matters.
 */
#include "TestHome.h"
#include "TestStore.h"
#include "TicketFormSession.h"
#include "tickets/TicketSettings.h"

#include <QTest>

namespace {

// The three toolbar states as the enabled keys, in the order of the keys.
const QString iniKeys = QStringLiteral("srch add out");
// Giving up is possible while browsing as well as while editing, but adding is not: a new ticket
// can be started only from the opening state.
const QString browseKeys = QStringLiteral("srch print edit del giveup out first prev next last");
const QString editKeys = QStringLiteral("save giveup out addrow delrow");

// Follows the order of toolbarKeys(), so the result can be compared with the constants above as
// one string; a constant written in another order would fail even with the right keys enabled.
QString enabledKeys(const TicketForm &f) {
    QStringList on;
    for (const QString &key : TicketForm::toolbarKeys())
        if (f.isEnabled(key))
            on << key;
    return on.join(QLatin1Char(' '));
}

// Joins the text of every box with a bar. The form has 25 boxes, 0 to 24, so a blank form gives
// exactly 24 bars, and the expected strings below count on that.
QString boxes(const TicketForm &f) {
    QStringList texts;
    for (int i = 0; i < TicketForm::BoxCount; ++i)
        texts << f.text(i);
    return texts.join(QLatin1Char('|'));
}

} // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data is not a test: it runs
// before its partner, which is then called once for each row, so the two names must stay in step.
class tst_ticket_form : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openingState();
    void modeTransitions_data();
    void modeTransitions();
    void browsingOneTicket();
    void browsingSeveral();
    void headWithoutBodyAndNulls();
    void badStoredDate();
    void storedDates_data();
    void storedDates();
    void bodyColumnMissing();
    void boxesKeepEightyCharacters();
    void navigationBeforeAnySearch_data();
    void navigationBeforeAnySearch();
    void search_data();
    void search();
    void searchResultIsFixed();
    void numberValue_data();
    void numberValue();
    void companyName();
    void printOffsets();
    void printChecksTheStoredTicket_data();
    void printChecksTheStoredTicket();
};

void tst_ticket_form::openingState() {
    TicketFormSession w;
    QCOMPARE(enabledKeys(w.form), iniKeys);
    QVERIFY(!w.form.adding() && !w.form.editing());
    for (int i = 0; i < TicketForm::BoxCount; ++i) {
        QVERIFY(w.form.isReadOnly(i));
        QCOMPARE(w.form.text(i), QString());
    }
    // The day is a literal, so this holds only while the session's today is 2026-12-15;
    // badStoredDate expects the same day for a new ticket.
    QCOMPARE(w.form.date(), QDate(2026, 12, 15));
}

void tst_ticket_form::modeTransitions_data() {
    // Toolbar keys pressed in turn. The two entries starting with @ are no keys: modeTransitions
    // turns them into a search that finds the stored ticket or one that finds nothing.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("editable"); // boxes other than txt(0)
    QTest::addColumn<bool>("empty");

    // The boxes are blank although a new ticket is filled with the company name, because no name
    // has been saved in this store.
    QTest::newRow("new ticket") << QStringList{QStringLiteral("add")} << editKeys << true << false << true
                                << true;
    QTest::newRow("give up a new ticket") << QStringList{QStringLiteral("add"), QStringLiteral("giveup")}
                                          << iniKeys << false << false << false << true;
    QTest::newRow("found") << QStringList{QStringLiteral("@found")} << browseKeys << false << false << false
                           << false;
    // A search without a result falls back to the opening keys, not to the browsing keys with an
    // empty result.
    QTest::newRow("nothing found") << QStringList{QStringLiteral("@none")} << iniKeys << false << false
                                   << false << true;
    // Pressing srch after a result clears the boxes at once but leaves the browsing keys enabled.
    QTest::newRow("search started") << QStringList{QStringLiteral("@found"), QStringLiteral("srch")}
                                    << browseKeys << false << false << false << true;
    QTest::newRow("edit") << QStringList{QStringLiteral("@found"), QStringLiteral("edit")} << editKeys
                          << false << true << true << false;
    // Giving up steps back one level only: from an edit to browsing, with the ticket still in the
    // boxes. The next row gives up from browsing and gets the blank opening state.
    QTest::newRow("give up an edit") << QStringList{QStringLiteral("@found"), QStringLiteral("edit"),
                                                    QStringLiteral("giveup")}
                                     << browseKeys << false << false << false << false;
    QTest::newRow("give up browsing") << QStringList{QStringLiteral("@found"), QStringLiteral("giveup")}
                                      << iniKeys << false << false << false << true;
    // The click is sent whether or not the key is enabled: del is enabled while browsing, addrow
    // and delrow are not, and h is in none of the three key strings. None of them may change the
    // mode or the boxes.
    QTest::newRow("keys without action")
        << QStringList{QStringLiteral("@found"), QStringLiteral("del"), QStringLiteral("addrow"),
                       QStringLiteral("delrow"), QStringLiteral("h")}
        << browseKeys << false << false << false << false;
    QTest::newRow("rows keys while adding")
        << QStringList{QStringLiteral("add"), QStringLiteral("addrow"), QStringLiteral("delrow")} << editKeys
        << true << false << true << true;
    // Saving ends differently by mode: a new ticket leaves a blank form in the opening state,
    // while a saved edit, in the next row, goes back to browsing with the ticket still shown.
    QTest::newRow("new ticket saved") << QStringList{QStringLiteral("add"), QStringLiteral("save")} << iniKeys
                                      << false << false << false << true;
    QTest::newRow("edit saved") << QStringList{QStringLiteral("@found"), QStringLiteral("edit"),
                                               QStringLiteral("save")}
                                << browseKeys << false << false << false << false;
}

void tst_ticket_form::modeTransitions() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, state);
    QFETCH(bool, adding);
    QFETCH(bool, editing);
    QFETCH(bool, editable);
    QFETCH(bool, empty);
    TicketFormSession w;
    storeTicket({QStringLiteral("00000001"), QStringLiteral("20261201"), QStringLiteral("甲公司")});
    // The search for @found covers 00000001 to 00000009 and must return 1, the one ticket stored
    // above. The one for @none runs from 9 down to 1, a range that holds nothing whatever is
    // stored.
    for (const QString &click : clicks) {
        if (click == QLatin1String("@found"))
            QCOMPARE(
                w.search(TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("00000009")),
                1);
        else if (click == QLatin1String("@none"))
            QCOMPARE(w.search(TicketStore::numberColumn(), QStringLiteral("9"), QStringLiteral("1")), 0);
        else
            w.form.clickToolbar(click);
    }
    QCOMPARE(enabledKeys(w.form), state);
    QCOMPARE(w.form.adding(), adding);
    QCOMPARE(w.form.editing(), editing);
    QVERIFY(w.form.isReadOnly(0)); // the number is never typed
    for (int i = 1; i < TicketForm::BoxCount; ++i)
        QCOMPARE(w.form.isReadOnly(i), !editable);
    // Compares two truth values: whether all boxes are blank, meaning the joined text is nothing
    // but its 24 bars, and whether the row expects that.
    QCOMPARE(boxes(w.form) == QString(TicketForm::BoxCount - 1, QLatin1Char('|')), empty);
}

void tst_ticket_form::browsingOneTicket() {
    TicketFormSession w;
    // No body is given here, so storeTicket fills one in whose values are the column name and the
    // ticket number, such as hnid-00000007. The checks on the box texts rely on that pattern.
    storeTicket({QStringLiteral("00000007"), QStringLiteral("20261130"), QStringLiteral("甲公司")});
    QCOMPARE(w.search(TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("99999999")),
             1);
    // A search that finds something says nothing. Since texts() also empties the list, the checks
    // below see only the messages that came after it.
    QVERIFY(w.texts().isEmpty());
    const QString shown = boxes(w.form);
    QVERIFY(shown.startsWith(QStringLiteral("00000007|甲公司|hnid-00000007|slkl-00000007|")));
    QVERIFY(shown.endsWith(QStringLiteral("|qm-00000007")));
    QCOMPARE(w.form.date(), QDate(2026, 11, 30));

    // With one ticket both ends are the same place. The second round shows that a refused step
    // leaves the position alone: had prev moved in front of the first ticket, next would step back
    // onto it instead of reporting the end.
    for (int i = 0; i < 2; ++i) {
        w.form.clickToolbar(QStringLiteral("prev"));
        QCOMPARE(w.texts(), QStringList{QStringLiteral("已是第一笔。")});
        QCOMPARE(boxes(w.form), shown);
        w.form.clickToolbar(QStringLiteral("next"));
        QCOMPARE(w.texts(), QStringList{QStringLiteral("已是最后一笔。")});
        QCOMPARE(boxes(w.form), shown);
    }
    // Unlike prev and next, first and last stay silent when the form is already there.
    w.form.clickToolbar(QStringLiteral("first"));
    w.form.clickToolbar(QStringLiteral("last"));
    QVERIFY(w.texts().isEmpty());
    QCOMPARE(enabledKeys(w.form), browseKeys);
}

void tst_ticket_form::browsingSeveral() {
    TicketFormSession w;
    // Stored as 3, 1, 2 but expected as 1, 2, 3: the result is ordered by number, and one in order
    // of storing would open on 00000003.
    for (const char *no : {"00000003", "00000001", "00000002"})
        storeTicket({QString::fromLatin1(no), QStringLiteral("20261201"),
                     QStringLiteral("公司") + QLatin1String(no)});
    QCOMPARE(w.search(TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("00000003")),
             3);
    auto shown = [&] {
        return w.form.text(0);
    };
    QCOMPARE(shown(), QStringLiteral("00000001"));
    w.form.clickToolbar(QStringLiteral("next"));
    QCOMPARE(shown(), QStringLiteral("00000002"));
    w.form.clickToolbar(QStringLiteral("last"));
    QCOMPARE(shown(), QStringLiteral("00000003"));
    QCOMPARE(w.form.text(1), QStringLiteral("公司00000003")); // the head's company, not the body's
    w.form.clickToolbar(QStringLiteral("next"));
    QCOMPARE(w.texts(), QStringList{QStringLiteral("已是最后一笔。")});
    QCOMPARE(shown(), QStringLiteral("00000003"));
    w.form.clickToolbar(QStringLiteral("prev"));
    QCOMPARE(shown(), QStringLiteral("00000002"));
    w.form.clickToolbar(QStringLiteral("first"));
    QCOMPARE(shown(), QStringLiteral("00000001"));
    w.form.clickToolbar(QStringLiteral("prev"));
    QCOMPARE(w.texts(), QStringList{QStringLiteral("已是第一笔。")});
    QCOMPARE(shown(), QStringLiteral("00000001"));
    // The earlier messages were taken out by texts(), so message 0 after the next click is the one
    // from that click.
    QCOMPARE(w.messages.size(), 0);

    // The end messages are information boxes titled with the window's caption.
    w.form.clickToolbar(QStringLiteral("prev"));
    // value(0) gives a default entry when the list is empty, so a missing message shows up as a
    // failed comparison, not as an out-of-range access.
    QCOMPARE(w.messages.value(0).icon, MsgBox::Icon::Information);
    QCOMPARE(w.messages.value(0).title, QStringLiteral("打印送货单"));
}

void tst_ticket_form::headWithoutBodyAndNulls() {
    TicketFormSession w;
    // An empty bodies list stores the head row alone; leaving the member out, as in the next call,
    // stores a body too.
    storeTicket({.number = QStringLiteral("00000001"),
                 .date = QStringLiteral("20260102"),
                 .company = QStringLiteral("甲"),
                 .bodies = {}});
    storeTicket({QStringLiteral("00000002"), QStringLiteral("20260103"), QVariant()});
    // Nulls in a body that exists are a different case from a missing body: ticket 00000002 must
    // show blank boxes 2 and 24 without a message.
    testConn().execute(QStringLiteral("update TranSub set hnid = null, qm = null where SBNO = ?"),
                       {QStringLiteral("00000002")});
    QCOMPARE(w.search(TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("00000002")),
             2);
    // One bar in the literal and 23 added make the 24 separators of 25 boxes, so boxes 2 to 24 are
    // all blank.
    QCOMPARE(boxes(w.form), QStringLiteral("00000001|甲") + QString(23, QLatin1Char('|')));
    QCOMPARE(w.form.date(), QDate(2026, 1, 2));
    // A head without its body is damage, never shown as a blank ticket: told,
    // not printed, and corrected to give it its body again.
    QCOMPARE(w.messages.size(), 1);
    // The icon has to be read before texts(), which empties the message list.
    QCOMPARE(w.messages[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(w.texts(),
             QStringList{QStringLiteral(
                 "送货单 00000001 的内容不在数据库中，只有单头：数据库可能已损坏。要补上内容，请点“更新”，"
                 "按纸上的送货单填写后存档。")});
    // Editing stays possible for a head without a body, since saving an edit is how the body gets
    // filled in again, while print and preview are shut off. The flag belongs to the ticket on
    // display and clears on moving to 00000002.
    QVERIFY(w.form.headOnly());
    QVERIFY(!w.form.isEnabled(QStringLiteral("print")));
    QVERIFY(!w.form.isEnabled(TicketForm::previewKey()));
    QVERIFY(w.form.isEnabled(QStringLiteral("edit")));
    w.form.clickToolbar(QStringLiteral("next"));
    QVERIFY(!w.form.headOnly());
    QVERIFY(w.form.isEnabled(QStringLiteral("print")));
    QCOMPARE(w.form.text(1), QString());
    QCOMPARE(w.form.text(2), QString());
    QCOMPARE(w.form.text(3), QStringLiteral("slkl-00000002"));
    QCOMPARE(w.form.text(24), QString());
    QVERIFY(w.texts().isEmpty());
}

void tst_ticket_form::badStoredDate() {
    TicketFormSession w;
    storeTicket({QStringLiteral("00000001"), QStringLiteral("20260101"), QStringLiteral("甲")});
    storeTicket({QStringLiteral("00000002"), QStringLiteral("2026-1-5"), QStringLiteral("乙")});
    QCOMPARE(w.search(TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("00000002")),
             2);
    w.form.clickToolbar(QStringLiteral("next"));
    // A copy of the recorded messages that leaves the list itself untouched, unlike texts().
    const QList<MsgBox::Shown> shown = w.messages;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("打印送货单"));
    QCOMPARE(shown[0].text, QStringLiteral("送货单 00000002 的生产日期“2026-1-5”不是有效的日期。"));
    // What could be read is shown, the stored date text in place of a date;
    // nothing of the previous ticket stays.
    QVERIFY(boxes(w.form).startsWith(QStringLiteral("00000002|乙|hnid-00000002|slkl-00000002|")));
    QVERIFY(!w.form.date().isValid());
    QCOMPARE(w.form.unreadableDate(), QStringLiteral("2026-1-5"));
    // Positions count from 0, so this is the second ticket: the move is completed even though its
    // date cannot be read.
    QCOMPARE(w.form.cursor().position(), 1);
    // The browsing keys without print and edit. The other keys stay, so the clerk can move on from
    // the damaged ticket.
    QCOMPARE(enabledKeys(w.form), QStringLiteral("srch del giveup out first prev next last"));
    // 放弃 and 新增: the new ticket starts on today's date.
    w.form.clickToolbar(QStringLiteral("giveup"));
    w.form.clickToolbar(QStringLiteral("add"));
    // The invalid date of the ticket shown before must not carry over into the new one.
    QCOMPARE(w.form.date(), QDate(2026, 12, 15));
}

// A stored date passes when it is eight digits, year, month and day, that name a real calendar day
// from 1601-01-01 to 9999-12-31.
void tst_ticket_form::storedDates_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDate>("shown"); // not valid: the date is refused
    QTest::newRow("a day") << QVariant(QStringLiteral("20250601")) << QDate(2025, 6, 1);
    QTest::newRow("leap day") << QVariant(QStringLiteral("20240229")) << QDate(2024, 2, 29);
    // 2025 is no leap year, so February 29 is refused, not rolled over to March 1.
    QTest::newRow("no leap day") << QVariant(QStringLiteral("20250229")) << QDate();
    QTest::newRow("April 31") << QVariant(QStringLiteral("20250431")) << QDate();
    QTest::newRow("month 13") << QVariant(QStringLiteral("20251301")) << QDate();
    QTest::newRow("month 0") << QVariant(QStringLiteral("20250001")) << QDate();
    QTest::newRow("day 0") << QVariant(QStringLiteral("20250100")) << QDate();
    QTest::newRow("first day shown") << QVariant(QStringLiteral("16010101")) << QDate(1601, 1, 1);
    QTest::newRow("before 1601") << QVariant(QStringLiteral("16001231")) << QDate();
    QTest::newRow("year 0") << QVariant(QStringLiteral("00000101")) << QDate();
    QTest::newRow("last day") << QVariant(QStringLiteral("99991231")) << QDate(9999, 12, 31);
    // The fifth character is the letter O, not a zero. This row and the next two have the full
    // eight characters, so checking the length alone would let them through.
    QTest::newRow("a letter") << QVariant(QStringLiteral("2025O601")) << QDate();
    QTest::newRow("a sign") << QVariant(QStringLiteral("+2025061")) << QDate();
    QTest::newRow("blank") << QVariant(QStringLiteral("2025 601")) << QDate();
    QTest::newRow("seven digits") << QVariant(QStringLiteral("2025061")) << QDate();
    // The value is bound as an integer, not as text; its digits still read as the date.
    QTest::newRow("a number") << QVariant(20250601) << QDate(2025, 6, 1);
}

// The production date as stored: what is a date from 1601 on is shown, and
// everything else is refused with the stored text.
void tst_ticket_form::storedDates() {
    QFETCH(QVariant, stored);
    QFETCH(QDate, shown);
    TicketFormSession w;
    storeTicket({QStringLiteral("00000001"), stored, QStringLiteral("甲")});
    QCOMPARE(w.find(QStringLiteral("00000001")), 1);
    // For the refused rows both sides are null dates, which compare equal.
    QCOMPARE(w.form.date(), shown);
    // A bad date does not stop the reading of the body: its boxes are filled in either case.
    QCOMPARE(w.form.text(2), QStringLiteral("hnid-00000001"));
    if (shown.isValid()) {
        QVERIFY(w.texts().isEmpty());
        QVERIFY(w.form.shownWhole());
    } else {
        QCOMPARE(
            w.texts(),
            QStringList(
                QStringLiteral("送货单 00000001 的生产日期“%1”不是有效的日期。").arg(stored.toString())));
        QCOMPARE(w.form.unreadableDate(), stored.toString());
        QVERIFY(!w.form.shownWhole());
    }
}

// A store of another version whose body lacks a column: the clerk reads in
// Chinese which one, and the ticket, not shown whole, cannot be corrected.
void tst_ticket_form::bodyColumnMissing() {
    TicketFormSession w;
    storeTicket({QStringLiteral("00000001"), QStringLiteral("20261201"), QStringLiteral("甲")});
    // Dropped after the ticket was stored, so both its rows exist and only reading the body fails.
    testConn().execute(QStringLiteral("alter table TranSub drop column ch"));
    QCOMPARE(w.find(QStringLiteral("00000001")), 1);
    // Kept in a variable because texts() empties the list and the checks below use the result
    // several times.
    const QStringList said = w.texts();
    // The server's reply after the explanation is not fixed here, so only the start is compared;
    // with a store file the whole text is, down to the database's own words.
    if (TestStore::onServer()) // the server's own words after the same explanation
        QVERIFY2(said.size() == 1 &&
                     said[0].startsWith(QStringLiteral(
                         "数据库中缺少数据列“ch”，数据库可能不完整或不是本版本的。\n服务器的答复：")),
                 qPrintable(said.join(QLatin1Char('\n'))));
    else
        QCOMPARE(said,
                 QStringList(QStringLiteral("数据库中缺少数据列“ch”，数据库文件可能不完整或不是本版本的。"
                                            "（no such column: ch）")));
    // Number, company and date come from the head and are shown although the body could not be
    // read.
    QCOMPARE(w.form.text(0), QStringLiteral("00000001"));
    QCOMPARE(w.form.text(1), QStringLiteral("甲"));
    QCOMPARE(w.form.date(), QDate(2026, 12, 1));
    QVERIFY(!w.form.shownWhole());
    QVERIFY(!w.form.isEnabled(QStringLiteral("edit")) && !w.form.isEnabled(QStringLiteral("print")));
}

void tst_ticket_form::boxesKeepEightyCharacters() {
    TicketFormSession w;
    // The setting itself may be longer than a box: 100 characters are saved, and the cut to 80
    // happens when the new ticket is filled.
    TicketSettings::SaveCompanyName(testConn(), QString(100, QChar(0x516C))); // 公
    w.form.clickToolbar(QStringLiteral("add"));
    QCOMPARE(w.form.text(1), QString(80, QChar(0x516C)));
    QString wide;
    // The character lies outside the 16-bit range and takes two UTF-16 units. Of 81 characters, or
    // 162 units, 80 must remain, or 160 units; a limit counted in units would stop at 40
    // characters.
    for (int i = 0; i < 81; ++i)
        wide += QString::fromUcs4(U"\U00020000", 1);
    w.type(24, wide);
    QCOMPARE(w.form.text(24).toUcs4().size(), 80);
    QCOMPARE(w.form.text(24).size(), 160); // 80 characters of two UTF-16 units each
    // Exactly 80 characters pass uncut; the 100 typed into the next box lose their last 20.
    w.type(2, QString(80, QLatin1Char('x')));
    QCOMPARE(w.form.text(2).size(), 80);
    w.type(3, QString(100, QLatin1Char('y')));
    QCOMPARE(w.form.text(3), QString(80, QLatin1Char('y')));
}

void tst_ticket_form::navigationBeforeAnySearch_data() {
    QTest::addColumn<QString>("key");
    for (const char *key : {"first", "prev", "next", "last"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void tst_ticket_form::navigationBeforeAnySearch() {
    QFETCH(QString, key);
    TicketFormSession w;
    w.form.clickToolbar(QStringLiteral("srch")); // the dialog closed by its close button: no search ran
    w.form.clickToolbar(key);
    // Without a result there is no first or last ticket to report, so the answer is a warning that
    // mentions 查询 and not one of the end messages.
    QCOMPARE(w.messages.size(), 1);
    QCOMPARE(w.messages[0].icon, MsgBox::Icon::Warning);
    QVERIFY(w.messages[0].text.contains(QStringLiteral("查询")));
    // Pressing srch alone already enables the browsing keys, which is how the navigation keys can
    // be pressed before any search has run.
    QCOMPARE(enabledKeys(w.form), browseKeys);
}

// The bounds are compared with the stored values as text and both ends are included. The expected
// numbers refer to the five tickets stored in search().
void tst_ticket_form::search_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("found");
    const QString no = TicketStore::numberColumn(), date = TicketStore::dateColumn();
    QTest::newRow("number range") << no << "00000002"
                                  << "00000004" << QStringList{"00000002", "00000003", "00000004"};
    QTest::newRow("one number") << no << "00000003"
                                << "00000003" << QStringList{"00000003"};
    // Reversed bounds are not swapped; they simply match nothing.
    QTest::newRow("reversed range") << no << "00000004"
                                    << "00000002" << QStringList();
    // As text, 00000001 sorts before 1, so every eight-digit number here lies below the range from
    // 1 to 9.
    QTest::newRow("short numbers") << no << "1"
                                   << "9" << QStringList();
    QTest::newRow("empty values") << no << ""
                                  << "" << QStringList();
    // Ticket 3 is dated 20261130 and falls out. Tickets 2 and 4 share a day and come in number
    // order, although 4 was stored first.
    QTest::newRow("date range in number order")
        << date << "20261201"
        << "20261202" << QStringList{"00000001", "00000002", "00000004"};
    QTest::newRow("one day") << date << "20261202"
                             << "20261202" << QStringList{"00000002", "00000004"};
    // Bounds are not converted to the stored form. In character order the fifth character decides:
    // a hyphen sorts before the 1 of 20261201, so both bounds lie below the stored dates.
    QTest::newRow("dates with separators") << date << "2026-12-01"
                                           << "2026-12-02" << QStringList();
    // Taken as plain text, both bounds sort below 00000001, because the quote comes before the
    // digit 0. Were they read as part of the SQL, the or-conditions could match every head.
    QTest::newRow("quotes are values") << no << "0' or '1'='1"
                                       << "0' or 1=1 --" << QStringList();
    // Ticket 5 has an empty date, which lies between two empty bounds. The same bounds on the
    // number column find nothing, as no number is empty.
    QTest::newRow("empty date found by empty range") << date << ""
                                                     << "" << QStringList{"00000005"};
    QTest::newRow("all heads") << no << "0"
                               << "99999999"
                               << QStringList{"00000001", "00000002", "00000003", "00000004", "00000005"};
}

void tst_ticket_form::search() {
    QFETCH(QString, column);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, found);
    TicketFormSession w;
    storeTicket({QStringLiteral("00000004"), QStringLiteral("20261202"), QStringLiteral("丁")});
    storeTicket({QStringLiteral("00000001"), QStringLiteral("20261201"), QStringLiteral("甲")});
    storeTicket({QStringLiteral("00000002"), QStringLiteral("20261202"), QVariant()});
    storeTicket({QStringLiteral("00000003"), QStringLiteral("20261130"), QStringLiteral("丙")});
    storeTicket({.number = QStringLiteral("00000005"),
                 .date = QStringLiteral(""),
                 .company = QStringLiteral("戊"),
                 .bodies = {}});
    // Asks the store directly, without the form, so heads with a null company or without a body
    // count like any other.
    const TicketCursor cursor = TicketStore(testConn()).search(column, from, to);
    // A search that matches nothing still gives an open cursor, with a count of 0.
    QVERIFY(cursor.isOpen());
    QStringList numbers;
    for (int i = 0; i < cursor.count(); ++i)
        numbers << cursor.numberAt(i);
    QCOMPARE(numbers, found);
    QCOMPARE(testConn().open(QStringLiteral("select * from TranMain")).recordCount(), 5); // nothing changed
}

void tst_ticket_form::searchResultIsFixed() {
    TicketFormSession w;
    storeTicket({QStringLiteral("00000001"), QStringLiteral("20261201"), QStringLiteral("甲")});
    storeTicket({QStringLiteral("00000002"), QStringLiteral("20261201"), QStringLiteral("乙")});
    QCOMPARE(w.search(TicketStore::dateColumn(), QStringLiteral("20261201"), QStringLiteral("20261201")), 2);
    // This ticket matches the search that already ran, yet the result keeps its two numbers: last
    // goes to 00000002. Only a new search would find the third.
    storeTicket({QStringLiteral("00000003"), QStringLiteral("20261201"), QStringLiteral("丙")});
    w.form.clickToolbar(QStringLiteral("last"));
    QCOMPARE(w.form.text(0), QStringLiteral("00000002"));
    QCOMPARE(w.form.cursor().count(), 2);
    // A column other than the number and date columns is refused with an exception, not answered
    // with an empty result.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             TicketStore(testConn()).search(QStringLiteral("FactId"), QString(), QString()));
}

// Blanks are dropped wherever they stand, then the longest number at the start of the text counts,
// and the rest is ignored. Text without such a start counts as 0.
void tst_ticket_form::numberValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shortest");
    QTest::newRow("whole") << "25" << 25.0 << "25";
    QTest::newRow("fraction") << "12.5" << 12.5 << "12.5";
    QTest::newRow("unit after") << "12.5mm" << 12.5 << "12.5";
    QTest::newRow("negative") << "-3" << -3.0 << "-3";
    QTest::newRow("plus sign") << "+4" << 4.0 << "4";
    // Without its blanks, tab and line feed the text is 12.5.
    QTest::newRow("blanks inside") << " 1 2 .\t5\n" << 12.5 << "12.5";
    QTest::newRow("letters") << "abc" << 0.0 << "0";
    QTest::newRow("empty") << "" << 0.0 << "0";
    QTest::newRow("sign alone") << "-" << 0.0 << "0";
    QTest::newRow("point first") << ".5" << 0.5 << "0.5";
    QTest::newRow("point last") << "7." << 7.0 << "7";
    QTest::newRow("exponent") << "1.5e2" << 150.0 << "150";
    QTest::newRow("broken exponent") << "3e" << 3.0 << "3";
    QTest::newRow("two points") << "1.2.3" << 1.2 << "1.2";
    // As doubles, minus zero and zero compare equal, so only the text column shows that the sign
    // is gone.
    QTest::newRow("minus zero") << "-0" << 0.0 << "0";
    // Too large for a double; it counts as 0, not as infinity or the largest value.
    QTest::newRow("too large") << "1e999" << 0.0 << "0";
    QTest::newRow("full-width digits are no digits") << "１２" << 0.0 << "0";
}

void tst_ticket_form::numberValue() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, shortest);
    QCOMPARE(TicketSettings::NumberValue(text), value);
    QCOMPARE(TicketSettings::NumberText(TicketSettings::NumberValue(text)), shortest);
}

void tst_ticket_form::companyName() {
    TicketFormSession w;
    QCOMPARE(TicketSettings::CompanyName(testConn()), QString());
    w.form.clickToolbar(QStringLiteral("add"));
    QCOMPARE(w.form.text(1), QString());
    w.form.clickToolbar(QStringLiteral("giveup"));

    // Quotes and the percent sign must come back unchanged, both from the setting and in the box
    // of a new ticket.
    TicketSettings::SaveCompanyName(testConn(), QStringLiteral("杭州'某某\"混凝土%有限公司"));
    const RecordSet rows = testConn().open(QStringLiteral("select * from ComSet"));
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.value(QStringLiteral("CFN")).toString(), QStringLiteral("company"));
    QCOMPARE(TicketSettings::CompanyName(testConn()), QStringLiteral("杭州'某某\"混凝土%有限公司"));
    w.form.clickToolbar(QStringLiteral("add"));
    QCOMPARE(w.form.text(1), QStringLiteral("杭州'某某\"混凝土%有限公司"));

    // Clearing the name keeps its row and empties the value. As a null would also read as an empty
    // string, the isNull() check below is what tells the two apart.
    TicketSettings::SaveCompanyName(testConn(), QString());
    QCOMPARE(testConn().open(QStringLiteral("select * from ComSet")).recordCount(), 1);
    QCOMPARE(testConn().open(QStringLiteral("select * from ComSet")).value(QStringLiteral("CSN")).toString(),
             QString());
    QVERIFY(!testConn().open(QStringLiteral("select * from ComSet")).value(QStringLiteral("CSN")).isNull());
}

void tst_ticket_form::printOffsets() {
    TicketFormSession w;
    const TicketSettings::PrintOffsets none = TicketSettings::ReadPrintOffsets(testConn());
    // With no row stored the offsets are 25 and 0, and asking for them must not create the row, as
    // the count of 0 below shows.
    QCOMPARE(none.vertical, 25.0f);
    QCOMPARE(none.horizontal, 0.0f);
    QCOMPARE(TicketSettings::PrintOffsetTexts(testConn()).vertical, QStringLiteral("25"));
    QCOMPARE(TicketSettings::PrintOffsetTexts(testConn()).horizontal, QStringLiteral("0"));
    QCOMPARE(testConn().open(QStringLiteral("select * from ComSet")).recordCount(), 0);

    // What is saved is the number value, not the typed text: 12.5mm becomes 12.5. The vertical
    // offset goes into CSN and the horizontal one into CTel of the row named print.
    TicketSettings::SavePrintOffsets(testConn(), QStringLiteral("12.5mm"), QStringLiteral("-5"));
    RecordSet row = testConn().open(QStringLiteral("select * from ComSet where CFN = 'print'"));
    QCOMPARE(row.value(QStringLiteral("CSN")).toString(), QStringLiteral("12.5"));
    QCOMPARE(row.value(QStringLiteral("CTel")).toString(), QStringLiteral("-5"));
    QCOMPARE(TicketSettings::ReadPrintOffsets(testConn()).vertical, 12.5f);
    QCOMPARE(TicketSettings::ReadPrintOffsets(testConn()).horizontal, -5.0f);

    TicketSettings::SavePrintOffsets(testConn(), QStringLiteral("abc"), QString());
    // The default of 25 applies only while there is no row. Once saved, text without a number is a
    // real 0, and the second save updates the same row.
    QCOMPARE(TicketSettings::PrintOffsetTexts(testConn()).vertical, QStringLiteral("0"));
    QCOMPARE(testConn().open(QStringLiteral("select * from ComSet")).recordCount(), 1);

    // Texts stored by hand count as their number value; null counts as 0.
    testConn().execute(QStringLiteral("update ComSet set CSN = ?, CTel = ? where CFN = 'print'"),
                       {QStringLiteral(" 3 0 mm"), QVariant()});
    // Blanks are dropped here too, so the stored text reads as 30mm and counts as 30.
    QCOMPARE(TicketSettings::ReadPrintOffsets(testConn()).vertical, 30.0f);
    QCOMPARE(TicketSettings::PrintOffsetTexts(testConn()).horizontal, QStringLiteral("0"));
}

void tst_ticket_form::printChecksTheStoredTicket_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("said"); // the start of what 打印 says first; empty: nothing
    QTest::addColumn<bool>("printed"); // with the question answered 是
    QTest::newRow("nothing") << ""
                             << "" << true;
    QTest::newRow("an edit given up") << "edit given up"
                                      << "窗口中显示的送货单 00000001 含有未存档的修改，与数据库中的不同。"
                                         "窗口现在显示数据库中的送货单。\n是否打印数据库中的送货单？"
                                      << true;
    // Only the time of saving changes, not the content, so printing goes ahead without a question.
    QTest::newRow("saved again elsewhere as it was") << "saved again"
                                                     << "" << true;
    QTest::newRow("its date damaged elsewhere")
        << "date damaged"
        << "数据库中的送货单 00000001 无法完整读出，没有打印：\n送货单 00000001 的生产日期“坏”" << false;
    QTest::newRow("the store fails") << "store fails"
                                     << "无法读取数据库中的送货单 00000001，没有打印：" << false;
}

// 打印 puts the ticket as stored on paper, whatever the boxes showed.
void tst_ticket_form::printChecksTheStoredTicket() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, said);
    QFETCH(bool, printed);
    TicketFormSession w;
    storeTicket({QStringLiteral("00000001"), QStringLiteral("20261201"), QStringLiteral("甲公司")});
    QCOMPARE(w.find(QStringLiteral("00000001")), 1);
    if (meanwhile == QLatin1String("edit given up")) {
        w.form.clickToolbar(QStringLiteral("edit"));
        w.type(12, QStringLiteral("浙A99999"));
        w.form.clickToolbar(QStringLiteral("giveup"));
        QCOMPARE(w.form.text(12), QStringLiteral("浙A99999")); // the boxes keep the typed text
    } else if (meanwhile == QLatin1String("saved again")) {
        // Changes the row behind the form's back with plain SQL, so no new version arises and the
        // version checked below is still 1.
        testConn().execute(QStringLiteral("update TranSub set SBTime = ? where SBNO = ?"),
                           {QStringLiteral("2026-12-15 09:40:00"), QStringLiteral("00000001")});
    } else if (meanwhile == QLatin1String("date damaged")) {
        testConn().execute(QStringLiteral("update TranMain set SBDate = ? where SBNO = ?"),
                           {QStringLiteral("坏"), QStringLiteral("00000001")});
    } else if (meanwhile == QLatin1String("store fails")) {
        // With TranHist out of the way the stored ticket can no longer be read for printing,
        // although its head and body are intact.
        testConn().execute(QStringLiteral("alter table TranHist rename to TranHistAway"));
    }
    // Queued before the click because the question comes up, and has to be answered, while
    // clickToolbar is still running. Rows without a question leave it unused.
    w.answers << MsgBox::Answer::Yes;
    w.form.clickToolbar(QStringLiteral("print"));
    const QStringList texts = w.texts();
    if (said.isEmpty())
        QCOMPARE(texts, QStringList());
    else
        QVERIFY2(texts.size() == 1 && texts[0].startsWith(said), qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(w.printed, printed ? 1 : 0);
    if (printed) {
        // Printing reloads the form from the store: after the edit given up, box 12 held the typed
        // 浙A99999 and now shows the stored value.
        QCOMPARE(w.form.text(12), QStringLiteral("ch-00000001")); // what is stored
        QCOMPARE(w.form.shownVersion().number, 1);
    }
    // The damaged date is read and shown, so the form stops counting as whole. When the store
    // fails there is nothing new to show, and the ticket on display still counts as whole.
    QCOMPARE(w.form.shownWhole(), meanwhile != QLatin1String("date damaged"));
}

// Runs the tests without a GUI application object. The include after it brings in the meta-object
// code, which must follow the class because the class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_ticket_form)
#include "tst_ticket_form.moc"
