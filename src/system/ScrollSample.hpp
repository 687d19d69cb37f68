#pragma once
// One intercepted scroll event, as the scroll tap hands it to the window manager.

#include <cstdint>

#include "platform/geometry/Geometry.hpp"

namespace sliverine {

struct ScrollSample {
    /// Pointer location of the event (global, top-left origin).
    platform::Point location;
    /// Horizontal scroll distance in points.
    double deltaX = 0;
    /// Vertical scroll distance in points.
    double deltaY = 0;
    /// The device scrolls continuously (a trackpad rather than a notched wheel).
    bool isContinuous = false;
    std::int64_t phase = 0;
    std::int64_t momentumPhase = 0;

    friend bool operator==(const ScrollSample&, const ScrollSample&) = default;
};

}  // namespace sliverine
