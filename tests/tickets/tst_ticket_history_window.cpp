#include "GuiTest.h"
#include "MessagePicture.h"
#include "PdfText.h"
#include "PrintingTicketWindow.h"
#include "StoredTickets.h"
#include "reports/ReportForm.h"
#include "reports/gui/ReportWindow.h"
#include "store/DataStore.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketSettings.h"
#include "tickets/gui/TicketHistoryWindow.h"
#include "tickets/gui/TicketPreview.h"
#include "tickets/gui/TicketPreviewWindow.h"
#include "widgets/FlexGrid.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

namespace {

using Word = PdfText::Word;

// The words of the printed page that start the reprint mark: "补打", "第2次".
QList<Word> markWords(const QString &pdf) {
    QList<Word> found;
    for (const Word &w : PdfText::words(pdf)) {
        if (w.text == QStringLiteral("补打") || w.text.startsWith(QStringLiteral("第")))
            found << w;
    }
    return found;
}

QString wordsText(const QString &pdf) {
    QStringList texts;
    for (const Word &w : PdfText::words(pdf))
        texts << w.text;
    return texts.join(QLatin1Char(' '));
}

QList<TicketHistory::Print> journal(const QString &number) {
    return TicketHistory(testConn()).prints(number);
}

// A stored ticket shown in the window (saved there, its print question
// answered as given), as a clerk finds it again.
struct Session : PrintingTicketWindow {
    explicit Session(const QSize &size = QSize()) : PrintingTicketWindow(true, size) {}
    void saveNewTicket(MsgBox::Answer printIt) {
        typeNewTicket();
        MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
        MsgBox::Test::queueAnswer(printIt);
        click(QStringLiteral("save"));
        MsgBox::Test::takeShown();
    }
    void showStored(const QString &number) {
        TicketForm *form = out->form();
        form->toBrowsing();
        form->setCursor(form->store().search(TicketStore::numberColumn(), number, number));
        form->showFirst();
    }
};

// Another PC on the same store (a connection of its own), logged in as op2,
// which corrects tickets through the ticket window's logic.
struct OtherPc {
    Connection conn{QStringLiteral("another PC")};
    UserSession user;
    std::unique_ptr<TicketForm> form;
    explicit OtherPc(TestHome &home) {
        home.connect(conn);
        user.userId = QStringLiteral("op2");
        form = std::make_unique<TicketForm>(conn, user);
        form->load();
    }
    // 查询, 更新, 立方米 typed, 存档, at that time of 2026-12-15.
    void correctVolume(const QString &number, const QString &volume, const QTime &at) {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), at));
        form->clickToolbar(QStringLiteral("srch"));
        form->showSearchResult(form->store().search(TicketStore::numberColumn(), number, number));
        form->clickToolbar(QStringLiteral("edit"));
        form->setText(7, volume);
        form->clickToolbar(QStringLiteral("save"));
        QVERIFY(!form->editing());
    }
};

// The words printed on the page, one by one.
QStringList printedWords(const QString &pdf) {
    QStringList texts;
    for (const Word &w : PdfText::words(pdf))
        texts << w.text;
    return texts;
}

// The versions put on paper, by the print journal, first print first.
QList<int> printedVersions(const QString &number) {
    QList<int> found;
    for (RecordSet rs = testConn().open(
             QStringLiteral("select Version from TranPrint where SBNO = ? order by PrintNo"), {number});
         !rs.eof(); rs.moveNext())
        found << rs.value(QStringLiteral("Version")).toInt();
    return found;
}

} // namespace

class tst_ticket_history_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed to read the printed pages back");
    }
    void printsCountedAndReprintsMarked();
    void markPlaceSetInTheDialog();
    void acceptedPlacesPrintEverythingWhole();
    void historyWindowListsVersionsAndPrints();
    void historyListsWhatEachCodeHeld();
    void historyNeedsTheSearchRight();
    void printOfATicketCorrectedElsewhere();
    void correctionRefusedInTheWindow();
};

