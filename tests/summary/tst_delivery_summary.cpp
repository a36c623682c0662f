/*
 * Tests the delivery summary from end to end: the rule that turns a volume text into a number, the
 * grouped statements, the form on top of them, its CSV, XLSX and print output, and the catalogue
 * rows and index that opening an older store adds. A test that needs the program's store builds a
 * SummaryStore, which fixes the clock, opens a fresh store and logs admin in. It then reaches that
 * store through the shared testConn(), testStore() and testUser(). Messages the forms raise are
 * recorded instead of shown. The expected figures come from one fixture, with ten tickets in
 * December 2026 that total 49 cubic metres, four of them without a usable volume.
 */
#include "RecordingPresenter.h"
#include "StoredTickets.h"
#include "SummaryFixture.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "reports/ReportData.h"
#include "reports/ReportStore.h"
#include "reports/ReportTemplate.h"
#include "rights/UserRights.h"
#include "store/DeliveryVolume.h"
#include "store/UserSession.h"
#include "summary/DeliverySummary.h"
#include "summary/SummaryExport.h"
#include "summary/SummaryForm.h"
#include "tickets/TicketForm.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

using DeliverySummary::Grouping;

namespace {

// A fresh home with an open store, the fixture's tickets and admin logged in.
struct SummaryStore : RecordingPresenter {
    TestHome home;

