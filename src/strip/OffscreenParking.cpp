#include "strip/OffscreenParking.hpp"

#include <algorithm>
#include <cmath>

#include "strip/RectOverlap.hpp"

namespace sliverine {

using platform::Rect;

namespace {

/// Area that `a` and `b` share; touching rectangles share nothing.
double overlapArea(const Rect& a, const Rect& b) {
    const overlap::Extent e = overlap::of(a, b);
    return e.width * e.height;
}

}  // namespace

Rect offscreenParkingFrame(const Rect& window, const Rect& display, const std::vector<Rect>& others) {
    using overlap::maxX;
    using overlap::maxY;
    using overlap::minX;
    using overlap::minY;
    const double width = std::abs(window.size.width);
    const double height = std::abs(window.size.height);
    const double displayMinX = minX(display);
    const double displayMaxX = maxX(display);
    const double displayMinY = minY(display);
    const double displayMaxY = maxY(display);
    // One point of the window stays on the display, on the side it is nearer to.
    const double leftX = displayMinX - width + 1;
    const double rightX = displayMaxX - 1;
    const double displayMidX = displayMinX + std::abs(display.size.width) / 2;
    const bool leftFirst = minX(window) + width / 2 < displayMidX;
    const double x1 = leftFirst ? leftX : rightX;
    const double x2 = leftFirst ? rightX : leftX;

    platform::Point candidates[6] = {
        {x1, minY(window)},
        {x2, minY(window)},
        {x1, displayMaxY - 1},
        {x2, displayMaxY - 1},
    };
    int count = 4;
    const bool displayCovered = std::any_of(others.begin(), others.end(),
                                            [&](const Rect& o) { return overlap::meets(display, o); });
    if (displayCovered) {
        // Another display overlaps this one (mirroring or an odd arrangement): try straight
        // below and above as well.
        const double x = displayMidX - width / 2;
        candidates[count++] = {x, displayMaxY - 1};
        candidates[count++] = {x, displayMinY - height + 1};
    }

    platform::Point best = candidates[0];
    if (!others.empty()) {
        double bestScore = 0;
        for (int c = 0; c < count; ++c) {
            const Rect trial(candidates[c], {width, height});
            double score = 0;
            for (const Rect& o : others) score += overlapArea(trial, o);
            if (c == 0 || score < bestScore) {
                best = candidates[c];
                bestScore = score;
            }
            // Nothing beats a spot that covers nothing.
            if (bestScore <= 0) break;
        }
    }
    return Rect(best, {width, height});
}

bool isHiddenFromDisplays(const Rect& frame, const Rect& display, const std::vector<Rect>& others) {
    const overlap::Extent shown = overlap::of(frame, display);
    if (shown.width > 8 && shown.height > 8) return false;
    return !overlap::meetsAny(others, frame);
}

std::optional<DisplayInfo> bestDisplay(const std::vector<DisplayInfo>& displays, const Rect& rect) {
    // A rectangle with a coordinate that is not a number or infinite belongs to no display.
    if (rect.isNull() || rect.isInfinite() || !rect.isFinite() || displays.empty()) return std::nullopt;
    const DisplayInfo* best = nullptr;
    double bestOverlap = 0;
    double bestDistance = 0;
    for (const DisplayInfo& d : displays) {
        const Rect& f = d.frame;
        const double overlap = overlapArea(rect, f);
        const double dx = std::max({0.0, f.minX() - rect.midX(), rect.midX() - f.maxX()});
        const double dy = std::max({0.0, f.minY() - rect.midY(), rect.midY() - f.maxY()});
        const double distance = dx * dx + dy * dy;
        if (best == nullptr || overlap > bestOverlap || (overlap == bestOverlap && distance < bestDistance)) {
            best = &d;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return *best;
}

}  // namespace sliverine
