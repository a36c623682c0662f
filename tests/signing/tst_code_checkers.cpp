// The two checkers of a ticket's code, run as a person runs them: the
// program's `vorlane --verify` in a shell of the plant's PC, and the check
// page verify.html in a real browser (headless Chromium). Both say the same
// of a good paper, of every tampering, of a paper whose key was replaced;
// the program also compares the paper with the stored ticket.

#include "CodeCheckers.h"
#include "SignedTickets.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "signing/CheckPage.h"
#include "signing/PlantKeys.h"
#include "signing/TicketCode.h"
#include "tickets/TicketCodeText.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

namespace {

const QDateTime firstDay(QDate(2026, 12, 15), QTime(9, 0));

// The program in a shell of the case's home.
Ran vorlane(const QStringList &args, const QString &home) {
    return runProgram(QStringLiteral(VORLANE_PROGRAM), args, home);
}

struct CheckCase {
    TestHome home;
    CheckCase() {
        Clock::setFixed(firstDay);
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
    }
    ~CheckCase() { Clock::setFixed({}); }
    PlantKeys keys() const {
        return PlantKeys(testConn(), KeyWrap::ForStore(testConn(), home.file(QStringLiteral("login.ini"))));
    }
    // A ticket saved and printed: its paper's signed text.
    QString printed(Ticket &ticket) {
        if (ticket.number.isEmpty()) {
            if (TicketStore(testConn()).add(ticket, QStringLiteral("admin")).outcome !=
                TicketStore::SaveOutcome::Saved)
                qFatal("ticket not saved");
            // Delivered against the order its paper names (orderValues).
            const SignedTicket::Values values = orderValues(ticket);
            const auto valueOf = [&](const char *key) {
                for (const auto &[k, v] : values)
                    if (k == QLatin1String(key))
                        return v;
                return QString();
            };
            testConn().execute(QStringLiteral("insert into PourOrder (OrderNo, ContractNo) values (?, ?)"),
                               {valueOf("order"), valueOf("contract")});
            testConn().execute(
                QStringLiteral("update TranMain set OrderNo = ?, ContractNo = ? where SBNO = ?"),
                {valueOf("order"), valueOf("contract"), ticket.number});
            // As the store now holds it: a correction writes the order the ticket carries.
            ticket.orderNumber = valueOf("order");
            ticket.contractNumber = valueOf("contract");
        }
        const TicketHistory history(testConn());
        const int version = history.versions(ticket.number).size();
        const int copy = history.nextCopy(ticket.number);
        const PlantKeys::Seal s = keys().seal(orderValues(ticket, version, copy), Clock::now());
        if (s.outcome != PlantKeys::SealOutcome::Sealed)
            qFatal("not sealed: %s", qPrintable(s.why));
        history.recordPrint(ticket.number, version, QStringLiteral("admin"), QStringLiteral("PDF"),
                            Clock::now());
        return s.text;
    }
    QString page() {
        QString why;
        if (!CheckPage::Write(CheckPage::HomeFile(), keys().all(), &why))
            qFatal("%s", qPrintable(why));
        return CheckPage::HomeFile();
    }
};

} // namespace

class tst_code_checkers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void goodPaper();
    void correctedTicket();
    void tamperingsRefusedByBoth();
    void replacedKey();
    void whatTheStoreSays();
};

void tst_code_checkers::goodPaper() {
    CheckCase c;
    Ticket ticket = codeTicket(1);
    const QString text = c.printed(ticket);
    const QString link = TicketCode::Content(text, QStringLiteral("https://hnt.example.cn/verify.html"));
    for (const QString &given : {text, link}) {
        const Ran r = vorlane({QStringLiteral("--verify"), given}, c.home.path());
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QVERIFY2(
            r.out.startsWith(
                QStringLiteral(
                    "签名正确：这是本厂签发的送货单（签名密钥 %1，2026-12-15 09:00:00 起用，现在使用中）。")
                    .arg(SignedTicket::Read(text).keyId)),
            qPrintable(r.out));
        for (const auto &[key, value] : orderValues(ticket))
            QVERIFY2(r.out.contains(QStringLiteral("  %1：%2\n").arg(SignedTicket::Caption(key), value)),
                     qPrintable(key));
        QVERIFY2(r.out.contains(
                     QStringLiteral("与数据库核对：本纸与数据库中的送货单 %1 一致（第1版，现在的版本）。")
                         .arg(ticket.number)),
                 qPrintable(r.out));
        QVERIFY2(
            r.out.contains(QStringLiteral("打印记录：第1次打印，2026-12-15 09:00:00，admin，打印机 PDF。")),
            qPrintable(r.out));
    }
    const QString page = c.page();
    const QList<Shown> shown = showInBrowser(page, {text});
    QCOMPARE(shown[0].outcome, QStringLiteral("good"));
    QVERIFY(shown[0].dom.contains(QStringLiteral("签名正确：这是本厂签发的送货单。")));
    for (const auto &[key, value] : orderValues(ticket)) {
        QString html = value.toHtmlEscaped();
        QVERIFY2(shown[0].dom.contains(
                     QStringLiteral("<th>%1</th><td>%2</td>").arg(SignedTicket::Caption(key), html)),
                 qPrintable(key + QLatin1Char(' ') + value));
    }
    QVERIFY(screenshot(page, text, QStringLiteral("check-page-good.png")));
    // The page as shipped, without the plant's keys, checks nothing and says why.
    QFile shipped(c.home.file(QStringLiteral("shipped.html")));
    QVERIFY(shipped.open(QIODevice::WriteOnly));
    shipped.write(CheckPage::Shipped().toUtf8());
    shipped.close();
    const QList<Shown> unchecked = showInBrowser(shipped.fileName(), {text});
    QCOMPARE(unchecked[0].outcome, QStringLiteral("noKeys"));
    QVERIFY(unchecked[0].dom.contains(QStringLiteral("此页面中还没有本厂的公钥")));
}

