/*
 * Keeps a sliding window of samples, pruned on each add against the new sample's time.
 */
#include "system/VelocityTracker.hpp"

#include <algorithm>

namespace sliverine {

void VelocityTracker::add(double value, double time) {
    samples.push_back(Sample{time, value});
    std::erase_if(samples, [&](const Sample& s) { return time - s.time > window; });
}

}  // namespace sliverine
