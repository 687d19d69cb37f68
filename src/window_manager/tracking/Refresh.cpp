// The refresh pipeline: dirty marks coalesced for 0.08 s, one batch of application scans with a
// 0.5 s deadline, each scan applied on the main queue, one reconcile per batch; and the save of
// the manager's state.

#include "platform/appkit/Workspace.hpp"
#include "platform/windowserver/WindowList.hpp"
#include "system/AXUIElement.hpp"
#include "system/AXWindowID.hpp"
#include "system/CurrentSpaces.hpp"
#include "system/WindowClassification.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/StoredRecords.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/tracking/ReconcilePass.hpp"
#include "window_manager/tracking/RuleDecisionRecords.hpp"

namespace sliverine {

namespace {
constexpr double kRefreshCoalescing = 0.08;
constexpr double kBatchDeadline = 0.5;
constexpr double kMetadataRescan = 0.4;

/// Whether the window server still lists a window (on any Space, minimized or not).
bool windowServerLists(std::uint32_t id) {
    // A window that is gone yields either no info or an empty array, and both count as not listed;
    // applyAppScan forgets a window on that answer when no tab record keeps it.
    auto info = platform::copyWindowInfo(platform::kWindowListOptionIncludingWindow, id);
    if (!info) return false;
    const auto* rows = info->array();
    return rows && !rows->empty();
}
}  // namespace

// ---- marking and passes -------------------------------------------------------------------------

void WindowManager::scheduleRefresh(std::optional<Pid> pid) {
    // The marks and flags below are plain members without a lock, so they belong to the main
    // queue.
    platform::assertMainQueue();
    if (pid) {
        dirtyPIDs.insert(*pid);
    } else {
        refreshAllPending = true;
    }
    // Later marks join the pass already due and do not push it back: marks at 0, 0.03 and 0.07 s
    // are all handled by the pass at 0.08 s.
    if (refreshScheduled) return;
    refreshScheduled = true;
    afterOnMain(kRefreshCoalescing, [](WindowManager& self) { self.refreshPass(); });
}

void WindowManager::refreshPass() {
    // Cleared first, so that a mark made from here on schedules a pass of its own.
    refreshScheduled = false;
    std::set<Pid> pids;
    if (refreshAllPending) {
        for (const auto& [pid, observer] : observers) pids.insert(pid);
    } else {
        pids = observedPIDs(dirtyPIDs);
    }
    // A full refresh covers the single marks too, so both kinds are used up together.
    refreshAllPending = false;
    dirtyPIDs.clear();
    refreshBatch(pids);
}

void WindowManager::refreshBatch(const std::set<Pid>& pids) {
    // With nothing to scan, no refreshBatchDone would follow, so the reconcile is asked for here.
    if (pids.empty()) {
        scheduleReconcile();
        return;
    }
    // All pids wait before the first scan starts, because refreshApp reports an unobserved
    // application done at once; added one by one, such a pid could empty the set and end the batch
    // early.
    batchWaiting.insert(pids.begin(), pids.end());
    // A batch that merges into a waiting one keeps its deadline: the reconcile runs at most 0.5 s
    // after the first unanswered start, however often other applications are marked meanwhile.
    if (!batchDeadline) {
        batchDeadline = afterOnMain(kBatchDeadline, [](WindowManager& self) { self.batchDeadlineFired(); });
    }
    for (auto pid : pids) refreshApp(pid);
}

// The last answer ends the batch and its deadline. A pid that was not waited for, such as one
// answering after the deadline while a newer batch is open, gets its own reconcile instead of
// being held until that batch ends.
void WindowManager::refreshBatchDone(Pid pid) {
    const bool waited = batchWaiting.erase(pid) > 0;
    if (batchWaiting.empty()) {
        if (batchDeadline) batchDeadline->cancel();
        batchDeadline.reset();
        scheduleReconcile();
    } else if (!waited) {
        scheduleReconcile();
    }
}

void WindowManager::batchDeadlineFired() {
    batchDeadline.reset();
    // Emptied so that a scan still running counts as late in refreshBatchDone and brings another
    // reconcile when it arrives.
    batchWaiting.clear();
    scheduleReconcile();
}

void WindowManager::scheduleReconcile() {
    if (reconcileScheduled) return;
    reconcileScheduled = true;
    onMain([](WindowManager& self) { self.reconcileAfterRefresh(); });
}

void WindowManager::reconcileAfterRefresh() {
    // Cleared before the work, so that a request made during this reconcile leads to another one.
    reconcileScheduled = false;
    // Displays come first because reconcileAll walks the active display states; the save and the
    // callback come last and see the reconciled result.
    reconcileDisplays(currentSpaces(connectedDisplays), false);
    reconcileAll();
    refreshDock();
    // reconcileAll returns before its own focus sync when not managing, so an active Dock is
    // served here.
    if (isDockActive() && !isManaging()) syncFocusWithFrontmostApp(false);
    saveMinimizedTabs();
    if (onStateChange) onStateChange();
}

void WindowManager::reconcileAll() {
    if (!isManaging() || !startupDone) return;
    // One reading of the on-screen windows serves all strips of this run, so every display is
    // judged by the same picture.
    const auto numbers = WindowServer::onScreenNumbers();
    const OnScreenWindows onScreen(numbers.begin(), numbers.end());
    assignSnapshotWindows(onScreen);
    ReconcilePass pass;
    for (const auto& state : activeDisplayStates()) {
        // Asked again for each display, so that no further strip is touched if managing ends
        // during the loop.
        if (!isManaging() || !isManaged(*state)) continue;
        reconcileStrip(*state, onScreen, pass);
    }
    syncFocusWithFrontmostApp(true);
}

// ---- scans ----------------------------------------------------------------------------------------

void WindowManager::refreshApp(Pid pid) {
    auto found = observers.find(pid);
    if (found == observers.end()) {
        // Reported done although nothing was scanned; otherwise the batch would wait for its
        // deadline.
        refreshBatchDone(pid);
        return;
    }
    // The shared copy keeps the observer alive during the scan and lets applyAppScan tell whether
    // it is still the current one.
    const auto observer = found->second;
    std::set<WindowID> known;
    if (auto it = windowsByPID.find(pid); it != windowsByPID.end()) known.insert(it->second.begin(), it->second.end());
    std::set<WindowID> tileable;
    std::set<WindowID> independent;
    // The scan runs off the main queue and must not read `windows`, so the earlier verdicts it
    // needs are copied into sets. An id without a window entry adds nothing.
    for (auto id : known) {
        auto it = windows.find(id);
        if (it == windows.end()) continue;
        if (it->second->isTileable) tileable.insert(id);
        if (it->second->wasIndependent) independent.insert(id);
    }
    bool readFocus = false;
    auto front = platform::Workspace::frontmostApplication();
    // Focus is read only for the frontmost application, and there only if its rule groups windows
    // as tabs or a decision not yet placed does.
    if (front && front->processIdentifier() == pid) {
        auto rule = settings.rule(observer->bundleID);
        if (rule && rule->grouping == AppRule::Grouping::tabbed) {
            readFocus = true;
        } else {
            for (auto id : known) {
                auto d = windowRuleDecisions.find(id);
                if (d == windowRuleDecisions.end() || d->second.hasPlaced) continue;
                auto placement = d->second.placementRule();
                if (placement && placement->grouping == AppRule::Grouping::tabbed) {
                    readFocus = true;
                    break;
                }
            }
        }
    }
    // Accessibility calls wait for the other application, so they run on its queue. The manager is
    // passed weakly, so a slow scan does not keep it alive.
    mover->runOnAppQueue(pid, [observer, independent = std::move(independent), tileable = std::move(tileable),
                               undecided = undecidedWindows, readFocus, weak = weak_from_this(), pid] {
        enumerateAppWindows(observer, independent, tileable, undecided, readFocus, weak, pid);
    });
}

void WindowManager::enumerateAppWindows(std::shared_ptr<AppObserver> observer, std::set<WindowID> independent,
                                        std::set<WindowID> tileable, std::set<WindowID> undecided, bool readFocus,
                                        std::weak_ptr<WindowManager> manager, Pid pid) {
    std::vector<WindowSnapshot> snapshots;
    for (const auto& element : AXUIElement::copyElements(observer->element, "AXWindows")) {
        auto id = axWindowID(element);
        // Without a window id the element cannot be matched with anything remembered, so it is
        // passed over.
        if (!id) continue;
        observer->observe(element, *id);
        const auto classification = WindowClassification::classify(element, independent.contains(*id));
        const bool isUndecided = undecided.contains(*id);
        WindowSnapshot s;
        s.id = *id;
        s.element = element;
        s.isTileable = isTileableWindow(element, classification, tileable.contains(*id), isUndecided);
        s.isFullScreen = AXUIElement::copyBool(element, "AXFullScreen").value_or(false);
        s.frame = AXUIElement::frame(element);
        s.title = AXUIElement::copyString(element, "AXTitle");
        s.showsIndependence = classification.showsIndependence();
        s.awaitsMetadata = classification.awaitsMetadata(s.isTileable, isUndecided);
        s.isOrdinaryWindow = classification.isOrdinaryWindow();
        snapshots.push_back(std::move(s));
    }
    std::optional<WindowID> focused;
    if (readFocus) {
        if (auto window = AXUIElement::copyElement(observer->element, "AXFocusedWindow")) focused = axWindowID(*window);
    }
    // Back on the main queue; the manager is only ever locked there.
    platform::mainQueue()->async([manager, snapshots = std::move(snapshots), pid, observer, focused] {
        // The lock may turn out to be the last owner, so taking it here also keeps the manager's
        // destruction on the main queue. If the manager is gone, the scan is dropped.
        if (auto self = manager.lock()) self->applyAppScan(snapshots, pid, observer, focused);
    });
}

void WindowManager::applyAppScan(const std::vector<WindowSnapshot>& snapshots, Pid pid,
                                 const std::shared_ptr<AppObserver>& observer, std::optional<WindowID> focused) {
    auto current = observers.find(pid);
    // The observer was removed or replaced while the scan ran, so the snapshots describe an
    // outdated state; the batch must still hear of it.
    if (current == observers.end() || current->second != observer) {
        refreshBatchDone(pid);
        return;
    }
    const WindowRuleDecision::Owner owner{pid, observer->bundleID, observer->launchDate};
    bool changed = false;
    bool rescan = false;
    std::vector<WindowID> seen;
    for (const auto& s : snapshots) {
        seen.push_back(s.id);
        auto decision = windowRuleDecisions.find(s.id);
        // The owner holds pid, bundle id and launch date, so a decision remembered under the same
        // window id for another process is replaced, not inherited.
        if (decision == windowRuleDecisions.end() || !(decision->second.owner == owner)) {
            WindowRuleDecision fresh;
            fresh.owner = owner;
            fresh.rule = settings.rule(observer->bundleID);
            windowRuleDecisions[s.id] = std::move(fresh);
            changed = true;
        }
        // The insert succeeds only the first time, so a window that keeps lacking metadata does
        // not cause rescans without end while its id stays in the set.
        if (s.awaitsMetadata && undecidedWindows.insert(s.id).second) rescan = true;
        if (auto it = windows.find(s.id); it != windows.end()) {
            auto& w = *it->second;
            w.isTileable = s.isTileable;
            w.isOrdinaryWindow = s.isOrdinaryWindow;
            w.isFullScreen = s.isFullScreen;
            // Once shown, independence stays: the next refreshApp hands it back to the
            // classification. A frame or title that could not be read likewise leaves the last
            // known one.
            w.wasIndependent = w.wasIndependent || s.showsIndependence;
            if (s.frame) w.lastKnownFrame = s.frame;
            if (s.title) setWindowTitle(w, s.title);
        } else {
            windows[s.id] = std::make_shared<ManagedWindow>(s.id, pid, s.element, observer->element, observer->bundleID,
                                                            observer->appName, s.title, s.isTileable,
                                                            s.showsIndependence, s.isOrdinaryWindow, s.isFullScreen,
                                                            s.frame);
        }
    }

    // Windows the scan did not list: a minimized tab or a window on another Space still exists.
    std::vector<WindowID> kept;
    const std::set<WindowID> seenSet(seen.begin(), seen.end());
    // Copied, since forgetWindow runs inside the loop over it.
    const auto old = windowsByPID[pid];
    const double now = platform::mediaTime();
    for (auto id : old) {
        if (seenSet.contains(id)) continue;
        bool recordedTab = false;
        {
            // The lock covers only this lookup and is released before the window server is asked
            // or a window forgotten.
            std::lock_guard guard(mover->lock);
            auto it = mover->minimizedTabs.find(std::to_string(id));
            recordedTab = it != mover->minimizedTabs.end() && it->second == pid;
        }
        auto tab = tabTargets.find(id);
        // The window server is asked last, only when neither a recorded minimized tab nor a hidden
        // or revealing tab target settles it.
        const bool stays = recordedTab || (tab != tabTargets.end() && (tab->second.hidden || now < tab->second.revealingUntil)) ||
                           windowServerLists(id);
        if (stays) {
            kept.push_back(id);
            continue;
        }
        mover->runOnAppQueue(pid, [observer, id] { observer->forget(id); });
        forgetWindow(id, true);
    }
    // Scanned windows come first, in scan order, then the kept ones. With 9, 12 and 15 known, a
    // scan of 7 and 9, and only 12 still existing, the list becomes 7, 9, 12.
    auto& listed = windowsByPID[pid];
    listed = std::move(seen);
    listed.insert(listed.end(), kept.begin(), kept.end());

    if (changed) scheduleSave();
    if (focused) reconcileFocusedWindow(focused, pid, false);
    // This goes through the normal coalescing, so the pass comes about 0.48 s from now, or sooner
    // if one is already due.
    if (rescan) afterOnMain(kMetadataRescan, [pid](WindowManager& self) { self.scheduleRefresh(pid); });
    // Comes last, so that the reconcile it may schedule finds the scan fully applied.
    refreshBatchDone(pid);
}

// ---- saving ---------------------------------------------------------------------------------------

void WindowManager::saveRuleDecisions() {
    storedRuleDecisions.store(*defaults, kRuleDecisionsKey, windowRuleDecisions.table(), encodeRuleDecisions,
                              windowRuleDecisions.changes());
    // Without displays there are no strips to take, so only the decisions are stored.
    if (displays.empty()) return;
    saveStrips();
    saveWorkspaces();
}

}  // namespace sliverine
