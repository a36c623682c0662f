#pragma once

#include <QString>

#include <functional>
#include <optional>

// The command-line commands that choose this PC's store:
//   vorlane --use-server postgresql://USER@HOST:PORT/DATABASE
//   vorlane --use-embedded
//   vorlane --copy-to-server
// They run without a display, say what they did in Chinese and end.
namespace StoreCommands {

// Runs the store command among the arguments; nothing when there is none.
// The exit status: 0 done, 1 failed (nothing changed), 2 the command was
// written wrongly.
std::optional<int> run(int argc, char **argv);

// What a command reads and writes; the terminal in the program, a script in tests.
struct Console {
    // The password for the prompt: typed without echo on a terminal, otherwise
    // the first line of standard input.
    std::function<QString(const QString &prompt)> readPassword;
    std::function<void(const QString &line)> say;  // standard output
    std::function<void(const QString &line)> warn; // standard error
};

// Tests the connection, sets up the tables of an empty database (refusing a
// database of other tables), and only then writes the setting to login.ini.
int UseServer(const QString &url, const Console &console);
// Returns the PC to its embedded store.
int UseEmbedded(const Console &console);
// Copies the embedded store into the server of the setting, once.
int CopyToServer(const Console &console);

// The lines of `vorlane --help` about these commands.
QString HelpLines();

} // namespace StoreCommands
