#pragma once
// One display as the strip model sees it, or the synthetic display that stands for a strip
// spanning several displays, and the current Space of a display.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/geometry/Geometry.hpp"

namespace sliverine {

struct DisplayInfo {
    /// The display's UUID text, stable across reconnections; a span id for a spanning strip.
    std::string id;
    /// The system's display number.
    std::uint32_t displayID = 0;
    /// The display's localized name.
    std::string name;
    /// The whole display, top-left-origin global space.
    platform::Rect frame;
    /// The part not covered by the menu bar and the Dock.
    platform::Rect visibleFrame;
    bool isPrimary = false;

    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;

    /// "1512 × 982": the whole-point parts of the frame's width and height.
    std::string sizeText() const;
    /// Name, "Main display" for the primary display, and the size text, joined with ", ".
    std::string fullLabel() const;
    /// "Main display · 1512 × 982" for the primary display, else the size text alone.
    std::string shortLabel() const;
    /// How well a rectangle fits this display: (overlap area with the frame, minus the squared
    /// distance of the rectangle's centre from the frame). Greater is better, overlap first.
    std::pair<double, double> fitScore(const platform::Rect& r) const;
};

/// The current Space of a display; id 0 when none was found.
struct SpaceInfo {
    std::int64_t id = 0;
    bool isFullscreen = false;

    friend bool operator==(const SpaceInfo&, const SpaceInfo&) = default;
};

}  // namespace sliverine
