// Moves: what the mover writes, when it verifies, how it retries and when it gives up.

#include <gmock/gmock.h>

#include <limits>
#include <random>

#include "WindowMoverFixture.hpp"
#include "platform/foundation/Log.hpp"

using namespace movertest;
using platform::Point;
using ::testing::ElementsAre;
using ::testing::DoubleNear;
using ::testing::Pointwise;

namespace {

MATCHER(NearTime, "") { return std::abs(std::get<0>(arg) - std::get<1>(arg)) < 1e-6; }

std::vector<std::string> attributes(const std::vector<sim::Desktop::AXWrite>& ws) {
    std::vector<std::string> out;
    for (auto& w : ws) out.push_back(w.attribute + "=" + w.value.description());
    return out;
}

}  // namespace

TEST_F(MoverFixture, ShrinksFirstThenMovesAndSizesAndReportsTheVerifiedSize) {
    const auto pid = launch("Editor");
    auto window = open(pid, {100, 100, 800, 600});
    const double start = platform::mediaTime();

    ASSERT_TRUE(move(window, {200, 50, 600, 700}));
    world.runUntilIdle();
    // Narrower than now: the width shrinks before the window moves, the height grows after.
    const auto ws = writes(window);
    ASSERT_EQ(ws.size(), 3u);
    EXPECT_EQ(ws[0].attribute, "AXSize");
    EXPECT_EQ(ws[0].value, platform::Value(Size{600, 600}));
    EXPECT_EQ(ws[1].attribute, "AXPosition");
    EXPECT_EQ(ws[2].attribute, "AXSize");
    EXPECT_EQ(frameOf(window), Rect(200, 50, 600, 700));
    EXPECT_EQ(mover->appliedFrame(window->id), Rect(200, 50, 600, 700));
    EXPECT_TRUE(verified.empty());

    world.advance(0.08);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(verified[0], (SizeReportRecord{window->id, {600, 700}, {600, 700}}));
    EXPECT_NEAR(verified[0].time - start, 0.08, 1e-9);
    EXPECT_TRUE(mismatches.empty());

    // Growing in both axes needs no shrink step; the same size needs no size at all.
    ASSERT_TRUE(move(window, {0, 30, 900, 800}));
    world.advance(0.1);
    EXPECT_THAT(attributes(writes(window)),
                ElementsAre("AXSize=size(600, 600)", "AXPosition=point(200, 50)", "AXSize=size(600, 700)",
                            "AXPosition=point(0, 30)", "AXSize=size(900, 800)"));
    ASSERT_TRUE(move(window, {40, 30, 900, 800}));
    world.advance(0.1);
    EXPECT_EQ(writes(window).back().attribute, "AXPosition");
    EXPECT_EQ(writes(window).size(), 6u);
    EXPECT_EQ(verified.size(), 3u);
}

TEST_F(MoverFixture, FramesHandedOnEveryTickCollapseAndAnAppliedFrameIsNotWrittenAgain) {
    const auto pid = launch("Editor");
    auto window = open(pid, {100, 100, 800, 600});

    ASSERT_TRUE(move(window, {10, 30, 800, 600}));
    const auto token = mover->token(window->id);
    EXPECT_FALSE(move(window, {20, 30, 800, 600})) << "the queued attempt takes the newest frame";
    EXPECT_FALSE(move(window, {30, 30, 800, 600}));
    EXPECT_EQ(mover->token(window->id), token);
    world.advance(0.2);
    EXPECT_EQ(writes(window, "AXPosition").size(), 1u);
    EXPECT_EQ(frameOf(window).origin, (Point{30, 30}));

    // Layout ticks that hand the same frame touch nothing.
    desktop.clearAXWrites();
    for (int tick = 0; tick < 10; ++tick) EXPECT_FALSE(move(window, {30, 30, 800, 600}));
    world.advance(0.2);
    EXPECT_TRUE(writes(window).empty());

    // Once the owner forgets the applied frame, the same frame is applied again.
    {
        std::lock_guard<platform::Lock> g(mover->lock);
        mover->resetAppliedLocked(window->id);
    }
    EXPECT_TRUE(move(window, {30, 30, 800, 600}));
    world.advance(0.2);
    EXPECT_EQ(writes(window, "AXPosition").size(), 1u);
}

