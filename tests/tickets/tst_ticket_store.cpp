/*
 * Checks that what the ticket store writes is what it was given, by comparing saved tickets with
 * the raw rows as well as with the store's own reading. Each test builds its own StoreCase, puts
 * tickets in through the store or straight into the tables, acts once or more, and then looks at
 * the outcome, the rows and the problems reported. Refused or failed saves are judged by a dump of
 * the stored tickets or a count of rows taken afterwards. The fixed clock is shared by the whole
 * process, so StoreCase sets it on entry and lets it go on exit.
 */
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "orders/TicketOrderSource.h"
#include "store/StoreSchema.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketStore.h"

#include <QTest>

namespace {

// A fresh home with an open store on 2026-12-15 09:30:05.
struct StoreCase {
    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so the clock is fixed and released while the home exists.
    TestHome home;
    // A QVERIFY in a constructor would leave only the constructor and let the test run on without
    // a store, so a failure to open ends the program with qFatal.
    StoreCase() {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)));
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
    }
    // A failed QCOMPARE returns from the test at once; resetting the clock in the destructor
    // covers that way out too.
    ~StoreCase() { Clock::setFixed({}); }
};

// The fields of a ticket against the columns that keep them.
struct Field {
    // A pointer to member lets one loop fill or compare the fields through t.*f.member, with no
    // line of its own for each.
    QString Ticket::*member;
    const char *column;
};
// Number, date and company are not here, since the tests check them by name. A body field left out
// would stay empty in typedTicket() and go unchecked in its column. The column names are in lower
// case because storedRow() returns its keys so.
const Field bodyFields[] = {
    {&Ticket::mix, "hnid"},
    {&Ticket::aggregate, "slkl"},
    {&Ticket::cement, "snzl"},
    {&Ticket::slump, "tld"},
    {&Ticket::admixture, "tjj"},
    {&Ticket::volume, "lfm"},
    {&Ticket::contractor, "sgdw"},
    {&Ticket::site, "gdmc"},
    {&Ticket::buildingPart, "sgbw"},
    {&Ticket::mixingPlant, "jbl"},
    {&Ticket::truck, "ch"},
    {&Ticket::pouringMethod, "jzfs"},
    {&Ticket::writtenDate, "rq"},
    {&Ticket::mixDesignNumber, "pbdh"},
    {&Ticket::cumulativeVolume, "ljtl"},
    {&Ticket::departureTime, "fcsj"},
    {&Ticket::unloadingTime, "xhsj"},
    {&Ticket::operatorName, "czy"},
    {&Ticket::gradingSupervisor, "jdy"},
    {&Ticket::arrivalTime, "ddsj"},
    {&Ticket::unloadedTime, "xwsj"},
    {&Ticket::driver, "jsy"},
    {&Ticket::receiptSignature, "qm"},
};

// A ticket whose body fields each hold their column's name with awkward
// text around it, as a clerk might type them.
Ticket typedTicket() {
    // The number stays empty: add() assigns one, and the tests of corrections set it themselves.
    Ticket t;
    // The day before the fixed clock's, so a store that took the date from the clock would be
    // found out.
    t.date = QStringLiteral("20261214");
    // The spaces at both ends would show up any trimming.
    t.company = QStringLiteral(" 杭州某某混凝土有限公司 ");
    // Each text is unlike the others, for example "hnid 'x' 𠀀", so two swapped columns cannot go
    // unnoticed. The quotes would break a statement built by pasting text, and the last character
    // takes two UTF-16 units.
    for (const Field &f : bodyFields)
        t.*f.member = QStringLiteral("%1 'x' 𠀀").arg(QLatin1String(f.column));
    // Has to follow the loop, which has just filled this field as well.
    t.admixture = QStringLiteral(""); // empty text stays empty text
    return t;
}

