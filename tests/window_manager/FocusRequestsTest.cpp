// Focus requests on the simulated desktop: what the applications end up focusing, how requests and
// reports that cross each other are ordered, mouse-follows-focus, focusing a column by index and
// the display a window lies on.

#include <gtest/gtest.h>

#include "platform/input/Pointer.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Runs focus requests against a simulated desktop and checks three views of the outcome: what the
// manager believes, what the applications really focus, and what the strip shows. The fixture lays
// out one display, and open() fills it with two applications, because a request between b and c
// shares one queue while a request from a to b crosses two. Work on those queues and the reports
// coming back move on only when the scene is advanced or settled, so tests set up a race by
// queueing work and then stepping the clock. The manager is dereferenced without a check, so
// open() or makeManager() has to come before wm().
class FocusRequestsTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::Pid alpha = 0, beta = 0;
    FocusRequestsTest() { testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900}); }
    /// a in Alpha, b and c in Beta, the strip "[a*] [b] [c]" at rest.
    void open(std::string_view strip = "[a*] [b] [c]") {
        alpha = scene.openLetters("Alpha", "a");
        beta = scene.openLetters("Beta", "bc");
        scene.startPastStartup();
        scene.setStrip(strip);
        ASSERT_TRUE(scene.settle());
    }
    WindowManager& wm() { return *scene.manager; }
    // Reads the simulated application's own state rather than the manager's belief, so it tells
    // whether a request really arrived. An unknown pid and an application without a focused window
    // both give nullopt.
    std::optional<std::uint32_t> focusedOf(platform::sim::Pid pid) const {
        for (const auto& app : scene.desktop.applications()) {
            if (app.pid == pid) return app.focusedWindow;
        }
        return std::nullopt;
    }
    std::string strip() const { return printStrip(*scene.state()->currentStrip()); }
    /// Keeps the application's queue busy for `seconds`, as a slow application does.
    void occupy(platform::sim::Pid pid, double seconds) {
        // Work queued for this pid afterwards waits until the charged time has passed, while other
        // applications' queues go on. Call it before the request that is to be delayed.
        wm().mover->runOnAppQueue(pid, [seconds] { platform::chargeCurrentQueue(seconds); });
    }
};

TEST_F(FocusRequestsTest, AnotherApplicationsWindowBecomesFrontmostFocusedAndTheStripFollows) {
    open();
    // Alpha is put in front first, so that Beta being frontmost at the end can only come from the
    // request.
    scene.desktop.activate(alpha);
    scene.advance(0.5);
    wm().focusWindow(b, false);
    EXPECT_EQ(wm().actualFocusedWindow, b) << "believed focused at once";
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.desktop.frontmost(), beta);
    EXPECT_EQ(focusedOf(beta), b);
    EXPECT_EQ(wm().reportedFocusedWindow, b);
    EXPECT_FALSE(wm().pendingFocus) << "the application's report confirmed it";
    EXPECT_EQ(strip(), "[a] [b*] [c]");
    EXPECT_TRUE(scene.holdsTarget(b));
}

TEST_F(FocusRequestsTest, AStaleRequestStopsOnTheApplicationQueueAndTheLaterOneWins) {
    open();
    // b and c share Beta's queue. It is busy until 1.0 s, c is requested at 0 s and b at 0.1 s, so
    // both wait, and c is already superseded when its turn comes.
    occupy(beta, 1.0);
    wm().focusWindow(c, false);
    scene.advance(0.1);
    wm().focusWindow(b, false);
    EXPECT_TRUE(wm().supersededFocus.contains(c));
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.writesOf(c, "AXMain"), 0u) << "c's request went stale before its first step";
    EXPECT_EQ(scene.writesOf(b, "AXMain"), 1u);
    EXPECT_EQ(focusedOf(beta), b);
}

