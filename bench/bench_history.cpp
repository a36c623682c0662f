// The cost of a ticket's history. A correction (更新, 存档) with its version
// kept, against the same correction without it (the three writes of a
// correction on the same connection, in one transaction), at 1,000,000
// stored tickets; and a print's journal write against that correction. With
// --kill: a correcting program killed (SIGKILL) 100 times, after which every
// ticket's versions must match its corrections.
//
//   bench_history [--root DIR] [--large N] [benchmark options]
//   bench_history --kill [--root DIR]
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchStore.h"
#include "foundation/Clock.h"
#include "store/DataStore.h"
#include "store/StoreSchema.h"
#include "tickets/TicketHistory.h"
#include "tickets/TicketStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <string>

namespace {

QString largeHome;
int largeCount = 1000000;

// A stored ticket chosen at random, read as the ticket window reads it.
TicketHistory::Version someTicket(std::mt19937 &random) {
    const QString number = QString::fromStdString(
        BenchStore::number(std::uniform_int_distribution<int>(0, largeCount - 1)(random)));
    QStringList problems;
    return TicketStore(BenchStore::store().data()).readVersion(number, &problems);
}

void correctWithHistory(benchmark::State &state) {
    BenchStore::openHome(largeHome);
    std::mt19937 random(1);
    const TicketStore store(BenchStore::store().data());
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TicketHistory::Version shown = someTicket(random);
        Ticket t = shown.ticket;
        t.truck = QStringLiteral("浙A%1").arg(++i);
        state.ResumeTiming();
        if (store.correct(t, shown, QStringLiteral("admin")).outcome != TicketStore::SaveOutcome::Saved)
            state.SkipWithError("correction failed");
    }
    BenchStore::store().release();
}

// The same correction as the program wrote it before it kept versions.
void correctWithoutHistory(benchmark::State &state) {
    BenchStore::openHome(largeHome);
    std::mt19937 random(2);
    const QString bodySql =
        QStringLiteral("insert into TranSub (SBNO, SBDate, SBTime, FactId, %1) values (?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(TicketStore::BodyColumns().join(QStringLiteral(", ")));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ticket t = someTicket(random).ticket;
        t.truck = QStringLiteral("浙B%1").arg(++i);
        state.ResumeTiming();
        Transaction tr(BenchStore::store().data());
        const QString stamp = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        BenchStore::store().data().executeWithNext(
            QStringLiteral("update TranMain set SBDate = ?, FactId = ?, Editor = ? where SBNO = ?"),
            {t.date, t.company, QStringLiteral("admin"), t.number});
        BenchStore::store().data().executeWithNext(QStringLiteral("delete from TranSub where SBNO = ?"),
                                                   {t.number});
        QVariantList row{t.number, t.date, stamp, t.company};
        for (int b = 2; b < Ticket::BoxCount; ++b)
            row << t.box(b);
        BenchStore::store().data().executeWithNext(bodySql, row);
        tr.commit();
    }
    BenchStore::store().release();
}

void recordPrint(benchmark::State &state) {
    BenchStore::openHome(largeHome);
    std::mt19937 random(3);
    const TicketHistory history(BenchStore::store().data());
    for (auto _ : state) {
        state.PauseTiming();
        const QString number = QString::fromStdString(
            BenchStore::number(std::uniform_int_distribution<int>(0, largeCount - 1)(random)));
        state.ResumeTiming();
        history.nextCopy(number); // the mark is decided before printing
        history.recordPrint(number, 1, QStringLiteral("admin"), QStringLiteral("默认打印机"), Clock::now());
    }
    BenchStore::store().release();
}

// --kill: the tickets each carry their correction count in 配比单号 ("rev 3").
constexpr int killTickets = 50;

int revisionOf(const Ticket &t) {
    return t.mixDesignNumber.mid(4).toInt();
}

// A correcting program: corrects tickets at random, each one revision on.
int correctorProcess(const QString &home) {
    if (!BenchStore::openHome(home))
        return 1;
    const TicketStore store(BenchStore::store().data());
    std::mt19937 random(static_cast<unsigned>(QCoreApplication::applicationPid()));
    for (;;) {
        const QString number = QString::fromStdString(
            BenchStore::number(std::uniform_int_distribution<int>(0, killTickets - 1)(random)));
        QStringList problems;
        const TicketHistory::Version shown = store.readVersion(number, &problems);
        if (!problems.isEmpty())
            continue;
        Ticket t = shown.ticket;
        t.mixDesignNumber = QStringLiteral("rev %1").arg(revisionOf(t) + 1);
        store.correct(t, shown, QStringLiteral("op%1").arg(revisionOf(t)));
    }
}

