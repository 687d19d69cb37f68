/*
 * Drives the General tab of the settings window through its labelled controls and compares three
 * views of each change: the text on screen, the live settings and the stored values. The window is
 * opened before each test, and each test then acts either on a control or on the simulated world.
 * Results of a control action are checked straight away, while a change to the displays, the
 * settings or the update state is first followed by world.runUntilIdle() so that the window can
 * catch up. Controls are looked up by label, and a lookup that finds nothing is itself used to
 * show that a row is absent.
 */
#include <gtest/gtest.h>

#include "platform/sim/Services.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

struct GeneralTabView : SettingsWindowFixture {
    void SetUp() override { show(); }
    std::string mainID() const { return currentDisplays().front().id; }
    // Returns the simulator's own id, which is not the string id that the settings store. The
    // world is run until idle before returning, so callers can read the new display from
    // currentDisplays() at once.
    platform::sim::DisplayID connectSecond() {
        platform::sim::DisplaySpec spec;
        spec.frame = {1512, 0, 1920, 1080};
        spec.name = "Studio Display";
        auto id = desktop.addDisplay(spec).value();
        world.runUntilIdle();
        return id;
    }
    // Reads the managed ids in stored order. A missing key and a value that is not an array both
    // give an empty vector, so an empty result cannot tell these cases from an empty list. Each
    // element must be text, because it is dereferenced unchecked.
    std::vector<std::string> storedManaged() const {
        std::vector<std::string> out;
        auto v = stored("managedDisplayIDs.v1");
        if (v && v->array()) for (const auto& e : *v->array()) out.push_back(*e.text());
        return out;
    }
};

const char* kIdle = "No connected displays selected. Sliverine is idle.";
const char* kOwnStrips = "Choose which displays Sliverine manages. Each has its own strip. Your choices are remembered when displays reconnect.";

}  // namespace

// Follows one window through connecting, choosing, disconnecting and deselecting displays. The
// steps build on each other: the ids stored while both displays are present are what the later
// checks expect to survive.
TEST_F(GeneralTabView, DisplaysFollowTheWorldAndTheirChoicesStayStored) {
    const std::string main = mainID();
    EXPECT_FALSE(control("Strip layout")) << "one display: no strip layout";
    auto row = control(currentDisplays().front().fullLabel());
    ASSERT_TRUE(row) << "the display's toggle answers to its full label";
    EXPECT_EQ(row->isOn(), true);
    EXPECT_TRUE(host().hasText(currentDisplays().front().shortLabel()));

    // A second display is connected while the window is open.
    connectSecond();
    // This copy is kept after the second display is gone, so its name and id can still be compared
    // with what is stored and shown.
    auto displays = currentDisplays();
    ASSERT_EQ(displays.size(), 2u);
    ASSERT_TRUE(control("Strip layout"));
    EXPECT_EQ(control("Strip layout")->options(), (std::vector<std::string>{"One strip across displays", "A strip for each display"}));
    ASSERT_TRUE(control(displays[1].fullLabel())->setOn(true));
    // The comparison includes order: the main display's id comes first, then the one just switched
    // on.
    EXPECT_EQ(storedManaged(), (std::vector<std::string>{main, displays[1].id}));

    // The second display becomes the transfer target and is then disconnected.
    auto target = control("Window transfer target");
    EXPECT_EQ(target->options(), (std::vector<std::string>{"Choose a display", displays[0].name, displays[1].name}));
    ASSERT_TRUE(target->select(displays[1].name));
    EXPECT_EQ(stored("windowTransferDisplayID.v1"), platform::Value(displays[1].id));
    // Removal takes the simulator's id, so it is read from the desktop and not from the settings'
    // display list.
    ASSERT_TRUE(desktop.removeDisplay(desktop.displays().back().id));
    world.runUntilIdle();
    EXPECT_FALSE(control("Strip layout"));
    // The remembered id no longer matches a connected display. The picker says so instead of
    // falling back to "Choose a display", which would look as if the choice had been lost.
    EXPECT_EQ(control("Window transfer target")->selection(), "Selected display unavailable");
    EXPECT_EQ(settings->windowTransferDisplayID.get(), displays[1].id);
    EXPECT_EQ(storedManaged(), (std::vector<std::string>{main, displays[1].id})) << "a refresh changes no choice";
    ASSERT_TRUE(control("Window transfer target")->select("Choose a display"));
    EXPECT_EQ(stored("windowTransferDisplayID.v1"), platform::Value(std::string()));
    // Once another entry is chosen, the unavailable text and the disconnected display's name are
    // both gone from the options.
    EXPECT_EQ(control("Window transfer target")->options(), (std::vector<std::string>{"Choose a display", displays[0].name}));

    // No managed display connected; then no display at all.
    EXPECT_FALSE(host().hasText(kIdle));
    // The disconnected second display was still stored as managed just before this. The idle text
    // therefore depends on displays that are both selected and connected, not on the stored list
    // being empty.
    ASSERT_TRUE(control(displays[0].fullLabel())->setOn(false));
    EXPECT_TRUE(host().hasText(kIdle));
    ASSERT_TRUE(desktop.removeDisplay(mainDisplay));
    world.runUntilIdle();
    EXPECT_TRUE(host().hasText("No displays connected."));
    // The two messages exclude each other: with no display at all, only the text about missing
    // displays is shown.
    EXPECT_FALSE(host().hasText(kIdle));
}

