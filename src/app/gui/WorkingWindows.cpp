/*
 * Fills the registry with one factory per working window, under the caption that the function
 * panel and the other windows use as its key. Nothing is built here: a factory runs when it is
 * called, and takes the store and the user from the main window handed to it. Windows that lead to
 * a ticket don't build a ticket window themselves but ask the main window to open the one under
 * its caption.
 */
#include "app/gui/WorkingWindows.h"

#include "app/gui/HelpPages.h"
#include "app/gui/MainWindow.h"
#include "app/gui/MainWindowAppearance.h"
#include "app/gui/WindowRegistry.h"
#include "appearance/gui/AppearanceWindow.h"
#include "masterdata/gui/DepartmentWindow.h"
#include "masterdata/gui/UserWindow.h"
#include "orders/DispatchBoard.h"
#include "orders/gui/DispatchBoardWindow.h"
#include "orders/TicketOrderSource.h"
#include "orders/gui/OrderWindow.h"
#include "rights/gui/RightsWindow.h"
#include "summary/gui/SummaryWindow.h"
#include "tickets/TicketForm.h"
#include "tickets/gui/TicketWindow.h"
#include "widgets/WindowToolbar.h"

#include <QPointer>

void WorkingWindows::registerAll(WindowRegistry &registry, SkinFramework &skin) {
    registry.add(QStringLiteral("打印送货"), QStringLiteral("frmOut"), [](MainWindow *m) {
        // Its tickets are tied to the store's orders (任务单): the orders, not the tickets, know them.
        static const TicketOrderSource orders;
        auto *window = new TicketWindow(m->store(), m->user());
        // The window is given only the address of the order source, which is why that object is
        // static: a plain local would be gone once the factory returns.
        window->setOrders(&orders);
        return window;
    });
    registry.add(QStringLiteral("送货汇总"), QStringLiteral("frmOutSum"), [](MainWindow *m) {
        auto *window = new SummaryWindow(m->store(), m->user());
        // A group's tickets are shown in the ticket window, opened as the panel opens it.
        window->setTicketWindowOpener([main = QPointer<MainWindow>(m)]() -> TicketWindow * {
            // The opener can be called long after the factory has returned, so it holds a
            // QPointer, which turns null when the main window is destroyed. The cast gives null as
            // well when no ticket window comes back, so the caller must be ready for null.
            return main ? qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")))
                        : nullptr;
        });
        return window;
    });
    registry.add(QStringLiteral("任务单"), QStringLiteral("frmOrder"),
                 [](MainWindow *m) { return new OrderWindow(m->store(), m->user()); });
    registry.add(QStringLiteral("调度看板"), QStringLiteral("frmBoard"), [](MainWindow *m) {
        auto *window = new DispatchBoardWindow(m->store(), m->user());
        // With the window as context object, the connection ends when the window is destroyed.
        QObject::connect(window->board(), &DispatchBoard::ticketRequested, window,
                         [main = QPointer<MainWindow>(m)](const QString &orderNumber) {
                             if (main)
                                 startTicketFromOrder(main, orderNumber);
                         });
        return window;
    });
    registry.add(QStringLiteral("权限设置"), QStringLiteral("frmAcc"),
                 [](MainWindow *m) { return new RightsWindow(m->store().data(), m->user()); });
    registry.add(QStringLiteral("用户设置"), QStringLiteral("frmUser"),
                 [](MainWindow *m) { return new UserWindow(m->store(), m->user()); });
    registry.add(QStringLiteral("部门设置"), QStringLiteral("frmDept"),
                 [](MainWindow *m) { return new DepartmentWindow(m->store(), m->user()); });
    // The skin is captured by reference and the registry keeps this factory, so the skin must live
    // as long as the factory can be called.
    registry.add(QStringLiteral("外观设置"), QStringLiteral("frmStyle"), [&skin](MainWindow *m) {
        return new AppearanceWindow(std::make_unique<MainWindowAppearance>(m, skin));
    });
    // F1 in any of them (and in the login window and the dialogs) opens its chapter of the manual.
    HelpPages::installF1Key();
}

bool WorkingWindows::startTicketFromOrder(MainWindow *main, const QString &orderNumber) {
    auto *tickets =
        main ? qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货"))) : nullptr;
    return tickets && tickets->startFromOrder(orderNumber);
}