TEST_F(FocusRequestsTest, AHungApplicationBlocksOnlyItsOwnQueue) {
    open();
    scene.desktop.updateApplicationBehaviour(alpha, [](auto& behaviour) { behaviour.hangs = true; });
    wm().focusWindow(a, false);
    scene.advance(0);  // Alpha's queue now waits on a call that never answers
    wm().focusWindow(b, false);
    // Only 0.05 s pass, too little to hide a wait on Alpha behind a timeout.
    scene.advance(0.05);
    EXPECT_EQ(scene.desktop.frontmost(), beta) << "the other application's request completed at once";
    EXPECT_EQ(focusedOf(beta), b);
}

TEST_F(FocusRequestsTest, AReFocusOfTheReplacedWindowIsAnsweredOnceWithinItsMemory) {
    open();
    scene.desktop.activate(beta);
    scene.advance(0.5);
    wm().focusWindow(c, false);
    scene.advance(0.1);
    wm().focusWindow(b, false);
    scene.advance(0.6);
    ASSERT_EQ(focusedOf(beta), b);
    // b's first request has already written AXMain, so the later checks count from this baseline
    // instead of from zero.
    const auto mainWrites = scene.writesOf(b, "AXMain");

    // Beta re-focuses c on its own within 1.5 s of b's request: b is requested again, once.
    scene.desktop.focusWindow(c);
    // The re-focus comes 0.6 s after b's request and this step ends at 1.1 s. That is still inside
    // the 1.5 s memory, so c leaves supersededFocus because it was answered, not because it
    // expired.
    scene.advance(0.5);
    EXPECT_EQ(scene.writesOf(b, "AXMain"), mainWrites + 1);
    EXPECT_EQ(focusedOf(beta), b);
    EXPECT_FALSE(wm().supersededFocus.contains(c));

    // Two seconds later the same re-focus is the user's and is adopted.
    scene.advance(2.0);
    scene.desktop.focusWindow(c);
    ASSERT_TRUE(scene.settle());
    // An unchanged count shows that b was not requested a third time. By now about 3.1 s have
    // passed since its request.
    EXPECT_EQ(scene.writesOf(b, "AXMain"), mainWrites + 1);
    EXPECT_EQ(wm().reportedFocusedWindow, c);
    EXPECT_EQ(strip(), "[a] [b] [c*]");
}

TEST_F(FocusRequestsTest, ReportsOfOtherWindowsWaitForAPendingRequest) {
    open();
    scene.desktop.activate(beta);
    scene.advance(0.5);
    occupy(beta, 5.0);  // nothing Beta does reports b meanwhile
    wm().focusWindow(b, false);
    wm().workspacesEnabled = true;  // the workspace state callback runs at the end of every report
    // Taken after the request, so that only callbacks caused by the reports below are counted.
    const auto changes = scene.stateChanges.size();

    scene.advance(0.3);
    // Compared with itself after the report, since the test only needs the value to stay the same,
    // whatever it was.
    const auto reported = wm().reportedFocusedWindow;
    wm().reconcileFocusedWindow(c, beta, false);
    EXPECT_EQ(wm().reportedFocusedWindow, reported);
    EXPECT_EQ(wm().actualFocusedWindow, b);
    EXPECT_GT(scene.stateChanges.size(), changes) << "only the workspace state callback runs";

    wm().reconcileFocusedWindow(std::nullopt, beta, false);
    EXPECT_EQ(wm().actualFocusedWindow, b) << "no focused window clears nothing while pending";

    // The same report of c is ignored at 0.3 s and adopted at 0.7 s, so the wait ends between the
    // two. Beta's queue is still busy for seconds, which rules out a confirmation of b as the
    // cause.
    scene.advance(0.4);  // 0.7 s after the request
    wm().reconcileFocusedWindow(c, beta, false);
    EXPECT_EQ(wm().reportedFocusedWindow, c);
    EXPECT_FALSE(wm().pendingFocus);
    EXPECT_EQ(strip(), "[a] [b] [c*]");
}

