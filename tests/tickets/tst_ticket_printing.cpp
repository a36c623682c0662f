#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "TicketFormSession.h"
#include "foundation/AppHome.h"
#include "signing/PlantKeys.h"
#include "store/DataStore.h"
#include "tickets/TicketCodeText.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketPrinting.h"
#include "tickets/TicketSettings.h"

#include <QTest>

namespace {

// A ticket printer that keeps the pages it was given and answers as it is
// told; it cuts the texts of the places in `cut` to "…" after their first
// character.
struct PaperOnTheDesk : TicketPaper {
    struct Page {
        QString document;
        QList<TicketPrint::Placed> texts;
        std::optional<Code> code;
    };
    QList<Page> pages;
    Outcome answer{true, QStringLiteral("送货单打印机"), {}, {}, {}};
    QList<int> cut;

    QStringList asPrinted(const QList<TicketPrint::Placed> &texts) const override {
        QStringList printed;
        for (int i = 0; i < texts.size(); ++i)
            printed << (cut.contains(i) ? texts[i].text.left(1) + QChar(0x2026) : texts[i].text);
        return printed;
    }
    Outcome print(const QString &document, const QList<TicketPrint::Placed> &texts,
                  const std::optional<Code> &code) override {
        pages.append({document, texts, code});
        return answer;
    }
};

// The plant's keys as the print step signs with them.
PlantKeys plantKeys() {
    return PlantKeys(testConn(),
                     KeyWrap::ForStore(testConn(), AppHome::filePath(QStringLiteral("login.ini"))));
}

// The codes journalled, a line a print.
QStringList journalledCodes() {
    QStringList codes;
    RowStream rows = testConn().stream(QStringLiteral("select Code from TranPrint order by PrintNo"));
    while (rows.next())
        codes << rows.text(0);
    return codes;
}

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
    // 打印 as the window reaches it: the shown ticket checked against the
    // store, whose version it then is, and printed.
    TicketPrinting::PrintResult print() {
        if (form.checkStored() != TicketForm::StoredCheck::Shown)
            qFatal("the shown ticket is not the stored one");
        return form.printShown(paper);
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
    void aPrintTheJournalRefusesIsNotPrinted();
    void codeSignsTheTicketAsPrinted();
    void codeOfAnOrdersTicket();
    void copyAnotherPcTookIsNotSigned();
    void withoutItsCodeTheTicketStillPrints();
    void codeIsOffUntilSet();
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

// The print is journalled before the page goes out: a journal that does not
// take it leaves the ticket unprinted, as an unreadable one does.
void tst_ticket_printing::aPrintTheJournalRefusesIsNotPrinted() {
    ShownTicket s;
    TestStore::failInserts(testConn(), QStringLiteral("TranPrint"), QStringLiteral("磁盘已满"));
    const TicketPrinting::PrintResult result = s.form.printShown(s.paper);
    TestStore::stopFailing(testConn(), QStringLiteral("TranPrint"));
    QCOMPARE(result.outcome, TicketPrinting::Printed::Refused);
    QVERIFY2(result.detail.contains(QStringLiteral("磁盘已满")), qPrintable(result.detail));
    QVERIFY(s.paper.pages.isEmpty());
    QVERIFY(ShownTicket::journal().isEmpty());
}

void tst_ticket_printing::codeSignsTheTicketAsPrinted() {
    ShownTicket s;
    TicketSettings::SavePrintOffsets(testConn(), QStringLiteral("3"), QStringLiteral("-2"));
    TicketSettings::SaveCodePlace(
        testConn(), {true, QStringLiteral("90.4"), QStringLiteral("150"), QStringLiteral("28")});
    s.paper.cut = {0}; // the company's name, cut to its box
    const TicketPrinting::PrintResult first = s.print();
    QCOMPARE(first.outcome, TicketPrinting::Printed::Printed);
    QCOMPARE(s.paper.pages.size(), 1);
    QVERIFY(s.paper.pages[0].code.has_value());
    // At its place shifted by the offsets, on whole millimetres, at its side.
    QCOMPARE(s.paper.pages[0].code->cornerMm, QPointF(148, 93));
    QCOMPARE(s.paper.pages[0].code->sideMm, 28.0);
    QVERIFY(s.paper.pages[0].code->matrix.size >= 21);

    // The code signs the ticket as the paper shows it, as the version the
    // clerk printed and as its copy; the journal keeps what it held.
    const PlantKeys::Checked checked = PlantKeys::Check(first.code, plantKeys().all());
    QCOMPARE(checked.verdict, PlantKeys::Verdict::Good);
    QCOMPARE(checked.reading.value(QStringLiteral("number")), QStringLiteral("00000001"));
    QCOMPARE(checked.reading.value(QStringLiteral("version")), QStringLiteral("1"));
    QCOMPARE(checked.reading.value(QStringLiteral("copy")), QStringLiteral("1"));
    QCOMPARE(checked.reading.value(QStringLiteral("company")), QStringLiteral("甲…"));
    QCOMPARE(checked.reading.value(QStringLiteral("date")), QStringLiteral("20261215"));
    QCOMPARE(journalledCodes(), QStringList{first.code});

    // A copy signs its own number, the one its mark and the journal carry.
    const TicketPrinting::PrintResult second = s.print();
    QCOMPARE(second.copy, 2);
    QCOMPARE(PlantKeys::Check(second.code, plantKeys().all()).reading.value(QStringLiteral("copy")),
             QStringLiteral("2"));
    QCOMPARE(s.paper.pages[1].texts.last().text, QStringLiteral("补打 第2次 2026-12-15 09:30"));
    QCOMPARE(journalledCodes(), (QStringList{first.code, second.code}));
    // The printer named once the page is out.
    QCOMPARE(ShownTicket::journal().last(), QStringLiteral("2 1 admin 送货单打印机 2026-12-15 09:30:05"));

    // A page the printer refused is no copy: the journal lets it go again.
    s.paper.answer = {false, {}, {}, QStringLiteral("打印机缺纸"), {}};
    QCOMPARE(s.print().outcome, TicketPrinting::Printed::Failed);
    QCOMPARE(journalledCodes().size(), 2);
    QCOMPARE(TicketHistory(testConn()).nextCopy(QStringLiteral("00000001")), 3);
}

// A ticket of an order signs the order's number and its 合同编号.
void tst_ticket_printing::codeOfAnOrdersTicket() {
    ShownTicket s;
    TicketSettings::SaveCodePlace(testConn(),
                                  {true, QStringLiteral("96"), QStringLiteral("160"), QStringLiteral("30")});
    testConn().execute(QStringLiteral("insert into PourOrder (OrderNo, ContractNo) values (?, ?)"),
                       {QStringLiteral("RW20261215001"), QStringLiteral("HT-2026-018")});
    testConn().execute(QStringLiteral("update TranMain set OrderNo = ? where SBNO = ?"),
                       {QStringLiteral("RW20261215001"), QStringLiteral("00000001")});
    QCOMPARE(s.find(QStringLiteral("00000001")), 1);
    const TicketPrinting::PrintResult result = s.print();
    QCOMPARE(result.outcome, TicketPrinting::Printed::Printed);
    const PlantKeys::Checked checked = PlantKeys::Check(result.code, plantKeys().all());
    QCOMPARE(checked.verdict, PlantKeys::Verdict::Good);
    QCOMPARE(checked.reading.value(QStringLiteral("order")), QStringLiteral("RW20261215001"));
    QCOMPARE(checked.reading.value(QStringLiteral("contract")), QStringLiteral("HT-2026-018"));
    // The plant's check compares them with the order's.
    QCOMPARE(TicketCodeText::Compare(testConn(), checked.reading).standing,
             TicketCodeText::Standing::Current);
    testConn().execute(QStringLiteral("update PourOrder set ContractNo = ?"),
                       {QStringLiteral("HT-2026-019")});
    const TicketCodeText::Comparison changed = TicketCodeText::Compare(testConn(), checked.reading);
    QCOMPARE(changed.standing, TicketCodeText::Standing::Differs);
    QCOMPARE(changed.differing, QStringList{SignedTicket::Caption(QStringLiteral("contract"))});
    // A paper of an order, for a ticket that was of none.
    testConn().execute(QStringLiteral("update TranMain set OrderNo = null"));
    QCOMPARE(TicketCodeText::Compare(testConn(), checked.reading).differing,
             (QStringList{SignedTicket::Caption(QStringLiteral("order")),
                          SignedTicket::Caption(QStringLiteral("contract"))}));
}

// Another PC journals the copy this one is about to print, between reading
// the next number and journalling it (here: while this one makes the
// plant's first key): this print takes the next number and signs that one.
void tst_ticket_printing::copyAnotherPcTookIsNotSigned() {
    ShownTicket s;
    TicketSettings::SaveCodePlace(testConn(),
                                  {true, QStringLiteral("96"), QStringLiteral("160"), QStringLiteral("30")});
    const QString otherPc =
        QStringLiteral("insert into TranPrint (SBNO, PrintNo, Printer) values ('00000001', 1, '另一台电脑')");
    if (testConn().kind() == StoreKind::Server) {
        testConn().execute(QStringLiteral("create function other_pc() returns trigger language plpgsql as "
                                          "$$ begin %1; return new; end $$")
                               .arg(otherPc));
        testConn().execute(QStringLiteral(
            "create trigger other_pc after insert on PlantKey for each row execute function other_pc()"));
    } else {
        testConn().execute(
            QStringLiteral("create trigger other_pc after insert on PlantKey begin %1; end").arg(otherPc));
    }
    const TicketPrinting::PrintResult result = s.print();
    QCOMPARE(result.outcome, TicketPrinting::Printed::Printed);
    QCOMPARE(result.copy, 2);
    QCOMPARE(PlantKeys::Check(result.code, plantKeys().all()).reading.value(QStringLiteral("copy")),
             QStringLiteral("2"));
    QCOMPARE(s.paper.pages[0].texts.last().text, QStringLiteral("补打 第2次 2026-12-15 09:30"));
    QCOMPARE(journalledCodes(), (QStringList{QString(), result.code}));
}

void tst_ticket_printing::withoutItsCodeTheTicketStillPrints() {
    ShownTicket s;
    TicketSettings::SaveCodePlace(testConn(),
                                  {true, QStringLiteral("96"), QStringLiteral("160"), QStringLiteral("30")});
    // The key in use, its secret one that does not open here.
    QVERIFY(!plantKeys().seal(TicketCodeText::Fields(s.form.ticket(), 1, 1), Clock::now()).text.isEmpty());
    testConn().execute(QStringLiteral("update PlantKey set Secret = ?"), {QStringLiteral("enc1:AAAA")});
    TicketPrinting::PrintResult result = s.print();
    QCOMPARE(result.outcome, TicketPrinting::Printed::WithoutCode);
    QCOMPARE(result.codeProblem, TicketPrinting::CodeProblem::SecretUnusable);
    QCOMPARE(s.paper.pages.size(), 1);
    QVERIFY(!s.paper.pages[0].code);
    QCOMPARE(journalledCodes(), QStringList{QString()});

    // A ticket too long for any code prints without one too.
    testConn().execute(QStringLiteral("delete from PlantKey"));
    testConn().execute(QStringLiteral("update TranSub set gdmc = ? where SBNO = ?"),
                       {QString(400, QChar(0x5DE5)), QStringLiteral("00000001")});
    QCOMPARE(s.find(QStringLiteral("00000001")), 1);
    result = s.print();
    QCOMPARE(result.outcome, TicketPrinting::Printed::WithoutCode);
    QCOMPARE(result.codeProblem, TicketPrinting::CodeProblem::TooLong);
    QCOMPARE(s.paper.pages.size(), 2);
    QVERIFY(!s.paper.pages[1].code);
}

void tst_ticket_printing::codeIsOffUntilSet() {
    ShownTicket s;
    QCOMPARE(TicketSettings::ReadCodePlace(testConn()).printed, false);
    QCOMPARE(s.print().outcome, TicketPrinting::Printed::Printed);
    QVERIFY(!s.paper.pages[0].code);
    QCOMPARE(journalledCodes(), QStringList{QString()});
    QVERIFY(plantKeys().all().isEmpty()); // no key made for a ticket printed without a code
    // Switched off again, the place is kept.
    TicketSettings::SaveCodePlace(testConn(),
                                  {false, QStringLiteral("50"), QStringLiteral("10"), QStringLiteral("40")});
    const TicketSettings::CodePlace kept = TicketSettings::ReadCodePlace(testConn());
    QCOMPARE(kept.printed, false);
    QCOMPARE(kept.down, 50.0f);
    QCOMPARE(kept.side, 40.0f);
    QVERIFY(!s.print().code.size());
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
