/*
 * Tests how a report template is turned into a ReportTemplate, from a file through read() and from
 * bytes through parse(). Both return an empty optional on failure and put the reason, in words for
 * the user, into the string passed in. Good input is checked field by field, bad input by the
 * exact reason, including the line number where one is given. The tests with files lay them out in
 * a TestHome first, while the tests of parse() need no files.
 */
#include "TestHome.h"
#include "foundation/AppHome.h"
#include "reports/ReportTemplate.h"

#include <QStringEncoder>
#include <QTest>

class tst_report_template : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shippedTemplates();
    void everyKey();
    void badTemplates_data();
    void badTemplates();
    void filesThatAreNoTemplates();
};

void tst_report_template::shippedTemplates() {
    TestHome home;
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    QString reason;
    const std::optional<ReportTemplate> dept =
        ReportTemplate::read(home.file(QStringLiteral("rpt/DeptList.rpt")), &reason);
    // The optional is tested before it is dereferenced; on failure the reason is printed and the
    // test ends here.
    QVERIFY2(dept, qPrintable(reason));
    QCOMPARE(dept->title, QStringLiteral("部门列表"));
    QCOMPARE(dept->source, QStringLiteral("DeptInfo"));
    QCOMPARE(dept->columns.size(), 4);
    QCOMPARE(dept->columns[1].field, QStringLiteral("DeptName"));
    QCOMPARE(dept->columns[1].caption, QStringLiteral("部门名称"));
    // Widths are in millimetres, as are the paper sizes and margins.
    QCOMPARE(dept->columns[1].width, 45.0);
    QVERIFY(!dept->landscape);
    // Read from the Report folder this time, and the first one from rpt, so both places are shown
    // to hold templates that can be used.
    const std::optional<ReportTemplate> user =
        ReportTemplate::read(home.file(QStringLiteral("Report/UserList.rpt")), &reason);
    QVERIFY2(user, qPrintable(reason));
    QCOMPARE(user->source, QStringLiteral("UserInfo"));
    QCOMPARE(user->columns.size(), 3);
}

void tst_report_template::everyKey() {
    // Packs the allowed variations into one text: a byte order mark, both comment signs, Windows
    // line ends, section and key names in other case, and blanks around the equals sign. Column
    // numbers have gaps and are out of order.
    const QByteArray text = "\xEF\xBB\xBF; a comment\r\n"
                            "# another\r\n"
                            "[report]\r\n"
                            "TITLE = 部门清单，含备注\r\n"
                            "Source=DeptInfo\r\n"
                            "Paper=B5\r\n"
                            "Orientation=landscape\r\n"
                            "MarginTop=10\r\nMarginBottom=12.5\r\nMarginLeft=8\r\nMarginRight=9\r\n"
                            "Font=黑体\r\nFontSize=9\r\nTitleFontSize=18\r\n"
                            "Footer=否\r\nRowCount=Yes\r\n"
                            "\r\n[Columns]\r\n"
                            "10=Remark,备注,40,Right\r\n"
                            "2=DeptId,编号,20,center\r\n"
                            "3=DeptName,名称, 含逗号,30.5\r\n";
    QString reason;
    const std::optional<ReportTemplate> t = ReportTemplate::parse(text, &reason);
    QVERIFY2(t, qPrintable(reason));
    QCOMPARE(t->title, QStringLiteral("部门清单，含备注"));
    // The paper keeps its upright measures of 176 by 250 even in landscape. Only pageWidth() takes
    // the orientation into account and returns the longer side, 250.
    QCOMPARE(t->paperWidth, 176.0);
    QCOMPARE(t->paperHeight, 250.0);
    QVERIFY(t->landscape);
    QCOMPARE(t->pageWidth(), 250.0);
    QCOMPARE(t->marginBottom, 12.5);
    QCOMPARE(t->marginRight, 9.0);
    QCOMPARE(t->fontFamily, QStringLiteral("黑体"));
    QCOMPARE(t->fontSize, 9.0);
    QCOMPARE(t->titleFontSize, 18.0);
    // Flags may be written in Chinese too: 否 turns the footer off, while Yes turns the row count
    // on.
    QVERIFY(!t->footer);
    QVERIFY(t->rowCount);
    // In the order of their numbers; a caption may hold a comma.
    QCOMPARE(t->columns.size(), 3);
    // Written as 10, 2, 3 and sorted by value to 2, 3, 10. Sorting them as text would put 10
    // first.
    QCOMPARE(t->columns[0].field, QStringLiteral("DeptId"));
    QCOMPARE(t->columns[0].align, ReportTemplate::Align::Center);
    // The line has three commas, but its last part, 30.5, is no alignment. It is therefore the
    // width, and all that stands between the field and the width is the caption, comma and blank
    // included.
    QCOMPARE(t->columns[1].caption, QStringLiteral("名称, 含逗号"));
    QCOMPARE(t->columns[1].width, 30.5);
    // No alignment was given for this column, so it is left.
    QCOMPARE(t->columns[1].align, ReportTemplate::Align::Left);
    QCOMPARE(t->columns[2].align, ReportTemplate::Align::Right);
    // 20 + 30.5 + 40, which fits into the 250 mm page less its margins of 8 and 9.
    QCOMPARE(t->tableWidth(), 90.5);

    // Written on Chinese Windows: GB18030.
    QStringEncoder gb("GB18030");
    // These bytes are not valid UTF-8, so parse() has to fall back to GB18030. The Chinese title
    // and caption checked below would come out garbled under a wrong guess.
    const QByteArray legacy = gb(QStringLiteral("[Report]\nTitle=旧报表\nSource=UserInfo\n[Columns]\n"
                                                "1=UserId,用户编号,30\n"));
    const std::optional<ReportTemplate> old = ReportTemplate::parse(legacy, &reason);
    QVERIFY2(old, qPrintable(reason));
    QCOMPARE(old->title, QStringLiteral("旧报表"));
    QCOMPARE(old->columns[0].caption, QStringLiteral("用户编号"));
}

