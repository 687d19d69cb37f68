// The display actions: moving the focus, or the focused window itself, to another physical display
// (several of which may share one spanning strip), and the choice of the displays involved: the
// candidates, the display an action starts from, the order of targets and the window that should
// get the focus on a display.

#include <algorithm>
#include <unordered_set>

#include "platform/appkit/Workspace.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/input/Pointer.hpp"
#include "strip/OffscreenParking.hpp"
#include "system/CurrentSpaces.hpp"
#include "system/QuartzRect.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

// Copied into an ordered set, the form the candidate functions below take.
std::set<WindowManager::WindowID> onScreenWindowIDs() {
    const auto listed = WindowServer::onScreenIDs();
    return {listed.begin(), listed.end()};
}

/// The windows a display shows of its pinned columns: a tabbed column's shown tab, all of a stack.
void addPinnedWindows(std::set<WindowManager::WindowID>& shown, const StripProjection& projection, const Strip& strip,
                      const std::string& displayID) {
    // A pinned entry refers to its column by index, so the index is checked against the strip
    // before use. Entries of other displays are skipped, since one projection covers the whole
    // span.
    for (const auto& pinned : projection.pinned) {
        if (pinned.display.id != displayID || pinned.index < 0 ||
            pinned.index >= static_cast<std::int64_t>(strip.columns.size())) {
            continue;
        }
        const auto& column = *strip.columns[static_cast<std::size_t>(pinned.index)];
        if (column.presentation == ColumnPresentation::tabbed) {
            if (auto active = column.activeWindow()) shown.insert(*active);
        } else {
            shown.insert(column.windows.begin(), column.windows.end());
        }
    }
}

}  // namespace

// A window still being restored is refused first, then one that is not tracked. The tiling rule
// decides about the rest.
bool WindowManager::canTakeDisplayFocus(WindowID id, const std::set<WindowID>& onScreen) const {
    if (restoreInFlight.contains(id)) return false;
    const auto it = windows.find(id);
    return it != windows.end() && ruleAllowsTiling(*it->second, onScreen, false);
}

// Keeps the order of connectedDisplays. Displays of one span share a state but are listed
// separately, so each can be a target of its own.
std::vector<DisplayInfo> WindowManager::displayActionCandidates() const {
    std::vector<DisplayInfo> out;
    for (const auto& info : connectedDisplays) {
        const auto state = displayStateForDisplayID(info.id);
        if (!state || !state->isConnected || !isManaged(*state) || state->space.isFullscreen) continue;
        // A display in a span resolves to the shared state, which may not be fullscreen while the
        // display's own entry is. Both are checked.
        if (const auto own = displays.find(info.id); own != displays.end() && own->second->space.isFullscreen) continue;
        out.push_back(info);
    }
    return out;
}

// Takes the first target whether or not it holds a window, because a moved window needs no partner
// there. Moving the focus uses firstFocusableTargetDisplay instead, which passes over displays
// with nothing to focus.
std::optional<DisplayInfo> WindowManager::firstTargetDisplay(const std::string& anchorID, const DisplayTarget& target) const {
    const auto targets = targetDisplays(anchorID, displayActionCandidates(), target);
    if (targets.empty()) return std::nullopt;
    return targets.front();
}

// Tries the focused window first, then the display under the pointer, then the first display of
// the canvas, and finally the state's own display. It therefore always has an answer, even for an
// empty canvas.
DisplayInfo WindowManager::actionAnchorDisplay(DisplayState& state) const {
    if (actualFocusedWindow) {
        const auto id = *actualFocusedWindow;
        const auto tracked = windows.find(id);
        const auto front = platform::Workspace::frontmostApplication();
        // A focus change just requested may not have reached the frontmost application yet. Until
        // its deadline the request counts as much as the application being in front, so quick
        // repeated commands start from the new window.
        const bool pending = pendingFocus && pendingFocus->id == id && pendingFocus->deadline > platform::mediaTime();
        if (tracked != windows.end() && ((front && front->processIdentifier() == tracked->second->pid) || pending)) {
            // A window belonging to this state is located through the layout. For any other window
            // the last known frame is matched against this state's displays, and without a match
            // the search goes on to the pointer.
            if (displayStateContaining(id).get() == &state) return locateWindow(id, state);
            if (tracked->second->lastKnownFrame) {
                if (auto best = bestDisplay(memberDisplays(state), *tracked->second->lastKnownFrame)) return *best;
            }
        }
    }
    // The pointer position is converted first, so that it can be compared with the display frames.
    const auto pointer = quartzRect(platform::mouseLocation());
    for (const auto& member : memberDisplays(state)) {
        if (member.frame.contains(pointer)) return member;
    }
    const auto canvas = layoutMetricsFor(state);
    return canvas.displays.empty() ? state.info : canvas.displays.front();
}

