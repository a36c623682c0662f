/*
 * Tells the window registry how to create each working window, by caption and object name. Nothing
 * is opened here: the functions run later with the main window as argument, and those that need
 * the store's connection read it at that moment.
 */
#include "app/WorkingWindows.h"

#include "appearance/frmStyle.h"
#include "store/modSys.h"
#include "app/MainWindowAppearance.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "masterdata/frmDept.h"
#include "masterdata/frmUser.h"
#include "rights/frmAcc.h"
#include "tickets/frmOut.h"
#include "summary/frmOutSum.h"

#include <QPointer>

void WorkingWindows::registerAll() {
    WindowRegistry::add(QStringLiteral("打印送货"), QStringLiteral("frmOut"),
                        [](frmMain *) { return new frmOut(modSys::DataConn); });
    WindowRegistry::add(QStringLiteral("送货汇总"), QStringLiteral("frmOutSum"), [](frmMain *m) {
        auto *window = new frmOutSum(modSys::DataConn);
        // A group's tickets are shown in the ticket window, opened as the panel opens it.
        window->setTicketWindowOpener([main = QPointer<frmMain>(m)]() -> frmOut * {
            // The summary window may outlive the main window; the QPointer then turns null and no
            // ticket window is opened. The caption must stay the one frmOut is registered under,
            // and a window of another type also gives null.
            return main ? qobject_cast<frmOut *>(main->OpenFunction(QStringLiteral("打印送货"))) : nullptr;
        });
        return window;
    });
    WindowRegistry::add(QStringLiteral("权限设置"), QStringLiteral("frmAcc"),
                        [](frmMain *) { return new frmAcc; });
    WindowRegistry::add(QStringLiteral("用户设置"), QStringLiteral("frmUser"),
                        [](frmMain *) { return new frmUser; });
    WindowRegistry::add(QStringLiteral("部门设置"), QStringLiteral("frmDept"),
                        [](frmMain *) { return new frmDept; });
    WindowRegistry::add(QStringLiteral("外观设置"), QStringLiteral("frmStyle"),
                        [](frmMain *m) { return new frmStyle(std::make_unique<MainWindowAppearance>(m)); });
}
