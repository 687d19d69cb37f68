// The saved strip of a span rebuilt from its member displays' saved strips, display after display,
// when workspaces are turned off with the single-strip layout.

#include "strip/DisplayOrder.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/workspaces/SavedStripFolding.hpp"

namespace sliverine {

// Joins the saved strips of the displays in a span into one. The connected displays that are
// listed as managed are sorted, and their columns are appended in that order, with preferred
// heights converted from the metrics of each member to those of one reference display. The result
// goes into the caller's layout table and, if the span has a display state, also into a new strip
// there as a pending restore.
LayoutMetrics WindowManager::heightMetrics(const platform::Rect& area) const {
    LayoutMetrics metrics;
    metrics.area = area;
    metrics.innerGap = settings.innerGap.get();
    metrics.outerGap = settings.outerGap.get();
    return metrics;
}

void WindowManager::restoreSpanStrip(std::map<std::string, SavedStrip>& layout) {
    const auto& listed = settings.managedDisplayIDs.get();
    std::vector<DisplayInfo> members;
    for (const auto& display : connectedDisplays) {
        if (std::find(listed.begin(), listed.end(), display.id) != listed.end()) members.push_back(display);
    }
    members = sortedByDisplayOrder(std::move(members));
    if (settings.displayStripLayout.get() != DisplayStripLayout::single || members.size() < 2) return;

    const DisplayInfo span = spanDisplay(members);
    std::map<std::string, SpaceInfo> memberSpaces;
    for (const auto& member : members) {
        auto it = displays.find(member.id);
        memberSpaces[member.id] = it == displays.end() ? SpaceInfo{} : it->second->space;
    }
    const std::int64_t spanSpace = combinedSpaceID(memberSpaces).id;
    // The primary display sets the scale for heights, or the first member if none is primary;
    // front is valid because at least two members remain.
    const DisplayInfo reference = [&] {
        auto it = std::find_if(members.begin(), members.end(), [](const DisplayInfo& d) { return d.isPrimary; });
        return it != members.end() ? *it : members.front();
    }();
    const LayoutMetrics referenceMetrics = heightMetrics(reference.visibleFrame);

    std::optional<WindowID> chosen = actualFocusedWindow;
    SavedStrip combined;
    std::map<WindowID, double> heights;
    std::map<std::string, WindowID> lastFocused;
    std::set<WindowID> taken;
    for (const auto& member : members) {
        auto it = layout.find(member.id + "/" + std::to_string(memberSpaces[member.id].id));
        if (it == layout.end()) continue;
        // A window saved on two displays stays with the earlier member only, so it cannot appear
        // twice in the span.
        SavedStrip strip = subtractSavedStripWindows(it->second, taken);
        strip.rescalePreferredHeights(heightMetrics(member.visibleFrame), referenceMetrics);
        // The window that really has focus wins; the saved focus of the primary display is only
        // the substitute.
        if (!chosen && member.isPrimary) chosen = strip.focusedWindow;
        for (auto& column : strip.columns) {
            // The ids must be read before the column is moved away on the next line.
            taken.insert(column.windows.begin(), column.windows.end());
            combined.columns.push_back(std::move(column));
        }
        // Inserting into a map keeps the entry already there, so the earlier member also wins for
        // heights.
        if (strip.preferredHeights) heights.insert(strip.preferredHeights->begin(), strip.preferredHeights->end());
        if (strip.lastFocusedWindows) lastFocused.insert(strip.lastFocusedWindows->begin(), strip.lastFocusedWindows->end());
    }
    // Leaving here keeps an entry the table already has for the span.
    if (combined.columns.empty()) return;

    // With columns {1, 2} and {3}, a chosen window 3 gives index 1. A chosen window in no column
    // leaves index 0 and no focused window.
    combined.focusedIndex = 0;
    if (chosen) {
        for (std::size_t i = 0; i < combined.columns.size(); ++i) {
            const auto& windows = combined.columns[i].windows;
            if (std::find(windows.begin(), windows.end(), *chosen) != windows.end()) {
                combined.focusedIndex = static_cast<std::int64_t>(i);
                combined.focusedWindow = chosen;
                break;
            }
        }
    }
    // Tables only for what was collected, as a member's own saved strip has none without entries.
    if (!heights.empty()) combined.preferredHeights = std::move(heights);
    if (!lastFocused.empty()) combined.lastFocusedWindows = std::move(lastFocused);

    // This has to copy, since the strip below takes the contents by move.
    layout[span.id + "/" + std::to_string(spanSpace)] = combined;
    if (auto it = displays.find(span.id); it != displays.end()) {
        auto strip = Strip::make();
        strip->pendingRestore = std::move(combined);
        it->second->strips[spanSpace] = strip;
    }
}

}  // namespace sliverine
