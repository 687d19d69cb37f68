/*
 * Condenses an event's touches into a count and centroid, and drives a four-state recognizer with
 * such summaries. The first update with the right count moves idle to pending, and the travel from
 * there decides between tracking and blocked. Callbacks run synchronously inside update. After a
 * swipe ends or is blocked, an update with count 0 must come before another can start.
 */
#include "system/SwipeTracker.hpp"

#include <cmath>

namespace sliverine {

namespace {

// A horizontal travel must exceed the vertical one by this factor to count as a swipe.
constexpr double kHorizontalDominance = 1.3;

bool counts(const platform::Touch& touch) {
    if (touch.type != platform::TouchType::indirect || touch.resting) return false;
    switch (touch.phase) {
        case platform::TouchPhase::began:
        case platform::TouchPhase::moved:
        case platform::TouchPhase::stationary:
            return true;
        case platform::TouchPhase::ended:
        case platform::TouchPhase::cancelled:
            return false;
    }
    return false;
}

}  // namespace

TouchSummary SwipeTracker::touchSummary(const platform::AppEvent& event) {
    TouchSummary summary;
    double x = 0;
    double y = 0;
    for (const platform::Touch& touch : event.allTouches()) {
        if (!counts(touch)) continue;
        ++summary.count;
        x += touch.normalizedPosition.x;
        y += touch.normalizedPosition.y;
    }
    if (summary.count > 0) {
        const double n = static_cast<double>(summary.count);
        summary.centroid = {x / n, y / n};
    }
    return summary;
}

void SwipeTracker::report(platform::Point centroid) {
    const double delta = centroid.x - last.x;
    last = centroid;
    if (delta != 0 && onMove) onMove(delta);
}

void SwipeTracker::update(std::int64_t count, platform::Point centroid, double time) {
    lastEventTime = time;

    if (count != fingers) {
        // The swipe is reported as ended while the tracker still tracks it.
        if (phase == Phase::tracking && onEnd) onEnd();
        // A wrong finger count never leaves idle; lifting every finger always ends in idle.
        if (count == 0) {
            phase = Phase::idle;
        } else if (phase != Phase::idle) {
            // With fingers at 3, the counts 1, 2, 3 of fingers landing one by one still reach
            // pending, but 3, 2, 3 stays blocked.
            phase = Phase::blocked;
        }
        return;
    }

    switch (phase) {
        case Phase::idle:
            phase = Phase::pending;
            start = centroid;
            last = centroid;
            break;
        case Phase::pending: {
            const double dx = centroid.x - start.x;
            const double dy = centroid.y - start.y;
            // A dx of 0.02 with a dy of 0.01 locks, being over 0.012 and 0.013. With a dy of 0.018
            // it would need more than 0.0234, so the touch stays pending.
            if (std::abs(dx) > lockDistance && std::abs(dx) > kHorizontalDominance * std::abs(dy)) {
                phase = Phase::tracking;
                // Measuring from the start makes the first onMove carry the travel that decided
                // the swipe, so none of it is lost.
                last = start;
                if (onBegin) onBegin();
                report(centroid);
            } else if (std::abs(dy) > verticalBlockDistance) {
                phase = Phase::blocked;
            }
            break;
        }
        case Phase::tracking:
            report(centroid);
            break;
        case Phase::blocked:
            break;
    }
}

}  // namespace sliverine
