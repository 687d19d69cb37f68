#include <algorithm>
#include <bit>
#include <cstdint>

#include "strip/Strip.hpp"

namespace sliverine {

namespace {

/// The windows a strip remembers something of, and which of them are in its columns: a table
/// with open addressing over their places, so that a look-up searches nothing.
class NamedWindows {
public:
    explicit NamedWindows(std::vector<WindowID> windows)
        : windows_(std::move(windows)), present_(windows_.size(), false) {
        const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(2 * windows_.size(), 8));
        shift_ = 64 - std::countr_zero(capacity);
        slots_.assign(capacity, 0);
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            std::size_t slot = slotOf(windows_[i]);
            while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = static_cast<std::uint32_t>(i + 1);
        }
    }

    bool empty() const { return windows_.empty(); }
    /// Notes the window as one of the strip's; true once every named window was noted.
    bool notePresent(WindowID window) {
        if (const auto i = indexOf(window); i && !present_[*i]) {
            present_[*i] = true;
            ++found_;
        }
        return found_ == windows_.size();
    }
    bool isPresent(WindowID window) const {
        const auto i = indexOf(window);
        return i && present_[*i];
    }

private:
    std::size_t slotOf(WindowID window) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(window) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::optional<std::size_t> indexOf(WindowID window) const {
        for (std::size_t slot = slotOf(window);; slot = (slot + 1) & (slots_.size() - 1)) {
            if (slots_[slot] == 0) return std::nullopt;
            if (windows_[slots_[slot] - 1] == window) return slots_[slot] - 1;
        }
    }

    std::vector<WindowID> windows_;
    std::vector<bool> present_;
    std::vector<std::uint32_t> slots_;
    int shift_ = 0;
    std::size_t found_ = 0;
};

}  // namespace

SavedStrip Strip::snapshot() const {
    SavedStrip saved;
    snapshot(saved);
    return saved;
}

bool Strip::snapshot(SavedStrip& saved) const {
    // Only what differs is assigned, so that the vectors, maps and texts `saved` holds are kept.
    bool changed = false;
    const auto set = [&changed](auto& field, const auto& value) {
        if (field == value) return;
        field = value;
        changed = true;
    };
    if (saved.columns.size() != columns.size()) {
        saved.columns.resize(columns.size());
        changed = true;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = *columns[i];
        SavedColumn& sc = saved.columns[i];
        const bool tabbed = c.presentation == ColumnPresentation::tabbed;
        set(sc.windows, c.windows);
        set(sc.proportion, c.proportion);
        set(sc.fillsCarouselWidth, c.fillsCarouselWidth ? std::optional<bool>(true) : std::nullopt);
        set(sc.stackHeightRatios, c.stackHeightRatios);
        set(sc.presentation, tabbed ? std::optional(ColumnPresentation::tabbed) : std::nullopt);
        set(sc.selectedWindow, tabbed ? c.activeWindow() : std::nullopt);
        set(sc.appRuleGroup, c.appRuleGroup);
        set(sc.pin, c.pin);
    }
    set(saved.focusedIndex, focusedIndex);

    // Remembered heights and focus are kept only for windows of the strip: the windows they name
    // are looked up in one pass over the columns.
    std::vector<WindowID> remembered;
    remembered.reserve(preferredHeights.size() + lastFocusedWindows.size());
    for (const auto& [w, h] : preferredHeights) remembered.push_back(w);
    const auto heightCount = static_cast<std::ptrdiff_t>(remembered.size());
    for (const auto& [display, w] : lastFocusedWindows) {
        if (!preferredHeights.contains(w) && std::find(remembered.begin() + heightCount, remembered.end(), w) == remembered.end())
            remembered.push_back(w);
    }
    NamedWindows named(std::move(remembered));
    if (!named.empty()) {
        bool all = false;
        for (auto c = columns.begin(); c != columns.end() && !all; ++c) {
            for (const WindowID w : (*c)->windows) {
                if ((all = named.notePresent(w))) break;
            }
        }
    }
    // The heights are merged into those `saved` holds, both in window order.
    if (!saved.preferredHeights) {
        saved.preferredHeights.emplace();
        changed = true;
    }
    auto& heights = *saved.preferredHeights;
    auto out = heights.begin();
    for (const auto& [w, h] : preferredHeights) {
        if (!named.isPresent(w)) continue;
        while (out != heights.end() && out->first < w) {
            out = heights.erase(out);
            changed = true;
        }
        if (out != heights.end() && out->first == w) {
            set(out->second, h);
            ++out;
        } else {
            heights.emplace_hint(out, w, h);
            changed = true;
        }
    }
    if (out != heights.end()) {
        heights.erase(out, heights.end());
        changed = true;
    }

    std::map<std::string, WindowID> lastFocused;
    for (const auto& [display, w] : lastFocusedWindows) {
        if (named.isPresent(w)) lastFocused.emplace_hint(lastFocused.end(), display, w);
    }
    set(saved.lastFocusedWindows, lastFocused.empty() ? std::nullopt : std::optional(std::move(lastFocused)));
    const ColumnRef focused = focusedColumn();
    set(saved.focusedWindow, focused ? focused->activeWindow() : std::nullopt);
    set(saved.scrollPosition, std::optional(scroll.target));
    return changed;
}

}  // namespace sliverine
