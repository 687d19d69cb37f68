// The display states rebuilt from the screen list: reserved space, the dock's reservation, the
// strip spanning several displays, the managed flags, and what becomes of windows and
// interactions tied to a display that stopped being managed. Display states are never removed.

#include <algorithm>
#include <cmath>

#include "strip/DisplayOrder.hpp"
#include "strip/ReservedEdges.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// The visible frame less the reserved edges, each pair scaled down to at most half the size.
platform::Rect reservedVisibleFrame(const platform::Rect& visible, const ReservedEdges& edges) {
    // A null, infinite or empty frame comes back untouched, so nothing below subtracts from a size
    // that has no room.
    if (visible.isNull() || visible.isInfinite() || visible.width() <= 0 || visible.height() <= 0) return visible;
    ReservedEdges e = sanitizedReservedEdges(edges);
    // Both edges shrink in proportion. With 600 and 300 in a width of 1000 the limit is 500 and
    // the sum 900, so they become 333 and 166; rounding down keeps the pair within the limit. The
    // sum is taken first because `a` is overwritten before `b` is worked out.
    const auto halve = [](double& a, double& b, double size) {
        const double limit = std::floor(size * 0.5);
        if (a + b <= limit) return;
        const double sum = a + b;
        a = std::floor(a * limit / sum);
        b = std::floor(b * limit / sum);
    };
    halve(e.left, e.right, visible.width());
    halve(e.top, e.bottom, visible.height());
    return {{visible.minX() + e.left, visible.minY() + e.top},
            {visible.width() - e.left - e.right, visible.height() - e.top - e.bottom}};
}

// Taken off the height of displays at least 132 high, so at least 66 remains.
constexpr double kDockReservation = 66;

}  // namespace

// Enters the new state into `displays` itself, replacing an entry with the same id, so callers
// need not store it. The overlay callbacks hold the state weakly: the state keeps the overlays,
// and a strong reference back would keep both alive.
std::shared_ptr<DisplayState> WindowManager::makeDisplayState(const DisplayInfo& info) {
    auto state = std::make_shared<DisplayState>(info, makeOverlays());
    displays[info.id] = state;
    std::weak_ptr<DisplayState> weakState = state;
    // Wraps a handler so that it runs with live references to the manager and the state. A click
    // that arrives after either is gone does nothing.
    const auto withState = [this, weakState](auto body) {
        return [weak = weak_from_this(), weakState, body](auto... args) {
            auto self = weak.lock();
            auto s = weakState.lock();
            if (self && s) body(*self, s, args...);
        };
    };
    state->overlays->onArrowClick = withState([](WindowManager& m, const DisplayStateRef& s, EdgeSide side) {
        m.edgeArrowClicked(side, s);
    });
    state->overlays->onMinimapClick = withState([](WindowManager& m, const DisplayStateRef& s, std::uint32_t id) {
        m.focusWindowInStrip(id, s);
    });
    state->overlays->onMinimapReorder =
        withState([](WindowManager& m, const DisplayStateRef& s, std::uint32_t id, MinimapDropTarget target) {
            m.reorderFromMinimap(id, target, s);
        });
    state->overlays->onTabClick = withState([](WindowManager& m, const DisplayStateRef& s, std::uint32_t id) {
        m.activateWindowInColumn(id, s);
    });
    return state;
}