    // Every question is answered Ok.
    explicit SummaryStore(bool withTickets = true) : RecordingPresenter(MsgBox::Answer::Ok) {
        // The form takes its default dates from this clock: on 31 December 2026, load() offers 1
        // to 31 December, the range that holds the fixture's ten December tickets. The destructor
        // hands the clock back with an invalid QDateTime.
        Clock::setFixed(QDateTime(QDate(2026, 12, 31), QTime(17, 0)));
        const QString failure = home.openStore();
        // A failed QVERIFY would merely leave this constructor, and the test would go on without a
        // store. qFatal ends the run instead.
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        // The user object is shared by the tests. Some leave it set to another user such as
        // "clerk", so each new SummaryStore puts admin back.
        testUser().userId = QStringLiteral("admin");
        if (withTickets)
            storeSummaryFixture();
    }
    ~SummaryStore() { Clock::setFixed({}); }
};

// A group as "key|key;tickets;volume;uncounted".
QString describe(const DeliverySummary::Group &g) {
    // A total has no keys, so its text starts with the semicolon: ";10;49;4" is ten tickets, 49
    // cubic metres and four uncounted.
    return QStringLiteral("%1;%2;%3;%4")
        .arg(g.keys.join(QLatin1Char('|')))
        .arg(g.tickets)
        .arg(DeliverySummary::VolumeText(g.volume))
        .arg(g.uncounted);
}

// Keeps the cursor's order, so a comparison with ticketNumbers() checks the sorting as well as the
// contents.
QStringList numbersOf(const TicketCursor &cursor) {
    QStringList numbers;
    for (int i = 0; i < cursor.count(); ++i)
        numbers << cursor.numberAt(i);
    return numbers;
}

// Writes the numbers as tickets carry them, eight digits with leading zeros: {2, 3} becomes
// "00000002 00000003".
QString ticketNumbers(std::initializer_list<int> numbers) {
    QStringList list;
    for (int n : numbers)
        list << QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    return list.join(QLatin1Char(' '));
}

// Adds a user with the rights given for the summary ("FunSrch", ...) and
// the ticket window's panel entry when ticketsToo.
void addClerk(const QString &id, const QStringList &summaryRights, bool ticketsToo) {
    // Writes one twelve-column UserAcc row: six describing the user and the function, five flags
    // in the order listed below, and a last flag that is 1 as soon as one right is given.
    // {"FunSrch"} therefore ends in 1, 0, 0, 0, 0, 1. Without rights the row is still written,
    // with six zeros.
    const auto row = [&](const QString &code, const QString &name, const QStringList &rights) {
        QVariantList values{
            id, code, name, QStringLiteral("MOut"), QStringLiteral("11"), QStringLiteral("送货管理")};
        for (const QString &r :
             {QStringLiteral("FunSrch"), QStringLiteral("FunAdd"), QStringLiteral("FunEdit"),
              QStringLiteral("FunDel"), QStringLiteral("FunPrint")})
            values << (rights.contains(r) ? QStringLiteral("1") : QStringLiteral("0"));
        values << (rights.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
        testConn().execute(QStringLiteral("insert into UserAcc values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           values);
    };
    row(QStringLiteral("out02"), QStringLiteral("送货汇总"), summaryRights);
    row(QStringLiteral("out01"), QStringLiteral("打印送货"),
        ticketsToo ? QStringList{QStringLiteral("FunSrch")} : QStringList());
}

// Every row of every table, with its row identity (rowid, ctid), as text.
QStringList storeRows() {
    // Because the row identity is part of the text, a row that was deleted and inserted again
    // under another identity counts as changed. On PostgreSQL a plain update does too, since it
    // gives the row a new ctid.
    QStringList rows;
    for (const QString &table :
         {QStringLiteral("UserInfo"), QStringLiteral("DeptInfo"), QStringLiteral("UserAcc"),
          QStringLiteral("AccInfo"), QStringLiteral("SoftMod"), QStringLiteral("TranMain"),
          QStringLiteral("TranSub"), QStringLiteral("ComSet"), QStringLiteral("REPORTINFO")}) {
        for (RecordSet rs = testConn().open(
                 QStringLiteral("select %2 as r, * from %1 order by %2").arg(table, TestStore::writeOrder()));
             !rs.eof(); rs.moveNext()) {
            // The table name comes first and the row identity second. catalogueRowOnAnOldStore
            // relies on these positions when it cuts the identity out again.
            QStringList cells{table};
            for (const QString &c : rs.columns())
                cells << rs.value(c).toString();
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// Hashes the file's bytes as they are on disk, so the store has to be released before the result
// says anything about its final state.
QByteArray fileHash(const QString &file) {
    return QCryptographicHash::hash(readBytes(file), QCryptographicHash::Sha256);
}

// The cells of the first sheet of an XLSX file as openpyxl reads them:
// [[value, data type], ...] per row; empty when it could not be read (and why in *error).
QJsonArray readXlsx(const QString &file, QString *error) {
    // An independent reader is used so that a mistake in the writer can't be hidden by the same
    // mistake in reading. The data type is read with the value because it alone tells the text
    // "=1+2" from a formula.
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json, sys, openpyxl\n"
                        "book = openpyxl.load_workbook(sys.argv[1])\n"
                        "sheet = book.worksheets[0]\n"
                        "rows = [[[c.value, c.data_type] for c in row] for row in sheet.iter_rows()]\n"
                        "print(json.dumps({'sheet': sheet.title, 'title': book.properties.title,"
                        " 'rows': rows}, ensure_ascii=False))\n"),
         file});
    // waitForFinished() is also false when Python can't be started or takes longer than a minute.
    // A script error, such as openpyxl not being installed, shows in the exit code, and its
    // traceback becomes the error text.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    const QJsonObject doc = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // The sheet name and the book's title take the first two places, so sheet row r is found at
    // index r + 2.
    QJsonArray out{doc.value(QStringLiteral("sheet")), doc.value(QStringLiteral("title"))};
    for (const QJsonValue &row : doc.value(QStringLiteral("rows")).toArray())
        out << row;
    return out;
}

} // namespace

// Qt Test runs the private slots in the order of declaration and feeds a test from the slot of the
// same name ending in _data. The tests don't build on each other: what they share is sqlite_,
// which initTestCase opens, and the global test objects, which SummaryStore sets up anew.
class tst_delivery_summary : public QObject {
    Q_OBJECT

    // A bare SQLite file for the rule's SQL function.
    QTemporaryDir scratch_;
    // Declared after scratch_, so it is destroyed first, before the temporary directory and the
    // file in it are removed.
    Connection sqlite_{QStringLiteral("volume")};

private Q_SLOTS:
    void initTestCase() { sqlite_.createSqliteFile(scratch_.filePath(QStringLiteral("volume.db"))); }
    void volumeRule_data();
    void volumeRule();
    void volumeRuleInTheStore();
    void olderVolumeFunctionIsReplaced();
    void groupings_data();
    void groupings();
    void totalsAgreeWithTheDateSearch();
    void groupingRunsOverTheDateIndex();
    void ticketsOfAGroup();
    void datesOutOfOrderAndEmptyRange();
    void rightsGuardTheOperations();
    void ticketWindowKeepsWhatIsTyped();
    void csvCells_data();
    void csvCells();
    void exportedFilesReadBack();
    void unwritableTargets_data();
    void unwritableTargets();
    void printCopiesTheGridForTheReport();
    void catalogueRowOnAnOldStore();
    void catalogueRowJoinsTheTicketGroup();
};

void tst_delivery_summary::volumeRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("volume"); // NaN: no volume
    // The cases come from the list that volumeRuleInTheStore also walks, so the C++ function, the
    // SQL function in a bare file and the one in the store are held to the same expectations.
    for (const auto &[text, volume] : volumeCases())
        QTest::newRow(text.isEmpty() ? "(empty)" : qPrintable(text.left(20))) << text << volume;
}

void tst_delivery_summary::volumeRule() {
    QFETCH(QString, text);
    QFETCH(double, volume);
    // An empty optional means that the text is not a volume. That is not the same as zero: such a
    // ticket is added to the uncounted ones.
    const std::optional<double> value = DeliveryVolume::Value(text);
    // NaN never equals anything, itself included, so the "no volume" cases need a branch of their
    // own instead of a QCOMPARE.
    if (std::isnan(volume))
        QVERIFY2(!value, qPrintable(QString::number(value.value_or(0))));
    else {
        // A failed QVERIFY returns from the test, so the dereference below is not reached with an
        // empty optional.
        QVERIFY(value);
        QCOMPARE(*value, volume);
    }

    // The same through SQL, as the summary's statements use it.
    DeliveryVolume::Install(sqlite_);
    const RecordSet rs = sqlite_.open(QStringLiteral("select VolumeValue(?) as v"), {text});
    // SQL says "no volume" with null, the counterpart of the empty optional above. A zero here
    // would hide an uncounted ticket.
    const QVariant sql = rs.value(QStringLiteral("v"));
    if (std::isnan(volume))
        QVERIFY(sql.isNull());
    else
        QCOMPARE(sql.toDouble(), volume);

    // The rule as one pattern (what another database would apply) says the same,
    // apart from a number too large for a double.
    QString compact = text.normalized(QString::NormalizationForm_KC);
    // Blanks are removed after the normalisation, not before: form KC turns the ideographic space
    // into a plain one and full-width digits into ASCII, so "１２ ．５" ends up as "12.5".
    compact.remove(QRegularExpression(QStringLiteral("[ \\t\\n\\r]")));
    const bool matches =
        QRegularExpression(DeliveryVolume::PatternOfRule(), QRegularExpression::CaseInsensitiveOption)
            .match(compact)
            .hasMatch();
    if (text != QLatin1String("1e400"))
        QCOMPARE(matches, !std::isnan(volume));
}

// The rule as the store applies it (SQLite's function, or PostgreSQL's own
// created by the program), and what a summary makes of signs and exponents.
void tst_delivery_summary::volumeRuleInTheStore() {
    // Starts without the fixture, so that the five tickets stored below are the only ones in the
    // range.
    SummaryStore store(false);
    DeliveryVolume::Install(testConn());
    for (const auto &[text, volume] : volumeCases()) {
        const QVariant v =
            testConn().open(QStringLiteral("select VolumeValue(?) as v"), {text}).value(QStringLiteral("v"));
        const QString got = v.isNull() ? QStringLiteral("<null>") : QString::number(v.toDouble());
        // Both sides are compared as text with QString::number's six significant digits, which
        // lets null and numbers share one comparison. Exact equality of the doubles is checked in
        // volumeRule.
        const QString expected = std::isnan(volume) ? QStringLiteral("<null>") : QString::number(volume);
        QVERIFY2(got == expected, qPrintable(QStringLiteral("%1: %2, not %3").arg(text, got, expected)));
    }

    // Stores a ticket with a single body line on one fixed day. The volume text goes into lfm just
    // as given, signs, blanks and exponent included.
    const auto ticket = [](int n, const QString &volume) {
        StoredTicket t;
        t.number = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
        t.date = QStringLiteral("20261210");
        t.bodies = {QVariantMap{{QStringLiteral("lfm"), volume}}};
        storeTicket(t);
    };
    ticket(1, QStringLiteral("12"));
    ticket(2, QStringLiteral("1e3"));
    ticket(3, QStringLiteral("-5"));
    ticket(4, QStringLiteral(" 8 "));
    ticket(5, QStringLiteral("12.5"));
    const DeliverySummary::Summary s =
        DeliverySummary::Run(testConn(), "20261201", "20261231", Grouping::Day);
    QCOMPARE(s.groups.size(), 1);
    // 12, " 8 " and 12.5 add up to 32.5. "1e3" and "-5" are no volumes under the rule: their
    // tickets are among the five but add nothing to the sum, and make up the two uncounted.
    QCOMPARE(describe(s.groups[0]), QStringLiteral("20261210;5;32.5;2"));
    QCOMPARE(numbersOf(DeliverySummary::Tickets(testConn(), s, 0, true)).join(QLatin1Char(' ')),
             ticketNumbers({2, 3}));
}

// A database whose VolumeValue an older program version created gets this
// version's rule when the program next opens it.
void tst_delivery_summary::olderVolumeFunctionIsReplaced() {
    // Only a server keeps the function in the database, where one left by another program version
    // can be met again.
    if (!TestStore::onServer())
        QSKIP("SQLite keeps no functions: each connection registers the program's own");
    SummaryStore store(false);
    // What an older rule said: any number, signs and exponents included.
    testConn().execute(
        QStringLiteral("create or replace function VolumeValue(t text) returns double precision "
                       "language plpgsql immutable strict as $$ begin return t::double precision; "
                       "exception when others then return null; end $$"));
    // Takes the connection as a parameter because the same question is put to three of them: the
    // one that defines the old rule, the one that replaces it and a later one.
    const auto valueOf = [](const Connection &conn, const QString &text) {
        return conn.open(QStringLiteral("select VolumeValue(?) as v"), {text}).value(QStringLiteral("v"));
    };
    // Proves that the old function is really in place. Without this check the nulls below could
    // come from a definition that was never replaced.
    QCOMPARE(valueOf(testConn(), QStringLiteral("1e3")).toDouble(), 1000.0);
    Connection other(QStringLiteral("another PC"));
    // Connects to the same database, so Install() on this connection meets the old function that
    // the first one created.
    store.home.connect(other);
    DeliveryVolume::Install(other);
    QVERIFY(valueOf(other, QStringLiteral("1e3")).isNull());
    QVERIFY(valueOf(other, QStringLiteral("-5")).isNull());
    QCOMPARE(valueOf(other, QStringLiteral("12.5")).toDouble(), 12.5);
    // Installed once more, the current definition stays as it is.
    Connection third(QStringLiteral("a third PC"));
    // Here Install() finds the current rule already in the database. It must cope with that as
    // well, since each program that connects goes through it.
    store.home.connect(third);
    DeliveryVolume::Install(third);
    QCOMPARE(valueOf(third, QStringLiteral(" 8 ")).toDouble(), 8.0);
}

void tst_delivery_summary::groupings_data() {
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected");
    // A site name with a comma, quotes and a line break. It must stay one group here, and it puts
    // the quoting to the test when the same fixture is exported.
    const QString site12 = QStringLiteral("东区,\"B\"栋\n二期");
    // The volumes 32.5, 6, 7, 3.5 and 0 make the 49 of December, and the uncounted 0, 1, 1, 0 and
    // 2 make its 4. A day whose tickets all lack a volume still gets its group, with the sum 0.
    QTest::newRow("by day") << int(Grouping::Day) << "20261201"
                            << "20261231"
                            << QStringList{"20261201;3;32.5;0", "20261202;2;6;1", "20261215;2;7;1",
                                           "20261220;1;3.5;0", "20261231;2;0;2"};
    // The range crosses the turn of the year: with the year in front, 202701 sorts after 202612.
    QTest::newRow("by month") << int(Grouping::Month) << "20261101"
                              << "20270131" << QStringList{"202611;1;10;0", "202612;10;49;4", "202701;1;5;0"};
    // Groups are expected in code point order, with the empty key first and "=" before the Chinese
    // names. 华 (U+534E) precedes 城 (U+57CE), whereas sorting by pronunciation would swap the two.
    QTest::newRow("by company") << int(Grouping::Company) << "20261201"
                                << "20261231"
                                << QStringList{";1;0;1", "=1+2;1;3.5;0", "华建集团;4;13;2",
                                               "城建三公司;4;32.5;1"};
    // 滨江一号 is supplied through two companies. Its 5 tickets and 25 cubic metres here are the 4 and
    // 13 of 华建集团 plus the 1 and 12 of 城建三公司 in the grouping by company and site.
    QTest::newRow("by site") << int(Grouping::Site) << "20261201"
                             << "20261231"
                             << QStringList{";1;0;1", site12 + ";1;3.5;0", "滨江一号;5;25;2",
                                            "阳光花园;3;20.5;1"};
    QTest::newRow("by grade") << int(Grouping::Grade) << "20261201"
                              << "20261231"
                              << QStringList{";1;0;1", "C25;2;6;1", "C30;6;34.5;2", "C35;1;8.5;0"};
    // The bar separates the two keys, so "|" alone is the group in which both company and site are
    // empty.
    QTest::newRow("by company and site")
        << int(Grouping::CompanySite) << "20261201"
        << "20261231"
        << QStringList{"|;1;0;1", "=1+2|" + site12 + ";1;3.5;0", "华建集团|滨江一号;4;13;2",
                       "城建三公司|滨江一号;1;12;0", "城建三公司|阳光花园;3;20.5;1"};
    // The start and the end are the same day. An end date treated as exclusive would give no
    // groups at all.
    QTest::newRow("one day, both ends included")
        << int(Grouping::CompanySite) << "20261231"
        << "20261231" << QStringList{"|;1;0;1", "城建三公司|阳光花园;1;0;1"};
}

void tst_delivery_summary::groupings() {
    QFETCH(int, grouping);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);
    SummaryStore store;
    // The grouping travels through the data table as an int, which needs no metatype registration,
    // and is turned back here.
    const DeliverySummary::Summary s = DeliverySummary::Run(testConn(), from, to, Grouping(grouping));
    QStringList groups;
    for (const DeliverySummary::Group &g : s.groups)
        groups << describe(g);
    QCOMPARE(groups, expected);
}

void tst_delivery_summary::totalsAgreeWithTheDateSearch() {
    SummaryStore store;
    // However the tickets are divided, the total has to stay the same. A ticket lost or counted
    // twice by one grouping would show up here.
    for (Grouping g : DeliverySummary::Groupings()) {
        const DeliverySummary::Summary s = DeliverySummary::Run(testConn(), "20261201", "20261231", g);
        QCOMPARE(describe(s.total()), QStringLiteral(";10;49;4"));
    }
    // Every ticket the date search finds is in the summary, once.
    const TicketCursor searched =
        TicketStore(testConn())
            .search(TicketStore::dateColumn(), QStringLiteral("20261201"), QStringLiteral("20261231"));
    // The search for single tickets and the summary must agree on the range, or a user would find
    // another number of tickets than the total row claims.
    QCOMPARE(searched.count(), 10);

    // The form shows the groups and the total row.
    SummaryForm form{testStore(), testUser()};
    form.load();
    // These dates were not set by the test. They are what load() makes of the fixed clock.
    QCOMPARE(form.fromDate(), QDate(2026, 12, 1));
    QCOMPARE(form.toDate(), QDate(2026, 12, 31));
    form.setGrouping(Grouping::Grade);
    QVERIFY(form.run());
    QCOMPARE(form.headers(), QStringList({"混凝土标号", "送货单数", "立方米(M3)", "未计数量"}));
    const QList<QStringList> rows = form.rows();
    // Four grades and the total row; the headers are not part of rows().
    QCOMPARE(rows.size(), 5);
    // An empty key is shown as （空）, so that the group can be told from a blank cell. In the
    // summary itself the key stays empty.
    QCOMPARE(rows.first(), QStringList({"（空）", "1", "0", "1"}));
    QCOMPARE(rows.last(), QStringList({"合计", "10", "49", "4"}));
    QVERIFY(form.description().contains(QStringLiteral("2026-12-01 至 2026-12-31")));
    QVERIFY(form.description().contains(QStringLiteral("4 张的立方米不是数字")));

    form.setGrouping(Grouping::Month);
    form.setFromDate(QDate(2026, 11, 1));
    form.setToDate(QDate(2027, 1, 31));
    QVERIFY(form.run());
    // The second of three months. The key 202612 is shown as 2026-12, while the figures are those
    // of the December runs above.
    QCOMPARE(form.rows().at(1), QStringList({"2026-12", "10", "49", "4"}));
}

void tst_delivery_summary::groupingRunsOverTheDateIndex() {
    if (TestStore::onServer())
        QSKIP("SQLite's query plan");
    SummaryStore store;
    // Returns the detail column of SQLite's plan, one step per line. The statement is explained
    // and not run, yet its two date parameters are bound all the same.
    const auto plan = [](const QString &sql, const QVariantList &params) {
        QStringList steps;
        for (RecordSet rs = testConn().open(QStringLiteral("explain query plan ") + sql, params); !rs.eof();
             rs.moveNext())
            steps << rs.value(QStringLiteral("detail")).toString();
        return steps.join(QLatin1Char('\n'));
    };
    // SQLite looks functions up when it compiles a statement, so even explaining one that calls
    // VolumeValue needs the function registered on this connection.
    DeliveryVolume::Install(testConn());
    for (Grouping g : DeliverySummary::Groupings()) {
        for (const QString &sql :
             {DeliverySummary::Statement(g), DeliverySummary::TicketsStatement(g, false, true)}) {
            QString steps = plan(sql, {QStringLiteral("20261201"), QStringLiteral("20261231")});
            // By order the heads of the range are read for their order: the
            // index is not covering then. Its groups are read once each, each
            // order's tickets through the index of the heads by order.
            const QString heads = g == Grouping::Order && sql == DeliverySummary::Statement(g)
                                      ? QStringLiteral("SEARCH m USING INDEX TranMain_SBDate")
                                      : QStringLiteral("SEARCH m USING COVERING INDEX TranMain_SBDate");
            // SQLite's plan writes > and < for inclusive bounds too, so this text does not
            // contradict a range that includes both of its ends.
            QVERIFY2(steps.contains(heads + QStringLiteral(" (SBDate>? AND SBDate<?)")), qPrintable(steps));
            if (g == Grouping::Order && sql == DeliverySummary::Statement(g)) {
                QVERIFY2(steps.contains(
                             QStringLiteral("SEARCH om USING COVERING INDEX TranMain_OrderNo (OrderNo=?)")),
                         qPrintable(steps));
                // Reading through the finished groups is expected for this statement. That step is
                // taken out so that the check below fails for a scan of anything else.
                steps.remove(QRegularExpression(QStringLiteral("\\bSCAN g\\b")));
            }
            // Never a pass over all tickets.
            QVERIFY2(!steps.contains(QStringLiteral("SCAN")), qPrintable(steps));
        }
    }
    // Both keys have to be grouped in one step. A second "group by" would mean that the groups are
    // themselves grouped again.
    QCOMPARE(DeliverySummary::Statement(Grouping::CompanySite).count(QStringLiteral("group by")), 1);
}

void tst_delivery_summary::ticketsOfAGroup() {
    SummaryStore store;
    const DeliverySummary::Summary s =
        DeliverySummary::Run(testConn(), "20261201", "20261231", Grouping::CompanySite);
    // Tickets() takes the position of a group in the summary, so the test first makes sure that
    // position 2 is the group it means.
    QCOMPARE(s.groups.at(2).keys, QStringList({"华建集团", "滨江一号"}));
    QCOMPARE(numbersOf(DeliverySummary::Tickets(testConn(), s, 2, false)).join(' '),
             ticketNumbers({5, 6, 7, 11}));
    // The last argument narrows the list to tickets without a usable volume. It yields two, the
    // uncounted figure of this group in "华建集团|滨江一号;4;13;2".
    QCOMPARE(numbersOf(DeliverySummary::Tickets(testConn(), s, 2, true)).join(' '), ticketNumbers({5, 7}));
    // The group of tickets without a company and site holds the one without a body.
    QCOMPARE(numbersOf(DeliverySummary::Tickets(testConn(), s, 0, false)).join(' '), ticketNumbers({9}));
    // The total row: every ticket of the range, as the date search finds them.
    QCOMPARE(numbersOf(DeliverySummary::Tickets(testConn(), s, -1, false)).join(' '),
             ticketNumbers({2, 3, 4, 5, 6, 7, 8, 9, 11, 12}));
    // Four numbers, matching the 4 in the total ";10;49;4".
    QCOMPARE(numbersOf(DeliverySummary::Tickets(testConn(), s, -1, true)).join(' '),
             ticketNumbers({5, 7, 8, 9}));

    const DeliverySummary::Summary days =
        DeliverySummary::Run(testConn(), "20261201", "20261231", Grouping::Day);
    // Position 2 is now the third day, 20261215: the position has a meaning only together with the
    // summary it is passed with.
    QCOMPARE(numbersOf(DeliverySummary::Tickets(testConn(), days, 2, false)).join(' '),
             ticketNumbers({7, 11}));

    // The form hands the cursor to the ticket window.
    SummaryForm form{testStore(), testUser()};
    form.setPresenter(store.presenter());
    QList<QStringList> shown;
    // Stands in for the ticket window and notes the numbers of each cursor it is given, so a call
    // that opens nothing leaves no entry.
    form.setTicketViewer([&](TicketCursor c) { shown << numbersOf(c); });
    form.load();
    form.setGrouping(Grouping::Company);
    QVERIFY(form.run());
    // The form counts grid rows with the header as row 0, so row 3 is the group at position 2.
    // With four companies the total follows as row 5.
    form.openTickets(3, false); // 华建集团
    form.openTickets(5, true);  // the total row, 未计数量
    form.openTickets(2, true);  // "=1+2" has none
    form.openTickets(0, false); // the header row
    // Only the first two of the four calls reached the viewer. The group without uncounted tickets
    // gave the message checked below, and the header row did nothing.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].join(' '), ticketNumbers({5, 6, 7, 11}));
    QCOMPARE(shown[1].join(' '), ticketNumbers({5, 7, 8, 9}));
    QCOMPARE(store.texts(), QStringList{QStringLiteral("这里没有立方米不是数字的送货单。")});
    // 未计单据 without a chosen row: every such ticket of the range.
    form.clickToolbar(QStringLiteral("uncounted"));
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[2].join(' '), ticketNumbers({5, 7, 8, 9}));
}

