// Windows the manager parked come back on screen at stop and pause; those whose application does
// not answer are written down and come back at the next start; the owners a pending window may
// be brought back through.

#include <gtest/gtest.h>

#include "support/SimDesktop.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

constexpr platform::Rect kDisplay{0, 0, 1440, 900};

class RecoveryTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::Pid mail = 0, notes = 0;
    std::vector<platform::sim::WindowNumber> parked;
    RecoveryTest() {
        testsupport::addDisplay(scene.desktop, kDisplay);
        mail = testsupport::launchApp(scene.desktop, "Mail");
        notes = testsupport::launchApp(scene.desktop, "Notes");
        testsupport::openWindow(scene.desktop, mail, {100, 100, 600, 500});
        testsupport::openWindow(scene.desktop, mail, {200, 150, 600, 500});
        testsupport::openWindow(scene.desktop, notes, {300, 200, 500, 400});
        scene.makeManager();
        // The windows float: only the recovery moves them, never a strip.
        scene.settings->appRules = {AppRule::floatingRule("org.example.Mail"), AppRule::floatingRule("org.example.Notes")};
        scene.start();
        scene.advance(2.0);
    }
    WindowManager& wm() { return *scene.manager; }

    /// Parks every window beside the display with one point left on it, as the layout pass does.
    void parkAll() {
        for (const auto& window : scene.desktop.windows()) {
            scene.desktop.moveWindow(window.number, {kDisplay.maxX() - 1, window.frame.minY()});
            wm().touched.insert(window.number);
            wm().parkedTargets.insert(window.number);
            parked.push_back(window.number);
        }
    }
    bool onScreen(platform::sim::WindowNumber number) {
        auto frame = scene.desktop.window(number)->frame;
        return frame.minX() >= kDisplay.minX() && frame.maxX() <= kDisplay.maxX();
    }
    std::vector<std::int64_t> unrecovered() {
        std::vector<std::int64_t> ids;
        if (auto value = scene.db->arrayForKey("unrecovered.v1")) {
            for (const auto& v : *value) ids.push_back(*v.integerValue());
        }
        return ids;
    }
};

TEST_F(RecoveryTest, StopBringsEveryParkedWindowBackAndLeavesNothingRecorded) {
    ASSERT_EQ(wm().windows.size(), 3u);
    parkAll();
    EXPECT_EQ(scene.stopAndWait(), 1);
    for (auto number : parked) EXPECT_TRUE(onScreen(number)) << number;
    EXPECT_TRUE(wm().touched.empty());
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1"));
}

TEST_F(RecoveryTest, AHungApplicationsWindowsAreWrittenDownAndComeBackAtTheNextStart) {
    parkAll();
    scene.desktop.updateApplicationBehaviour(notes, [](auto& b) { b.hangs = true; });
    int completions = 0;
    wm().stop([&] { ++completions; });
    scene.advance(5.1);
    EXPECT_EQ(completions, 1);
    for (auto number : scene.windowsOf("Mail")) EXPECT_TRUE(onScreen(number)) << "the others return on time";
    const auto hung = scene.windowsOf("Notes");
    EXPECT_EQ(unrecovered(), std::vector<std::int64_t>(hung.begin(), hung.end()));
    scene.advance(10);
    EXPECT_EQ(completions, 1);

    scene.desktop.updateApplicationBehaviour(notes, [](auto& b) { b.hangs = false; });
    scene.manager.reset();
    scene.makeManager();
    scene.start();
    EXPECT_EQ(scene.manager->unrecoveredAtLaunch, std::set<std::uint32_t>(hung.begin(), hung.end()));
    scene.advance(3.0);
    for (auto number : hung) EXPECT_TRUE(onScreen(number));
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1"));
    EXPECT_TRUE(scene.manager->unrecoveredAtLaunch.empty());
}

TEST_F(RecoveryTest, APauseWhileAReturnIsUnderWayStillBringsTheWindowBack) {
    parkAll();
    const auto window = parked.front();
    scene.desktop.updateApplicationBehaviour(mail, [](auto& b) { b.latency = 0.2; });
    wm().releaseWindowState(window);
    ASSERT_TRUE(wm().restoreInFlight.contains(window));
    wm().setManaging(false);
    scene.advance(3.0);
    EXPECT_TRUE(onScreen(window));
    EXPECT_TRUE(wm().restoreInFlight.empty());
}

