/*
 * Checks the Mac Setup tab against a fake service that returns one prepared checklist for four
 * swipe fingers and another for three, and logs the finger count of each request. The tests change
 * the prepared lists or the setting, advance simulated time, and read the texts and buttons the
 * host shows. The call log tells a rebuilt list from one that merely looks the same, which is how
 * the tests prove when refreshing stops.
 */
#include <gtest/gtest.h>

#include "settings_ui/SetupTab.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

// Builds a check whose title and detail derive from its id, so "ax" shows "Title ax" and tests can
// look for a row by its text. The fix title and URL are independent, which allows incomplete
// fixes.
SetupCheck check(std::string id, SetupCheck::State state, std::optional<std::string> fixTitle = std::nullopt,
                 std::optional<std::string> fixURL = std::nullopt) {
    SetupCheck c;
    c.id = id;
    c.title = "Title " + id;
    c.detail = "Detail " + id;
    c.state = state;
    c.fixTitle = std::move(fixTitle);
    if (fixURL) c.fixURL = platform::Url{*fixURL};
    return c;
}

constexpr const char* kPane = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

struct SetupTabView : SettingsWindowFixture {
    void SetUp() override {
        // System Settings opens its own locations.
        ASSERT_TRUE(desktop.installApplication({"com.apple.systempreferences", "System Settings",
                                                "/System/Applications/System Settings.app", {"x-apple.systempreferences"}, {}}));
        // Selects the four-finger list for the tests' first show.
        settings->swipeFingers = 4;
        // The four entries cover a complete fix, no fix, a title without a URL and a URL without a
        // title. Two of them are warnings, which gives the header "2 to fix"; the info entry
        // doesn't count.
        services->checksForFour = {check("ax", SetupCheck::State::warning, "Open Accessibility Settings", kPane),
                                   check("location", SetupCheck::State::ok),
                                   check("swipe", SetupCheck::State::info, "Open Trackpad Settings"),
                                   check("stage", SetupCheck::State::warning, std::nullopt, "x-apple.systempreferences:stage")};
        services->checksForThree = {check("ax", SetupCheck::State::ok), check("threefinger", SetupCheck::State::info)};
    }
};

}  // namespace

TEST_F(SetupTabView, HeaderCountsWarningsAndOnlyCompleteFixesGetAButton) {
    show(SettingsTab::setup);
    EXPECT_EQ(services->setupCheckCalls, std::vector<std::int64_t>{4}) << "built when the tab comes on screen";
    EXPECT_TRUE(host().hasText("Recommended macOS settings"));
    EXPECT_TRUE(host().hasText("2 to fix"));
    EXPECT_TRUE(host().hasText("Title location"));
    EXPECT_TRUE(host().hasText("Detail stage"));
    EXPECT_TRUE(control("Open Accessibility Settings"));
    EXPECT_FALSE(control("Open Trackpad Settings")) << "a fix title without a URL shows no button";
    EXPECT_EQ(host().controls(platform::forms::Kind::button).size(), 1u) << "nor a URL without a title";

    ASSERT_TRUE(control("Open Accessibility Settings")->press());
    world.runUntilIdle();
    auto opened = desktop.openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url, kPane);
    EXPECT_EQ(services->setupCheckCalls.size(), 1u) << "the press itself does not rebuild the list";

    // Every check fine or informative: "Review checklist".
    services->checksForFour = {check("ax", SetupCheck::State::ok), check("swipe", SetupCheck::State::info)};
    // A changed list appears at the next refresh, so time moves on by one full interval.
    world.advance(SetupTab::refreshInterval);
    EXPECT_TRUE(host().hasText("Review checklist"));
    EXPECT_FALSE(host().hasText("2 to fix"));
}

TEST_F(SetupTabView, RefreshesEveryTwoSecondsOnlyWhileShown) {
    show(SettingsTab::setup);
    ASSERT_TRUE(host().hasText("2 to fix"));
    // The permission is granted in System Settings: the next refresh shows it.
    services->checksForFour[0].state = SetupCheck::State::ok;
    // 1.9 seconds stay short of the two-second interval and the old count remains. The further 0.1
    // completes it, and "stage" is then the one warning left.
    world.advance(1.9);
    EXPECT_TRUE(host().hasText("2 to fix"));
    world.advance(0.1);
    EXPECT_TRUE(host().hasText("1 to fix"));

    const auto calls = services->setupCheckCalls.size();
    // The call count was taken just before leaving the tab, so ten seconds, enough for five
    // refreshes, must add nothing.
    ASSERT_TRUE(host().selectTab("Gestures"));
    world.advance(10);
    EXPECT_EQ(services->setupCheckCalls.size(), calls) << "no refresh while another tab shows";

    // Three fingers chosen on the Gestures tab: the list for three shows when Mac Setup returns.
    ASSERT_TRUE(control("Fingers")->select("Three fingers"));
    ASSERT_TRUE(control("Check Mac Setup")->press());
    world.runUntilIdle();
    // The last logged argument is checked, not the number of calls, because coming back to the tab
    // may build the list more than once.
    EXPECT_EQ(services->setupCheckCalls.back(), 3);
    EXPECT_TRUE(host().hasText("Title threefinger"));
    EXPECT_TRUE(host().hasText("Review checklist"));

    // A closed window stops refreshing as well.
    controller->window()->performClose();
    // Counted after the close, so a build during closing would not matter; what counts is that no
    // timer fires later.
    const auto closed = services->setupCheckCalls.size();
    world.advance(10);
    EXPECT_EQ(services->setupCheckCalls.size(), closed);
}

TEST_F(SetupTabView, ChangingTheFingerCountWhileShownRebuildsTheList) {
    show(SettingsTab::setup);
    settings->swipeFingers = 3;
    // No simulated time is advanced here, so the rebuild must come from the setting's change and
    // not from the periodic refresh.
    world.runUntilIdle();
    EXPECT_EQ(services->setupCheckCalls.back(), 3);
    EXPECT_TRUE(host().hasText("Title threefinger"));
}
