// The software-update framework on the simulated desktop: start, observed properties, options
// kept in the defaults, and checks against the world's feed.

#include <gtest/gtest.h>

#include "platform/appkit/Alert.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/Updater.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {
namespace {

using Outcome = sim::Services::UpdateOutcome;

struct UpdaterTest : ::testing::Test {
    sim::World world;
    sim::Services& services = world.services();
    std::shared_ptr<UpdaterController> controller = UpdaterController::makeStandard();
    Updater& updater = controller->updater();
    std::vector<bool> canCheck, checks, downloads;
    std::vector<Subscription> subscriptions;

    void observe() {
        subscriptions.push_back(updater.canCheckForUpdatesPublisher().sink([this](bool v) { canCheck.push_back(v); }));
        subscriptions.push_back(updater.automaticallyChecksForUpdatesPublisher().sink([this](bool v) { checks.push_back(v); }));
        subscriptions.push_back(updater.automaticallyDownloadsUpdatesPublisher().sink([this](bool v) { downloads.push_back(v); }));
    }
};

TEST_F(UpdaterTest, CreatedUnstartedThenStartsOnceAndDeliversItsValues) {
    observe();
    EXPECT_EQ(canCheck, std::vector<bool>{false}) << "the value at once";
    controller->checkForUpdates(std::nullopt);
    world.advance(2);
    EXPECT_TRUE(services.updateChecks().empty()) << "an unstarted updater does not check";

    ASSERT_EQ(updater.start(), std::nullopt);
    EXPECT_TRUE(updater.isStarted());
    EXPECT_EQ(canCheck, (std::vector<bool>{false, true}));
    EXPECT_EQ(updater.start(), std::nullopt);
    EXPECT_EQ(canCheck, (std::vector<bool>{false, true})) << "a second start changes nothing";

    updater.setAutomaticallyChecksForUpdates(true);
    updater.setAutomaticallyDownloadsUpdates(true);
    updater.setAutomaticallyDownloadsUpdates(true);
    EXPECT_EQ(checks, (std::vector<bool>{false, true}));
    EXPECT_EQ(downloads, (std::vector<bool>{false, true}));
    EXPECT_TRUE(Defaults::standard()->boolForKey(kUpdaterAutomaticallyChecksKey));
    EXPECT_TRUE(Defaults::standard()->boolForKey(kUpdaterAutomaticallyDownloadsKey));

    // The next run's updater starts with the stored options.
    auto next = UpdaterController::makeStandard();
    ASSERT_EQ(next->updater().start(), std::nullopt);
    EXPECT_TRUE(next->updater().automaticallyChecksForUpdates());
    EXPECT_TRUE(next->updater().automaticallyDownloadsUpdates());
}

TEST_F(UpdaterTest, AFailedStartGivesItsDescriptionAndALaterStartMayWork) {
    services.setUpdaterStartFailure("The update feed's key is missing.");
    observe();
    EXPECT_EQ(updater.start(), "The update feed's key is missing.");
    EXPECT_FALSE(updater.isStarted());
    EXPECT_EQ(canCheck, std::vector<bool>{false});
    services.setUpdaterStartFailure(std::nullopt);
    EXPECT_EQ(updater.start(), std::nullopt);
    EXPECT_TRUE(updater.canCheckForUpdates());
}

TEST_F(UpdaterTest, ACheckTurnsCanCheckOffAndRecordsItsOutcomeASecondLater) {
    ASSERT_EQ(updater.start(), std::nullopt);
    observe();
    struct Case {
        std::optional<std::string> feed;  // none: unreachable
        Outcome outcome;
        std::string message;
    };
    const std::vector<Case> cases = {
        {std::nullopt, Outcome::upToDate, "You're up to date!"},  // the feed offers the running version
        {"99.0", Outcome::updateAvailable, "A new version of Sliverine is available!"},
        {"0.0.1", Outcome::upToDate, "You're up to date!"},
        {"unreachable", Outcome::unreachable, "Update Error!"},
    };
    for (const auto& c : cases) {
        if (c.feed == "unreachable") {
            services.setUpdateFeedReachable(false);
        } else if (c.feed) {
            services.setUpdateFeedVersion(*c.feed);
        }
        const auto before = services.updateChecks().size();
        const double start = mediaTime();
        controller->checkForUpdates("Check for Updates…");
        EXPECT_FALSE(updater.canCheckForUpdates());
        controller->checkForUpdates("again");  // ignored while a check runs
        world.advance(0.9);
        EXPECT_EQ(services.updateChecks().size(), before);
        world.advance(0.1);
        const auto records = services.updateChecks();
        ASSERT_EQ(records.size(), before + 1);
        EXPECT_EQ(records.back().outcome, c.outcome);
        EXPECT_DOUBLE_EQ(records.back().time - start, 1.0);
        EXPECT_EQ(records.back().sender, "Check for Updates…");
        EXPECT_TRUE(updater.canCheckForUpdates());
        auto alerts = Alert::shownAlerts();
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.back()->messageText, c.message);
        alerts.back()->pressReturn();
    }
    EXPECT_EQ(canCheck, (std::vector<bool>{true, false, true, false, true, false, true, false, true}));
}

}  // namespace
}  // namespace platform
