// The journal of saved tickets beside a store file: every save that stored a
// ticket is in it before the clerk is told, whole or not at all; a line that
// a power failure cut or the disk spoiled is left out; a save whose journal
// line cannot be written is not confirmed; and replayed onto a copy of the
// store it gives back every save the copy lacks, once. A server keeps no
// journal on the PC.

#include "StoreFiles.h"
#include "TestStore.h"
#include "TicketFormSession.h"
#include "store/StoreBackup.h"
#include "store/StoreSchema.h"
#include "tickets/TicketJournal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

QString journalFile() {
    return TicketJournal::FileFor(TestHome::current().storeFile());
}

TicketJournal::Entry entry(const QString &number, const QString &truck,
                           const QString &at = QStringLiteral("2026-12-15 09:30:05")) {
    TicketJournal::Entry e;
    e.ticket.number = number;
    e.ticket.date = QStringLiteral("20261215");
    e.ticket.company = QStringLiteral("城建三公司");
    e.ticket.site = QStringLiteral("滨江花园\t二期\n\"东\"");
    e.ticket.truck = truck;
    e.user = QStringLiteral("admin");
    e.savedAt = at;
    return e;
}

// A line as the journal writes it, with the sum it checks it by.
QByteArray signedLine(const QByteArray &json) {
    quint32 c = 0xFFFFFFFFu;
    for (const char b : json) {
        c ^= quint8(b);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return json + '\t' + QByteArray::number(c ^ 0xFFFFFFFFu, 16).rightJustified(8, '0') + '\n';
}

// The rows a store's tickets and offered values are: to compare two stores.
QString dump(const Connection &conn) {
    QStringList all;
    const QList<std::pair<QString, QString>> tables = {
        {QStringLiteral("TranMain"), QStringLiteral("SBNO")},
        {QStringLiteral("TranSub"), QStringLiteral("SBNO")},
        {QStringLiteral("TranHist"), QStringLiteral("SBNO, Version")},
        {QStringLiteral("TicketValues"), QStringLiteral("Box, Value")},
    };
    for (const auto &[table, order] : tables) {
        for (RecordSet rs = conn.open(QStringLiteral("select * from %1 order by %2").arg(table, order));
             !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (const QString &c : rs.columns())
                row << rs.value(c).toString();
            all << table + QLatin1Char(':') + row.join(QLatin1Char('|'));
        }
    }
    return all.join(QLatin1Char('\n'));
}

// A ticket typed and saved as a clerk does; the time moves on a second a save.
void saveNew(TicketFormSession &w, const QString &truck) {
    Clock::setFixed(Clock::now().addSecs(1));
    w.form.clickToolbar(QStringLiteral("giveup"));
    w.form.clickToolbar(QStringLiteral("add"));
    w.type(9, QStringLiteral("滨江花园二期"));
    w.type(12, truck);
    w.form.clickToolbar(QStringLiteral("save"));
}

void correct(TicketFormSession &w, const QString &number, const QString &buildingPart) {
    Clock::setFixed(Clock::now().addSecs(1));
    w.form.clickToolbar(QStringLiteral("giveup"));
    w.find(number);
    w.form.clickToolbar(QStringLiteral("edit"));
    w.type(11, buildingPart);
    w.form.clickToolbar(QStringLiteral("save"));
}

} // namespace

class tst_ticket_journal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everySaveGoesToTheJournal();
    void spoiledLinesAreLeftOut();
    void sinceReadsBackToATime();
    void failedAppendLeavesTheJournalAsItWas();
    void saveNotJournalledIsNotConfirmed();
    void olderSavesDroppedWhileProgramsAppend();
    void replayGivesBackWhatTheCopyLacks();
    void replayRenumbersATakenNumber();
    void everyKeptFieldGoesWithTheLine();
};

