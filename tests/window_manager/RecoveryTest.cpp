// Windows the manager parked come back on screen at stop and pause; those whose application does
// not answer are written down and come back at the next start; the owners a pending window may
// be brought back through.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "program/ProgramLines.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

using ::testing::ElementsAre;

// Drives window recovery on a simulated desktop: windows are pushed to the display edge, a return
// is triggered by a stop, a pause, a released window, the retry timer or a direct call, and
// simulated time is advanced before the frames are read back. The tests follow a window through
// three sets in the manager: unrecoveredAtLaunch, restoreInFlight and needsRecovery. What a run
// could not return passes to the next run through the stored list "unrecovered.v1". Most tests
// arrange the manager's state by hand, so the order of arranging, triggering and advancing decides
// what is tested.
constexpr platform::Rect kDisplay{0, 0, 1440, 900};

/// One display, two applications with three windows that float: only the recovery moves them,
/// never a strip. The manager has started.
struct FloatingDesk {
    WindowManagerScene scene;
    platform::sim::Pid mail = 0, notes = 0;
    std::vector<platform::sim::WindowNumber> parked;
    // The rules are set before start(), so both applications already count as floating when the
    // manager first sees their windows. The two seconds afterwards let start-up and the first
    // scans finish; the tests act on a manager that already tracks three windows.
    FloatingDesk() {
        testsupport::addDisplay(scene.desktop, kDisplay);
        mail = testsupport::launchApp(scene.desktop, "Mail");
        notes = testsupport::launchApp(scene.desktop, "Notes");
        testsupport::openWindow(scene.desktop, mail, {100, 100, 600, 500});
        testsupport::openWindow(scene.desktop, mail, {200, 150, 600, 500});
        testsupport::openWindow(scene.desktop, notes, {300, 200, 500, 400});
        scene.makeManager();
        scene.settings->appRules = {AppRule::floatingRule("org.example.Mail"), AppRule::floatingRule("org.example.Notes")};
        scene.start();
        scene.advance(2.0);
    }
    WindowManager& wm() { return *scene.manager; }

    /// Parks every window beside the display with one point left on it, as the layout pass does.
    void parkAll() {
        // A window at x = 1440 - 1 = 1439 keeps a single point on the display, and its y is
        // unchanged. The move goes straight to the desktop, so the manager has to be told by hand
        // that it moved and parked the window; the two inserts do that.
        for (const auto& window : scene.desktop.windows()) {
            scene.desktop.moveWindow(window.number, {kDisplay.maxX() - 1, window.frame.minY()});
            wm().touched.insert(window.number);
            wm().parkedTargets.insert(window.number);
            parked.push_back(window.number);
        }
    }
    // Checks the horizontal extent alone, because parking changes only x. A 600 wide window parked
    // at 1439 ends at 2039, past the right edge at 1440, and so counts as off screen. The number
    // must belong to an open window, since the lookup is dereferenced unchecked.
    bool onScreen(platform::sim::WindowNumber number) {
        auto frame = scene.desktop.window(number)->frame;
        return frame.minX() >= kDisplay.minX() && frame.maxX() <= kDisplay.maxX();
    }
    // A missing key and a stored empty list both give an empty result here. Tests that need to
    // know the key is gone ask hasValue instead.
    std::vector<std::int64_t> unrecovered() {
        std::vector<std::int64_t> ids;
        if (auto value = scene.db->arrayForKey("unrecovered.v1")) {
            for (const auto& v : *value) ids.push_back(*v.integerValue());
        }
        return ids;
    }
    void storeUnrecovered(const std::vector<std::int64_t>& ids) {
        platform::ValueArray array;
        for (auto id : ids) array.emplace_back(id);
        scene.db->set("unrecovered.v1", array);
    }
};

// GoogleTest builds a new fixture for each test, so each one starts with its own desktop, database
// and manager. The table tests further down build a FloatingDesk for each case instead.
class RecoveryTest : public ::testing::Test, protected FloatingDesk {};

TEST_F(RecoveryTest, StopBringsEveryParkedWindowBackAndLeavesNothingRecorded) {
    ASSERT_EQ(wm().windows.size(), 3u);
    parkAll();
    EXPECT_EQ(scene.stopAndWait(), 1);
    for (auto number : parked) EXPECT_TRUE(onScreen(number)) << number;
    EXPECT_TRUE(wm().touched.empty());
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1"));
    // Three windows are the two of Mail and the one of Notes. The second line is the wording for a
    // stop that left nothing behind.
    EXPECT_THAT(stopSummaryLines(wm()), ElementsAre("sliverine: 3 windows are back on screen",
                                                    "sliverine: every window the window manager moved was returned"));
}

