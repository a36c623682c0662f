#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "TicketFormSession.h"
#include "store/DataStore.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketPrinting.h"
#include "tickets/TicketSettings.h"

#include <QTest>

namespace {

// A ticket printer that keeps the pages it was given and answers as it is told.
struct PaperOnTheDesk : TicketPaper {
    struct Page {
        QString document;
        QList<TicketPrint::Placed> texts;
    };
    QList<Page> pages;
    Outcome answer{true, QStringLiteral("送货单打印机"), {}, {}, {}};

    Outcome print(const QString &document, const QList<TicketPrint::Placed> &texts) override {
        pages.append({document, texts});
        return answer;
    }
};

// The ticket window without its widgets, showing ticket 00000001 as stored.
struct ShownTicket : TicketFormSession {
    PaperOnTheDesk paper;
    ShownTicket() {
        storeTicket({.number = QStringLiteral("00000001"),
                     .date = QStringLiteral("20261215"),
                     .company = QStringLiteral("甲公司")});
        if (find(QStringLiteral("00000001")) != 1)
            qFatal("the stored ticket was not found");
    }
    // The print journal, a line a print: copy, version, user, printer.
    static QStringList journal() {
        QStringList lines;
        RowStream rows = testConn().stream(QStringLiteral(
            "select PrintNo, Version, PrintedBy, Printer, PrintedAt from TranPrint order by PrintNo"));
        while (rows.next())
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(rows.text(0), rows.text(1), rows.text(2), rows.text(3), rows.text(4));
        return lines;
    }
};

QStringList textsOf(const QList<TicketPrint::Placed> &placed) {
    QStringList texts;
    for (const TicketPrint::Placed &p : placed)
        texts << p.text;
    return texts;
}

} // namespace

class tst_ticket_printing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsAndJournalsEachCopy();
    void whatThePaperSays_data();
    void whatThePaperSays();
    void withoutTheJournalNothingIsPrinted();
    void aPrintTheJournalRefusesIsTold();
    void withoutTheOffsetsNothingIsPrinted();
    void previewShowsTheCopysMark();
    void historyIsOpenToTheSearchRight();
};

void tst_ticket_printing::printsAndJournalsEachCopy() {
    ShownTicket s;
    TicketSettings::SavePrintOffsets(testConn(), QStringLiteral("3"), QStringLiteral("-2"));
    // As 打印 reaches it: the shown ticket checked against the store, whose
    // version it then is.
    QCOMPARE(s.form.checkStored(), TicketForm::StoredCheck::Shown);
    TicketPrinting::PrintResult first = s.form.printShown(s.paper);
    QCOMPARE(first.outcome, TicketPrinting::Printed::Printed);
    QCOMPARE(first.copy, 1);
    QVERIFY(first.fallback.isEmpty() && first.shortened.isEmpty() && first.detail.isEmpty());
    QCOMPARE(s.paper.pages.size(), 1);
    QCOMPARE(s.paper.pages[0].document, QStringLiteral("送货单 00000001"));
    // The texts at the stored offsets, no mark on the first print.
    const TicketSettings::PrintOffsets offsets{3, -2};
    const QList<TicketPrint::Placed> expected = TicketPrint::Layout(s.form.ticket(), offsets);
    QCOMPARE(textsOf(s.paper.pages[0].texts), textsOf(expected));
    QCOMPARE(s.paper.pages[0].texts.size(), TicketPrint::PlaceCount);
    QCOMPARE(s.paper.pages[0].texts[0].text, QStringLiteral("甲公司"));
    QCOMPARE(s.paper.pages[0].texts[0].y, 3.0);
    QCOMPARE(s.paper.pages[0].texts[0].x, -2.0);

    // The copy carries its mark at the stored mark place, after the texts.
    TicketSettings::SaveMarkPlace(testConn(), QStringLiteral("90"), QStringLiteral("100"));
    Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(14, 5)));
    const TicketPrinting::PrintResult second = s.form.printShown(s.paper);
    QCOMPARE(second.outcome, TicketPrinting::Printed::Printed);
    QCOMPARE(second.copy, 2);
    const QList<TicketPrint::Placed> &page = s.paper.pages[1].texts;
    QCOMPARE(page.size(), TicketPrint::PlaceCount + 1);
    QCOMPARE(page.last().text, QStringLiteral("补打 第2次 2026-12-16 14:05"));
    QCOMPARE(page.last().y, 93.0);
    QCOMPARE(page.last().x, 98.0);
    QCOMPARE(ShownTicket::journal(),
             (QStringList{QStringLiteral("1 1 admin 送货单打印机 2026-12-15 09:30:05"),
                          QStringLiteral("2 1 admin 送货单打印机 2026-12-16 14:05:00")}));
}

void tst_ticket_printing::whatThePaperSays_data() {
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QStringList>("shortened");
    QTest::addColumn<int>("outcome"); // TicketPrinting::Printed
    QTest::addColumn<int>("journalled");

    const QString fellBack = QStringLiteral("没有找到送货单打印机“甲”，已改用默认打印机。");
    const QStringList cut{QStringLiteral("施工单位"), QStringLiteral("工地名称")};
    QTest::newRow("printed") << true << QString() << QStringList() << int(TicketPrinting::Printed::Printed)
                             << 1;
    QTest::newRow("on the default printer")
        << true << fellBack << QStringList() << int(TicketPrinting::Printed::Printed) << 1;
    QTest::newRow("fields cut") << true << QString() << cut << int(TicketPrinting::Printed::Shortened) << 1;
    QTest::newRow("the printer failed")
        << false << QString() << QStringList() << int(TicketPrinting::Printed::Failed) << 0;
    QTest::newRow("no printer at all, after the fallback")
        << false << fellBack << QStringList() << int(TicketPrinting::Printed::Failed) << 0;
}

