#pragma once
// The running process: its ids, environment, bundle identifier and the directories it keeps its
// files in. The simulated world (and each test) installs a `ProcessContext` to give the process
// its own home and bundle identifier; without one the real environment answers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The bundle identifier the program is built with ("org.sliverine.Sliverine").
std::string_view builtInBundleIdentifier();

/// What the world decides about the process. Unset fields fall back to the real environment.
struct ProcessContext {
    std::string bundleIdentifier{builtInBundleIdentifier()};
    /// The user's home directory; when set, the configuration directory defaults to
    /// `<home>/.config` and the real XDG_CONFIG_HOME is not consulted.
    std::optional<std::filesystem::path> homeDirectory;
    /// Overrides the configuration directory outright.
    std::optional<std::filesystem::path> configDirectory;
    std::optional<std::filesystem::path> temporaryDirectory;
};

/// Installs the context every later lookup uses (replacing any earlier one).
void installProcessContext(ProcessContext context);
/// Goes back to the real environment.
void resetProcessContext();
/// The installed context, or the default one when none is installed.
ProcessContext currentProcessContext();
/// Counts installations; a holder of per-context state (the standard defaults database)
/// compares it to notice a new world.
std::uint64_t processContextGeneration();

/// Installs a context for its lifetime and puts the previous one back afterwards (tests).
class ScopedProcessContext {
public:
    explicit ScopedProcessContext(ProcessContext context);
    ~ScopedProcessContext();
    ScopedProcessContext(const ScopedProcessContext&) = delete;
    ScopedProcessContext& operator=(const ScopedProcessContext&) = delete;

private:
    std::optional<ProcessContext> previous_;
};

std::int32_t processIdentifier();
std::uint32_t realUserID();
/// The value of an environment variable; nullopt when it is not set.
std::optional<std::string> environmentValue(std::string_view name);

std::string bundleIdentifier();
/// The context's home, else $HOME, else the home of the user database entry, else "/".
std::filesystem::path homeDirectory();
/// The context's configuration directory, else `<context home>/.config`, else an absolute
/// XDG_CONFIG_HOME, else `$HOME/.config`.
std::filesystem::path configDirectory();
/// The context's temporary directory, else an absolute TMPDIR, else "/tmp".
std::filesystem::path temporaryDirectory();
/// The private directory of the program's sockets: `<context home>/.run` when the context sets
/// a home (so each world, and each test, has its own), else an absolute XDG_RUNTIME_DIR, else
/// `<temporary directory>/sliverine-<real uid>`. Nothing is created or checked here.
std::filesystem::path runtimeDirectory();

}  // namespace platform
