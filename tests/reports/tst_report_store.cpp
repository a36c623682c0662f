/*
 * Tests two halves of the reporting code against real SQLite files. The store half opens or
 * creates the report file, copies rows into it through `CopyRows` and reads them back through
 * `reportRows` or a second connection. The form half puts a row into `REPORTINFO` on the main
 * connection, then checks what the form's look-ups return together with the messages they show. A
 * `TestHome` gives every test its own folder, and the form tests must open the main store before
 * they touch `REPORTINFO`. Slots ending in `_data` feed their rows to the slot of the same name
 * without that ending.
 */
#include "ReportRows.h"
#include "TestHome.h"
#include "foundation/AppHome.h"
#include "foundation/ProductSettings.h"
#include "reports/ReportForm.h"
#include "reports/ReportStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// A form that records what it would show.
struct RecordingForm {
    // The form reads through `testConn()`, the same connection `setReportRow` writes through, so a
    // row stored by a test is what the next look-up finds.
    ReportForm form{testConn()};
    // Kept in the order shown, so a test can tell by index which message came first.
    QList<MsgBox::Shown> shown;
    RecordingForm() {
        // The lambda holds `this`, so the object has to stay where it was built; a copy or a moved
        // object would leave the presenter writing into the old one.
        form.setPresenter([this](const MsgBox::Shown &m) {
            shown << m;
            // Answering at once lets the form run on without a window, which this test program has
            // no means to show.
            return MsgBox::Answer::Ok;
        });
    }
};

// Puts exactly one `REPORTINFO` row in place for a report number. The values are `QVariant`
// because the tests need null, numbers and text in the same column.
void setReportRow(const QString &id, const QVariant &chk, const QVariant &name, const QVariant &path,
                  const QVariant &desc) {
    // A freshly opened store already has rows such as "Dept", so without the delete a look-up
    // could meet the old row as well as the new one.
    testConn().execute(QStringLiteral("delete from REPORTINFO where R_NO = ?"), {id});
    testConn().execute(
        QStringLiteral("insert into REPORTINFO (R_NO, r_chk, r_name, r_path, R_DESC) values (?, ?, ?, ?, ?)"),
        {id, chk, name, path, desc});
}

// Starts with its own line break, so it can be put straight after the reason; the report number
// follows as a quoted literal.
const QString lookupSql =
    QStringLiteral("\n查询语句：select REPORTINFO.* from REPORTINFO where REPORTINFO.R_NO = ");

// The look-up failure as shown: what failed and why, then the statement.
QString lookupFailure(const QString &id, const QString &literal, const QString &why) {
    // `arg` fills only the first piece. The reason and the literal are joined on afterwards, so a
    // percent sign in them is not taken for a placeholder.
    return QStringLiteral("无法读取报表“%1”的设置：").arg(id) + why + lookupSql + literal;
}

} // namespace

// Qt Test runs the private slots in the order declared here. No test relies on what an earlier one
// stored, since each makes its own home.
class tst_report_store : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storeIsCreatedWhenMissing();
    void existingStoreIsKept();
    void foreignFileIsRefusedAndKept();
    void copyReplacesRowsInOrder();
    void failedCopyKeepsPreviousRows();
    void storeTakenAwayIsMadeAgain_data();
    void storeTakenAwayIsMadeAgain();
    void defaultTemplatesAreShipped();

    void getReportName_data();
    void getReportName();
    void lookupOfMissingTableIsShown();
    void getReportDesc_data();
    void getReportDesc();
    void setReportAndSetDefReport_data();
    void setReportAndSetDefReport();
    void storingOnReadOnlyStoreFails();
};

