/*
 * Checks which key events reach a program's own monitors, in what order, and what a monitor's
 * refusal does to an event on its way to the key window. The fixture writes monitor calls and
 * window arrivals into one `log`, so their relative order can be read from a single list. Presses
 * take effect in it only once `runUntilIdle` has run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/HotKeys.hpp"
#include "platform/input/LocalEventMonitor.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"

using namespace platform;
using To = sim::InputDevices::Delivery::To;

namespace {

constexpr EventMask kKeyDown = eventMaskBit(EventType::keyDown);

struct LocalEventMonitorTest : ::testing::Test {
    sim::World world;
    sim::InputDevices& input = world.input();
    std::vector<std::string> log;

    // Starts a second application but puts this process in front, since the monitors see keys only
    // while the program itself is active. Window entries read "window:type:key", with 10 for a
    // key-down and 11 for a key-up.
    LocalEventMonitorTest() {
        sim::ApplicationSpec other;
        other.pid = 900;
        world.desktop().launch(other);
        world.desktop().activate(world.desktop().ownProcess());
        // Fixes the number of the program's key window at 77, which the events are later expected
        // to carry.
        input.setDesktopAccess({.ownKeyWindow = [] { return std::uint32_t{77}; }});
        input.addKeyObserver([this](const AppEvent& e) {
            log.push_back("window:" + std::to_string(static_cast<int>(e.type())) + ":" + std::to_string(e.keyCode()));
        });
    }

    // Entries read "name:key". Returning nothing swallows the event; returning it passes it on.
    // The handler captures the fixture, so it must not run after the test object is gone.
    LocalEventMonitorRef addMonitor(const std::string& name, std::uint16_t swallowKey) {
        return LocalEventMonitor::add(kKeyDown, [this, name, swallowKey](const AppEvent& e) -> std::optional<AppEvent> {
            log.push_back(name + ":" + std::to_string(e.keyCode()));
            if (e.keyCode() == swallowKey) return std::nullopt;
            return e;
        });
    }
};

}  // namespace

TEST_F(LocalEventMonitorTest, KeyDownsPassTheMonitorsInOrderBeforeTheKeyWindow) {
    std::vector<AppEvent> seen;
    auto first = LocalEventMonitor::add(kKeyDown, [&](const AppEvent& e) -> std::optional<AppEvent> {
        seen.push_back(e);
        return e;
    });
    auto second = addMonitor("second", sim::key("Escape"));
    ASSERT_TRUE(first && second);

    input.pressKey(sim::key("Escape"), ModifierFlag::control);
    input.pressKey(sim::key("H"), ModifierFlag::shift | ModifierFlag::capsLock);
    EXPECT_TRUE(seen.empty()) << "monitors run on the main queue";
    world.runUntilIdle();

    EXPECT_EQ(log, (std::vector<std::string>{"second:53", "window:11:53", "second:4", "window:10:4", "window:11:4"}))
        << "the swallowed Escape never reaches the window; its release (not monitored) does";
    // `first` saw both key-downs, Escape included, because it comes before the monitor that
    // swallows it. The two releases are missing since its mask covers key-downs only.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].keyCode(), 4);
    EXPECT_EQ(seen[1].modifierFlags(), ModifierFlag::shift | ModifierFlag::capsLock);
    EXPECT_EQ(seen[1].windowNumber(), 77u);
    // A swallowed event is still recorded, with the monitor as its receiver.
    EXPECT_EQ(input.deliveries()[0].to, To::localMonitor);
}

TEST_F(LocalEventMonitorTest, OnlyTheProgramsOwnKeysAreMonitored) {
    // None of the keys pressed here has the code 0xFFFF, so this monitor swallows nothing and an
    // empty log means it was not asked.
    auto monitor = addMonitor("m", 0xFFFF);
    // A hot key of the program is taken out before it reaches any window.
    HotKeyRef ref;
    ASSERT_EQ(registerEventHotKey(sim::key("H"), 0x1800, {fourCharCode("SLVM"), 1}, applicationEventTarget(), 0, &ref),
              noErr);
    input.pressKey(sim::key("H"), ModifierFlag::control | ModifierFlag::option);
    ASSERT_TRUE(world.desktop().activate(900));  // another application in front
    input.pressKey(sim::key("J"));
    world.runUntilIdle();
    EXPECT_TRUE(log.empty());
    const auto d = input.deliveries();
    // One delivery for the hot key, then the key-down and key-up of J for application 900.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].to, To::hotKey);
    EXPECT_EQ(d[1].to, To::application);
    EXPECT_EQ(d[1].pid, 900);

    // Back in front before pressing J again; otherwise the monitor's silence could come from the
    // inactive program instead of from its removal.
    ASSERT_TRUE(world.desktop().activate(world.desktop().ownProcess()));
    LocalEventMonitor::remove(monitor);
    LocalEventMonitor::remove(monitor);  // harmless
    input.pressKey(sim::key("J"));
    world.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"window:10:38", "window:11:38"}));

    // An empty mask and a missing handler are both refused with an empty reference.
    EXPECT_FALSE(LocalEventMonitor::add(0, [](const AppEvent& e) { return std::optional<AppEvent>(e); }));
    EXPECT_FALSE(LocalEventMonitor::add(kKeyDown, nullptr));
}