// A paper printed before a correction checks as its version; the program at
// the plant says which version is stored now.
void tst_code_checkers::correctedTicket() {
    CheckCase c;
    Ticket ticket = codeTicket(2);
    const QString before = c.printed(ticket);
    Ticket corrected = ticket;
    corrected.volume = QStringLiteral("4");
    Clock::setFixed(firstDay.addSecs(3600));
    QCOMPARE(correctShown(TicketStore(testConn()), corrected, QStringLiteral("op1")).outcome,
             TicketStore::SaveOutcome::Saved);
    const QString after = c.printed(corrected);
    QVERIFY(SignedTicket::Read(after).value(QStringLiteral("version")) == QStringLiteral("2"));

    const Ran old = vorlane({QStringLiteral("--verify"), before}, c.home.path());
    QVERIFY2(old.status == 3, qPrintable(old.out + old.err));
    QVERIFY2(old.out.startsWith(QStringLiteral("签名正确")), qPrintable(old.out));
    QVERIFY2(old.out.contains(QStringLiteral("  立方米：%1\n").arg(ticket.volume)), qPrintable(old.out));
    QVERIFY2(old.out.contains(
                 QStringLiteral("与数据库核对：送货单 %1 在本纸打印后已更正：本纸是第1版，数据库中现在是第2版"
                                "（2026-12-15 10:00:00 由 op1 保存）。本纸与第1版一致。")
                     .arg(ticket.number)),
             qPrintable(old.out));
    const Ran now = vorlane({QStringLiteral("--verify"), after}, c.home.path());
    QVERIFY2(now.status == 0, qPrintable(now.out + now.err));
    QVERIFY2(now.out.contains(QStringLiteral("（第2版，现在的版本）")), qPrintable(now.out));
    QVERIFY2(now.out.contains(QStringLiteral("打印记录：第2次打印")), qPrintable(now.out));
    // The page, which knows no store, finds both papers signed.
    const QList<Shown> shown = showInBrowser(c.page(), {before, after});
    QCOMPARE(shown[0].outcome, QStringLiteral("good"));
    QCOMPARE(shown[1].outcome, QStringLiteral("good"));
}

void tst_code_checkers::tamperingsRefusedByBoth() {
    CheckCase c;
    Ticket one = codeTicket(3), two = codeTicket(4);
    const QString good = c.printed(one);
    const QString other = c.printed(two);
    Connection plant(QStringLiteral("another plant"));
    c.home.openAnotherStore(plant);
    const KeyWrap wrap = KeyWrap::ForStore(testConn(), c.home.file(QStringLiteral("login.ini")));
    QString foreign;
    do {
        PlantKeys(plant, wrap).renew(firstDay);
        foreign = PlantKeys(plant, wrap).seal(orderValues(one), firstDay).text;
    } while (SignedTicket::Read(foreign).keyId == SignedTicket::Read(good).keyId);

    const QList<Tampering> table = tamperings(good, other, foreign);
    QStringList texts;
    for (const Tampering &t : table)
        texts << t.text;
    const QList<Shown> shown = showInBrowser(c.page(), texts);
    for (qsizetype i = 0; i < table.size(); ++i) {
        const Tampering &t = table[i];
        const Ran r = vorlane({QStringLiteral("--verify"), t.text}, c.home.path());
        QVERIFY2(r.status == 1, qPrintable(t.name + QStringLiteral(": ") + r.out + r.err));
        QVERIFY2(r.out.startsWith(QStringLiteral("签名不对：")),
                 qPrintable(t.name + QStringLiteral(": ") + r.out));
        QVERIFY2(!r.out.contains(QStringLiteral("与数据库核对")), qPrintable(r.out));
        QVERIFY2(shown[i].outcome == pageOutcome(t.verdict),
                 qPrintable(t.name + QStringLiteral(": ") + shown[i].outcome));
        QVERIFY(shown[i].dom.contains(QStringLiteral("✘ ")));
        QVERIFY(!shown[i].dom.contains(QStringLiteral("✔ 签名正确")));
    }
    const Ran foreignSaid = vorlane({QStringLiteral("--verify"), foreign}, c.home.path());
    QVERIFY2(foreignSaid.out.contains(
                 QStringLiteral("签名所用的密钥 %1 不是本厂的。").arg(SignedTicket::Read(foreign).keyId)),
             qPrintable(foreignSaid.out));
    // The picture: a paper whose 立方米 was written over.
    for (const Tampering &t : table) {
        if (t.name.startsWith(QStringLiteral("volume changed")))
            QVERIFY(screenshot(c.page(), t.text, QStringLiteral("check-page-refused.png")));
    }
}