TEST_F(FocusRequestsTest, BackgroundAndPausedReportsChangeOnlyWhatTheyMay) {
    open();
    scene.desktop.activate(beta);
    scene.advance(0.5);
    scene.desktop.focusWindow(b);
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(wm().reportedFocusedWindow, b);

    // The dock setting is copied out, changed and assigned back as a whole, which keeps its other
    // values.
    auto dock = scene.settings->wideloomDock.get();
    dock.enabled = true;
    scene.settings->wideloomDock = dock;
    scene.advance(0.2);
    wm().reconcileFocusedWindow(a, alpha, true);
    EXPECT_EQ(wm().reportedFocusedWindow, b) << "Alpha is not frontmost";
    EXPECT_FALSE(wm().dockFocusTimes.contains(a)) << "not even the dock hears of it";

    scene.settings->enabled = false;
    scene.advance(0.2);
    const auto refreshes = scene.dock().refreshCalls;
    // Beta is still frontmost here, unlike Alpha in the report above, so the report gets as far as
    // the dock and only the pause holds back the rest.
    wm().reconcileFocusedWindow(c, beta, true);
    EXPECT_EQ(wm().dockFocusedWindow, c);
    EXPECT_TRUE(wm().dockFocusTimes.contains(c));
    EXPECT_GT(scene.dock().refreshCalls, refreshes);
    EXPECT_EQ(wm().reportedFocusedWindow, b) << "paused: only the dock bookkeeping";
    EXPECT_EQ(strip(), "[a] [b*] [c]");
}

TEST_F(FocusRequestsTest, AReportedHiddenTabBecomesTheActiveTabExceptWhilePractising) {
    // b is the tab on show and c the hidden one behind it, while the focus rests on a in another
    // column.
    open("[a*] <b^|c>");
    scene.desktop.activate(beta);
    scene.advance(0.5);
    const auto before = strip();
    ASSERT_NE(wm().reportedFocusedWindow, c);
    wm().setPracticing(true);
    wm().reconcileFocusedWindow(c, beta, false);
    EXPECT_EQ(strip(), before);
    wm().setPracticing(false);
    scene.advance(0.1);
    wm().reconcileFocusedWindow(c, beta, false);
    EXPECT_EQ(strip(), "[a] <b|c*>");
    // Checked before settle(), while the layout change is still under way.
    EXPECT_TRUE(wm().animator->link) << "the new tab is laid out";
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(scene.holdsTarget(c));
}

TEST_F(FocusRequestsTest, AnUntrackedFocusedWindowIsLookedForOnce) {
    open();
    scene.desktop.activate(beta);
    scene.advance(0.5);
    // No open window has the id 99; the letters a to c stand for 1 to 3.
    wm().reconcileFocusedWindow(99, beta, false);
    EXPECT_EQ(wm().unknownFocusedWindow, 99u);
    EXPECT_TRUE(wm().dirtyPIDs.contains(beta));
    scene.advance(0.5);
    // Without this the last check would prove nothing, as Beta could still be dirty from the first
    // report.
    ASSERT_FALSE(wm().dirtyPIDs.contains(beta));
    wm().reconcileFocusedWindow(99, beta, false);
    EXPECT_FALSE(wm().dirtyPIDs.contains(beta)) << "one refresh per unknown window";
}

TEST_F(FocusRequestsTest, FocusingAColumnClampsItsIndexAndLeavesAnEmptyStripAlone) {
    // Gamma has to be open before the strip is set, because the notation names d and e.
    scene.openLetters("Gamma", "de");
    open("[a*] [b] [c] [d] [e]");
    const auto state = scene.state();
    // Five columns have the indices 0 to 4, so 7 becomes 4, which is e with id 5, and -2 becomes
    // 0, which is a.
    wm().focusColumn(7, state);
    EXPECT_EQ(state->currentStrip()->focusedIndex, 4);
    EXPECT_EQ(wm().lastFocusRequest->id, 5u);
    wm().focusColumn(-2, state);
    EXPECT_EQ(state->currentStrip()->focusedIndex, 0);
    EXPECT_EQ(wm().lastFocusRequest->id, a);
    // With no columns there is no index to clamp to. The last request must stay the one for a.
    state->currentStrip()->columns.clear();
    wm().focusColumn(1, state);
    EXPECT_EQ(wm().lastFocusRequest->id, a);
}

