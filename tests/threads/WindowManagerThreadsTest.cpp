// The window manager on real threads: start, a refresh of every application and a stop with the
// queues working concurrently; and the program itself quitting on each signal.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "window_manager/WindowManager.hpp"

// POSIX leaves it to the program to declare this; runProgramAndSignal copies the child's
// environment from it.
extern char** environ;

namespace {

// The steps are chained on the main queue: start at once, refresh at 2 s, count the windows and
// stop at 2.5 s, then leave the loop 0.2 s after the stop reports completion.
TEST(WindowManagerThreads, StartRefreshAndStopOnRealQueues) {
    platform::LogCapture logs{true};
    platform::sim::World world(platform::sim::World::Options::threaded());
    std::string error;
    ASSERT_TRUE(world.loadScene(std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR) / "scenes" / "default.json", &error))
        << error;
    auto& engine = *world.threadEngine();
    auto db = std::make_shared<platform::Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    int completions = 0;
    std::size_t windows = 0;
    platform::mainQueue()->async([&] {
        settings = std::make_unique<sliverine::AppSettings>(db, sliverine::currentDisplays().front().id);
        manager = sliverine::WindowManager::create(*settings, db);
        manager->start();
        platform::mainQueue()->asyncAfter(2.0, [&] {
            manager->scheduleRefresh();
            platform::mainQueue()->asyncAfter(0.5, [&] {
                // Counted before the stop, so the number shows what the running manager had found.
                windows = manager->windows.size();
                manager->stop([&] {
                    ++completions;
                    // The extra 0.2 s leaves time for a wrong second completion, which would make
                    // the count 2.
                    platform::mainQueue()->asyncAfter(0.2, [&] { engine.stop(); });
                });
            });
        });
    });
    // Far beyond the roughly 2.7 s the steps need. If it ends the loop because the stop never
    // completed, completions is still 0 and the check below fails.
    auto guard = platform::mainQueue()->asyncAfter(20, [&] { engine.stop(); });
    engine.run();
    guard->cancel();
    EXPECT_EQ(completions, 1);
    EXPECT_GT(windows, 0u);
    // The test gives up its reference on the main queue too, and the loop runs half a second more
    // so that work queued by then can still run while the locals exist.
    platform::mainQueue()->async([&] { manager.reset(); });
    auto end = platform::mainQueue()->asyncAfter(0.5, [&] { engine.stop(); });
    engine.run();
}

/// Runs the program on the built-in desktop in a home of its own, sends it `signo` once it runs
/// its loop, and answers its exit status and output.
std::pair<int, std::string> runProgramAndSignal(int signo) {
    // The process id keeps test processes running side by side apart, and the signal number keeps
    // the runs within one process apart.
    const auto home = std::filesystem::temp_directory_path() / ("sliverine-signal-" + std::to_string(::getpid()) + "-" +
                                                               std::to_string(signo));
    std::filesystem::create_directories(home);
    std::filesystem::permissions(home, std::filesystem::perms::owner_all);
    int out[2];
    if (::pipe(out) != 0) return {-1, "no pipe"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams go into the one pipe, so log lines and plain prints end up in the same
    // string.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Its runtime folder is its home, so that its command port is its own while other tests run the
    // program too.
    std::vector<std::string> env{"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                 "XDG_RUNTIME_DIR=" + home.string(), "LSAN_OPTIONS=suppressions=" SLIVERINE_LSAN_SUPPRESSIONS};
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // rfind with position 0 gives 0 only when the entry starts with that name, and npos
        // otherwise. "HOME=/x" gives 0 and is dropped; "PATH=/bin" gives npos four times and is
        // copied. So the values set above have no second entry beside them.
        if (entry.rfind("HOME=", 0) && entry.rfind("XDG_CONFIG_HOME=", 0) && entry.rfind("XDG_RUNTIME_DIR=", 0) &&
            entry.rfind("LSAN_OPTIONS=", 0))
            env.push_back(entry);
    }
    std::vector<char*> envp;
    // These pointers lead into the strings of env, so env must not change from here until the
    // spawn. The null at the end marks where the array stops.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = SLIVERINE_PROGRAM;
    // Without the console, the end of standard input does not quit it: only the signal does.
    std::string noConsole = "--no-console";
    char* argv[] = {program.data(), noConsole.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) return {-1, "not started"};
    std::string output;
    bool signalled = false;
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) break;
        const auto n = ::read(out[0], buffer, sizeof buffer);
        // End of file comes only when every write end is closed, which is why the parent closed
        // its own copy after the spawn.
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
        // Searches all the output so far, not just the last piece, because the message may be
        // split between two reads. The flag keeps the signal from being sent again on later
        // output.
        if (!signalled && output.find("running the main loop") != std::string::npos) {
            ::kill(pid, signo);
            signalled = true;
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::filesystem::remove_all(home);
    // A death by signal is reported as a shell does, as 128 plus its number: SIGTERM, 15, gives
    // 143 and can't be mistaken for a clean exit with 0.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), output};
}

TEST(WindowManagerThreads, TheProgramQuitsCleanlyOnEachSignal) {
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        auto [status, output] = runProgramAndSignal(signo);
        // Left to its default action, each of these signals would kill the program and give a
        // status above 128, so 0 shows that it handled the signal and exited by itself.
        EXPECT_EQ(status, 0) << "signal " << signo << "\n" << output;
        EXPECT_NE(output.find("quitting"), std::string::npos) << output;
        EXPECT_NE(output.find("sliverine: stopped"), std::string::npos) << output;
    }
}

}  // namespace