// Reads one row of a ticket around the store's own code. The table's name is put into the text
// because a name cannot be bound as a parameter; the number is bound. With no row the map is
// empty, and value() then gives an invalid QVariant that counts as null, so a check for null means
// something only beside a check of a value that must be there.
QVariantMap storedRow(const QString &table, const QString &number) {
    const RecordSet rs =
        testConn().open(QStringLiteral("select * from %1 where SBNO = ?").arg(table), {number});
    QVariantMap row;
    if (rs.recordCount() == 0)
        return row;
    // The map's keys are case-sensitive, so they are lowered once here and the tests need not know
    // how the store spells SBNO or SBDate.
    for (const QString &c : rs.columns())
        row.insert(c.toLower(), rs.value(c));
    return row;
}

int count(const QString &table) {
    return testConn()
        .open(QStringLiteral("select count(*) as n from %1").arg(table))
        .value(QStringLiteral("n"))
        .toInt();
}

} // namespace

// Qt Test runs the private slots as tests; one ending in _data fills the table of rows for the
// slot of the same name, which then runs once per row. A new store for each run is what lets the
// tests expect numbering to begin at 00000001.
class tst_ticket_store : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addNumbersAndStoresAsTyped();
    void textWithNulNeverCutShort();
    void addRefused_data();
    void addRefused();
    void correctionReplacesTheBody();
    void orderKeptAsStored();
    void failedCorrectionChangesNothing();
    void readByNumber_data();
    void readByNumber();
    void cursorOverASearch();
    void formWorksOnTheStoreItIsGiven();
};

void tst_ticket_store::addNumbersAndStoresAsTyped() {
    StoreCase c;
    const TicketStore store(testConn());
    // Not const: add() writes the number it assigned back into the ticket.
    Ticket first = typedTicket();
    const TicketStore::SaveResult saved = store.add(first, QStringLiteral("op1"));
    QCOMPARE(saved.outcome, TicketStore::SaveOutcome::Saved);
    QCOMPARE(saved.failure, QString());
    QCOMPARE(first.number, QStringLiteral("00000001"));
    // Only a date is set, which shows that a ticket with no texts can be saved too.
    Ticket second;
    second.date = QStringLiteral("20261215");
    QCOMPARE(store.add(second, QStringLiteral("op2")).outcome, TicketStore::SaveOutcome::Saved);
    QCOMPARE(second.number, QStringLiteral("00000002"));

    // Each field in its column, exactly as typed; head and body carry the
    // date, the company and the time of the save; the head names the maker.
    const QVariantMap head = storedRow(QStringLiteral("TranMain"), first.number);
    // The ticket's date is the 14th and the clock's the 15th, so this column and sbtime below
    // cannot be filled from the same source.
    QCOMPARE(head.value(QStringLiteral("sbdate")).toString(), QStringLiteral("20261214"));
    QCOMPARE(head.value(QStringLiteral("factid")).toString(), first.company);
    QCOMPARE(head.value(QStringLiteral("sbtime")).toString(), QStringLiteral("2026-12-15 09:30:05"));
    QCOMPARE(head.value(QStringLiteral("maker")).toString(), QStringLiteral("op1"));
    // The editor is set by a correction, and there has been none yet.
    QVERIFY(head.value(QStringLiteral("editor")).isNull());
    const QVariantMap body = storedRow(QStringLiteral("TranSub"), first.number);
    QCOMPARE(body.value(QStringLiteral("sbdate")).toString(), QStringLiteral("20261214"));
    QCOMPARE(body.value(QStringLiteral("factid")).toString(), first.company);
    QCOMPARE(body.value(QStringLiteral("sbtime")).toString(), QStringLiteral("2026-12-15 09:30:05"));
    // Compares the columns themselves. The reading at the end could not find two columns swapped
    // in both writing and reading, since the two mistakes would cancel out.
    for (const Field &f : bodyFields)
        QCOMPARE(body.value(QLatin1String(f.column)).toString(), first.*f.member);
    QVERIFY(!body.value(QStringLiteral("tjj")).isNull()); // empty text, not null
    // One body for each of the two tickets added.
    QCOMPARE(count(QStringLiteral("TranSub")), 2);

    QStringList problems;
    // read() tells of damage through the list and still returns a ticket, so both the ticket and
    // the empty list are checked.
    QCOMPARE(store.read(first.number, &problems), first);
    QCOMPARE(problems, QStringList());
}

