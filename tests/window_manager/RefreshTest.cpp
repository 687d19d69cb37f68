// The refresh pipeline: marks coalesced for 0.08 s, one batch with a 0.5 s deadline that a stream
// of marks cannot push back, scans applied on the main queue, one reconcile per batch.

#include <gtest/gtest.h>

#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Checks how marks become scans and scans become reconciles, on a manager that has finished
// start-up with two observed applications. A mark opens a 0.08 s wait, then a batch scans the
// marked applications and reconciles when their scans are in or when 0.5 s have passed. The tests
// slow down or hang an application through its simulated behaviour, advance time to just before
// and just after a limit, and count the reconciles. That count comes from scene.stateChanges,
// which holds the time of each reported change, so a test takes its mark before it triggers
// anything.
class RefreshTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::Pid alpha = 0;
    platform::sim::Pid beta = 0;
    platform::sim::WindowNumber a1 = 0;
    platform::sim::WindowNumber a2 = 0;

    RefreshTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        alpha = testsupport::launchApp(scene.desktop, "Alpha");
        beta = testsupport::launchApp(scene.desktop, "Beta");
        a1 = testsupport::openWindow(scene.desktop, alpha, {0, 30, 700, 500});
        a2 = testsupport::openWindow(scene.desktop, alpha, {700, 30, 700, 500});
        testsupport::openWindow(scene.desktop, beta, {100, 100, 600, 400});
        scene.start();
        // One second takes the manager past start-up and its first scans, so their reconciles are
        // not counted by a test that takes its mark later.
        scene.advance(1.0);
    }
    WindowManager& wm() { return *scene.manager; }
    /// Reconciles since the mark (each reconcile reports a state change).
    std::size_t reconcilesSince(std::size_t mark) const { return scene.stateChanges.size() - mark; }
};

TEST_F(RefreshTest, TenNotificationsMakeOneScan) {
    ASSERT_TRUE(wm().startupDone);
    const auto mark = scene.stateChanges.size();
    // Every scan that is not part of the batch it answers reconciles on its own, so ten scans
    // would show as more than one reconcile.
    scene.desktop.updateApplicationBehaviour(alpha, [](auto& b) { b.latency = 0.01; });
    // The marks come at 0, 0.007 and so on up to 0.063 s, and the loop ends at 0.070 s. Later
    // marks must join the wait that the first one opened.
    for (int i = 0; i < 10; ++i) {
        wm().handleAccessibilityNotification(alpha, "AXWindowCreated", platform::AXElement::application(alpha));
        scene.advance(0.007);
    }
    // Brings the clock to 0.079 s after the first mark, just short of the 0.08 s wait, so nothing
    // may have been reconciled yet.
    scene.advance(0.079 - 0.07);
    EXPECT_EQ(reconcilesSince(mark), 0u);
    scene.advance(3.0);
    EXPECT_EQ(reconcilesSince(mark), 1u);
}

TEST_F(RefreshTest, MarksForOneAndForAllShareOnePass) {
    // The delay keeps both scans outstanding at 0.08 s, so that batchWaiting can be looked at
    // before it empties.
    for (auto pid : {alpha, beta}) scene.desktop.updateApplicationBehaviour(pid, [](auto& b) { b.latency = 0.01; });
    const auto mark = scene.stateChanges.size();
    wm().scheduleRefresh(alpha);
    wm().scheduleRefresh();
    EXPECT_TRUE(wm().refreshScheduled);
    scene.advance(0.08);
    // Alpha was marked by name and again by the mark for all, but the batch waits for it once.
    // Both kinds of mark are used up when the batch begins, so later marks belong to the next one.
    EXPECT_EQ(wm().batchWaiting, (std::set<std::int32_t>{alpha, beta}));
    EXPECT_FALSE(wm().refreshAllPending);
    EXPECT_TRUE(wm().dirtyPIDs.empty());
    scene.advance(1.0);
    EXPECT_EQ(reconcilesSince(mark), 1u);
}

TEST_F(RefreshTest, APassWithNothingToScanReconcilesAtOnce) {
    wm().forgetApp(alpha);
    wm().forgetApp(beta);
    // Lets a pass caused by forgetting the applications run before the mark is taken.
    scene.advance(0.08);
    const auto mark = scene.stateChanges.size();
    wm().scheduleRefresh(alpha);  // no longer observed
    // Just past the 0.08 s wait. An empty batch must not sit out the 0.5 s deadline for answers
    // that cannot come.
    scene.advance(0.0801);
    EXPECT_EQ(reconcilesSince(mark), 1u);
}

