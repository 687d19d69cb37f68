#pragma once
// Where a window that scrolled out of view waits, how a parked window is recognised, and which
// display a rectangle belongs to. Windows are never minimized for scrolling: they are parked just
// beside their display with a one-point sliver left on it, where they neither show nor cover
// another display.

#include <optional>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "strip/DisplayInfo.hpp"

namespace sliverine {

/// Where to park `window` beside `display`. `others` are the rectangles the parked window should
/// not cover: the other displays' frames and the bands held by pinned columns. The window keeps
/// its size; only the origin changes.
platform::Rect offscreenParkingFrame(const platform::Rect& window, const platform::Rect& display,
                                     const std::vector<platform::Rect>& others);

/// True when `frame` is out of sight: it shows at most an 8-point sliver of `display` and nothing
/// of any rectangle of `others`.
bool isHiddenFromDisplays(const platform::Rect& frame, const platform::Rect& display,
                          const std::vector<platform::Rect>& others);

/// The display `rect` belongs to: the largest overlap with a display frame, then the display
/// nearest to the rectangle's centre, then the earlier display. None for a null or infinite
/// rectangle or an empty list.
std::optional<DisplayInfo> bestDisplay(const std::vector<DisplayInfo>& displays, const platform::Rect& rect);
/// The same display, in place in `displays` (null for none).
const DisplayInfo* bestDisplayIn(const std::vector<DisplayInfo>& displays, const platform::Rect& rect);

}  // namespace sliverine
