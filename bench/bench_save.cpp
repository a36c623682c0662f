// Saving a new ticket (存档), against the SQLite library writing the same two
// rows in one transaction on the same file; at 1,000 and at 1,000,000 stored
// tickets. With --concurrent: four programs saving 250 tickets each at once.
//
//   bench_save [--root DIR] [--large N] [benchmark options]
//   bench_save --concurrent [--root DIR]
#include "BenchReport.h"
#include "BenchStore.h"
#include "foundation/StoreSchema.h"
#include "foundation/modSys.h"
#include "tickets/TicketForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

QString smallHome, largeHome;

// A ticket window that types a ticket and saves it; questions answered No.
struct Saver {
    TicketForm form;
    int refused = 0; // saves that found their number taken or the store busy, and were repeated

    Saver() {
        form.setPresenter([](const MsgBox::Shown &) { return MsgBox::Answer::No; });
        form.Load();
    }
    void save(int i) {
        form.AddNew();
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        form.setText(1, QStringLiteral("杭州某某混凝土有限公司"));
        for (int c = 0; c < 23; ++c)
            form.setText(2 + c, QString::fromStdString(texts[c]));
        form.Save();
        for (int tries = 0; form.adding(); ++tries) { // not saved: press 存档 again, as a clerk would
            if (tries == 100)
                throw std::runtime_error("a ticket could not be saved in 100 tries");
            ++refused;
            form.Save();
        }
    }
};

bool openHome(const QString &home) {
    qputenv("VORLANE_HOME", home.toLocal8Bit());
    const QString failure = modSys::OpenDataStore();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return false;
    }
    modSys::CurrentUserId = QStringLiteral("admin");
    return true;
}

void programSave(benchmark::State &state, const QString &home) {
    openHome(home);
    Saver saver;
    int i = 0;
    for (auto _ : state)
        saver.save(i++);
    modSys::ReleaseConnections();
}

