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
    const double width = std::abs(window.size.width);
    const double height = std::abs(window.size.height);
    const overlap::Edges screen = overlap::edgesOf(display);
    // One point of the window stays on the display, on the side it is nearer to.
    const double leftX = screen.minX - width + 1;
    const double rightX = screen.maxX - 1;
    const double displayMidX = screen.minX + std::abs(display.size.width) / 2;
    const double windowY = overlap::minY(window);
    const bool leftFirst = overlap::minX(window) + width / 2 < displayMidX;
    const double x1 = leftFirst ? leftX : rightX;
    const double x2 = leftFirst ? rightX : leftX;

    platform::Point candidates[6] = {
        {x1, windowY},
        {x2, windowY},
        {x1, screen.maxY - 1},
        {x2, screen.maxY - 1},
    };
    int count = 4;
    if (others.empty()) return Rect(candidates[0], {width, height});

    platform::Point best = candidates[0];
    double bestScore = 0;
    for (int c = 0; c < count; ++c) {
        const overlap::Edges trial = overlap::edgesOf(Rect(candidates[c], {width, height}));
        // The sum only grows, so a spot stops being added up once it covers as much as the best.
        double score = 0;
        for (const Rect& o : others) {
            const overlap::Extent e = overlap::of(trial, overlap::edgesOf(o));
            score += e.width * e.height;
            if (c > 0 && !(score < bestScore)) break;
        }
        if (c == 0 || score < bestScore) {
            best = candidates[c];
            bestScore = score;
        }
        // Nothing beats a spot that covers nothing.
        if (bestScore <= 0) break;
        if (c == 3) {
            // Every spot beside the display covers something: another display overlaps this one
            // (mirroring or an odd arrangement), or displays stand on both sides and the spots
            // below reach under them. Try straight below and above as well, so that a window
            // parked between two displays is not left touching one, where it would never count
            // as hidden.
            const double x = displayMidX - width / 2;
            candidates[count++] = {x, screen.maxY - 1};
            candidates[count++] = {x, screen.minY - height + 1};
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
    const DisplayInfo* best = bestDisplayIn(displays, rect);
    return best ? std::optional<DisplayInfo>(*best) : std::nullopt;
}

const DisplayInfo* bestDisplayIn(const std::vector<DisplayInfo>& displays, const Rect& rect) {
    // A rectangle with a coordinate that is not a number or infinite belongs to no display.
    if (rect.isNull() || rect.isInfinite() || !rect.isFinite() || displays.empty()) return nullptr;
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
    return best;
}

}  // namespace sliverine