void tst_ticket_history_window::printsCountedAndReprintsMarked() {
    Session s;
    const QString number = QStringLiteral("00000001");
    // The print after 存档's question: the first print, with no mark.
    s.saveNewTicket(MsgBox::Answer::Yes);
    QCOMPARE(journal(number).size(), 1);
    QVERIFY(wordsText(s.pdf).contains(QStringLiteral("T1")));
    QVERIFY2(markWords(s.pdf).isEmpty(), qPrintable(wordsText(s.pdf)));

    // 打印 on the ticket found again: the first copy, marked at the default
    // place (92 mm below and 118 mm right of the first place, 25 mm down).
    s.showStored(number);
    Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(14, 5)));
    QFile::remove(s.pdf);
    s.click(QStringLiteral("print"));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    QVERIFY2(wordsText(s.pdf).contains(QStringLiteral("补打 第2次 2026-12-16 14:05")),
             qPrintable(wordsText(s.pdf)));
    const QList<Word> mark = markWords(s.pdf);
    QCOMPARE(mark.size(), 2);
    QVERIFY2(qAbs(mark[0].left - 118) <= 0.3 && qAbs(mark[0].top - 117) <= 0.3,
             qPrintable(QStringLiteral("%1 %2").arg(mark[0].left).arg(mark[0].top)));
    QCOMPARE(journal(number).size(), 2);

    // A print the printer refuses is not counted, and the next one is still the second copy's successor.
    QFile::remove(s.pdf);
    PrinterSeam::Test::failWith(QStringLiteral("没有找到默认打印机，请先安装并设置默认打印机。"));
    s.click(QStringLiteral("print"));
    const QList<MsgBox::Shown> refused = MsgBox::Test::takeShown();
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused[0].text.startsWith(QStringLiteral("送货单没有打印：")));
    QCOMPARE(journal(number).size(), 2);
    // A preview closed without printing is not counted either; it shows the mark the next copy carries.
    ON_DIALOG(
        QStringLiteral("frmPreview"), [&] { s.click(TicketForm::previewKey()); },
        [&](QWidget *dialog) {
            auto *preview = static_cast<TicketPreviewWindow *>(dialog)->preview();
            QCOMPARE(preview->reprintMark(), QStringLiteral("补打 第3次 2026-12-16 14:05"));
            QVERIFY(child<QLabel>(dialog, QStringLiteral("lblInfo"))
                        ->text()
                        .contains(QStringLiteral("补打 第3次")));
            // The picture: the same page with the offsets that fit the form to
            // this test printer, which draws from the paper's very corner.
            TicketPreview page;
            page.setPaper(preview->paper());
            page.setTexts(preview->texts());
            page.setOffsets({29, 4});
            page.setReprintMark(preview->reprintMark(), TicketSettings::MarkPlace());
            page.renderAt(150).save(QDir::current().filePath(QStringLiteral("ticket-reprint-mark.png")));
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("cmdClose")), Qt::LeftButton);
        });
    QCOMPARE(journal(number).size(), 2);
    QVERIFY(!QFileInfo::exists(s.pdf));
    // Printed from the preview: the third print.
    ON_DIALOG(
        QStringLiteral("frmPreview"), [&] { s.click(TicketForm::previewKey()); },
        [&](QWidget *dialog) {
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        });
    QVERIFY(wordsText(s.pdf).contains(QStringLiteral("补打 第3次 2026-12-16 14:05")));

    const QList<TicketHistory::Print> prints = journal(number);
    QCOMPARE(prints.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(prints[i].copy, i + 1);
        QCOMPARE(prints[i].printedBy, QStringLiteral("admin"));
        QVERIFY(!prints[i].printer.isEmpty());
    }
    QCOMPARE(prints[0].printedAt, QStringLiteral("2026-12-15 09:30:00"));
    QCOMPARE(prints[2].printedAt, QStringLiteral("2026-12-16 14:05:00"));

    // 存档's question answered 否: nothing is printed or counted.
    s.click(QStringLiteral("giveup"));
    s.saveNewTicket(MsgBox::Answer::No);
    QCOMPARE(journal(QStringLiteral("00000002")).size(), 0);
}

