#pragma once
// Seconds since the system started, counting time asleep. Internal to the runtime.

#include <ctime>

namespace platform::runtime_detail {

/// 0 when the clock cannot be read.
inline double bootClockSeconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace platform::runtime_detail
