/*
 * Times whole processes from outside, the program up to its login window and the sqlite3 shell up
 * to its end, and brings homes and stores into the state a start is to be measured from. A failed
 * run comes back as a Run with a negative time and the reason in words, not as an exception. The
 * store helpers work on the tables derived from the tickets: one fingerprints them, another drops
 * them so that the next start meets a store without them.
 */
#include "BenchStart.h"

#include "store/StoreBackup.h"
#include "store/StoreSchema.h"
#include "store/TicketValues.h"
#include "store/TicketValuesBuild.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <unistd.h>

BenchStart::Run BenchStart::startProgram(const QString &program, const QString &home, int timeoutMs) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORLANE_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VORLANE_STARTUP_PROBE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    Run run;
    QByteArray out;
    QElapsedTimer took;
    took.start();
    p.start(program, {});
    // Waits in slices of 20 ms so that the timeout is noticed; output ends a slice early, so the
    // slice does not coarsen the time. The output is gathered up because the line may arrive in
    // pieces.
    while (took.elapsed() < timeoutMs && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(20);
        out += p.readAllStandardOutput();
        if (out.contains("login window shown")) {
            run.ms = double(took.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!run.shown()) {
        p.kill();
        // Qt's own notes about the environment are not the program's words.
        QStringList said;
        for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty() && !line.contains(QLatin1String("QStandardPaths")) &&
                !line.contains(QLatin1String("propagateSizeHints")))
                said << line.trimmed();
        }
        run.said =
            said.isEmpty() ? QStringLiteral("nothing said within the time") : said.join(QLatin1Char(' '));
    }
    // The time is already taken, so the ending is not counted. Without this wait the destructor of
    // p would kill the program while it is still closing down.
    p.waitForFinished(120000); // the program's end
    return run;
}

BenchStart::Run BenchStart::openWithShell(const QString &file) {
    QProcess p;
    Run run;
    QElapsedTimer took;
    took.start();
    // SQLite reads a file only when a statement needs it, so the query makes the shell really read
    // the catalogue.
    p.start(QStringLiteral("sqlite3"), {file, QStringLiteral("select count(*) from sqlite_master")});
    if (p.waitForFinished(60000) && p.exitCode() == 0)
        run.ms = double(took.nsecsElapsed()) / 1e6;
    else
        run.said = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return run;
}

// The kernel drops only clean pages, so changed ones are first written out by the sync.
bool BenchStart::dropFileCache() {
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

void BenchStart::noCopyToday(const QString &home) {
    const QString folder = home + QStringLiteral("/backup");
    QDir().mkpath(folder);
    QFile mark(folder + QLatin1Char('/') + StoreBackup::copyName(QDateTime::currentDateTime()));
    // Opening for writing creates the file, but also empties one that already has this name, so
    // the home must not hold a copy worth keeping.
    if (mark.open(QIODevice::WriteOnly))
        mark.close();
}

QString BenchStart::defaultProgram() {
    // The path is known only once a QCoreApplication exists.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../vorlane");
}

QByteArray BenchStart::valuesHash(const Connection &conn) {
    TicketValues::CatchUp(conn); // the uses left to be counted, as the offers count them first
    QStringList lines;
    for (const QString &table : TicketValues::DerivedTables()) {
        RowStream rows = conn.stream(QStringLiteral("select * from %1").arg(table));
        while (rows.next()) {
            // The table's name starts the line, so that equal rows of two tables stay distinct.
            QString line = table;
            for (int c = 0; c < rows.columnCount(); ++c)
                line += QLatin1Char('|') + rows.text(c);
            lines << line;
        }
    }
    // The queries ask for no order, so sorting is what makes equal contents give equal hashes.
    lines.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &line : std::as_const(lines))
        hash.addData(line.toUtf8() + '\n');
    // 16 hex digits, the first 8 bytes of the SHA-256.
    return hash.result().toHex().left(16);
}

void BenchStart::makeOlder(const Connection &conn) {
    QStringList tables = TicketValues::DerivedTables();
    tables << TicketValuesBuild::MarkerTable();
    for (const QString &table : std::as_const(tables)) {
        if (StoreSchema::hasTable(conn, table))
            conn.execute(QStringLiteral("drop table %1").arg(table));
    }
}

// Sorts its own copy, so the caller's order stays. {3, 1, 2} gives 2 and {4, 1, 3, 2} gives 2.5.
// The -1 of a failed run would count as a value, so leave those out.
double BenchStart::median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