void tst_report_template::badTemplates_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    // A valid column section, added to the texts whose fault lies elsewhere, so that a missing
    // column cannot be the reason given. It comes last and leaves the line numbers before it
    // unchanged.
    const QByteArray columns = "[Columns]\n1=DeptId,编号,30\n";
    QTest::newRow("empty") << QByteArray() << "文件是空的。";
    QTest::newRow("blanks only") << QByteArray(" \n\t\r\n") << "文件是空的。";
    // The length is given because the text holds a zero byte; without it QByteArray would stop
    // there and only "[Report]" would be tested. It is 8 characters and 3 bytes, 11 in all.
    QTest::newRow("binary") << QByteArray("[Report]\0\x01\x02", 11)
                            << "这不是文本文件，不是本系统的报表格式文件。";
    // The bytes after the heading are valid in neither encoding, so the fallback to GB18030 fails
    // as well.
    QTest::newRow("garbled") << QByteArray("[Report]\n\xff\xfe\xfd\x80\x80")
                             << "文件中有无法识别的文字（既不是 UTF-8 也不是 GB18030 编码）。";
    QTest::newRow("another program's ini")
        << QByteArray("[General]\nversion=3\n") << "这不是本系统的报表格式文件（文件中没有 [Report] 段）。";
    QTest::newRow("no source") << "[Report]\nTitle=x\n" + columns
                               << "报表格式文件的 [Report] 段中没有数据表（Source）。";
    QTest::newRow("no columns") << QByteArray("[Report]\nSource=DeptInfo\n[Columns]\n")
                                << "报表格式文件中没有任何列（[Columns] 段）。";
    QTest::newRow("unknown section") << "[Report]\nSource=DeptInfo\n[Data]\n" + columns
                                     << "第 3 行：无法识别的段“[Data]”，只能是 [Report] 或 [Columns]。";
    // A misspelled key is refused and not skipped, so a typing error cannot quietly leave a
    // default in force.
    QTest::newRow("unknown key") << "[Report]\nSource=DeptInfo\nOreintation=Portrait\n" + columns
                                 << "第 3 行：[Report] 段中无法识别的名称“Oreintation”。";
    QTest::newRow("line without =") << "[Report]\nSource DeptInfo\n" + columns
                                    << "第 2 行：无法识别的内容“Source DeptInfo”，应为“名称=值”。";
    QTest::newRow("key before a section")
        << "Title=x\n[Report]\nSource=DeptInfo\n" + columns << "第 1 行：“Title”不在任何段中。";
    // Table and field names must be plain names, since anything more could change the statement
    // they are used in. The value is quoted back whole in the reason.
    QTest::newRow("source with SQL") << "[Report]\nSource=DeptInfo; drop table UserInfo\n" + columns
                                     << "第 2 行：数据表名“DeptInfo; drop table UserInfo”无效。";
    QTest::newRow("field with SQL") << QByteArray(
                                           "[Report]\nSource=DeptInfo\n[Columns]\n1=DeptId) --,编号,30\n")
                                    << "第 4 行：第 1 列的字段名“DeptId) --”无效。";
    QTest::newRow("paper") << "[Report]\nSource=DeptInfo\nPaper=A9\n" + columns
                           << "第 3 行：纸张“A9”无法识别，应为 A3、A4、A5、B4、B5、Letter、Legal，"
                              "或以毫米表示的“宽x高”（50 到 2000 之间）。";
    QTest::newRow("orientation") << "[Report]\nSource=DeptInfo\nOrientation=横向\n" + columns
                                 << "第 3 行：纸张方向“横向”无法识别，应为 Portrait 或 Landscape。";
    QTest::newRow("margin") << "[Report]\nSource=DeptInfo\nMarginLeft=-3\n" + columns
                            << "第 3 行：MarginLeft 的值“-3”应为 0 到 100 之间的数。";
    QTest::newRow("font size") << "[Report]\nSource=DeptInfo\nFontSize=大\n" + columns
                               << "第 3 行：FontSize 的值“大”应为 4 到 72 之间的数。";
    QTest::newRow("flag") << "[Report]\nSource=DeptInfo\nRowCount=maybe\n" + columns
                          << "第 3 行：RowCount 的值“maybe”应为 Yes 或 No。";
    QTest::newRow("column number") << QByteArray("[Report]\nSource=DeptInfo\n[Columns]\nA=DeptId,编号,30\n")
                                   << "第 4 行：[Columns] 段中的列号“A”应为 1 到 999 之间的整数。";
    QTest::newRow("column twice") << QByteArray("[Report]\nSource=DeptInfo\n[Columns]\n1=DeptId,编号,30\n"
                                                "1=DeptName,名称,30\n")
                                  << "第 5 行：列号 1 重复。";
    QTest::newRow("column without width")
        << QByteArray("[Report]\nSource=DeptInfo\n[Columns]\n1=DeptId,编号\n")
        << "第 4 行：第 1 列应写为“字段,标题,宽度”或“字段,标题,宽度,对齐”。";
    QTest::newRow("width not a number")
        << QByteArray("[Report]\nSource=DeptInfo\n[Columns]\n1=DeptId,编号,宽\n")
        << "第 4 行：第 1 列的宽度“宽”应为 2 到 2000 之间的毫米数。";
    // Each width is within its own range of 2 to 2000, but 100 + 100 = 200 exceeds the 180 mm left
    // by the default paper and margins. The fault belongs to no single line, so the reason names
    // none.
    QTest::newRow("too wide for the paper")
        << QByteArray("[Report]\nSource=DeptInfo\n[Columns]\n1=DeptId,编号,100\n2=DeptName,名称,100\n")
        << "各列宽度之和 200 毫米超过了纸张可打印的宽度 180 毫米。";
    // Both margins are at the allowed maximum of 100 and pass one by one; it is their sum that
    // leaves too little paper. The reason speaks of the margins although the 30 mm column would
    // not fit either.
    QTest::newRow("margins eat the paper")
        << "[Report]\nSource=DeptInfo\nMarginLeft=100\nMarginRight=100\n" + columns
        << "页边距太大，纸张上没有足够的打印区域。";
}

