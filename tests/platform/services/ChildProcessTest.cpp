// Child processes on virtual time: the world records each launch and answers it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/ChildProcess.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {
namespace {

TEST(VirtualChildProcess, LaunchesAreRecordedAndAnsweredWithAnIdOrTheInjectedError) {
    sim::World world;
    const auto first = launchProcess("/bin/sh", {"-c", "script", "/Applications/Sliverine.app", "42"});
    ASSERT_TRUE(first.pid);
    EXPECT_TRUE(first.error.empty());
    world.services().failNextLaunch("Permission denied");
    const auto refused = launchProcess("/bin/sh", {});
    EXPECT_FALSE(refused.pid);
    EXPECT_EQ(refused.error, "Permission denied");
    const auto third = launchProcess("/bin/true", {});
    ASSERT_TRUE(third.pid);
    EXPECT_NE(*third.pid, *first.pid);
    const auto launches = world.services().launches();
    ASSERT_EQ(launches.size(), 3u);
    EXPECT_EQ(launches[0].executable, "/bin/sh");
    EXPECT_EQ(launches[0].arguments, (std::vector<std::string>{"-c", "script", "/Applications/Sliverine.app", "42"}));
    EXPECT_EQ(launches[1].result.error, "Permission denied");

    // A program that runs for days launches processes all along (the console's client lines):
    // the latest launches only are kept.
    const std::size_t more = sim::Services::kRecord + 2;
    for (std::size_t i = 0; i < more; ++i) launchProcess("/bin/true", {std::to_string(i)});
    const auto kept = world.services().launches();
    ASSERT_EQ(kept.size(), sim::Services::kRecord);
    EXPECT_EQ(kept.front().arguments, std::vector<std::string>{"2"}) << "the oldest go first";
    EXPECT_EQ(kept.back().arguments, std::vector<std::string>{std::to_string(more - 1)});
}

}  // namespace
}  // namespace platform