void tst_ticket_journal::everySaveGoesToTheJournal() {
    TicketFormSession w;
    saveNew(w, QStringLiteral("浙A00001"));
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 00000001 保存成功!"));
    correct(w, QStringLiteral("00000001"), QStringLiteral("2号楼"));
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 00000001 更新成功!"));
    if (TestStore::onServer()) {
        // The server's own log keeps what it committed; the PC writes none.
        QVERIFY(QDir(w.home.path()).entryList({QStringLiteral("*.saved")}, QDir::Files).isEmpty());
        QVERIFY(!QFileInfo::exists(w.home.file(QStringLiteral("rpt"))) ||
                QDir(w.home.file(QStringLiteral("rpt"))).entryList({QStringLiteral("*.saved")}).isEmpty());
        return;
    }
    int spoiled = -1;
    const QList<TicketJournal::Entry> entries = TicketJournal::Read(journalFile(), &spoiled);
    QCOMPARE(spoiled, 0);
    QCOMPARE(entries.size(), 2);
    QStringList problems;
    const Ticket stored = w.form.store().read(QStringLiteral("00000001"), &problems);
    QVERIFY(problems.isEmpty());
    // The new ticket as it was first saved, then the correction as stored.
    QVERIFY(entries[0].added);
    QCOMPARE(entries[0].ticket.number, QStringLiteral("00000001"));
    QCOMPARE(entries[0].ticket.truck, QStringLiteral("浙A00001"));
    QCOMPARE(entries[0].ticket.buildingPart, QString());
    QCOMPARE(entries[0].user, QStringLiteral("admin"));
    QVERIFY(!entries[1].added);
    QCOMPARE(entries[1].ticket, stored);
    const RecordSet body = testConn().open(QStringLiteral("select SBTime from TranSub where SBNO = ?"),
                                           {QStringLiteral("00000001")});
    QCOMPARE(entries[1].savedAt, body.value(QStringLiteral("SBTime")).toString());
    QCOMPARE(TicketJournal::Last(journalFile()), std::optional(entries[1]));
}

void tst_ticket_journal::spoiledLinesAreLeftOut() {
    TestHome home;
    const QString journal = home.file(QStringLiteral("saved"));
    QString why;
    for (int i = 1; i <= 3; ++i)
        QVERIFY(TicketJournal::Append(
            journal, entry(QStringLiteral("0000000%1").arg(i), QStringLiteral("浙A%1").arg(i)), &why));
    QCOMPARE(TicketJournal::Read(journal).size(), 3);
    // A byte of the second line spoiled on the disk.
    QByteArray bytes = readBytes(journal);
    const qsizetype second = bytes.indexOf('\n') + 1;
    bytes[second + 10] = bytes[second + 10] == 'x' ? 'y' : 'x';
    // A line cut short by a power failure, and zeros after it.
    bytes += TicketJournal::Line(entry(QStringLiteral("00000009"), QStringLiteral("浙A9"))).left(40);
    writeBytes(journal, bytes);
    int spoiled = 0;
    QList<TicketJournal::Entry> entries = TicketJournal::Read(journal, &spoiled);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(spoiled, 2);
    QCOMPARE(entries[1].ticket.number, QStringLiteral("00000003"));
    QCOMPARE(entries[1].ticket.site, QStringLiteral("滨江花园\t二期\n\"东\""));
    QCOMPARE(TicketJournal::Last(journal)->ticket.number, QStringLiteral("00000003"));
    // The next save's line is not swallowed by the cut one.
    QVERIFY(TicketJournal::Append(journal, entry(QStringLiteral("00000004"), QStringLiteral("浙A4")), &why));
    entries = TicketJournal::Read(journal, &spoiled);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.last().ticket.number, QStringLiteral("00000004"));
    QCOMPARE(TicketJournal::Last(journal)->ticket.number, QStringLiteral("00000004"));
    // Zeros where a power failure left the end of the file unwritten.
    writeBytes(journal, readBytes(journal) + QByteArray(4096, '\0'));
    QCOMPARE(TicketJournal::Last(journal)->ticket.number, QStringLiteral("00000004"));
    QCOMPARE(TicketJournal::Read(journal).size(), 3);
    // A journal longer than the end that is read first.
    for (int i = 0; i < 400; ++i)
        QVERIFY(TicketJournal::Append(
            journal, entry(QStringLiteral("1%1").arg(i, 7, 10, QLatin1Char('0')), QString()), &why));
    writeBytes(journal, readBytes(journal) + QByteArray(200 * 1024, 'z'));
    QCOMPARE(TicketJournal::Last(journal)->ticket.number, QStringLiteral("10000399"));
}

