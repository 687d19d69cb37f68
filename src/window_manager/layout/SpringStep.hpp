#pragma once
// One step of a scroll or column spring: semi-implicit Euler in sub-steps of at most 1/480 s,
// damping ratio 0.92, snapping onto the target once it is within half a point and slower than
// 10 pt/s.

#include "strip/Spring.hpp"

namespace sliverine {

/// The longest integration sub-step, in seconds.
inline constexpr double kSpringSubStep = 1.0 / 480.0;

/// Whether a spring this far from its target at this speed counts as at rest.
inline bool springSettles(double distance, double velocity) {
    return (distance < 0 ? -distance : distance) < 0.5 && (velocity < 0 ? -velocity : velocity) < 10;
}

/// Advances `spring` by `elapsed` seconds with stiffness `stiffness`; with `animations` off it jumps
/// onto its target. Answers whether it still moves.
bool stepSpring(Spring& spring, double elapsed, double stiffness, bool animations);

}  // namespace sliverine