TEST(FocusWarpTarget, RoundsTheCentreHalvesAwayFromZero) {
    struct Case {
        platform::Rect frame;
        platform::Point target;
    };
    // The first centre is whole, 100.5 + 100.5 = 201, though rounding the origin beforehand would
    // give 202. The second is 150.5 and goes to 151. The third is -150.5 and goes to -151, where
    // rounding halves upwards would give -150.
    const Case cases[] = {
        {{100.5, 0, 201, 100}, {201, 50}},
        {{100, 100, 101, 101}, {151, 151}},
        {{-201, -201, 101, 101}, {-151, -151}},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowManager::focusWarpTarget(c.frame), c.target);
}

// Starts each test with the strip open, Alpha in front, the setting on and the pointer at a known
// spot, so tests derived from it do not call open() themselves. The spot must lie outside b, since
// a pointer already inside the window is not warped.
class MouseFollowsFocusTest : public FocusRequestsTest {
protected:
    platform::Point start{200, 300};
    void SetUp() override {
        open();
        scene.settings->mouseFollowsFocus = true;
        scene.desktop.activate(alpha);
        scene.world.input().movePointer(start);
        scene.advance(0.5);
    }
    /// b's centre as mouse-follows-focus computes it.
    platform::Point bCentre() { return WindowManager::focusWarpTarget(*wm().onScreenFrame(*scene.state(), b)); }
};

TEST_F(MouseFollowsFocusTest, AKeyboardRequestMovesThePointerToTheConfirmedWindow) {
    // focusWindow gets false here, so the flag alone makes the request ask for the pointer. It is
    // needed only during the call, which records the request together with the pointer's position.
    wm().isKeyboardNavigation = true;
    wm().focusWindow(b, false);
    wm().isKeyboardNavigation = false;
    ASSERT_TRUE(wm().pointerFollow.request);
    EXPECT_EQ(wm().pointerFollow.request->origin, start);
    ASSERT_TRUE(scene.settle());
    // The centre is computed after settling, because focusing b may scroll the strip and move its
    // frame.
    EXPECT_EQ(platform::pointerLocation(), bCentre());
    EXPECT_FALSE(wm().pointerFollow.request);

    // Focusing the window already reported asks for no warp.
    wm().focusWindow(b, true);
    EXPECT_FALSE(wm().pointerFollow.request);
}

TEST_F(MouseFollowsFocusTest, NoWarpWhenSomethingHoldsThePointer) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"pointer inside", [] {}},
        {"own menu open", [this] { wm().ownMenuBegan(); }},
        {"button held", [this] { wm().mouseDown = true; }},
        {"confirmed after 0.6 s", [this] { occupy(beta, 0.7); }},
    };
    for (const auto& c : cases) {
        // Every case starts again from a, so that the request for b is a real change of focus;
        // false keeps this step from asking for the pointer.
        wm().focusWindow(a, false);
        ASSERT_TRUE(scene.settle());
        const bool inside = std::string_view(c.what) == "pointer inside";
        // Three points off the centre, so that an unwanted warp to the centre would show as a
        // move.
        const platform::Point from = inside ? platform::Point{bCentre().x + 3, bCentre().y + 3} : start;
        scene.world.input().movePointer(from);
        scene.advance(0.5);
        c.arrange();
        wm().focusWindow(b, true);
        scene.settle();
        EXPECT_EQ(platform::pointerLocation(), from) << c.what;
        // Both holds are undone after each case, whichever was arranged, so that none leaks into
        // the next.
        wm().ownMenuEnded();
        wm().mouseDown = false;
    }
}

