#include "app/WorkingWindows.h"

#include "login/WindowRegistry.h"
#include "tickets/frmOut.h"

void WorkingWindows::registerAll() {
    WindowRegistry::add(QStringLiteral("打印送货"), QStringLiteral("frmOut"),
                        [](frmMain *) { return new frmOut; });
}