TEST_F(MoverFixture, AWindowLargerThanAskedIsVerifiedAndReportedAsASizeMismatchOncePerMove) {
    const auto pid = launch("Terminal");
    sim::WindowBehaviour wide;
    wide.minSize = Size{630, 200};
    auto window = open(pid, {100, 100, 800, 600}, wide);

    ASSERT_TRUE(move(window, {10, 30, 600, 500}));
    world.advance(0.5);
    const SizeReportRecord expected{window->id, {600, 500}, {630, 500}};
    EXPECT_THAT(verified, ElementsAre(expected));
    EXPECT_THAT(mismatches, ElementsAre(expected));
    EXPECT_GE(mismatches[0].time, verified[0].time);
    EXPECT_EQ(writes(window, "AXPosition").size(), 1u) << "a larger window is no failure";

    ASSERT_TRUE(move(window, {50, 30, 600, 500}));
    world.advance(0.5);
    EXPECT_EQ(verified.size(), 2u);
    EXPECT_EQ(mismatches.size(), 2u);
}

TEST_F(MoverFixture, AWindowThatComesOutNarrowerGetsItsSizeOnceMoreAndIsReportedAsItIs) {
    const auto pid = launch("Notes");
    sim::WindowBehaviour narrow;
    narrow.maxSize = Size{590, 900};
    auto window = open(pid, {100, 100, 500, 600}, narrow);
    const double start = platform::mediaTime();

    ASSERT_TRUE(move(window, {10, 30, 600, 500}));
    world.advance(0.5);
    const auto sizes = writes(window, "AXSize");
    ASSERT_EQ(sizes.size(), 3u);  // shrink (height), size, and the second size after 0.08 s
    EXPECT_NEAR(sizes[2].time - start, 0.08, 1e-9);
    EXPECT_EQ(sizes[2].value, platform::Value(Size{600, 500}));
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(verified[0], (SizeReportRecord{window->id, {600, 500}, {590, 500}}));
    EXPECT_NEAR(verified[0].time - start, 0.16, 1e-9);
    EXPECT_TRUE(mismatches.empty());
}

