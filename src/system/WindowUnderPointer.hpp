#pragma once
// Picks the window under the pointer for a mouse event: the window the event names, or else the
// first listed window whose frame holds the point.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/geometry/Geometry.hpp"

namespace sliverine {

struct PointerWindow {
    std::uint32_t window = 0;
    /// The event named the window (true), or its frame was found to hold the point (false).
    bool exact = false;

    friend bool operator==(const PointerWindow&, const PointerWindow&) = default;
};

/// With a non-zero `eventWindow`: that window when `windows` lists it (the frames are not
/// consulted), else none. With 0: the first pair in list order whose frame contains `point`,
/// else none.
std::optional<PointerWindow> windowUnderPointer(std::uint32_t eventWindow,
                                                const std::vector<std::pair<std::uint32_t, platform::Rect>>& windows,
                                                platform::Point point);

}  // namespace sliverine
