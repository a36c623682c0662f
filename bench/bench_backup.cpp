// A copy of the 1,000,000-ticket store while a program saves tickets, against
// the same saves without a copy running.
//
// The program saves tickets through the ticket window's logic, one in every
// turn of the event loop, as fast as it can (far more often than any clerk);
// the copy runs as it does at the day's first start: in steps between the
// turns, through the program's own connection, then checked in a thread of
// its own. Then the same number of saves again with no copy running. Each
// save's time is taken from the moment it was due (its turn came up) to its
// end, so a copy step that ran before it counts against it.
//
// With --other-program the saves come from another program (another process,
// one save every --every milliseconds), and the copy reads through a
// connection of its own, as the copy at the end of a program does.
//
//   bench_backup [--root DIR] [--pages N] [--rounds N]
//   bench_backup --other-program [--every MS] [--root DIR] [--pages N]
#include "BenchStore.h"
#include "store/StoreBackup.h"
#include "store/StoreCheck.h"
#include "tickets/TicketForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A ticket window that types a ticket and saves it; questions answered No.
struct Saver {
    TicketForm form{BenchStore::store().data(), BenchStore::user()};
    int next = 0;

    Saver() {
        form.setPresenter([](const MsgBox::Shown &) { return MsgBox::Answer::No; });
        form.load();
    }
    void save() {
        form.addNew();
        const std::vector<std::string> texts = BenchStore::bodyTexts(next++);
        form.setText(1, QStringLiteral("杭州某某混凝土有限公司"));
        for (int c = 0; c < 23; ++c)
            form.setText(2 + c, QString::fromStdString(texts[c]));
        form.save();
        for (int tries = 0; form.adding(); ++tries) {
            if (tries == 100)
                throw std::runtime_error("a ticket could not be saved in 100 tries");
            form.save();
        }
    }
};

struct Times {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double at(double q) const {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, size_t(q * double(s.size())))];
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    void print(const char *what) const {
        std::printf("  %-34s %6zu saves  median %7.3f ms  99%% %7.3f ms  longest %8.3f ms\n", what, ms.size(),
                    at(0.5), at(0.99), max());
    }
};

void writeFile(const QString &file) {
    QFile f(file);
    f.open(QIODevice::WriteOnly);
}

// Saves in the turns of the event loop until `enough` says so; each time from
// the moment its turn came due to its end.
void saveInTurns(Saver &saver, const std::function<bool(int)> &enough,
                 const std::function<Times *()> &bucket) {
    QEventLoop loop;
    QElapsedTimer due;
    QTimer turn;
    turn.setSingleShot(true);
    int saved = 0;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (enough(saved)) {
            loop.quit();
            return;
        }
        Times *into = bucket();
        saver.save();
        if (into)
            into->add(double(due.nsecsElapsed()) / 1e6);
        ++saved;
        due.start();
        turn.start(0);
    });
    due.start();
    turn.start(0);
    loop.exec();
}

int samePrograms(const QString &home, const QString &folder, int pages, int rounds) {
    if (!BenchStore::openHome(home))
        return 1;
    Saver saver;
    for (int round = 0; round < rounds; ++round) {
        QDir(folder).removeRecursively();
        Times before, reading, checking, after;
        // The same saves without a copy, just before and just after: the disk's speed drifts.
        saveInTurns(
            saver, [&](int saved) { return saved >= 300; }, [&]() -> Times * { return &before; });
        StoreCopy copy(StoreBackup::storeFile(), folder, QDateTime::currentDateTime(), 1);
        copy.setPagesPerStep(pages);
        copy.readThrough(BenchStore::store().data().sqliteHandle());
        QElapsedTimer took;
        took.start();
        copy.start();
        saveInTurns(
            saver, [&](int) { return copy.done(); },
            [&]() -> Times * { return copy.reading() ? &reading : &checking; });
        const qint64 total = took.elapsed();
        const int during = int(reading.ms.size() + checking.ms.size());
        saveInTurns(
            saver, [&](int saved) { return saved >= during; }, [&]() -> Times * { return &after; });

        std::printf("round %d: copy %s in %lld ms (reading %lld ms in steps of %d pages, checking %lld ms), "
                    "%d fresh starts\n",
                    round + 1, copy.outcome() == StoreCopy::Outcome::Kept ? "kept" : "FAILED", total,
                    copy.readingMs(), pages, copy.checkingMs(), copy.restarts());
        Times all = reading, alone = before;
        all.ms.insert(all.ms.end(), checking.ms.begin(), checking.ms.end());
        alone.ms.insert(alone.ms.end(), after.ms.begin(), after.ms.end());
        before.print("no copy, just before");
        reading.print("while the copy read the store");
        checking.print("while the copy was checked");
        after.print("no copy, just after");
        std::printf("  longest save during the copy: %.2f x the longest without; median %.2f x\n",
                    all.max() / alone.max(), all.at(0.5) / alone.at(0.5));
    }
    BenchStore::store().release();
    QDir(folder).removeRecursively();
    return 0;
}

