// Windows an earlier run left behind: after every reconcile, recorded minimized tabs whose owner is
// gone are dropped, tabs of applications that still run are looked for and brought back, and the
// tracked windows of the earlier run that no strip places are returned to the screen.

#include "platform/appkit/Workspace.hpp"
#include "platform/windowserver/WindowList.hpp"
#include "system/CurrentDisplays.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// Removes the windows' entries from the mover's hidden-tab record and writes it when one went.
void dropMinimizedTabs(WindowMover& mover, const std::set<std::uint32_t>& ids) {
    // Held across the erasures and the write, so that no other holder of the lock changes the
    // record between them.
    std::lock_guard guard(mover.lock);
    bool removed = false;
    // The erase stands left of the `||` on purpose: the other way round, the first hit would
    // short-circuit the remaining erasures.
    for (auto id : ids) removed = mover.minimizedTabs.erase(std::to_string(id)) > 0 || removed;
    if (removed) mover.saveMinimizedTabs();
}

}  // namespace

// Decides which process to ask about each window. A recorded owner takes precedence, but only
// while it runs, is not this process and is not contradicted by the live list: an id recorded for
// process 500 and now listed under 700 gets no owner, since the id may have been reused. Ids left
// without an owner are simply absent from the result.
std::map<WindowManager::WindowID, WindowManager::Pid> WindowManager::ownersOfPendingWindows(
    const std::set<WindowID>& ids, const std::map<WindowID, Pid>& live, const std::map<WindowID, Pid>& saved,
    const std::set<Pid>& running, Pid ownPid) {
    std::map<WindowID, Pid> owners;
    for (auto id : ids) {
        auto listed = live.find(id);
        if (auto recorded = saved.find(id); recorded != saved.end()) {
            const Pid pid = recorded->second;
            if (running.contains(pid) && pid != ownPid && (listed == live.end() || listed->second == pid)) owners[id] = pid;
        } else if (listed != live.end() && listed->second != ownPid) {
            // Without a record the live list alone decides; `running` is not consulted here.
            owners[id] = listed->second;
        }
    }
    return owners;
}

// Works in three steps on the windows of the earlier run: stale ones are dropped, recorded but
// untracked ones are handed to an asynchronous probe, and tracked ones outside the strips are
// recovered at once. The probe reports back through tabRecoveryFinished.
void WindowManager::saveMinimizedTabs() {
    if (!startupDone || !accessibilityAllowsManagement || unrecoveredAtLaunch.empty()) return;
    const auto recorded = mover->minimizedTabIDs();

    const auto stale = staleMinimizedTabs(unrecoveredAtLaunch, recorded);
    dropMinimizedTabs(*mover, stale);
    markWindowsRecovered(stale);

    std::set<WindowID> untracked;
    for (auto id : unrecoveredAtLaunch) {
        if (!windows.contains(id) && recorded.contains(id)) untracked.insert(id);
    }
    // One probe at a time: this method can run again while application queues are still answering,
    // and a second probe would ask about the same windows.
    if (!untracked.empty() && !tabRecoveryProbeInFlight) {
        tabRecoveryProbeInFlight = true;
        recoverMinimizedTabs(
            untracked,
            [weak = weak_from_this()] {
                // Evaluated when called, not when queued, so a manager that has gone, stopped or
                // lost accessibility in the meantime answers false.
                auto self = weak.lock();
                return self && self->isRunning && self->accessibilityAllowsManagement;
            },
            weakly<std::set<WindowID>>([](WindowManager& m, std::set<WindowID> back) { m.tabRecoveryFinished(back); }));
    }

    const auto placedByStrips = windowsInManagedStrips();
    std::set<WindowID> back;
    for (auto id : unrecoveredAtLaunch) {
        if (!windows.contains(id) || placedByStrips.contains(id)) continue;
        if (isManaging()) {
            // A window in a hidden workspace is off screen by intent, so bringing it back would
            // show it in the wrong workspace.
            if (auto membership = workspaceMembership(*windows.table().at(id)); membership && isInHiddenWorkspace(*membership)) continue;
        }
        back.insert(id);
    }
    if (back.empty()) return;
    needsRecovery.insert(back.begin(), back.end());
    recoverParkedWindows(back, nullptr);
}