// The plant moves the mark; the print and the calibration page put it there.
void tst_ticket_history_window::markPlaceSetInTheDialog() {
    Session s;
    s.saveNewTicket(MsgBox::Answer::Yes);
    s.showStored(QStringLiteral("00000001"));
    const auto typeMark = [](QWidget *dialog, const QString &down, const QString &across) {
        for (int i = 0; i < 2; ++i) {
            auto *box = child<QLineEdit>(dialog, QStringLiteral("txtMark(%1)").arg(i));
            box->selectAll();
            typeText(box, i == 0 ? down : across);
        }
    };
    // A place off the paper is refused and nothing is stored.
    ON_DIALOG(
        QStringLiteral("frmPrintSet"),
        [&] { QTest::mouseClick(child<QPushButton>(s.out, QStringLiteral("Command1")), Qt::LeftButton); },
        [&](QWidget *dialog) {
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txtMark(0)"))->text(), QStringLiteral("92"));
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txtMark(1)"))->text(), QStringLiteral("118"));
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txtMark(0)"))->accessibleName(),
                     QStringLiteral("补打垂直"));
            typeMark(dialog, QStringLiteral("900"), QStringLiteral("10"));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
            const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.startsWith(QStringLiteral("补打垂直超出纸张范围")),
                     qPrintable(shown[0].text));
            typeMark(dialog, QStringLiteral("abc"), QStringLiteral("10"));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
            QCOMPARE(MsgBox::Test::takeShown().value(0).text,
                     QStringLiteral("补打垂直只能填写数字（毫米），如 92 或 12.5。"));
            QVERIFY(dialog->isVisible());
            typeMark(dialog, QStringLiteral("-18"), QStringLiteral("130"));
            // The preview beside shows where a copy's mark falls.
            const QList<TicketPrint::Placed> placed =
                child<TicketPreview>(dialog, QStringLiteral("picPreview"))->placedTexts();
            QCOMPARE(placed.last().y, 25.0 - 18);
            QCOMPARE(placed.last().x, 130.0);
            // The calibration page marks the place.
            QFile::remove(s.pdf);
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cmdCalibrate")), Qt::LeftButton);
            QVERIFY(MsgBox::Test::takeShown().isEmpty());
            bool marked = false;
            for (const Word &w : PdfText::words(s.pdf))
                marked |=
                    w.text == QStringLiteral("补打") && qAbs(w.left - 130) <= 0.3 && qAbs(w.top - 7) <= 0.3;
            QVERIFY2(marked, qPrintable(wordsText(s.pdf)));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
            QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("保存成功"));
        });
    QFile::remove(s.pdf);
    s.click(QStringLiteral("print"));
    const QList<Word> mark = markWords(s.pdf);
    QCOMPARE(mark.size(), 2);
    QVERIFY2(qAbs(mark[0].left - 130) <= 0.3 && qAbs(mark[0].top - 7) <= 0.3,
             qPrintable(QStringLiteral("%1 %2").arg(mark[0].left).arg(mark[0].top)));
}

