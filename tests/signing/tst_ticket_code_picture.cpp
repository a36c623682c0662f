// The code drawn as it goes on paper: at 25 mm, the smallest side, at 150
// and at 300 dots per inch, read back by a real reader (zbarimg), each text
// checking as the plant's.

#include "SignedTickets.h"
#include "TestHome.h"
#include "foundation/Clock.h"
#include "signing/PlantKeys.h"
#include "signing/TicketCode.h"
#include "signing/gui/TicketCodePainter.h"
#include "tickets/TicketCodeText.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString address = QStringLiteral("https://hnt.example.cn/v.html");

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

} // namespace

class tst_ticket_code_picture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modulesFallOnWholeDots();
    void readBackAt150And300Dpi();
};

// Each module is one colour throughout, the quiet zone white, the side as asked.
void tst_ticket_code_picture::modulesFallOnWholeDots() {
    const TicketCode::Encoded e = TicketCode::Encode(QStringLiteral("V1~ABCD~短"));
    QCOMPARE(e.outcome, TicketCode::Outcome::Encoded);
    for (const int dpi : {150, 300, 600}) {
        const QImage picture = TicketCodePainter::Picture(e.matrix, 25, dpi);
        QCOMPARE(picture.width(), qCeil(25 * dpi / 25.4));
        const int modules = e.matrix.size + 2 * TicketCode::QuietModules;
        const double step = 25 * dpi / 25.4 / modules;
        for (int my = 0; my < modules; ++my) {
            for (int mx = 0; mx < modules; ++mx) {
                const int x = mx - TicketCode::QuietModules, y = my - TicketCode::QuietModules;
                const bool dark =
                    x >= 0 && y >= 0 && x < e.matrix.size && y < e.matrix.size && e.matrix.at(x, y);
                const int left = qRound(mx * step), right = qRound((mx + 1) * step);
                const int top = qRound(my * step), bottom = qRound((my + 1) * step);
                for (int py = top; py < bottom; ++py)
                    for (int px = left; px < right; ++px)
                        QVERIFY2(qGray(picture.pixel(px, py)) == (dark ? 0 : 255),
                                 qPrintable(QStringLiteral("%1 dpi, module %2,%3").arg(dpi).arg(mx).arg(my)));
            }
        }
    }
    // Asked for less than the smallest side: drawn at the smallest.
    QCOMPARE(TicketCodePainter::Picture(e.matrix, 10, 300).width(), qCeil(25 * 300 / 25.4));
}

void tst_ticket_code_picture::readBackAt150And300Dpi() {
    TestHome home;
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    QCOMPARE(home.openStore(), QString());
    const PlantKeys keys(testConn(), KeyWrap::Local());
    QStringList contents;
    for (int n = 1; n <= 20; ++n) {
        Ticket t = codeTicket(n);
        t.number = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
        if (n == 20) { // the longest: names as long as the code holds, a version 13 code
            t.company = QStringLiteral("长沙湘江新区商品混凝土有限公司");
            t.buildingPart = QStringLiteral("二十号楼三层梁板柱");
        }
        // Some from an order, some not; some codes with the link, some the text alone.
        const SignedTicket::Values values = n % 3 == 0 ? TicketCodeText::Fields(t, n % 3 + 1, n % 2 + 1)
                                                       : orderValues(t, n % 3 + 1, n % 2 + 1);
        const PlantKeys::Seal s = keys.seal(values, Clock::now());
        QCOMPARE(s.outcome, PlantKeys::SealOutcome::Sealed);
        contents << TicketCode::Content(s.text, n % 4 == 0 && n != 20 ? QString() : address);
    }
    QTemporaryDir dir;
    int highest = 0, lowest = 40;
    for (const int dpi : {150, 300}) {
        for (qsizetype i = 0; i < contents.size(); ++i) {
            const TicketCode::Encoded e = TicketCode::Encode(contents[i]);
            QVERIFY2(e.outcome == TicketCode::Outcome::Encoded,
                     qPrintable(QStringLiteral("ticket %1: %2 bytes").arg(i + 1).arg(e.bytes)));
            highest = std::max(highest, e.matrix.version);
            lowest = std::min(lowest, e.matrix.version);
            if (dpi == 150)
                qInfo("ticket %d: %d bytes, version %d", int(i + 1), e.bytes, e.matrix.version);
            const QString file = dir.filePath(QStringLiteral("%1-%2.png").arg(dpi).arg(i));
            QVERIFY(TicketCodePainter::Picture(e.matrix, TicketCode::SmallestSideMm, dpi).save(file));
            const QStringList read = readBack(file);
            QVERIFY2(read == QStringList{contents[i]},
                     qPrintable(QStringLiteral("%1 dpi, ticket %2 (version %3): %4")
                                    .arg(dpi)
                                    .arg(i + 1)
                                    .arg(e.matrix.version)
                                    .arg(read.join(QLatin1Char('|')))));
            QCOMPARE(PlantKeys::Check(TicketCode::SignedTextOf(read.first()), keys.all()).verdict,
                     PlantKeys::Verdict::Good);
        }
    }
    QCOMPARE(highest, 13);
    QVERIFY(lowest <= 12);
    // The pictures: the longest ticket's code as 150 and 300 dpi give it.
    for (const int dpi : {150, 300})
        QVERIFY(TicketCodePainter::Picture(TicketCode::Encode(contents.last()).matrix,
                                           TicketCode::SmallestSideMm, dpi)
                    .save(QStringLiteral("ticket-code-%1dpi.png").arg(dpi)));
    Clock::setFixed({});
}

QTEST_MAIN(tst_ticket_code_picture)
#include "tst_ticket_code_picture.moc"