TEST_F(MoverFixture, AFailedMoveIsRetriedAfterGrowingDelaysThenLeftAloneForTwoSeconds) {
    struct Case {
        const char* name;
        std::function<void(sim::WindowBehaviour&)> fault;
        std::vector<double> attempts;  // times of the position writes after the first
    };
    const std::vector<Case> cases{
        // Each failed attempt waits 0.1, 0.3 and 0.9 s before the next.
        {"set calls fail", [](sim::WindowBehaviour& b) { b.failingWrites["AXPosition"] = platform::AXError::cannotComplete; },
         {0, 0.1, 0.4, 1.3}},
        // Verification comes 0.08 s after each attempt and finds the window elsewhere.
        {"window stays put",
         [](sim::WindowBehaviour& b) { b.valueOverrides["AXPosition"] = platform::Value(Point{500, 500}); },
         {0, 0.18, 0.56, 1.54}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pid = launch(std::string("App") + c.name[0]);
        sim::WindowBehaviour b;
        c.fault(b);
        auto window = open(pid, {100, 100, 800, 600}, b);
        const Rect target{10, 30, 800, 600};
        const double start = platform::mediaTime();

        ASSERT_TRUE(move(window, target));
        world.advance(1.9);
        EXPECT_THAT(timesSince(writes(window, "AXPosition"), start), Pointwise(NearTime(), c.attempts));
        EXPECT_TRUE(verified.empty());
        EXPECT_FALSE(mover->appliedFrame(window->id).has_value());

        // The same frame is left alone for two seconds after the last failure; another goes through.
        const double gaveUpAt = start + c.attempts.back() + (c.name[0] == 'w' ? 0.08 : 0);
        EXPECT_FALSE(move(window, target));
        world.advance(gaveUpAt + 1.99 - platform::mediaTime());
        EXPECT_FALSE(move(window, target));
        world.advance(0.02);
        EXPECT_TRUE(move(window, target));
        world.advance(5);
        EXPECT_TRUE(move(window, {20, 30, 800, 600}));
        world.advance(5);
        verified.clear();
    }
}

TEST_F(MoverFixture, AParkedWindowCountsAsVerifiedOnlyWithAtMostASliverOnItsDisplay) {
    struct Case {
        double x;
        std::size_t attempts;
    };
    const Rect right{1440, 0, 1280, 800};
    for (const Case c : {Case{-799, 1}, Case{-792, 1}, Case{-791, 4}}) {
        SCOPED_TRACE(c.x);
        const auto pid = launch("Parked" + std::to_string(static_cast<int>(-c.x)));
        auto window = open(pid, {100, 100, 800, 600});
        ASSERT_TRUE(move(window, {c.x, 100, 800, 600}, kDisplay, {right}));
        world.advance(3);
        EXPECT_EQ(writes(window, "AXPosition").size(), c.attempts);
        EXPECT_TRUE(verified.empty()) << "only visible targets report their size";
    }
    // A parked frame that covers another display fails too.
    const auto pid = launch("Spill");
    auto window = open(pid, {100, 100, 800, 600});
    ASSERT_TRUE(move(window, {1439, 100, 800, 600}, kDisplay, {right}));
    world.advance(3);
    EXPECT_EQ(writes(window, "AXPosition").size(), 4u);
}

TEST_F(MoverFixture, AHungApplicationHoldsUpOnlyItsOwnQueueAndItsMovesCollapse) {
    sim::ApplicationBehaviour slow;
    slow.latency = 0.5;  // per call: the first attempt's four calls hold its queue for two seconds
    const auto slowPid = launch("Slow", slow);
    const auto quickPid = launch("Quick");
    auto stuck = open(slowPid, {100, 100, 800, 600});
    auto free = open(quickPid, {100, 100, 800, 600});
    const double start = platform::mediaTime();

    ASSERT_TRUE(move(stuck, {10, 30, 800, 600}));
    ASSERT_TRUE(move(free, {10, 30, 800, 600}));
    bool idle = false;
    double idleAt = 0;
    mover->whenQueuesIdle([&] {
        idle = true;
        idleAt = platform::mediaTime();
    });
    world.advance(0.1);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(verified[0].window, free->id);
    EXPECT_FALSE(idle) << "the slow application's queue is still busy";

    // Frames for the busy application wait as one request, replaced in place.
    world.advance(1.0);
    EXPECT_TRUE(move(stuck, {20, 30, 800, 600}));
    for (int i = 3; i <= 9; ++i) EXPECT_FALSE(move(stuck, {10.0 * i, 30, 800, 600}));
    EXPECT_TRUE(mover->hasPendingMove(stuck->id));
    world.advance(0.85);
    EXPECT_FALSE(idle);
    world.advance(0.1);
    EXPECT_TRUE(idle);
    EXPECT_NEAR(idleAt - start, 2.0, 1e-9);

    world.advance(10);
    EXPECT_EQ(frameOf(stuck).origin, (Point{90, 30}));
    EXPECT_EQ(writes(stuck, "AXPosition").size(), 2u);
}

TEST_F(MoverFixture, CancellingMakesQueuedWorkStale) {
    const auto pid = launch("Editor");
    auto a = open(pid, {100, 100, 800, 600});
    auto b = open(pid, {100, 100, 800, 600});
    ASSERT_TRUE(move(a, {10, 30, 800, 600}));
    ASSERT_TRUE(move(b, {10, 30, 800, 600}));
    world.runUntilIdle();
    {
        std::lock_guard<platform::Lock> g(mover->lock);
        mover->cancelPendingLocked(a->id);  // the owner takes over a before its verification
    }
    world.advance(0.1);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(verified[0].window, b->id);
    EXPECT_FALSE(mover->appliedFrame(a->id).has_value());

    // Cancelling all drops the waiting requests and the give-ups but keeps the applied frames.
    ASSERT_TRUE(move(a, {20, 30, 800, 600}));
    const auto before = *mover->token(b->id);
    {
        std::lock_guard<platform::Lock> g(mover->lock);
        mover->cancelAllLocked();
    }
    EXPECT_FALSE(mover->hasPendingMove(a->id));
    EXPECT_GT(*mover->token(b->id), before);
    EXPECT_EQ(mover->appliedFrame(b->id), Rect(10, 30, 800, 600));
    world.advance(0.5);
    EXPECT_EQ(frameOf(a).origin, (Point{10, 30}));
}

TEST_F(MoverFixture, AWindowTrackedAgainNeverReusesATokenOfItsEarlierLife) {
    const auto pid = launch("Editor");
    sim::WindowBehaviour failing;
    failing.failingWrites["AXPosition"] = platform::AXError::cannotComplete;
    auto window = open(pid, {100, 100, 800, 600}, failing);

    // The move fails and waits for its first retry, 0.1 s away.
    ASSERT_TRUE(move(window, {600, 30, 800, 600}));
    world.runUntilIdle();
    const auto earlier = *mover->token(window->id);
    mover->forgetWindow(window->id);
    EXPECT_FALSE(mover->token(window->id).has_value());
    desktop.updateWindowBehaviour(window->id, [](sim::WindowBehaviour& b) { b.failingWrites.clear(); });

    // Tracked again and hidden at once: the retry of its earlier life must not bring it back.
    std::vector<std::optional<bool>> results;
    mover->hideWindow(window, [&](std::optional<bool> r) { results.push_back(r); });
    EXPECT_GT(*mover->token(window->id), earlier);
    world.advance(1.5);
    EXPECT_THAT(results, ElementsAre(std::optional<bool>(false)));
    EXPECT_TRUE(minimized(window));
    EXPECT_EQ(frameOf(window).origin, (Point{100, 100}));
}

TEST_F(MoverFixture, AnApplicationThatAnimatesIsMovedWithItsEnhancedInterfaceOffAndVerifiedAtOnce) {
    // With the enhanced interface on, this application glides over six steps and stops three
    // points off: a move made while it is on would fail verification.
    auto animating = [&](const std::string& name, bool switchable) {
        sim::ApplicationSpec spec;
        spec.name = name;
        spec.launchDuration = 0;
        spec.enhancedUserInterface = true;
        spec.behaviour.supportsEnhancedUserInterface = true;
        spec.behaviour.animationEndsOff = 3;
        if (!switchable) spec.behaviour.failingWrites["AXEnhancedUserInterface"] = platform::AXError::cannotComplete;
        return *desktop.launch(spec);
    };
    const Rect target{10, 30, 700, 500};

    auto window = open(animating("Browser", true), {100, 100, 800, 600});
    ASSERT_TRUE(move(window, target));
    world.runUntilIdle();
    EXPECT_EQ(frameOf(window), target);
    world.advance(0.1);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(writes(window, "AXPosition").size(), 1u);

    // An application that keeps the interface on is caught gliding by the verification and
    // moved again; it still ends off.
    auto stubborn = open(animating("Stubborn", false), {100, 100, 800, 600});
    ASSERT_TRUE(move(stubborn, target));
    world.runUntilIdle();
    EXPECT_EQ(frameOf(stubborn), (Rect{100, 100, 800, 600}));
    world.advance(0.5);
    EXPECT_EQ(frameOf(stubborn).origin, (Point{13, 33}));
    EXPECT_GE(writes(stubborn, "AXPosition").size(), 2u);
}

TEST_F(MoverFixture, ANonFiniteFrameIsRefusedAtTheEntryAndSaidOncePerWindow) {
    const auto pid = launch("Editor");
    auto window = open(pid, {100, 100, 800, 600});
    auto other = open(pid, {200, 100, 800, 600});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    platform::LogCapture log;
    // Every tick hands the same frame; NaN never equals itself, so nothing but the entry can stop it.
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_FALSE(move(window, {nan, 30, 800, 600}));
        EXPECT_FALSE(move(other, {10, 30, inf, 600}));
        world.advance(1.0 / 60);
    }
    world.advance(3);
    EXPECT_TRUE(writes(window).empty());
    EXPECT_TRUE(writes(other).empty());
    EXPECT_FALSE(mover->hasPendingMove(window->id));
    std::size_t refused = 0;
    for (const auto& e : log.entries()) refused += e.message.find("is not finite") != std::string::npos;
    EXPECT_EQ(refused, 2u);
    // A finite frame afterwards moves as usual.
    EXPECT_TRUE(move(window, {10, 30, 800, 600}));
    world.advance(0.2);
    EXPECT_EQ(frameOf(window), (Rect{10, 30, 800, 600}));
}