int storedVersions() {
    return BenchStore::store()
        .data()
        .open(QStringLiteral("select count(*) as n from TranHist"))
        .value(QStringLiteral("n"))
        .toInt();
}

// Every ticket at revision R has exactly the versions 1 .. R, version v
// holding revision v - 1 whole; the corrections add up to the versions.
bool checkVersions() {
    int corrections = 0, wrong = 0;
    for (int i = 0; i < killTickets; ++i) {
        const QString number = QString::fromStdString(BenchStore::number(i));
        const QList<TicketHistory::Version> versions =
            TicketHistory(BenchStore::store().data()).versions(number);
        const int revision = revisionOf(versions.last().ticket);
        corrections += revision;
        bool ok = versions.size() == revision + 1;
        for (int v = 0; ok && v < versions.size(); ++v) {
            const Ticket &t = versions[v].ticket;
            ok = versions[v].number == v + 1 && revisionOf(t) == v &&
                 t.mixDesignNumber == QStringLiteral("rev %1").arg(v) &&
                 t.truck == QString::fromStdString(BenchStore::bodyTexts(i)[10]) &&
                 t.company == QStringLiteral("杭州某某混凝土有限公司");
        }
        wrong += ok ? 0 : 1;
    }
    const int heads = BenchStore::store()
                          .data()
                          .open(QStringLiteral("select count(*) as n from TranMain"))
                          .value(QStringLiteral("n"))
                          .toInt();
    const int bodies = BenchStore::store()
                           .data()
                           .open(QStringLiteral("select count(*) as n from TranSub"))
                           .value(QStringLiteral("n"))
                           .toInt();
    std::printf(
        "%s: %d tickets, %d bodies, %d corrections stored, %d versions kept, %d tickets whose versions "
        "do not match their corrections\n",
        qPrintable(BenchStore::store().data().storeName()), heads, bodies, corrections, storedVersions(),
        wrong);
    return wrong == 0 && heads == killTickets && bodies == killTickets && corrections == storedVersions();
}

int killWhileCorrecting(const QString &root, const char *self, int kills) {
    const QString home = root + QStringLiteral("/history-kill");
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/rpt"));
    StoreSchema::createStore(home + QStringLiteral("/rpt/ERP.MDB"));
    BenchStore::openHome(home);
    for (int i = 0; i < killTickets; ++i) {
        Ticket t;
        t.date = QStringLiteral("20261215");
        t.company = QStringLiteral("杭州某某混凝土有限公司");
        const std::vector<std::string> texts = BenchStore::bodyTexts(i);
        for (int b = 2; b < Ticket::BoxCount; ++b)
            t.box(b) = QString::fromStdString(texts[b - 2]);
        t.mixDesignNumber = QStringLiteral("rev 0");
        TicketStore(BenchStore::store().data()).add(t, QStringLiteral("maker"));
    }
    std::mt19937 random(20261216);
    for (int k = 0; k < kills; ++k) {
        const int before = storedVersions();
        QProcess corrector;
        corrector.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        corrector.start(QString::fromLocal8Bit(self), {QStringLiteral("--corrector"), home});
        corrector.waitForStarted();
        // Killed at a random moment once it is correcting.
        while (storedVersions() == before && corrector.state() == QProcess::Running)
            QThread::usleep(200);
        QThread::usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        ::kill(static_cast<pid_t>(corrector.processId()), SIGKILL);
        corrector.waitForFinished();
    }
    std::printf("%d kills of a correcting program\n", kills);
    const bool ok = checkVersions();
    BenchStore::store().release();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--corrector")
        return correctorProcess(QString::fromLocal8Bit(argv[2]));
    BenchOptions options(argc, argv, {"--root", "--large"}, {"--kill"});
    std::vector<char *> &rest = options.rest();
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    if (options.has("--kill"))
        return killWhileCorrecting(root, argv[0], 100);
    largeCount = options.number("--large", 1000000);
    std::printf("preparing a store of %d tickets below %s ...\n", largeCount, qPrintable(root));
    largeHome = BenchStore::prepare(root, largeCount);

    BenchReport::Pairs pairs("without history");
    pairs.add("correct a ticket, " + std::to_string(largeCount) + " stored", correctWithHistory,
              correctWithoutHistory, 50);
    pairs.add("record a print vs correct without history, " + std::to_string(largeCount) + " stored",
              recordPrint, correctWithoutHistory, 50);
    return pairs.run(rest);
}
