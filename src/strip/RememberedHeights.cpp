#include "strip/RememberedHeights.hpp"

#include <bit>

namespace sliverine {

namespace {

/// Below this many heights the map is searched itself.
constexpr std::size_t kIndexMinimum = 64;

std::size_t slotOf(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

void RememberedHeights::buildIndex() const {
    const std::size_t capacity = std::bit_ceil(2 * map_.size());
    slots_.assign(capacity, {0, 0.0});
    const std::size_t mask = capacity - 1;
    for (const auto& [window, height] : map_) {
        const std::uint64_t key = static_cast<std::uint64_t>(window) + 1;
        std::size_t i = slotOf(key, mask);
        while (slots_[i].first != 0) i = (i + 1) & mask;
        slots_[i] = {key, height};
    }
    indexed_ = true;
}

const double* RememberedHeights::lookup(WindowID window) const {
    if (map_.size() < kIndexMinimum) {
        const auto it = map_.find(window);
        return it == map_.end() ? nullptr : &it->second;
    }
    if (!indexed_) buildIndex();
    const std::uint64_t key = static_cast<std::uint64_t>(window) + 1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        if (slots_[i].first == key) return &slots_[i].second;
        if (slots_[i].first == 0) return nullptr;
    }
}

}  // namespace sliverine
