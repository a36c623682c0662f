// Tickets printed with their codes through the real print step onto a PDF
// printer, the pages rendered at 300 and at 150 dots per inch (pdftoppm), every
// code read back by a real reader (zbarimg) and checked as a person checks it:
// `vorlane --verify` at the plant and the check page in headless Chromium.

#include "CodeCheckers.h"
#include "GuiTest.h"
#include "SignedTickets.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "signing/CheckPage.h"
#include "signing/SignedTicket.h"
#include "signing/TicketCode.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketPrinting.h"
#include "tickets/TicketSettings.h"
#include "tickets/TicketStore.h"
#include "tickets/gui/TicketPrinter.h"
#include "widgets/Seams.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

namespace {

const QString checkPage = QStringLiteral("https://hnt.example.cn/verify.html");

// The page of a PDF as a picture at that many dots per inch.
QString rendered(const QString &pdf, int dpi) {
    const QString stem = pdf.chopped(4) + QStringLiteral("-%1").arg(dpi);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, stem});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return stem + QStringLiteral(".png");
}

// What zbarimg reads in the picture: each code's text.
QStringList readBack(const QString &file) {
    QProcess p;
    p.start(QStringLiteral("zbarimg"),
            {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
             QStringLiteral("-Sqrcode.enable"), file});
    if (!p.waitForFinished(60000))
        return {};
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

struct PrintCase {
    TestHome home;
    QString pdf;
    PrintCase() {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        QFile ini(home.file(QStringLiteral("vorlane.ini")));
        if (!ini.open(QIODevice::Append) ||
            ini.write("[Product]\nCheckPage=" + checkPage.toUtf8() + "\n") < 0)
            qFatal("vorlane.ini not written");
        ini.close();
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        pdf = home.file(QStringLiteral("printed.pdf"));
        PrinterSeam::Test::redirectToPdf(pdf);
        TicketSettings::SaveCodePlace(
            testConn(), {true, QStringLiteral("96"), QStringLiteral("150"), QStringLiteral("30")});
    }
    ~PrintCase() {
        PrinterSeam::Test::redirectToPdf(QString());
        Clock::setFixed({});
    }
    // Prints the stored ticket as its version on the PDF printer; the
    // page's file, kept under the name given.
    QString print(const Ticket &ticket, int version, const QString &name,
                  TicketPrinting::PrintResult *result) {
        QFile::remove(pdf);
        TicketPrinterPaper paper;
        *result = TicketPrinting::Print(testConn(), ticket, version, QStringLiteral("admin"), paper);
        const QString kept = home.file(name);
        QFile::remove(kept);
        if (!QFile::rename(pdf, kept))
            return {};
        return kept;
    }
};

} // namespace

class tst_printed_codes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twentyTicketsReadAndCheck();
};

void tst_printed_codes::twentyTicketsReadAndCheck() {
    PrintCase c;
    QStringList files, signedTexts;
    QList<Ticket> tickets;
    for (int n = 1; n <= 20; ++n) {
        Ticket t = codeTicket(n);
        QCOMPARE(TicketStore(testConn()).add(t, QStringLiteral("admin")).outcome,
                 TicketStore::SaveOutcome::Saved);
        TicketPrinting::PrintResult result;
        const QString file = c.print(t, 1, QStringLiteral("ticket-%1.pdf").arg(n), &result);
        // 施工单位 is longer than its box on some: the code signs it as cut.
        QVERIFY2(result.outcome == TicketPrinting::Printed::Printed ||
                     result.outcome == TicketPrinting::Printed::Shortened,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(int(result.outcome))
                                .arg(result.detail, result.codeDetail, result.shortened.join(u','))));
        QVERIFY(!file.isEmpty());
        if (result.shortened.contains(QStringLiteral("施工单位")))
            QVERIFY(
                SignedTicket::Read(result.code).value(QStringLiteral("contractor")).endsWith(QChar(0x2026)));
        tickets << t;
        files << file;
        signedTexts << result.code;
    }
    // A copy of the first ticket, and the second ticket corrected after its paper went out.
    TicketPrinting::PrintResult reprint;
    files << c.print(tickets[0], 1, QStringLiteral("ticket-1-copy.pdf"), &reprint);
    QCOMPARE(reprint.copy, 2);
    signedTexts << reprint.code;
    Ticket corrected = tickets[1];
    corrected.volume = QStringLiteral("4");
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    QCOMPARE(correctShown(TicketStore(testConn()), corrected, QStringLiteral("op1")).outcome,
             TicketStore::SaveOutcome::Saved);

    // Every page read back at both resolutions: the link to the check page
    // with the text journalled for that print.
    for (const int dpi : {300, 150}) {
        int decoded = 0;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString picture = rendered(files[i], dpi);
            QVERIFY2(!picture.isEmpty(), qPrintable(files[i]));
            const QStringList read = readBack(picture);
            QVERIFY2(
                read == QStringList{TicketCode::Content(signedTexts[i], checkPage)},
                qPrintable(QStringLiteral("%1 at %2 dpi: %3").arg(files[i]).arg(dpi).arg(read.join(u'|'))));
            ++decoded;
            if (i == 0 && dpi == 150) {
                // The upper part of the sheet, where the ticket is.
                const QImage page(picture);
                page.copy(0, 0, page.width(), qRound(165 / 25.4 * dpi))
                    .save(QDir::current().filePath(QStringLiteral("printed-ticket-with-code.png")));
            }
        }
        QCOMPARE(decoded, 21);
    }
    const QList<TicketHistory::Print> prints = TicketHistory(testConn()).prints(tickets[0].number);
    QCOMPARE(prints.size(), 2);
    QCOMPARE(prints[1].code, reprint.code);
    QCOMPARE(SignedTicket::Read(reprint.code).value(QStringLiteral("copy")), QStringLiteral("2"));

    // The plant's program: every paper its own, the corrected one's old paper as its version.
    for (qsizetype i = 0; i < signedTexts.size(); ++i) {
        const Ran r = runProgram(QStringLiteral(VORLANE_PROGRAM),
                                 {QStringLiteral("--verify"), TicketCode::Content(signedTexts[i], checkPage)},
                                 c.home.path());
        QVERIFY2(r.out.startsWith(QStringLiteral("签名正确")), qPrintable(r.out + r.err));
        if (i == 1) {
            QVERIFY2(r.status == 3, qPrintable(r.out + r.err));
            QVERIFY2(r.out.contains(QStringLiteral("在本纸打印后已更正：本纸是第1版，数据库中现在是第2版")),
                     qPrintable(r.out));
        } else {
            QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        }
    }
    const Ran copySaid = runProgram(QStringLiteral(VORLANE_PROGRAM),
                                    {QStringLiteral("--verify"), reprint.code}, c.home.path());
    QVERIFY2(copySaid.out.contains(QStringLiteral("打印记录：第2次打印")), qPrintable(copySaid.out));

    // The check page the program laid out when it made the plant's key.
    const QList<Shown> shown = showInBrowser(CheckPage::HomeFile(), signedTexts);
    for (qsizetype i = 0; i < shown.size(); ++i)
        QVERIFY2(shown[i].outcome == QStringLiteral("good"),
                 qPrintable(QString::number(i) + shown[i].outcome));
}

VORLANE_GUI_TEST_MAIN(tst_printed_codes)
#include "tst_printed_codes.moc"
