#pragma once

#include "GuiTest.h"
#include "TestHome.h"
#include "app/gui/MainWindow.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "tickets/TicketForm.h"
#include "tickets/gui/TicketWindow.h"
#include "widgets/Seams.h"

#include <QAction>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>

// The ticket window in the main window of a logged-in admin, in a fresh home,
// on 2026-12-15 09:30; the printer prints into the PDF file `pdf`. With
// shippedFiles, the home holds what the program ships (the ticket form's
// drawing among them); with a size, the main window has it (for pictures).
struct PrintingTicketWindow {
    TestHome home;
    SeamRecorder seams;
    QPointer<MainWindow> main;
    QPointer<TicketWindow> out;
    QString pdf;

    explicit PrintingTicketWindow(bool shippedFiles = false, const QSize &size = QSize()) {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        if (shippedFiles && !AppHome::layOutShippedFiles().isEmpty())
            qFatal("the shipped files could not be laid out");
        pdf = home.file(QStringLiteral("printed.pdf"));
        PrinterSeam::Test::redirectToPdf(pdf);
        main = openMainWindow(home, QStringLiteral("admin"), size);
        out = qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")));
    }
    ~PrintingTicketWindow() {
        PrinterSeam::Test::redirectToPdf(QString());
        delete main.data();
        Clock::setFixed({});
    }
    PrintingTicketWindow(const PrintingTicketWindow &) = delete;
    PrintingTicketWindow &operator=(const PrintingTicketWindow &) = delete;

    QLineEdit *box(int i) const { return child<QLineEdit>(out, QStringLiteral("txt(%1)").arg(i)); }
    QAction *action(const QString &key) const { return toolbarAction(out, key); }
    void click(const QString &key) { clickToolbar(out, key); }
    // A new ticket whose boxes say where they are: "T1" .. "T24".
    void typeNewTicket() {
        click(QStringLiteral("add"));
        for (int i = 1; i < TicketForm::BoxCount; ++i)
            typeText(box(i), QStringLiteral("T%1").arg(i));
    }
};
