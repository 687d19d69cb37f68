// Bringing windows back into view for recovery.

#include <gmock/gmock.h>

#include "WindowMoverFixture.hpp"

using namespace movertest;
using sliverine::WindowMover;
using PlaceResult = WindowMover::PlaceResult;

namespace {

// Runs recovery placement against simulated windows and checks the reported result, the final
// frame, the minimized state and the number of accessibility writes. Each placement takes a token
// under the mover's lock, queues the work on the application's queue and drains the simulated
// world before the result is read. The token decides whether queued work still counts: renewing it
// first makes the placement stale. The target area spans x 0 to 1440 and y 24 to 900, and the
// expected frames follow from it.
const Rect kVisible{0, 24, 1440, 876};

struct PlaceFixture : MoverFixture {
    /// Takes a fresh token and runs the placement on the window's queue, as recovery does.
    /// `overtaken` renews the token once more before the queue runs.
    std::optional<PlaceResult> place(const sliverine::ManagedWindowRef& window, bool overtaken = false) {
        // Stays empty if the completion is never called, which then compares unequal to any
        // expected result.
        std::optional<PlaceResult> result;
        std::uint64_t token;
        platform::QueueRef queue;
        {
            // Token and queue are taken under one lock, and an overtaking renewal happens here
            // too, so the queued work already holds an outdated token when it starts.
            std::lock_guard<platform::Lock> g(mover->lock);
            token = mover->renewTokenLocked(window->id);
            queue = mover->appQueue(window->pid);
            if (overtaken) mover->renewTokenLocked(window->id);
        }
        std::weak_ptr<WindowMover> weak = mover;
        queue->async([weak, window, token, &result] {
            if (auto m = weak.lock())
                m->placeOnAppQueue(window->id, token, window, kVisible, {kDisplay}, [&result](PlaceResult r) { result = r; });
        });
        // The queued block writes to a local by reference, so the queue must be drained before
        // this function returns.
        world.runUntilIdle();
        return result;
    }
};

}  // namespace

TEST_F(PlaceFixture, RecoveryPlacesWindowsInsideTheTargetOrLeavesThemWhereTheyMayStay) {
    struct Case {
        const char* name;
        Rect frame;
        // Applied before the window opens, whereas the next step runs on the open window.
        std::function<void(sim::WindowBehaviour&)> behaviour;
        std::function<void(PlaceFixture&, const sliverine::ManagedWindowRef&)> before;
        PlaceResult expected;
        Rect after;
        bool minimizedAfter;
        std::size_t writes;
    };
    auto none = [](sim::WindowBehaviour&) {};
    auto nothing = [](PlaceFixture&, const sliverine::ManagedWindowRef&) {};
    auto userMinimized = [](PlaceFixture& f, const sliverine::ManagedWindowRef& w) { f.desktop.setMinimized(w->id, true); };
    auto hidden = [](PlaceFixture& f, const sliverine::ManagedWindowRef& w) {
        f.mover->hideWindow(w, nullptr);
        f.world.runUntilIdle();
    };
    // Hiding has to finish before the minimize attribute starts failing. Otherwise the hide itself
    // could not minimize the window, and the case would not test a failed restore.
    auto stuckHidden = [hidden](PlaceFixture& f, const sliverine::ManagedWindowRef& w) {
        hidden(f, w);
        f.desktop.updateWindowBehaviour(w->id, [](sim::WindowBehaviour& b) {
            b.failingWrites["AXMinimized"] = platform::AXError::cannotComplete;
        });
    };
    // The parked frame ends at x = -799 + 800 = 1, so one point shows and a single write brings it
    // to x = 0. The frame at -1 still shows 799 points and stays. A width of 1600 exceeds 1440, so
    // the window that refuses to shrink is aligned left and overhangs on the right.
    const std::vector<Case> cases{
        {"visible", {100, 100, 800, 600}, none, nothing, PlaceResult::placed, {100, 100, 800, 600}, false, 0},
        {"a sliver past the edge", {-1, 100, 800, 600}, none, nothing, PlaceResult::placed, {-1, 100, 800, 600}, false, 0},
        {"parked", {-799, 100, 800, 600}, none, nothing, PlaceResult::placed, {0, 100, 800, 600}, false, 1},
        {"too large", {2000, 0, 1600, 1000}, none, nothing, PlaceResult::placed, kVisible, false, 3},
        {"refuses to shrink", {2000, 100, 1600, 600}, [](sim::WindowBehaviour& b) { b.minSize = platform::Size{1600, 100}; },
         nothing, PlaceResult::placed, {0, 100, 1600, 600}, false, 3},
        {"minimized by the user", {-799, 100, 800, 600}, none, userMinimized, PlaceResult::placed, {-799, 100, 800, 600}, true, 0},
        {"hidden tab", {-799, 100, 800, 600}, none, hidden, PlaceResult::placed, {0, 100, 800, 600}, false, 3},
        {"frame unreadable", {-799, 100, 800, 600},
         [](sim::WindowBehaviour& b) { b.failingAttributes["AXPosition"] = platform::AXError::cannotComplete; }, nothing,
         PlaceResult::failed, {-799, 100, 800, 600}, false, 0},
        {"stays minimized", {-799, 100, 800, 600}, none, stuckHidden, PlaceResult::failed, {-799, 100, 800, 600}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pid = launch(c.name);
        sim::WindowBehaviour b;
        c.behaviour(b);
        auto window = open(pid, c.frame, b);
        c.before(*this, window);
        EXPECT_EQ(place(window), c.expected);
        EXPECT_EQ(frameOf(window), c.after);
        EXPECT_EQ(minimized(window), c.minimizedAfter);
        EXPECT_EQ(writes(window).size(), c.writes);
    }
}

TEST_F(PlaceFixture, AnOvertakenPlacementIsStaleAndTouchesNothing) {
    const auto pid = launch("Editor");
    auto window = open(pid, {-799, 100, 800, 600});
    EXPECT_EQ(place(window, true), PlaceResult::stale);
    EXPECT_EQ(frameOf(window), Rect(-799, 100, 800, 600));
    // Checks the whole desktop's log, so a write to another window would fail too.
    EXPECT_TRUE(desktop.axWrites().empty());
}

TEST_F(PlaceFixture, PlacementLeavesNoEnhancedInterfaceSwitchedOff) {
    sim::ApplicationSpec spec;
    spec.name = "Accessible";
    spec.enhancedUserInterface = true;
    spec.behaviour.supportsEnhancedUserInterface = true;
    const auto pid = *desktop.launch(spec);
    auto moved = open(pid, {100, 100, 800, 600});
    auto parked = open(pid, {-799, 100, 800, 600});
    ASSERT_TRUE(move(moved, {10, 30, 800, 600}));
    world.runUntilIdle();
    // Establishes that the earlier move left the switch off; without this, the final check could
    // pass with nothing restored.
    ASSERT_FALSE(desktop.application(pid)->enhancedUserInterface);
    EXPECT_EQ(place(parked), PlaceResult::placed);
    EXPECT_TRUE(desktop.application(pid)->enhancedUserInterface);
    EXPECT_EQ(frameOf(parked), Rect(0, 100, 800, 600));
}
