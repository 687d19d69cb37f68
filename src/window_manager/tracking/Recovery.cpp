// Bringing parked and minimized windows back into view: at stop and pause, for one window leaving
// management, for windows an earlier run left behind, and on a 3-second retry timer. At the end
// of a stop the windows not known to be back are written to "unrecovered.v1" for the next start.

#include <cmath>

#include "platform/foundation/PropertyList.hpp"
#include "platform/windowserver/WindowList.hpp"
#include "strip/OffscreenParking.hpp"
#include "window_manager/StoredRecords.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

// Seconds between retries; the timer keeps repeating until a tick finds nothing left in
// `needsRecovery`.
constexpr double kRecoveryRetryInterval = 3.0;

/// The window numbers stored under "unrecovered.v1"; empty when the value is not an array of
/// numbers. `readable` tells whether it was (an absent key is readable). Only exact window
/// numbers count: other numbers are skipped, never converted.
std::set<std::uint32_t> storedUnrecovered(const platform::Defaults& defaults, bool& readable) {
    readable = true;
    std::set<std::uint32_t> ids;
    if (!defaults.hasValue(WindowManager::kUnrecoveredKey)) return ids;
    auto value = defaults.objectForKey(WindowManager::kUnrecoveredKey);
    const platform::ValueArray* array = value ? value->array() : nullptr;
    if (!array) {
        readable = false;
        return ids;
    }
    for (const auto& element : *array) {
        // One element that is not a number makes the whole list unreadable: the ids gathered so
        // far are dropped rather than returned as if complete.
        if (!element.numberValue()) {
            readable = false;
            return {};
        }
        auto number = element.integerValue();
        if (!number) {
            const double d = *element.doubleValue();
            // The range is checked before the cast, since converting a double that does not fit is
            // undefined. 42.0 is kept as 42; 42.5, -1.0, 4294967296.0 and NaN (which differs from
            // its own floor) are skipped.
            if (d != std::floor(d) || d < 0 || d > 4294967295.0) continue;
            number = static_cast<std::int64_t>(d);
        }
        // Integers meet the same bounds, so 4294967296 is dropped instead of wrapping to window 0.
        if (*number >= 0 && *number <= 0xFFFFFFFFll) ids.insert(static_cast<std::uint32_t>(*number));
    }
    return ids;
}

// An empty set removes the key instead of storing an empty array, so an absent key means that
// nothing is waiting.
void storeUnrecovered(platform::Defaults& defaults, const std::set<std::uint32_t>& ids) {
    if (ids.empty()) {
        defaults.remove(WindowManager::kUnrecoveredKey);
        return;
    }
    platform::ValueArray array;
    for (auto id : ids) array.emplace_back(static_cast<std::int64_t>(id));
    defaults.set(WindowManager::kUnrecoveredKey, std::move(array));
}

}  // namespace

std::set<WindowManager::WindowID> WindowManager::loadPendingWindowIDs() {
    bool readable = true;
    auto ids = storedUnrecovered(*defaults, readable);
    // An unreadable record adds no ids here; the minimized tabs below are still returned.
    if (!readable) keepUnreadableRecord(*defaults, kUnrecoveredKey, log, "not an array of window numbers");
    const auto tabs = WindowMover::storedMinimizedTabIDs(*defaults);
    ids.insert(tabs.begin(), tabs.end());
    return ids;
}

// Tracked windows are answered from memory and the window server is asked only about the others.
// No answer, or an empty one, counts as gone.
bool WindowManager::windowStillExists(WindowID id) const {
    if (windows.contains(id)) return true;
    auto info = platform::copyWindowInfo(platform::kWindowListOptionIncludingWindow, id);
    const platform::ValueArray* rows = info ? info->array() : nullptr;
    return rows && !rows->empty();
}

void WindowManager::markWindowsRecovered(const std::set<WindowID>& ids) {
    if (ids.empty()) return;
    // Done before the stored list is read, so the ids leave memory even when the record is
    // unreadable.
    for (auto id : ids) unrecoveredAtLaunch.erase(id);
    bool readable = true;
    auto stored = storedUnrecovered(*defaults, readable);
    if (!readable) return;  // kept aside at start; the end of the stop writes the list whole
    const auto before = stored.size();
    for (auto id : ids) stored.erase(id);
    // Written only when an id was really struck off, or when the key is present but yields no ids
    // (an empty array, or only skipped numbers); the latter removes the key.
    if (stored.size() != before || (stored.empty() && defaults->hasValue(kUnrecoveredKey))) storeUnrecovered(*defaults, stored);
}