void rawSave(benchmark::State &state, const QString &home) {
    sqlite3 *db = BenchStore::openRaw(home);
    sqlite3_stmt *head = nullptr, *body = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into TranMain (SBNO, SBDate, FactId, SBTime, Maker) values (?, ?, ?, ?, ?)",
                       -1, &head, nullptr);
    sqlite3_prepare_v2(
        db,
        "insert into TranSub (SBNO, SBDate, SBTime, FactId, hnid, slkl, snzl, tld, tjj, lfm, sgdw, "
        "gdmc, sgbw, jbl, ch, jzfs, rq, pbdh, ljtl, fcsj, xhsj, czy, jdy, ddsj, xwsj, jsy, qm) values "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &body, nullptr);
    int i = 0;
    for (auto _ : state) {
        const std::string no = "R" + std::to_string(state.iterations()) + "-" + std::to_string(i++) + "-" +
                               std::to_string(reinterpret_cast<std::uintptr_t>(&state));
        const std::string date = "20261215", stamp = "2026-12-15 09:30:00",
                          company = "杭州某某混凝土有限公司";
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const char *headValues[] = {no.c_str(), date.c_str(), company.c_str(), stamp.c_str(), "admin"};
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_text(head, c + 1, headValues[c], -1, SQLITE_TRANSIENT);
        sqlite3_step(head);
        sqlite3_reset(head);
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        const char *bodyHead[] = {no.c_str(), date.c_str(), stamp.c_str(), company.c_str()};
        for (int c = 0; c < 4; ++c)
            sqlite3_bind_text(body, c + 1, bodyHead[c], -1, SQLITE_TRANSIENT);
        for (int c = 0; c < 23; ++c)
            sqlite3_bind_text(body, 5 + c, texts[c].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(body);
        sqlite3_reset(body);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(head);
    sqlite3_finalize(body);
    // The reference's rows are not tickets of the program: remove them again.
    sqlite3_exec(db, "delete from TranSub where SBNO like 'R%'; delete from TranMain where SBNO like 'R%'",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

int saverProcess(const QString &home, int count, qint64 startAt) {
    if (!openHome(home))
        return 1;
    Saver saver;
    // All programs begin together, once each has started up.
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::msleep(1);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < count; ++i)
        saver.save(i);
    std::printf("%d %lld %lld\n", saver.refused, started, QDateTime::currentMSecsSinceEpoch());
    modSys::ReleaseConnections();
    return 0;
}

int concurrent(const QString &root, const char *self) {
    const QString home = root + QStringLiteral("/concurrent");
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/rpt"));
    StoreSchema::createStore(home + QStringLiteral("/rpt/ERP.MDB"));
    QList<QProcess *> savers;
    const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 2000);
    for (int p = 0; p < 4; ++p) {
        auto *saver = new QProcess;
        saver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver->start(QString::fromLocal8Bit(self),
                     {QStringLiteral("--saver"), home, QStringLiteral("250"), startAt});
        savers << saver;
    }
    int refused = 0;
    bool ok = true;
    qint64 lastStart = 0, firstEnd = std::numeric_limits<qint64>::max();
    for (QProcess *saver : savers) {
        ok = saver->waitForFinished(600000) && saver->exitCode() == 0 && ok;
        const QList<QByteArray> report = saver->readAllStandardOutput().trimmed().split(' ');
        refused += report.value(0).toInt();
        lastStart = std::max(lastStart, report.value(1).toLongLong());
        firstEnd = std::min(firstEnd, report.value(2).toLongLong());
        delete saver;
    }
    std::printf("the four programs were all saving at once for %lld ms\n",
                std::max<qint64>(0, firstEnd - lastStart));
    openHome(home);
    const int heads = modSys::DataConn.open(QStringLiteral("select * from TranMain")).recordCount();
    const RecordSet numbers = modSys::DataConn.open(
        QStringLiteral("select min(SBNO) as lo, max(SBNO) as hi, count(distinct SBNO) as n from TranMain"));
    const int withOneBody =
        modSys::DataConn
            .open(QStringLiteral("select m.SBNO from TranMain m where (select count(*) from "
                                 "TranSub s where s.SBNO = m.SBNO) = 1"))
            .recordCount();
    std::printf(
        "four programs x 250 saves: %d tickets, %d distinct numbers %s to %s, %d with exactly one body; "
        "%d saves had to be repeated; all programs finished: %s\n",
        heads, numbers.value(QStringLiteral("n")).toInt(),
        qPrintable(numbers.value(QStringLiteral("lo")).toString()),
        qPrintable(numbers.value(QStringLiteral("hi")).toString()), withOneBody, refused, ok ? "yes" : "no");
    modSys::ReleaseConnections();
    return heads == 1000 && withOneBody == 1000 && ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString root = QStringLiteral("/tmp/vorlane-bench");
    int large = 1000000;
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--saver" && i + 3 < argc)
            return saverProcess(QString::fromLocal8Bit(argv[i + 1]), std::stoi(argv[i + 2]),
                                std::stoll(argv[i + 3]));
        if (a == "--root" && i + 1 < argc)
            root = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--large" && i + 1 < argc)
            large = std::stoi(argv[++i]);
        else if (a == "--concurrent")
            return concurrent(root, argv[0]);
        else
            rest.push_back(argv[i]);
    }
    std::printf("preparing stores of 1000 and %d tickets below %s ...\n", large, qPrintable(root));
    smallHome = BenchStore::prepare(root, 1000);
    largeHome = BenchStore::prepare(root, large);

    BenchReport::Pairs pairs;
    pairs.add(
        "save a new ticket, 1000 stored", [](benchmark::State &s) { programSave(s, smallHome); },
        [](benchmark::State &s) { rawSave(s, smallHome); }, 50);
    pairs.add(
        "save a new ticket, " + std::to_string(large) + " stored",
        [](benchmark::State &s) { programSave(s, largeHome); },
        [](benchmark::State &s) { rawSave(s, largeHome); }, 50);
    return pairs.run(rest);
}