// A first `Open` has to make the file and both tables, empty, with the columns that `Columns`
// promises.
void tst_report_store::storeIsCreatedWhenMissing() {
    TestHome home;
    QCOMPARE(ReportStore::filePath(), home.file(QStringLiteral("rpt/REPORT.MDB")));
    // Checked before `Open`, so that the file found later is known to come from it and not from
    // the test home.
    QVERIFY(!QFileInfo::exists(ReportStore::filePath()));
    ReportStore::Open(testReports());
    QVERIFY(testReports().isOpen());
    QCOMPARE(testReports().fileName(), ReportStore::filePath());
    for (const QString &table : {QStringLiteral("UserInfo"), QStringLiteral("DeptInfo")}) {
        QStringList columns;
        for (RecordSet rs =
                 testReports().open(QStringLiteral("select name from pragma_table_info(?)"), {table});
             !rs.eof(); rs.moveNext())
            columns << rs.value(QStringLiteral("name")).toString();
        QCOMPARE(columns, ReportStore::Columns(table));
        QCOMPARE(reportRows(table).size(), 0);
    }
    // The loop shows only that the file and `Columns` agree. The names are spelled out here so
    // that changing both together is still noticed.
    QCOMPARE(ReportStore::Columns(QStringLiteral("UserInfo")),
             QStringList({QStringLiteral("UserId"), QStringLiteral("UserName"), QStringLiteral("UserDept"),
                          QStringLiteral("Remark")}));
    QCOMPARE(ReportStore::Columns(QStringLiteral("DeptInfo")),
             QStringList({QStringLiteral("DeptId"), QStringLiteral("DeptName"), QStringLiteral("ParentDept"),
                          QStringLiteral("Remark")}));
    // An unknown table gives an empty list, not an exception; `CopyRows` is the one that throws
    // for it.
    QVERIFY(ReportStore::Columns(QStringLiteral("TranMain")).isEmpty());
    // The main store is not the report store.
    QVERIFY(!QFileInfo::exists(home.storeFile()));
}

// Opening a store that lacks a table must repair it without touching the rest. No `Open` comes
// before the first copy, so the copy alone has to bring up a store with both tables.
void tst_report_store::existingStoreIsKept() {
    TestHome home;
    ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"),
                          ReportStore::Columns(QStringLiteral("DeptInfo")),
                          {{QStringLiteral("01"), QStringLiteral("生产部"), QStringLiteral(" "), QString()}});
    // Leaves a half-complete store: one table with a row, the other gone.
    testReports().execute(QStringLiteral("drop table UserInfo"));
    testStore().release();

    ReportStore::Open(testReports());
    // The rows stay; only the missing table comes back.
    QCOMPARE(reportRows(QStringLiteral("DeptInfo")),
             QList<QStringList>(
                 {{QStringLiteral("01"), QStringLiteral("生产部"), QStringLiteral(" "), QString()}}));
    QCOMPARE(reportRows(QStringLiteral("UserInfo")).size(), 0);
}

// A file that is not a database may belong to somebody, so `Open` must throw and leave its bytes
// alone instead of making a new store over it.
void tst_report_store::foreignFileIsRefusedAndKept() {
    TestHome home;
    const QByteArray text("这不是数据库，是一个文本文件。\n");
    writeBytes(ReportStore::filePath(), text);
    try {
        // SQLite puts off reading a file until the first statement needs it. Connecting alone
        // would therefore accept this text, and the refusal has to come from a step that reads the
        // content.
        ReportStore::Open(testReports());
        QFAIL("a text file was taken for the report store");
    } catch (const DbError &e) {
        // Only the beginning is compared, up to the path; the rest is the reason and is left open.
        QVERIFY2(e.description().startsWith(QStringLiteral("无法打开报表数据库：") + ReportStore::filePath()),
                 qPrintable(e.description()));
    }
    // A refused file must not stay connected, or later statements would run against it.
    QVERIFY(!testReports().isOpen());
    QCOMPARE(readBytes(ReportStore::filePath()), text);
}