TEST_F(RefreshTest, ALateScanIsAppliedAndReconcilesOnceMore) {
    // One wait of 0.3 s would still fit within the 0.5 s deadline. Beta misses it because its scan
    // needs more than one answer.
    scene.desktop.updateApplicationBehaviour(beta, [](auto& b) { b.latency = 0.3; });
    const auto mark = scene.stateChanges.size();
    const double t0 = platform::mediaTime();
    wm().scheduleRefresh();
    // Stops at 0.579 s, one millisecond before the wait and the deadline add up to 0.58 s. The
    // next step goes to 0.581 s, so the reconcile must fall between the two.
    scene.advance(0.08 + 0.5 - 0.001);
    EXPECT_EQ(reconcilesSince(mark), 0u);
    scene.advance(0.002);
    ASSERT_EQ(reconcilesSince(mark), 1u) << "the deadline reconciles without Beta";
    EXPECT_NEAR(scene.stateChanges.back() - t0, 0.58, 0.002);
    // The late result is not thrown away with its batch. It brings one reconcile of its own, which
    // makes two in all.
    scene.advance(10.0);
    EXPECT_EQ(reconcilesSince(mark), 2u) << "Beta's late scan is applied and reconciles";
}

TEST_F(RefreshTest, MarksOfOtherApplicationsCannotPostponeTheDeadline) {
    // Beta never answers, so the batch it belongs to can end only at the deadline.
    scene.desktop.updateApplicationBehaviour(beta, [](auto& b) { b.hangs = true; });
    const auto mark = scene.stateChanges.size();
    const double t0 = platform::mediaTime();
    wm().scheduleRefresh(beta);
    // Alpha marks itself every 0.3 s, more often than the deadline.
    for (int i = 0; i < 10; ++i) {
        scene.advance(0.3);
        wm().scheduleRefresh(alpha);
    }
    ASSERT_GE(reconcilesSince(mark), 1u);
    // stateChanges[mark] is the first change after the mark. If a mark for Alpha restarted the
    // deadline, marks every 0.3 s would hold this reconcile back for the whole three seconds.
    EXPECT_LE(scene.stateChanges[mark] - t0, 0.08 + 0.5 + 1e-6) << "the reconcile runs 0.5 s after the batch began";
    EXPECT_GE(reconcilesSince(mark), 4u) << "and again for every later batch";
}

TEST_F(RefreshTest, AWindowWithoutItsSignsYetIsScannedOnceMore) {
    platform::sim::WindowSpec spec;
    spec.frame = {200, 200, 600, 400};
    // The application cannot tell yet whether the window has buttons or a document.
    for (const char* attribute : {"AXMinimizeButton", "AXFullScreenButton", "AXDocument"})
        spec.behaviour.failingAttributes[attribute] = platform::AXError::cannotComplete;
    const auto bare = scene.desktop.openWindow(alpha, spec).value();
    const auto mark = scene.stateChanges.size();
    wm().scheduleRefresh(alpha);
    // Covers the 0.08 s wait and the first scan, but ends well before the second scan is due.
    scene.advance(0.2);
    EXPECT_TRUE(wm().undecidedWindows.contains(bare));
    // A window that is still undecided is tracked but not tiled, so it takes no place in a strip
    // before its kind is known.
    EXPECT_FALSE(wm().windows.at(bare)->isTileable);
    EXPECT_EQ(reconcilesSince(mark), 1u);
    // The second scan comes 0.4 s after the first, and the extra 0.1 s leaves time for it to be
    // applied.
    scene.advance(0.4 + 0.1);
    EXPECT_EQ(reconcilesSince(mark), 2u) << "scanned again 0.4 s later";
    // The three attributes still fail at this point. The second scan settles the matter without
    // them, so an application that never answers is not scanned for ever.
    EXPECT_TRUE(wm().windows.at(bare)->isTileable) << "classified with what is known then";
    scene.advance(2.0);
    EXPECT_EQ(reconcilesSince(mark), 2u) << "once only";
}