// The allowed set is taken by value because it is narrowed here. Nullopt means that the display
// has no state or strip, is fullscreen, or shows none of the allowed windows.
std::optional<WindowManager::WindowID> WindowManager::displayFocusCandidate(const std::string& displayID,
                                                                           std::set<WindowID> allowed) {
    const auto state = displayStateForDisplayID(displayID);
    if (!state || state->space.isFullscreen) return std::nullopt;
    const auto strip = state->currentStrip();
    if (!strip) return std::nullopt;
    // Several displays show parts of a spanning strip, so an allowed window may be visible on a
    // neighbour instead. Outside the carousel exception the set is cut down to what this display
    // shows, pinned columns included.
    if (!state->spanMembers.empty()) {
        const auto geometry = stripGeometry(*state);
        if (!(settings.carouselMode.get() && displaysContain(geometry.canvas.displays, displayID))) {
            auto shown = geometry.projection.spanFrames(displayID, geometry.canvas, geometry.metrics);
            addPinnedWindows(shown, geometry.projection, *strip, displayID);
            std::set<WindowID> kept;
            // Both inputs must be sorted, which std::set guarantees. With allowed 3, 5, 8 and
            // shown 5, 8, 9, the windows 5 and 8 remain.
            std::set_intersection(allowed.begin(), allowed.end(), shown.begin(), shown.end(),
                                  std::inserter(kept, kept.end()));
            allowed = std::move(kept);
        }
    }
    return strip->focusCandidate(displayID, std::unordered_set<WindowID>(allowed.begin(), allowed.end()));
}

std::optional<std::pair<DisplayInfo, WindowManager::WindowID>> WindowManager::firstFocusableTargetDisplay(
    const std::string& anchorID, const DisplayTarget& target, const std::set<WindowID>& allowed) {
    // Goes on to the next target when a display has no candidate, so an empty display between two
    // others does not stop the focus.
    for (const auto& display : targetDisplays(anchorID, displayActionCandidates(), target)) {
        if (auto window = displayFocusCandidate(display.id, allowed)) return std::pair{display, *window};
    }
    return std::nullopt;
}

// A null start means the current target display is looked up. No focus moves during a drag, a held
// button or a running scroll, because those gestures are still working on the present layout.
void WindowManager::focusAdjacentDisplay(const DisplayTarget& target, std::shared_ptr<DisplayState> start) {
    if (!isManaging() || !startupDone || !platform::axIsProcessTrusted() || isPracticing || connectedDisplays.size() < 2 ||
        mouseDown || mouseDragging || !heldForDrag.empty() || interactiveScroll) {
        return;
    }
    // Re-reading the Spaces may re-key strips or change the starting display's Space; the
    // action then no longer applies to what the user saw.
    const auto startSpace = start ? std::optional(std::pair{start->space.id, start->space.isFullscreen}) : std::nullopt;
    reconcileDisplays(currentSpaces(connectedDisplays), false);

    // Resolved after the reconcile, which may have changed the displays' states.
    const auto from = start ? start : targetDisplayState(true);
    if (!from || !isManaged(*from)) return;
    // Compares the snapshot taken before the reconcile. With no start given there was nothing to
    // compare and the action goes on.
    if (startSpace && *startSpace != std::pair{from->space.id, from->space.isFullscreen}) return;

    const auto anchor = actionAnchorDisplay(*from);
    const auto onScreen = onScreenWindowIDs();
    // Targets are ordered from the anchor, a physical display, not from the state, because one
    // state may cover several displays.
    const auto found = firstFocusableTargetDisplay(anchor.id, target, focusCandidates(onScreen, onScreen));
    if (!found) return;
    const auto& [display, window] = *found;

    const auto state = displayStateForDisplayID(display.id);
    const auto strip = state ? state->currentStrip() : nullptr;
    const auto index = strip ? strip->columnIndex(window) : std::nullopt;
    if (!index) return;
    auto& column = *strip->columns[static_cast<std::size_t>(*index)];
    const auto place = column.indexOf(window);
    if (!place) return;

    // The strip's focused column, the column's active window and the display's last focused window
    // are set together. They must agree before the reveal and the layout below use them.
    strip->focusedIndex = *index;
    column.activeIndex = *place;
    strip->lastFocusedWindows[display.id] = window;
    strip->restsWhereReleased = false;
    // On a spanning strip the focus is tied to the physical display, so that the column is shown
    // there. A pinned column already has its display, so any earlier tie is dropped.
    if (!state->spanMembers.empty() && !column.pin) {
        strip->displayFocus = Strip::DisplayFocus{window, display.id, false};
    } else {
        strip->displayFocus.reset();
    }

    // Reveal first, so that the layout places windows for the new scroll target; the window gets
    // the focus after that.
    revealFocusedColumn(*state, false, false);
    layoutDisplay(state);
    focusWindow(window, false);
    state->overlays->pulseMinimap();
    state->overlays->refreshMinimap();
    scheduleSave();
}

