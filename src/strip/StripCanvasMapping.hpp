#pragma once
// Building the canvas of a strip that spans displays, and mapping rectangles between the canvas and
// the screen (the members of `StripCanvas` are implemented beside these helpers).
//
// Degenerate sizes: a slice or a visible frame whose width or height is zero, negative or not
// finite cannot be scaled by. Such an axis maps unscaled (factor 1), so a mapping never divides by
// zero and never puts an infinity or a NaN into a frame that was finite. A canvas without displays
// maps every rectangle to itself, on no display.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "strip/DisplayInfo.hpp"
#include "strip/StripCanvas.hpp"

namespace sliverine {

/// The canvas of a group of displays. `reference` gives the slice size (its visible-frame size)
/// when present; otherwise the first display in display order does. The list must not be empty;
/// an empty one gives a canvas without displays.
StripCanvas makeStripCanvas(const std::vector<DisplayInfo>& displays, const std::optional<DisplayInfo>& reference,
                            double seamOverlap);

/// Where a canvas rectangle lands on screen: the index of the member display in `displays`
/// (-1 for a canvas without displays) and the rectangle in screen points.
struct CanvasPlacement {
    std::int64_t displayIndex = -1;
    platform::Rect rect;
};

/// `StripCanvas::screenRect` without copying the display record, for the per-window loops.
CanvasPlacement canvasPlacement(const StripCanvas& canvas, const platform::Rect& rect);

/// True when the mappings are the identity: one display whose visible frame is exactly one slice.
bool canvasIsIdentity(const StripCanvas& canvas);

/// The factors from canvas to screen points on member `index`; 1 for a degenerate axis.
platform::Size canvasScale(const StripCanvas& canvas, std::int64_t index);

}  // namespace sliverine
