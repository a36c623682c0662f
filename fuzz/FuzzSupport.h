#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzzer shares: one application object, started once, in a
// temporary program home of its own (VORLANE_HOME), with HOME and the
// configuration folder inside it too, so that no run touches a real home.
namespace Fuzz {

// Core: a QCoreApplication. Gui: a QGuiApplication (offscreen), for fonts,
// pictures and painting. Widgets: a QApplication, for windows (never shown).
enum class App { Core, Gui, Widgets };

// From LLVMFuzzerInitialize.
void start(int *argc, char ***argv, App app);

// The temporary home.
QString home();

// Writes the bytes to the file (relative to the home), replacing it; gives
// its full path. Aborts when it cannot, which is no finding of the reader.
QString put(const QString &relative, const uint8_t *data, size_t size);

// A broken promise of a reader: printed, then the run stops as on a crash.
void require(bool holds, const char *what);

} // namespace Fuzz
