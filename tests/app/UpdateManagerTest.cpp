// The update manager over the simulated updater: a start that fails and is tried again, one start
// only, the values that follow the updater, and the check the person asks for.

#include <gtest/gtest.h>

#include "app/UpdateManager.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace sliverine::test {
namespace {

struct UpdateManagerTest : ::testing::Test {
    platform::sim::World world;
    platform::sim::Services& services = world.services();
    std::shared_ptr<UpdateManager> updates = std::make_shared<UpdateManager>();
    int changes = 0;
    platform::Subscription counting = updates->objectWillChange().sink([this](const platform::Unit&) { ++changes; });

    /// The published values, in declaration order.
    std::vector<bool> flags() const {
        return {updates->isAvailable, updates->canCheckForUpdates, updates->automaticallyChecksForUpdates,
                updates->automaticallyDownloadsUpdates};
    }
    /// The person asks for a check; answers whether the updater ran one.
    bool checked() {
        const auto before = services.updateChecks().size();
        updates->checkForUpdates();
        world.advance(1.5);
        for (auto& alert : platform::Alert::shownAlerts()) alert->pressReturn();
        return services.updateChecks().size() > before;
    }
};

TEST_F(UpdateManagerTest, AFailedStartKeepsItsReasonAndChecksDisabledUntilALaterStartWorks) {
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(checked()) << "before the start";
    EXPECT_FALSE(platform::Application::shared().isActive()) << "not even brought to the front";

    services.setUpdaterStartFailure("The update feed's key is missing.");
    updates->start();
    EXPECT_EQ(updates->startupError.get(), "Updates could not start. The update feed's key is missing.");
    EXPECT_FALSE(updates->isStarted());
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(updates->validateMenuItem(*platform::MenuItem::make("Check for Updates…")));
    EXPECT_FALSE(checked());
    EXPECT_FALSE(platform::Application::shared().isActive());

    services.setUpdaterStartFailure(std::nullopt);
    updates->start();
    EXPECT_TRUE(updates->isStarted());
    EXPECT_EQ(updates->startupError.get(), std::nullopt) << "the reason went with the failure";
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(updates->validateMenuItem(*platform::MenuItem::make("Check for Updates…")));
}

TEST_F(UpdateManagerTest, ASecondStartChangesNothing) {
    updates->start();
    const int afterFirst = changes;
    EXPECT_GT(afterFirst, 0);
    updates->start();
    EXPECT_EQ(changes, afterFirst);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(UpdateManagerTest, TheValuesFollowTheUpdaterAndItsOptions) {
    // Options changed before the start go nowhere: there is no updater yet.
    updates->setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(updates->automaticallyChecksForUpdates);
    updates->start();

    // As the settings window sets them: through the updater, back through the observation.
    updates->setAutomaticallyChecksForUpdates(true);
    updates->setAutomaticallyDownloadsUpdates(true);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, true}));
    updates->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(updates->automaticallyChecksForUpdates);

    // While a check runs, none can start; the menus' items follow.
    updates->checkForUpdates("Check for Updates…");
    EXPECT_TRUE(platform::Application::shared().isActive()) << "the updater's windows come to the front";
    EXPECT_FALSE(updates->canCheckForUpdates);
    EXPECT_FALSE(updates->validateMenuItem(*platform::MenuItem::make("Check for Updates…")));
    world.advance(1.0);
    EXPECT_TRUE(updates->canCheckForUpdates);
    ASSERT_EQ(services.updateChecks().size(), 1u);
    EXPECT_EQ(services.updateChecks().back().sender, "Check for Updates…");

    // The next run's manager starts with the options the person chose.
    auto next = std::make_shared<UpdateManager>();
    next->start();
    EXPECT_FALSE(next->automaticallyChecksForUpdates);
    EXPECT_TRUE(next->automaticallyDownloadsUpdates);
}

}  // namespace
}  // namespace sliverine::test