// A recorded window is judged by its process: it is stale when it is tracked under another pid or
// when the recorded process is missing or terminated. A window without a record is stale only when
// it no longer exists.
std::set<WindowManager::WindowID> WindowManager::staleMinimizedTabs(const std::set<WindowID>& ids,
                                                                     const std::map<WindowID, Pid>& recorded) const {
    std::map<Pid, platform::RunningApplicationRef> running;
    for (const auto& application : platform::Workspace::runningApplications()) {
        running[application->processIdentifier()] = application;
    }
    std::set<WindowID> stale;
    for (auto id : ids) {
        if (auto entry = recorded.find(id); entry != recorded.end()) {
            auto tracked = windows.find(id);
            auto application = running.find(entry->second);
            if ((tracked != windows.end() && tracked->second->pid != entry->second) || application == running.end() ||
                application->second->isTerminated()) {
                stale.insert(id);
            }
        } else if (!windowStillExists(id)) {
            stale.insert(id);
        }
    }
    return stale;
}

// Clears the flag even for an empty result, otherwise no later probe could start. The refresh is
// limited to a non-empty one, so fruitless probes do not keep triggering reconciles.
void WindowManager::tabRecoveryFinished(const std::set<WindowID>& back) {
    tabRecoveryProbeInFlight = false;
    markWindowsRecovered(back);
    if (!back.empty() && isRunning) scheduleRefresh();
}

// Each path ends in `completion`, the early exits with an empty set, because the caller's
// in-flight flag depends on it.
void WindowManager::recoverMinimizedTabs(const std::set<WindowID>& ids, std::function<bool()> proceed,
                                         std::function<void(std::set<WindowID>)> completion) {
    const auto finishEmpty = [this, &completion] {
        onMain([completion](WindowManager&) { completion({}); });
    };
    const auto screens = currentDisplays();
    if (screens.empty()) return finishEmpty();
    auto list = platform::copyWindowInfo(platform::kWindowListOptionAll | platform::kWindowListExcludeDesktopElements,
                                         platform::kNullWindowID);
    const platform::ValueArray* rows = list ? list->array() : nullptr;
    if (!rows) return finishEmpty();
    std::map<WindowID, Pid> live;
    for (const auto& row : *rows) {
        const auto* number = row.member(platform::kWindowNumberKey);
        const auto* owner = row.member(platform::kWindowOwnerPIDKey);
        auto id = number ? number->integerValue() : std::nullopt;
        auto pid = owner ? owner->integerValue() : std::nullopt;
        if (id && pid) live[static_cast<WindowID>(*id)] = static_cast<Pid>(*pid);
    }

    std::set<Pid> running;
    for (const auto& application : platform::Workspace::runningApplications()) running.insert(application->processIdentifier());
    auto owners = ownersOfPendingWindows(ids, live, mover->minimizedTabIDs(), running,
                                               platform::RunningApplication::current()->processIdentifier());

    // A window without an owner is gone with its application; one the complete window list no
    // longer shows has none either, so it is not probed again after every reconcile.
    std::set<WindowID> gone;
    for (auto id : ids) {
        // The second test catches what the first lets through: a recorded window whose process
        // runs has an owner even when the live list lacks it.
        if (!owners.contains(id) || !live.contains(id)) gone.insert(id);
    }
    for (auto id : gone) owners.erase(id);
    dropMinimizedTabs(*mover, gone);

    // Starts with the windows given up as gone, so the completion reports them as settled together
    // with what the probes add. Shared because the probes and the final block outlive this call.
    auto placed = std::make_shared<std::set<WindowID>>(gone);
    platform::Group group;
    for (const auto& [pid, windowIDs] : groupWindowIDsByPID(owners)) {
        // Entered before the work is queued, so the group cannot look finished while probes are
        // still being added. Each entry needs a matching leave, or the completion would not run.
        group.enter();
        mover->runOnAppQueue(pid, [pid, windowIDs, group, weak = weak_from_this(), proceed, screens, placed] {
            probeAppWindows(pid, windowIDs, group, weak, proceed, screens, placed);
        });
    }
    group.notify(platform::mainQueue(), [placed, completion = std::move(completion)] { completion(*placed); });
}

}  // namespace sliverine