// Sends each window back to a display on its application's queue. `started` counts the attempts
// sent by this call, and `completion`, which may be empty, runs when the last of them reports, or
// before returning if none was sent.
void WindowManager::recoverParkedWindows(const std::set<WindowID>& ids, std::function<void()> completion) {
    std::vector<platform::Rect> allScreens;
    for (const auto& display : connectedDisplays) allScreens.push_back(display.frame);
    auto started = std::make_shared<std::int64_t>(0);
    auto done = std::make_shared<std::function<void()>>(std::move(completion));

    for (WindowID id : ids) {
        auto tracked = windows.find(id);
        // An untracked window has nothing to move it by, so retrying is pointless. It stays on the
        // unrecovered list while it still exists, and is struck off once the window server no
        // longer knows it.
        if (tracked == windows.end()) {
            touched.erase(id);
            needsRecovery.erase(id);
            if (!windowStillExists(id)) markWindowsRecovered({id});
            continue;
        }
        const ManagedWindowRef& window = tracked->second;

        // The target is the window's recorded display if connected, else the best match for its
        // last known frame, else the first connected display. `screens` shrinks to the target's
        // frame only in the first case.
        std::optional<DisplayInfo> target;
        std::vector<platform::Rect> screens = allScreens;
        if (auto recorded = windowDisplays.find(id); recorded != windowDisplays.end()) {
            if (auto state = displays.find(recorded->second); state != displays.end() && state->second->isConnected) {
                const auto& members = state->second->spanMembers;
                if (members.empty()) {
                    target = state->second->info;
                } else {
                    // The first member stands in when the window has no known frame or no member
                    // matches it.
                    target = members.front();
                    if (window->lastKnownFrame) {
                        if (auto best = bestDisplay(members, *window->lastKnownFrame)) target = best;
                    }
                }
                screens = {target->frame};
            }
        }
        if (!target && window->lastKnownFrame) target = bestDisplay(connectedDisplays, *window->lastKnownFrame);
        if (!target && !connectedDisplays.empty()) target = connectedDisplays.front();
        // With no display connected the window waits for the timer. It is not counted in
        // `started`, so `completion` does not wait for it.
        if (!target) {
            needsRecovery.insert(id);
            startRecoveryTimer();
            continue;
        }

        // A return whose token is still the mover's is under way; one made stale (by a cancel at
        // pause or stop, or a newer move) is not, and is sent again.
        if (auto inFlight = restoreInFlight.find(id);
            inFlight != restoreInFlight.end() && mover->token(id) == inFlight->second) {
            continue;
        }
        std::uint64_t token = 0;
        platform::QueueRef queue;
        {
            // Renewing the token makes earlier moves of this window stale. The same token goes
            // into `restoreInFlight`, by which the result is matched later.
            std::lock_guard guard(mover->lock);
            token = mover->renewTokenLocked(id);
            queue = mover->appQueue(window->pid);
        }
        restoreInFlight[id] = token;
        ++*started;
        // The job holds the manager and the mover weakly, so a queued return does not keep either
        // alive.
        queue->async([weakMover = std::weak_ptr<WindowMover>(mover), weak = weak_from_this(), id, token, window,
                      frame = target->visibleFrame, screens, started, done] {
            const auto finish = [weak, id, token, started, done](WindowMover::PlaceResult result) {
                if (auto self = weak.lock()) self->recoveryAttemptFinished(result, id, token, started, done);
            };
            if (auto strongMover = weakMover.lock()) {
                strongMover->placeOnAppQueue(id, token, window, frame, screens, finish);
            } else {
                // With the mover gone the attempt still reports, as stale, so that the count can
                // reach zero.
                platform::mainQueue()->async([finish] { finish(WindowMover::PlaceResult::stale); });
            }
        });
    }
    if (*done && *started == 0) (*done)();
}

void WindowManager::recoveryAttemptFinished(WindowMover::PlaceResult result, WindowID id, std::uint64_t token,
                                            const std::shared_ptr<std::int64_t>& started,
                                            const std::shared_ptr<std::function<void()>>& completion) {
    // An older attempt ending late must not erase the entry of a newer one, hence the token
    // comparison.
    if (auto it = restoreInFlight.find(id); it != restoreInFlight.end() && it->second == token) restoreInFlight.erase(it);
    // Only the current attempt changes the recovery sets; a stale result leaves them as they are.
    if (mover->token(id) == token) {
        if (result == WindowMover::PlaceResult::placed) {
            touched.erase(id);
            tabTargets.erase(id);
            needsRecovery.erase(id);
            markWindowsRecovered({id});
            if (isRunning) {
                if (auto window = windows.find(id); window != windows.end()) scheduleRefresh(window->second->pid);
            }
        } else if (result == WindowMover::PlaceResult::failed && windows.contains(id)) {
            needsRecovery.insert(id);
            startRecoveryTimer();
        }
    }
    // Counted down whatever the result: with three attempts sent, the third report runs
    // `completion`, even if some failed or went stale.
    if (--*started == 0 && *completion) (*completion)();
}