// The layout pass asks `keepsFrame` before it builds a request: a yes must be exactly a frame
// `scheduleMove` leaves alone, through pending attempts, applied frames, failures given up on,
// hidden tabs and frames that are not finite, in any order.
TEST_F(MoverFixture, KeepsFrameAnswersExactlyTheFramesAMoveLeavesAlone) {
    platform::LogCapture capture;  // the frames that are not finite are refused with an error
    const auto pid = launch("App");
    sim::WindowBehaviour refusing;
    refusing.valueOverrides["AXPosition"] = platform::Value(Point{500, 500});
    const std::vector<sliverine::ManagedWindowRef> windows{open(pid, {100, 100, 800, 600}),
                                                           open(pid, {200, 100, 800, 600}, refusing),
                                                           open(pid, {300, 100, 800, 600})};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Rect> frames{{10, 30, 800, 600}, {20, 30, 800, 600}, {10, 30, 700, 600}, {nan, 30, 800, 600}};
    std::mt19937 random(28);
    int kept = 0;
    int queued = 0;
    for (int step = 0; step < 3000; ++step) {
        const auto& window = windows[random() % windows.size()];
        switch (random() % 8) {
            case 0:
                world.advance(static_cast<double>(random() % 1500) / 1000);
                continue;
            case 1: {
                std::lock_guard<platform::Lock> g(mover->lock);
                mover->cancelPendingLocked(window->id);
                continue;
            }
            case 2: {
                // Recorded as a hidden tab, or no longer.
                std::lock_guard<platform::Lock> g(mover->lock);
                const auto key = std::to_string(window->id);
                if (mover->minimizedTabs.erase(key) == 0) mover->minimizedTabs[key] = pid;
                continue;
            }
            default:
                break;
        }
        const Rect& frame = frames[random() % frames.size()];
        bool keeps = false;
        bool moves = false;
        {
            std::lock_guard<platform::Lock> g(mover->lock);
            keeps = mover->keepsFrame(*window, frame);
            const bool pending = mover->pending.contains(window->id);
            const auto tokens = mover->tokens;
            moves = mover->scheduleMove(window, frame, std::nullopt, {});
            if (keeps) {
                EXPECT_FALSE(moves) << "step " << step;
                EXPECT_FALSE(pending) << "step " << step;
                EXPECT_EQ(mover->tokens, tokens) << "step " << step;
                EXPECT_FALSE(mover->pending.contains(window->id)) << "step " << step;
            } else if (!pending && frame.isFinite()) {
                EXPECT_TRUE(moves) << "step " << step;
            }
        }
        kept += keeps ? 1 : 0;
        queued += moves ? 1 : 0;
        if (moves) {
            std::weak_ptr<sliverine::WindowMover> weak = mover;
            const std::uint32_t id = window->id;
            platform::QueueRef queue;
            {
                std::lock_guard<platform::Lock> g(mover->lock);
                queue = mover->appQueue(pid);
            }
            queue->async([weak, id] {
                if (auto m = weak.lock()) m->runPendingMove(id);
            });
        }
    }
    // Both answers came up often.
    EXPECT_GT(kept, 50);
    EXPECT_GT(queued, 300);
}
