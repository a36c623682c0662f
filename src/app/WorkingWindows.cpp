#include "app/WorkingWindows.h"

#include "login/WindowRegistry.h"
#include "rights/frmAcc.h"
#include "tickets/frmOut.h"

void WorkingWindows::registerAll() {
    WindowRegistry::add(QStringLiteral("打印送货"), QStringLiteral("frmOut"),
                        [](frmMain *) { return new frmOut; });
    WindowRegistry::add(QStringLiteral("权限设置"), QStringLiteral("frmAcc"),
                        [](frmMain *) { return new frmAcc; });
}
