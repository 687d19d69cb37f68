#pragma once
// The tab bar over one tabbed column: where it sits and which tabs it shows.

#include <cstdint>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "strip/Column.hpp"
#include "window_manager/OverlayRecords.hpp"

namespace sliverine {

struct ColumnTabBar {
    /// The column the bar belongs to; its panel stays with the column while the column moves.
    ColumnRef column;
    /// Global top-left-origin coordinates.
    platform::Rect frame;
    /// The shown tab's window; the bar is ordered directly above it.
    std::uint32_t selected = 0;
    /// One label per window of the column, in column order.
    std::vector<WindowLabel> windows;

    friend bool operator==(const ColumnTabBar&, const ColumnTabBar&) = default;
};

}  // namespace sliverine