// vorlane --new-plant-key: the old key retired, its papers still good with
// its dates, by the program and by the page the command wrote anew.
void tst_code_checkers::replacedKey() {
    CheckCase c;
    Ticket ticket = codeTicket(5);
    const QString oldPaper = c.printed(ticket);
    const QString oldKey = SignedTicket::Read(oldPaper).keyId;
    c.page();
    Clock::setFixed({}); // the command's own clock
    const Ran renewed = vorlane({QStringLiteral("--new-plant-key")}, c.home.path());
    QVERIFY2(renewed.status == 0, qPrintable(renewed.out + renewed.err));
    const QList<PlantKey> keys = c.keys().all();
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys[1].id, oldKey);
    QVERIFY2(
        renewed.out.contains(
            QStringLiteral("已停用签名密钥 %1（2026-12-15 09:00:00 起用，%2 停用）；它签发的送货单仍可核对。")
                .arg(oldKey, keys[1].validUntil)),
        qPrintable(renewed.out));
    QVERIFY2(renewed.out.contains(
                 QStringLiteral("新的签名密钥 %1 从 %2 起使用。").arg(keys[0].id, keys[0].validFrom)),
             qPrintable(renewed.out));
    const QString newPaper = c.printed(ticket);
    QVERIFY(newPaper.contains(QLatin1Char('~') + keys[0].id + QLatin1Char('~')));

    const Ran old = vorlane({QStringLiteral("--verify"), oldPaper}, c.home.path());
    QVERIFY2(old.status == 0, qPrintable(old.out + old.err));
    QVERIFY2(old.out.startsWith(
                 QStringLiteral(
                     "签名正确：这是本厂签发的送货单（签名密钥 %1，2026-12-15 09:00:00 起用，%2 停用）。")
                     .arg(oldKey, keys[1].validUntil)),
             qPrintable(old.out));
    // The page in the home, as the command wrote it, holds both keys.
    const QList<Shown> shown = showInBrowser(CheckPage::HomeFile(), {oldPaper, newPaper});
    QCOMPARE(shown[0].outcome, QStringLiteral("good"));
    QVERIFY2(
        shown[0].dom.contains(
            QStringLiteral("签名密钥 %1：2026-12-15 09:00:00 起用，%2 停用（本送货单是在停用之前签发的）")
                .arg(oldKey, keys[1].validUntil)),
        qPrintable(shown[0].dom));
    QCOMPARE(shown[1].outcome, QStringLiteral("good"));
}

// What --verify says when the paper is signed but the store disagrees, and
// when it cannot check at all; its exit codes.
void tst_code_checkers::whatTheStoreSays() {
    CheckCase c;
    Ticket ticket = codeTicket(6);
    const QString text = c.printed(ticket);
    // Changed behind the program's back: no version of it kept.
    testConn().execute(QStringLiteral("update TranSub set ch = ?, lfm = ? where SBNO = ?"),
                       {QStringLiteral("湘A·99999"), QStringLiteral("20"), ticket.number});
    const Ran differs = vorlane({QStringLiteral("--verify"), text}, c.home.path());
    QVERIFY2(differs.status == 4, qPrintable(differs.out + differs.err));
    QVERIFY2(differs.out.contains(
                 QStringLiteral("与数据库核对：本纸与数据库中送货单 %1 的第1版不一致：立方米、车号。")
                     .arg(ticket.number)),
             qPrintable(differs.out));
    // A paper signed for a number the store does not hold.
    Ticket unknown = codeTicket(7);
    unknown.number = QStringLiteral("00099999");
    const QString stray = c.keys().seal(orderValues(unknown), firstDay).text;
    const Ran notStored = vorlane({QStringLiteral("--verify"), stray}, c.home.path());
    QCOMPARE(notStored.status, 4);
    QVERIFY2(notStored.out.contains(QStringLiteral("与数据库核对：数据库中没有送货单 00099999。")),
             qPrintable(notStored.out));
    // Written wrongly.
    QCOMPARE(vorlane({QStringLiteral("--verify")}, c.home.path()).status, 2);
    QCOMPARE(vorlane({QStringLiteral("--verify"), text, QStringLiteral("more")}, c.home.path()).status, 2);
    // A PC without the plant's store cannot check.
    if (!TestStore::onServer()) {
        QTemporaryDir elsewhere;
        const Ran none = vorlane({QStringLiteral("--verify"), text}, elsewhere.path());
        QCOMPARE(none.status, 5);
        QVERIFY2(none.err.contains(QStringLiteral("本电脑没有本厂的数据库")), qPrintable(none.err));
        QVERIFY(!QFile::exists(elsewhere.filePath(QStringLiteral("rpt/ERP.MDB")))); // nothing made
    }
}

QTEST_GUILESS_MAIN(tst_code_checkers)
#include "tst_code_checkers.moc"