TEST_F(RecoveryTest, AHungApplicationsWindowsAreWrittenDownAndComeBackAtTheNextStart) {
    parkAll();
    // The hang is set after parking and before the stop, so the stop finds one application that
    // answers and one that does not.
    scene.desktop.updateApplicationBehaviour(notes, [](auto& b) { b.hangs = true; });
    int completions = 0;
    wm().stop([&] { ++completions; });
    // Notes never answers, so the completion can come only from a time limit inside stop(), and it
    // must have run within 5.1 s. A caller waiting for it is not held up by one hung application.
    scene.advance(5.1);
    EXPECT_EQ(completions, 1);
    for (auto number : scene.windowsOf("Mail")) EXPECT_TRUE(onScreen(number)) << "the others return on time";
    const auto hung = scene.windowsOf("Notes");
    EXPECT_EQ(unrecovered(), std::vector<std::int64_t>(hung.begin(), hung.end()));
    EXPECT_THAT(stopSummaryLines(wm()),
                ElementsAre("sliverine: 2 windows are back on screen",
                            "sliverine: 1 window could not be returned; the next start brings it back"));
    // Ten more seconds show that nothing arriving after the time limit runs the completion a
    // second time.
    scene.advance(10);
    EXPECT_EQ(completions, 1);

    scene.desktop.updateApplicationBehaviour(notes, [](auto& b) { b.hangs = false; });
    // The old manager is destroyed before the next one is made on the same desktop and database,
    // which is how the test plays a second run of the program.
    scene.manager.reset();
    scene.makeManager();
    scene.start();
    // Checked before time advances: the record is read during start() itself, while the windows
    // come back later.
    EXPECT_EQ(scene.manager->unrecoveredAtLaunch, std::set<std::uint32_t>(hung.begin(), hung.end()));
    scene.advance(3.0);
    for (auto number : hung) EXPECT_TRUE(onScreen(number));
    // The key is removed once the window is back, not left behind as an empty list.
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1"));
    EXPECT_TRUE(scene.manager->unrecoveredAtLaunch.empty());
}

TEST_F(RecoveryTest, APauseWhileAReturnIsUnderWayStillBringsTheWindowBack) {
    parkAll();
    const auto window = parked.front();
    // With 0.2 s for each answer the return started by releaseWindowState is still running when
    // the pause arrives. Without the delay it might already be over and the two would not overlap;
    // the assertion on restoreInFlight guards that.
    scene.desktop.updateApplicationBehaviour(mail, [](auto& b) { b.latency = 0.2; });
    wm().releaseWindowState(window);
    ASSERT_TRUE(wm().restoreInFlight.contains(window));
    // The pause must neither drop the running return nor leave its entry in restoreInFlight, where
    // later passes would take the window for one still on its way.
    wm().setManaging(false);
    scene.advance(3.0);
    EXPECT_TRUE(onScreen(window));
    EXPECT_TRUE(wm().restoreInFlight.empty());
}

TEST_F(RecoveryTest, AnUnreadableRecordIsKeptAsideAndExactNumbersOnlyAreRead) {
    // One element of the wrong type makes the whole list unreadable: the valid 7 beside the text
    // is not returned either.
    const platform::ValueArray mixed = {platform::Value(std::int64_t{7}), platform::Value("eight")};
    scene.db->set("unrecovered.v1", mixed);
    EXPECT_TRUE(wm().loadPendingWindowIDs().empty());
    EXPECT_TRUE(scene.db->hasValue("unrecovered.v1.unreadable"));
    EXPECT_TRUE(wm().loadPendingWindowIDs().empty());
    EXPECT_FALSE(scene.db->hasValue("unrecovered.v1.unreadable.2")) << "kept aside once, not at every read";

    // Numbers are judged one by one, unlike the text above. 7 is kept and 9.0 is kept because it
    // is exactly whole; 2.5 has a fraction, -1.0 is negative and 2^40 = 1099511627776 is above the
    // 32-bit maximum of 4294967295, so those three are dropped without spoiling the rest.
    const platform::ValueArray numbers = {platform::Value(std::int64_t{7}), platform::Value(2.5), platform::Value(-1.0),
                                          platform::Value(9.0), platform::Value(std::int64_t{1} << 40)};
    scene.db->set("unrecovered.v1", numbers);
    EXPECT_EQ(wm().loadPendingWindowIDs(), (std::set<std::uint32_t>{7, 9}));
}