// A text with a NUL that reaches the store by another way than the boxes
// (which take none): the PC's own store keeps it whole; a server, which
// would keep it only up to the NUL, refuses it and nothing is stored. Never
// a text cut short with "saved".
void tst_ticket_store::textWithNulNeverCutShort() {
    StoreCase c;
    const TicketStore store(testConn());
    Ticket ticket = typedTicket();
    // Six characters with the NUL in the middle; a text cut there would be "PB-", and the
    // comparison below would fail.
    ticket.mixDesignNumber = QStringLiteral("PB-") + QChar(0) + QStringLiteral("17");
    const TicketStore::SaveResult saved = store.add(ticket, QStringLiteral("op1"));
    if (TestStore::onServer()) {
        QCOMPARE(saved.outcome, TicketStore::SaveOutcome::Failed);
        QVERIFY2(saved.failure.contains(QStringLiteral("空字符（NUL）")), qPrintable(saved.failure));
        // Both tables are counted, since a head left without its body would also be a half-stored
        // ticket.
        QCOMPARE(count(QStringLiteral("TranMain")), 0);
        QCOMPARE(count(QStringLiteral("TranSub")), 0);
        return;
    }
    QCOMPARE(saved.outcome, TicketStore::SaveOutcome::Saved);
    QStringList problems;
    QCOMPARE(store.read(ticket.number, &problems).mixDesignNumber, ticket.mixDesignNumber);
}

void tst_ticket_store::addRefused_data() {
    QTest::addColumn<QString>("stored"); // the heads stored before, by number
    QTest::addColumn<bool>("bodyFails");
    QTest::addColumn<TicketStore::SaveOutcome>("outcome");
    QTest::addColumn<QString>("number");  // what the ticket's number is afterwards
    QTest::addColumn<QString>("failure"); // a part of the description
    // After 99999999 the numbering offers 100000000, which sorts below it.
    QTest::newRow("number taken") << "100000000 99999999" << false << TicketStore::SaveOutcome::NumberTaken
                                  << "100000000"
                                  << "";
    // A number ending in a letter cannot be counted up. The ticket is left without a number, and
    // the failure must name the one that stopped the numbering.
    QTest::newRow("last number no number")
        << "0000000X" << false << TicketStore::SaveOutcome::NotNumbered << ""
        << "0000000X";
    // The ticket keeps 00000002 although nothing was stored: the number is assigned before the
    // rows are written. A number in the ticket is therefore no sign of a save; the outcome is.
    QTest::newRow("body write fails") << "00000001" << true << TicketStore::SaveOutcome::Failed << "00000002"
                                      << "disk I/O error while writing";
}

void tst_ticket_store::addRefused() {
    QFETCH(QString, stored);
    QFETCH(bool, bodyFails);
    QFETCH(TicketStore::SaveOutcome, outcome);
    QFETCH(QString, number);
    QFETCH(QString, failure);
    StoreCase c;
    // The heads go in before inserts are made to fail below, because storeTicket() writes body
    // rows into TranSub too.
    for (const QString &no : stored.split(QLatin1Char(' ')))
        storeTicket({.number = no});
    if (bodyFails)
        TestStore::failInserts(testConn(), QStringLiteral("TranSub"),
                               QStringLiteral("disk I/O error while writing"));
    // Taken after the preparation and just before the save, so any difference later comes from
    // add() alone.
    const QString before = dumpTickets();
    Ticket t = typedTicket();
    const TicketStore::SaveResult result = TicketStore(testConn()).add(t, QStringLiteral("op1"));
    QCOMPARE(result.outcome, outcome);
    // Every text contains the empty text, so contains() alone would pass for the "number taken"
    // row whatever was said. Comparing the emptiness of both makes that row demand no description
    // at all.
    QVERIFY2(result.failure.contains(failure) && result.failure.isEmpty() == failure.isEmpty(),
             qPrintable(result.failure));
    QCOMPARE(t.number, number);
    QCOMPARE(dumpTickets(), before); // nothing half written
}

