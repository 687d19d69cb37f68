// The probe that finds windows an earlier run (or the tab hiding) left minimized or parked, by
// asking their application, and places them back on a display through the mover.

#include "strip/OffscreenParking.hpp"
#include "system/AXUIElement.hpp"
#include "system/AXWindowID.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {
// The work goes through two stages. The first reads an application's windows, keeps the wanted
// ones and sends snapshots to the main queue; the second picks a display for each and queues its
// placement on the application's queue. A group entry travels with the probe and each placement
// adds its own, so the group empties only when all of them have ended, whatever the result. Ids
// that were really placed gather in the shared set.
constexpr double kProbeTimeout = 1.0;
}  // namespace

// Turns the map around so that each application is probed once for all its windows: 5 and 9 owned
// by 100 and 7 owned by 200 become 100 with 5, 9 and 200 with 7.
std::map<WindowManager::Pid, std::vector<WindowManager::WindowID>> WindowManager::groupWindowIDsByPID(
    const std::map<WindowID, Pid>& owners) {
    std::map<Pid, std::vector<WindowID>> grouped;
    for (const auto& [id, pid] : owners) grouped[pid].push_back(id);
    return grouped;
}

// The caller must have entered the group once for this call. The matching leave comes from
// placeProbedWindows, or from the block below if the manager is gone.
void WindowManager::probeAppWindows(Pid pid, std::vector<WindowID> ids, platform::Group group,
                                    std::weak_ptr<WindowManager> manager, std::function<bool()> proceed,
                                    std::vector<DisplayInfo> displays, std::shared_ptr<std::set<WindowID>> placed) {
    const auto app = platform::AXElement::application(pid);
    app.setMessagingTimeout(kProbeTimeout);
    const std::set<WindowID> wanted(ids.begin(), ids.end());
    std::vector<WindowSnapshot> snapshots;
    for (const auto& element : AXUIElement::copyElements(app, "AXWindows")) {
        // A messaging timeout belongs to the element it is set on, so each window needs its own
        // besides the application's.
        element.setMessagingTimeout(kProbeTimeout);
        auto id = axWindowID(element);
        if (!id || !wanted.contains(*id)) continue;
        WindowSnapshot s;
        s.id = *id;
        s.element = element;
        // An attribute that cannot be read counts as not full screen.
        s.isFullScreen = AXUIElement::copyBool(element, "AXFullScreen").value_or(false);
        s.frame = AXUIElement::frame(element);
        snapshots.push_back(std::move(s));
    }
    platform::mainQueue()->async([manager, snapshots = std::move(snapshots), pid, app, group, proceed = std::move(proceed),
                                  displays = std::move(displays), placed]() mutable {
        if (auto self = manager.lock()) {
            self->placeProbedWindows(snapshots, pid, app, group, proceed, displays, placed);
        } else {
            group.leave();
        }
    });
}

void WindowManager::placeProbedWindows(std::vector<WindowSnapshot> snapshots, Pid pid, platform::AXElement appElement,
                                       platform::Group group, const std::function<bool()>& proceed,
                                       const std::vector<DisplayInfo>& displays,
                                       const std::shared_ptr<std::set<WindowID>>& placed) {
    // If proceed is empty or declines, or there is no display, nothing is placed, yet the leave at
    // the end still runs.
    if (proceed && proceed() && !displays.empty()) {
        std::vector<platform::Rect> screens;
        for (const auto& d : displays) screens.push_back(d.frame);
        for (const auto& s : snapshots) {
            // The first display serves when the frame could not be read or matches no display.
            platform::Rect target = displays.front().visibleFrame;
            if (s.frame) {
                if (auto best = bestDisplay(displays, *s.frame)) target = best->visibleFrame;
            }
            auto window = std::make_shared<ManagedWindow>(s.id, pid, s.element, appElement, std::nullopt, std::nullopt,
                                                          std::nullopt, false, false, false, s.isFullScreen, s.frame);
            // Entered while the probe's own entry is still held, so the count cannot reach zero
            // between two windows.
            group.enter();
            std::uint64_t token = 0;
            platform::QueueRef queue;
            {
                std::lock_guard guard(mover->lock);
                token = mover->renewTokenLocked(s.id);
                queue = mover->appQueue(pid);
            }
            queue->async([weakMover = std::weak_ptr<WindowMover>(mover), id = s.id, token, window, target, screens, group,
                          placed]() mutable {
                auto strongMover = weakMover.lock();
                // The queued block does not keep the mover alive, but its group entry must be left
                // even when the mover is gone.
                if (!strongMover) {
                    platform::mainQueue()->async([group]() mutable { group.leave(); });
                    return;
                }
                strongMover->placeOnAppQueue(id, token, window, target, screens,
                                             [id, group, placed](WindowMover::PlaceResult result) mutable {
                                                 // Recorded before the leave, so whoever waits for
                                                 // the group finds the id in the set. Other results
                                                 // leave the group without recording anything.
                                                 if (result == WindowMover::PlaceResult::placed) placed->insert(id);
                                                 group.leave();
                                             });
            });
        }
    }
    group.leave();
}

}  // namespace sliverine
