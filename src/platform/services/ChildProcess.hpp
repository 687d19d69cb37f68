#pragma once
// Starting another program as a child process.
//
// On real threads the child is spawned for real: it starts with the default disposition of
// every signal and an empty signal mask, inherits only standard input, output and error (so it
// holds none of the program's sockets or locks, even when it outlives the program), and is
// reaped when it ends. A program that cannot be executed is reported as an error, never as a
// child that exits at once. On virtual time the world records the launch and answers it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct LaunchedProcess {
    /// The child's process id, or none when it did not start.
    std::optional<std::int32_t> pid;
    /// Why it did not start ("No such file or directory"); empty when it started.
    std::string error;
};

/// Starts `executable` with `arguments` (the executable's path is the child's first argument,
/// as usual; `arguments` follow it) and the program's environment. `ended`, when given, hears
/// the child's exit status once it has ended (128 plus the signal's number for a child a signal
/// ended), on a thread of its own; a launch on virtual time never ends.
LaunchedProcess launchProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                              std::function<void(int status)> ended = {});

}  // namespace platform