// Checks everything it can before changing a strip, then transfers the window, clears what was
// remembered for its old place and lays out both sides. Nullopt means that no transfer was
// completed.
std::optional<AutomationTransfer> WindowManager::moveToDisplay(const DisplayTarget& target) {
    if (!isManaging() || !startupDone || !platform::axIsProcessTrusted() || isPracticing || mouseDown || mouseDragging ||
        !heldForDrag.empty() || interactiveScroll || !actualFocusedWindow) {
        return std::nullopt;
    }
    // Copied, because the reconcile below may change which window counts as focused.
    const WindowID window = *actualFocusedWindow;
    const auto tracked = windows.find(window);
    const auto front = platform::Workspace::frontmostApplication();
    // Unlike the choice of an anchor, a pending focus is not enough here: the window's application
    // must really be in front, or the command could move a window the user is not working in.
    if (tracked == windows.end() || !front || front->processIdentifier() != tracked->second->pid) return std::nullopt;
    // Held separately, so that nothing after the reconcile depends on the map iterator.
    const ManagedWindowRef record = tracked->second;

    reconcileDisplays(currentSpaces(connectedDisplays), false);

    const auto source = displayStateContaining(window);
    if (!source) return std::nullopt;
    const auto anchor = locateWindow(window, *source);
    const auto targetDisplay = firstTargetDisplay(anchor.id, target);
    if (!targetDisplay) return std::nullopt;
    const auto destination = displayStateForDisplayID(targetDisplay->id);
    if (!destination || !isManaged(*destination)) return std::nullopt;

    // Two displays of one span lead to the same strip here, and the comparison below relies on
    // that.
    const auto sourceStrip = stripFor(source->currentKey(), *source);
    const auto targetStrip = stripFor(destination->currentKey(), *destination);
    // The target still waits for its saved arrangement and its Space has not been reconciled yet,
    // so its columns are not settled enough to take a window.
    if (targetStrip->pendingRestore && !destination->hasReconciledCurrentSpace) return std::nullopt;

    const auto sourceCanvas = layoutMetricsFor(*source);
    const auto sourceMetrics = makeLayoutMetrics(sourceCanvas);
    const bool carousel = settings.carouselMode.get();

    // Within a spanning strip the column goes where the target display shows the strip.
    std::int64_t index = 0;
    // These defaults leave the place to the target's focused column. They stand for a move to
    // another strip and for the carousel; the branch below replaces them with a fixed index when
    // it finds one.
    bool afterFocused = true;
    if (sourceStrip == targetStrip && !carousel) {
        const auto geometry = stripGeometry(*source);
        auto shown = geometry.projection.spanFrames(targetDisplay->id, geometry.canvas, geometry.metrics);
        // The moving window must not make its own column look like a neighbour on the target
        // display. A stack still counts if another of its windows is shown there.
        shown.erase(window);
        std::vector<std::int64_t> showing;
        // Collects, in projection order, the scrolling columns that have a window visible on the
        // target display.
        for (const auto i : geometry.projection.indices) {
            const auto& column = *sourceStrip->columns[static_cast<std::size_t>(i)];
            if (std::any_of(column.windows.begin(), column.windows.end(), [&](WindowID w) { return shown.contains(w); }))
                showing.push_back(i);
        }
        std::optional<std::int64_t> lastFocusedColumn;
        if (const auto last = sourceStrip->lastFocusedWindows.find(targetDisplay->id);
            last != sourceStrip->lastFocusedWindows.end()) {
            lastFocusedColumn = sourceStrip->columnIndex(last->second);
        }
        const auto& canvasDisplays = geometry.canvas.displays;
        const auto member = std::find_if(canvasDisplays.begin(), canvasDisplays.end(),
                                         [&](const DisplayInfo& d) { return d.id == targetDisplay->id; });
        // The last focused column is preferred while it is still visible there. With columns 2 and
        // 3 showing and 3 last focused, the index is 4; without a usable last focus it is 3, right
        // after the first one showing.
        if (lastFocusedColumn && std::find(showing.begin(), showing.end(), *lastFocusedColumn) != showing.end()) {
            index = *lastFocusedColumn + 1;
            afterFocused = false;
        } else if (!showing.empty()) {
            index = showing.front() + 1;
            afterFocused = false;
        } else if (member != canvasDisplays.end()) {
            const auto centers = geometry.metrics.segmentCenters();
            const auto place = static_cast<std::size_t>(member - canvasDisplays.begin());
            // Nothing is visible on the target display, so the place comes from its centre in
            // strip coordinates. The scroll target is used instead of the moving value, so an
            // animation under way does not change the result.
            const double x = sourceStrip->scroll.target + (place < centers.size() ? centers[place] : 0);
            const auto& scrolling = *geometry.projection.scrolling;
            const auto widths = scrolling.columnWidths(geometry.metrics);
            const auto positions = scrolling.columnPositions(geometry.metrics, widths);
            // Finds the first column whose middle lies to the right of x. With three columns 400
            // wide at 0, 400 and 800 and x at 500, the middles are 200, 600 and 1000, so j is 1.
            // Past the last middle the column goes to the end.
            std::size_t j = 0;
            while (j < widths.size() && !(x < positions[j] + widths[j] * 0.5)) ++j;
            index = j < geometry.projection.indices.size() ? geometry.projection.indices[j]
                                                           : static_cast<std::int64_t>(sourceStrip->columns.size());
            afterFocused = false;
        }
    }

    // A window without a preferred height gets one from its last known frame, measured on the
    // source canvas before the transfer. An existing preference is kept.
    if (!sourceStrip->preferredHeights.contains(window) && record->lastKnownFrame) {
        sourceStrip->preferredHeights[window] =
            sourceMetrics.snappedHeight(sourceCanvas.canvasRect(*record->lastKnownFrame).height());
    }
    // In carousel mode a spanning strip is told which of its displays the move was aimed at.
    if (!destination->spanMembers.empty() && carousel) targetStrip->carouselDisplayID = targetDisplay->id;
    const auto targetMetrics = makeLayoutMetrics(layoutMetricsFor(*destination));
    if (!sourceStrip->transferWindow(window, *targetStrip, sourceMetrics, targetMetrics, index, afterFocused))
        return std::nullopt;

    // No other strip keeps a copy of the window.
    for (const auto& strip : allStrips(displays)) {
        if (strip == targetStrip) continue;
        const auto column = strip->columnIndex(window);
        if (!column) continue;
        auto& holder = *strip->columns[static_cast<std::size_t>(*column)];
        // A stack keeps its other windows; a column left empty is removed from the strip.
        holder.removeWindow(window);
        if (holder.windows.empty()) {
            strip->columns.erase(strip->columns.begin() + *column);
            // Keeps the focus on the same column when one before it goes: with 3 focused and
            // column 1 removed, the focus becomes 2. The clamp below covers removal of the focused
            // column itself.
            if (*column < strip->focusedIndex) --strip->focusedIndex;
        }
        strip->setFocusedIndexClamped(strip->focusedIndex);
    }
    // The window now has its place by command, so an arrangement still waiting to be restored is
    // given up for this strip.
    targetStrip->pendingRestore.reset();

    if (const auto check = externalChecks.find(window); check != externalChecks.end()) {
        if (check->second) check->second->cancel();
        externalChecks.erase(check);
    }
    {
        // cancelPendingLocked expects the mover's lock to be held. Without the cancel, a move
        // queued for the old place could still be carried out after the transfer.
        std::lock_guard guard(mover->lock);
        mover->cancelPendingLocked(window);
    }
    // Frames, verified sizes, parking and recovery marks describe the window at its old place.
    // They are dropped so that the next layout starts afresh for it.
    layoutFrames.erase(window);
    verifiedSizes.erase(window);
    parkedTargets.erase(window);
    needsRecovery.erase(window);
    touched.erase(window);
    // Records the id of the destination's state. On a span this can differ from the physical
    // target display, whose id goes into the returned transfer.
    windowDisplays[window] = destination->info.id;
    lastStrips[window] = LastStrip{destination->info.id, targetStrip};

    // The window now belongs to the destination's scope.
    recordWorkspaceMembership(*targetStrip, destination->currentKey());

    // Leftover column offsets would shift the new arrangement, so the target's columns start from
    // a default spring.
    for (const auto& column : targetStrip->columns) column->offset = Spring{};
    // The source has lost a column and needs a new reveal. When both displays share one strip, the
    // reveal and layout of the destination cover it.
    if (source != destination) revealFocusedColumn(*source, false, true);
    if (!destination->spanMembers.empty() && !carousel)
        targetStrip->displayFocus = Strip::DisplayFocus{window, targetDisplay->id, true};
    // Revealed and laid out before the source and before the focus call, so the window has its new
    // frame by then.
    revealFocusedColumn(*destination, false, false);
    layoutDisplay(destination);
    if (source != destination) layoutDisplay(source);
    focusWindow(window, false);
    destination->overlays->pulseMinimap();
    destination->overlays->refreshMinimap();
    // The springs may now have somewhere to go; the tick stops the link again once nothing moves.
    startAnimatorIfManaged();
    scheduleSave();
    return AutomationTransfer{window, targetDisplay->id};
}

}  // namespace sliverine
