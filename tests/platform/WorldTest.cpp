/*
 * Checks that a world is the current one and supplies the current engine only while it lives, and
 * that settings flushed in that time land in its private home, which is deleted with it.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/runtime/Engine.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

TEST(World, InstallsItsEngineAndAPrivateHomeWhileItLives) {
    // Declared outside the block because the path is still needed after the world is destroyed.
    std::filesystem::path home;
    {
        sim::World world;
        home = world.home();
        EXPECT_EQ(sim::World::current(), &world);
        EXPECT_EQ(currentEngine(), &world.engine());
        EXPECT_EQ(bundleIdentifier(), "org.sliverine.Sliverine");
        EXPECT_EQ(world.configDirectory(), home / ".config");
        ASSERT_EQ(Defaults::standard()->set("innerGap", Value(12.0)), Defaults::WriteResult::ok);
        ASSERT_EQ(Defaults::standard()->flush(), Defaults::WriteResult::ok);
        EXPECT_TRUE(std::filesystem::exists(home / ".config" / "org.sliverine.Sliverine"));
    }
    EXPECT_EQ(sim::World::current(), nullptr);
    EXPECT_EQ(currentEngine(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(home)) << "a temporary home goes with its world";
}
