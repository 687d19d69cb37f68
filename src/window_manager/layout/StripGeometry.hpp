#pragma once
// The geometry of one display state's current strip: its projection onto the displays (pinned
// columns apart), the canvas it is laid out on and the layout metrics. Computed afresh on every
// call and never stored: it is only as true as the strip and the arrangement it was made from.

#include "strip/LayoutMetrics.hpp"
#include "strip/Strip.hpp"
#include "strip/StripCanvas.hpp"
#include "strip/StripProjection.hpp"

namespace sliverine {

struct StripGeometry {
    StripProjection projection;
    StripCanvas canvas;
    LayoutMetrics metrics;
};

/// Moves the column of `moving` just before (or, with `after`, just after) the column of `anchor`;
/// the focus follows the moved column. False when either window has no column, both share one, or
/// the column already stands there.
bool moveColumnBesideWindow(Strip& strip, WindowID moving, WindowID anchor, bool after);

}  // namespace sliverine
