#pragma once

class SkinFramework;
class WindowRegistry;

// The one place that knows every working window: the function panel finds them
// through the registry by the caption of their panel entry.
namespace WorkingWindows {

// Registers every working window of the program; the appearance window
// changes the look through the skin engine.
void registerAll(WindowRegistry &registry, SkinFramework &skin);

} // namespace WorkingWindows
