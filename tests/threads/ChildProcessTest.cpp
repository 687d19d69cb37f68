// Real child processes: errors of exec come back as errors; a child starts clean, holding none
// of the program's descriptors, with default signal dispositions, and is reaped.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdint>
#include <thread>

#include "platform/services/ChildProcess.hpp"
#include "platform/services/MessagePort.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(ChildProcess, ExecErrorsComeBackAsErrors) {
    sim::World world(sim::World::Options::threaded());
    const auto missing = launchProcess(world.home() / "missing", {});
    EXPECT_FALSE(missing.pid);
    EXPECT_EQ(missing.error, "No such file or directory");
    const auto plain = world.home() / "plain";
    std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    const auto refused = launchProcess(plain, {});
    EXPECT_FALSE(refused.pid);
    EXPECT_EQ(refused.error, "Permission denied");
    ASSERT_EQ(world.services().launches().size(), 2u);
    EXPECT_EQ(world.services().launches()[1].result.error, "Permission denied");
}

// Reads a line such as "SigIgn:\t0000000000001000" of a process's status as its bit mask.
std::uint64_t statusMask(std::int32_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    return ~std::uint64_t{0};
}

constexpr std::uint64_t bit(int signal) { return std::uint64_t{1} << (signal - 1); }

TEST(ChildProcess, StartsWithOnlyTheStandardDescriptorsAndDefaultSignalsAndIsReaped) {
    sim::World world(sim::World::Options::threaded());
    auto port = LocalMessagePort::create("org.example.child.v1", [](std::int32_t, const PortBytes&) { return std::optional<PortBytes>(); });
    ASSERT_TRUE(port);
    // The program ignores the termination signal while it quits in order, and blocks others on
    // some threads; its children must start clean.
    struct sigaction ignore {}, oldTerm {}, oldPipe {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGTERM, &ignore, &oldTerm);
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    sigset_t blockUsr1, oldMask;
    sigemptyset(&blockUsr1);
    sigaddset(&blockUsr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blockUsr1, &oldMask);
    const auto launched = launchProcess("/bin/sleep", {"30"});
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    ASSERT_TRUE(launched.pid) << launched.error;
    const std::int32_t pid = *launched.pid;

    // Right after it starts, the child opens its libraries and locale files on descriptor 3 for a
    // moment each; a descriptor handed over by the program would stay.
    const std::vector<std::string> standard = {"0", "1", "2"};
    std::vector<std::string> descriptors;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        descriptors.clear();
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) descriptors.push_back(e.path().filename());
        std::sort(descriptors.begin(), descriptors.end());
        if (descriptors == standard) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    EXPECT_EQ(descriptors, standard) << "no socket, lock or other descriptor of the program";
    EXPECT_EQ(statusMask(pid, "SigBlk"), 0u);
    EXPECT_EQ(statusMask(pid, "SigIgn") & (bit(SIGTERM) | bit(SIGPIPE)), 0u);

    // The termination signal ends it, and it is reaped: no zombie stays behind.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const fs::path proc = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 500 && fs::exists(proc); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(proc));
}

}  // namespace
}  // namespace platform
