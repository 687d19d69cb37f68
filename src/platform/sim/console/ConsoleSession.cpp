#include "platform/sim/console/ConsoleSession.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/sim/console/Console.hpp"
#include "platform/sim/console/LineReader.hpp"

namespace platform::sim::console {

std::optional<ConsoleOptions> parseOptions(int argc, const char* const* argv, std::string* error) {
    ConsoleOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--exit-after-script") {
            options.exitAfterScript = true;
        } else if (arg == "--script") {
            if (i + 1 >= argc) {
                *error = "--script needs a file";
                return std::nullopt;
            }
            options.script = argv[++i];
        } else {
            *error = "unknown option \"" + std::string(arg) + "\"";
            return std::nullopt;
        }
    }
    if (options.help) return options;
    if (options.exitAfterScript && !options.script) {
        *error = "--exit-after-script needs --script FILE";
        return std::nullopt;
    }
    if (options.script) {
        std::ifstream in(*options.script);
        if (!in) {
            *error = "the script " + options.script->string() + " cannot be read";
            return std::nullopt;
        }
        for (std::string line; std::getline(in, line);) options.scriptLines.push_back(line);
        if (in.bad()) {
            *error = "the script " + options.script->string() + " cannot be read";
            return std::nullopt;
        }
    }
    return options;
}

std::string helpText() {
    return "usage: sliverine [--script FILE [--exit-after-script]]\n"
           "\n"
           "Starts Sliverine on the simulated desktop. The console reads lines from standard input that\n"
           "stand for a person's keyboard, pointer and trackpad and for the desktop's applications and\n"
           "displays; type \"help\" at its prompt for the lines.\n"
           "\n"
           "  --script FILE         run the lines of FILE first, then read standard input\n"
           "  --exit-after-script   quit once the script has run instead of reading standard input\n"
           "  -h, --help            print this help\n"
           "\n"
           "Environment: SLIVERINE_SCENE names the scene file of the desktop; SLIVERINE_SCREEN_DIR names a\n"
           "folder for the screen images (written whenever the screens settle, and by \"screens\").\n";
}

ConsoleSession::ConsoleSession(World& world, const ConsoleOptions& options) {
    Console::Options consoleOptions;
    // Quitting takes the path of the termination signal: the program stops and exits cleanly.
    consoleOptions.quit = [] { ::kill(::getpid(), SIGTERM); };
    const char* screenDir = std::getenv("SLIVERINE_SCREEN_DIR");
    std::error_code ec;
    auto temporary = std::filesystem::temp_directory_path(ec);
    if (ec) temporary = "/tmp";
    consoleOptions.screenFolder = screenDir && *screenDir ? std::filesystem::path(screenDir) : temporary / "sliverine-screens";
    console_ = Console::create(world, std::move(consoleOptions));
    LineReader::Options readerOptions;
    readerOptions.script = options.scriptLines;
    readerOptions.exitAfterScript = options.exitAfterScript;
    reader_ = std::make_unique<LineReader>(console_, std::move(readerOptions));
}

ConsoleSession::~ConsoleSession() {
    reader_.reset();
    console_.reset();
}

}  // namespace platform::sim::console
