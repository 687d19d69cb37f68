/*
 * Turns the program's command line into options and keeps the console and its line reader alive
 * while the program runs. `parseOptions` reads the whole script into `scriptLines`, so an
 * unreadable file or an overlong line is reported before a session is made from the options.
 * `ConsoleSession` then builds the console from the environment and the program's additions and
 * hands it, with those script lines, to the reader. The reader feeds the console, so it is made
 * after it and released before it.
 */
#include "platform/sim/console/ConsoleSession.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/sim/console/Console.hpp"
#include "platform/sim/console/LineReader.hpp"

namespace platform::sim::console {

namespace {
/// The lines of a script file; false with `error` for one that cannot be read or holds a line
/// longer than the console runs (which ends reading: /dev/zero never ends its first line).
bool readScript(const std::filesystem::path& path, std::vector<std::string>& lines, std::string* error) {
    // O_CLOEXEC keeps the descriptor out of any process that is started while the script is still
    // open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "the script " + path.string() + " cannot be read";
        return false;
    }
    LineSplitter splitter;
    const auto keep = [&lines](std::string line) {
        if (line.size() > Console::kLongestLine) return false;
        lines.push_back(std::move(line));
        return true;
    };
    char chunk[16384];
    bool fine = true;
    while (fine) {
        const auto n = ::read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = "the script " + path.string() + " cannot be read";
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // The unfinished line is checked after each chunk as well. `keep` sees complete lines
        // only, so without this check a file with no line break would grow the pending text
        // without end.
        fine = splitter.add({chunk, static_cast<std::size_t>(n)}, keep) && !splitter.pendingTooLong();
    }
    ::close(fd);
    // A last line without a line break is still waiting in the splitter; it is taken out here and
    // meets the same length limit.
    if (fine && !splitter.pending().empty()) fine = keep(splitter.takePending());
    if (!fine)
        *error = "line " + std::to_string(lines.size() + 1) + " of the script " + path.string() + " is longer than " +
                 std::to_string(Console::kLongestLine) + " bytes, the most the console reads";
    return fine;
}
}  // namespace

// Writes through `error` without a null check, so the caller must pass a string. Rules that join
// several options wait until the loop has ended, which lets "--exit-after-script" stand before
// "--script FILE".
std::optional<ConsoleOptions> parseOptions(int argc, const char* const* argv, std::string* error) {
    ConsoleOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--exit-after-script") {
            options.exitAfterScript = true;
        } else if (arg == "--no-console") {
            options.noConsole = true;
        } else if (arg == "--script") {
            if (i + 1 >= argc) {
                *error = "--script needs a file";
                return std::nullopt;
            }
            // The next argument is consumed whatever it looks like: "--script --help" names a file
            // called "--help". When the option is repeated, the last file counts.
            options.script = argv[++i];
        } else {
            *error = "unknown option \"" + std::string(arg) + "\"";
            return std::nullopt;
        }
    }
    // Help is answered before the script is opened, so a bad script path does not get in its way;
    // an unknown option anywhere on the line still fails first.
    if (options.help) return options;
    if (options.exitAfterScript && !options.script) {
        *error = "--exit-after-script needs --script FILE";
        return std::nullopt;
    }
    if (options.script && !readScript(*options.script, options.scriptLines, error)) return std::nullopt;
    return options;
}

std::string helpText() {
    return "usage: sliverine [--script FILE [--exit-after-script]] [--no-console]\n"
           "       sliverine --cli COMMAND | list | help\n"
           "\n"
           "Starts Sliverine on the simulated desktop. The console reads lines from standard input that\n"
           "stand for a person's keyboard, pointer and trackpad and for the desktop's applications and\n"
           "displays; type \"help\" at its prompt for the lines. The end of standard input (Ctrl-D, the end\n"
           "of a pipe) quits once every line before it has run. A line may be at most " +
           std::to_string(Console::kLongestLine) + " bytes long.\n"
           "\n"
           "  --script FILE         run the lines of FILE first, then read standard input\n"
           "  --exit-after-script   quit once the script has run instead of reading standard input\n"
           "  --no-console          do not read standard input (quit with an interrupt or a termination signal)\n"
           "  -h, --help            print this help\n"
           "  --cli WORD            (first) the command-line client: run the command WORD in the running\n"
           "                        Sliverine, or print its commands (list) or its usage (help)\n"
           "\n"
           "Environment: SLIVERINE_SCENE names the scene file of the desktop; SLIVERINE_SCREEN_DIR names a\n"
           "folder for the screen images (written whenever the screens settle, and by \"screens\"; without it,\n"
           "\"screens\" writes into the folder \"screens\" of the private runtime folder, XDG_RUNTIME_DIR).\n";
}

ConsoleSession::ConsoleSession(World& world, const ConsoleOptions& options, ProgramAdditions program) {
    Console::Options consoleOptions;
    // Quitting takes the path of the termination signal: the program stops and exits cleanly.
    consoleOptions.quit = [] { ::kill(::getpid(), SIGTERM); };
    // An empty variable counts as unset: the folder then stays empty and the console falls back to
    // its own.
    if (const char* screenDir = std::getenv("SLIVERINE_SCREEN_DIR"); screenDir && *screenDir) consoleOptions.screenFolder = screenDir;
    consoleOptions.extraCommands = std::move(program.lines);
    consoleOptions.watchNote = std::move(program.watchNote);
    console_ = Console::create(world, std::move(consoleOptions));
    LineReader::Options readerOptions;
    readerOptions.script = options.scriptLines;
    readerOptions.exitAfterScript = options.exitAfterScript;
    // With -1 in place of a descriptor the reader has no standard input to read; script lines are
    // passed on all the same.
    if (options.noConsole) readerOptions.input = -1;
    reader_ = std::make_unique<LineReader>(console_, std::move(readerOptions));
}

// The reader goes first, so that it hands over no more lines once the session lets go of its
// console.
ConsoleSession::~ConsoleSession() {
    reader_.reset();
    console_.reset();
}

}  // namespace platform::sim::console