void tst_delivery_summary::datesOutOfOrderAndEmptyRange() {
    SummaryStore store;
    SummaryForm form{testStore(), testUser()};
    form.setPresenter(store.presenter());
    form.load();
    // Each date is valid by itself. The order is judged when run() is called, not while the dates
    // are being set, so they can be changed one after the other.
    form.setFromDate(QDate(2026, 12, 31));
    form.setToDate(QDate(2026, 12, 1));
    QVERIFY(!form.run());
    // Reading texts() also empties the record. That is why the next check of messages.size() finds
    // 1 and not 2.
    QCOMPARE(store.texts(),
             QStringList{QStringLiteral("起始日期（2026-12-31）晚于终止日期（2026-12-01），请重新选择。")});
    QVERIFY(!form.hasSummary());
    QVERIFY(!form.isEnabled(QStringLiteral("csv")));

    // A valid range without tickets is a different case from a wrong one: run() returns false
    // again, but the icon is Information.
    form.setFromDate(QDate(2025, 1, 1));
    form.setToDate(QDate(2025, 1, 31));
    QVERIFY(!form.run());
    QCOMPARE(store.messages.size(), 1);
    // The icon is looked at before texts() is called, since that call clears the messages.
    QCOMPARE(store.messages[0].icon, MsgBox::Icon::Information);
    QCOMPARE(store.texts(),
             QStringList{QStringLiteral("生产日期 2025-01-01 至 2025-01-31 之间没有送货单。")});
    // An empty result still counts as a summary, unlike after the refused dates above. It has no
    // rows, not even a total, and therefore nothing to open, export or print.
    QVERIFY(form.hasSummary());
    QVERIFY(form.rows().isEmpty());
    for (const char *key : {"tickets", "uncounted", "csv", "xlsx", "print"})
        QVERIFY(!form.isEnabled(key));
    // Searching has to stay possible, or the user could not recover by choosing other dates.
    QVERIFY(form.isEnabled(QStringLiteral("srch")));
    // Nothing to write or print.
    form.print();
    QCOMPARE(store.texts(), QStringList{QStringLiteral("没有汇总数据，请先点“汇总”。")});
}

