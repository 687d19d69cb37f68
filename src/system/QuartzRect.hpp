#pragma once
// Screens and pointer locations come with a bottom-left origin; the window server and the
// Accessibility interface use a top-left origin at the menu-bar screen. The conversion mirrors
// about the height of the first screen and is its own inverse.

#include "platform/geometry/Geometry.hpp"

namespace sliverine {

/// The rectangle in the other space: (minX, H − maxY, width, height) of the standardized
/// rectangle, H the height of the first screen (0 without screens). Main queue.
platform::Rect quartzRect(const platform::Rect& rect);
/// The same with the first screen's height given (for callers that read the screens once).
platform::Rect quartzRect(const platform::Rect& rect, double firstScreenHeight);
/// A point, converted as a zero-size rectangle.
platform::Point quartzRect(platform::Point point);

}  // namespace sliverine
