#pragma once
// The virtual canvas of a strip that spans displays: its member displays, in display order, as
// equal slices side by side that overlap by a seam. Layout metrics carry one for such a strip.
//
// The record lives here so that the layout metrics can hold it; the mappings between canvas and
// screen are implemented with the spanning-canvas code.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "strip/DisplayInfo.hpp"

namespace sliverine {

struct StripCanvas {
    /// The member displays in display order; at least one.
    std::vector<DisplayInfo> displays;
    /// The size of one slice.
    platform::Size unit;
    /// How far neighbouring slices overlap; 0 for a single display.
    double seamOverlap = 0;
    /// The whole canvas.
    platform::Rect area;

    friend bool operator==(const StripCanvas&, const StripCanvas&) = default;

    /// The distance from one slice's left edge to the next one's.
    double stride() const { return unit.width - seamOverlap; }

    // declared for the spanning-canvas functions
    /// The index of the member whose slice holds most of a canvas rectangle.
    std::int64_t displayIndexContaining(const platform::Rect& r) const;
    /// The display a canvas rectangle falls on and the rectangle on that display.
    std::pair<DisplayInfo, platform::Rect> screenRect(const platform::Rect& r) const;
    /// The canvas rectangle of a screen rectangle.
    platform::Rect canvasRect(const platform::Rect& r) const;
    /// A canvas size in points on the display with this id.
    platform::Size screenSize(const std::string& displayID, const platform::Size& size) const;
};

}  // namespace sliverine
