#pragma once
// Focus-follows-mouse state: the window the pointer would focus, and the last pointer move the
// system made itself, whose move events are not the person's.

#include <cstdint>
#include <optional>

#include "platform/geometry/Geometry.hpp"

namespace sliverine {

struct HoverFocus {
    struct Warp {
        platform::Point point;
        /// Media-clock seconds.
        double time = 0;

        friend bool operator==(const Warp&, const Warp&) = default;
    };

    std::optional<std::uint32_t> candidate;
    /// The candidate still has to be confirmed against the window list.
    bool candidateIsUnverified = false;
    std::optional<Warp> warp;

    friend bool operator==(const HoverFocus&, const HoverFocus&) = default;
};

}  // namespace sliverine