// A copy replaces the whole table. Three of the four columns are given, which shows what becomes
// of the one left out.
void tst_report_store::copyReplacesRowsInOrder() {
    TestHome home;
    const QStringList columns{QStringLiteral("UserId"), QStringLiteral("UserName"),
                              QStringLiteral("UserDept")};
    // Gives the next copy something to replace: "z9" must be gone afterwards.
    ReportStore::CopyRows(testReports(), QStringLiteral("UserInfo"), columns,
                          {{QStringLiteral("z9"), QStringLiteral("旧"), QStringLiteral("x")}});
    // In grid order, not sorted; quotes and blanks as shown; empty cells stay empty text.
    const QList<QStringList> rows{
        {QStringLiteral("b'2"), QStringLiteral("张三"), QStringLiteral("01 生产部")},
        {QStringLiteral(" a1 "), QString(), QStringLiteral(" ")},
        {QStringLiteral("100%_"), QStringLiteral("李四"), QStringLiteral("99 ")}};
    // The values are picked to break careless handling: the quote in "b'2" would end a literal in
    // a pasted statement, "100%_" holds both `LIKE` wildcards, and " a1 " loses its blanks if
    // trimmed.
    ReportStore::CopyRows(testReports(), QStringLiteral("UserInfo"), columns, rows);
    // Two kinds of nothing are kept apart. A null `QString` in a given column comes back as empty
    // text, while `Remark`, which was not in the column list, comes back as "<null>".
    QCOMPARE(reportRows(QStringLiteral("UserInfo")),
             QList<QStringList>(
                 {{QStringLiteral("b'2"), QStringLiteral("张三"), QStringLiteral("01 生产部"),
                   QStringLiteral("<null>")},
                  {QStringLiteral(" a1 "), QString(), QStringLiteral(" "), QStringLiteral("<null>")},
                  {QStringLiteral("100%_"), QStringLiteral("李四"), QStringLiteral("99 "),
                   QStringLiteral("<null>")}}));
    // No rows is a valid copy and empties the table; it is not taken as nothing to do.
    ReportStore::CopyRows(testReports(), QStringLiteral("UserInfo"), columns, {});
    QCOMPARE(reportRows(QStringLiteral("UserInfo")).size(), 0);

    // Only the store's own tables and columns.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             ReportStore::CopyRows(testReports(), QStringLiteral("UserAcc"), columns, {}));
    // Both refusals happen with no rows at all, so it is the names that are checked, before any
    // value could matter. Names cannot be bound in SQL, which is why they need such a check.
    QVERIFY_THROWS_EXCEPTION(DbError, ReportStore::CopyRows(testReports(), QStringLiteral("UserInfo"),
                                                            {QStringLiteral("UserPwd")}, {}));
}

// Clearing and refilling the table must succeed or fail as one step.
void tst_report_store::failedCopyKeepsPreviousRows() {
    TestHome home;
    const QStringList columns = ReportStore::Columns(QStringLiteral("DeptInfo"));
    const QList<QStringList> before{{QStringLiteral("01"), QStringLiteral("A"), QString(), QString()}};
    ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"), columns, before);
    // A trigger refuses the third row: nothing of the new copy may stay.
    testReports().execute(
        QStringLiteral("create trigger refuse before insert on DeptInfo when new.DeptId = 'bad' "
                       "begin select raise(abort, 'refused'); end"));
    // "02" and "03" pass the trigger, so the old row is already replaced when "bad" is refused.
    // SQLite's `abort` undoes just the failing statement; only rolling back the whole copy brings
    // "01" back.
    QVERIFY_THROWS_EXCEPTION(
        DbError,
        ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"), columns,
                              {{QStringLiteral("02")}, {QStringLiteral("03")}, {QStringLiteral("bad")}}));
    QCOMPARE(reportRows(QStringLiteral("DeptInfo")),
             QList<QStringList>({{QStringLiteral("01"), QStringLiteral("A"), QString(), QString()}}));
}

// The values name the branches of the test; whatever is neither "remove" nor "folder" runs the
// replacing branch.
void tst_report_store::storeTakenAwayIsMadeAgain_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("file removed") << "remove";
    QTest::newRow("folder removed") << "folder";
    QTest::newRow("file replaced") << "replace";
}

