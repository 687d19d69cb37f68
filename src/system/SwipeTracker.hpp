#pragma once
// Recognizes horizontal trackpad swipes of the chosen finger count from the gesture events that
// the listen tap delivers, and turns the fingers' motion into strip scroll deltas. Vertical
// starts, other finger counts and hesitant starts are left to the system's own gestures.
// Main thread only.

#include <cstdint>
#include <functional>

#include "platform/geometry/Geometry.hpp"
#include "platform/input/AppEvent.hpp"

namespace sliverine {

/// The fingers of one gesture event that take part in it, and where they are on average.
struct TouchSummary {
    std::int64_t count = 0;
    /// Mean trackpad-normalized position (0 to 1 on each axis); (0, 0) without fingers.
    platform::Point centroid;

    friend bool operator==(const TouchSummary&, const TouchSummary&) = default;
};

class SwipeTracker {
public:
    enum class Phase {
        /// No fingers of interest are down.
        idle,
        /// The right number of fingers is down; the direction is not decided yet.
        pending,
        /// A horizontal swipe is in progress.
        tracking,
        /// This touch sequence is not a swipe; ignored until every finger lifts.
        blocked,
    };

    SwipeTracker() = default;
    SwipeTracker(const SwipeTracker&) = delete;
    SwipeTracker& operator=(const SwipeTracker&) = delete;

    /// The touches that count: trackpad touches that are not resting and still touch (began,
    /// moved or stationary), with their mean normalized position.
    static TouchSummary touchSummary(const platform::AppEvent& event);

    /// Advances the recognizer with one gesture event's summary at media-clock `time`.
    void update(std::int64_t count, platform::Point centroid, double time);

    /// The finger count that makes a swipe (3 or 4, from the settings).
    std::int64_t fingers = 4;
    std::function<void()> onBegin;
    /// Horizontal motion of the fingers since the last report, in normalized units, positive to
    /// the right; never exactly 0.
    std::function<void(double)> onMove;
    std::function<void()> onEnd;
    Phase phase = Phase::idle;
    /// Where the fingers were when the right count came down.
    platform::Point start;
    /// Where they were at the last report.
    platform::Point last;
    /// Media-clock time of the last update; the owner ends a swipe whose events stopped.
    double lastEventTime = 0;
    /// Horizontal travel that recognizes a swipe.
    const double lockDistance = 0.012;
    /// Vertical travel that rejects a swipe that has not started yet.
    const double verticalBlockDistance = 0.03;

private:
    void report(platform::Point centroid);
};

}  // namespace sliverine