void tst_ticket_store::correctionReplacesTheBody() {
    StoreCase c;
    // Two bodies, so that the test can tell replacing them all from changing one. The creation
    // time differs from the fixed clock, which shows whether a correction restamps the head.
    StoredTicket old{.number = QStringLiteral("00000001"),
                     .company = QStringLiteral("旧公司"),
                     .created = QStringLiteral("2026-11-01 08:00:00"),
                     .maker = QStringLiteral("maker"),
                     .bodies = {QVariantMap{{QStringLiteral("hnid"), QStringLiteral("C20")}},
                                QVariantMap{{QStringLiteral("hnid"), QStringLiteral("C25")}}}};
    storeTicket(old);
    storeTicket({.number = QStringLiteral("00000002")});
    // Keeps the lines of the dump that mention the second ticket. None of the texts written to the
    // first contains that number, so a change there cannot slip into the comparison.
    const auto otherTicket = [] {
        return dumpTickets().split(QLatin1Char('\n')).filter(QStringLiteral("00000002"));
    };
    const QStringList other = otherTicket();
    const TicketStore store(testConn());

    Ticket changed = typedTicket();
    changed.number = QStringLiteral("00000001");
    QCOMPARE(correctShown(store, changed, QStringLiteral("op2")).outcome, TicketStore::SaveOutcome::Saved);

    QStringList problems;
    QCOMPARE(store.read(changed.number, &problems), changed);
    QCOMPARE(problems, QStringList());
    const QVariantMap head = storedRow(QStringLiteral("TranMain"), changed.number);
    QCOMPARE(head.value(QStringLiteral("maker")).toString(), QStringLiteral("maker")); // who made it stays
    // The head keeps the time the ticket was made; the new body, checked below, carries the time
    // of the correction.
    QCOMPARE(head.value(QStringLiteral("sbtime")).toString(), QStringLiteral("2026-11-01 08:00:00"));
    QCOMPARE(head.value(QStringLiteral("editor")).toString(), QStringLiteral("op2"));
    // storedRow() returns one row however many there are, so the rows are counted here: two
    // before, one now.
    QCOMPARE(testConn()
                 .open(QStringLiteral("select * from TranSub where SBNO = ?"), {changed.number})
                 .recordCount(),
             1);
    QCOMPARE(storedRow(QStringLiteral("TranSub"), changed.number).value(QStringLiteral("sbtime")).toString(),
             QStringLiteral("2026-12-15 09:30:05"));
    // The other ticket is as it was.
    QCOMPARE(otherTicket(), other);
}

