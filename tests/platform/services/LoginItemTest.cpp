// The program's login item on the simulated desktop.

#include <gtest/gtest.h>

#include "platform/services/LoginItem.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {
namespace {

// Follows the login item through registering, refusal, approval and removal, using the service the
// program calls and, on the other side, the world's services that steer its answers. The calls
// return nothing on success and a description on failure, so EXPECT_TRUE on a call means that it
// failed. An item is a handle: its status is asked anew each time and follows changes made in the
// world.
TEST(LoginItem, RegistersAndUnregistersTheMainBundlesItem) {
    sim::World world;
    const auto item = LoginItemService::mainApp();
    EXPECT_EQ(item.bundleIdentifier(), world.bundleIdentifier());
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(item.registerItem(), std::nullopt) << "registering again changes nothing";
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(world.services().loginItemStatus("org.example.Other"), LoginItemStatus::notRegistered) << "items are per bundle";
}

TEST(LoginItem, FailuresComeBackAsDescriptionsAndLeaveTheRealStatus) {
    sim::World world;
    auto& services = world.services();
    const auto item = LoginItemService::mainApp();

    // An injected failure is used up by one call and must be set before it; the status stays as it
    // was.
    services.failNextLoginItemCall("The login item could not be registered.");
    EXPECT_EQ(item.registerItem(), "The login item could not be registered.");
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt) << "only the next call fails";
    services.failNextLoginItemCall("busy");
    EXPECT_EQ(item.unregisterItem(), "busy");
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    ASSERT_EQ(item.unregisterItem(), std::nullopt);

    // Registering now reports an error yet still changes the status, to requiresApproval. After
    // the requirement is lifted, a second call enables the item.
    services.setLoginItemsRequireApproval(true);
    EXPECT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItemStatus::requiresApproval);
    services.setLoginItemsRequireApproval(false);
    EXPECT_EQ(item.registerItem(), std::nullopt) << "approved";
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    services.setLoginItemStatus(item.bundleIdentifier(), LoginItemStatus::notFound);
    EXPECT_TRUE(item.registerItem());
    EXPECT_TRUE(item.unregisterItem());
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
}

TEST(LoginItem, EndsWithTheWorld) {
    {
        sim::World world;
        ASSERT_EQ(LoginItemService::mainApp().registerItem(), std::nullopt);
    }
    sim::World next;
    EXPECT_EQ(LoginItemService::mainApp().status(), LoginItemStatus::notRegistered);
}

TEST(LoginItem, WithoutAWorldThereIsNoService) {
    const auto item = LoginItemService::mainApp();
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
    EXPECT_TRUE(item.registerItem());
    EXPECT_TRUE(item.unregisterItem());
}

}  // namespace
}  // namespace platform
