// Display states and the lookups every other part of the manager uses to find the display that
// something applies to.

#include "platform/appkit/Workspace.hpp"
#include "platform/input/Pointer.hpp"
#include "strip/OffscreenParking.hpp"
#include "strip/StripCanvasMapping.hpp"
#include "system/QuartzRect.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

// Only looks up: null means that no strip has been made yet for this Space and workspace. Creating
// one is the work of stripFor.
StripRef DisplayState::currentStrip() const {
    // Workspace numbers below 2 share the strip stored under the Space alone; from 2 on, the full
    // key is needed to tell the workspaces of one Space apart.
    if (activeWorkspace < 2) {
        auto it = strips.find(space.id);
        return it == strips.end() ? nullptr : it->second;
    }
    auto it = extraStrips.find(currentKey());
    return it == extraStrips.end() ? nullptr : it->second;
}

// A missing id is covered by no state.
bool DisplayState::coversDisplay(const std::optional<std::string>& displayID) const {
    return displayID && coversDisplayID(*displayID);
}

// A state that spans displays answers for its members, not for its own id. Members showing a
// full-screen Space are included here, unlike in memberDisplays.
bool DisplayState::coversDisplayID(std::string_view displayID) const {
    if (spanMembers.empty()) return displayID == info.id;
    for (const auto& member : spanMembers) {
        if (member.id == displayID) return true;
    }
    return false;
}

// Stricter than the state's own isManaged flag: the manager must also be running, enabled and
// permitted, and the display connected and not on a full-screen Space.
bool WindowManager::isManaged(const DisplayState& state) const {
    return isRunning && settings.enabled.get() && accessibilityAllowsManagement && state.isConnected && state.isManaged &&
           !state.space.isFullscreen;
}

// Does not depend on the general enabled setting, so the dock can be active while no strip is
// managed.
bool WindowManager::isDockActive() const {
    return isRunning && settings.wideloomDock.get().enabled && accessibilityAllowsManagement && !isPracticing;
}

// Follows the order of the connected displays, with the spanning state last. Lookups that return
// the first match depend on this order. Only the state's flag is tested, so callers that need a
// strip they may change also ask isManaged.
std::vector<std::shared_ptr<DisplayState>> WindowManager::activeDisplayStates() const {
    std::vector<std::shared_ptr<DisplayState>> out;
    for (const auto& info : connectedDisplays) {
        auto it = displays.find(info.id);
        if (it != displays.end() && it->second->isManaged) out.push_back(it->second);
    }
    if (activeSpanID) {
        auto it = displays.find(*activeSpanID);
        if (it != displays.end() && it->second->isManaged) out.push_back(it->second);
    }
    return out;
}

// Leaves out members showing a full-screen Space, but never returns an empty list. With members A
// and B and B full screen the result is A alone; with both full screen it is A and B again.
std::vector<DisplayInfo> WindowManager::memberDisplays(const DisplayState& state) const {
    if (state.spanMembers.empty()) return {state.info};
    std::vector<DisplayInfo> members;
    for (const auto& member : state.spanMembers) {
        auto it = displays.find(member.id);
        const bool fullScreen = it != displays.end() && it->second->space.isFullscreen;
        if (!fullScreen) members.push_back(member);
    }
    return members.empty() ? state.spanMembers : members;
}

// Goes through memberDisplays, so a spanning state is not found by a member in full screen while
// another member is not.
std::shared_ptr<DisplayState> WindowManager::displayStateForDisplayID(const std::string& displayID) const {
    for (const auto& state : activeDisplayStates()) {
        for (const auto& member : memberDisplays(*state)) {
            if (member.id == displayID) return state;
        }
    }
    return nullptr;
}

// Searches only the strips now shown. A window kept in another workspace or Space gives null, just
// like an unknown one.
std::shared_ptr<DisplayState> WindowManager::displayStateContaining(WindowID id) const {
    for (const auto& state : activeDisplayStates()) {
        if (!isManaged(*state)) continue;
        auto strip = state->currentStrip();
        if (strip && strip->columnIndex(id)) return state;
    }
    return nullptr;
}