// The largest and the smallest offsets the dialog accepts, as its own
// messages name them, with the reprint mark where it is: a copy printed with
// them carries every text and its mark whole on the sheet, however long the
// texts (each is fitted to its field).
void tst_ticket_history_window::acceptedPlacesPrintEverythingWhole() {
    Session s;
    s.typeNewTicket();
    const QString longText(40, QChar(u'砼'));
    for (const int box : {1, 7, 10, 16, 20, 24}) { // the field of each row that reaches farthest right
        s.box(box)->selectAll();
        typeText(s.box(box), longText);
    }
    MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    s.click(QStringLiteral("save"));
    MsgBox::Test::takeShown();
    s.showStored(QStringLiteral("00000001"));
    s.click(QStringLiteral("print")); // the first print: no mark
    MsgBox::Test::takeShown();        // the texts cut to their fields
    static const QRegularExpression range(QStringLiteral("请填写 (-?[0-9.]+) 到 (-?[0-9.]+) 之间"));
    for (const bool highest : {true, false}) {
        ON_DIALOG(
            QStringLiteral("frmPrintSet"),
            [&] { QTest::mouseClick(child<QPushButton>(s.out, QStringLiteral("Command1")), Qt::LeftButton); },
            [&](QWidget *dialog) {
                for (int i = 0; i < 2; ++i) {
                    auto *box = child<QLineEdit>(dialog, QStringLiteral("txt(%1)").arg(i));
                    box->selectAll();
                    typeText(box, highest ? QStringLiteral("9999") : QStringLiteral("-9999"));
                    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
                    const MsgBox::Shown refused = MsgBox::Test::takeShown().value(0);
                    const QRegularExpressionMatch m = range.match(refused.text);
                    QVERIFY2(m.hasMatch(), qPrintable(refused.text));
                    box->selectAll();
                    typeText(box, m.captured(highest ? 2 : 1));
                }
                QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
                QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("保存成功"));
            });
        QFile::remove(s.pdf);
        s.click(QStringLiteral("print"));
        const QList<MsgBox::Shown> told = MsgBox::Test::takeShown();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].text.endsWith(QStringLiteral("放不下的部分已以“…”截断。")),
                 qPrintable(told[0].text));
        const QList<Word> words = PdfText::words(s.pdf);
        const QString offsets = TicketSettings::PrintOffsetTexts(testConn()).vertical + QLatin1Char('/') +
                                TicketSettings::PrintOffsetTexts(testConn()).horizontal;
        QVERIFY2(markWords(s.pdf).size() == 2, qPrintable(offsets + QLatin1Char(' ') + wordsText(s.pdf)));
        QVERIFY2(std::any_of(words.begin(), words.end(),
                             [](const Word &w) { return w.text == QStringLiteral("20261215"); }),
                 qPrintable(offsets + QLatin1Char(' ') + wordsText(s.pdf)));
        int cut = 0;
        for (const Word &w : words) {
            QVERIFY2(w.left >= -0.3 && w.top >= -0.3 && w.right <= 210.3 && w.bottom <= 297.3,
                     qPrintable(QStringLiteral("%1 at %2, %3 to %4, %5 mm (offsets %6)")
                                    .arg(w.text)
                                    .arg(w.left)
                                    .arg(w.top)
                                    .arg(w.right)
                                    .arg(w.bottom)
                                    .arg(offsets)));
            cut += w.text.startsWith(QChar(u'砼')) ? 1 : 0;
        }
        QCOMPARE(cut, 6);
    }
}

void tst_ticket_history_window::historyWindowListsVersionsAndPrints() {
    Session s;
    QVERIFY(!s.action(TicketForm::historyKey())->isEnabled()); // no ticket shown
    s.saveNewTicket(MsgBox::Answer::Yes);
    s.showStored(QStringLiteral("00000001"));
    s.click(QStringLiteral("print"));
    // Two corrections, an hour apart.
    for (int i = 0; i < 2; ++i) {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10 + i, 0)));
        s.click(QStringLiteral("edit"));
        QVERIFY(!s.action(TicketForm::historyKey())->isEnabled()); // while the ticket is changed
        s.box(12)->selectAll();
        typeText(s.box(12), QStringLiteral("浙A0000%1").arg(i + 1));
        MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
        s.click(QStringLiteral("save"));
        QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("送货单 00000001 更新成功!"));
    }
    QVERIFY(s.action(TicketForm::historyKey())->isEnabled());
    QCOMPARE(s.action(TicketForm::historyKey())->text(), QStringLiteral("历史"));
    ON_DIALOG(
        QStringLiteral("frmHist"), [&] { s.click(TicketForm::historyKey()); },
        [&](QWidget *dialog) {
            auto *window = static_cast<TicketHistoryWindow *>(dialog);
            QCOMPARE(window->windowTitle(), QStringLiteral("送货单历史 00000001"));
            FlexGrid *versions = window->versionsGrid();
            QCOMPARE(versions->rows(), 1 + 3);
            const auto row = [](FlexGrid *g, int r) {
                QStringList cells;
                for (int c = 0; c < g->cols(); ++c)
                    cells << g->textMatrix(r, c);
                return cells;
            };
            // Newest first.
            QCOMPARE(row(versions, 1),
                     (QStringList{QStringLiteral("修改"), QStringLiteral("2026-12-15 11:00:00"),
                                  QStringLiteral("admin"), QStringLiteral("车号"), QStringLiteral("浙A00001"),
                                  QStringLiteral("浙A00002")}));
            QCOMPARE(row(versions, 2),
                     (QStringList{QStringLiteral("修改"), QStringLiteral("2026-12-15 10:00:00"),
                                  QStringLiteral("admin"), QStringLiteral("车号"), QStringLiteral("T12"),
                                  QStringLiteral("浙A00001")}));
            QCOMPARE(row(versions, 3).mid(0, 3),
                     (QStringList{QStringLiteral("新增"), QStringLiteral("2026-12-15 09:30:00"),
                                  QStringLiteral("admin")}));
            FlexGrid *prints = window->printsGrid();
            QCOMPARE(prints->rows(), 1 + 2);
            QCOMPARE(prints->textMatrix(1, 3), QStringLiteral("第2次"));
            QCOMPARE(prints->textMatrix(2, 3), QStringLiteral("第1次"));
            QCOMPARE(prints->textMatrix(2, 1), QStringLiteral("admin"));
            // Both put the ticket as first saved on paper.
            QCOMPARE(prints->textMatrix(1, 4), QStringLiteral("首次保存的内容（2026-12-15 09:30:00 admin）"));
            QVERIFY(!prints->textMatrix(2, 2).isEmpty());
            QCOMPARE(child<QLabel>(dialog, QStringLiteral("lblTicket"))->text(),
                     QStringLiteral("送货单 00000001：修改 2 次，打印 2 次"));
            dialog->grab().save(QDir::current().filePath(QStringLiteral("ticket-history.png")));
            // 打印: through the report viewer.
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cmdPrint")), Qt::LeftButton);
        });
    auto *viewer = qobject_cast<ReportWindow *>(findTopLevel(QStringLiteral("frmPrint")));
    QVERIFY(viewer);
    QCOMPARE(viewer->form()->reportId(), QStringLiteral("TicketHist"));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("送货单历史"));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    // The report's rows: the three versions' lines, then the two prints.
    const RecordSet rows = testReports().open(QStringLiteral("select * from TicketHist"));
    QCOMPARE(rows.recordCount(), 5);
    QCOMPARE(rows.value(QStringLiteral("Ticket")).toString(), QStringLiteral("00000001"));
    viewer->close();
}

