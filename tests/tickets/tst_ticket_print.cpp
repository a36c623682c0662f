/*
 * Prints delivery tickets from the ticket window into a PDF and reads the words back with their
 * positions in millimetres, so the checks apply to the finished page. A printing test fills or
 * looks up a ticket in a PrintSession, triggers the print by a direct call or a toolbar action,
 * and then searches the words of the session's PDF. Expected positions come from the table of
 * places plus the stored offsets. Answers to message boxes and simulated printer failures have to
 * be set up before the action that meets them, and the boxes shown are collected afterwards.
 */
#include "GuiTest.h"
#include "PdfText.h"
#include "PrintingTicketWindow.h"
#include "TestHome.h"
#include "app/gui/MainWindow.h"
#include "foundation/Clock.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketPrint.h"
#include "tickets/TicketSettings.h"
#include "tickets/gui/TicketPrinter.h"
#include "tickets/gui/TicketWindow.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolBar>

namespace {

// The places of the ticket paper (dy, dx in millimetres), in printing order.
const int places[25][2] = {{0, 0},    {0, 128}, {15, 0},   {15, 25},  {15, 48}, {15, 73}, {15, 94},
                           {15, 118}, {25, 25}, {25, 68},  {25, 111}, {42, 0},  {42, 25}, {42, 48},
                           {42, 73},  {42, 92}, {42, 118}, {63, 8},   {63, 55}, {63, 94}, {63, 118},
                           {80, 8},   {80, 55}, {80, 94},  {80, 118}};

using Word = PdfText::Word;
const auto wordsOf = PdfText::words;

// Takes the number from the "Pages:" line that pdfinfo prints. If the tool does not start, takes
// longer than 20 seconds or prints no such line, the capture is empty and the result is 0, so a
// comparison with 1 fails instead of passing by accident.
int pageCount(const QString &pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(20000);
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(QString::fromUtf8(p.readAllStandardOutput())).captured(1).toInt();
}

// The ticket window printing into a PDF file.
struct PrintSession : PrintingTicketWindow {
    // The offsets are passed as text, vertical first, because the tests also store values such as
    // "abc". Call it before printing.
    void setOffsets(const QString &vertical, const QString &horizontal) {
        TicketSettings::SavePrintOffsets(testConn(), vertical, horizontal);
    }
};

// Each text where the paper wants it: V + dy and H + dx, rounded per text.
void checkPlaces(const QString &pdf, double v, double h, const QString &date) {
    const QList<Word> words = wordsOf(pdf);
    QVERIFY2(!words.isEmpty(), "pdftotext read no words");
    for (int i = 0; i < 25; ++i) {
        // Place 1 holds the date, so the numbering of the text boxes skips it: place 0 shows T1,
        // place 2 shows T2, and so on up to T24 at place 24.
        const QString text = i == 1 ? date : QStringLiteral("T%1").arg(i == 0 ? 1 : i);
        // The sum is rounded, not the offset alone. With v = 10.5, the row at dy 0 goes to 10
        // (10.5 to even), while the row at dy 15 goes to 26 (25.5 to even), so the rows end up 16
        // mm apart.
        const double wantY = TicketPrint::RoundHalfEven(v + places[i][0]);
        const double wantX = TicketPrint::RoundHalfEven(h + places[i][1]);
        const auto found =
            std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == text; });
        // A place left of or above the page edge cannot be measured exactly, so the text may be
        // missing or sit at the edge. With offsets -3 and -2 this concerns T1, the date, T2 and
        // T11; the other texts are still checked in full.
        if (wantX < 0 || wantY < 0) {
            QVERIFY2(found == words.end() || found->left < 0.5 || found->top < 0.5, qPrintable(text));
            continue;
        }
        QVERIFY2(found != words.end(), qPrintable(QStringLiteral("%1 not printed").arg(text)));
        // The tolerance of 0.3 mm is below the half millimetre that rounding can move a text, so a
        // text printed at 10.5 instead of 10 is caught.
        QVERIFY2(qAbs(found->left - wantX) <= 0.3 && qAbs(found->top - wantY) <= 0.3,
                 qPrintable(QStringLiteral("%1 at %2, %3 mm; wanted %4, %5")
                                .arg(text)
                                .arg(found->left, 0, 'f', 2)
                                .arg(found->top, 0, 'f', 2)
                                .arg(wantX)
                                .arg(wantY)));
    }
}

} // namespace