// Gathers from the same strips that displayStateContaining searches, so an id in this set is one
// that it would find.
std::set<WindowID> WindowManager::windowsInCurrentStrips() const {
    std::set<WindowID> held;
    for (const auto& state : activeDisplayStates()) {
        if (!isManaged(*state)) continue;
        if (const auto strip = state->currentStrip()) {
            for (const auto& column : strip->columns) held.insert(column->windows.begin(), column->windows.end());
        }
    }
    return held;
}

// A single display keeps its current key, workspace included. Members of a span get a key for
// their own Space without a workspace, and the span's Space stands in where a member has no
// record.
std::map<std::string, DisplayStripKey> WindowManager::memberStripKeys(const DisplayState& state) const {
    std::map<std::string, DisplayStripKey> keys;
    if (state.spanMembers.empty()) {
        keys[state.info.id] = state.currentKey();
        return keys;
    }
    for (const auto& member : memberDisplays(state)) {
        auto it = displays.find(member.id);
        const std::int64_t space = it != displays.end() ? it->second->space.id : state.space.id;
        keys[member.id] = DisplayStripKey{member.id, space, std::nullopt};
    }
    return keys;
}

// Holds the same displays as memberStripKeys for a span, so the two results can be matched by id.
std::map<std::string, platform::Rect> WindowManager::memberVisibleFrames(const DisplayState& state) const {
    std::map<std::string, platform::Rect> frames;
    for (const auto& member : memberDisplays(state)) frames[member.id] = member.visibleFrame;
    return frames;
}

// Chooses the displays the strip is laid out on and the one its sizes refer to. Members passed in
// replace the state's own list, which allows a layout for an arrangement not yet stored in the
// state.
StripCanvas WindowManager::layoutMetricsFor(const DisplayState& state,
                                            const std::optional<std::vector<DisplayInfo>>& members) const {
    const bool carousel = settings.carouselMode.get();
    if (state.spanMembers.empty()) {
        return makeStripCanvas(members ? *members : std::vector<DisplayInfo>{state.info}, std::nullopt, 0);
    }
    const auto& span = state.spanMembers;
    // The primary member is the reference, or the first member when none is primary.
    DisplayInfo spanReference = span.front();
    for (const auto& m : span) {
        if (m.isPrimary) {
            spanReference = m;
            break;
        }
    }
    const std::vector<DisplayInfo> all = members ? *members : memberDisplays(state);
    // The entry in the current list is preferred because its frame may be newer. The span's own
    // copy remains when that display is left out, for instance in full screen.
    DisplayInfo reference = spanReference;
    for (const auto& m : all) {
        if (m.id == spanReference.id) {
            reference = m;
            break;
        }
    }
    std::vector<DisplayInfo> canvasDisplays = all;
    // A carousel uses a single display: the one chosen for the strip, else the primary, else the
    // first. A chosen display that is no longer in the list falls through to the next choice.
    if (carousel && all.size() >= 2) {
        std::optional<DisplayInfo> chosen;
        auto strip = state.currentStrip();
        if (strip && strip->carouselDisplayID) {
            for (const auto& m : all) {
                if (m.id == *strip->carouselDisplayID) {
                    chosen = m;
                    break;
                }
            }
        }
        if (!chosen) {
            for (const auto& m : all) {
                if (m.isPrimary) {
                    chosen = m;
                    break;
                }
            }
        }
        canvasDisplays = {chosen.value_or(all.front())};
    }
    // Only for members passed in: the reference takes the width of the display the carousel is on,
    // while its height stays.
    if (members && carousel && !canvasDisplays.empty()) {
        reference.visibleFrame.size.width = canvasDisplays.front().visibleFrame.width();
    }
    // With an outer gap of 10 and an inner gap of 8 the seam is 12, the part of two facing outer
    // gaps that exceeds the usual inner gap.
    const double seam = 2 * settings.outerGap.get() - settings.innerGap.get();
    return makeStripCanvas(canvasDisplays, reference, seam);
}