void tst_delivery_summary::rightsGuardTheOperations() {
    SummaryStore store;
    // The clerk may run the summary but neither export nor print it, and may not open the ticket
    // window. The other user has rows in UserAcc in which no right is set.
    addClerk(QStringLiteral("clerk"), {QStringLiteral("FunSrch")}, false);
    addClerk(QStringLiteral("nobody"), {}, false);
    SummaryForm form{testStore(), testUser()};
    form.setPresenter(store.presenter());
    int exports = 0;
    connect(&form, &SummaryForm::exportRequested, [&] { ++exports; });
    form.load();

    // The user is changed while the form is open, and the change takes effect at once: the form
    // asks for the rights at each operation and keeps no answer from load().
    testUser().userId = QStringLiteral("nobody");
    QVERIFY(!form.run());
    QCOMPARE(store.texts(), QStringList{QStringLiteral("无权限操作。")});

    testUser().userId = QStringLiteral("clerk");
    QVERIFY(form.run());
    form.clickToolbar(QStringLiteral("csv"));
    form.clickToolbar(QStringLiteral("print"));
    // The right is checked before the signal is sent, so nobody is asked for a file name only to
    // be refused afterwards.
    QCOMPARE(exports, 0);
    // The ticket window's panel entry is not theirs.
    form.openTickets(1, false);
    QCOMPARE(store.texts(), QStringList({QStringLiteral("无权限操作。"), QStringLiteral("无权限操作。"),
                                         QStringLiteral("您没有“打印送货”的权限，不能查看送货单。")}));

    testUser().userId = QStringLiteral("admin");
    form.clickToolbar(QStringLiteral("csv"));
    // The button only raises the request, once. Writing the file is left to exportTo(), which gets
    // the path.
    QCOMPARE(exports, 1);
    QVERIFY(store.texts().isEmpty());
}