// The other program: saves one ticket every `everyMs` until the stop file
// exists; prints when each save began (ms since the epoch) and how long it took.
int otherProgram(const QString &home, int everyMs, const QString &stopFile) {
    if (!BenchStore::openHome(home))
        return 1;
    Saver saver;
    while (!QFileInfo::exists(stopFile)) {
        const qint64 began = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer t;
        t.start();
        saver.save();
        std::printf("%lld %.3f\n", began, double(t.nsecsElapsed()) / 1e6);
        QThread::msleep(everyMs);
    }
    BenchStore::store().release();
    return 0;
}

// Runs the other program while `during` runs here; the saves that began in that time.
Times otherProgramSaves(const QString &home, int everyMs, const char *self,
                        const std::function<void()> &during) {
    const QString stopFile = QDir::temp().filePath(QStringLiteral("bench-backup-stop"));
    QFile::remove(stopFile);
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QString::fromLocal8Bit(self),
                {QStringLiteral("--saver"), home, QString::number(everyMs), stopFile});
    other.waitForStarted();
    QThread::msleep(1500); // it has started up and is saving
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    during();
    const qint64 to = QDateTime::currentMSecsSinceEpoch();
    writeFile(stopFile);
    other.waitForFinished(-1);
    QFile::remove(stopFile);
    Times times;
    for (const QByteArray &line : other.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() == 2 && f[0].toLongLong() >= from && f[0].toLongLong() <= to)
            times.add(f[1].toDouble());
    }
    return times;
}

int anotherProgram(const QString &home, const QString &folder, int pages, int everyMs, const char *self) {
    QDir(folder).removeRecursively();
    const Times alone = otherProgramSaves(home, everyMs, self, [] { QThread::msleep(10000); });
    StoreCopy copy(StoreBackup::storeFile(), folder, QDateTime::currentDateTime(), 1);
    qint64 total = 0;
    const Times during = otherProgramSaves(home, everyMs, self, [&] {
        copy.setPagesPerStep(pages);
        QElapsedTimer took;
        took.start();
        copy.start();
        QEventLoop loop;
        QObject::connect(&copy, &StoreCopy::finished, &loop, &QEventLoop::quit);
        if (!copy.done())
            loop.exec();
        total = took.elapsed();
    });
    std::printf("another program saving a ticket every %d ms: copy %s in %lld ms (reading %lld ms, checking "
                "%lld ms), %d fresh starts\n",
                everyMs, copy.outcome() == StoreCopy::Outcome::Kept ? "kept" : "FAILED", total,
                copy.readingMs(), copy.checkingMs(), copy.restarts());
    during.print("its saves during the copy");
    alone.print("its saves, no copy");
    std::printf("  longest save: %.2f x the longest without a copy; median %.2f x\n",
                during.max() / alone.max(), during.at(0.5) / alone.at(0.5));
    QDir(folder).removeRecursively();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString root = QStringLiteral("/tmp/vorlane-bench");
    int pages = 64, rounds = 3, every = 1000;
    bool other = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--saver" && i + 3 < argc)
            return otherProgram(QString::fromLocal8Bit(argv[i + 1]), std::stoi(argv[i + 2]),
                                QString::fromLocal8Bit(argv[i + 3]));
        if (a == "--root" && i + 1 < argc)
            root = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--pages" && i + 1 < argc)
            pages = std::stoi(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::stoi(argv[++i]);
        else if (a == "--every" && i + 1 < argc)
            every = std::stoi(argv[++i]);
        else if (a == "--other-program")
            other = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::printf("preparing the store of 1000000 tickets below %s ...\n", qPrintable(root));
    const QString home = BenchStore::prepare(root, 1000000);
    const QString folder = root + QStringLiteral("/backup-bench");
    qputenv("VORLANE_HOME", home.toLocal8Bit());
    const QString store = StoreBackup::storeFile();
    std::printf("store: %.0f MB\n", double(QFileInfo(store).size()) / 1e6);

    QElapsedTimer t;
    t.start();
    const StoreCheck::Verdict verdict = StoreCheck::check(store, StoreCheck::Depth::Quick);
    std::printf("quick check at start: %lld ms (%s)\n", t.elapsed(), verdict.good() ? "good" : "NOT GOOD");

    if (other)
        return anotherProgram(home, folder, pages, every, argv[0]);
    {
        // As when the program ends: nothing saving, a connection of its own.
        QDir(folder).removeRecursively();
        StoreCopy copy(store, folder, QDateTime::currentDateTime(), 1);
        copy.setPagesPerStep(pages);
        t.start();
        copy.runToEnd();
        std::printf("copy with nothing saving: %s in %lld ms (reading %lld ms, checking %lld ms)\n",
                    copy.outcome() == StoreCopy::Outcome::Kept ? "kept" : "FAILED", t.elapsed(),
                    copy.readingMs(), copy.checkingMs());
        QDir(folder).removeRecursively();
    }
    return samePrograms(home, folder, pages, rounds);
}
