/*
 * Builds the hashed index and the rows from the map on first use and reuses them until a change
 * resets their flags.
 */
#include "strip/RememberedHeights.hpp"

namespace sliverine {

namespace {

/// Below this many heights the map is searched itself.
constexpr std::size_t kIndexMinimum = 64;

}  // namespace

// The pointer leads into the map or the index, so it holds only until the next change.
const double* RememberedHeights::lookup(WindowID window) const {
    if (map_.size() < kIndexMinimum) {
        const auto it = map_.find(window);
        return it == map_.end() ? nullptr : &it->second;
    }
    if (!indexed_) {
        for (const auto& [w, height] : map_) index_[w] = height;
        indexed_ = true;
    }
    const auto it = index_.find(window);
    return it == index_.end() ? nullptr : &it->second;
}

const HeightRows& RememberedHeights::rows() const {
    if (!rowsMade_) {
        rows_.reserve(map_.size());
        // The map iterates in ascending window order, which `pushBack` relies on.
        for (const auto& [w, height] : map_) rows_.pushBack(w, height);
        rowsMade_ = true;
    }
    return rows_;
}

}  // namespace sliverine