// The report store's file goes while the program runs (a person cleans up
// the folder, or puts back a copy): the next copy works all the same.
void tst_report_store::storeTakenAwayIsMadeAgain() {
    QFETCH(QString, how);
    TestHome home;
    const QString file = ReportStore::filePath();
    const QStringList columns = ReportStore::Columns(QStringLiteral("DeptInfo"));
    // The row has two cells for four columns. A short row is accepted, its cells going to the
    // first columns.
    ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"), columns,
                          {{QStringLiteral("01"), QStringLiteral("生产部")}});
    // The connection must be open on the old file before that file goes; otherwise the test would
    // only repeat the first creation.
    QVERIFY(testReports().isOpen());
    // On Unix-like systems an open file can be deleted while its handle goes on working. A copy
    // through the old connection would then seem to succeed, and its rows would be lost with the
    // file.
    if (how == QLatin1String("remove")) {
        QVERIFY(QFile::remove(file));
    } else if (how == QLatin1String("folder")) {
        QVERIFY(QDir(QFileInfo(file).absolutePath()).removeRecursively());
    } else {
        // The path exists again with the same bytes, but it is another file. Testing for existence
        // would not notice, and the old connection would go on writing into the ".old" one.
        QVERIFY(QFile::rename(file, file + QStringLiteral(".old")));
        QVERIFY(QFile::copy(file + QStringLiteral(".old"), file));
    }

    // The first round has to recover from the loss; the second shows that the connection it left
    // behind goes on working.
    for (const QString &name : {QStringLiteral("02"), QStringLiteral("03")}) {
        ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"), columns,
                              {{name, QStringLiteral("搅拌站")}});
        // What the file on disk holds, read apart from the program's connection.
        Connection reader(QStringLiteral("reader"));
        // The old connection could read back its own rows even from a deleted file, so only a
        // fresh one proves what is at the path. It is closed at the end of each round.
        reader.openSqliteFile(file);
        const RecordSet rs = reader.open(QStringLiteral("select DeptId, DeptName from DeptInfo"));
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.value(QStringLiteral("DeptId")).toString(), name);
        QCOMPARE(rs.value(QStringLiteral("DeptName")).toString(), QStringLiteral("搅拌站"));
    }
}

// Each template is laid out twice, in "rpt" as the copy used at startup and in "Report" as the
// default to go back to. They start out with the same bytes.
void tst_report_store::defaultTemplatesAreShipped() {
    TestHome home;
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    for (const QString &name : {QStringLiteral("UserList.rpt"), QStringLiteral("DeptList.rpt")}) {
        const QByteArray startup = readBytes(home.file(QStringLiteral("rpt/") + name));
        QVERIFY(!startup.isEmpty());
        QCOMPARE(readBytes(home.file(QStringLiteral("Report/") + name)), startup);
    }
    // The slash at the end is needed, because a template's path is made by joining folder and file
    // name with nothing between.
    QCOMPARE(ReportForm::defaultFormatFolder(), home.file(QStringLiteral("Report/")));
}

// The rule behind the rows: `r_chk` is read as a number, 0 gives the folder plus `r_name`, another
// number gives `r_path`, and what is no number gives empty text and a message.
void tst_report_store::getReportName_data() {
    QTest::addColumn<QVariant>("chk");
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("path");
    QTest::addColumn<QString>("asked"); // the report number looked up
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message"); // the description after the statement, empty for none

    const QString other = QStringLiteral("/模板 目录/其他 报表.rpt");
    QTest::newRow("0: folder and name, nothing between")
        << QVariant(0) << QVariant(QStringLiteral("DeptList.rpt")) << QVariant(other) << "Dept"
        << "/def/DeptList.rpt" << QString();
    QTest::newRow("1: the path whatever the name") << QVariant(1) << QVariant(QStringLiteral("DeptList.rpt"))
                                                   << QVariant(other) << "Dept" << other << QString();
    QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << QVariant() << QVariant(other) << "Dept"
                            << other << QString();
    // The blanks are ignored and -2 is not 0, so the path is used; the flag is not limited to 0
    // and 1.
    QTest::newRow("text -2 with blanks")
        << QVariant(QStringLiteral(" -2 ")) << QVariant() << QVariant(other) << "Dept" << other << QString();
    // Compared as a number: "0.0" equals 0, so the result is "/def/" + "a.rpt".
    QTest::newRow("text 0.0") << QVariant(QStringLiteral("0.0")) << QVariant(QStringLiteral("a.rpt"))
                              << QVariant(other) << "Dept"
                              << "/def/a.rpt" << QString();
    // A null name counts as empty text, which leaves just the folder, and nothing is reported.
    QTest::newRow("null name") << QVariant(0) << QVariant() << QVariant() << "Dept"
                               << "/def/" << QString();
    QTest::newRow("null path") << QVariant(1) << QVariant(QStringLiteral("a.rpt")) << QVariant() << "Dept"
                               << QString() << QString();
    // The stored number is "Dept" and "dept" does not match it. A report that is not found is no
    // error here: empty text, no message.
    QTest::newRow("no such report") << QVariant(0) << QVariant(QStringLiteral("a.rpt")) << QVariant()
                                    << "dept" << QString() << QString();
    QTest::newRow("empty r_chk") << QVariant(QStringLiteral("")) << QVariant(QStringLiteral("a.rpt"))
                                 << QVariant() << "Dept" << QString()
                                 << QStringLiteral("报表信息中 r_chk 的值为空，不是数字。");
    // Null and empty text are reported with the same words.
    QTest::newRow("null r_chk") << QVariant() << QVariant(QStringLiteral("a.rpt")) << QVariant() << "Dept"
                                << QString() << QStringLiteral("报表信息中 r_chk 的值为空，不是数字。");
    QTest::newRow("r_chk not a number")
        << QVariant(QStringLiteral("是")) << QVariant(QStringLiteral("a.rpt")) << QVariant() << "Dept"
        << QString() << QStringLiteral("报表信息中 r_chk 的值“是”不是数字。");
}