void WindowManager::startRecoveryTimer() {
    // Every failure may call this; a timer already running is kept, with its phase.
    if (recoveryTimer) return;
    recoveryTimer = platform::RepeatingTimer::schedule(kRecoveryRetryInterval, platform::mainQueue(),
                                                       weakly<>([](WindowManager& m) { m.recoveryTimerTick(); }));
}

void WindowManager::recoveryTimerTick() {
    // Windows in managed strips or hidden workspaces are where management wants them, so they are
    // not pulled back into view.
    if (isManaging()) {
        for (const auto& id : windowsInManagedStrips()) needsRecovery.erase(id);
        for (auto id : workspaceHidden) needsRecovery.erase(id);
    }
    needsRecovery = trackedWindowIDs(needsRecovery);
    if (needsRecovery.empty()) {
        // Clearing the pointer lets the next failure start a new timer.
        if (recoveryTimer) recoveryTimer->invalidate();
        recoveryTimer.reset();
        return;
    }
    // Passes a copy, because the callee inserts into and erases from `needsRecovery` while walking
    // its argument.
    recoverParkedWindows(std::set<WindowID>(needsRecovery), nullptr);
}

std::set<WindowManager::WindowID> WindowManager::windowsInManagedStrips() const {
    // The active states: a strip spanning several displays is one of them, while its member
    // displays' own states are not managed.
    std::set<WindowID> ids;
    for (const auto& state : activeDisplayStates()) {
        if (!isManaged(*state)) continue;
        if (auto strip = state->currentStrip()) {
            for (const auto& column : strip->columns) ids.insert(column->windows.begin(), column->windows.end());
        }
    }
    return ids;
}

std::set<WindowManager::WindowID> WindowManager::trackedWindowIDs(const std::set<WindowID>& ids) const {
    std::set<WindowID> kept;
    for (auto id : ids) {
        if (windows.contains(id)) kept.insert(id);
    }
    return kept;
}

void WindowManager::restoreManagedWindows(std::function<void()> completion) {
    {
        // Cancelling comes first: it makes the tokens of returns under way stale, so the call
        // below sends those again instead of passing over them. The lock is released before that
        // call, which takes it itself.
        std::lock_guard guard(mover->lock);
        mover->cancelAllLocked();
    }
    parkedTargets.clear();
    platform::Group group;
    // Entered before the recovery starts, since its completion may run at once. The group is left
    // once by the recovery and once by the idle queues, and `completion` waits for both.
    group.enter();
    std::set<WindowID> pending(touched.begin(), touched.end());
    pending.insert(needsRecovery.begin(), needsRecovery.end());
    pending.insert(unrecoveredAtLaunch.begin(), unrecoveredAtLaunch.end());
    recoverParkedWindows(pending, [group]() mutable { group.leave(); });
    group.enter();
    mover->whenQueuesIdle([group]() mutable { group.leave(); });
    group.notify(platform::mainQueue(), [completion = std::move(completion)] {
        if (completion) completion();
    });
    std::lock_guard guard(mover->lock);
    mover->resetAppliedLocked();
}

void WindowManager::finishShutdown(const std::shared_ptr<bool>& finished, std::function<void()> completion) {
    // The flag is shared between callers, so only the first call writes the list and runs
    // `completion`.
    if (*finished) return;
    *finished = true;
    std::set<WindowID> pending(touched.begin(), touched.end());
    pending.insert(needsRecovery.begin(), needsRecovery.end());
    pending.insert(unrecoveredAtLaunch.begin(), unrecoveredAtLaunch.end());
    std::set<WindowID> live;
    // Windows that were closed meanwhile are left out, so the next start does not look for them.
    for (auto id : pending) {
        if (windowStillExists(id)) live.insert(id);
    }
    // Replaces the stored list whole, whatever it held; with no window left the key is removed.
    storeUnrecovered(*defaults, live);
    if (completion) completion();
}

}  // namespace sliverine