// Returns that cannot start: the completion runs at once, exactly once.
TEST(RecoveryEdges, AReturnThatCannotStartCompletesAtOnce) {
    constexpr WindowID kGone = 999999;  // never listed by the window server
    struct Case {
        const char* name;
        // arrange prepares the desk and returns the ids handed to recoverParkedWindows; check runs
        // straight after that call, before the loop advances time again.
        std::function<std::set<WindowID>(FloatingDesk&)> arrange;
        std::function<void(FloatingDesk&)> check;
    };
    const Case cases[] = {
        {"nothing to return", [](FloatingDesk&) { return std::set<WindowID>{}; },
         [](FloatingDesk& d) { EXPECT_TRUE(d.wm().needsRecovery.empty()); }},
        {"every window already on its way back",
         [](FloatingDesk& d) {
             d.parkAll();
             // The delay keeps the first return in flight until the loop asks for the same windows
             // again. That second request then has nothing left to start, yet its completion still
             // has to run.
             d.scene.desktop.updateApplicationBehaviour(d.mail, [](auto& b) { b.latency = 0.05; });
             const auto mail = d.scene.windowsOf("Mail");
             const std::set<WindowID> ids(mail.begin(), mail.end());
             // The first return is started without a completion, so the counter in the loop sees
             // the second request alone.
             d.wm().recoverParkedWindows(ids, nullptr);
             return ids;
         },
         [](FloatingDesk& d) {
             d.scene.advance(2);
             for (auto id : d.scene.windowsOf("Mail")) EXPECT_TRUE(d.onScreen(id)) << "the first return still lands";
         }},
        {"no display connected",
         [](FloatingDesk& d) {
             d.parkAll();
             // One id that exists and one that does not are stored, so that the check can tell
             // pruning the list from clearing it.
             d.storeUnrecovered({d.parked.front(), kGone});
             d.scene.desktop.removeDisplay(d.scene.desktop.displays().front().id);
             // Half a second lets the manager notice that the display is gone; the expectation
             // below confirms it before the return is requested.
             d.scene.advance(0.5);
             EXPECT_TRUE(d.wm().connectedDisplays.empty());
             return std::set<WindowID>{d.parked.front(), kGone};
         },
         [](FloatingDesk& d) {
             // With no display there is nowhere to put the window, so it waits in needsRecovery
             // with the timer running. The completion says that the attempt is over, not that the
             // window is back.
             EXPECT_TRUE(d.wm().needsRecovery.contains(d.parked.front())) << "retried once a display is back";
             EXPECT_TRUE(d.wm().recoveryTimer);
             EXPECT_EQ(d.unrecovered(), std::vector<std::int64_t>{d.parked.front()}) << "the gone window is pruned";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FloatingDesk desk;
        const auto ids = c.arrange(desk);
        int completions = 0;
        desk.wm().recoverParkedWindows(ids, [&] { ++completions; });
        // No time passes between the call and this check, so the completion must have run inside
        // recoverParkedWindows itself. The check after one more second rules out a second run.
        EXPECT_EQ(completions, 1);
        c.check(desk);
        desk.scene.advance(1);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(RecoveryTest, TheRetryTimerBringsBackAWindowThatFailedAndThenEndsItself) {
    parkAll();
    const auto window = parked.front();
    // Position writes now fail, so the return is attempted and fails. This differs from the hung
    // application above, which gives no answer at all.
    scene.desktop.updateWindowBehaviour(window, [](auto& b) { b.failingWrites["AXPosition"] = platform::AXError::cannotComplete; });
    wm().releaseWindowState(window);
    // Half a second is enough for the failed attempt to be noticed, and the window then moves to
    // needsRecovery. The assertions stop the test if the retry was never set up, because the
    // second half would then prove nothing.
    scene.advance(0.5);
    ASSERT_FALSE(onScreen(window));
    ASSERT_TRUE(wm().needsRecovery.contains(window));
    ASSERT_TRUE(wm().recoveryTimer);

    scene.desktop.updateWindowBehaviour(window, [](auto& b) { b.failingWrites.clear(); });
    scene.advance(3.0);
    EXPECT_TRUE(onScreen(window));
    EXPECT_TRUE(wm().needsRecovery.empty());
    // Emptying needsRecovery does not end the timer at once. It takes one further tick, and these
    // three seconds leave room for it.
    scene.advance(3.0);
    EXPECT_FALSE(wm().recoveryTimer) << "the tick that finds nothing left ends the timer";
}

// The pass over windows an earlier run left behind does nothing before start-up has finished,
// without the permission, or with nothing pending.
TEST(RecoveryEdges, TheEarlierRunPassWaitsForStartupPermissionAndSomethingPending) {
    struct Case {
        const char* name;
        std::function<void(FloatingDesk&)> arrange;
        // Whether the pass is expected to take the window up.
        bool returns;
    };
    const Case cases[] = {
        {"everything in place", [](FloatingDesk&) {}, true},
        {"start-up not finished", [](FloatingDesk& d) { d.wm().startupDone = false; }, false},
        {"no permission", [](FloatingDesk& d) { d.wm().accessibilityAllowsManagement = false; }, false},
        {"nothing pending", [](FloatingDesk& d) { d.wm().unrecoveredAtLaunch.clear(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FloatingDesk desk;
        desk.parkAll();
        // Lets whatever the manager does in answer to the moves finish before the pending id is
        // set.
        desk.scene.advance(1);
        const auto pending = desk.parked.front();
        // Set before arrange runs, because the last case clears it again.
        desk.wm().unrecoveredAtLaunch = {pending};
        c.arrange(desk);
        // saveMinimizedTabs is the way into the pass over windows of an earlier run, here and in
        // the tests below.
        desk.wm().saveMinimizedTabs();
        // A window that was taken up may already be on its way or still be queued, and either
        // counts. Checking both sets keeps the test independent of how quickly the return starts.
        EXPECT_EQ(desk.wm().needsRecovery.contains(pending) || desk.wm().restoreInFlight.contains(pending), c.returns);
        desk.scene.advance(1);
        EXPECT_EQ(desk.onScreen(pending), c.returns);
    }
}

TEST_F(RecoveryTest, OneProbeForTabsOfAnEarlierRunAtATime) {
    platform::sim::ApplicationSpec spec;
    spec.name = "Helper";
    spec.bundleIdentifier = "org.example.Helper";
    spec.policy = platform::sim::AppPolicy::accessory;  // not observed: its windows are not tracked
    // With no launch time the process is there at once, so its window can be opened on the next
    // line.
    spec.launchDuration = 0;
    const auto helper = *scene.desktop.launch(spec);
    const auto tab = testsupport::openWindow(scene.desktop, helper, {200, 200, 500, 400});
    scene.desktop.setMinimized(tab, true);
    {
        // minimizedTabs is read and written under the mover's lock. The inner block releases it
        // before the manager is called again.
        std::lock_guard guard(wm().mover->lock);
        // The key is the window number as decimal text and the value is the owner's pid. The
        // manager does not track this window, so this entry is what links it to a process.
        wm().mover->minimizedTabs[std::to_string(tab)] = helper;
    }
    wm().unrecoveredAtLaunch = {tab};

    // The flag is set by hand with no probe behind it, so nothing resets it and the pass must
    // leave both the flag and the tab as they are.
    wm().tabRecoveryProbeInFlight = true;  // a probe runs
    wm().saveMinimizedTabs();
    scene.advance(1);
    EXPECT_TRUE(scene.desktop.window(tab)->minimized) << "no second probe";
    EXPECT_TRUE(wm().tabRecoveryProbeInFlight);

    wm().tabRecoveryProbeInFlight = false;
    wm().saveMinimizedTabs();
    // The flag goes up within the call, before any time passes, which is what keeps a second call
    // from starting another probe. It comes down again once the probe has ended.
    EXPECT_TRUE(wm().tabRecoveryProbeInFlight);
    scene.advance(1);
    EXPECT_FALSE(scene.desktop.window(tab)->minimized);
    EXPECT_FALSE(wm().tabRecoveryProbeInFlight);
    EXPECT_TRUE(wm().unrecoveredAtLaunch.empty());
}

TEST_F(RecoveryTest, AWindowOfAHiddenWorkspaceIsLeftAloneOnlyWhileManaging) {
    scene.settings->workspacesEnabled = true;
    scene.advance(0.5);
    ASSERT_TRUE(wm().workspacesEnabled);
    parkAll();
    scene.advance(1);
    const auto pending = scene.windowsOf("Notes").front();
    const auto display = scene.displayIDs().front();
    // Files the window under workspace 2 of the space the display shows now. The key joins
    // display, space and workspace number, so a wrong space would name a different strip.
    wm().workspaces.windows[pending] = {DisplayStripKey{display, wm().displays.at(display)->space.id, 2}, notes, std::nullopt};
    wm().unrecoveredAtLaunch = {pending};

    wm().saveMinimizedTabs();
    EXPECT_FALSE(wm().needsRecovery.contains(pending)) << "workspace 2 is not the one shown";
    EXPECT_FALSE(wm().restoreInFlight.contains(pending));

    // No time is advanced after this, so the manager has not yet acted on the setting. The pass
    // must take account of it anyway, or a hidden window could stay parked through a pause.
    scene.settings->enabled = false;  // the pause itself is still to come
    wm().saveMinimizedTabs();
    EXPECT_TRUE(wm().needsRecovery.contains(pending));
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
        // Half of a 1440 wide display is 720, and the two displays together are 2880 wide. Four
        // columns of 720 fill that exactly, which leaves the fifth and sixth outside.
        scene.startPastStartup();
        ASSERT_TRUE(wm().activeSpanID);
        scene.setStrip("[a*]@0.5 [b]@0.5 [c]@0.5 [d]@0.5 [e]@0.5 [f]@0.5", *wm().activeSpanID);
        ASSERT_TRUE(scene.settle());
        ASSERT_FALSE(visible(f));
    }
    bool visible(WindowID id) const {
        const auto frame = scene.frame(id);
        for (const auto& display : scene.manager->connectedDisplays) {
            // A parked window still touches a display by one point, so an overlap counts only when
            // it is wider than that. Each connected display is tried, because a strip across both
            // may show the window on either.
            const auto overlap = frame.intersection(display.frame);
            if (!overlap.isNull() && overlap.width() > 1) return true;
        }
        return false;
    }
    /// Advances in display-link steps; false when the window showed on a display meanwhile.
    bool staysParked(WindowID id, double seconds) {
        // The window is looked at after each step of 1/60 s, about 360 times in six seconds. One
        // long advance would miss a window that came on screen briefly and was parked again.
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
    // The record names f as not returned, yet its parked place is where the strip wants it.
    // Bringing it back would make it flash on screen before the layout pass parked it again.
    EXPECT_TRUE(staysParked(f, 6));
    EXPECT_TRUE(wm().needsRecovery.empty());
    // The window has also taken its column in the strip again, so it is parked as part of the
    // layout and not merely forgotten.
    EXPECT_TRUE(scene.state(*wm().activeSpanID)->currentStrip()->columnIndex(f));
}

TEST_F(SpanRecoveryTest, TheRetryTimerDropsAWindowTheSpanPlacesAndEnds) {
    startWithParkedColumns();
    // Put in by hand, so that the timer meets a window which the strip is responsible for.
    wm().needsRecovery.insert(f);
    wm().startRecoveryTimer();
    EXPECT_TRUE(staysParked(f, 3.5));
    EXPECT_TRUE(wm().needsRecovery.empty());
    EXPECT_FALSE(wm().recoveryTimer) << "nothing left to retry";
}

TEST(OwnersOfPendingWindows, RecordedOwnersMustRunAndAgreeWithTheWindowServer) {
    const WindowManager::Pid own = 99;
    // live is what the window server lists now and saved is what was recorded. Window 2 appears in
    // both with different owners, 600 and 500, and is left out because neither can be relied on.
    const std::map<std::uint32_t, WindowManager::Pid> live = {{1, 500}, {2, 600}, {4, 99}, {5, 700}};
    const std::map<std::uint32_t, WindowManager::Pid> saved = {{1, 500}, {2, 500}, {3, 500}, {6, 800}, {7, 99}};
    // The own pid 99 is among the running ones, so windows 4 and 7 are left out for belonging to
    // this process and not for a dead owner. Pid 800 is missing, which rules out window 6.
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
