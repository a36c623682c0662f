// A program that builds the offered values of the store of its home
// (VORLANE_HOME) as the program does after its login window, pausing a little
// after each step; it says "building" once the store is open, and "step N"
// after each step. The test kills it at chosen moments.
#include "store/ProgramStore.h"
#include "store/TicketValuesBuild.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ProgramStore store;
    const QString failure = store.open();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 2;
    }
    TicketValuesBuilder builder(store.data(), store.connector());
    builder.setAfterStep([](TicketValuesBuilder::Step step) {
        std::printf("step %d\n", int(step));
        std::fflush(stdout);
        QThread::msleep(40);
    });
    std::printf("building\n");
    std::fflush(stdout);
    builder.runToEnd();
    std::printf("%d %s\n", int(builder.outcome()), qPrintable(builder.detail()));
    return builder.outcome() == TicketValuesBuilder::Outcome::Built ? 0 : 1;
}
