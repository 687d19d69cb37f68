// Child processes on virtual time: the world records each launch and answers it.

#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace platform
