// Starts Sliverine: the command-line client when "--cli" comes first, otherwise the program on the
// simulated desktop.
//
// The client must start in a few milliseconds, so this executable holds only what the client
// runs (it is linked with unused code left out, and with it the graphics, font and console
// libraries the desktop needs). The desktop is its own executable next to this one, which takes
// this process's place with the same arguments, environment and process id.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "automation/CommandLine.hpp"

namespace {

/// The desktop's executable, next to the one that runs.
std::filesystem::path desktopExecutable() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : self.parent_path()) / "sliverine-desktop";
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = sliverine::clientModeStatus(std::vector<std::string>(argv, argv + argc))) return *status;
    // Interrupt, terminate and hang-up stay pending across the exchange of executables, so that
    // one arriving now ends the program as cleanly as one arriving later.
    sigset_t quitting;
    sigemptyset(&quitting);
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&quitting, signo);
    sigprocmask(SIG_BLOCK, &quitting, nullptr);
    const auto desktop = desktopExecutable();
    ::execv(desktop.c_str(), argv);
    const std::string message =
        "sliverine: the desktop program " + desktop.string() + " cannot be started: " + std::strerror(errno) + "\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message.data(), message.size());
    return 1;
}
