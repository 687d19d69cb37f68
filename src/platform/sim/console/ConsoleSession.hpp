#pragma once
// The console as the program starts it: its command-line options, their help text, and the
// console with its line reader for as long as the program runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/console/Console.hpp"

namespace platform::sim {
class World;
}

namespace platform::sim::console {

class LineReader;

struct ConsoleOptions {
    bool help = false;
    std::optional<std::filesystem::path> script;
    /// The script's lines, read when the options are.
    std::vector<std::string> scriptLines;
    bool exitAfterScript = false;
    /// Standard input is not read (the program runs until a signal or the script quits it).
    bool noConsole = false;
};

/// Reads the program's options ("--script FILE", "--exit-after-script", "--no-console",
/// "--help"); nullopt with `error` naming the option for one that is unknown, incomplete or
/// names an unreadable script, or one with a line longer than the console runs.
std::optional<ConsoleOptions> parseOptions(int argc, const char* const* argv, std::string* error);
/// What `--help` prints.
std::string helpText();

/// What the program adds to the desktop's console: its own lines, and its words for events its
/// listen-only tap watched (see `Console::Options`).
struct ProgramAdditions {
    std::vector<CommandForm> lines;
    std::function<std::optional<std::string>(const Event&)> watchNote;
};

class ConsoleSession {
public:
    /// Starts the console on the world's main queue, with the program's own lines after the
    /// desktop's, and reads its lines; "quit" ends the program the way a person quitting it would.
    ConsoleSession(World& world, const ConsoleOptions& options, ProgramAdditions program = {});
    /// Stops reading; the terminal is as it was.
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

private:
    std::shared_ptr<Console> console_;
    std::unique_ptr<LineReader> reader_;
};

}  // namespace platform::sim::console