// The order a ticket was delivered against is the program's, never typed:
// a ticket of none has none (null); a correction writes the order the ticket
// carries, and the version it replaces keeps the one stored before. Moved
// to an order that is not stored, nothing is written.
void tst_ticket_store::orderKeptAsStored() {
    StoreCase c;
    const TicketStore store(testConn());
    Ticket t = typedTicket();
    QCOMPARE(store.add(t, QStringLiteral("op1")).outcome, TicketStore::SaveOutcome::Saved);
    QVERIFY(storedRow(QStringLiteral("TranMain"), t.number).value(QStringLiteral("orderno")).isNull());
    QVERIFY(storedRow(QStringLiteral("TranMain"), t.number).value(QStringLiteral("contractno")).isNull());
    QStringList problems;
    QCOMPARE(store.read(t.number, &problems).orderNumber, QString());

    // Written straight into the head, past the store: add() has just stored no order, and no order
    // 00000007 exists.
    testConn().execute(QStringLiteral("update TranMain set OrderNo = ?, ContractNo = ? where SBNO = ?"),
                       {QStringLiteral("00000007"), QStringLiteral("HT-7"), t.number});
    // Read again because a correction writes the order the ticket carries; t still has none and
    // would take the ticket off its order.
    Ticket corrected = store.read(t.number, &problems); // as the window shows it
    QCOMPARE(corrected.orderNumber, QStringLiteral("00000007"));
    QCOMPARE(corrected.contractNumber, QStringLiteral("HT-7"));
    corrected.site = QStringLiteral("改过的工地");
    // Saved although this store was given no orders to check against: the order is looked up when
    // it changes, not when it stays the same.
    QCOMPARE(correctShown(store, corrected, QStringLiteral("op2")).outcome, TicketStore::SaveOutcome::Saved);
    Ticket now = store.read(t.number, &problems);
    QCOMPARE(now.orderNumber, QStringLiteral("00000007"));
    QCOMPARE(now.site, QStringLiteral("改过的工地"));

    // Onto an order the store does not hold, or with no orders to check it
    // against: refused, nothing written.
    Ticket moved = now;
    moved.orderNumber = QStringLiteral("00000008");
    QCOMPARE(correctShown(store, moved, QStringLiteral("op3")).outcome, TicketStore::SaveOutcome::OrderGone);
    // Declared before the store that is handed its address, and so destroyed after it.
    const TicketOrderSource orders;
    TicketStore withOrders(testConn());
    withOrders.setOrders(&orders);
    QCOMPARE(correctShown(withOrders, moved, QStringLiteral("op3")).outcome,
             TicketStore::SaveOutcome::OrderGone);
    // Covers both refusals above: the ticket still has order 00000007 and the changed site.
    QCOMPARE(store.read(t.number, &problems), now);

    // Off any order: no order, no contract; the version replaced keeps both.
    Ticket untied = now;
    // Only the order is emptied. The ticket still carries contract HT-7, and the checks below show
    // that the contract goes with the order.
    untied.orderNumber = QString(QLatin1String(""));
    QCOMPARE(correctShown(store, untied, QStringLiteral("op3")).outcome, TicketStore::SaveOutcome::Saved);
    now = store.read(t.number, &problems);
    QCOMPARE(now.orderNumber, QString());
    QCOMPARE(now.contractNumber, QString());
    const QList<TicketHistory::Version> versions = TicketHistory(testConn()).versions(t.number);
    // One add and two saved corrections make three; the two refused corrections left no version.
    // They run from the oldest: the first two have the order, the last is the ticket taken off it.
    // The first has it too, although add() stored none, because a version is kept as the row stood
    // when it was replaced.
    QCOMPARE(versions.size(), 3);
    QCOMPARE(versions[0].ticket.orderNumber, QStringLiteral("00000007"));
    QCOMPARE(versions[1].ticket.orderNumber, QStringLiteral("00000007"));
    QCOMPARE(versions[1].ticket.contractNumber, QStringLiteral("HT-7"));
    QCOMPARE(problems, QStringList());
}

void tst_ticket_store::failedCorrectionChangesNothing() {
    StoreCase c;
    storeTicket({.number = QStringLiteral("00000001"),
                 .bodies = {QVariantMap(), QVariantMap{{QStringLiteral("hnid"), QStringLiteral("C25")}}}});
    // The new body is refused after the head was changed and the old bodies deleted.
    TestStore::failInserts(testConn(), QStringLiteral("TranSub"),
                           QStringLiteral("disk I/O error while writing"));
    // Holds the old head and both bodies; the comparison at the end therefore needs the whole
    // correction undone, not just the failed insert.
    const QString before = dumpTickets();
    Ticket changed = typedTicket();
    changed.number = QStringLiteral("00000001");
    const TicketStore::SaveResult result =
        correctShown(TicketStore(testConn()), changed, QStringLiteral("op2"));
    QCOMPARE(result.outcome, TicketStore::SaveOutcome::Failed);
    QVERIFY2(result.failure.contains(QStringLiteral("disk I/O error while writing")),
             qPrintable(result.failure));
    QCOMPARE(dumpTickets(), before);
}

