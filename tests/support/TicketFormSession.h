#pragma once

#include "RecordingPresenter.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "foundation/Clock.h"
#include "tickets/TicketForm.h"

#include <QtTest>

// The ticket window without its widgets, in a fresh home with an open store
// and a fixed clock. Its messages are recorded; questions take the queued
// answers (as a box closed without a choice when none is queued); print
// requests are counted.
struct TicketFormSession : RecordingPresenter {
    TestHome home;
    TicketForm form{testConn(), testUser()};
    int printed = 0;

    explicit TicketFormSession(const QString &user = QStringLiteral("admin")) {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)));
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        testUser().userId = user;
        form.setPresenter(presenter());
        QObject::connect(&form, &TicketForm::printRequested, [this] { ++printed; });
        form.load();
    }
    ~TicketFormSession() { Clock::setFixed({}); }

    void type(int box, const QString &text) { form.setText(box, text); }

    // 查询 with the search dialog's 查询: the found tickets, or the initial mode.
    int search(const QString &column, const QString &from, const QString &to) {
        form.clickToolbar(QStringLiteral("srch")); // without a window, no dialog opens
        return form.showSearchResult(form.store().search(column, from, to));
    }
    int find(const QString &number) { return search(TicketStore::numberColumn(), number, number); }
};
