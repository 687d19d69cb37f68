/*
 * Mirrors rectangles and points vertically about the first screen's height, which the one-argument
 * overloads read anew on each call.
 */
#include "system/QuartzRect.hpp"

#include "platform/appkit/Screen.hpp"

namespace sliverine {

namespace {

double firstScreenHeight() {
    const auto screen = platform::Screen::primary();
    return screen ? screen->frame.height() : 0.0;
}

}  // namespace

platform::Rect quartzRect(const platform::Rect& rect, double firstScreenHeight) {
    // With a height of 900, a rectangle spanning y 100 to 300 gets origin y 600.
    return {rect.minX(), firstScreenHeight - rect.maxY(), rect.width(), rect.height()};
}

platform::Rect quartzRect(const platform::Rect& rect) { return quartzRect(rect, firstScreenHeight()); }

platform::Point quartzRect(platform::Point point) { return quartzRect(platform::Rect(point, {0, 0})).origin; }

}  // namespace sliverine