void tst_ticket_store::readByNumber_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("mix");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QStringList>("problems");
    // The stored body gives only hnid; "qm-00000001" is what storeTicket() fills in for a column
    // left out, made of the column and the number.
    QTest::newRow("whole") << "00000001"
                           << "20261201"
                           << "甲"
                           << "C30"
                           << "qm-00000001" << QStringList();
    // The second body holds C40 and "second", so neither value may turn up here.
    QTest::newRow("the first of two bodies") << "00000002"
                                             << "20261202"
                                             << "乙"
                                             << "C35"
                                             << "qm-00000002" << QStringList();
    // A head without its body is damage, told as such (never a blank ticket).
    QTest::newRow("head alone, company null")
        << "00000003"
        << "20261203"
        << ""
        << ""
        << "" << QStringList{TicketStore::HeadOnlyText(QStringLiteral("00000003"))};
    // The text is handed on as stored and the rest of the ticket is read as usual; the problem is
    // told beside it.
    QTest::newRow("date no date") << "00000004"
                                  << "2026-1-5"
                                  << "丁"
                                  << "hnid-00000004"
                                  << "qm-00000004"
                                  << QStringList{QStringLiteral(
                                         "送货单 00000004 的生产日期“2026-1-5”不是有效的日期。")};
    // The ticket returned still carries the number asked for, with its other fields empty, so the
    // problem list is what tells it from a stored ticket.
    QTest::newRow("not stored") << "00000009"
                                << ""
                                << ""
                                << ""
                                << "" << QStringList{QStringLiteral("送货单 00000009 已不在数据库中。")};
}

void tst_ticket_store::readByNumber() {
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, company);
    QFETCH(QString, mix);
    QFETCH(QString, signature);
    QFETCH(QStringList, problems);
    // All four tickets are stored for every row, so a read that ignored the number would return
    // another ticket's values.
    StoreCase c;
    storeTicket({.number = QStringLiteral("00000001"),
                 .date = QStringLiteral("20261201"),
                 .company = QStringLiteral("甲"),
                 .bodies = {QVariantMap{{QStringLiteral("hnid"), QStringLiteral("C30")}}}});
    storeTicket({.number = QStringLiteral("00000002"),
                 .date = QStringLiteral("20261202"),
                 .company = QStringLiteral("乙"),
                 .bodies = {QVariantMap{{QStringLiteral("hnid"), QStringLiteral("C35")}},
                            QVariantMap{{QStringLiteral("hnid"), QStringLiteral("C40")},
                                        {QStringLiteral("qm"), QStringLiteral("second")}}}});
    // The empty list is needed to get a head alone: with bodies not mentioned, as for 00000004,
    // storeTicket() writes one.
    storeTicket({.number = QStringLiteral("00000003"), .date = QStringLiteral("20261203"), .bodies = {}});
    storeTicket({.number = QStringLiteral("00000004"),
                 .date = QStringLiteral("2026-1-5"),
                 .company = QStringLiteral("丁")});

    QStringList said;
    const Ticket t = TicketStore(testConn()).read(number, &said);
    QCOMPARE(said, problems);
    QCOMPARE(t.number, number);
    QCOMPARE(t.date, date);
    QCOMPARE(t.company, company);
    QCOMPARE(t.mix, mix);
    QCOMPARE(t.receiptSignature, signature);
    // The production date as a date, where it is one.
    QCOMPARE(t.productionDate().isValid(), QDate::fromString(date, QStringLiteral("yyyyMMdd")).isValid());
}

