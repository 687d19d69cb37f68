#pragma once
// The recent samples of a gesture (scroll offsets over media time), from which the release
// velocity is taken. Main thread only.

#include <vector>

namespace sliverine {

struct VelocityTracker {
    struct Sample {
        /// Seconds on the media clock.
        double time = 0;
        double value = 0;
        friend bool operator==(const Sample&, const Sample&) = default;
    };

    /// Oldest first.
    std::vector<Sample> samples;
    /// How far back samples reach, in seconds; set at creation.
    double window = 0.1;

    VelocityTracker() = default;
    explicit VelocityTracker(double window) : window(window) {}

    friend bool operator==(const VelocityTracker&, const VelocityTracker&) = default;

    /// Appends a sample and drops those more than `window` older than `time` (a sample exactly
    /// `window` old stays).
    void add(double value, double time);
};

}  // namespace sliverine
