#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzzer shares: one application object, started once, in a
// temporary program home of its own (VORLANE_HOME), with HOME and the
// configuration folder inside it too, so that no run touches a real home.
namespace Fuzz {

// From LLVMFuzzerInitialize. gui: a QGuiApplication (offscreen), for fonts,
// pictures and painting; otherwise a QCoreApplication.
void start(int *argc, char ***argv, bool gui);

// The temporary home.
QString home();

// Writes the bytes to the file (relative to the home), replacing it; gives
// its full path. Aborts when it cannot, which is no finding of the reader.
QString put(const QString &relative, const uint8_t *data, size_t size);

// A broken promise of a reader: printed, then the run stops as on a crash.
void require(bool holds, const char *what);

} // namespace Fuzz