void tst_ticket_store::cursorOverASearch() {
    StoreCase c;
    const TicketStore store(testConn());
    // Numbered 00000001 to 00000005 in this order, so the 2nd falls on the first, third and fifth
    // and the cursor has to skip numbers.
    for (const char *day : {"20261202", "20261201", "20261202", "20261203", "20261202"}) {
        Ticket t;
        t.date = QString::fromLatin1(day);
        // The site repeats the day, which lets the walk below show that each number leads to a
        // ticket of the day searched for.
        t.site = QStringLiteral("工地 ") + t.date;
        QCOMPARE(store.add(t, QStringLiteral("op1")).outcome, TicketStore::SaveOutcome::Saved);
    }
    // Both ends belong to the range, so the same day twice finds that one day.
    TicketCursor cursor =
        store.search(TicketStore::dateColumn(), QStringLiteral("20261202"), QStringLiteral("20261202"));
    QCOMPARE(cursor.count(), 3);
    // Walked from the first to beyond the last and back, each current number
    // reads the ticket of that day.
    QStringList walked;
    QStringList problems;
    for (cursor.moveFirst(); !cursor.eof(); cursor.moveNext()) {
        const Ticket t = store.read(cursor.currentNumber(), &problems);
        walked << t.number + QLatin1Char(' ') + t.site;
    }
    QCOMPARE(walked,
             QStringList({"00000001 工地 20261202", "00000003 工地 20261202", "00000005 工地 20261202"}));
    QCOMPARE(problems, QStringList());
    // The walk ended beyond the last ticket, where there is no current number; asking for one
    // throws instead of returning an empty text.
    QVERIFY_THROWS_EXCEPTION(DbError, cursor.currentNumber());
    // The cursor can be brought back from beyond the end: to 00000005, then one back to 00000003.
    cursor.moveLast();
    cursor.movePrevious();
    QCOMPARE(cursor.currentNumber(), QStringLiteral("00000003"));
    // The first step reaches 00000001, the second goes before it.
    cursor.movePrevious();
    cursor.movePrevious();
    QVERIFY(cursor.bof());

    // A range in number order; nothing found is an open, empty cursor.
    const TicketCursor range =
        store.search(TicketStore::numberColumn(), QStringLiteral("00000002"), QStringLiteral("00000004"));
    // 00000002, 00000003 and 00000004. numberAt() counts from 0 and needs no move, so it works on
    // a const cursor.
    QCOMPARE(range.count(), 3);
    QCOMPARE(range.numberAt(0), QStringLiteral("00000002"));
    QCOMPARE(range.numberAt(2), QStringLiteral("00000004"));
    const TicketCursor none =
        store.search(TicketStore::dateColumn(), QStringLiteral("20261204"), QStringLiteral("20261231"));
    QVERIFY(none.isOpen());
    QCOMPARE(none.count(), 0);
    // At both ends at once, so a loop like the one above stops before its first step.
    QVERIFY(none.bof() && none.eof());
}

// The ticket window's logic on a store other than the program's shared
// connection: numbering, the company name, saving, searching and showing all
// go to the store it was handed.
void tst_ticket_store::formWorksOnTheStoreItIsGiven() {
    StoreCase c;
    testUser().userId = QStringLiteral("op1");
    // Numbering on the wrong store would go on with 00000008, while the other store starts at
    // 00000001. The date is the fixed clock's, so a search on the wrong store would find a ticket
    // as well, but show number 00000007.
    storeTicket({.number = QStringLiteral("00000007"), .date = QStringLiteral("20261215")});
    Connection other(QStringLiteral("other"));
    if (TestStore::onServer()) {
        other.openServer(TestStore::preparedDatabase());
    } else {
        // The store's file must be created with its tables before the connection opens it.
        const QString file = c.home.file(QStringLiteral("other.mdb"));
        StoreSchema::createStore(file);
        other.openSqliteFile(file);
    }
    other.execute(QStringLiteral("insert into ComSet (CFN, CSN) values ('company', '乙公司')"));
    // Taken before the form exists, so that it covers loading, saving and searching alike.
    const QString shared = dumpTickets();

    TicketForm form(other, testUser());
    QStringList said;
    // Stands in for the message boxes: it keeps each text and answers at once, so nothing waits
    // for a person. No turns down the question about printing that follows a save.
    form.setPresenter([&said](const MsgBox::Shown &m) {
        said << m.text;
        return MsgBox::Answer::No;
    });
    form.load();
    form.clickToolbar(QStringLiteral("add"));
    // The company name comes from the row put into the other store's ComSet above.
    QCOMPARE(form.text(1), QStringLiteral("乙公司"));
    form.setText(9, QStringLiteral("别处的工地"));
    form.clickToolbar(QStringLiteral("save"));
    QCOMPARE(said.value(0), QStringLiteral("送货单 00000001 保存成功!"));
    // No date was typed: the new ticket took the clock's day, which is why this search finds it.
    QCOMPARE(form.showSearchResult(form.store().search(TicketStore::dateColumn(), QStringLiteral("20261215"),
                                                       QStringLiteral("20261215"))),
             1);
    QCOMPARE(form.text(0), QStringLiteral("00000001"));
    QCOMPARE(form.text(9), QStringLiteral("别处的工地"));
    QCOMPARE(dumpTickets(), shared); // the shared store is untouched
}

// Runs with a QCoreApplication and no window system, so TicketForm has to do its work here without
// widgets. The moc file is included below because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_ticket_store)
#include "tst_ticket_store.moc"
