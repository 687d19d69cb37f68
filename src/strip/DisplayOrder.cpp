/*
 * Orders displays, picks the targets of display actions and merges a group of displays into one
 * synthetic display and Space. Target selection and the span both sort their input first, so with
 * distinct ids the caller's order does not matter. A sideways target is decided by adjacentDisplay
 * from the frames rather than from list position, while next and previous walk the sorted list as
 * a ring. The functions share no state and leave the caller's lists unchanged.
 */
#include "strip/DisplayOrder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sliverine {

using platform::Rect;

// The comparisons are exact because std::sort needs ties to be transitive; treating nearly equal
// centres as equal would break that.
bool displayOrder(const DisplayInfo& a, const DisplayInfo& b) {
    const double ax = a.frame.midX();
    const double bx = b.frame.midX();
    if (ax != bx) return ax < bx;
    const double ay = a.frame.minY();
    const double by = b.frame.minY();
    if (ay != by) return ay < by;
    return a.id < b.id;
}

std::vector<DisplayInfo> sortedByDisplayOrder(std::vector<DisplayInfo> displays) {
    std::sort(displays.begin(), displays.end(), displayOrder);
    return displays;
}

bool displaysContain(const std::vector<DisplayInfo>& displays, const std::string& id) {
    return std::any_of(displays.begin(), displays.end(), [&](const DisplayInfo& d) { return d.id == id; });
}

std::vector<DisplayInfo> targetDisplays(const std::string& anchorID, const std::vector<DisplayInfo>& displays,
                                        const DisplayTarget& target) {
    const std::vector<DisplayInfo> sorted = sortedByDisplayOrder(displays);
    const auto anchor = std::find_if(sorted.begin(), sorted.end(), [&](const DisplayInfo& d) { return d.id == anchorID; });
    if (anchor == sorted.end()) return {};
    const std::size_t n = sorted.size();
    const std::size_t i = static_cast<std::size_t>(anchor - sorted.begin());

    std::vector<DisplayInfo> result;
    switch (target.kind) {
        case DisplayTarget::Kind::display:
            // The anchor is not a target for itself, so choosing it gives an empty list, as does
            // an id that is not present.
            if (target.displayID == anchorID) return {};
            for (const DisplayInfo& d : sorted) {
                if (d.id == target.displayID) result.push_back(d);
            }
            return result;
        case DisplayTarget::Kind::side:
            if (auto d = adjacentDisplay(*anchor, target.toRight, sorted)) result.push_back(*d);
            return result;
        case DisplayTarget::Kind::next:
            // Steps run from 1 to n - 1, which leaves out the anchor and gives nothing for a lone
            // display. With three displays and the anchor at index 1, the order is 2, then 0.
            for (std::size_t step = 1; step < n; ++step) result.push_back(sorted[(i + step) % n]);
            return result;
        case DisplayTarget::Kind::previous:
            // Adding n first keeps the unsigned subtraction from wrapping: from index 0 of three,
            // step 1 gives (0 + 3 - 1) % 3 = 2.
            for (std::size_t step = 1; step < n; ++step) result.push_back(sorted[(i + n - step) % n]);
            return result;
    }
    return result;
}