// Qt Test runs initTestCase first and calls a test once for each row of the _data slot that bears
// its name. Both tests that save a ticket expect the number 00000001, so each needs a store that
// holds no ticket yet.
class tst_ticket_print : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundingHalfToEven_data();
    void roundingHalfToEven();
    void placesOnPaper_data();
    void placesOnPaper();
    void printedRightAfterSaving();
    void reprintOfAFoundTicket();
    void printerFailureKeepsTheSave();
    void longTextsStayInTheirFields_data();
    void longTextsStayInTheirFields();
};

// A failure here makes Qt Test skip the test functions, which gives one clear message instead of
// many about words not found.
void tst_ticket_print::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed to read the printed pages back");
}

// The halves tell this rule from the usual one: rounding half away from zero would give 25 for
// 24.5, 11 for 10.5 and -3 for -2.5. The last two rows show that other values go to the nearest
// whole number.
void tst_ticket_print::roundingHalfToEven_data() {
    QTest::addColumn<double>("mm");
    QTest::addColumn<double>("rounded");
    QTest::newRow("25.5 up to even") << 25.5 << 26.0;
    QTest::newRow("24.5 down to even") << 24.5 << 24.0;
    QTest::newRow("10.5") << 10.5 << 10.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("12.4") << 12.4 << 12.0;
    QTest::newRow("12.6") << 12.6 << 13.0;
}

void tst_ticket_print::roundingHalfToEven() {
    QFETCH(double, mm);
    QFETCH(double, rounded);
    QCOMPARE(TicketPrint::RoundHalfEven(mm), rounded);
}

void tst_ticket_print::placesOnPaper_data() {
    QTest::addColumn<QString>("vertical"); // null: no "print" row at all
    QTest::addColumn<QString>("horizontal");
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("h");
    // Without stored offsets the paper starts at 25 mm down and 0 across. Stored text that is no
    // number counts as 0 instead, as the last row shows, so the two cases must stay apart.
    QTest::newRow("no offsets stored") << QString() << QString() << 25.0 << 0.0;
    QTest::newRow("fractional") << QStringLiteral("10.5") << QStringLiteral("10.5") << 10.5 << 10.5;
    QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("-2") << -3.0 << -2.0;
    QTest::newRow("not numbers") << QStringLiteral("abc") << QStringLiteral("左边") << 0.0 << 0.0;
}

void tst_ticket_print::placesOnPaper() {
    QFETCH(QString, vertical);
    QFETCH(QString, horizontal);
    QFETCH(double, v);
    QFETCH(double, h);
    PrintSession s;
    // Only a null string means that nothing is stored; an empty one would still be saved.
    if (!vertical.isNull()) {
        // The row has to exist first, because the update below changes an existing "print" row and
        // would not create one.
        s.setOffsets(vertical, horizontal);
        // Texts the dialog never writes count as their number value too.
        testConn().execute(QStringLiteral("update ComSet set CSN = ?, CTel = ? where CFN = 'print'"),
                           {vertical, horizontal});
    }
    s.typeNewTicket();
    // A fixed date makes the printed text predictable: 9 March 2026 appears as 20260309.
    s.out->form()->setDate(QDate(2026, 3, 9));
    s.out->printTicket();
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    // Texts pushed over the page edge by negative offsets must not bring a second page.
    QCOMPARE(pageCount(s.pdf), 1);
    checkPlaces(s.pdf, v, h, QStringLiteral("20260309"));
    if (vertical.isNull()) {
        // A picture of the printed ticket, to look at.
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                           QStringLiteral("-singlefile"), s.pdf,
                           QDir::current().filePath(QStringLiteral("printed-ticket"))});
    }
}

