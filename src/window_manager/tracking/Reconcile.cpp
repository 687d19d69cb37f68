// Reconciliation of strips with the window server after each refresh batch: windows of hidden
// workspaces are minimized; each managed display's current strip loses the windows that left,
// takes back its saved layout and pins, and admits the windows that are new to it.

#include <algorithm>

#include "platform/runtime/Runtime.hpp"
#include "strip/OffscreenParking.hpp"
#include "strip/WindowTable.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/tracking/ReconcilePass.hpp"
#include "window_manager/tracking/StripAdmission.hpp"

namespace sliverine {

namespace {

/// Frames of admitted windows are sent again this long after admission.
constexpr double kForgetAppliedDelay = 0.6;

/// The display of a frame that is a member of the state; false for an unreadable frame.
bool liesOn(const DisplayState& state, const std::vector<DisplayInfo>& connected, const platform::Rect& frame) {
    const DisplayInfo* best = bestDisplayIn(connected, frame);
    return best && state.coversDisplayID(best->id);
}

/// The pass's tracked windows by the display they lie on, taken now if the pass has not yet.
const std::vector<std::vector<WindowID>>& windowsByDisplay(const WindowManager& wm, ReconcilePass& pass) {
    if (pass.byDisplay) return *pass.byDisplay;
    auto& byDisplay = pass.byDisplay.emplace(wm.connectedDisplays.size());
    for (const auto& [id, window] : wm.windows) {
        const auto frame = readableFrame(window->lastKnownFrame);
        if (!frame) continue;
        if (const DisplayInfo* best = bestDisplayIn(wm.connectedDisplays, *frame)) {
            byDisplay[static_cast<std::size_t>(best - wm.connectedDisplays.data())].push_back(id);
        }
    }
    return byDisplay;
}

/// Whether the window's rule decision, if it has one, tiles it; the floated ones are taken for the
/// pass at the first question, again only when a decision changed since they were last taken.
bool decisionTiles(WindowManager& wm, ReconcilePass& pass, WindowID id) {
    if (!pass.floated) {
        auto& floated = wm.floatedDecisions;
        if (floated.changes != wm.windowRuleDecisions.changes()) {
            floated.windows.clear();
            for (const auto& [window, decision] : wm.windowRuleDecisions) {
                if (decision.effectiveDisposition() != AppRule::Disposition::tile) floated.windows.push_back(window);
            }
            floated.changes = wm.windowRuleDecisions.changes();
        }
        pass.floated = &floated.windows;
    }
    return !std::binary_search(pass.floated->begin(), pass.floated->end(), id);
}

/// What the strip change of one reconcile works with, captured before it runs.
struct ReconcilePlan {
    DisplayStripKey key;
    std::vector<WindowID> gone;
    std::vector<WindowManager::RuleAdmission> admissions;
    /// The state's own per-Space strips when it spans displays: never emptied for an admission.
    std::vector<StripRef> excluded;
    bool restorePins = false;
    std::map<std::string, std::vector<SavedColumn>> pinsByKey;
    std::map<WindowID, double> carried;
    LayoutMetrics metrics;
    bool stripWasEmpty = false;
};

/// Puts the saved layout (or, for pins alone, the strip's own picture) back: saved columns first,
/// with the windows present or admitted now, then the strip's other columns. The admissions the
/// layout placed are taken out of the plan.
void restoreSavedLayout(WindowManager& wm, Strip& strip, ReconcilePlan& plan) {
    std::optional<SavedStrip> saved = strip.pendingRestore;
    if (!saved && plan.restorePins) saved = strip.snapshot();
    if (!saved) return;
    strip.pendingRestore.reset();
    const SavedStrip layout = saved->remappingScopes(plan.pinsByKey);

    std::map<WindowID, const WindowManager::RuleAdmission*> byID;
    for (const auto& admission : plan.admissions) byID.emplace(admission.window->id, &admission);
    const auto windowsNow = strip.allWindows();
    const std::set<WindowID> present(windowsNow.begin(), windowsNow.end());
    auto old = std::move(strip.columns);
    strip.columns.clear();

    for (const auto& column : layout.columns) {
        std::vector<WindowID> ids;
        for (const WindowID id : column.windows) {
            if (present.contains(id) || byID.contains(id)) ids.push_back(id);
        }
        if (ids.empty()) continue;
        for (const WindowID id : ids) {
            std::optional<double> height;
            if (const auto c = plan.carried.find(id); c != plan.carried.end()) {
                height = c->second;
            } else if (layout.preferredHeights && layout.preferredHeights->contains(id)) {
                height = layout.preferredHeights->at(id);
            } else if (const auto own = strip.preferredHeights.find(id); own != strip.preferredHeights.end()) {
                height = own->second;
            } else if (const auto a = byID.find(id); a != byID.end()) {
                height = plan.metrics.snappedHeight(a->second->frame.height());
            }
            if (height) {
                strip.preferredHeights[id] = *height;
            } else {
                strip.preferredHeights.erase(id);
            }
        }
        for (const WindowID id : ids) {
            byID.erase(id);
            if (auto* d = wm.windowRuleDecisions.changing(id)) d->hasPlaced = true;
            const auto member = wm.workspaces.windows.find(id);
            const bool ownScope = member != wm.workspaces.windows.end() && member->second.scope == plan.key;
            auto tab = wm.tabTargets.find(id);
            if ((column.pin || ownScope) && tab != wm.tabTargets.end() && tab->second.hidden) tab->second.owner = plan.key;
        }
        strip.columns.push_back(Column::fromSaved(column, ids));
    }
    strip.appendColumns(std::move(old));
    strip.setFocusedIndexClamped(layout.focusedIndex);
    if (wm.workspacesEnabled) {
        if (layout.focusedWindow) {
            if (const auto index = strip.columnIndex(*layout.focusedWindow)) {
                strip.focusedIndex = *index;
                auto& column = *strip.columns[static_cast<std::size_t>(*index)];
                column.activeIndex = column.indexOf(*layout.focusedWindow).value_or(0);
            }
        }
        if (layout.scrollPosition && std::isfinite(*layout.scrollPosition)) {
            strip.scroll = Spring{*layout.scrollPosition, *layout.scrollPosition, 0};
            strip.restsWhereReleased = true;
        }
    }
    strip.lastFocusedWindows.clear();
    if (layout.lastFocusedWindows) {
        for (const auto& [display, window] : *layout.lastFocusedWindows) {
            if (strip.columnIndex(window)) strip.lastFocusedWindows[display] = window;
        }
    }
    std::erase_if(plan.admissions, [&](const auto& admission) { return !byID.contains(admission.window->id); });
}

/// The strip change of one reconcile: the departed windows go, the admitted ones leave every
/// other strip, the saved layout comes back and the rest are admitted by rule.
void admitNewWindows(WindowManager& wm, DisplayState& state, Strip& strip, ReconcilePlan& plan) {
    for (const WindowID id : plan.gone) {
        strip.removeWindow(id);
        const auto member = wm.workspaces.windows.find(id);
        if (member != wm.workspaces.windows.end() && member->second.scope == plan.key) wm.workspaces.windows.erase(member);
    }
    const std::vector<StripRef> everyStrip = WindowManager::allStrips(wm.displays);
    for (const auto& admission : plan.admissions) {
        const WindowID id = admission.window->id;
        for (const auto& other : everyStrip) {
            if (other.get() == &strip || std::find(plan.excluded.begin(), plan.excluded.end(), other) != plan.excluded.end()) {
                continue;
            }
            other->removeWindow(id);
        }
        wm.windowDisplays[id] = plan.key.displayID;
    }
    restoreSavedLayout(wm, strip, plan);
    for (const auto& admission : plan.admissions) {
        if (const auto c = plan.carried.find(admission.window->id); c != plan.carried.end()) {
            strip.preferredHeights[admission.window->id] = c->second;
        }
    }
    wm.admitWindows(plan.admissions, state, strip, plan.metrics, plan.stripWasEmpty, false);
    strip.setFocusedIndexClamped(strip.focusedIndex);
    strip.splitOverfullStacks(plan.metrics);
}

}  // namespace

bool WindowManager::isRecordedMinimizedTab(const ManagedWindow& window) const {
    std::lock_guard guard(mover->lock);
    return mover->isMinimizedTab(window);
}

void WindowManager::assignSnapshotWindows(const OnScreenWindows& onScreen) {
    if (!workspacesEnabled || isPracticing) return;
    // Only windows of a workspace not shown on a managed display can need a hide: nothing below
    // changes the displays or the workspaces shown, so the others are passed over here, without
    // a copy. A release below erases from the book: walk a copy of the rest and pass over
    // entries gone or changed meanwhile.
    std::vector<std::pair<WindowID, WorkspaceBook::Membership>> entries;
    const DisplayStripKey* shownFor = nullptr;
    std::int64_t shown = 1;
    for (const auto& [id, membership] : workspaces.windows) {
        const auto display = displays.find(membership.scope.displayID);
        if (display == displays.end() || !display->second->isManaged || !display->second->isConnected) continue;
        if (!shownFor || shownFor->displayID != membership.scope.displayID || shownFor->spaceID != membership.scope.spaceID) {
            shownFor = &membership.scope;
            shown = workspaces.selectedWorkspace(membership.scope.displayID, membership.scope.spaceID);
        }
        if (membership.scope.workspace.value_or(1) != shown) entries.emplace_back(id, membership);
    }
    for (const auto& [id, membership] : entries) {
        const auto still = workspaces.windows.find(id);
        if (still == workspaces.windows.end() || !(still->second == membership)) continue;
        const auto display = displays.find(membership.scope.displayID);
        if (display == displays.end() || !display->second->isManaged || !display->second->isConnected) continue;
        const auto selected = workspaces.selectedWorkspace(membership.scope.displayID, membership.scope.spaceID);
        if (membership.scope.workspace.value_or(1) == selected) continue;
        if ((workspaceHidden.contains(id) && !onScreen.contains(id)) || workspaceHides.contains(id) ||
            restoreInFlight.contains(id)) {
            continue;
        }
        if (workspaceTransition && workspaceTransition->scope.displayID == membership.scope.displayID) continue;
        const auto tracked = windows.find(id);
        if (tracked == windows.end()) continue;
        const auto current = workspaceMembership(*tracked->second);
        if (!current || !(*current == membership)) continue;
        if (!onScreen.contains(id) && !isRecordedMinimizedTab(*tracked->second) &&
            display->second->space.id != membership.scope.spaceID) {
            continue;
        }
        if (!ruleAllowsTiling(*tracked->second, onScreen, true)) {
            releaseWorkspaceWindow(id);
            continue;
        }
        workspaceHides.insert(id);
        touched.insert(id);
        workspaceHidden.erase(id);
        windowDisplays[id] = membership.scope.displayID;
        mover->hideWindow(tracked->second, weakly<std::optional<bool>>([id, membership](WindowManager& self, std::optional<bool> result) {
                              self.finishWorkspaceHide(id, membership, hideOutcome(result));
                          }));
    }
}

bool WindowManager::awaitsReturningWindows(const Strip& strip, const DisplayStripKey& key) const {
    if (!strip.pendingRestore || restoreInFlight.empty()) return false;
    for (const auto& column : strip.pendingRestore->columns) {
        for (const WindowID id : column.windows) {
            const auto reveal = workspaceReveals.pending.find(id);
            if (restoreInFlight.contains(id) && reveal != workspaceReveals.pending.end() && reveal->second.scope == key) return true;
        }
    }
    return false;
}

void WindowManager::reconcileStrip(DisplayState& state, const OnScreenWindows& onScreen) {
    ReconcilePass pass;
    reconcileStrip(state, onScreen, pass);
}

void WindowManager::reconcileStrip(DisplayState& state, const OnScreenWindows& onScreen, ReconcilePass& pass) {
    if (workspaceTransition && workspaceTransition->scope == state.currentKey()) return;
    // The saved layout waits for the windows it holds a place for while they are being brought
    // back, so that they take their places rather than arrive after the focused column; each
    // return that ends refreshes its application and comes back here.
    if (const auto waiting = stripFor(state.currentKey(), state); awaitsReturningWindows(*waiting, state.currentKey())) return;
    const bool reconciledBefore = state.hasReconciledCurrentSpace;
    state.hasReconciledCurrentSpace = true;

    ReconcilePlan plan;
    plan.key = state.currentKey();
    const auto strip = stripFor(plan.key, state);
    const auto canvas = layoutMetricsFor(state);
    plan.metrics = makeLayoutMetrics(canvas);
    const double now = platform::mediaTime();

    // Pins of the member displays, and the windows that come back as pinned or restored tabs.
    const auto& pins = loadedScopedPins();
    for (const auto& [display, memberKey] : memberStripKeys(state)) {
        const auto it = pins.find(memberKey.storageKey());
        if (it != pins.end() && !it->second.empty()) plan.pinsByKey.emplace(it->first, it->second);
    }
    std::set<WindowID> pinnedWindows;
    std::set<WindowID> tabbedPinnedWindows;
    for (const auto& [text, columns] : plan.pinsByKey) {
        for (const auto& column : columns) {
            pinnedWindows.insert(column.windows.begin(), column.windows.end());
            if (column.presentation == ColumnPresentation::tabbed) {
                tabbedPinnedWindows.insert(column.windows.begin(), column.windows.end());
            }
        }
    }
    std::set<WindowID> tabbedRestoreWindows;
    if (strip->pendingRestore) {
        for (const auto& column : strip->pendingRestore->columns) {
            if (column.presentation == ColumnPresentation::tabbed) {
                tabbedRestoreWindows.insert(column.windows.begin(), column.windows.end());
            }
        }
    }
    const auto hasOwnScope = [&](const ManagedWindow& window) {
        const auto membership = workspaceMembership(window);
        return membership && membership->scope == plan.key;
    };

    // `ruleAllowsTiling`, with the pass's decisions.
    const auto allowsTiling = [&](const ManagedWindow& window, bool accept) {
        return qualifiesForStrip(window, onScreen, accept) && decisionTiles(*this, pass, window.id);
    };

    splitOverfullStacksAnimated(state, *strip, plan.metrics);

    // Which of the strip's windows stay.
    const auto held = strip->allWindows();
    for (const WindowID id : held) {
        const auto tracked = windows.find(id);
        if (tracked == windows.end()) {
            plan.gone.push_back(id);
            continue;
        }
        const ManagedWindow& window = *tracked->second;
        const bool pending = workspaceReveals.isPending(id, plan.key, onScreen.contains(id), now);
        const auto tab = tabTargets.find(id);
        const bool ownTab = tab != tabTargets.end() && tab->second.owner == plan.key;
        const bool accept = pending || (ownTab && (tab->second.hidden || tab->second.revealingUntil > now)) ||
                            ((ownTab || tabbedPinnedWindows.contains(id) || hasOwnScope(window)) &&
                             isRecordedMinimizedTab(window));
        if (!allowsTiling(window, accept)) {
            plan.gone.push_back(id);
            continue;
        }
        // A window the manager has placed stays wherever it lies; its frame is read only otherwise.
        if (touched.contains(id)) continue;
        const auto frame = readableFrame(window.lastKnownFrame);
        if (frame && !liesOn(state, connectedDisplays, *frame)) plan.gone.push_back(id);
    }

    // The tracked windows that are new to it. Every test is a filter, so the cheap ones go first:
    // only the windows that lie on the state's displays are looked at, and those that may come
    // from elsewhere (being brought back, or recorded as hidden tabs); the windows held by the
    // current strips are gathered only when a window gets past every other test (on a settled
    // desktop none does). The admissions are sorted below, so the order they are found in is of
    // no account.
    const bool dragging = mouseDown && mouseDragging;
    WindowSet inStrip;
    inStrip.reserve(held.size());
    for (const WindowID id : held) inStrip.insert(id);
    std::optional<std::set<WindowID>> inSomeStrip;
    const auto consider = [&](WindowID id) {
        if (inStrip.contains(id) || restoreInFlight.contains(id)) return;
        const auto tracked = windows.find(id);
        if (tracked == windows.end()) return;
        const ManagedWindowRef& window = tracked->second;
        // A frame that is not finite is as good as none: the window cannot be placed by it.
        const auto frame = readableFrame(window->lastKnownFrame);
        if (!frame) return;
        const auto membership = workspaceMembership(*window);
        if (membership && isInHiddenWorkspace(*membership)) return;
        const auto reveal = workspaceReveals.pending.find(id);
        const bool returning = reveal != workspaceReveals.pending.end() && reveal->second.scope == plan.key &&
                               reveal->second.deadline > now;
        const bool accept = returning || ((tabbedPinnedWindows.contains(id) ||
                                           (tabbedRestoreWindows.contains(id) && unrecoveredAtLaunch.contains(id)) ||
                                           (membership && membership->scope == plan.key)) &&
                                          isRecordedMinimizedTab(*window));
        if (!accept && !liesOn(state, connectedDisplays, *frame)) return;
        if (!allowsTiling(*window, accept)) return;
        if (!inSomeStrip) inSomeStrip = windowsInCurrentStrips();
        if (inSomeStrip->contains(id)) return;
        plan.admissions.push_back({window, canvas.canvasRect(*frame), stripKeyForFrame(state, *frame)});
    };
    if (!dragging) {
        const auto& byDisplay = windowsByDisplay(*this, pass);
        for (std::size_t i = 0; i < connectedDisplays.size() && i < byDisplay.size(); ++i) {
            if (!state.coversDisplayID(connectedDisplays[i].id)) continue;
            for (const WindowID id : byDisplay[i]) consider(id);
        }
        // Only a window being brought back or a recorded hidden tab is taken from elsewhere; one
        // that lies on the state was considered above.
        std::set<WindowID> fromElsewhere;
        for (const auto& [id, entry] : workspaceReveals.pending) fromElsewhere.insert(id);
        for (const auto& [id, pid] : mover->minimizedTabIDs()) fromElsewhere.insert(id);
        for (const WindowID id : fromElsewhere) {
            const auto tracked = windows.find(id);
            if (tracked == windows.end()) continue;
            const auto frame = readableFrame(tracked->second->lastKnownFrame);
            if (frame && !liesOn(state, connectedDisplays, *frame)) consider(id);
        }
    }
    std::stable_sort(plan.admissions.begin(), plan.admissions.end(), admissionOrder);

    plan.restorePins = !reconciledBefore && !plan.pinsByKey.empty() && !strip->columns.empty();
    for (const auto& admission : plan.admissions) plan.restorePins |= pinnedWindows.contains(admission.window->id);
    if (plan.gone.empty() && plan.admissions.empty() && !plan.restorePins) {
        startAnimatorIfManaged();
        return;
    }

    const auto columnsBefore = strip->columns.size();
    plan.stripWasEmpty = columnsBefore == 0;
    for (const auto& admission : plan.admissions) {
        if (const auto height = carriedPreferredHeight(admission.window->id, state, *strip)) {
            plan.carried[admission.window->id] = *height;
        }
    }
    if (!state.spanMembers.empty()) {
        for (const auto& [space, own] : state.strips) plan.excluded.push_back(own);
    }

    changeStripAnimated(state, [&] { admitNewWindows(*this, state, *strip, plan); });

    recordWorkspaceMembership(*strip, plan.key);
    for (const WindowID id : plan.gone) {
        if (!windows.contains(id)) continue;
        const auto tab = tabTargets.find(id);
        if (tab != tabTargets.end() && tab->second.owner == plan.key) continue;
        releaseWindowState(id);
    }
    revealFocusedColumn(state, columnsBefore > 0, columnsBefore == 0);
    startAnimatorIfManaged();
    scheduleSave();

    if (!plan.admissions.empty()) {
        std::vector<WindowID> admitted;
        for (const auto& admission : plan.admissions) admitted.push_back(admission.window->id);
        afterOnMain(kForgetAppliedDelay, [admitted](WindowManager& self) { self.forgetAppliedFrames(admitted); });
    }
}

std::optional<double> WindowManager::carriedPreferredHeight(WindowID id, const DisplayState& state, const Strip& strip) const {
    const auto last = lastStrips.find(id);
    if (last == lastStrips.end()) return std::nullopt;
    const auto owner = displays.find(last->second.owner);
    if (owner == displays.end()) return std::nullopt;
    // Identity through the weak reference: a strip released since then is never mistaken for a
    // new one at the same address.
    const auto recorded = last->second.strip.lock();
    if (!recorded || recorded.get() == &strip) return std::nullopt;
    bool held = false;
    for (const auto& [space, own] : owner->second->strips) held = held || own == recorded;
    for (const auto& [key, own] : owner->second->extraStrips) held = held || own == recorded;
    if (!held) return std::nullopt;
    const auto height = recorded->preferredHeights.find(id);
    if (height == recorded->preferredHeights.end()) return std::nullopt;
    return carriedHeight(height->second, makeLayoutMetrics(layoutMetricsFor(*owner->second)),
                         makeLayoutMetrics(layoutMetricsFor(state)));
}

void WindowManager::recordWorkspaceMembership(const Strip& strip, const DisplayStripKey& key) {
    if (!workspacesEnabled) return;
    for (const WindowID id : strip.allWindows()) {
        const auto tracked = windows.find(id);
        if (tracked == windows.end()) continue;
        const Pid pid = tracked->second->pid;
        const auto observer = observers.find(pid);
        workspaces.windows[id] = WorkspaceBook::Membership{
            key, pid, observer != observers.end() ? observer->second->launchDate : std::nullopt};
    }
}

void WindowManager::forgetAppliedFrames(const std::vector<WindowID>& ids) {
    {
        std::lock_guard guard(mover->lock);
        for (const WindowID id : ids) mover->resetAppliedLocked(id);
    }
    startAnimatorIfManaged();
}

}  // namespace sliverine