TEST_F(RefreshTest, WindowsOutOfTheListStayWhileTheyStillExist) {
    ASSERT_TRUE(wm().windows.contains(a1) && wm().windows.contains(a2));
    // a1 goes to another Space; a2 is minimized as this program's hidden tab.
    auto other = scene.desktop.addSpace(scene.desktop.displays().front().id).value();
    scene.desktop.setWindowSpace(a1, other);
    scene.desktop.setMinimized(a2, true);
    {
        // The mover's table is shared, so it is changed under its lock, which is released before
        // the refresh is scheduled.
        std::lock_guard guard(wm().mover->lock);
        wm().mover->minimizedTabs[std::to_string(a2)] = alpha;
    }
    scene.desktop.closeWindow(testsupport::openWindow(scene.desktop, alpha, {0, 0, 300, 300}));
    wm().scheduleRefresh(alpha);
    scene.advance(0.5);
    EXPECT_TRUE(wm().windows.contains(a1));
    EXPECT_TRUE(wm().windows.contains(a2));
    // The list kept for each process must agree with the windows table. A window held in one and
    // missing from the other would be half forgotten.
    const auto& listed = wm().windowsByPID.at(alpha);
    EXPECT_NE(std::find(listed.begin(), listed.end(), a1), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), a2), listed.end());

    // Gone for good (the window server no longer lists it, and no destruction was reported):
    // forgotten, but its rule decision stays.
    scene.desktop.overrideWindowList(platform::Value(platform::ValueArray{}));
    wm().scheduleRefresh(alpha);
    scene.advance(0.5);
    // An empty window server list tells this case from the one above, where the window was merely
    // out of the application's list. The rule decision outlives the window entry.
    EXPECT_FALSE(wm().windows.contains(a1));
    EXPECT_TRUE(wm().windowRuleDecisions.contains(a1));
    scene.desktop.clearWindowListOverride();
}

TEST_F(RefreshTest, AWindowOfARelaunchedApplicationGetsAFreshDecision) {
    scene.advance(1.1);  // the save of the first scans is done
    auto& decision = wm().windowRuleDecisions.at(a1);
    // Another launch date under the same pid makes the decision look as if it came from an earlier
    // process. The two values set next would survive if the old decision were reused.
    decision.owner.launchDate = platform::Date{1.0};
    decision.hasPlaced = true;
    decision.manual = AppRule::Disposition::floating;
    // With the stored text removed, its return shows that a new save took place.
    scene.db->remove("windowRuleDecisions.v1");
    wm().scheduleRefresh(alpha);
    scene.advance(0.2);
    // Looked up again, because the refresh may have replaced the entry that the earlier reference
    // named.
    const auto& fresh = wm().windowRuleDecisions.at(a1);
    EXPECT_EQ(fresh.owner.launchDate, scene.desktop.application(alpha)->launchDate);
    EXPECT_FALSE(fresh.hasPlaced);
    EXPECT_FALSE(fresh.manual);
    EXPECT_FALSE(scene.storedText("windowRuleDecisions.v1"));
    scene.advance(1.0);
    EXPECT_TRUE(scene.storedText("windowRuleDecisions.v1")) << "saved one second after the change";
}

TEST(RefreshStartupTest, NoStripIsReconciledBeforeStartupEnds) {
    WindowManagerScene other;
    testsupport::addDisplay(other.desktop, {0, 0, 1440, 900});
    const auto slow = testsupport::launchApp(other.desktop, "Slow");
    // The first three attempts to observe this application fail, which holds start-up open long
    // enough to ask for a refresh in the middle of it.
    other.desktop.updateApplicationBehaviour(slow, [](auto& b) { b.observerFailures = 3; });
    other.start();
    other.manager->scheduleRefresh();
    other.advance(0.5);
    // The refresh asked for during start-up must not reconcile a display, because the windows of
    // the slow application are not known yet.
    for (const auto& [id, state] : other.manager->displays) EXPECT_FALSE(state->hasReconciledCurrentSpace);
    other.advance(1.1);
    ASSERT_TRUE(other.manager->startupDone);
    // Start-up is over at 1.6 s; these 0.2 s leave room for the 0.08 s wait and the pass that
    // reconciles each display.
    other.advance(0.2);
    for (const auto& [id, state] : other.manager->displays) EXPECT_TRUE(state->hasReconciledCurrentSpace);
}

}  // namespace
}  // namespace sliverine::test
