// Hiding windows by minimizing them, the stored record of hidden tabs, and the enhanced user
// interface around moves.

#include <gmock/gmock.h>

#include "WindowMoverFixture.hpp"
#include "platform/foundation/Log.hpp"

using namespace movertest;
using platform::Point;
using sliverine::WindowMover;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Result = std::optional<bool>;

struct HideFixture : MoverFixture {
    std::vector<Result> results;

    void hide(const sliverine::ManagedWindowRef& window) {
        mover->hideWindow(window, [this](Result r) { results.push_back(r); });
    }

    std::shared_ptr<platform::Defaults> defaults() { return platform::Defaults::standard(); }

    std::optional<platform::ValueDictionary> storedRecord() { return defaults()->dictionaryForKey(WindowMover::kMinimizedTabsKey); }

    /// The writes to an application element (not to its windows).
    std::vector<sim::Desktop::AXWrite> appWrites(sim::Pid pid) {
        std::vector<sim::Desktop::AXWrite> out;
        for (auto& w : desktop.axWrites())
            if (w.pid == pid && !w.window) out.push_back(w);
        return out;
    }
};

}  // namespace

TEST_F(HideFixture, AHiddenTabIsRecordedAndStoredUntilAMoveBringsItBack) {
    const auto pid = launch("Browser");
    auto window = open(pid, {100, 100, 800, 600});
    hide(window);
    world.runUntilIdle();
    EXPECT_THAT(results, ElementsAre(Result(false)));
    EXPECT_TRUE(minimized(window));
    const platform::ValueDictionary expected{{std::to_string(window->id), platform::Value(pid)}};
    EXPECT_EQ(storedRecord(), expected);
    EXPECT_EQ(mover->minimizedTabIDs(), (std::map<std::uint32_t, std::int32_t>{{window->id, pid}}));
    EXPECT_EQ(WindowMover::storedMinimizedTabIDs(*defaults()), std::set<std::uint32_t>{window->id});

    // Hiding it again finds it minimized by this mover.
    hide(window);
    world.runUntilIdle();
    EXPECT_THAT(results, ElementsAre(Result(false), Result(false)));

    // The next layout frame brings it back; the last entry gone removes the stored key.
    ASSERT_TRUE(move(window, {10, 30, 800, 600}));
    world.advance(0.2);
    EXPECT_FALSE(minimized(window));
    EXPECT_EQ(frameOf(window), Rect(10, 30, 800, 600));
    EXPECT_THAT(mover->minimizedTabIDs(), IsEmpty());
    EXPECT_FALSE(defaults()->hasValue(WindowMover::kMinimizedTabsKey));
    EXPECT_EQ(verified.size(), 1u);
}

TEST_F(HideFixture, AWindowTheUserMinimizedIsNeitherRecordedNorBroughtBack) {
    const auto pid = launch("Mail");
    auto window = open(pid, {100, 100, 800, 600});
    desktop.setMinimized(window->id, true);
    hide(window);
    world.runUntilIdle();
    EXPECT_THAT(results, ElementsAre(Result(true)));
    EXPECT_FALSE(storedRecord().has_value());

    ASSERT_TRUE(move(window, {10, 30, 800, 600}));
    world.advance(0.5);
    EXPECT_TRUE(minimized(window));
    EXPECT_THAT(writes(window, "AXMinimized"), IsEmpty());
}