// Works out the frames and the managed set first, then updates the states, reconciles them, and
// last releases what was tied to displays that dropped out. The set of previously managed ids has
// to be taken before the flags change.
void WindowManager::rebuildDisplays(const std::vector<DisplayInfo>& screens, const std::map<std::string, SpaceInfo>& spaces) {
    // Seeding comes before the managed list is read, and offers the first screen's id, or nothing
    // when there are no screens.
    settings.seedManagedDisplays(screens.empty() ? std::nullopt : std::optional<std::string>(screens.front().id));
    const auto& managedIDs = settings.managedDisplayIDs.get();
    const auto isListed = [&](const std::string& id) {
        return std::find(managedIDs.begin(), managedIDs.end(), id) != managedIDs.end();
    };

    std::vector<DisplayInfo> adjusted = screens;
    dockAreas.clear();
    for (auto& display : adjusted) {
        display.visibleFrame = reservedVisibleFrame(display.visibleFrame, settings.reservedEdgesForDisplay(display.id));
        // Recorded before the dock's reservation is deducted below, so this area still includes
        // the dock's share.
        dockAreas[display.id] = display.visibleFrame;
    }
    const auto& dock = settings.wideloomDock.get();
    if (settings.enabled.get() && dock.enabled && dock.placement == WideloomDockSettings::Placement::reserved) {
        for (auto& display : adjusted) {
            auto& frame = display.visibleFrame;
            // A display too small for the reservation keeps its whole frame: a height of 900
            // becomes 834, while 131 stays 131. The origin stays put, so the space comes off the
            // bottom end.
            if (accessibilityAllowsManagement && isListed(display.id) && frame.width() >= 90 && frame.height() >= 132) {
                frame.size.height -= kDockReservation;
            }
        }
    }

    std::set<std::string> previous;
    for (const auto& state : activeDisplayStates()) previous.insert(state->info.id);
    std::vector<DisplayInfo> managed;
    std::copy_if(adjusted.begin(), adjusted.end(), std::back_inserter(managed),
                 [&](const DisplayInfo& d) { return isListed(d.id); });

    std::optional<DisplayInfo> span;
    std::vector<DisplayInfo> spanMembers;
    std::set<std::string> managedSet;
    // A span needs at least two managed displays. Its id then stands alone in `managedSet`, so
    // going from separate displays A and B to a span puts both A and B into `removed`.
    if (!workspacesEnabled && settings.displayStripLayout.get() == DisplayStripLayout::single && managed.size() >= 2) {
        spanMembers = sortedByDisplayOrder(managed);
        span = spanDisplay(spanMembers);
        managedSet = {span->id};
    } else {
        for (const auto& display : managed) managedSet.insert(display.id);
    }

    std::set<std::string> removed;
    std::set_difference(previous.begin(), previous.end(), managedSet.begin(), managedSet.end(),
                        std::inserter(removed, removed.end()));
    // Saved while the states still carry their old frames and flags, which the loops below
    // overwrite.
    if (!removed.empty()) saveRuleDecisions();

    connectedDisplays = adjusted;
    // Every state starts as disconnected and the listed screens are switched back on. A state
    // whose screen is gone stays in the table with its strips, ready for the screen's return.
    for (auto& [id, state] : displays) state->isConnected = false;
    // Loaded by the first update that changes a usable height, shared by the later ones and
    // written once after them. It stays empty when no height changed.
    std::optional<std::map<std::string, SavedStrip>> pendingLayout;
    for (const auto& display : adjusted) {
        std::shared_ptr<DisplayState> state;
        if (auto it = displays.find(display.id); it != displays.end()) {
            state = it->second;
            updateDisplayInfo(*state, pendingLayout, display);
            state->isConnected = true;
        } else {
            state = makeDisplayState(display);
        }
        if (span) {
            state->isManaged = false;
        } else {
            state->isManaged = managedSet.contains(display.id);
            // A display that was not managed before must have its current space reconciled again,
            // whatever an earlier spell of management left in the flag.
            if (state->isManaged && !previous.contains(display.id)) state->hasReconciledCurrentSpace = false;
        }
    }
    activeSpanID = span ? std::optional<std::string>(span->id) : std::nullopt;
    // Clears the flag on every span state, including one left from an earlier arrangement that the
    // screen list does not mention. It must run before the current span is marked as managed
    // below.
    for (auto& [id, state] : displays) {
        if (!state->spanMembers.empty()) state->isManaged = false;
    }
    if (span) {
        std::shared_ptr<DisplayState> state;
        if (auto it = displays.find(span->id); it != displays.end()) {
            state = it->second;
            updateSpanInfo(*state, pendingLayout, *span, spanMembers);
        } else {
            state = makeDisplayState(*span);
            // A new state has no strips to rescale, so the members are set directly instead of
            // through `updateSpanInfo`.
            state->spanMembers = spanMembers;
        }
        state->isConnected = true;
        state->isManaged = true;
        if (!previous.contains(span->id)) state->hasReconciledCurrentSpace = false;
    }
    if (pendingLayout) saveLayout(*pendingLayout);

    for (auto& [id, state] : displays) {
        if (state->isConnected && state->isManaged) continue;
        state->overlays->hideAll();
        state->pointerEdge.reset();
    }
    if (defaults->hasValue(kLegacyLayoutKey) &&
        std::any_of(adjusted.begin(), adjusted.end(), [](const DisplayInfo& d) { return d.isPrimary; })) {
        saveRuleDecisions();
    }
    // A scroll under way on a display that left the managed set is dropped, also when that display
    // has just become part of a span.
    if (scrollingDisplayID && !managedSet.contains(*scrollingDisplayID)) {
        interactiveScroll = false;
        scrollingDisplayID.reset();
        wheelScrollActive = false;
    }

    reconcileDisplays(spaces, true);

    // The ids are copied out before any release, so the table is not being walked while window
    // state is torn down.
    std::vector<WindowID> orphaned;
    for (const auto& [id, displayID] : windowDisplays) {
        if (removed.contains(displayID)) orphaned.push_back(id);
    }
    // Released in window order, whatever order the table keeps.
    std::sort(orphaned.begin(), orphaned.end());
    // A focus request aimed at a window about to be released is abandoned together with its
    // bookkeeping.
    if (pendingFocus && std::find(orphaned.begin(), orphaned.end(), pendingFocus->id) != orphaned.end()) {
        focus->raise();
        pendingFocus.reset();
        lastFocusRequest.reset();
        supersededFocus.clear();
    }
    for (WindowID id : orphaned) {
        // A check still waiting for the window is cancelled before its state goes.
        if (auto it = externalChecks.find(id); it != externalChecks.end()) {
            if (it->second) it->second->cancel();
            externalChecks.erase(it);
        }
        releaseWindowState(id);
    }

    // The refresh is scheduled when the managed set changed; the dock and the state listener are
    // told after every rebuild, since frames can change without it.
    if (isRunning && managedSet != previous) scheduleRefresh();
    refreshDock();
    if (onStateChange) onStateChange();
}

