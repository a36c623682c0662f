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

// A new ticket of the order `orderNumber` (the dispatch board's double click,
// Enter or 送货单): the ticket window opens as the panel opens it and starts
// a new ticket, unless one is being typed there, which stays.
void StartTicketOfOrder(MainWindow *main, const QString &orderNumber);

} // namespace WorkingWindows