TEST_F(HideFixture, AFailedHideLeavesNoRecordOfAWindowThatIsNotMinimized) {
    struct Case {
        const char* name;
        std::function<void(sim::WindowBehaviour&)> fault;
        bool recordedWhileTrying;
    };
    const std::vector<Case> cases{
        {"unreadable", [](sim::WindowBehaviour& b) { b.failingAttributes["AXMinimized"] = platform::AXError::cannotComplete; }, false},
        // Recorded before the set call, then dropped when the re-check 0.08 s later still finds
        // the window shown.
        {"refused", [](sim::WindowBehaviour& b) { b.failingWrites["AXMinimized"] = platform::AXError::cannotComplete; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        const auto pid = launch(c.name);
        sim::WindowBehaviour b;
        c.fault(b);
        auto window = open(pid, {100, 100, 800, 600}, b);
        hide(window);
        world.runUntilIdle();
        EXPECT_EQ(storedRecord().has_value(), c.recordedWhileTrying);
        world.advance(0.1);
        EXPECT_THAT(results, ElementsAre(Result(std::nullopt)));
        EXPECT_FALSE(minimized(window));
        EXPECT_FALSE(storedRecord().has_value());
    }
}

TEST_F(HideFixture, AMoveRightAfterTheHideOvertakesIt) {
    const auto pid = launch("Browser");
    auto window = open(pid, {100, 100, 800, 600});
    hide(window);
    ASSERT_TRUE(move(window, {10, 30, 800, 600}));
    world.advance(0.5);
    EXPECT_THAT(results, IsEmpty()) << "an overtaken hide never reports";
    EXPECT_FALSE(minimized(window));
    EXPECT_THAT(writes(window, "AXMinimized"), IsEmpty());
    EXPECT_FALSE(storedRecord().has_value());
}

TEST_F(HideFixture, AHiddenTabMovedToTheFrameItHadIsBroughtBackFirst) {
    const auto pid = launch("Browser");
    auto window = open(pid, {100, 100, 800, 600});
    const Rect frame{10, 30, 800, 600};
    ASSERT_TRUE(move(window, frame));
    world.advance(0.2);
    hide(window);
    world.runUntilIdle();
    ASSERT_TRUE(minimized(window));
    // The hide dropped the applied frame; a later move applies the frame again and so knows the window.
    ASSERT_TRUE(move(window, frame));
    world.advance(0.2);
    ASSERT_FALSE(minimized(window));

    // Now recorded and minimized while the applied frame is the one asked for.
    {
        std::lock_guard<platform::Lock> g(mover->lock);
        mover->minimizedTabs[std::to_string(window->id)] = pid;
        mover->saveMinimizedTabs();
    }
    desktop.setMinimized(window->id, true);
    desktop.clearAXWrites();
    EXPECT_TRUE(move(window, frame));
    world.advance(0.2);
    EXPECT_FALSE(minimized(window));
    const auto ws = writes(window);
    ASSERT_EQ(ws.size(), 2u);
    EXPECT_EQ(ws[0].attribute, "AXMinimized");
    EXPECT_EQ(ws[1].attribute, "AXPosition");
    EXPECT_FALSE(storedRecord().has_value());
}

// The record is written once the windows brought back together have come back, and a write
// still waiting when the mover goes is made then: the next run reads what this one left.
TEST_F(HideFixture, TabsBroughtBackLeaveTheStoredRecordEvenWhenTheMoverGoesFirst) {
    const auto pid = launch("Browser");
    auto a = open(pid, {100, 100, 800, 600});
    auto b = open(pid, {200, 100, 800, 600});
    auto c = open(pid, {300, 100, 800, 600});
    for (const auto& window : {a, b, c}) hide(window);
    world.runUntilIdle();
    ASSERT_EQ(storedRecord().value_or(platform::ValueDictionary{}).size(), 3u);

    ASSERT_TRUE(move(a, {10, 30, 800, 600}));
    ASSERT_TRUE(move(b, {20, 30, 800, 600}));
    world.advance(0.2);
    EXPECT_FALSE(minimized(a));
    EXPECT_FALSE(minimized(b));
    EXPECT_EQ(storedRecord(), (platform::ValueDictionary{{std::to_string(c->id), platform::Value(pid)}}));

    ASSERT_TRUE(mover->unminimize(*c));
    mover.reset();
    makeMover();
    EXPECT_FALSE(defaults()->hasValue(WindowMover::kMinimizedTabsKey));
    EXPECT_THAT(mover->minimizedTabIDs(), IsEmpty());
}

TEST_F(HideFixture, AnUnminimizeThatDoesNotStickKeepsTheRecordAndRetries) {
    const auto pid = launch("Browser");
    auto window = open(pid, {100, 100, 800, 600});
    hide(window);
    world.runUntilIdle();
    desktop.updateWindowBehaviour(window->id, [](sim::WindowBehaviour& b) {
        b.failingWrites["AXMinimized"] = platform::AXError::cannotComplete;
    });
    ASSERT_TRUE(move(window, {10, 30, 800, 600}));
    world.advance(2);
    EXPECT_EQ(writes(window, "AXMinimized").size(), 5u);  // the hide, then four tries to bring it back
    EXPECT_THAT(writes(window, "AXPosition"), IsEmpty());
    EXPECT_TRUE(storedRecord().has_value());
    EXPECT_EQ(mover->minimizedTabIDs().size(), 1u);
}

TEST_F(HideFixture, StoredRecordsAreReadStrictlyAndAnUnreadableOneIsKeptAside) {
    const auto pid = launch("Browser");
    auto window = open(pid, {100, 100, 800, 600});
    desktop.setMinimized(window->id, true);
    const std::string id = std::to_string(window->id);

    // One value of the wrong kind: the record is ignored, but its window numbers still count
    // for recovery.
    const platform::ValueDictionary broken{{id, platform::Value(pid)},     {"77", platform::Value("x")},
                                           {"abc", platform::Value(1)},    {"-5", platform::Value(1)},
                                           {"4294967296", platform::Value(2)}};
    defaults()->set(WindowMover::kMinimizedTabsKey, platform::Value(broken));
    EXPECT_EQ(WindowMover::storedMinimizedTabIDs(*defaults()), (std::set<std::uint32_t>{77, window->id}));
    {
        platform::LogCapture log;
        makeMover();
        EXPECT_TRUE(log.contains("minimizedTabs.v1 cannot be read"));
        EXPECT_TRUE(log.contains("kept as minimizedTabs.v1.unreadable"));
    }
    EXPECT_THAT(mover->minimizedTabIDs(), IsEmpty());
    // Kept aside, the key no longer holds it; a second broken record never replaces the first.
    EXPECT_EQ(defaults()->dictionaryForKey("minimizedTabs.v1.unreadable"), broken);
    EXPECT_FALSE(defaults()->hasValue(WindowMover::kMinimizedTabsKey));
    const platform::ValueDictionary broken2{{"12", platform::Value(1.5)}};
    defaults()->set(WindowMover::kMinimizedTabsKey, platform::Value(broken2));
    {
        platform::LogCapture log;
        makeMover();
        EXPECT_TRUE(log.contains("kept as minimizedTabs.v1.unreadable.2"));
    }
    EXPECT_EQ(defaults()->dictionaryForKey("minimizedTabs.v1.unreadable"), broken);
    EXPECT_EQ(defaults()->dictionaryForKey("minimizedTabs.v1.unreadable.2"), broken2);

    // A readable record: entries out of range are skipped, the window is known as a hidden tab
    // and comes back with its next frame.
    defaults()->set(WindowMover::kMinimizedTabsKey,
                    platform::Value(platform::ValueDictionary{{id, platform::Value(pid)}, {"99", platform::Value(std::int64_t{1} << 40)}}));
    makeMover();
    EXPECT_EQ(mover->minimizedTabIDs(), (std::map<std::uint32_t, std::int32_t>{{window->id, pid}}));
    ASSERT_TRUE(move(window, {10, 30, 800, 600}));
    world.advance(0.2);
    EXPECT_FALSE(minimized(window));
    EXPECT_EQ(storedRecord(), (platform::ValueDictionary{{"99", platform::Value(std::int64_t{1} << 40)}}));

    // Forgetting a window drops its entry too.
    {
        std::lock_guard<platform::Lock> g(mover->lock);
        mover->minimizedTabs[id] = pid;
    }
    mover->forgetWindow(window->id);
    EXPECT_EQ(storedRecord(), (platform::ValueDictionary{{"99", platform::Value(std::int64_t{1} << 40)}}));
}

TEST_F(HideFixture, StoredWindowNumbersAreComparedAsNumbers) {
    const auto pid = launch("Browser");
    auto window = open(pid, {100, 100, 800, 600});
    desktop.setMinimized(window->id, true);
    // Written by hand with leading zeros: still this window's entry.
    defaults()->set(WindowMover::kMinimizedTabsKey,
                    platform::Value(platform::ValueDictionary{{"000" + std::to_string(window->id), platform::Value(pid)}}));
    makeMover();
    EXPECT_EQ(mover->minimizedTabIDs(), (std::map<std::uint32_t, std::int32_t>{{window->id, pid}}));
    ASSERT_TRUE(move(window, {10, 30, 800, 600}));
    world.advance(0.2);
    EXPECT_FALSE(minimized(window));
    EXPECT_THAT(mover->minimizedTabIDs(), IsEmpty());
    EXPECT_FALSE(defaults()->hasValue(WindowMover::kMinimizedTabsKey));
}

TEST(WindowMoverForwarding, OnlyHidesThatDidNotMinimizeAsATabAreForwarded) {
    std::vector<Result> seen;
    auto forward = WindowMover::forwardIfSucceeded([&](Result r) { seen.push_back(r); });
    forward(false);
    forward(true);
    forward(std::nullopt);
    EXPECT_THAT(seen, ElementsAre(Result(true), Result(std::nullopt)));
}

// ---- enhanced user interface ------------------------------------------------------------------

TEST_F(HideFixture, TheEnhancedInterfaceIsOffAroundMovesAndBackHalfASecondAfterTheLast) {
    sim::ApplicationSpec spec;
    spec.name = "Accessible";
    spec.enhancedUserInterface = true;
    spec.behaviour.supportsEnhancedUserInterface = true;
    const auto pid = *desktop.launch(spec);
    std::vector<sliverine::ManagedWindowRef> windows;
    for (int i = 0; i < 3; ++i) windows.push_back(open(pid, {100.0 + i, 100, 800, 600}));
    const double start = platform::mediaTime();

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(move(windows[static_cast<std::size_t>(i)], {10.0 * i, 30, 800, 600}));
        world.advance(0.2);
        EXPECT_FALSE(desktop.application(pid)->enhancedUserInterface);
    }
    world.advance(0.29);
    EXPECT_FALSE(desktop.application(pid)->enhancedUserInterface);
    world.advance(0.02);
    EXPECT_TRUE(desktop.application(pid)->enhancedUserInterface);
    const auto ws = appWrites(pid);
    ASSERT_EQ(ws.size(), 2u);
    EXPECT_EQ(ws[0].value, platform::Value(false));
    EXPECT_NEAR(ws[0].time - start, 0, 1e-9);
    EXPECT_EQ(ws[1].value, platform::Value(true));
    EXPECT_NEAR(ws[1].time - start, 0.9, 1e-9);

    // Without the attribute nothing is written to the application.
    const auto plain = launch("Plain");
    auto other = open(plain, {100, 100, 800, 600});
    ASSERT_TRUE(move(other, {10, 30, 800, 600}));
    world.advance(1);
    EXPECT_THAT(appWrites(plain), IsEmpty());
}

TEST_F(HideFixture, ARestoreThatKeepsFailingTriesThreeTimesAndLeavesItForTheNextRestore) {
    sim::ApplicationSpec spec;
    spec.name = "Busy";
    spec.enhancedUserInterface = true;
    spec.behaviour.supportsEnhancedUserInterface = true;
    spec.behaviour.animationSteps = 1;  // it keeps the interface on, but moves without gliding
    spec.behaviour.failingWrites["AXEnhancedUserInterface"] = platform::AXError::cannotComplete;
    const auto pid = *desktop.launch(spec);
    auto window = open(pid, {100, 100, 800, 600});
    const double start = platform::mediaTime();
    ASSERT_TRUE(move(window, {10, 30, 800, 600}));
    world.advance(1);
    const auto ws = appWrites(pid);
    ASSERT_EQ(ws.size(), 4u);  // switched off (refused, ignored), then three restores
    EXPECT_EQ(ws[1].value, platform::Value(true));
    EXPECT_NEAR(ws[1].time - start, 0.5, 1e-9);
    EXPECT_NEAR(ws[2].time - start, 0.6, 1e-9);
    EXPECT_NEAR(ws[3].time - start, 0.7, 1e-9);

    // Waiting for the queues at a stop restores it once the application answers again.
    desktop.updateApplicationBehaviour(pid, [](sim::ApplicationBehaviour& b) { b.failingWrites.clear(); });
    bool idle = false;
    mover->whenQueuesIdle([&] { idle = true; });
    world.runUntilIdle();
    EXPECT_TRUE(idle);
    EXPECT_EQ(appWrites(pid).size(), 5u);
    EXPECT_EQ(appWrites(pid).back().result, platform::AXError::success);
    bool again = false;
    mover->whenQueuesIdle([&] { again = true; });
    world.runUntilIdle();
    EXPECT_TRUE(again);
    EXPECT_EQ(appWrites(pid).size(), 5u) << "nothing left to restore";
}