// Each print with what its code held: the signed text, or that it had none
// (printed before the code was switched on, or without it when its key could
// not be used here, which the clerk is told).
void tst_ticket_history_window::historyListsWhatEachCodeHeld() {
    Session s;
    s.saveNewTicket(MsgBox::Answer::No);
    s.showStored(QStringLiteral("00000001"));
    s.click(QStringLiteral("print"));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    TicketSettings::SaveCodePlace(testConn(),
                                  {true, QStringLiteral("96"), QStringLiteral("150"), QStringLiteral("30")});
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 40)));
    s.click(QStringLiteral("print"));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    const QString code = testConn()
                             .open(QStringLiteral("select Code from TranPrint where PrintNo = 2"))
                             .value(QStringLiteral("Code"))
                             .toString();
    QVERIFY(code.startsWith(QStringLiteral("V1~")));
    // The key's secret no longer opens on this PC: the ticket prints, without its code.
    testConn().execute(QStringLiteral("update PlantKey set Secret = ?"), {QStringLiteral("enc1:AAAA")});
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 50)));
    s.click(QStringLiteral("print"));
    const QList<MsgBox::Shown> told = MsgBox::Test::takeShown();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].text.startsWith(
                 QStringLiteral("送货单已打印，但没有印二维码：本厂的签名密钥在这台电脑上无法使用。"
                                "请管理员用“vorlane --new-plant-key”生成新的密钥。")),
             qPrintable(told[0].text));
    QVERIFY(printedWords(s.pdf).contains(QStringLiteral("第3次")));
    saveWithMessage(s.main, told[0], QStringLiteral("ticket-printed-without-code.png"));
    ON_DIALOG(
        QStringLiteral("frmHist"), [&] { s.click(TicketForm::historyKey()); },
        [&](QWidget *dialog) {
            FlexGrid *prints = static_cast<TicketHistoryWindow *>(dialog)->printsGrid();
            QCOMPARE(prints->rows(), 1 + 3);
            QCOMPARE(prints->textMatrix(0, 5), QStringLiteral("二维码内容"));
            QCOMPARE(prints->textMatrix(1, 5), QStringLiteral("（无二维码）"));
            QCOMPARE(prints->textMatrix(2, 3), QStringLiteral("第2次"));
            QCOMPARE(prints->textMatrix(2, 5), code);
            QCOMPARE(prints->textMatrix(3, 5), QStringLiteral("（无二维码）"));
            dialog->resize(1180, 420); // wide enough for the code's column
            dialog->grab().save(QDir::current().filePath(QStringLiteral("ticket-history-codes.png")));
        });
}