void tst_ticket_journal::sinceReadsBackToATime() {
    TestHome home;
    const QString journal = home.file(QStringLiteral("saved"));
    QVERIFY(TicketJournal::Since(journal, {}).isEmpty()); // no journal yet
    // Ten days of 300 saves (longer than the end read first), one line spoiled.
    QString why;
    const QDateTime first(QDate(2026, 12, 5), QTime(8, 0));
    for (int i = 0; i < 3000; ++i) {
        const QDateTime at = first.addSecs(qint64(i / 300) * 86400 + (i % 300) * 60);
        QVERIFY(TicketJournal::Append(journal,
                                      entry(QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')),
                                            QString(), at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                                      &why));
    }
    QByteArray bytes = readBytes(journal);
    const qsizetype spoilt = bytes.indexOf("00002950");
    bytes[spoilt + 3] = '9';
    writeBytes(journal, bytes);
    const auto numbers = [](const QList<TicketJournal::Entry> &entries) {
        QStringList n;
        for (const TicketJournal::Entry &e : entries)
            n << e.ticket.number;
        return n;
    };
    // From the last day's start: its 300 saves but the spoiled one, oldest first.
    QList<TicketJournal::Entry> since = TicketJournal::Since(journal, first.addDays(9));
    QCOMPARE(since.size(), 299);
    QCOMPARE(since.first().ticket.number, QStringLiteral("00002701"));
    QCOMPARE(since.last().ticket.number, QStringLiteral("00003000"));
    QVERIFY(!numbers(since).contains(QStringLiteral("00002950")));
    // A moment within the day.
    since = TicketJournal::Since(journal, first.addDays(9).addSecs(299 * 60));
    QCOMPARE(numbers(since), QStringList{QStringLiteral("00003000")});
    // Nothing since: the last save all the same.
    QCOMPARE(numbers(TicketJournal::Since(journal, first.addDays(30))),
             QStringList{QStringLiteral("00003000")});
    // No time: every whole line.
    QCOMPARE(TicketJournal::Since(journal, {}).size(), 2999);
    QCOMPARE(TicketJournal::Since(journal, {}), TicketJournal::Read(journal));
    // A line of another program written a moment after a newer one's.
    for (const auto &[number, at] :
         {std::pair{"00003001", "2026-12-14 20:00:00"}, std::pair{"00003002", "2026-12-14 19:59:40"},
          std::pair{"00003003", "2026-12-14 20:01:00"}})
        QVERIFY(TicketJournal::Append(
            journal, entry(QString::fromLatin1(number), QString(), QString::fromLatin1(at)), &why));
    QCOMPARE(numbers(TicketJournal::Since(journal, QDateTime(QDate(2026, 12, 14), QTime(19, 59, 50)))),
             (QStringList{QStringLiteral("00003001"), QStringLiteral("00003003")}));
    QCOMPARE(
        numbers(TicketJournal::Since(journal, QDateTime(QDate(2026, 12, 14), QTime(19, 59, 30)))),
        (QStringList{QStringLiteral("00003001"), QStringLiteral("00003002"), QStringLiteral("00003003")}));
}

void tst_ticket_journal::failedAppendLeavesTheJournalAsItWas() {
    TestHome home;
    const QString journal = home.file(QStringLiteral("saved"));
    QString why;
    QVERIFY(TicketJournal::Append(journal, entry(QStringLiteral("00000001"), QStringLiteral("浙A1")), &why));
    const QByteArray before = readBytes(journal);
    // The disk fills halfway through the line.
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    limit.rlim_cur = rlim_t(before.size() + 20);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool appended =
        TicketJournal::Append(journal, entry(QStringLiteral("00000002"), QStringLiteral("浙A2")), &why);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    QVERIFY(!appended);
    QCOMPARE(why, QStringLiteral("无法写入保存记录 %1（文件超出了系统允许的大小）").arg(journal));
    QCOMPARE(readBytes(journal), before);
    // A folder that cannot hold it.
    QVERIFY(!TicketJournal::Append(home.file(QStringLiteral("no/such/folder/saved")),
                                   entry(QStringLiteral("00000002"), QString()), &why));
    QVERIFY2(why.startsWith(QStringLiteral("无法写入保存记录 ")), qPrintable(why));
}

void tst_ticket_journal::saveNotJournalledIsNotConfirmed() {
    if (TestStore::onServer())
        QSKIP("a server keeps no journal on the PC");
    TicketFormSession w;
    // The disk holding the journal is full.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), journalFile()));
    saveNew(w, QStringLiteral("浙A00001"));
    const QList<MsgBox::Shown> shown = w.messages;
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(
        shown[0].text,
        QStringLiteral("送货单 00000001 已存入数据库，但无法写入保存记录 %1（磁盘已满）。数据库文件损坏时，"
                       "它无法从保存记录恢复：请尽快腾出磁盘空间，或请技术人员检查。")
            .arg(journalFile()));
    QCOMPARE(shown[1].text, QStringLiteral("是否打印送货单？"));
    w.messages.clear();
    // Stored once: the window goes on as after a save, never saving it twice.
    QCOMPARE(w.form.mode(), RecordMode::Initial);
    QCOMPARE(testConn().open(QStringLiteral("select * from TranMain")).recordCount(), 1);
    // A correction tells the same.
    correct(w, QStringLiteral("00000001"), QStringLiteral("2号楼"));
    QVERIFY2(w.texts().value(0).startsWith(
                 QStringLiteral("送货单 00000001 的更正已存入数据库，但无法写入保存记录")),
             "");
    // With room again, the next save is journalled and confirmed.
    QVERIFY(QFile::remove(journalFile()));
    saveNew(w, QStringLiteral("浙A00002"));
    QCOMPARE(w.texts().value(0), QStringLiteral("送货单 00000002 保存成功!"));
    QCOMPARE(TicketJournal::Read(journalFile()).size(), 1);
}

void tst_ticket_journal::olderSavesDroppedWhileProgramsAppend() {
    TestHome home;
    const QString journal = home.file(QStringLiteral("saved"));
    QString why;
    for (int i = 0; i < 200; ++i)
        QVERIFY(TicketJournal::Append(journal,
                                      entry(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), QString(),
                                            QDateTime(QDate(2026, 12, 1), QTime(8, 0))
                                                .addSecs(i * 3600)
                                                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                                      &why));
    // Two programs append while the journal is shortened.
    std::atomic<int> appended{0};
    std::vector<std::thread> programs;
    for (int p = 0; p < 2; ++p)
        programs.emplace_back([&, p] {
            for (int i = 0; i < 150; ++i) {
                QString failed;
                if (TicketJournal::Append(
                        journal,
                        entry(QStringLiteral("9%1%2").arg(p).arg(i, 6, 10, QLatin1Char('0')), QString(),
                              QStringLiteral("2026-12-20 08:00:00")),
                        &failed))
                    ++appended;
            }
        });
    for (int round = 0; round < 20; ++round)
        QVERIFY2(TicketJournal::DropBefore(journal, QDateTime(QDate(2026, 12, 5), QTime(8, 0)), &why),
                 qPrintable(why));
    for (std::thread &t : programs)
        t.join();
    QCOMPARE(appended.load(), 300);
    int spoiled = -1;
    const QList<TicketJournal::Entry> entries = TicketJournal::Read(journal, &spoiled);
    QCOMPARE(spoiled, 0);
    // Every save from the fifth on, and every one appended meanwhile.
    QCOMPARE(entries.size(), (200 - 96) + 300);
    QCOMPARE(entries.first().savedAt, QStringLiteral("2026-12-05 08:00:00"));
    QStringList later;
    for (const TicketJournal::Entry &e : entries)
        if (e.ticket.number.startsWith(QLatin1Char('9')))
            later << e.ticket.number;
    QCOMPARE(QSet<QString>(later.begin(), later.end()).size(), 300);
}

void tst_ticket_journal::replayGivesBackWhatTheCopyLacks() {
    if (TestStore::onServer())
        QSKIP("the journal is a store file's");
    TicketFormSession w;
    for (int i = 1; i <= 3; ++i)
        saveNew(w, QStringLiteral("浙A0000%1").arg(i));
    // The copy of the morning.
    StoreCopy copy(w.home.storeFile(), w.home.file(QStringLiteral("backup")), Clock::now(), 30);
    copy.runToEnd();
    QCOMPARE(copy.outcome(), StoreCopy::Outcome::Kept);
    // The day goes on: new tickets, corrections of old and new ones.
    saveNew(w, QStringLiteral("浙A00004"));
    correct(w, QStringLiteral("00000002"), QStringLiteral("2号楼"));
    saveNew(w, QStringLiteral("浙A00005"));
    correct(w, QStringLiteral("00000004"), QStringLiteral("3号楼"));
    correct(w, QStringLiteral("00000004"), QStringLiteral("4号楼"));
    w.texts();
    const QList<TicketJournal::Entry> entries = TicketJournal::Read(journalFile());
    QCOMPARE(entries.size(), 8);

    Connection restored(QStringLiteral("restored"));
    restored.openSqliteFile(copy.keptFile());
    // The copy lacks the day's two new tickets and three corrections.
    QCOMPARE(TicketStore(restored).savesLacked(entries), entries.mid(3));
    QVERIFY(TicketStore(testConn()).savesLacked(entries).isEmpty());
    const TicketStore::Replayed done = TicketStore(restored).replay(entries);
    QCOMPARE(done.added, 2);
    QCOMPARE(done.corrected, 3);
    QCOMPARE(done.alreadyThere, 3);
    QVERIFY(done.renumbered.isEmpty());
    // The copy now holds the day as the store does: tickets, versions, offered values.
    QCOMPARE(dump(restored), dump(testConn()));
    // Once: a second replay changes nothing.
    const TicketStore::Replayed again = TicketStore(restored).replay(entries);
    QCOMPARE(again.alreadyThere, 8);
    QCOMPARE(again.added + again.corrected, 0);
    QCOMPARE(dump(restored), dump(testConn()));
    QVERIFY(TicketStore(restored).savesLacked(entries).isEmpty());
    // A later correction in the store than a journalled one stays.
    restored.execute(
        QStringLiteral("update TranSub set jbl = ?, SBTime = ? where SBNO = ?"),
        {QStringLiteral("5号楼"), QStringLiteral("2026-12-31 00:00:00"), QStringLiteral("00000004")});
    QCOMPARE(TicketStore(restored).replay(entries).corrected, 0);
    QVERIFY(TicketStore(restored).savesLacked(entries).isEmpty());
    QCOMPARE(
        restored.open(QStringLiteral("select jbl from TranSub where SBNO = ?"), {QStringLiteral("00000004")})
            .value(QStringLiteral("jbl"))
            .toString(),
        QStringLiteral("5号楼"));
}

void tst_ticket_journal::replayRenumbersATakenNumber() {
    if (TestStore::onServer())
        QSKIP("the journal is a store file's");
    TicketFormSession w;
    saveNew(w, QStringLiteral("浙A00001"));
    saveNew(w, QStringLiteral("浙A00002"));
    correct(w, QStringLiteral("00000002"), QStringLiteral("2号楼"));
    w.texts();
    // A copy that gave number 2 to another ticket (typed after an older restore).
    Connection other(QStringLiteral("other"));
    const QString otherFile = w.home.file(QStringLiteral("other.mdb"));
    StoreSchema::createStore(otherFile);
    other.openSqliteFile(otherFile);
    other.execute(QStringLiteral("insert into TranMain (SBNO, SBDate, SBTime, Maker) values (?, ?, ?, ?)"),
                  {QStringLiteral("00000002"), QStringLiteral("20261214"),
                   QStringLiteral("2026-12-14 17:00:00"), QStringLiteral("op1")});
    const QList<TicketJournal::Entry> entries = TicketJournal::Read(journalFile());
    QCOMPARE(TicketStore(other).savesLacked(entries).size(), 3);
    const TicketStore::Replayed done = TicketStore(other).replay(entries);
    QCOMPARE(done.renumbered, QStringList{QStringLiteral("00000002 → 00000003")});
    // Held now, the renumbered ticket and its correction too: the next start asks nothing.
    QVERIFY(TicketStore(other).savesLacked(entries).isEmpty());
    QCOMPARE(done.added, 2);
    QCOMPARE(done.corrected, 1);
    // Neither ticket is lost, and the correction went to the ticket it corrected.
    QStringList problems;
    const Ticket moved = TicketStore(other).read(QStringLiteral("00000003"), &problems);
    QVERIFY(problems.isEmpty());
    QCOMPARE(moved.truck, QStringLiteral("浙A00002"));
    QCOMPARE(moved.mixingPlant, QStringLiteral("2号楼"));
    QCOMPARE(
        other.open(QStringLiteral("select Maker from TranMain where SBNO = ?"), {QStringLiteral("00000002")})
            .value(QStringLiteral("Maker"))
            .toString(),
        QStringLiteral("op1"));
}

// A field the store keeps beside the number, the dates, the company and the
// body's boxes (the order a ticket was delivered against) goes with the line
// by its column, and comes back with the replay; a line written before a box
// was added reads it empty.
void tst_ticket_journal::everyKeptFieldGoesWithTheLine() {
    TicketFormSession w;
    TicketJournal::Entry plain = entry(QStringLiteral("00000001"), QStringLiteral("浙A1"));
    QVERIFY(!TicketJournal::Line(plain).contains("\"f\""));
    QCOMPARE(*TicketJournal::FromLine(TicketJournal::Line(plain)), plain);

    TicketJournal::Entry ofOrder = entry(QStringLiteral("00000002"), QStringLiteral("浙A2"));
    ofOrder.ticket.orderNumber = QStringLiteral("00000007");
    const QByteArray line = TicketJournal::Line(ofOrder);
    QVERIFY2(line.contains("\"f\":{\"OrderNo\":\"00000007\"}"), line.constData());
    QCOMPARE(*TicketJournal::FromLine(line), ofOrder);
    const TicketStore::Replayed replayed = TicketStore(testConn()).replay({ofOrder});
    QCOMPARE(replayed.added, 1);
    QCOMPARE(testConn()
                 .open(QStringLiteral("select OrderNo from TranMain where SBNO = ?"), {ofOrder.ticket.number})
                 .value(QStringLiteral("OrderNo"))
                 .toString(),
             QStringLiteral("00000007"));

    // One box fewer, as a line of a version before the last box was added.
    QJsonObject older = QJsonDocument::fromJson(line.left(line.lastIndexOf('\t'))).object();
    QJsonArray boxes = older.value(QStringLiteral("b")).toArray();
    boxes.removeLast();
    older.insert(QStringLiteral("b"), boxes);
    const std::optional<TicketJournal::Entry> read =
        TicketJournal::FromLine(signedLine(QJsonDocument(older).toJson(QJsonDocument::Compact)));
    QVERIFY(read);
    QCOMPARE(read->ticket.truck, QStringLiteral("浙A2"));
    QCOMPARE(read->ticket.receiptSignature, QString());
    // A line of more boxes than there are is no line of this program's.
    boxes.append(QStringLiteral("甲"));
    boxes.append(QStringLiteral("乙"));
    older.insert(QStringLiteral("b"), boxes);
    QVERIFY(!TicketJournal::FromLine(signedLine(QJsonDocument(older).toJson(QJsonDocument::Compact))));
}

QTEST_GUILESS_MAIN(tst_ticket_journal)
#include "tst_ticket_journal.moc"
