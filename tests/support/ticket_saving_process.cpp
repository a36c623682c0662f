// A program that writes tickets of one pour into the store of its home
// (VORLANE_HOME, the store login.ini names) until it is killed: a new ticket
// with its running total taken, then a correction of the one before it (a
// truck of its own, another volume; written over the version it read), over
// and over. After each confirmed
// save it writes a line "saved NUMBER".
//
//   ticket_saving_process SEED
#include "store/ProgramStore.h"
#include "tickets/TicketStore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const int seed = QByteArray(argv[1]).toInt();
    ProgramStore store;
    const QString failure = store.open();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    const TicketStore tickets(store.data());
    QString previous;
    for (int i = 0;; ++i) {
        Ticket t;
        t.date = QStringLiteral("20261215");
        t.contractor = QStringLiteral("城建三公司");
        t.site = i % 3 ? QStringLiteral("阳光花园三期") : QStringLiteral("花园路二期");
        t.buildingPart = QStringLiteral("5号楼二层楼板");
        t.volume = QString::number(8 + (seed + i) % 5);
        t.truck = QStringLiteral("湘A%1").arg((seed + i) % 7);
        t.driver = QStringLiteral("张三");
        TicketStore::PourTotal total;
        if (tickets.add(t, QStringLiteral("op"), &total).outcome == TicketStore::SaveOutcome::Saved) {
            std::printf("saved %s\n", qPrintable(t.number));
            std::fflush(stdout);
        }
        if (!previous.isEmpty()) {
            QStringList problems;
            const TicketHistory::Version shown = tickets.readVersion(previous, &problems);
            if (problems.isEmpty()) {
                Ticket before = shown.ticket;
                before.truck = QStringLiteral("湘X%1-%2").arg(seed).arg(i);
                before.volume = QString::number(i % 4 ? 10 : 11) + QStringLiteral(".5");
                if (tickets.correct(before, shown, QStringLiteral("op")).outcome ==
                    TicketStore::SaveOutcome::Saved) {
                    std::printf("saved %s\n", qPrintable(previous));
                    std::fflush(stdout);
                }
            }
        }
        previous = t.number;
    }
}