std::optional<DisplayInfo> adjacentDisplay(const DisplayInfo& anchor, bool toRight,
                                           const std::vector<DisplayInfo>& displays) {
    const Rect& a = anchor.frame;
    const DisplayInfo* best = nullptr;
    double bestGap = 0;
    double bestOverlap = 0;
    double bestCentreDistance = 0;
    for (const DisplayInfo& d : displays) {
        if (d.id == anchor.id) continue;
        const Rect& c = d.frame;
        // The space between the facing edges. It is negative when the frames overlap horizontally
        // or the display lies on the other side; a frame ending at 1000 beside one starting at
        // 1000 has gap 0 and qualifies.
        const double gap = toRight ? c.minX() - a.maxX() : a.minX() - c.maxX();
        if (!(gap >= 0)) continue;
        const double overlap = std::min(a.maxY(), c.maxY()) - std::max(a.minY(), c.minY());
        // Displays that meet only at a corner share no height and are skipped. The negated form
        // also rejects NaN.
        if (!(overlap > 0)) continue;
        const double centreDistance = std::abs(a.midY() - c.midY());
        bool better = best == nullptr;
        if (!better) {
            if (gap != bestGap) {
                better = gap < bestGap;
            } else if (overlap != bestOverlap) {
                better = overlap > bestOverlap;
            } else if (centreDistance != bestCentreDistance) {
                better = centreDistance < bestCentreDistance;
            } else {
                better = d.id < best->id;
            }
        }
        if (better) {
            best = &d;
            bestGap = gap;
            bestOverlap = overlap;
            bestCentreDistance = centreDistance;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

std::string spanKey(std::vector<std::string> displayIDs) {
    // Sorting by id rather than by position keeps the key the same when displays are rearranged: B
    // and A give "span:A+B" in either order.
    std::sort(displayIDs.begin(), displayIDs.end());
    std::string key = "span:";
    for (std::size_t i = 0; i < displayIDs.size(); ++i) {
        if (i > 0) key += "+";
        key += displayIDs[i];
    }
    return key;
}

DisplayInfo spanDisplay(const std::vector<DisplayInfo>& displays) {
    const std::vector<DisplayInfo> sorted = sortedByDisplayOrder(displays);
    DisplayInfo span;
    if (sorted.empty()) return span;

    std::vector<std::string> ids;
    ids.reserve(sorted.size());
    for (const DisplayInfo& d : sorted) ids.push_back(d.id);
    span.id = spanKey(std::move(ids));

    const auto primary = std::find_if(sorted.begin(), sorted.end(), [](const DisplayInfo& d) { return d.isPrimary; });
    // The span borrows the number of its primary display, or of the first in display order when
    // none is primary.
    span.displayID = primary != sorted.end() ? primary->displayID : sorted.front().displayID;
    span.isPrimary = primary != sorted.end();

    // Both unions start from the null rectangle so that the start adds no area of its own to the
    // span.
    span.frame = Rect::null();
    span.visibleFrame = Rect::null();
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) span.name += " + ";
        span.name += sorted[i].name;
        span.frame = span.frame.unionWith(sorted[i].frame);
        span.visibleFrame = span.visibleFrame.unionWith(sorted[i].visibleFrame);
    }
    return span;
}

SpaceInfo combinedSpaceID(const std::map<std::string, SpaceInfo>& spaces) {
    // The map already walks its display ids in ascending order.
    SpaceInfo result;
    result.id = 0;
    result.isFullscreen = false;
    if (spaces.empty()) return result;

    const std::int64_t first = spaces.begin()->second.id;
    bool allSame = true;
    bool allFullscreen = true;
    for (const auto& [display, space] : spaces) {
        allSame = allSame && space.id == first;
        allFullscreen = allFullscreen && space.isFullscreen;
    }
    // A single display showing an ordinary Space is enough to make the group count as not full
    // screen, whether or not the ids agree.
    result.isFullscreen = allFullscreen;
    if (allSame) {
        result.id = first;
        return result;
    }

    // FNV-1a over whole 64-bit words, in unsigned arithmetic so it wraps.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // The result depends on the order in which ids are mixed, so the map's fixed walk is what
    // makes the same Spaces on the same displays give the same id each time.
    for (const auto& [display, space] : spaces) {
        h ^= static_cast<std::uint64_t>(space.id);
        h *= 0x100000001b3ULL;
    }
    // The mask clears the top two bits and bit 62 is then set, which puts the value between 2^62
    // and 2^63 - 1, so it stays positive as a signed integer.
    h = (h & ((std::uint64_t{1} << 62) - 1)) | (std::uint64_t{1} << 62);
    result.id = static_cast<std::int64_t>(h);
    return result;
}

}  // namespace sliverine
