#pragma once

#include <QString>

class MainWindow;
class SkinFramework;
class WindowRegistry;

// The one place that knows every working window: the function panel finds them
// through the registry by the caption of their panel entry.
namespace WorkingWindows {

// Registers every working window of the program; the appearance window
// changes the look through the skin engine.
void registerAll(WindowRegistry &registry, SkinFramework &skin);

// A new ticket from the order of that number in the ticket window, opened as
// the panel opens it (TicketWindow::startFromOrder): what a window of
// orders (the dispatch board) is handed to start a ticket with. False when
// the window could not be opened, a ticket is being written there, or the
// order takes no ticket (told there).
bool startTicketFromOrder(MainWindow *main, const QString &orderNumber);

} // namespace WorkingWindows