void tst_report_template::badTemplates() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QString why;
    // Tests that no template came back, before the reason is compared.
    QVERIFY(!ReportTemplate::parse(text, &why));
    QCOMPARE(why, reason);
}

void tst_report_template::filesThatAreNoTemplates() {
    TestHome home;
    QString why;
    QVERIFY(!ReportTemplate::read(home.file(QStringLiteral("missing.rpt")), &why));
    QCOMPARE(why, QStringLiteral("文件不存在。"));
    // A folder exists but is no file, and has a reason of its own.
    QVERIFY(!ReportTemplate::read(home.path(), &why));
    QCOMPARE(why, QStringLiteral("这是一个文件夹，不是报表格式文件。"));
    const QString big = home.file(QStringLiteral("big.rpt"));
    // The semicolons form one long comment line, so apart from its size this file would only lack
    // columns. The reason has to name the size.
    writeBytes(big, "[Report]\nSource=DeptInfo\n" + QByteArray(2 * 1024 * 1024, ';'));
    QVERIFY(!ReportTemplate::read(big, &why));
    QCOMPARE(why, QStringLiteral("文件太大，不是本系统的报表格式文件。"));
    // A path with blanks and Chinese characters is an ordinary path.
    const QString odd = home.file(QStringLiteral("我的 报表/部门 列表.rpt"));
    writeBytes(odd, "[Report]\nSource=DeptInfo\n[Columns]\n1=DeptId,编号,30\n");
    // why still holds the text of the failure before, so only the returned optional tells whether
    // this read worked.
    QVERIFY2(ReportTemplate::read(odd, &why), qPrintable(why));
}

QTEST_GUILESS_MAIN(tst_report_template)
#include "tst_report_template.moc"
