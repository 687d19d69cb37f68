/*
 * Checks the Gestures tab by operating its controls and comparing the result with the live
 * settings, the stored values and the visible text. The fixture opens the window on this tab
 * before each test. Two tests switch controls off, one through a toggle on the tab and one through
 * a setting changed elsewhere, and check that the disabled controls keep showing their values
 * while refusing input. The last test follows a button to another tab and checks that moving there
 * stores nothing.
 */
#include <gtest/gtest.h>

#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {
struct GesturesTabView : SettingsWindowFixture {
    void SetUp() override { show(SettingsTab::gestures); }
};
}  // namespace

TEST_F(GesturesTabView, ControlsEditTheirSettingsAndDisabledOnesKeepTheirValues) {
    auto fingers = control("Fingers");
    ASSERT_TRUE(fingers);
    EXPECT_EQ(fingers->pickerStyle(), platform::forms::PickerStyle::segmented);
    EXPECT_EQ(fingers->options(), (std::vector<std::string>{"Three fingers", "Four fingers"}));
    ASSERT_TRUE(fingers->select("Three fingers"));
    EXPECT_EQ(settings->swipeFingers.get(), 3);
    // The finger count is stored as a 64-bit integer, so the expected value needs that exact type.
    EXPECT_EQ(stored("swipeFingers"), platform::Value(std::int64_t{3}));

    auto speed = control("Speed");
    EXPECT_EQ(speed->lowerBound(), 0.5);
    EXPECT_EQ(speed->upperBound(), 4.0);
    EXPECT_EQ(speed->step(), 0.1);
    // With a step of 0.1, 2.04 lies between 2.0 and 2.1 and goes to the nearer one, 2.0.
    ASSERT_TRUE(speed->setValue(2.04));
    EXPECT_NEAR(settings->swipeSensitivity.get(), 2.0, 1e-9);
    EXPECT_TRUE(host().hasText("2.0×"));
    // Input beyond the upper bound is accepted but limited: 9 becomes 4.0. That value is what the
    // disabled slider must still show further down.
    ASSERT_TRUE(speed->setValue(9));
    EXPECT_NEAR(settings->swipeSensitivity.get(), 4.0, 1e-9) << "the slider stays in its range";

    // Swipes off: fingers and speed are disabled but show their values; reverse stays usable.
    ASSERT_TRUE(control("Swipe the trackpad to scroll the strip")->setOn(false));
    EXPECT_EQ(stored("swipeEnabled"), platform::Value(false));
    // Taken after swipes are switched off, since that choice is itself written. It is compared
    // before the reverse toggle is used, which writes again.
    const std::string before = defaultsFile();
    EXPECT_FALSE(control("Fingers")->isEnabled());
    EXPECT_EQ(control("Fingers")->selection(), "Three fingers");
    EXPECT_FALSE(control("Fingers")->select("Four fingers"));
    EXPECT_FALSE(control("Speed")->setValue(1.0));
    EXPECT_NEAR(control("Speed")->value().value(), 4.0, 1e-9);
    EXPECT_EQ(defaultsFile(), before) << "a disabled control stores nothing";
    // Reverse direction is independent of the swipe toggle, so it still takes input and stores it.
    ASSERT_TRUE(control("Reverse direction")->toggle());
    EXPECT_EQ(stored("invertSwipe"), platform::Value(true));

    ASSERT_TRUE(control("⌃⌥ + scroll moves the strip")->setOn(false));
    EXPECT_EQ(stored("modifierScroll"), platform::Value(false));
}

TEST_F(GesturesTabView, CarouselModeDisablesTheReleasePickerAndShowsItsNote) {
    const std::string note =
        "Carousel mode is on. A swipe there always brings the next window to the middle, so this choice applies again once "
        "Carousel mode is off.";
    auto release = control("When you let go");
    EXPECT_EQ(release->pickerStyle(), platform::forms::PickerStyle::inlineList);
    // Chosen before Carousel mode is switched on, so that there is a known choice to preserve
    // while the picker is disabled.
    ASSERT_TRUE(release->select("Stop where released"));
    EXPECT_EQ(stored("swipeRelease"), platform::Value(std::string("free")));
    EXPECT_FALSE(host().hasText(note));

    // Carousel mode is turned on elsewhere (a hot key); the tab follows at once.
    settings->carouselMode = true;
    // The setting was changed directly and not through a control, so the window needs this run
    // before it shows the note.
    world.runUntilIdle();
    EXPECT_TRUE(host().hasText(note));
    EXPECT_FALSE(control("When you let go")->isEnabled());
    EXPECT_EQ(control("When you let go")->selection(), "Stop where released");
    EXPECT_FALSE(control("When you let go")->select("Snap to a window"));
    // The refused selection left the earlier choice in the settings, ready to apply again after
    // the mode ends.
    EXPECT_EQ(settings->swipeRelease.get(), SwipeRelease::free);

    settings->carouselMode = false;
    world.runUntilIdle();
    EXPECT_FALSE(host().hasText(note));
    EXPECT_TRUE(control("When you let go")->isEnabled());
}

TEST_F(GesturesTabView, CheckMacSetupSwitchesTabsAndChangesNoSetting) {
    const std::string before = defaultsFile();
    int changes = 0;
    // The counter starts only once the window is open, so changes made during setup are not
    // counted. It is captured by reference and declared before the subscription, so it outlives
    // it.
    auto counting = settings->objectWillChange().sink([&](const platform::Unit&) { ++changes; });
    ASSERT_TRUE(control("Check Mac Setup")->press());
    world.runUntilIdle();
    // Both sides are checked: the navigation state held by the controller and the tab the window
    // really shows.
    EXPECT_EQ(controller->navigation().tab.get(), SettingsTab::setup);
    EXPECT_EQ(host().selectedTab(), "Mac Setup");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(defaultsFile(), before);
}