// Hands the state's own member list back, so the members stay as they are and only the info
// changes.
void WindowManager::updateDisplayInfo(DisplayState& state, std::optional<std::map<std::string, SavedStrip>>& pendingLayout,
                                      const DisplayInfo& info) {
    updateSpanInfo(state, pendingLayout, info, state.spanMembers);
}

// The metrics are taken on both sides of the assignment, because they are derived from the state:
// `before` must be computed while the old info is in place. Live strips are rescaled at once,
// saved ones through `pendingLayout`, which the caller writes.
void WindowManager::updateSpanInfo(DisplayState& state, std::optional<std::map<std::string, SavedStrip>>& pendingLayout,
                                   const DisplayInfo& info, const std::vector<DisplayInfo>& members) {
    const LayoutMetrics before = makeLayoutMetrics(layoutMetricsFor(state));
    state.info = info;
    state.spanMembers = members;
    const LayoutMetrics after = makeLayoutMetrics(layoutMetricsFor(state));
    for (const auto& [space, strip] : state.strips) strip->rescalePreferredHeights(before, after);
    for (const auto& [key, strip] : state.extraStrips) strip->rescalePreferredHeights(before, after);
    // With an unchanged usable height the saved layouts are neither loaded nor rewritten.
    if (before.usableHeight() == after.usableHeight()) return;
    if (!pendingLayout) pendingLayout = savedLayout();
    // The slash belongs to the prefix: without it, display "1" would also match keys of display
    // "12".
    const std::string prefix = state.info.id + "/";
    for (auto& [key, saved] : *pendingLayout) {
        if (key.starts_with(prefix)) saved.rescalePreferredHeights(before, after);
    }
}

}  // namespace sliverine
