/*
 * Starts a program either in the current world, when that runs on virtual time, or as a real child
 * process. A real launch builds the argument array, spawns the child and leaves a detached thread
 * to collect its status and call `ended`; the outcome, failure included, is then noted in the
 * world if there is one.
 */
#include "platform/services/ChildProcess.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

extern char** environ;

namespace platform {

namespace {

std::string describe(int error) { return std::strerror(error); }

// Waits for the child on a thread of its own, so that it never lingers as a zombie.
void reapWhenItEnds(pid_t pid, std::function<void(int)> ended) {
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        pid_t reaped = -1;
        // A signal can interrupt the wait; without the retry the child would stay unreaped and be
        // reported as -1.
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (!ended) return;
        if (reaped < 0) ended(-1);
        else ended(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }).detach();
}

LaunchedProcess spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      std::function<void(int)> ended) {
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(executable.string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `words`, so the array is filled only once `words` is
    // complete and must not outlive it.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    if (int e = posix_spawnattr_init(&attributes)) return {std::nullopt, describe(e)};
    if (int e = posix_spawn_file_actions_init(&actions)) {
        posix_spawnattr_destroy(&attributes);
        return {std::nullopt, describe(e)};
    }
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // These calls return the error number instead of setting `errno`. Each step runs only if the
    // earlier ones succeeded, so the first error is kept and both objects are destroyed on one
    // path.
    int e = posix_spawnattr_setsigdefault(&attributes, &all);
    if (!e) e = posix_spawnattr_setsigmask(&attributes, &none);
    // The two signal sets take effect only with these flags. Ignored signals and the signal mask
    // would otherwise carry over into the new program.
    if (!e) e = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // Only 0–2 cross over, whatever a descriptor's close-on-exec flag says.
    if (!e) e = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    if (!e) e = posix_spawn(&pid, words.front().c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (e) return {std::nullopt, describe(e)};
    reapWhenItEnds(pid, std::move(ended));
    return {static_cast<std::int32_t>(pid), {}};
}

}  // namespace

LaunchedProcess launchProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                              std::function<void(int status)> ended) {
    sim::World* world = sim::World::current();
    if (world && world->virtualEngine()) return world->services().recordLaunch(executable, arguments);
    LaunchedProcess result = spawn(executable, arguments, std::move(ended));
    if (world) world->services().noteLaunch(executable, arguments, result);
    return result;
}

}  // namespace platform
