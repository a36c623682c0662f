#pragma once

#include "app/StoreCommands.h"

#include <QString>

#include <optional>

// The command-line commands of the codes on the tickets:
//   vorlane --verify TEXT     checks a code's text (or the whole link)
//   vorlane --new-plant-key   replaces the plant's signing key
// They run without a display, say what they found in Chinese and end.
namespace CodeCommands {

// What --verify ends with, for scripts.
enum Exit {
    Good = 0,           // the plant's signature, and the stored ticket is this paper as it is now
    Refused = 1,        // not the plant's signature: another key, a changed text, no signed ticket
    WrittenWrongly = 2, // the command itself
    CorrectedSince = 3, // the plant's signature; the ticket was corrected after this paper was printed
    Differs = 4,        // the plant's signature, but the store's ticket differs or is missing
    CannotCheck = 5,    // no store or no key to check with here
};

// Runs the command among the arguments; nothing when there is none.
std::optional<int> run(int argc, char **argv);

int Verify(const QString &text, const StoreCommands::Console &console);
int NewPlantKey(const StoreCommands::Console &console);

// The lines of `vorlane --help` about these commands.
QString HelpLines();

} // namespace CodeCommands