TEST_F(RecoveryTest, AnUnreadableRecordIsKeptAsideAndExactNumbersOnlyAreRead) {
    const platform::ValueArray mixed = {platform::Value(std::int64_t{7}), platform::Value("eight")};
    scene.db->set("unrecovered.v1", mixed);
    EXPECT_TRUE(wm().loadPendingWindowIDs().empty());
    EXPECT_TRUE(scene.db->hasValue("unrecovered.v1.unreadable"));
    EXPECT_TRUE(wm().loadPendingWindowIDs().empty());
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1.unreadable.2")) << "kept aside once, not at every read";

    const platform::ValueArray numbers = {platform::Value(std::int64_t{7}), platform::Value(2.5), platform::Value(-1.0),
                                          platform::Value(9.0), platform::Value(std::int64_t{1} << 40)};
    scene.db->set("unrecovered.v1", numbers);
    EXPECT_EQ(wm().loadPendingWindowIDs(), (std::set<std::uint32_t>{7, 9}));
}

// A strip spanning two displays: its windows are placed by the layout pass, parked ones included,
// so recovery leaves them alone.
class SpanRecoveryTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::Pid alpha = 0;
    SpanRecoveryTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
        alpha = scene.openLetters("Alpha", "abcdef");
    }
    WindowManager& wm() { return *scene.manager; }
    /// Starts over both displays (one strip across them) and lays out six half-width columns:
    /// four show, e and f are parked beside the right display.
    void startWithParkedColumns() {
        scene.startPastStartup();
        ASSERT_TRUE(wm().activeSpanID);
        scene.setStrip("[a*]@0.5 [b]@0.5 [c]@0.5 [d]@0.5 [e]@0.5 [f]@0.5", *wm().activeSpanID);
        ASSERT_TRUE(scene.settle());
        ASSERT_FALSE(visible(f));
    }
    bool visible(WindowID id) const {
        const auto frame = scene.frame(id);
        for (const auto& display : scene.manager->connectedDisplays) {
            const auto overlap = frame.intersection(display.frame);
            if (!overlap.isNull() && overlap.width() > 1) return true;
        }
        return false;
    }
    /// Advances in display-link steps; false when the window showed on a display meanwhile.
    bool staysParked(WindowID id, double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            scene.advance(1.0 / 60);
            if (visible(id)) return false;
        }
        return true;
    }
};

TEST_F(SpanRecoveryTest, AParkedWindowOfTheSpanLeftByAnEarlierRunStaysParkedAtStart) {
    startWithParkedColumns();
    // The application hangs through the stop: its windows are written down as not back.
    scene.desktop.updateApplicationBehaviour(alpha, [](auto& b) { b.hangs = true; });
    scene.stopAndWait();
    scene.desktop.updateApplicationBehaviour(alpha, [](auto& b) { b.hangs = false; });
    ASSERT_TRUE(scene.db->hasValue("unrecovered.v1"));
    ASSERT_FALSE(visible(f));

    scene.manager.reset();
    scene.makeManager();
    scene.start();
    EXPECT_TRUE(staysParked(f, 6));
    EXPECT_TRUE(wm().needsRecovery.empty());
    EXPECT_TRUE(scene.state(*wm().activeSpanID)->currentStrip()->columnIndex(f));
}

TEST_F(SpanRecoveryTest, TheRetryTimerDropsAWindowTheSpanPlacesAndEnds) {
    startWithParkedColumns();
    wm().needsRecovery.insert(f);
    wm().startRecoveryTimer();
    EXPECT_TRUE(staysParked(f, 3.5));
    EXPECT_TRUE(wm().needsRecovery.empty());
    EXPECT_FALSE(wm().recoveryTimer) << "nothing left to retry";
}

TEST(OwnersOfPendingWindows, RecordedOwnersMustRunAndAgreeWithTheWindowServer) {
    const WindowManager::Pid own = 99;
    const std::map<std::uint32_t, WindowManager::Pid> live = {{1, 500}, {2, 600}, {4, 99}, {5, 700}};
    const std::map<std::uint32_t, WindowManager::Pid> saved = {{1, 500}, {2, 500}, {3, 500}, {6, 800}, {7, 99}};
    const std::set<WindowManager::Pid> running = {500, 600, 700, 99};
    const auto owners = WindowManager::ownersOfPendingWindows({1, 2, 3, 4, 5, 6, 7, 8}, live, saved, running, own);
    EXPECT_EQ(owners, (std::map<std::uint32_t, WindowManager::Pid>{
                          {1, 500},  // recorded and listed alike
                          {3, 500},  // recorded, not listed
                          {5, 700},  // listed only
                      }));
    // 2: recorded for 500, listed under 600; 4 and 7: this process; 6: its pid no longer runs; 8: unknown.
}

}  // namespace
}  // namespace sliverine::test