void tst_ticket_history_window::historyNeedsTheSearchRight() {
    Session s;
    s.saveNewTicket(MsgBox::Answer::No);
    s.showStored(QStringLiteral("00000001"));
    testConn().execute(
        QStringLiteral("update UserAcc set FunSrch = '0' where UserId = 'admin' and FunName = ?"),
        {QStringLiteral("打印送货")});
    s.click(TicketForm::historyKey());
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("您没有送货单的查询权限，不能查看送货单的历史。"));
    QVERIFY(!findTopLevel(QStringLiteral("frmHist")));
}

// This PC shows ticket 1 while another corrects it: 打印, 预览 and the
// preview's 打印 put the stored ticket on paper, never what the window
// showed; the window shows the stored ticket first, and 打印 asks.
void tst_ticket_history_window::printOfATicketCorrectedElsewhere() {
    Session s(QSize(1100, 800)); // the size of the manual's pictures
    const QString number = QStringLiteral("00000001");
    s.saveNewTicket(MsgBox::Answer::No); // 立方米 "T7"
    s.showStored(number);
    OtherPc other(s.home);
    other.correctVolume(number, QStringLiteral("10"), QTime(10, 15));
    QCOMPARE(s.box(7)->text(), QStringLiteral("T7"));
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));

    // 打印 answered 否: nothing printed; the window shows the stored ticket.
    QFile::remove(s.pdf);
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    s.click(QStringLiteral("print"));
    QVERIFY2(!QFileInfo::exists(s.pdf), qPrintable(printedWords(s.pdf).join(QLatin1Char(' '))));
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Question);
    QCOMPARE(shown[0].text,
             QStringLiteral("送货单 00000001 在本窗口显示之后已被 op2 于 2026-12-15 10:15:00 修改，"
                            "窗口中显示的不是数据库中的内容。窗口现在显示数据库中的送货单。\n"
                            "是否打印数据库中的送货单？"));
    QCOMPARE(s.box(7)->text(), QStringLiteral("10"));
    saveWithMessage(s.main, shown[0], QStringLiteral("ticket-print-corrected-elsewhere.png"));
    QCOMPARE(journal(number).size(), 0);
    // Shown as stored, it prints without a question, journalled as version 2.
    s.click(QStringLiteral("print"));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    QVERIFY(printedWords(s.pdf).contains(QStringLiteral("10")));
    QCOMPARE(printedVersions(number), QList<int>{2});

    // Corrected again, 打印 answered 是: the new state is printed.
    other.correctVolume(number, QStringLiteral("12"), QTime(10, 40));
    QFile::remove(s.pdf);
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.click(QStringLiteral("print"));
    QCOMPARE(MsgBox::Test::takeShown().size(), 1);
    QVERIFY(printedWords(s.pdf).contains(QStringLiteral("12")));
    QVERIFY(!printedWords(s.pdf).contains(QStringLiteral("10")));
    QCOMPARE(printedVersions(number), (QList<int>{2, 3}));

    // 预览: the window shows the stored ticket, says so, and previews it.
    other.correctVolume(number, QStringLiteral("14"), QTime(10, 50));
    ON_DIALOG(
        QStringLiteral("frmPreview"), [&] { s.click(TicketForm::previewKey()); },
        [&](QWidget *dialog) {
            const QList<MsgBox::Shown> said = MsgBox::Test::takeShown();
            QCOMPARE(said.size(), 1);
            QCOMPARE(said[0].icon, MsgBox::Icon::Information);
            QCOMPARE(said[0].text,
                     QStringLiteral(
                         "送货单 00000001 在本窗口显示之后已被 op2 于 2026-12-15 10:50:00 修改，"
                         "窗口中显示的不是数据库中的内容。窗口现在显示数据库中的送货单，预览的也是它。"));
            QCOMPARE(static_cast<TicketPreviewWindow *>(dialog)->preview()->texts().value(7),
                     QStringLiteral("14"));
            QCOMPARE(s.box(7)->text(), QStringLiteral("14"));
            // Corrected once more while the preview is open: its 打印 asks too.
            other.correctVolume(number, QStringLiteral("16"), QTime(11, 0));
            QFile::remove(s.pdf);
            MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        });
    QCOMPARE(MsgBox::Test::takeShown().size(), 1);
    QVERIFY(printedWords(s.pdf).contains(QStringLiteral("16")));
    QCOMPARE(s.box(7)->text(), QStringLiteral("16"));
    QCOMPARE(printedVersions(number), (QList<int>{2, 3, 5}));

    // Deleted by another program: nothing is printed or previewed.
    testConn().execute(QStringLiteral("delete from TranSub where SBNO = ?"), {number});
    testConn().execute(QStringLiteral("delete from TranMain where SBNO = ?"), {number});
    QFile::remove(s.pdf);
    s.click(QStringLiteral("print"));
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text,
             QStringLiteral("送货单 00000001 已不在数据库中，可能已被其他程序删除，没有打印。"));
    s.click(TicketForm::previewKey());
    QCOMPARE(MsgBox::Test::takeShown().value(0).text,
             QStringLiteral("送货单 00000001 已不在数据库中，可能已被其他程序删除，不能预览。"));
    QVERIFY(!findTopLevel(QStringLiteral("frmPreview")));
    QVERIFY(!QFileInfo::exists(s.pdf));
}

