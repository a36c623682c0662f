// A program that ends: it takes its copy of the store in its home
// (VORLANE_HOME) as the program does when it ends, at the time given, once
// the moment given (milliseconds since the epoch) has come.
//
//   store_copy_process 2026-12-15T09:30:00 1765000000000
#include "store/StoreBackup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(argv[1]), Qt::ISODate);
    const qint64 startAt = QByteArray(argv[2]).toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::msleep(1);
    StoreCopy copy(StoreBackup::storeFile(), StoreBackup::folder(), when, StoreBackup::copiesKept());
    copy.setPagesPerStep(8); // many steps, so that the programs copy side by side
    copy.runToEnd();
    std::printf("%d %s\n", int(copy.outcome()), qPrintable(copy.keptFile()));
    return copy.outcome() == StoreCopy::Outcome::Kept ? 0 : 1;
}