// Finds the strip for a key or creates and stores it, so it is never null and a second call
// returns the same strip. Creating one reads the saved layout and pins.
StripRef WindowManager::stripFor(const DisplayStripKey& key, DisplayState& state) {
    if (!key.workspace) {
        if (auto it = state.strips.find(key.spaceID); it != state.strips.end()) return it->second;
    } else if (auto it = state.extraStrips.find(key); it != state.extraStrips.end()) {
        return it->second;
    }
    auto strip = Strip::make();
    auto layout = savedLayout();
    if (auto it = layout.find(key.storageKey()); it != layout.end()) strip->pendingRestore = it->second;
    // With no saved layout, saved pins alone still make a restore necessary; the empty SavedStrip
    // marks it as pending. One candidate with pins is enough.
    if (!strip->pendingRestore) {
        std::vector<DisplayStripKey> candidates;
        // Pins are looked up by single display, so a span has to try the key of each member.
        if (!state.spanMembers.empty()) {
            for (const auto& [id, memberKey] : memberStripKeys(state)) candidates.push_back(memberKey);
        } else {
            candidates.push_back(key);
        }
        const auto& pins = loadedScopedPins();
        for (const auto& candidate : candidates) {
            auto it = pins.find(candidate.storageKey());
            if (it != pins.end() && !it->second.empty()) {
                strip->pendingRestore = SavedStrip{};
                break;
            }
        }
    }
    // Must use the same map as the lookup at the top, or each call would create another strip.
    if (!key.workspace) {
        state.strips[key.spaceID] = strip;
    } else {
        state.extraStrips[key] = strip;
    }
    return strip;
}

// Takes a point in the coordinates of the display frames, with the origin at the top left. An
// unmanaged display gives null.
std::shared_ptr<DisplayState> WindowManager::displayStateAt(platform::Point point) const {
    for (const auto& info : connectedDisplays) {
        const auto& f = info.frame;
        // The right and bottom edges are excluded, so a point on a shared border has one owner:
        // with displays from 0 to 1000 and from 1000 on, x = 1000 belongs to the second.
        if (point.x >= f.minX() && point.x < f.maxX() && point.y >= f.minY() && point.y < f.maxY()) {
            auto state = displayStateForDisplayID(info.id);
            return state && isManaged(*state) ? state : nullptr;
        }
    }
    return nullptr;
}

// Tries three sources in turn: a focus still being awaited, the focused window, and the display
// under the pointer.
std::shared_ptr<DisplayState> WindowManager::targetDisplayState(bool preferPendingFocus) const {
    // An expired request is ignored, and so is one whose window is in no shown strip; both fall
    // through to the next source.
    if (preferPendingFocus && pendingFocus && pendingFocus->deadline > platform::mediaTime()) {
        if (auto state = displayStateContaining(pendingFocus->id)) return state;
    }
    if (actualFocusedWindow) {
        auto it = windows.find(*actualFocusedWindow);
        auto front = platform::Workspace::frontmostApplication();
        // The remembered focus counts only while its application is in front; otherwise it may be
        // out of date.
        if (it != windows.end() && front && front->processIdentifier() == it->second->pid) {
            if (auto state = displayStateContaining(it->first)) return state;
            if (it->second->lastKnownFrame) {
                // A focused window outside the strips, such as a floating one, still points to its
                // display. If that display is not managed the answer is null, without a fallback
                // to the pointer.
                if (auto best = bestDisplay(connectedDisplays, *it->second->lastKnownFrame)) {
                    auto state = displayStateForDisplayID(best->id);
                    return state && isManaged(*state) ? state : nullptr;
                }
            }
        }
    }
    // The system reports the pointer from the bottom left, so it is converted before being
    // compared with the display frames.
    return displayStateAt(quartzRect(platform::mouseLocation()));
}

}  // namespace sliverine