void tst_delivery_summary::ticketWindowKeepsWhatIsTyped() {
    SummaryStore store;
    TicketForm tickets{testConn(), testUser()};
    tickets.setPresenter(store.presenter());
    tickets.load();
    tickets.addNew();
    // Gives the unsaved ticket something to lose. Field 8 is read back after the refusal to show
    // that the text has survived.
    tickets.setText(8, QStringLiteral("正在写的单位"));
    const DeliverySummary::Summary s =
        DeliverySummary::Run(testConn(), "20261201", "20261231", Grouping::Day);
    // browseTickets() would replace the ticket on display, so while one is being added it refuses,
    // returns false and leaves the window as it is.
    QVERIFY(!tickets.browseTickets(DeliverySummary::Tickets(testConn(), s, 0, false)));
    QCOMPARE(store.texts(),
             QStringList{QStringLiteral("正在新增送货单，请先存档或放弃，再查看其他送货单。")});
    QVERIFY(tickets.adding());
    QCOMPARE(tickets.text(8), QStringLiteral("正在写的单位"));

    // Giving up the new ticket is what lifts the refusal; the same call then succeeds.
    tickets.giveUp();
    QVERIFY(tickets.browseTickets(DeliverySummary::Tickets(testConn(), s, 0, false)));
    // The first day's three tickets, opened at the first of them, so there is a next one to go to.
    QCOMPARE(tickets.cursor().count(), 3);
    QCOMPARE(tickets.text(0), QStringLiteral("00000002"));
    QVERIFY(tickets.isEnabled(QStringLiteral("next")));
    QVERIFY(store.texts().isEmpty());
}

