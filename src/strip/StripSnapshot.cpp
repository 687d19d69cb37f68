#include "strip/Strip.hpp"
#include "strip/WindowTable.hpp"

namespace sliverine {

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
    // Remembered heights and focus are kept only for windows of the strip: the windows are noted
    // on the way through the columns.
    WindowSet present;
    present.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = *columns[i];
        SavedColumn& sc = saved.columns[i];
        const bool tabbed = c.presentation == ColumnPresentation::tabbed;
        for (const WindowID w : c.windows) present.insert(w);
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

    // The heights are compared with those `saved` holds row by row, both in window order; from
    // the first that differs on, the rows are written anew.
    if (!saved.preferredHeights) {
        saved.preferredHeights.emplace();
        changed = true;
    }
    HeightRows& heights = *saved.preferredHeights;
    std::size_t kept = 0;
    bool rewriting = false;
    for (const auto& [w, h] : preferredHeights.rows()) {
        if (!present.contains(w)) continue;
        if (!rewriting) {
            if (kept < heights.size() && heights.rows()[kept] == HeightRows::value_type(w, h)) {
                ++kept;
                continue;
            }
            heights.truncate(kept);
            rewriting = true;
            changed = true;
        }
        heights.pushBack(w, h);
    }
    if (!rewriting && kept < heights.size()) {
        heights.truncate(kept);
        changed = true;
    }

    std::map<std::string, WindowID> lastFocused;
    for (const auto& [display, w] : lastFocusedWindows) {
        if (present.contains(w)) lastFocused.emplace_hint(lastFocused.end(), display, w);
    }
    set(saved.lastFocusedWindows, lastFocused.empty() ? std::nullopt : std::optional(std::move(lastFocused)));
    const ColumnRef focused = focusedColumn();
    set(saved.focusedWindow, focused ? focused->activeWindow() : std::nullopt);
    set(saved.scrollPosition, std::optional(scroll.target));
    return changed;
}

}  // namespace sliverine