void tst_report_store::getReportName() {
    QFETCH(QVariant, chk);
    QFETCH(QVariant, name);
    QFETCH(QVariant, path);
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    TestHome home;
    // `openStore` returns the failure as text, so empty means the store is ready.
    QCOMPARE(home.openStore(), QString());
    // The row is stored as "Dept" in every case; only the number asked for varies.
    setReportRow(QStringLiteral("Dept"), chk, name, path, QStringLiteral("部门列表"));
    RecordingForm f;
    QCOMPARE(f.form.templateOf(QStringLiteral("/def/"), asked), expected);
    if (message.isEmpty()) {
        QCOMPARE(f.shown.size(), 0);
    } else {
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown[0].text, lookupFailure(QStringLiteral("Dept"), QStringLiteral("'Dept'"), message));
        QCOMPARE(f.shown[0].title, ProductSettings::title()); // no caption yet
        QCOMPARE(f.shown[0].icon, MsgBox::Icon::Warning);
    }
}

void tst_report_store::lookupOfMissingTableIsShown() {
    TestHome home;
    QCOMPARE(home.openStore(), QString());
    // A report number with a quote is bound, and shown quoted as a literal.
    setReportRow(QStringLiteral("O'Neil"), 1, QVariant(), QStringLiteral("/x.rpt"), QStringLiteral("标题"));
    RecordingForm f;
    // Both look-ups first succeed with the quoted number, so the failures further down are due to
    // the dropped table alone.
    QCOMPARE(f.form.templateOf(QStringLiteral("/def/"), QStringLiteral("O'Neil")), QStringLiteral("/x.rpt"));
    QCOMPARE(f.form.titleOf(QStringLiteral("O'Neil")), QStringLiteral("标题"));
    testConn().execute(QStringLiteral("drop table REPORTINFO"));
    QCOMPARE(f.form.templateOf(QStringLiteral("/def/"), QStringLiteral("O'Neil")), QString());
    QCOMPARE(f.form.titleOf(QStringLiteral("O'Neil")), QString());
    // One message for each failed look-up; the second failure is not swallowed because the first
    // was shown.
    QCOMPARE(f.shown.size(), 2);
    for (const MsgBox::Shown &m : f.shown) {
        QVERIFY2(m.text.startsWith(QStringLiteral("无法读取报表“O'Neil”的设置：")), qPrintable(m.text));
        // The statement shown is written as valid SQL: a quote inside a literal is doubled, so
        // O'Neil appears as 'O''Neil'.
        QVERIFY2(m.text.endsWith(lookupSql + QStringLiteral("'O''Neil'")), qPrintable(m.text));
        QVERIFY2(m.text.contains(QStringLiteral("REPORTINFO")), qPrintable(m.text));
        QVERIFY(!m.text.contains(QLatin1Char('\r')));
        QCOMPARE(m.title, ProductSettings::title());
    }
}

// Empty and null titles differ: empty text is a title like any other, while null is reported and
// then treated as empty. A missing report stays silent, as in the template look-up.
void tst_report_store::getReportDesc_data() {
    QTest::addColumn<QVariant>("desc");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("message");
    QTest::newRow("title") << QVariant(QStringLiteral("部门列表")) << "Dept"
                           << "部门列表" << false;
    QTest::newRow("empty title") << QVariant(QStringLiteral("")) << "Dept" << QString() << false;
    QTest::newRow("null title") << QVariant() << "Dept" << QString() << true;
    QTest::newRow("no such report") << QVariant(QStringLiteral("部门列表")) << "Nobody" << QString() << false;
}