void tst_ticket_print::printedRightAfterSaving() {
    PrintSession s;
    s.typeNewTicket();
    // The typed text is added to the T1 already in the box, hence the search for "T1甲公司" below.
    typeText(s.box(1), QStringLiteral("甲公司")); // Chinese prints too
    // The answers are used in the order of the boxes: Ok for the message that the ticket is saved,
    // then Yes to the question whether to print it.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.click(QStringLiteral("save"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("送货单 00000001 保存成功!"));
    QCOMPARE(shown[1].text, QStringLiteral("是否打印送货单？"));
    QCOMPARE(shown[1].buttons, MsgBox::Buttons::YesNo);
    const QList<Word> words = wordsOf(s.pdf);
    QVERIFY(std::any_of(words.begin(), words.end(),
                        [](const Word &w) { return w.text == QStringLiteral("T1甲公司"); }));
    // The ticket number is in the message but must not appear as a word on the paper.
    QVERIFY(std::none_of(words.begin(), words.end(),
                         [](const Word &w) { return w.text == QStringLiteral("00000001"); }));
    // The window is empty and in its initial mode again.
    QVERIFY(s.box(1)->text().isEmpty());
    QVERIFY(s.box(1)->isReadOnly());
}

void tst_ticket_print::reprintOfAFoundTicket() {
    PrintSession s;
    testConn().execute(
        QStringLiteral("insert into TranMain (SBNO, SBDate, FactId) values ('00000005', '20261201', "
                       "'乙公司')"));
    testConn().execute(QStringLiteral("insert into TranSub (SBNO, qm) values ('00000005', '签收人')"));
    s.out->form()->toBrowsing(); // as the search dialog leaves it
    // The same number as lower and upper bound limits the search to this one ticket.
    s.out->form()->setCursor(s.out->form()->store().search(
        TicketStore::numberColumn(), QStringLiteral("00000005"), QStringLiteral("00000005")));
    s.out->form()->showFirst();
    s.click(QStringLiteral("print"));
    const QList<Word> words = wordsOf(s.pdf);
    const auto at = [&](const QString &t) {
        return std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == t; });
    };
    QVERIFY(at(QStringLiteral("乙公司")) != words.end());
    QVERIFY(at(QStringLiteral("20261201")) != words.end());
    // The signer is at place 24, the last one: 118 mm across, and 80 mm down plus the 25 mm used
    // when no offsets are stored, which makes 105.
    QVERIFY(qAbs(at(QStringLiteral("签收人"))->left - 118) <= 0.3);
    QVERIFY(qAbs(at(QStringLiteral("签收人"))->top - 105) <= 0.3);
    QVERIFY(s.out->form()->isEnabled(QStringLiteral("next"))); // still browsing
}

