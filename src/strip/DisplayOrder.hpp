#pragma once
// The order in which displays are walked (left to right), the choice of target displays for the
// display actions, and the synthetic display and Space that stand for a group of displays that
// one strip spans.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "strip/DisplayInfo.hpp"

namespace sliverine {

/// What a display action aims at: a chosen display, the display beside the anchor, or the
/// displays after or before the anchor in display order, cyclically.
struct DisplayTarget {
    enum class Kind { display, side, next, previous };

    Kind kind = Kind::next;
    /// The chosen display's id (`display` only).
    std::string displayID;
    /// The side looked at (`side` only): right when true.
    bool toRight = false;

    static DisplayTarget display(std::string id) { return {Kind::display, std::move(id), false}; }
    static DisplayTarget side(bool toRight) { return {Kind::side, {}, toRight}; }
    static DisplayTarget next() { return {Kind::next, {}, false}; }
    static DisplayTarget previous() { return {Kind::previous, {}, false}; }

    friend bool operator==(const DisplayTarget&, const DisplayTarget&) = default;
};

/// Strict display order: the smaller horizontal centre first, then the upper display, then the
/// smaller id text. Identical ids compare false.
bool displayOrder(const DisplayInfo& a, const DisplayInfo& b);

/// A copy of `displays` sorted by `displayOrder`.
std::vector<DisplayInfo> sortedByDisplayOrder(std::vector<DisplayInfo> displays);

/// Whether some display of the list has this id.
bool displaysContain(const std::vector<DisplayInfo>& displays, const std::string& id);

/// The candidate displays for a display action from the anchor display, best first; empty when
/// the anchor is not in the list.
std::vector<DisplayInfo> targetDisplays(const std::string& anchorID, const std::vector<DisplayInfo>& displays,
                                        const DisplayTarget& target);

/// The display directly beside `anchor` on the requested side (touching counts), overlapping it
/// vertically; the nearest, then the one overlapping most, then the one centred closest, then the
/// smaller id.
std::optional<DisplayInfo> adjacentDisplay(const DisplayInfo& anchor, bool toRight,
                                           const std::vector<DisplayInfo>& displays);

/// The span id of a group of displays: "span:" and the ids sorted ascending, joined with "+".
std::string spanKey(std::vector<std::string> displayIDs);

/// The synthetic display that stands for a group of one or more displays spanned by one strip.
/// The group must not be empty.
DisplayInfo spanDisplay(const std::vector<DisplayInfo>& displays);

/// The Space that stands for the current Spaces of a group of displays, keyed by display id. The
/// shared id when every display shows the same Space; otherwise a hash of the ids that is always
/// at least 2^62, so it cannot meet a real Space id.
SpaceInfo combinedSpaceID(const std::map<std::string, SpaceInfo>& spaces);

}  // namespace sliverine
