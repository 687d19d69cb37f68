#include <unordered_set>

#include "strip/Strip.hpp"

namespace sliverine {

SavedStrip Strip::snapshot() const {
    std::unordered_set<WindowID> present;
    for (const auto& c : columns) present.insert(c->windows.begin(), c->windows.end());

    SavedStrip saved;
    saved.columns.reserve(columns.size());
    for (const auto& c : columns) {
        SavedColumn sc;
        sc.windows = c->windows;
        sc.proportion = c->proportion;
        if (c->fillsCarouselWidth) sc.fillsCarouselWidth = true;
        sc.stackHeightRatios = c->stackHeightRatios;
        if (c->presentation == ColumnPresentation::tabbed) {
            sc.presentation = ColumnPresentation::tabbed;
            sc.selectedWindow = c->activeWindow();
        }
        sc.appRuleGroup = c->appRuleGroup;
        sc.pin = c->pin;
        saved.columns.push_back(std::move(sc));
    }
    saved.focusedIndex = focusedIndex;

    saved.preferredHeights.emplace();
    for (const auto& [w, h] : preferredHeights) {
        if (present.count(w)) (*saved.preferredHeights)[w] = h;
    }
    std::map<std::string, WindowID> lastFocused;
    for (const auto& [display, w] : lastFocusedWindows) {
        if (present.count(w)) lastFocused[display] = w;
    }
    if (!lastFocused.empty()) saved.lastFocusedWindows = std::move(lastFocused);
    if (ColumnRef focused = focusedColumn()) saved.focusedWindow = focused->activeWindow();
    saved.scrollPosition = scroll.target;
    return saved;
}

}  // namespace sliverine