void tst_ticket_print::printerFailureKeepsTheSave() {
    PrintSession s;
    s.typeNewTicket();
    // Set before the save, since printing follows within the same click.
    PrinterSeam::Test::failWith(QStringLiteral("没有找到默认打印机，请先安装并设置默认打印机。"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.click(QStringLiteral("save"));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // The saved message and the print question come first, so the printer's warning is the third
    // box, at index 2.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[2].icon, MsgBox::Icon::Warning);
    QVERIFY(shown[2].text.contains(QStringLiteral("没有打印")));
    QVERIFY(shown[2].text.contains(QStringLiteral("默认打印机")));
    QVERIFY(!QFileInfo::exists(s.pdf));
    // The ticket is stored, and the window goes on as after a printed ticket.
    QCOMPARE(testConn().open(QStringLiteral("select * from TranSub where SBNO = '00000001'")).recordCount(),
             1);
    QVERIFY(s.box(3)->text().isEmpty());
    QVERIFY(s.out->form()->isEnabled(QStringLiteral("add")));
}

// A text wider than its field on the form is printed smaller, and cut with
// "…" below the smallest readable size; it never reaches the next field.
// The clerk is told which fields were shortened.
void tst_ticket_print::longTextsStayInTheirFields_data() {
    QTest::addColumn<int>("box");   // txt(box)
    QTest::addColumn<int>("place"); // its place in printing order
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("smaller"); // drawn smaller than 12 points
    const QString forty =
        QStringLiteral("中国建筑第八工程局有限公司华东分公司第三项目部城东新区安置房一期工程项目经理部");
    QTest::newRow("40 characters of 施工单位 cut") << 8 << 8 << forty.left(40) << true << true;
    QTest::newRow("a little long, drawn smaller")
        << 8 << 8 << QStringLiteral("城建第三工程公司") << false << true;
    QTest::newRow("fits at 12 points") << 8 << 8 << QStringLiteral("城建三公司") << false << false;
    QTest::newRow("long in the wide 施工部位")
        << 10 << 10 << QStringLiteral("5号楼二层楼板及楼梯") << false << false;
    QTest::newRow("车号 of letters and digits")
        << 12 << 12 << QStringLiteral("湘A12345湘B67890挂车") << true << true;
}

void tst_ticket_print::longTextsStayInTheirFields() {
    QFETCH(int, box);
    QFETCH(int, place);
    QFETCH(QString, text);
    QFETCH(bool, cut);
    QFETCH(bool, smaller);
    PrintSession s;
    s.typeNewTicket();
    // The box already holds its T text from typeNewTicket, and typing would add to it.
    s.box(box)->clear();
    typeText(s.box(box), text);
    s.out->printTicket();
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    const QString caption = TicketPrint::PlaceCaption(place);
    // Told when something is cut; a text drawn smaller is still whole.
    if (cut) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, caption + QStringLiteral("内容太长，缩到最小字号仍超出送货单上的格子，"
                                                         "放不下的部分已以“…”截断。"));
        QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
        QCOMPARE(shown[0].title, QStringLiteral("打印送货单"));
    } else {
        QVERIFY(shown.isEmpty());
    }

    const QList<Word> words = wordsOf(s.pdf);
    // The text whole, or its start (of at least five characters) and "…".
    const auto found = std::find_if(words.begin(), words.end(), [&](const Word &w) {
        if (!cut)
            return w.text == text;
        // Chopping off the "…" leaves the printed part, which must be the beginning of the typed
        // text; six characters are five of the text plus the "…".
        return w.text.endsWith(QChar(0x2026)) && w.text.size() >= 6 && text.startsWith(w.text.chopped(1));
    });
    QVERIFY2(found != words.end(), qPrintable(QStringLiteral("%1 not printed").arg(text)));
    const QString want = found->text;
    // Within its field's box: from its place to just before the box's right line.
    const double x = places[place][1], y = 25 + places[place][0];
    const double right = x + TicketPrint::FieldWidth(place);
    QVERIFY2(qAbs(found->left - x) <= 0.3 && qAbs(found->top - y) <= 1.0,
             qPrintable(QStringLiteral("at %1, %2 mm").arg(found->left).arg(found->top)));
    QVERIFY2(
        found->right <= right + 0.3,
        qPrintable(
            QStringLiteral("%1 ends at %2 mm, its field at %3 mm").arg(want).arg(found->right).arg(right)));
    const double height = found->bottom - found->top;
    // A point is 1/72 inch, so 12 points are about 4.23 mm. A text drawn smaller must measure less
    // than 97 % of that, about 4.11 mm, and one at full size more than 90 %, about 3.81 mm.
    const double twelvePoints = 12 * 25.4 / 72;
    if (smaller) {
        QVERIFY2(height < twelvePoints * 0.97, qPrintable(QString::number(height)));
        // Shrinking has to stop at the printer's minimum size; the factor 0.9 leaves room for the
        // measured height of the word differing from the nominal font size.
        QVERIFY2(height >= TicketPrinter::MinimumPoints * 25.4 / 72 * 0.9,
                 qPrintable(QString::number(height)));
    } else {
        QVERIFY2(height > twelvePoints * 0.9, qPrintable(QString::number(height)));
    }
    // The next field of the row is where it belongs, and nothing else is printed over it.
    const int next = place + 1;
    // Places with the same dy form a row. Place 8 is checked against T9, and place 12 against T13,
    // while place 10 ends its row and has no neighbour. The test for 25 comes first and keeps the
    // index inside the table.
    if (next < 25 && places[next][0] == places[place][0]) {
        const QString nextText = QStringLiteral("T%1").arg(next);
        const auto other =
            std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == nextText; });
        QVERIFY(other != words.end());
        QVERIFY(found->right < other->left);
    }
}

// The test class is defined in this source file, so the moc output has to be included after it.
VORLANE_GUI_TEST_MAIN(tst_ticket_print)
#include "tst_ticket_print.moc"
