#include "app/WorkingWindows.h"

#include "appearance/frmStyle.h"
#include "login/WindowRegistry.h"
#include "tickets/frmOut.h"

void WorkingWindows::registerAll() {
    WindowRegistry::add(QStringLiteral("打印送货"), QStringLiteral("frmOut"),
                        [](frmMain *) { return new frmOut; });
    WindowRegistry::add(QStringLiteral("外观设置"), QStringLiteral("frmStyle"),
                        [](frmMain *m) { return new frmStyle(m); });
}