void tst_delivery_summary::csvCells_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "城建三公司"
                           << "城建三公司";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comma") << "东区,二期"
                           << "\"东区,二期\"";
    QTest::newRow("quote") << "B\"栋"
                           << "\"B\"\"栋\"";
    QTest::newRow("line break") << "东区\n二期"
                                << "\"东区\n二期\"";
    QTest::newRow("carriage return") << "东区\r\n二期"
                                     << "\"东区\r\n二期\"";
    // A spreadsheet takes a cell that begins with =, +, -, @ or a tab for more than plain text, so
    // an apostrophe is put in front. The cases down to the tab cover these five beginnings.
    QTest::newRow("formula") << "=1+2"
                             << "'=1+2";
    QTest::newRow("plus") << "+86 123"
                          << "'+86 123";
    QTest::newRow("minus") << "-5层"
                           << "'-5层";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\tx"
                         << "'\tx";
    // The apostrophe is added first, then the cell is quoted: it stands inside the outer quotes,
    // and the inner quotes are doubled.
    QTest::newRow("formula with quotes and commas") << "=HYPERLINK(\"http://x\",\"点我\")"
                                                    << "\"'=HYPERLINK(\"\"http://x\"\",\"\"点我\"\")\"";
    // Only the first character decides, so an equals sign further in leaves the cell unchanged.
    QTest::newRow("equals inside") << "a=b"
                                   << "a=b";
}

void tst_delivery_summary::csvCells() {
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(SummaryExport::CsvCell(text), cell);
}

void tst_delivery_summary::exportedFilesReadBack() {
    SummaryStore store;
    SummaryForm form{testStore(), testUser()};
    form.setPresenter(store.presenter());
    form.load();
    form.setGrouping(Grouping::CompanySite);
    QVERIFY(form.run());
    // The name is made of the range and the grouping, so exports of different summaries don't
    // suggest the same file.
    QCOMPARE(form.defaultFileName(SummaryForm::ExportFormat::Csv),
             QStringLiteral("送货汇总_20261201-20261231_按施工单位和工地名称.csv"));

    // CSV: the bytes, exactly.
    const QString csv = store.home.file(QStringLiteral("汇总"));
    QVERIFY(form.exportTo(SummaryForm::ExportFormat::Csv, csv)); // the extension is added
    QCOMPARE(store.texts(), QStringList{QStringLiteral("已导出到文件：%1.csv").arg(csv)});
    // The expected bytes start with the UTF-8 byte order mark, by which spreadsheet programs
    // recognise the encoding. Rows end in CR LF, whereas the line break inside the quoted site
    // name stays a single LF. The total has an empty second key, which keeps its figures in their
    // columns.
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("施工单位,工地名称,送货单数,立方米(M3),未计数量\r\n"
                                                    "（空）,（空）,1,0,1\r\n"
                                                    "'=1+2,\"东区,\"\"B\"\"栋\n二期\",1,3.5,0\r\n"
                                                    "华建集团,滨江一号,4,13,2\r\n"
                                                    "城建三公司,滨江一号,1,12,0\r\n"
                                                    "城建三公司,阳光花园,3,20.5,1\r\n"
                                                    "合计,,10,49,4\r\n")
                                         .toUtf8();
    QCOMPARE(readBytes(csv + QStringLiteral(".csv")), expected);

    // XLSX: read back by openpyxl; texts stay texts, numbers are numbers.
    const QString xlsx = store.home.file(QStringLiteral("汇总.xlsx"));
    QVERIFY(form.exportTo(SummaryForm::ExportFormat::Xlsx, xlsx));
    QString error;
    const QJsonArray book = readXlsx(xlsx, &error);
    QVERIFY2(!book.isEmpty(), qPrintable(error));
    QCOMPARE(book[0].toString(), QStringLiteral("送货汇总"));
    QCOMPARE(book[1].toString(), QStringLiteral("送货汇总 2026-12-01 至 2026-12-31 按施工单位和工地名称"));
    // Puts the type in front of each value: "n:13" is a number and "s:13" would be a text. The
    // offset of 2 skips the sheet name and the title that readXlsx() puts first.
    const auto row = [&](int r) {
        QStringList cells;
        for (const QJsonValue &cell : book[r + 2].toArray()) {
            const QJsonArray c = cell.toArray();
            const QString value = c[0].isDouble() ? QString::number(c[0].toDouble()) : c[0].toString();
            cells << c[1].toString() + QLatin1Char(':') + value;
        }
        return cells.join(QLatin1Char('|'));
    };
    // Two leading entries, then the header, five groups and the total.
    QCOMPARE(book.size(), 2 + 7);
    QCOMPARE(row(0), QStringLiteral("s:施工单位|s:工地名称|s:送货单数|s:立方米(M3)|s:未计数量"));
    // Here "=1+2" carries no apostrophe, unlike in the CSV file: the cell is stored as text, and
    // that alone keeps it from being calculated.
    QCOMPARE(row(2), QStringLiteral("s:=1+2|s:东区,\"B\"栋\n二期|n:1|n:3.5|n:0"));
    QCOMPARE(row(3), QStringLiteral("s:华建集团|s:滨江一号|n:4|n:13|n:2"));
    // The total's second key is a blank cell. openpyxl reports it with type n and no value, hence
    // "n:" with nothing after it.
    QCOMPARE(row(6), QStringLiteral("s:合计|n:|n:10|n:49|n:4"));
}

