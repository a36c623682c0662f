#pragma once

// The one place that knows every working window: the function panel finds them
// through the registry by the caption of their panel entry.
namespace WorkingWindows {

// Registers every working window of the program.
void registerAll();

} // namespace WorkingWindows
