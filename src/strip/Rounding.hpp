#pragma once
// Rounding to whole points for the per-column and per-window loops of the layout pass.

#include <cmath>

namespace sliverine {

/// Half away from zero, exactly as `std::round`: v plus the largest double below one half,
/// carrying v's sign, truncated toward zero. Unlike `std::round` it compiles inline on every
/// x86-64 target instead of calling into the math library.
inline double roundHalfAway(double v) { return std::trunc(v + std::copysign(0.49999999999999994, v)); }

}  // namespace sliverine
