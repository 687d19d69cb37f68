// A hide whose minimize does not stick, overtaken on the main thread while its re-check is still
// waiting for the application's answer: the window is shown, so no record of it may remain.

#include <gtest/gtest.h>

#include <mutex>

#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "support/SimDesktop.hpp"
#include "system/ManagedWindow.hpp"
#include "system/WindowMover.hpp"

using namespace platform;
using sliverine::ManagedWindow;
using sliverine::WindowMover;

TEST(WindowMoverHideThreads, AFailedMinimizeDropsItsRecordEvenWhenACancelCameDuringTheRecheck) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto& desktop = world.desktop();
    testsupport::addDisplay(desktop, {0, 0, 1440, 900});

    // Every call about the window takes a second, so a busy machine's delays stay far from the
    // moments the test aims at; minimizing it is refused.
    sim::WindowBehaviour behaviour;
    behaviour.latency = 1.0;
    behaviour.failingWrites["AXMinimized"] = AXError::cannotComplete;
    const auto pid = testsupport::launchApp(desktop, "Slow");
    const auto number = testsupport::openWindow(desktop, pid, {100, 100, 600, 400});
    auto element = testsupport::windowElement(pid, number);
    ASSERT_TRUE(element.has_value());
    desktop.updateWindowBehaviour(number, [&](sim::WindowBehaviour& b) { b = behaviour; });
    auto window = std::make_shared<ManagedWindow>(number, pid, *element, AXElement::application(pid), std::nullopt,
                                                  std::nullopt);

    auto mover = WindowMover::create(Defaults::standard());
    int completions = 0;
    mover->hideWindow(window, [&](std::optional<bool>) { ++completions; });

    // Read (1 s), record, set (1 s), read again (1 s); the re-check starts 0.08 s later and its
    // read runs from about 3.08 to 4.08 s. The cancel lands in the middle of it.
    engine.runFor(3.58);
    EXPECT_EQ(mover->minimizedTabIDs().count(number), 1u);
    {
        std::lock_guard<Lock> g(mover->lock);
        mover->cancelAllLocked();
    }
    engine.runFor(1.5);

    EXPECT_TRUE(mover->minimizedTabIDs().empty());
    EXPECT_FALSE(Defaults::standard()->objectForKey(WindowMover::kMinimizedTabsKey).has_value());
    // The cancel made the hide stale: its outcome is not delivered.
    EXPECT_EQ(completions, 0);
}