void tst_report_store::getReportDesc() {
    QFETCH(QVariant, desc);
    QFETCH(QString, asked);
    QFETCH(QString, expected);
    QFETCH(bool, message);
    TestHome home;
    QCOMPARE(home.openStore(), QString());
    // Everything but the title is valid, so a message can only be about `R_DESC`.
    setReportRow(QStringLiteral("Dept"), 0, QStringLiteral("DeptList.rpt"), QVariant(), desc);
    RecordingForm f;
    QCOMPARE(f.form.titleOf(asked), expected);
    QCOMPARE(f.shown.size(), message ? 1 : 0);
    if (message)
        QCOMPARE(f.shown[0].text, lookupFailure(QStringLiteral("Dept"), QStringLiteral("'Dept'"),
                                                QStringLiteral("报表信息中 R_DESC 的值为空（Null）。")));
}

// `stored` is what both setters must return: true if the report number has a row, false if there
// was none to change.
void tst_report_store::setReportAndSetDefReport_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("stored");
    QTest::newRow("blanks and Chinese")
        << "Dept" << QStringLiteral("/home/张 三/我的 报表/部门 列表.rpt") << true;
    QTest::newRow("quote") << "User" << QStringLiteral("/tmp/it's.rpt") << true;
    QTest::newRow("no such report") << "Nobody" << QStringLiteral("/tmp/a.rpt") << false;
    QTest::newRow("empty report number") << "" << QStringLiteral("/tmp/a.rpt") << false;
}

// Goes there and back: a chosen file becomes the startup template, then the folder's template is
// put back and the look-up must give what it gave at first.
void tst_report_store::setReportAndSetDefReport() {
    QFETCH(QString, id);
    QFETCH(QString, file);
    QFETCH(bool, stored);
    TestHome home;
    QCOMPARE(home.openStore(), QString());
    RecordingForm f;
    const QString folder = QStringLiteral("/def/");
    // For an unknown number this is empty text, and it must still be empty after both setters.
    const QString before = f.form.templateOf(folder, id);

    QCOMPARE(f.form.setStartupTemplate(file, id), stored);
    QCOMPARE(f.form.templateOf(folder, id), stored ? file : before);
    QCOMPARE(f.form.useFolderTemplate(id), stored);
    QCOMPARE(f.form.templateOf(folder, id), before);
    if (stored) {
        QCOMPARE(before, folder + (id == QStringLiteral("Dept") ? QStringLiteral("DeptList.rpt")
                                                                : QStringLiteral("UserList.rpt")));
        const RecordSet rs = testConn().open(QStringLiteral("select * from REPORTINFO where R_NO = ?"), {id});
        QCOMPARE(rs.value(QStringLiteral("r_chk")).toInt(), 0);
        // Going back clears the stored path too, not only the flag.
        QCOMPARE(rs.value(QStringLiteral("r_path")).toString(), QString());
    }
    // An unknown report number is told by the return value alone. Whoever calls the setters has to
    // say something about it.
    QCOMPARE(f.shown.size(), 0);
}

void tst_report_store::storingOnReadOnlyStoreFails() {
    TestHome home;
    QCOMPARE(home.openStore(), QString());
    // `query_only` makes SQLite refuse changes on this connection while reading goes on, so the
    // setters get as far as the write and fail there.
    testConn().execute(QStringLiteral("PRAGMA query_only = 1"));
    RecordingForm f;
    QCOMPARE(f.form.setStartupTemplate(QStringLiteral("/tmp/a.rpt"), QStringLiteral("Dept")), false);
    QCOMPARE(f.form.useFolderTemplate(QStringLiteral("Dept")), false);
    // Unlike an unknown report number, a failed write is shown, once for each setter.
    QCOMPARE(f.shown.size(), 2);
    QVERIFY2(f.shown[0].text.startsWith(QStringLiteral("报表格式设置没有保存：")),
             qPrintable(f.shown[0].text));
    QCOMPARE(f.shown[0].icon, MsgBox::Icon::Warning);
    testConn().execute(QStringLiteral("PRAGMA query_only = 0"));
    // The look-up gives the original template, so neither failed call left half a change behind.
    QCOMPARE(f.form.templateOf(QStringLiteral("/def/"), QStringLiteral("Dept")),
             QStringLiteral("/def/DeptList.rpt"));
}

// Runs without a GUI application; message boxes reach the tests only through the recording
// presenter.
QTEST_GUILESS_MAIN(tst_report_store)
#include "tst_report_store.moc"
