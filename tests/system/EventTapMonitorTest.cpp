/*
 * Runs the event tap monitor against simulated input devices. A listen-only tap on the main run
 * loop reports pointer and gesture events, and an active tap on a run loop of its own swallows
 * Control-Option scrolls over given areas. Tests start the taps, let the world run until queued
 * work and callbacks are done, then read the tap list, the deliveries or the log. Callbacks,
 * scroll areas and the interception flag outlast stop(), while taps and pending retries do not.
 * The closing test covers the separate choice of the window under a point.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/input/Event.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"
#include "system/EventTapMonitor.hpp"
#include "system/SwipeTracker.hpp"
#include "system/WindowUnderPointer.hpp"

using namespace sliverine;
using platform::EventType;
namespace ModifierFlag = platform::ModifierFlag;
using platform::Point;
using platform::Rect;
using To = platform::sim::InputDevices::Delivery::To;

namespace {

// The log lines are compared whole, so these must match the monitor's text to the letter.
const std::string kListenLine = "Sliverine: could not create listen event tap, retrying";
const std::string kScrollLine = "Sliverine: could not create scroll event tap, retrying";
constexpr std::uint64_t kCtrlOptFlags = ModifierFlag::control | ModifierFlag::option;

struct EventTapMonitorTest : ::testing::Test {
    platform::sim::World world;
    platform::sim::InputDevices& input = world.input();
    std::shared_ptr<EventTapMonitor> monitor = EventTapMonitor::create();
    // The simulation reports a tap's run loop by its label. If this differs from the label the
    // monitor gives its scroll queue, taps() answers "?" for the scroll tap.
    std::string scrollQueueLabel = platform::bundleIdentifier() + ".scroll-tap";

    // The scroll tap is set up on its own thread, so it exists only after the world has run.
    void startBoth() {
        monitor->startListenTap();
        monitor->startScrollTap();
        world.runUntilIdle();
    }

    /// "scroll" for the active head tap on the scroll thread, "listen" for the listen-only tail
    /// tap on the main run loop; "?" for anything else.
    std::vector<std::string> taps() const {
        std::vector<std::string> out;
        // A tap that is disabled, misplaced or has another mask becomes "?", so comparing names
        // checks all these properties at once. The scroll tap is listed first although it starts
        // second, because it is inserted at the head.
        for (const auto& t : input.eventTaps()) {
            if (!t.listenOnly && t.placement == platform::EventTapPlacement::headInsert &&
                t.mask == EventTapMonitor::scrollMask && t.runLoop == scrollQueueLabel && t.enabled) {
                out.push_back("scroll");
            } else if (t.listenOnly && t.placement == platform::EventTapPlacement::tailAppend &&
                       t.mask == EventTapMonitor::listenMask && t.runLoop == "main" && t.enabled) {
                out.push_back("listen");
            } else {
                out.push_back("?");
            }
        }
        return out;
    }
};

}  // namespace

TEST_F(EventTapMonitorTest, RefusedTapsAreRetriedEveryTwoSecondsUntilTrusted) {
    platform::LogCapture capture;
    world.desktop().setTrusted(false);
    startBoth();
    // The first attempts fail at once, the listen tap's before the scroll tap's, which gives the
    // order of the lines.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{kListenLine, kScrollLine}));
    EXPECT_TRUE(monitor->hasScrollThread()) << "the scroll thread counts as running while it waits to retry";

    // Starting again while the scroll tap waits to retry starts no second thread.
    monitor->startScrollTap();
    // The retry is due 2.0 s after the first attempt, so nothing is logged at 1.9 s. The next 0.1
    // s brings one line for each tap; a second scroll thread would have added another.
    world.advance(1.9);
    EXPECT_EQ(capture.lines().size(), 2u);
    world.advance(0.1);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{kListenLine, kScrollLine, kListenLine, kScrollLine}));
    world.advance(2.0);
    EXPECT_EQ(capture.lines().size(), 6u);
    EXPECT_TRUE(input.eventTaps().empty());

    world.desktop().setTrusted(true);
    // Trust arrives just after the retry at 4 s, so the taps appear with the next one at 6 s.
    world.advance(2.0);
    EXPECT_EQ(taps(), (std::vector<std::string>{"scroll", "listen"}));
    EXPECT_TRUE(monitor->hasListenTap());
    EXPECT_TRUE(monitor->hasScrollTap());
    // Ten seconds would hold five more retries if any were still scheduled.
    world.advance(10);
    EXPECT_EQ(capture.lines().size(), 6u) << "no more lines once both taps exist";
    EXPECT_EQ(taps().size(), 2u);
}

TEST_F(EventTapMonitorTest, RetriesThatFireAfterStopCreateNothing) {
    platform::LogCapture capture;
    world.desktop().setTrusted(false);
    startBoth();
    monitor->stop();
    EXPECT_FALSE(monitor->hasScrollThread());
    // Trust is granted so that a retry that survived the stop would succeed and leave a visible
    // tap.
    world.desktop().setTrusted(true);
    world.advance(5);
    EXPECT_TRUE(input.eventTaps().empty());
    EXPECT_EQ(capture.lines().size(), 2u) << "the retries lapsed with the stop";

    // Started again, each tap exists once, also after the old retry times have passed.
    startBoth();
    world.advance(5);
    EXPECT_EQ(taps(), (std::vector<std::string>{"scroll", "listen"}));
}

TEST_F(EventTapMonitorTest, StopBeforeTheScrollThreadSetsUpItsTapStopsIt) {
    // The start only queues the thread's setup. The setup must notice the later stop when it runs,
    // or it would add a tap nobody asked for.
    monitor->startScrollTap();
    monitor->stop();  // the thread has not run yet
    world.runUntilIdle();
    EXPECT_TRUE(input.eventTaps().empty());
    EXPECT_FALSE(monitor->hasScrollTap());

    // Start, stop and start again before either thread runs: one tap, from the last start.
    monitor->startScrollTap();
    monitor->stop();
    monitor->startScrollTap();
    monitor->startScrollTap();
    // The first start's setup may not take the newer start as its own go-ahead, and the repeated
    // start adds nothing. Either slip would show as a second "scroll".
    world.runUntilIdle();
    EXPECT_EQ(taps(), std::vector<std::string>{"scroll"});

    // A stop after the tap is set up takes it out; callbacks and interception stay.
    monitor->onModifierScroll = [](const ScrollSample&) {};
    monitor->setInterceptScroll(true);
    monitor->setScrollFrames({Rect(0, 0, 10, 10)});
    monitor->stop();
    // The world has not run since stop(), so the tap must be gone by the time that call returns.
    EXPECT_TRUE(input.eventTaps().empty());
    EXPECT_TRUE(monitor->onModifierScroll);
    EXPECT_TRUE(monitor->interceptScroll());
    EXPECT_EQ(monitor->scrollFrames(), std::vector<Rect>{Rect(0, 0, 10, 10)});
}

TEST_F(EventTapMonitorTest, ListenTapHandsPointerAndGestureEventsOnUnchanged) {
    // One record for three callbacks. Drags carry no window, so theirs is entered as 0.
    struct Call {
        std::string what;
        Point at;
        std::uint32_t window = 0;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::vector<TouchSummary> gestures;
    // Combined with && on each button call, so a single call off the main queue leaves it false
    // for good.
    bool onMain = true;
    monitor->onMouseButton = [&](bool down, Point at, std::uint32_t window) {
        onMain = onMain && platform::isMainQueue();
        calls.push_back({down ? "down" : "up", at, window});
    };
    monitor->onMouseMoved = [&](Point at, std::uint32_t window) { calls.push_back({"moved", at, window}); };
    monitor->onMouseDragged = [&](Point at) { calls.push_back({"dragged", at, 0}); };
    monitor->onGesture = [&](const platform::AppEvent& e) { gestures.push_back(SwipeTracker::touchSummary(e)); };
    startBoth();

    input.movePointer({100, 200}, 42u);
    input.mouseDown(42u);
    // The button is still down, so this movement arrives as a drag.
    input.movePointer({110, 200});
    // The release names window 7 although the press was on 42: each event's own window is
    // reported, not the one remembered from the press.
    input.mouseUp(7u);
    input.touches(platform::sim::InputDevices::fingers(4, {0.5, 0.25}));
    input.unreadableGesture();  // dropped
    // Neither number fits an unsigned 32-bit window number, and both must be reported as 0. Plain
    // truncation would turn -1 into 4294967295, while 2^32 would become 0 anyway.
    for (const std::int64_t number : {std::int64_t{-1}, std::int64_t{1} << 32}) {
        platform::Event moved(EventType::mouseMoved);
        moved.setLocation({1, 2});
        moved.setIntegerValueField(platform::EventField::windowThatCanHandleEvent, number);
        input.post(moved);
    }
    world.runUntilIdle();

    EXPECT_EQ(calls, (std::vector<Call>{{"moved", {100, 200}, 42},
                                        {"down", {100, 200}, 42},
                                        {"dragged", {110, 200}, 0},
                                        {"up", {110, 200}, 7},
                                        {"moved", {1, 2}, 0},
                                        {"moved", {1, 2}, 0}}));
    EXPECT_TRUE(onMain);
    // Two gestures were sent, and the unreadable one never reaches the callback.
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_EQ(gestures[0].count, 4);
    for (const auto& d : input.deliveries()) EXPECT_NE(d.to, To::tap) << "the listen tap never swallows";

    // Unset callbacks: events pass as before.
    monitor->onMouseButton = nullptr;
    monitor->onGesture = nullptr;
    input.click({5, 5});
    input.touches({});
    world.runUntilIdle();
    const auto deliveries = input.deliveries();
    ASSERT_GE(deliveries.size(), 2u);
    // The gesture is the last delivery, so the one before it is the end of the click.
    EXPECT_EQ(deliveries[deliveries.size() - 2].to, To::application);
    EXPECT_EQ(deliveries.back().to, To::nobody) << "no application takes a trackpad gesture";
}

TEST_F(EventTapMonitorTest, ControlOptionScrollsOverTheStripAreSwallowed) {
    std::vector<ScrollSample> samples;
    bool onMain = true;
    monitor->onModifierScroll = [&](const ScrollSample& s) {
        onMain = onMain && platform::isMainQueue();
        samples.push_back(s);
    };
    startBoth();
    monitor->setScrollFrames({Rect(0, 0, 1000, 800), Rect(1000, 0, 800, 600)});
    // The dock lies inside the first scroll area, so {300, 750} is in both lists and the exclusion
    // has to win.
    monitor->setExcludedScrollFrames({Rect(100, 700, 400, 100)});  // the dock

    const Point inside{300, 300};
    const Point onSecond{1200, 300};
    const Point inDock{300, 750};
    // The second area ends at y = 600, so this point is below it. The first area reaches down to
    // 800 but ends at x = 1000.
    const Point outside{1200, 700};
    struct Case {
        const char* what;
        Point at;
        std::uint64_t flags;
        bool intercept;
        bool swallowed;
    };
    // Control and Option must both be held and Command must not, while Shift and Caps Lock make no
    // difference. Comparing the flags for equality would therefore refuse too much, and testing
    // only the two bits would accept too much.
    const Case cases[] = {
        {"Control-Option over the strip", inside, kCtrlOptFlags, true, true},
        {"over the second area", onSecond, kCtrlOptFlags, true, true},
        {"with Shift too", inside, kCtrlOptFlags | ModifierFlag::shift, true, true},
        {"with Caps Lock too", inside, kCtrlOptFlags | ModifierFlag::capsLock, true, true},
        {"with Command too", inside, kCtrlOptFlags | ModifierFlag::command, true, false},
        {"Control only", inside, ModifierFlag::control, true, false},
        {"Option only", inside, ModifierFlag::option, true, false},
        {"no modifiers", inside, 0, true, false},
        {"over the dock", inDock, kCtrlOptFlags, true, false},
        {"outside every area", outside, kCtrlOptFlags, true, false},
        {"interception off", inside, kCtrlOptFlags, false, false},
    };
    for (const Case& c : cases) {
        samples.clear();
        // Moving the pointer posts an event of its own. The scroll comes after it, so the last
        // delivery is the one to check.
        input.clearDeliveries();
        monitor->setInterceptScroll(c.intercept);
        input.movePointer(c.at);
        input.scroll({.deltaX = 3.5, .deltaY = -2, .continuous = true, .phase = platform::ScrollPhase::changed,
                      .momentumPhase = platform::MomentumPhase::none, .flags = c.flags});
        world.runUntilIdle();
        const auto deliveries = input.deliveries();
        ASSERT_FALSE(deliveries.empty()) << c.what;
        const auto& scroll = deliveries.back();
        ASSERT_EQ(scroll.event.type(), EventType::scrollWheel) << c.what;
        EXPECT_EQ(scroll.to, c.swallowed ? To::tap : To::application) << c.what;
        if (c.swallowed) {
            // The sample repeats the event's place, both deltas, the continuous flag and both
            // phases.
            EXPECT_EQ(samples, (std::vector<ScrollSample>{{c.at, 3.5, -2, true, platform::ScrollPhase::changed,
                                                           platform::MomentumPhase::none}}))
                << c.what;
        } else {
            EXPECT_TRUE(samples.empty()) << c.what;
            // A scroll that is let through reaches the application with its horizontal delta
            // unaltered.
            EXPECT_EQ(scroll.event.doubleValueField(platform::EventField::scrollPointDeltaAxis2), 3.5) << c.what;
        }
    }
    EXPECT_TRUE(onMain);

    // A wheel's momentum-free notched scroll keeps its fields too.
    samples.clear();
    // The last case above left interception off.
    monitor->setInterceptScroll(true);
    input.movePointer(inside);
    input.scroll({.deltaY = 10, .continuous = false, .phase = platform::ScrollPhase::none,
                  .momentumPhase = platform::MomentumPhase::carryOn, .flags = kCtrlOptFlags});
    world.runUntilIdle();
    EXPECT_EQ(samples, (std::vector<ScrollSample>{{inside, 0, 10, false, 0, platform::MomentumPhase::carryOn}}));

    // Without a callback the event is still swallowed and nothing else happens.
    monitor->onModifierScroll = nullptr;
    input.scroll({.deltaY = 1, .flags = kCtrlOptFlags});
    world.runUntilIdle();
    EXPECT_EQ(input.deliveries().back().to, To::tap);
}

TEST_F(EventTapMonitorTest, TapsSwitchedOffByTheSystemSwitchThemselvesOn) {
    int samples = 0;
    monitor->onModifierScroll = [&](const ScrollSample&) { ++samples; };
    monitor->setInterceptScroll(true);
    monitor->setScrollFrames({Rect(0, 0, 500, 500)});
    startBoth();
    for (const EventType reason : {EventType::tapDisabledByTimeout, EventType::tapDisabledByUserInput}) {
        input.disableEventTaps(reason);
        // The world has not run yet, so the monitor has not handled the notice and both taps are
        // still off.
        for (const auto& t : input.eventTaps()) EXPECT_FALSE(t.enabled);
        world.runUntilIdle();
        EXPECT_EQ(taps(), (std::vector<std::string>{"scroll", "listen"})) << static_cast<std::uint32_t>(reason);
    }
    input.movePointer({10, 10});
    input.scroll({.deltaY = 1, .flags = kCtrlOptFlags});
    world.runUntilIdle();
    // One scroll after both rounds gives exactly one sample: the tap works again and has not been
    // doubled.
    EXPECT_EQ(samples, 1);

    // Called directly: a notice is passed on and never swallowed, and so is any other type.
    EXPECT_FALSE(monitor->handleScrollEvent(EventType::tapDisabledByTimeout, platform::Event(EventType::null)));
    // False means the event is passed on.
    EXPECT_FALSE(monitor->handleScrollEvent(EventType::keyDown, platform::Event(EventType::keyDown)));
}

TEST_F(EventTapMonitorTest, ReleasingTheMonitorTakesItsTapsAway) {
    platform::LogCapture capture;
    startBoth();
    EXPECT_EQ(taps().size(), 2u);
    monitor.reset();
    // The scroll thread needs a turn to take its tap down after the release.
    world.runUntilIdle();
    EXPECT_TRUE(input.eventTaps().empty());

    // A retry pending for a released monitor does nothing.
    world.desktop().setTrusted(false);
    monitor = EventTapMonitor::create();
    startBoth();
    monitor.reset();
    world.desktop().setTrusted(true);
    // Five seconds pass the retry times at 2 s and 4 s. With trust granted, a live retry would
    // create a tap.
    world.advance(5);
    EXPECT_TRUE(input.eventTaps().empty());
    // The first start was trusted and logged nothing, so both lines come from the refused second
    // start.
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(WindowUnderPointerTest, EventWindowOrFirstFrameThatHoldsThePoint) {
    // The first two frames overlap between 50 and 100 on both axes, so at {60, 60} the list order
    // decides.
    const std::vector<std::pair<std::uint32_t, Rect>> windows{
        {10, Rect(0, 0, 100, 100)},
        {20, Rect(50, 50, 100, 100)},
        {30, Rect(500, 500, 10, 10)},
    };
    struct Case {
        const char* what;
        std::uint32_t eventWindow;
        Point at;
        std::optional<PointerWindow> expected;
    };
    // Event window 0 means the event names none, and the frames are searched; the flag in the
    // result is true only for a named window. A frame includes its min edges but not its max
    // edges: from 500 with width 10, x = 500 is inside and 510 outside. A named window missing
    // from the list gives no result, even where a listed frame holds the point, as with 99 at {60,
    // 60}.
    const Case cases[] = {
        {"overlapping frames: the first listed", 0, {60, 60}, PointerWindow{10, false}},
        {"only the second holds it", 0, {120, 120}, PointerWindow{20, false}},
        {"a max edge is outside", 0, {510, 505}, std::nullopt},
        {"a min edge is inside", 0, {500, 500}, PointerWindow{30, false}},
        {"no frame holds it", 0, {300, 300}, std::nullopt},
        {"the named window, wherever the point is", 30, {60, 60}, PointerWindow{30, true}},
        {"a named window that is not listed", 99, {60, 60}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(windowUnderPointer(c.eventWindow, windows, c.at), c.expected) << c.what;
    EXPECT_EQ(windowUnderPointer(0, {}, {1, 1}), std::nullopt);
}
