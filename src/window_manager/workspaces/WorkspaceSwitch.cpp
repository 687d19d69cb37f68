// Showing another workspace on a display, and sending the focused window into one: the start, the
// hides of the leaving windows with their 2-second bound, the commit and the abort.
//
// A transition hides the windows that leave by minimizing them on their applications' queues; it
// commits once every hide has succeeded and aborts on the first failure or after 2.0 s. Work that
// reports later (the timeout, each hide) holds the transition weakly and acts only while it is
// still the running one.

#include <unordered_set>

#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/input/Pointer.hpp"
#include "system/QuartzRect.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/workspaces/SavedStripFolding.hpp"

namespace sliverine {

namespace {

/// How long the leaving windows may take to hide.
constexpr double kHideTimeout = 2.0;

// Workspace 1 is written as an absent number, 3 as 3. Scopes are compared for equality, so a key
// carrying an explicit 1 would not match the strips and memberships of workspace 1.
DisplayStripKey workspaceKey(const DisplayState& state, std::int64_t workspace) {
    return {state.info.id, state.space.id, workspace >= 2 ? std::optional<std::int64_t>(workspace) : std::nullopt};
}

std::set<WindowID> onScreenSet() {
    const auto listed = WindowServer::onScreenIDs();
    return {listed.begin(), listed.end()};
}

}  // namespace

void WindowManager::switchWorkspace(std::int64_t number, WorkspaceCommandKind kind, std::shared_ptr<DisplayState> state,
                                    bool keyboard) {
    startWorkspaceTransition(number, kind, std::move(state), keyboard, std::nullopt, nullptr);
}

// Goes to a given workspace with `window` to be focused at the commit. If the switch does not
// complete, the window's application is refreshed instead; only its pid is kept for that.
void WindowManager::switchWorkspaceToRevealWindow(std::int64_t workspace, const std::shared_ptr<DisplayState>& state,
                                                  const ManagedWindowRef& window) {
    const Pid pid = window->pid;
    startWorkspaceTransition(workspace, WorkspaceCommandKind::absolute, state, false, window->id,
                             weakly<AutomationResult>([pid](WindowManager& self, AutomationResult result) {
                                 if (result != AutomationResult::completed) self.scheduleRefresh(pid);
                             }));
}

void WindowManager::switchWorkspaceForAutomation(std::int64_t number, WorkspaceCommandKind kind,
                                                 std::shared_ptr<DisplayState> state, std::optional<WindowID> window,
                                                 std::function<void(AutomationResult)> completion) {
    startWorkspaceTransition(number, kind, std::move(state), false, window, std::move(completion));
}

// Checks whether the switch can start, picks the windows that leave, publishes the transition and
// queues one hide for each. The rest happens in workspaceHideCompleted, which commits or aborts;
// only a switch with nothing to hide commits within this call.
void WindowManager::startWorkspaceTransition(std::int64_t number, WorkspaceCommandKind kind,
                                             std::shared_ptr<DisplayState> state, bool keyboard,
                                             std::optional<WindowID> revealing,
                                             std::function<void(AutomationResult)> completion) {
    platform::assertMainQueue();
    // A switch that does not start answers on the next turn, as one that runs does.
    const auto stop = [&](AutomationResult result) {
        // Usable only up to the point where `completion` is moved into the transition, because the
        // lambda refers to the parameter itself.
        if (completion) onMain([completion, result](WindowManager&) { completion(result); });
    };
    if (const auto refusal = automationReadiness()) return stop(*refusal);
    if (!workspacesEnabled) return stop(AutomationResult::noChange);
    if (!state) state = targetDisplayState(true);
    if (!state || !isManaged(*state) || !state->hasReconciledCurrentSpace) return stop(AutomationResult::noChange);

    const std::int64_t current = state->activeWorkspace;
    const auto target = resolveWorkspaceNumber(current, workspaceCount, number, kind == WorkspaceCommandKind::relative);
    // A relative step can land where it began: with a single workspace, next leads from 1 to 1,
    // which changes nothing.
    if (!target || *target == current) return stop(AutomationResult::noChange);

    const DisplayStripKey scope = workspaceKey(*state, current);
    const auto leaving = stripFor(scope, *state);

    std::set<WindowID> leavingWindows;
    std::optional<WindowID> sending;
    if (kind == WorkspaceCommandKind::send) {
        const auto front = platform::Workspace::frontmostApplication();
        const auto tracked = actualFocusedWindow ? windows.find(*actualFocusedWindow) : windows.end();
        // A window is sent only if it is tracked, sits in the strip being shown and belongs to the
        // frontmost application. Otherwise the last known focus could name a window the person is
        // not working in.
        if (tracked == windows.end() || !leaving->columnIndex(tracked->first) || !front ||
            front->processIdentifier() != tracked->second->pid) {
            return stop(AutomationResult::noChange);
        }
        sending = tracked->first;
        leavingWindows.insert(tracked->first);
    } else {
        // A strip may list ids that are not tracked; they have no window to minimize, and the
        // lookup by id in the hide loop needs an entry for each.
        for (const WindowID id : leaving->allWindows())
            if (windows.contains(id)) leavingWindows.insert(id);
    }

    // The book learns who belongs to the leaving workspace before anything is minimized. A later
    // switch back gathers its arriving windows from these memberships as well as from the strip.
    recordWorkspaceMembership(*leaving, scope);
    saveRuleDecisions();

    workspaceError.reset();
    // A confirmation still running for an earlier switch compares this number with the one it
    // captured, and ends as unconfirmed once they differ.
    ++actionGeneration;
    cancelHoverFocus();
    pointerFollow.request.reset();
    focus->raise();
    pendingFocus.reset();
    lastFocusRequest.reset();
    supersededFocus.clear();

    auto transition = std::make_shared<WorkspaceTransition>();
    transition->scope = scope;
    transition->destination = *target;
    transition->sending = sending;
    // Set only for a keyboard switch with the setting on; the commit passes its mere presence on
    // to focusWindow.
    if (keyboard && settings.mouseFollowsFocus.get()) transition->pointerOrigin = quartzRect(platform::mouseLocation());
    // `windows` keeps the full set for the commit and the abort, while `hides.pending` tracks the
    // hides still to be answered.
    transition->windows = leavingWindows;
    transition->hides.pending = leavingWindows;
    transition->revealing = revealing;
    transition->completion = std::move(completion);
    // Published before the first hide is queued, since each report is accepted only if its
    // transition is this very one.
    workspaceTransition = transition;

    state->overlays->hideAll();

    // Without a hide no report would ever arrive to trigger the commit.
    if (leavingWindows.empty()) return commitWorkspaceTransition(transition, state);

    const std::weak_ptr<WorkspaceTransition> weakTransition = transition;
    const std::weak_ptr<DisplayState> weakState = state;
    afterOnMain(kHideTimeout, [weakTransition](WindowManager& self) { self.workspaceTransitionTimedOut(weakTransition); });
    for (const WindowID id : leavingWindows) {
        touched.insert(id);
        windowDisplays[id] = state->info.id;
        // A check still pending for this window is cancelled before its entry goes; the entry may
        // hold no check at all.
        if (auto check = externalChecks.find(id); check != externalChecks.end()) {
            if (check->second) check->second->cancel();
            externalChecks.erase(check);
        }
        mover->hideWindow(windows.table().at(id), weakly<std::optional<bool>>([id, weakState, weakTransition](
                                                                           WindowManager& self, std::optional<bool> report) {
                              self.workspaceHideCompleted(hideOutcome(report), id, weakState, weakTransition);
                          }));
    }
}

// Takes the outcome of one hide. A report from a transition that is over is ignored first, then a
// changed situation aborts, and only then does the outcome count. The order matters: a stale
// report must not abort the switch that runs now.
void WindowManager::workspaceHideCompleted(HideOutcome outcome, WindowID id, const std::weak_ptr<DisplayState>& weakState,
                                           const std::weak_ptr<WorkspaceTransition>& weakTransition) {
    const auto transition = weakTransition.lock();
    const auto state = weakState.lock();
    if (!transition || !state || transition != workspaceTransition) return;
    // A hide can take a while, and meanwhile management may have stopped, a mouse button may have
    // gone down or the display may show another strip. Committing then would act on a layout the
    // switch did not start from.
    if (!isManaged(*state) || !accessibilityAllowsManagement || isPracticing || mouseDown || mouseDragging ||
        !(state->currentKey() == transition->scope)) {
        return abortWorkspaceTransition(true);
    }
    // A window that closed while it was being hidden is as good as hidden: it no longer shows.
    if (outcome == HideOutcome::failed && (!windows.contains(id) || !WindowServer::onScreenIDs().contains(id)))
        outcome = HideOutcome::hidden;
    // With three windows pending, two successes answer wait and the third answers done. After a
    // failure the transition is ended, so the remaining reports stop at the check at the top.
    switch (transition->hides.finishHide(id, outcome)) {
        case WorkspaceHideBatch::Answer::done:
            return commitWorkspaceTransition(transition, state);
        case WorkspaceHideBatch::Answer::failed:
            return abortWorkspaceTransition(true);
        case WorkspaceHideBatch::Answer::wait:
            return;
    }
}

void WindowManager::workspaceWindowGone(WindowID id) {
    if (!workspaceTransition || !workspaceTransition->hides.pending.contains(id)) return;
    // Forgetting the window dropped its hide: count it here, once the forgetting is over.
    const std::weak_ptr<WorkspaceTransition> weakTransition = workspaceTransition;
    // If the display is gone too, the weak state is empty and the report below does nothing; the
    // transition then ends by its timeout.
    const auto state = displays.find(workspaceTransition->scope.displayID);
    const std::weak_ptr<DisplayState> weakState = state == displays.end() ? nullptr : state->second;
    onMain([id, weakState, weakTransition](WindowManager& self) {
        self.workspaceHideCompleted(HideOutcome::hidden, id, weakState, weakTransition);
    });
}

void WindowManager::workspaceTransitionTimedOut(const std::weak_ptr<WorkspaceTransition>& weakTransition) {
    // An expired transition and an empty `workspaceTransition` are both null, so equality alone
    // would not prove that one is running.
    const auto transition = weakTransition.lock();
    if (transition && transition == workspaceTransition) abortWorkspaceTransition(true);
}

// A send leaves the shown workspace as it is and answers its completion directly; a switch shows
// the destination and leaves the answer to the confirmation passes.
void WindowManager::commitWorkspaceTransition(const std::shared_ptr<WorkspaceTransition>& transition,
                                              const std::shared_ptr<DisplayState>& state) {
    if (transition->sending) return commitWorkspaceSend(transition, state);
    commitWorkspaceSwitch(transition, state);
}

// Builds live columns from the strip's saved form without showing them. `pendingRestore` must be
// set, as it is read unchecked, and the columns the strip has are discarded.
void WindowManager::restoreStripForSend(Strip& strip, const DisplayStripKey& key) {
    // Only windows that still belong there: a saved form outlives its windows, whose numbers
    // come back for other windows after a restart, and a window another strip shows stays there.
    std::set<WindowID> placed;
    for (const auto& other : allStrips(displays)) {
        const auto held = other->allWindows();
        placed.insert(held.begin(), held.end());
    }
    const auto saved = filterSavedStripWindows(*strip.pendingRestore, [&](WindowID id) {
        const auto tracked = windows.find(id);
        if (tracked == windows.end() || placed.contains(id)) return false;
        const auto membership = workspaceMembership(*tracked->second);
        return membership && membership->scope == key;
    });
    strip.columns.clear();
    for (const auto& column : saved.columns) strip.columns.push_back(Column::fromSaved(column, column.windows));
    strip.setFocusedIndexClamped(saved.focusedIndex);
    strip.preferredHeights = saved.preferredHeights.value_or(HeightRows{});
    strip.lastFocusedWindows = saved.lastFocusedWindows.value_or(std::map<std::string, WindowID>{});
    // A fresh spring with value and target equal puts the strip at its saved position with no
    // movement left over.
    strip.scroll = Spring{};
    strip.scroll.value = strip.scroll.target = saved.scrollPosition.value_or(0);
    // The saved window decides over the saved index. The index set above stands only when no
    // window was saved or none of the columns holds it.
    if (saved.focusedWindow) {
        if (const auto index = strip.columnIndex(*saved.focusedWindow)) {
            strip.focusedIndex = *index;
            auto& column = *strip.columns[static_cast<std::size_t>(*index)];
            column.activeIndex = column.indexOf(*saved.focusedWindow).value_or(column.activeIndex);
        }
    }
    // Marks the strip as live; the next send would otherwise rebuild it from the saved form and
    // lose what was added since.
    strip.pendingRestore.reset();
}

// Moves one minimized window into the strip of a workspace that stays out of sight.
// `activeWorkspace` does not change, so the display goes on showing the leaving strip without that
// window.
void WindowManager::commitWorkspaceSend(const std::shared_ptr<WorkspaceTransition>& transition,
                                        const std::shared_ptr<DisplayState>& state) {
    const WindowID sent = *transition->sending;
    const auto leaving = stripFor(transition->scope, *state);
    const DisplayStripKey key = workspaceKey(*state, transition->destination);
    const auto destination = stripFor(key, *state);
    // Must come before the transfer, because restoring clears the columns and would throw the sent
    // window out again.
    if (destination->pendingRestore) restoreStripForSend(*destination, key);
    const auto focused = destination->focusedColumn();
    // Remembered as a window and not as an index: the arriving column can shift the others, so the
    // position is looked up again after the transfer. An empty destination has nothing to keep,
    // and the transfer's own focus stands.
    const std::optional<WindowID> keptFocus = focused ? focused->activeWindow() : std::nullopt;

    const auto metrics = makeLayoutMetrics(layoutMetricsFor(*state));
    // The transition is still the running one here, which the abort needs in order to cancel its
    // hides and answer its completion.
    if (!windows.contains(sent) || !leaving->transferWindow(sent, *destination, metrics, metrics, 0, true)) {
        return abortWorkspaceTransition(true);
    }
    if (keptFocus) {
        if (const auto index = destination->columnIndex(*keptFocus)) destination->focusedIndex = *index;
    }
    // Recorded after the transfer, when the destination strip already contains the sent window.
    // Its targets and frames from the old layout are then dropped, and it counts as hidden on
    // purpose.
    recordWorkspaceMembership(*destination, key);
    tabTargets.erase(sent);
    layoutFrames.erase(sent);
    parkedTargets.erase(sent);
    workspaceReveals.pending.erase(sent);
    workspaceHidden.insert(sent);
    needsRecovery.erase(sent);
    workspaceTransition.reset();

    revealFocusedColumn(*state, false, false);
    layoutDisplay(state);
    // The sent window had the focus, so it passes to whichever window is now active in the strip
    // that stays.
    if (const auto column = leaving->focusedColumn()) {
        if (const auto active = column->activeWindow()) focusWindow(*active, false);
    }
    saveRuleDecisions();
    if (onStateChange) onStateChange();
    if (transition->completion) transition->completion(AutomationResult::completed);
}

// Makes the destination the shown workspace. The leaving windows are marked hidden first, then the
// selection changes, then the arriving windows lose their hidden marks, and only after that is the
// strip reconciled, laid out and focused.
void WindowManager::commitWorkspaceSwitch(const std::shared_ptr<WorkspaceTransition>& transition,
                                          const std::shared_ptr<DisplayState>& state) {
    const std::int64_t destination = transition->destination;
    for (const WindowID id : transition->windows) {
        // A window that closed during the hides gets no hidden mark.
        if (!windows.contains(id)) continue;
        workspaceHidden.insert(id);
        workspaceReveals.pending.erase(id);
        needsRecovery.erase(id);
    }

    state->activeWorkspace = destination;
    const std::string spaceText = state->info.id + "/" + std::to_string(state->space.id);
    // Going to workspace 3 stores 3, while going to 1 removes the entry, and selectedWorkspace
    // reads a missing entry as 1.
    if (destination >= 2) {
        workspaces.selected[spaceText] = destination;
    } else {
        workspaces.selected.erase(spaceText);
    }
    // The book is written with the rest of the state at the end of the commit, in this same turn.
    state->hasReconciledCurrentSpace = false;
    // From here on a late hide report or the timeout finds its transition no longer running and
    // does nothing.
    workspaceTransition.reset();

    const DisplayStripKey key = workspaceKey(*state, destination);
    const auto strip = stripFor(key, *state);
    std::set<WindowID> arriving;
    for (const WindowID id : strip->allWindows()) arriving.insert(id);
    // The strip alone is not enough: the book can assign windows to this workspace that the strip
    // does not hold, and they have to lose their hidden marks too.
    for (const auto& [id, membership] : workspaces.windows) {
        if (membership.scope.displayID == key.displayID && membership.scope.spaceID == key.spaceID &&
            membership.scope.workspace == key.workspace) {
            arriving.insert(id);
        }
    }
    {
        // Hides begun outside a switch may still be under way for arriving windows. With the entry
        // erased, finishWorkspaceHide returns at once and cannot mark a window hidden that is
        // about to show. The block releases the mover's lock before the layout below.
        std::lock_guard guard(mover->lock);
        for (const WindowID id : arriving)
            if (workspaceHides.erase(id) > 0) mover->cancelPendingLocked(id);
    }
    for (const WindowID id : arriving) {
        workspaceHidden.erase(id);
        if (auto tab = tabTargets.find(id); tab != tabTargets.end() && tab->second.hidden) tab->second.owner = key;
    }
    if (!strip->columns.empty()) strip->restsWhereReleased = true;

    reconcileStrip(*state, onScreenSet());
    // The window brought back by un-minimizing it is the one the person wants in front.
    if (transition->revealing) {
        // Looked up after the reconciling, which may have changed the columns and so the index.
        if (const auto index = strip->columnIndex(*transition->revealing)) {
            strip->focusedIndex = *index;
            const auto& column = strip->columns[static_cast<std::size_t>(*index)];
            column->activeIndex = column->indexOf(*transition->revealing).value_or(column->activeIndex);
        }
    }
    // Follows the choice of the focused column, since the reveal and the layout both depend on it.
    revealFocusedColumn(*state, false, false);
    layoutDisplay(state);
    if (const auto column = strip->focusedColumn()) {
        if (const auto active = column->activeWindow()) focusWindow(*active, transition->pointerOrigin.has_value());
    }
    saveRuleDecisions();
    if (onStateChange) onStateChange();
    // The completion is not called here; the confirmation answers it once the windows are seen in
    // place, or as unconfirmed at the latest when its deadline passes.
    beginWorkspaceConfirmation(state, key, transition->completion);
}

// Ends the running transition and puts the scope it started from back in order. Taking it out of
// the member first means that a second abort finds nothing, and that whatever is called below sees
// no switch running.
void WindowManager::abortWorkspaceTransition(bool refocus) {
    const auto transition = std::move(workspaceTransition);
    if (!transition) return;
    workspaceTransition.reset();
    {
        std::lock_guard guard(mover->lock);
        // Covers the whole set, including windows whose hide has already reported, and not just
        // those still pending.
        for (const WindowID id : transition->windows) mover->cancelPendingLocked(id);
    }
    const auto found = displays.find(transition->scope.displayID);
    // If the display is gone, unmanaged or showing another strip, there is no layout of this scope
    // to put back; the completion and the error still follow.
    if (found != displays.end() && found->second->currentKey() == transition->scope && isManaged(*found->second)) {
        const auto state = found->second;
        layoutDisplay(state);
        if (refocus && !isPracticing) {
            const auto strip = state->currentStrip();
            const auto column = strip ? strip->focusedColumn() : nullptr;
            if (const auto active = column ? column->activeWindow() : std::nullopt) focusWindow(*active, false);
        }
    }
    if (transition->completion) transition->completion(AutomationResult::unconfirmed);
    setWorkspaceError();
}

// The text is set before the state change is announced, so a listener reads the new message.
// startWorkspaceTransition clears it once another switch has passed its checks.
void WindowManager::setWorkspaceError() {
    workspaceError = platform::localized("Sliverine could not confirm the workspace change.");
    if (onStateChange) onStateChange();
}

}  // namespace sliverine