// The strip scrolled so that only a sliver of b shows at the display's right edge: a sliver 1 pt
// wide is no place to put the pointer, one of 2 pt is.
TEST_F(MouseFollowsFocusTest, ASliverOnePointWideIsNotWarpedTo) {
    auto& state = *scene.state();
    auto strip = state.currentStrip();
    const double rest = strip->scroll.target;
    const auto shown = wm().onScreenFrame(state, b);
    ASSERT_TRUE(shown);
    const double right = state.info.visibleFrame.maxX();
    for (const double sliver : {1.0, 2.0}) {
        SCOPED_TRACE(sliver);
        // Raising the scroll target moves windows left by the same amount. With b's left edge at
        // 900, the right edge at 1440 and a sliver of 2, the target changes by 900 - 1438 = -538
        // and b starts at 1438. Both passes count from the resting target, not from each other.
        strip->scroll.target = rest + shown->minX() - (right - sliver);
        const auto frame = wm().onScreenFrame(state, b);
        // The frame of the narrower sliver is not checked, as only the pointer staying put matters
        // there.
        if (sliver > 1) {
            ASSERT_TRUE(frame);
            ASSERT_EQ(frame->width(), sliver);
        }
        scene.world.input().movePointer(start);
        scene.advance(0);
        // Called directly, so neither a pending request nor a confirmation plays a part, only the
        // width on show.
        wm().warpPointerToFocus(b, state);
        EXPECT_EQ(platform::pointerLocation(), sliver > 1 ? WindowManager::focusWarpTarget(*frame) : start);
    }
}

TEST_F(MouseFollowsFocusTest, TheRequestLapsesOncePointerMovesAway) {
    // Beta confirms after 0.3 s, well before the 0.6 s at which a warp would be dropped anyway, so
    // only the pointer's movement can cancel it.
    occupy(beta, 0.3);
    wm().focusWindow(b, true);
    scene.world.input().movePointer(platform::Point{start.x + 2, start.y});
    scene.advance(0);
    EXPECT_TRUE(wm().pointerFollow.request) << "2 pt is still where it was";
    // The distance counts from where the pointer was at the request, not from its last position:
    // this step is only 0.1 pt, but the total is 2.1.
    scene.world.input().movePointer(platform::Point{start.x + 2.1, start.y});
    scene.advance(0);
    EXPECT_FALSE(wm().pointerFollow.request);
    ASSERT_TRUE(scene.settle());
    // Only the warp is given up; the focus request itself still completes.
    EXPECT_EQ(focusedOf(beta), b);
    EXPECT_EQ(platform::pointerLocation(), (platform::Point{start.x + 2.1, start.y}));
}

TEST_F(FocusRequestsTest, AWindowLiesOnTheDisplayThatBestHoldsItsFrame) {
    testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
    scene.makeManager();
    scene.openLetters("Alpha", "a");
    scene.openLetters("Beta", "b");
    scene.startPastStartup();
    // One strip spans both displays.
    const auto span = scene.manager->displays.at(*wm().activeSpanID);
    const auto ids = scene.displayIDs();
    // The displays cover x from 0 to 1440 and from 1440 to 2880. A frame from 1500 to 2100 lies
    // wholly on the second, one from 100 to 700 on the first.
    wm().layoutFrames[a] = {1500, 100, 600, 400};
    EXPECT_EQ(wm().locateWindow(a, *span).id, ids[1]);
    wm().layoutFrames[a] = {100, 100, 600, 400};
    EXPECT_EQ(wm().locateWindow(a, *span).id, ids[0]);
    // The laid-out frame has to go first, so that the last known frame is what decides.
    wm().layoutFrames.erase(b);
    wm().windows.at(b)->lastKnownFrame = platform::Rect{1600, 100, 600, 400};
    EXPECT_EQ(wm().locateWindow(b, *span).id, ids[1]) << "the last known frame when it was never laid out";
    EXPECT_EQ(wm().locateWindow(77, *span).id, ids[0]) << "no frame: the first display";
}

}  // namespace
}  // namespace sliverine::test
