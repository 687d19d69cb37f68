// The one-time split of a spanning strip over its member displays when workspaces are turned on
// with the single-strip layout: each column goes to the display it is pinned to or shows on, each
// member's own saved strip keeps what the span did not claim. Marked per span and Space, and per
// member display and Space, in the workspace book.

#include "strip/DisplayOrder.hpp"
#include "strip/OffscreenParking.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/workspaces/SavedStripFolding.hpp"

namespace sliverine {

namespace {

/// The saved form of a state's workspace-1 strip for a Space: its pending restore, else its
/// snapshot; none when the state or strip does not exist.
std::optional<SavedStrip> liveSavedStrip(const std::map<std::string, std::shared_ptr<DisplayState>>& displays,
                                         const std::string& id, std::int64_t space) {
    auto state = displays.find(id);
    if (state == displays.end()) return std::nullopt;
    auto strip = state->second->strips.find(space);
    if (strip == state->second->strips.end()) return std::nullopt;
    return strip->second->pendingRestore ? *strip->second->pendingRestore : strip->second->snapshot();
}


}  // namespace

// The frame from the layout comes before the fallback, so a window is judged by where the layout
// puts it even if it is currently somewhere else.
std::optional<platform::Rect> WindowManager::expectedFrame(WindowID id, const std::map<WindowID, platform::Rect>& fallback) const {
    if (auto it = layoutFrames.find(id); it != layoutFrames.end()) return it->second;
    if (auto it = fallback.find(id); it != fallback.end()) return it->second;
    return std::nullopt;
}

// Picks one target display for each column of the span, then writes every unmarked member its
// share, both into the saved layout and into its live state. The marks make this a one-time step:
// a later call for the same span and Spaces returns early, so rearrangements made since then are
// not overwritten.
void WindowManager::assignWindowsFromSavedLayout(const std::vector<DisplayInfo>& managed,
                                                 const std::map<std::string, SpaceInfo>& spaces) {
    const DisplayInfo span = spanDisplay(managed);
    std::map<std::string, SpaceInfo> memberSpaces;
    for (const auto& display : managed) {
        auto it = spaces.find(display.id);
        memberSpaces[display.id] = it == spaces.end() ? SpaceInfo{} : it->second;
    }
    const std::int64_t spanSpace = combinedSpaceID(memberSpaces).id;
    // Ordered sets are needed here, because std::includes below works on sorted ranges.
    std::set<std::string> memberTexts;
    for (const auto& [id, space] : memberSpaces) memberTexts.insert(id + "/" + std::to_string(space.id));
    const std::string spanText = span.id + "/" + std::to_string(spanSpace);

    auto& spans = workspaces.migratedSpans;
    auto& spacesDone = workspaces.migratedSpaces;
    if (spans && spans->contains(spanText)) {
        const bool allMarked = spacesDone && std::includes(spacesDone->begin(), spacesDone->end(),
                                                           memberTexts.begin(), memberTexts.end());
        // The span is already split, so at most the marks of its members are completed. Saving
        // only when one is missing keeps repeated calls from writing each time.
        if (!allMarked) {
            if (!spacesDone) spacesDone.emplace();
            spacesDone->insert(memberTexts.begin(), memberTexts.end());
            saveWorkspaces();
        }
        return;
    }

    auto saved = savedLayout();
    // The live strip is preferred to the saved table, which may be older.
    std::optional<SavedStrip> source = liveSavedStrip(displays, span.id, spanSpace);
    if (!source) {
        if (auto it = saved.find(spanText); it != saved.end()) source = it->second;
    }
    // No mark is set on this path, so the split is tried again at a later call, when the span may
    // have columns.
    if (!source || source->columns.empty()) return;

    const DisplayInfo primary = [&] {
        auto it = std::find_if(managed.begin(), managed.end(), [](const DisplayInfo& d) { return d.isPrimary; });
        return it != managed.end() ? *it : managed.front();
    }();
    std::map<WindowID, platform::Rect> frames;
    for (const auto& [id, frame] : WindowServer::framesByID()) frames.emplace(id, frame);

    std::map<WindowID, std::string> assigned;
    for (const auto& column : source->columns) {
        std::optional<std::string> target;
        // A pin to a display outside the span is ignored, and the column is placed by its windows
        // instead.
        if (column.pin && displaysContain(managed, column.pin->scope.displayID)) target = column.pin->scope.displayID;
        if (!target) {
            // The first candidate with a known frame decides for the whole column, in the order
            // selected, focused, then the rest. For windows 5, 6, 7 with 6 selected and no focus
            // among them, the list is 6, 5, 6, 7; if only 7 has a frame, 7 decides. The repeated
            // entry does no harm.
            std::vector<WindowID> candidates;
            const auto holds = [&](WindowID w) {
                return std::find(column.windows.begin(), column.windows.end(), w) != column.windows.end();
            };
            if (column.selectedWindow && holds(*column.selectedWindow)) candidates.push_back(*column.selectedWindow);
            if (source->focusedWindow && holds(*source->focusedWindow)) candidates.push_back(*source->focusedWindow);
            candidates.insert(candidates.end(), column.windows.begin(), column.windows.end());
            for (WindowID w : candidates) {
                auto frame = expectedFrame(w, frames);
                if (!frame) continue;
                if (auto best = bestDisplay(managed, *frame)) target = best->id;
                // The search stops even if no display matched the frame; the column then goes to
                // the primary display below.
                break;
            }
        }
        for (WindowID w : column.windows) assigned[w] = target.value_or(primary.id);
    }

    // Heights in the span are taken as relative to the primary display, the same reference
    // restoreSpanStrip uses when it builds a span.
    const LayoutMetrics spanMetrics = heightMetrics(primary.visibleFrame);
    for (const auto& display : managed) {
        const std::int64_t spaceID = memberSpaces[display.id].id;
        const std::string text = display.id + "/" + std::to_string(spaceID);
        // A member can carry a mark from an earlier split under another span; its strip is then
        // left as it is.
        if (spacesDone && spacesDone->contains(text)) continue;
        SavedStrip own = filterSavedStripWindows(*source, [&](WindowID w) {
            auto it = assigned.find(w);
            return it != assigned.end() && it->second == display.id;
        });
        // The position refers to the full row of the span and does not fit a strip holding only
        // some of its columns.
        own.scrollPosition.reset();
        own.rescalePreferredHeights(spanMetrics, heightMetrics(display.visibleFrame));

        std::optional<SavedStrip> existing = liveSavedStrip(displays, display.id, spaceID);
        if (!existing) {
            if (auto it = saved.find(text); it != saved.end()) existing = it->second;
        }
        if (existing) {
            // The test is against all assigned windows, not just those of this display. A window
            // the span gave to another member is thus dropped here too and does not end up on
            // both.
            const SavedStrip rest = filterSavedStripWindows(*existing, [&](WindowID w) { return !assigned.contains(w); });
            mergeSavedStrips(own, rest, DisplayStripKey{display.id, spaceID, std::nullopt});
        }
        saved[text] = own;
        if (auto state = displays.find(display.id); state != displays.end()) {
            auto strip = Strip::make();
            // While this restore is pending, liveSavedStrip returns it in place of a snapshot of
            // the still empty strip.
            strip->pendingRestore = own;
            state->second->strips[spaceID] = strip;
        }
    }

    // The marks follow the loop because the loop skips marked members; set earlier, they would
    // make it skip each one.
    if (!spans) spans.emplace();
    spans->insert(spanText);
    if (!spacesDone) spacesDone.emplace();
    spacesDone->insert(memberTexts.begin(), memberTexts.end());
    saveLayout(saved);
    saveWorkspaces();
}

}  // namespace sliverine
