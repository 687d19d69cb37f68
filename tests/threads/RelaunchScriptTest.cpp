// The relaunch's shell script for real: it waits for the process it names to end, then starts the
// program once, whatever characters the program's path holds.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/AppDelegate.hpp"
#include "platform/services/ChildProcess.hpp"
#include "platform/sim/World.hpp"
#include "support/ScratchFolder.hpp"

namespace sliverine::test {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RelaunchScript, StartsTheProgramOnceAfterTheProcessEnded) {
    platform::sim::World world(platform::sim::World::Options::threaded());
    const testsupport::ScratchFolder scratch("sliverine-relaunch");
    // The program lies under a path a shell would split, quote or run if it were part of the script.
    const fs::path folder = scratch.path() / "odd dir 'single' \"double\" $(touch pwned); `touch pwned`";
    fs::create_directories(folder);
    const fs::path program = folder / "Sliverine; exit 3";
    const fs::path log = scratch.path() / "started";
    std::ofstream(program) << "#!/bin/sh\nprintf 'x\\n' >> '" << log.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);

    // The process the script waits for; the test reaps it, since a zombie still answers kill -0.
    const pid_t waited = ::fork();
    ASSERT_GE(waited, 0);
    if (waited == 0) {
        for (;;) ::pause();
    }
    const auto launched = platform::launchProcess(
        "/bin/sh", {"-c", std::string(AppDelegate::kRelaunchScript), program.string(), std::to_string(waited)});
    ASSERT_TRUE(launched.pid) << launched.error;

    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(fs::exists(log)) << "nothing starts while the process runs";
    ::kill(waited, SIGKILL);
    ::waitpid(waited, nullptr, 0);
    for (int i = 0; i < 100 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(contents(log), "x\n") << "started once";
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(folder / "pwned"));
}

}  // namespace
}  // namespace sliverine::test