// A correction typed over a ticket another PC corrected meanwhile, in the
// window: 存档 writes nothing and says who and when; 否 keeps the typed text,
// 是 shows the stored ticket, whose 历史 lists the other's correction.
void tst_ticket_history_window::correctionRefusedInTheWindow() {
    Session s(QSize(1100, 800)); // the size of the manual's pictures
    const QString number = QStringLiteral("00000001");
    s.saveNewTicket(MsgBox::Answer::No);
    s.showStored(number);
    s.click(QStringLiteral("edit"));
    s.box(12)->selectAll();
    typeText(s.box(12), QStringLiteral("浙A20002"));
    OtherPc other(s.home);
    other.correctVolume(number, QStringLiteral("10"), QTime(10, 15));
    const QString before = dumpTickets();

    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 20)));
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    s.click(QStringLiteral("save"));
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Question);
    QVERIFY2(shown[0].text.startsWith(
                 QStringLiteral("送货单 00000001 在本窗口显示之后已被 op2 于 2026-12-15 10:15:00 "
                                "修改，您的修改没有保存")),
             qPrintable(shown[0].text));
    QCOMPARE(dumpTickets(), before);
    QVERIFY(s.out->form()->editing());
    QCOMPARE(s.box(12)->text(), QStringLiteral("浙A20002"));
    QVERIFY(!s.box(12)->isReadOnly());
    saveWithMessage(s.main, shown[0], QStringLiteral("ticket-correction-refused.png"));

    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    s.click(QStringLiteral("save"));
    QCOMPARE(MsgBox::Test::takeShown().size(), 1);
    QVERIFY(!s.out->form()->editing());
    QCOMPARE(s.box(7)->text(), QStringLiteral("10"));
    QCOMPARE(s.box(12)->text(), QStringLiteral("T12"));
    QCOMPARE(dumpTickets(), before);
    ON_DIALOG(
        QStringLiteral("frmHist"), [&] { s.click(TicketForm::historyKey()); },
        [&](QWidget *dialog) {
            FlexGrid *versions = static_cast<TicketHistoryWindow *>(dialog)->versionsGrid();
            QCOMPARE(versions->rows(), 1 + 2);
            QCOMPARE(versions->textMatrix(1, 2), QStringLiteral("op2"));
            QCOMPARE(versions->textMatrix(1, 4), QStringLiteral("T7"));
            QCOMPARE(versions->textMatrix(1, 5), QStringLiteral("10"));
            QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cmdClose")), Qt::LeftButton);
        });
    // Corrected again over what is stored now, the correction is written.
    s.click(QStringLiteral("edit"));
    s.box(12)->selectAll();
    typeText(s.box(12), QStringLiteral("浙A20002"));
    MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
    s.click(QStringLiteral("save"));
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("送货单 00000001 更新成功!"));
    QStringList problems;
    const Ticket stored = TicketStore(testConn()).read(number, &problems);
    QCOMPARE(stored.volume, QStringLiteral("10"));
    QCOMPARE(stored.truck, QStringLiteral("浙A20002"));
}

VORLANE_GUI_TEST_MAIN(tst_ticket_history_window)
#include "tst_ticket_history_window.moc"
