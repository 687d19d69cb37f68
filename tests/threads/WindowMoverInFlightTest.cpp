// Frames handed to the window mover while its application queue is still moving the window
// elsewhere, on real threads with an application that answers slowly: the window ends where it was
// last sent, also when that is the frame it had before the move began.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "support/MoverHandOut.hpp"
#include "support/SimDesktop.hpp"
#include "system/ManagedWindow.hpp"
#include "system/WindowMover.hpp"

namespace mover_in_flight_test {

using namespace platform;
using sliverine::ManagedWindow;
using sliverine::ManagedWindowRef;
using sliverine::WindowMover;

TEST(WindowMoverInFlight, AFrameHandedOutWhileTheWindowIsBeingMovedElsewhereIsWhereItEnds) {
    const Rect home{100, 100, 600, 400};
    const Rect away{-599, 100, 500, 400};
    const Rect between{300, 100, 550, 400};
    struct Case {
        std::string name;
        /// Handed out, in this order, while the move to `away` is under way.
        std::vector<Rect> meanwhile;
    };
    const std::vector<Case> cases{
        {"straight back to the frame it had", {home}},
        {"a newer frame, then back to the frame it had", {between, home}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::World world(sim::World::Options::threaded());
        auto& engine = *world.threadEngine();
        auto& desktop = world.desktop();
        testsupport::addDisplay(desktop, {0, 0, 1440, 900});
        // Every Accessibility call takes a while, so that frames come in between the set calls
        // of one attempt.
        sim::ApplicationBehaviour slow;
        slow.latency = 0.1;
        const auto pid = testsupport::launchApp(desktop, "Slow", slow);
        const auto number = testsupport::openWindow(desktop, pid, {0, 0, 600, 400});
        auto element = testsupport::windowElement(pid, number);
        ASSERT_TRUE(element.has_value());
        auto window = std::make_shared<ManagedWindow>(number, pid, *element, AXElement::application(pid), std::nullopt, std::nullopt);
        auto mover = WindowMover::create(Defaults::standard());

        const auto waitFor = [&](auto done, double seconds) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!done() && std::chrono::steady_clock::now() < until) engine.runFor(0.002);
            return done();
        };
        testsupport::handFrameToMover(mover, window, home);
        ASSERT_TRUE(waitFor([&] { return mover->appliedFrame(number) == home; }, 10));
        ASSERT_EQ(desktop.window(number)->frame, home);

        const auto writesBefore = desktop.axWriteCount(number);
        testsupport::handFrameToMover(mover, window, away);
        // The attempt has made its first set call; the rest are still to come.
        ASSERT_TRUE(waitFor([&] { return desktop.axWriteCount(number) > writesBefore; }, 10));
        for (const Rect& frame : c.meanwhile) testsupport::handFrameToMover(mover, window, frame);

        EXPECT_TRUE(waitFor([&] { return desktop.window(number)->frame == home; }, 10))
            << "the window stays at " << desktop.window(number)->frame.minX() << ", " << desktop.window(number)->frame.minY();
        EXPECT_TRUE(waitFor([&] { return mover->appliedFrame(number) == home; }, 10));

        bool idle = false;
        mover->whenQueuesIdle([&] { idle = true; });
        EXPECT_TRUE(waitFor([&] { return idle; }, 10));
    }
}

}  // namespace mover_in_flight_test
