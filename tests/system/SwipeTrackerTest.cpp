/*
 * Feeds finger counts and centroids to the swipe tracker and checks its phase and the callbacks it
 * makes. The expected number of fingers takes it from idle to pending; travel from the landing
 * point then decides between tracking, where horizontal steps are reported, and blocked, where
 * nothing is. Lifting every finger leads back to idle, with an end reported only if a swipe was
 * under way. The last test covers the step before this, reducing the touches of a gesture event to
 * the count and centroid that the tracker takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/AppEvent.hpp"
#include "platform/input/Event.hpp"
#include "system/SwipeTracker.hpp"

using namespace sliverine;
using platform::Point;
using Phase = SwipeTracker::Phase;

namespace {

// `calls` keeps the order of the callbacks and `moves` their distances. Both are needed, since a
// begin and its first move can come from the same event.
struct SwipeTrackerTest : ::testing::Test {
    SwipeTracker tracker;
    std::vector<std::string> calls;
    std::vector<double> moves;
    double time = 0;

    SwipeTrackerTest() {
        tracker.onBegin = [this] { calls.push_back("begin"); };
        tracker.onMove = [this](double delta) {
            calls.push_back("move");
            moves.push_back(delta);
        };
        tracker.onEnd = [this] { calls.push_back("end"); };
    }

    void feed(std::int64_t count, Point centroid) {
        // Each event comes 0.01 after the one before, so a test can compare the tracker's last
        // event time with `time` and know that the latest event was recorded.
        time += 0.01;
        tracker.update(count, centroid, time);
    }
};

// Wraps the touches in a platform event and converts it as an application would receive it.
// `value()` throws if the conversion gives nothing, which fails the test at once.
platform::AppEvent gesture(std::vector<platform::Touch> touches) {
    platform::Event event(platform::EventType::gesture);
    event.setTouches(std::move(touches));
    return platform::AppEvent::fromEvent(event).value();
}

}  // namespace

TEST_F(SwipeTrackerTest, HorizontalTravelStartsASwipeAndReportsEachStep) {
    feed(4, {0.50, 0.40});
    EXPECT_EQ(tracker.phase, Phase::pending);
    EXPECT_TRUE(calls.empty());

    // A travel of 0.013 is past the lock distance of 0.012, so this event both starts the swipe
    // and reports its first step.
    feed(4, {0.513, 0.40});
    EXPECT_EQ(tracker.phase, Phase::tracking);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "move"}));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(moves[0], 0.013, 1e-12) << "the first report covers the travel from where the fingers landed";

    // The centroid is now 0.05 below the landing point. While pending, that would be past the 0.03
    // at which vertical travel blocks.
    feed(4, {0.52, 0.45});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NEAR(moves[1], 0.007, 1e-12) << "vertical motion no longer matters once tracking";

    feed(4, {0.52, 0.50});
    EXPECT_EQ(moves.size(), 2u) << "no horizontal change, no report";
    // Steps are signed and measured from the previous centroid, not from the start: 0.50 - 0.52 =
    // -0.02.
    feed(4, {0.50, 0.50});
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_NEAR(moves[2], -0.02, 1e-12);
    EXPECT_DOUBLE_EQ(tracker.lastEventTime, time);

    feed(0, {});
    EXPECT_EQ(tracker.phase, Phase::idle);
    EXPECT_EQ(calls.back(), "end");
}

TEST_F(SwipeTrackerTest, ThresholdsAreStrict) {
    // Kept as a product because the literal 0.026 may round differently in the last bit, which is
    // enough to tip a strict comparison.
    const double dominance = 1.3 * 0.02;  // exactly 1.3 times the vertical travel below
    struct Case {
        const char* what;
        Point to;
        Phase expected;
    };
    // Sideways travel must exceed both 0.012 and 1.3 times the vertical travel; vertical travel
    // blocks above 0.03. The last case meets both rules: 0.035 is past the block distance, but
    // 0.05 is more than 1.3 * 0.035 = 0.0455, so the sideways rule has to be tried first.
    const Case cases[] = {
        {"a travel of exactly the lock distance", {0.012, 0}, Phase::pending},
        {"just over the lock distance", {0.0121, 0}, Phase::tracking},
        {"to the left as well", {-0.0121, 0}, Phase::tracking},
        {"exactly 1.3 times the vertical travel", {dominance, 0.02}, Phase::pending},
        {"0.02 right and 0.02 up", {0.02, -0.02}, Phase::pending},
        {"exactly the vertical block distance", {0, 0.03}, Phase::pending},
        {"beyond the vertical block distance", {0, 0.0301}, Phase::blocked},
        {"vertical but also far enough sideways", {0.05, 0.035}, Phase::tracking},
    };
    for (const Case& c : cases) {
        // A new tracker for each case keeps phases from leaking into the next. Landing at the
        // origin makes `to` the travel itself, and the callbacks are left unset, which the tracker
        // has to tolerate even when a swipe starts.
        SwipeTracker t;
        t.update(4, {0, 0}, 1);
        t.update(4, c.to, 2);
        EXPECT_EQ(t.phase, c.expected) << c.what;
    }
}

TEST_F(SwipeTrackerTest, HesitantStartKeepsItsLandingPointUntilBlocked) {
    feed(4, {0.5, 0.5});
    feed(4, {0.52, 0.48});  // 0.02 right, 0.02 up: not yet decided
    EXPECT_EQ(tracker.phase, Phase::pending);
    EXPECT_EQ(tracker.start, (Point{0.5, 0.5}));
    // This step alone is only 0.015 up. It blocks because travel is still measured from the
    // landing point, which gives 0.035 in all, against only 0.02 sideways.
    feed(4, {0.52, 0.465});  // 0.035 up from where the fingers landed
    EXPECT_EQ(tracker.phase, Phase::blocked);
    feed(4, {0.9, 0.465});
    EXPECT_EQ(tracker.phase, Phase::blocked) << "a blocked sequence stays blocked while fingers stay down";
    EXPECT_TRUE(calls.empty());
}

TEST_F(SwipeTrackerTest, FingerCountChanges) {
    // Three fingers while four make a swipe: nothing starts, and nothing blocks.
    feed(3, {0.2, 0.5});
    // Moves 0.2 sideways with one finger too few. None of it may count later, so the start point
    // is set only when the fourth finger arrives.
    feed(3, {0.4, 0.5});
    EXPECT_EQ(tracker.phase, Phase::idle);
    // A fourth finger: pending from this moment and this place.
    feed(4, {0.4, 0.5});
    EXPECT_EQ(tracker.phase, Phase::pending);
    EXPECT_EQ(tracker.start, (Point{0.4, 0.5}));
    feed(4, {0.42, 0.5});
    EXPECT_EQ(tracker.phase, Phase::tracking);

    // Lifting one finger ends the swipe and blocks; putting it back does not resume.
    calls.clear();
    // Replaces the fixture's callback to look at the phase from inside it: whoever handles the end
    // still finds the tracker in the swipe that is ending.
    tracker.onEnd = [this] {
        EXPECT_EQ(tracker.phase, Phase::tracking);
        calls.push_back("end");
    };
    feed(3, {0.42, 0.5});
    EXPECT_EQ(calls, std::vector<std::string>{"end"});
    EXPECT_EQ(tracker.phase, Phase::blocked);
    feed(4, {0.42, 0.5});
    // A travel of 0.18 would easily start a swipe from pending, so staying blocked here is due to
    // the earlier lift alone.
    feed(4, {0.60, 0.5});
    EXPECT_EQ(tracker.phase, Phase::blocked);
    EXPECT_EQ(calls, std::vector<std::string>{"end"});

    // Only lifting every finger frees the tracker.
    feed(0, {});
    EXPECT_EQ(tracker.phase, Phase::idle);
    feed(4, {0.6, 0.5});
    feed(4, {0.64, 0.5});
    EXPECT_EQ(tracker.phase, Phase::tracking);

    // The finger count follows the setting.
    SwipeTracker three;
    three.fingers = 3;
    // The count has to match exactly. Four fingers are more than the three asked for and still
    // start nothing.
    three.update(4, {0.5, 0.5}, 1);
    EXPECT_EQ(three.phase, Phase::idle);
    three.update(3, {0.5, 0.5}, 2);
    three.update(3, {0.53, 0.5}, 3);
    EXPECT_EQ(three.phase, Phase::tracking);
}

TEST_F(SwipeTrackerTest, LiftingAllFingersReturnsToIdleFromEveryPhase) {
    struct Case {
        Phase from;
        bool ends;
    };
    for (const Case c : {Case{Phase::idle, false}, Case{Phase::pending, false}, Case{Phase::tracking, true},
                         Case{Phase::blocked, false}}) {
        SwipeTracker t;
        int ends = 0;
        t.onEnd = [&] {
            // The end is reported before the tracker leaves the swipe.
            EXPECT_EQ(t.phase, Phase::tracking);
            ++ends;
        };
        // Sets the phase directly instead of replaying a gesture to reach it, so each starting
        // phase is tested with nothing else having happened before.
        t.phase = c.from;
        t.update(0, {}, 5);
        EXPECT_EQ(t.phase, Phase::idle);
        EXPECT_EQ(ends, c.ends ? 1 : 0) << static_cast<int>(c.from);
        EXPECT_EQ(t.lastEventTime, 5);
    }
}

TEST_F(SwipeTrackerTest, AfterTheOwnerEndsAQuietSwipeTheNextEventStartsAfresh) {
    feed(4, {0.3, 0.5});
    feed(4, {0.35, 0.5});
    ASSERT_EQ(tracker.phase, Phase::tracking);
    // The owner's stale-swipe check.
    tracker.phase = Phase::idle;
    feed(4, {0.37, 0.5});
    EXPECT_EQ(tracker.phase, Phase::pending);
    EXPECT_EQ(tracker.start, (Point{0.37, 0.5}));
}

TEST(SwipeTouchSummary, CountsOnlyTouchingTrackpadFingers) {
    using platform::Touch;
    using platform::TouchPhase;
    using platform::TouchType;
    // Three touches count, with averages (0.2 + 0.4 + 0.6) / 3 and (0.4 + 0.6 + 0.2) / 3, both
    // 0.4. The four others sit at 0.9, so letting in even one would shift the centroid as well as
    // the count.
    const auto summary = SwipeTracker::touchSummary(gesture({
        {1, TouchPhase::began, TouchType::indirect, false, {0.2, 0.4}},
        {2, TouchPhase::moved, TouchType::indirect, false, {0.4, 0.6}},
        {3, TouchPhase::stationary, TouchType::indirect, false, {0.6, 0.2}},
        {4, TouchPhase::moved, TouchType::indirect, true, {0.9, 0.9}},     // resting
        {5, TouchPhase::ended, TouchType::indirect, false, {0.9, 0.9}},    // lifted
        {6, TouchPhase::cancelled, TouchType::indirect, false, {0.9, 0.9}},
        {7, TouchPhase::moved, TouchType::direct, false, {0.9, 0.9}},      // not the trackpad
    }));
    EXPECT_EQ(summary.count, 3);
    EXPECT_NEAR(summary.centroid.x, 0.4, 1e-12);
    EXPECT_NEAR(summary.centroid.y, 0.4, 1e-12);

    // With every finger resting, the count is zero and there is nothing to average. The centroid
    // must then be plain zero and not the result of a division by zero.
    const auto resting = SwipeTracker::touchSummary(gesture({
        {1, TouchPhase::moved, TouchType::indirect, true, {0.2, 0.4}},
        {2, TouchPhase::stationary, TouchType::indirect, true, {0.4, 0.6}},
    }));
    EXPECT_EQ(resting, (TouchSummary{0, {0, 0}}));
    EXPECT_EQ(SwipeTracker::touchSummary(gesture({})), (TouchSummary{0, {0, 0}}));
}