void tst_delivery_summary::unwritableTargets_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("kind");
    // Two formats with four kinds of bad target make eight runs, because both writers have to give
    // the same answers.
    for (int f : {int(SummaryForm::ExportFormat::Csv), int(SummaryForm::ExportFormat::Xlsx)}) {
        const char *name = f == int(SummaryForm::ExportFormat::Csv) ? "csv" : "xlsx";
        for (const char *kind : {"missing folder", "folder is a file", "a folder", "read-only file"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, kind)))
                << f << QString::fromLatin1(kind);
    }
}

void tst_delivery_summary::unwritableTargets() {
    QFETCH(int, format);
    QFETCH(QString, kind);
    SummaryStore store;
    SummaryForm form{testStore(), testUser()};
    form.setPresenter(store.presenter());
    form.load();
    QVERIFY(form.run());
    const auto fmt = SummaryForm::ExportFormat(format);
    const QString suffix =
        fmt == SummaryForm::ExportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    const QString folder = store.home.file(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    QString target;
    QString reason;
    // Each branch prepares one obstacle and names the words by which the message must explain it,
    // so a general "could not write" would not pass.
    if (kind == QLatin1String("missing folder")) {
        target = folder + QStringLiteral("/没有/汇总") + suffix;
        reason = QStringLiteral("不存在");
    } else if (kind == QLatin1String("folder is a file")) {
        writeBytes(folder + QStringLiteral("/plain"), "x");
        target = folder + QStringLiteral("/plain/汇总") + suffix;
        reason = QStringLiteral("不是文件夹");
    } else if (kind == QLatin1String("a folder")) {
        target = folder + QStringLiteral("/汇总") + suffix;
        // Creates a folder that has the very name of the file to be written.
        QVERIFY(QDir().mkpath(target));
        reason = QStringLiteral("这是一个文件夹");
    } else {
        target = folder + QStringLiteral("/汇总") + suffix;
        writeBytes(target, "kept");
        QFile::setPermissions(target,
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        reason = QStringLiteral("只读");
    }
    // Hidden entries are listed too, so a temporary file left by a failed export would be noticed.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(!form.exportTo(fmt, target));
    QCOMPARE(store.messages.size(), 1);
    QCOMPARE(store.messages[0].icon, MsgBox::Icon::Warning);
    // value(0) gives an empty string if there is no text, so the checks below fail with a message
    // instead of reading past the end.
    const QString text = store.texts().value(0);
    QVERIFY2(text.startsWith(QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(target)),
             qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    // Nothing was left behind, and what was there stays.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // The names alone would not show a file that was emptied or overwritten, so the contents are
    // compared as well.
    if (kind == QLatin1String("read-only file"))
        QCOMPARE(readBytes(target), QByteArray("kept"));
}

void tst_delivery_summary::printCopiesTheGridForTheReport() {
    SummaryStore store;
    SummaryForm form{testStore(), testUser()};
    form.setPresenter(store.presenter());
    QStringList reports;
    // The signal carries the id of the report and none of the figures. Those are handed over
    // through the report store, which is read further down.
    connect(&form, &SummaryForm::reportRequested, [&](const QString &id) { reports << id; });
    form.load();
    form.setGrouping(Grouping::CompanySite);
    QVERIFY(form.run());
    form.clickToolbar(QStringLiteral("print"));
    QCOMPARE(reports, QStringList{QStringLiteral("OutSum")});
    QVERIFY(store.texts().isEmpty());

    // The store finds the shipped template by the report id.
    const RecordSet info =
        testConn().open(QStringLiteral("select * from REPORTINFO where R_NO = ?"), {reports[0]});
    QCOMPARE(info.recordCount(), 1);
    QCOMPARE(info.value(QStringLiteral("r_name")).toString(), QStringLiteral("OutSum.rpt"));
    QCOMPARE(info.value(QStringLiteral("R_DESC")).toString(), QStringLiteral("送货汇总"));
    QString why;
    const std::optional<ReportTemplate> t =
        ReportTemplate::read(QStringLiteral(":/ship/rpt/OutSum.rpt"), &why);
    QVERIFY2(t, qPrintable(why));
    // A table wider than the space between the margins would not fit on the page.
    QVERIFY(t->tableWidth() <= t->pageWidth() - t->marginLeft - t->marginRight);
    // Reads through the shipped template what the print button has copied, so this also checks
    // that the template's fields and the copied columns fit together.
    const std::optional<ReportData> data = ReportData::read(testReports(), *t, &why);
    QVERIFY2(data, qPrintable(why));
    // Five groups and the total, which is copied as a row like the others.
    QCOMPARE(data->rows.size(), 6);
    // The report has one column for the keys, so company and site are joined with " / ".
    QCOMPARE(data->rows[2], QStringList({"华建集团 / 滨江一号", "4", "13", "2"}));
    QCOMPARE(data->rows[0], QStringList({"（空） / （空）", "1", "0", "1"}));
    // On paper the range has to be readable without the form, so the total row carries it.
    QCOMPARE(data->rows[5], QStringList({"合计（2026-12-01 至 2026-12-31）", "10", "49", "4"}));
}

void tst_delivery_summary::catalogueRowOnAnOldStore() {
    SummaryStore store(false);
    // The store as the version before the summary left it, in use for a while.
    testConn().execute(QStringLiteral("delete from AccInfo where FunCode = 'out02'"));
    testConn().execute(QStringLiteral("delete from UserAcc where FunCode = 'out02'"));
    testConn().execute(QStringLiteral("delete from REPORTINFO where R_NO = 'OutSum'"));
    // The name is not quoted, so PostgreSQL keeps it in lower case. The check further down
    // therefore asks for tranmain_sbdate there and for TranMain_SBDate in SQLite.
    testConn().execute(QStringLiteral("drop index TranMain_SBDate"));
    // An ordinary user with a right to the tickets, to show that opening the store gives the new
    // function to the administrator and to nobody else.
    store.home.addUser(QStringLiteral("clerk"), QStringLiteral("开票员"), QVariant());
    testConn().execute(
        QStringLiteral("insert into UserAcc values ('clerk', 'out01', '打印送货', 'MOut', '11', "
                       "'送货管理', '1', '1', '0', '0', '1', '1')"));
    storeSummaryFixture();
    // Taken after the tickets and the clerk are in, so that these rows too must come through
    // unchanged.
    const QStringList before = storeRows();
    testStore().release();

    // Opening is the step that adds what is missing. An empty string means that it succeeded.
    QCOMPARE(testStore().open(), QString());
    const QStringList after = storeRows();
    // Every row stays as it was; three rows are added.
    for (const QString &row : before)
        QVERIFY2(after.contains(row), qPrintable(row));
    // Collects the new rows without their second field, the row identity, which differs between
    // databases. They come in the order in which storeRows() lists the tables.
    QStringList added;
    for (const QString &row : after)
        if (!before.contains(row))
            added << row.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') +
                         row.section(QLatin1Char('|'), 2);
    QCOMPARE(added, QStringList({"UserAcc|admin|out02|送货汇总|MOut|11|送货管理|1|1|1|1|1|1",
                                 "AccInfo|out02|送货汇总|MOut|11|送货管理",
                                 "REPORTINFO|OutSum|0|OutSum.rpt||送货汇总"}));
    // The administrator sees it in the panel; the clerk has no right until granted.
    QCOMPARE(
        UserRights::CheckRight(testConn(), testUser(), QStringLiteral("out02"), QStringLiteral("FunSrch")),
        true);
    testUser().userId = QStringLiteral("clerk");
    QCOMPARE(
        UserRights::CheckRight(testConn(), testUser(), QStringLiteral("out02"), QStringLiteral("FunSrch")),
        false);
    // Still just the out01 row: no row with empty rights was added for the clerk either.
    QCOMPARE(testConn().open(QStringLiteral("select * from UserAcc where UserId = 'clerk'")).recordCount(),
             1);
    // The index is back, and the summary uses it.
    QCOMPARE(testConn()
                 .open(TestStore::onServer()
                           ? QStringLiteral("select * from pg_indexes where indexname = 'tranmain_sbdate'")
                           : QStringLiteral("select * from sqlite_master where name = 'TranMain_SBDate'"))
                 .recordCount(),
             1);
    // The old tickets need no conversion; summed up, they give the usual December total.
    QCOMPARE(describe(DeliverySummary::Run(testConn(), "20261201", "20261231", Grouping::Month).total()),
             QStringLiteral(";10;49;4"));

    if (TestStore::onServer())
        return; // what follows looks at the file's bytes
    // From then on the store is only read at start.
    testStore().release();
    // The hash is taken after release(), when this program no longer has the store open.
    const QByteArray hash = fileHash(store.home.storeFile());
    const QDateTime modified = QFileInfo(store.home.storeFile()).lastModified();
    // Lets the clock move on, so that a write during the next opening would get a different
    // modification time even if it left the same bytes.
    QTest::qWait(20);
    QCOMPARE(testStore().open(), QString());
    testStore().release();
    QCOMPARE(fileHash(store.home.storeFile()), hash);
    QCOMPARE(QFileInfo(store.home.storeFile()).lastModified(), modified);
}

void tst_delivery_summary::catalogueRowJoinsTheTicketGroup() {
    SummaryStore store(false);
    testConn().execute(QStringLiteral("delete from AccInfo where FunCode = 'out02'"));
    testConn().execute(QStringLiteral("delete from UserAcc where FunCode = 'out02'"));
    // Moves the ticket entry to another panel group, as a customised store might have it. The new
    // entry has to follow it to 21 and 配送 instead of using the 11 and 送货管理 of a fresh store.
    testConn().execute(
        QStringLiteral("update AccInfo set MType = '21', MTypeName = '配送' where FunCode = 'out01'"));
    testStore().release();
    QCOMPARE(testStore().open(), QString());
    const RecordSet row = testConn().open(QStringLiteral("select * from AccInfo where FunCode = 'out02'"));
    QCOMPARE(row.recordCount(), 1);
    QCOMPARE(row.value(QStringLiteral("MType")).toString(), QStringLiteral("21"));
    QCOMPARE(row.value(QStringLiteral("MTypeName")).toString(), QStringLiteral("配送"));

    // A store that already lists a function of that name gets no second one.
    testConn().execute(QStringLiteral("update AccInfo set FunCode = 'x99' where FunCode = 'out02'"));
    // Takes away the administrator's row as well, so that the zero below shows that opening the
    // store did not write it again.
    testConn().execute(QStringLiteral("delete from UserAcc where FunCode = 'out02'"));
    testStore().release();
    QCOMPARE(testStore().open(), QString());
    // The entry is recognised by its name although its code is now x99; looking for out02 alone
    // would have added a second one.
    QCOMPARE(
        testConn().open(QStringLiteral("select * from AccInfo where FunName = '送货汇总'")).recordCount(), 1);
    // Where no catalogue row is added, no right is granted either.
    QCOMPARE(
        testConn().open(QStringLiteral("select * from UserAcc where FunName = '送货汇总'")).recordCount(), 0);
}

// Runs with a QCoreApplication and needs no display, as the forms are driven through their methods
// and their messages are recorded. The include below is needed because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_delivery_summary)
#include "tst_delivery_summary.moc"