TEST_F(GeneralTabView, WorkspacesDisableStripLayoutAndTheirCountKeepsShowing) {
    // The strip layout row exists only with more than one display, so the second one has to be
    // connected before it can be examined.
    connectSecond();
    EXPECT_TRUE(host().hasText("Choose which displays Sliverine manages. They share one strip that runs across them from left "
                               "to right. Your choices are remembered when displays reconnect."));
    auto count = control("Number of workspaces");
    EXPECT_EQ(count->options(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_FALSE(count->isEnabled());
    EXPECT_EQ(count->selection(), std::to_string(settings->workspaceCount.get())) << "disabled, it still shows the count";
    // A disabled picker refuses the selection and returns false, so the count stays as it was.
    EXPECT_FALSE(count->select("5"));

    ASSERT_TRUE(control("Use Sliverine workspaces")->setOn(true));
    EXPECT_EQ(stored("workspacesEnabled.v1"), platform::Value(true));
    EXPECT_FALSE(control("Strip layout")->isEnabled());
    // The picker keeps showing the stored layout although workspaces override it. The description
    // below follows the layout in effect, so the two differ here on purpose.
    EXPECT_EQ(control("Strip layout")->selection(), "One strip across displays");
    EXPECT_TRUE(host().hasText(kOwnStrips)) << "workspaces give each display its own strip";
    // Both ends of the offered range, 9 and 1, are tried. The 1 is left in place so that the check
    // after switching workspaces off has a known count to find.
    ASSERT_TRUE(control("Number of workspaces")->select("9"));
    EXPECT_EQ(settings->workspaceCount.get(), 9);
    ASSERT_TRUE(control("Number of workspaces")->select("1"));
    EXPECT_EQ(settings->workspaceCount.get(), 1);

    ASSERT_TRUE(control("Use Sliverine workspaces")->setOn(false));
    EXPECT_EQ(control("Number of workspaces")->selection(), "1");
    ASSERT_TRUE(control("Strip layout")->select("A strip for each display"));
    EXPECT_EQ(stored("displayStripLayout"), platform::Value(std::string("perDisplay")));
    EXPECT_TRUE(host().hasText(kOwnStrips));
}

TEST_F(GeneralTabView, WidthOfNewWindowsListsTheStoredWidthOfItsOwn) {
    // A fraction that matches no preset. It has to appear as an entry of its own, or the picker
    // would have nothing to show as selected.
    settings->newWindowWidth = 0.42;
    world.runUntilIdle();
    auto picker = control("Width of new windows");
    const auto options = picker->options();
    // The extra entry is placed by size: 42% falls between 40% and 50%, which makes ten entries
    // instead of nine.
    EXPECT_EQ(options, (std::vector<std::string>{"Keep the window's own width", "¼ (25%)", "⅓ (33%)", "⅖ (40%)", "42%", "½ (50%)",
                                                 "⅗ (60%)", "⅔ (67%)", "¾ (75%)", "Full width"}));
    EXPECT_EQ(picker->selection(), "42%");
    ASSERT_TRUE(picker->select("Keep the window's own width"));
    // Keeping the window's own width is stored as the number 0, not as a missing value.
    EXPECT_EQ(stored("newWindowWidth"), platform::Value(0.0));
    EXPECT_EQ(control("Width of new windows")->options().size(), 9u) << "the stored 0.42 is gone from the list";
    ASSERT_TRUE(control("Width of new windows")->select("⅔ (67%)"));
    // The entry's label is rounded to 67%, but the exact fraction 2/3 is stored.
    EXPECT_EQ(settings->newWindowWidth.get(), 2.0 / 3.0);

    // Custom widths are offered too.
    ASSERT_FALSE(settings->addCustomWidth(45));
    world.runUntilIdle();
    // Index 4 follows from the order by size: own width, 25%, 33% and 40% take 0 to 3, and 45%
    // comes before 50%.
    EXPECT_EQ(control("Width of new windows")->options()[4], "45%");
}

TEST_F(GeneralTabView, DisabledSlidersKeepTheirValues) {
    settings->animationSpeed = 1.8;
    world.runUntilIdle();
    EXPECT_TRUE(host().hasText("1.8×"));
    ASSERT_TRUE(control("Animate scrolling and rearranging")->setOn(false));
    // Taken after the toggle, because switching animation off is itself stored. From here on, the
    // refused slider input must leave the contents identical.
    const std::string before = defaultsFile();
    EXPECT_FALSE(control("Animation speed")->isEnabled());
    EXPECT_FALSE(control("Animation speed")->setValue(2.5));
    EXPECT_EQ(settings->animationSpeed.get(), 1.8);
    EXPECT_EQ(defaultsFile(), before);

    ASSERT_TRUE(control("Focus follows mouse")->setOn(true));
    ASSERT_TRUE(control("Delay before focusing")->setValue(0.26));
    // The slider moves 0.26 to 0.25. The setting is in seconds while the text shows milliseconds,
    // hence 250 ms. A tolerance is used because the result is a rounded floating-point number.
    EXPECT_NEAR(settings->focusFollowsMouseDelay.get(), 0.25, 1e-9);
    EXPECT_TRUE(host().hasText("250 ms"));
    ASSERT_TRUE(control("When a window gets focus")->select("Always center"));
    EXPECT_EQ(stored("centerMode"), platform::Value(std::string("always")));
    ASSERT_TRUE(control("Run commands from sliverine:// links")->setOn(true));
    EXPECT_EQ(stored("acceptsURLCommands.v1"), platform::Value(true));
    ASSERT_TRUE(control("Enable Wideloom Dock")->setOn(true));
    // The dock's options are stored together as one JSON object, so the flag is read from inside
    // it.
    EXPECT_EQ((*storedJson("wideloomDock.v1"))["enabled"], true);
    EXPECT_TRUE(host().hasText("Wideloom Dock"));
}

TEST_F(GeneralTabView, TutorialPrivacyAndUpdatesReachTheShell) {
    EXPECT_TRUE(host().hasText("1.4 (120)"));
    ASSERT_TRUE(control("Show Tutorial…")->press());
    ASSERT_TRUE(control("Privacy Policy…")->press());
    EXPECT_EQ(services->tutorialCalls, 1);
    EXPECT_EQ(services->privacyCalls, 1);
    EXPECT_FALSE(control("Check for Updates…")) << "no updater has started";

    UpdateState updates;
    // Availability makes the update rows appear, while canCheckForUpdates only governs whether the
    // button can be pressed.
    updates.isAvailable = true;
    updates.canCheckForUpdates = false;
    services->publishUpdates(updates);
    world.runUntilIdle();
    EXPECT_FALSE(control("Check for Updates…")->isEnabled());
    EXPECT_FALSE(control("Download and install updates automatically")->isEnabled());
    ASSERT_TRUE(control("Automatically check for updates")->setOn(true));
    EXPECT_TRUE(services->updates().automaticallyChecksForUpdates);
    // Automatic installing depends on automatic checking: the row was disabled until the toggle
    // above was switched on.
    EXPECT_TRUE(control("Download and install updates automatically")->isEnabled());
    ASSERT_TRUE(control("Download and install updates automatically")->setOn(true));
    EXPECT_EQ(control("Download and install updates automatically")->isOn(), true);

    // Starts from the service's current state, so the two choices just made through the toggles
    // are carried along. Publishing a fresh UpdateState would replace them with its defaults.
    updates = services->updates();
    updates.canCheckForUpdates = true;
    services->publishUpdates(updates);
    world.runUntilIdle();
    ASSERT_TRUE(control("Check for Updates…")->press());
    EXPECT_EQ(services->checkForUpdatesCalls, 1);

    // Without an updater controller a toggle keeps showing the unchanged value.
    services->hasUpdater = false;
    // setOn returns true because the control took the input. Whether the value changed is a
    // separate question, answered by reading the toggle again.
    ASSERT_TRUE(control("Automatically check for updates")->setOn(false));
    EXPECT_EQ(control("Automatically check for updates")->isOn(), true);

    UpdateState failed;
    failed.startupError = "Updates could not start. The feed is unreachable.";
    services->publishUpdates(failed);
    world.runUntilIdle();
    EXPECT_TRUE(host().hasText("Updates could not start. The feed is unreachable."));
    // After a failed start the error takes the place of the update controls.
    EXPECT_FALSE(control("Automatically check for updates"));
}

TEST_F(GeneralTabView, LaunchAtLoginShowsWhatTheServiceReports) {
    // This local name hides the fixture's services member. Here it means the simulated platform
    // services, which keep the login item's status.
    auto& services = world.services();
    const std::string id = world.bundleIdentifier();
    // Looks the control up again on each use, so every check reads the row as it is shown at that
    // moment.
    auto toggle = [&] { return control("Launch at login"); };
    EXPECT_EQ(toggle()->isOn(), false);

    // A refused registration: the error in red, the toggle back at the real status.
    services.failNextLoginItemCall("The operation couldn’t be completed.");
    // True means only that the toggle accepted the input; the refusal shows in the state read on
    // the next line.
    ASSERT_TRUE(toggle()->setOn(true));
    EXPECT_EQ(toggle()->isOn(), false);
    EXPECT_TRUE(host().hasText("The operation couldn’t be completed."));

    // Waiting for the person's approval is not "enabled".
    services.setLoginItemsRequireApproval(true);
    ASSERT_TRUE(toggle()->setOn(true));
    EXPECT_EQ(services.loginItemStatus(id), platform::LoginItemStatus::requiresApproval);
    EXPECT_EQ(toggle()->isOn(), false);

    // A later success clears the error.
    services.setLoginItemsRequireApproval(false);
    ASSERT_TRUE(toggle()->setOn(true));
    EXPECT_EQ(services.loginItemStatus(id), platform::LoginItemStatus::enabled);
    EXPECT_EQ(toggle()->isOn(), true);
    EXPECT_FALSE(host().hasText("The operation couldn’t be completed."));
    ASSERT_TRUE(toggle()->setOn(false));
    EXPECT_EQ(services.loginItemStatus(id), platform::LoginItemStatus::notRegistered);
    EXPECT_EQ(toggle()->isOn(), false);
    // The login item service is the only source of this state. A stored copy could disagree with
    // it, for example while approval is pending.
    EXPECT_FALSE(stored("launchAtLogin")) << "no setting of its own";
}