void tst_ticket_printing::whatThePaperSays() {
    QFETCH(bool, printed);
    QFETCH(QString, fallback);
    QFETCH(QStringList, shortened);
    QFETCH(int, outcome);
    QFETCH(int, journalled);
    ShownTicket s;
    s.paper.answer.printed = printed;
    s.paper.answer.fallback = fallback;
    s.paper.answer.shortened = shortened;
    s.paper.answer.failure = printed ? QString() : QStringLiteral("打印机报告了错误");
    const TicketPrinting::PrintResult result = s.form.printShown(s.paper);
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(result.fallback, fallback);
    QCOMPARE(result.shortened, printed ? shortened : QStringList());
    QCOMPARE(result.detail, s.paper.answer.failure);
    QCOMPARE(ShownTicket::journal().size(), journalled);
}

// Which copy a print is decides its mark: with the journal unreadable, a
// copy could pass for the first print, so nothing goes to the printer.
void tst_ticket_printing::withoutTheJournalNothingIsPrinted() {
    ShownTicket s;
    testConn().execute(QStringLiteral("drop table TranPrint"));
    const TicketPrinting::PrintResult result = s.form.printShown(s.paper);
    QCOMPARE(result.outcome, TicketPrinting::Printed::Refused);
    QVERIFY(!result.detail.isEmpty());
    QVERIFY(s.paper.pages.isEmpty());
}

void tst_ticket_printing::aPrintTheJournalRefusesIsTold() {
    ShownTicket s;
    TestStore::failInserts(testConn(), QStringLiteral("TranPrint"), QStringLiteral("磁盘已满"));
    s.paper.answer.shortened = {QStringLiteral("施工单位")};
    const TicketPrinting::PrintResult result = s.form.printShown(s.paper);
    TestStore::stopFailing(testConn(), QStringLiteral("TranPrint"));
    QCOMPARE(result.outcome, TicketPrinting::Printed::NotRecorded);
    QVERIFY2(result.detail.contains(QStringLiteral("磁盘已满")), qPrintable(result.detail));
    QCOMPARE(result.shortened, QStringList{QStringLiteral("施工单位")}); // told too
    QCOMPARE(s.paper.pages.size(), 1);
    QVERIFY(ShownTicket::journal().isEmpty());
}

void tst_ticket_printing::withoutTheOffsetsNothingIsPrinted() {
    ShownTicket s;
    testConn().execute(QStringLiteral("drop table ComSet"));
    const TicketPrinting::PrintResult result = s.form.printShown(s.paper);
    QCOMPARE(result.outcome, TicketPrinting::Printed::SettingsUnreadable);
    QVERIFY(!result.detail.isEmpty());
    QVERIFY(s.paper.pages.isEmpty());
    QVERIFY(ShownTicket::journal().isEmpty());

    const TicketPrinting::PreviewResult preview = s.form.previewShown();
    QCOMPARE(preview.outcome, TicketPrinting::Previewed::SettingsUnreadable);
    QCOMPARE(preview.detail, result.detail);
}

void tst_ticket_printing::previewShowsTheCopysMark() {
    ShownTicket s;
    TicketSettings::SavePrintOffsets(testConn(), QStringLiteral("4"), QStringLiteral("1"));
    TicketPrinting::PreviewResult preview = s.form.previewShown();
    QCOMPARE(preview.outcome, TicketPrinting::Previewed::Ready);
    QCOMPARE(preview.offsets.vertical, 4.0f);
    QCOMPARE(preview.offsets.horizontal, 1.0f);
    QVERIFY(preview.mark.isEmpty()); // the first print carries none

    QCOMPARE(s.form.printShown(s.paper).outcome, TicketPrinting::Printed::Printed);
    TicketSettings::SaveMarkPlace(testConn(), QStringLiteral("70"), QStringLiteral("20"));
    preview = s.form.previewShown();
    QCOMPARE(preview.outcome, TicketPrinting::Previewed::Ready);
    QCOMPARE(preview.mark, QStringLiteral("补打 第2次 2026-12-15 09:30"));
    QCOMPARE(preview.markPlace.down, 70.0f);
    QCOMPARE(preview.markPlace.across, 20.0f);

    // Without the journal the texts still show, the mark not.
    testConn().execute(QStringLiteral("drop table TranPrint"));
    preview = s.form.previewShown();
    QCOMPARE(preview.outcome, TicketPrinting::Previewed::MarkUnknown);
    QVERIFY(preview.mark.isEmpty());
    QVERIFY(!preview.detail.isEmpty());
    QCOMPARE(preview.offsets.vertical, 4.0f);
}

void tst_ticket_printing::historyIsOpenToTheSearchRight() {
    ShownTicket s;
    QCOMPARE(s.form.checkHistoryAccess(), TicketForm::HistoryAccess::Open);
    testConn().execute(QStringLiteral("update UserAcc set FunSrch = ? where UserId = ? and FunName = ?"),
                       {QStringLiteral("0"), QStringLiteral("admin"), QStringLiteral("打印送货")});
    QCOMPARE(s.form.checkHistoryAccess(), TicketForm::HistoryAccess::NotAllowed);
    testConn().execute(QStringLiteral("drop table UserAcc"));
    QCOMPARE(s.form.checkHistoryAccess(), TicketForm::HistoryAccess::Failed);
    QVERIFY(!s.form.lastFailure().isEmpty());
}

QTEST_GUILESS_MAIN(tst_ticket_printing)
#include "tst_ticket_printing.moc"
