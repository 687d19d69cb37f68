// Stand-ins for the focus and input members until their own files land: the handlers do
// nothing. The scroll interception, the read of the frontmost application's focused window and the
// display of a window are complete already.

#include "strip/OffscreenParking.hpp"
#include "system/AXUIElement.hpp"
#include "system/AXWindowID.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::swipeBegan() {}
void WindowManager::swipeMoved(double) {}
void WindowManager::endInteractiveScroll() {}
void WindowManager::staleSwipeTick() {}
void WindowManager::handleGestureEvent(const platform::AppEvent&) {}
void WindowManager::handleMouseButton(bool, platform::Point, WindowID) {}
void WindowManager::handleMouseDragged(platform::Point) {}
void WindowManager::handlePointerMoved(platform::Point, WindowID) {}
void WindowManager::handleModifierScroll(const ScrollSample&) {}

// The switch and the frames are worked out separately: frames are gathered even while interception
// is off, and a display state that is not managed adds none. Both go to the event taps on each
// call, so an empty list replaces the earlier one.
void WindowManager::updateScrollInterception() {
    const bool on = settings.modifierScroll.get() && isManaging() && !isPracticing;
    std::vector<platform::Rect> frames;
    for (const auto& state : activeDisplayStates()) {
        if (!isManaged(*state)) continue;
        for (const auto& member : memberDisplays(*state)) frames.push_back(member.frame);
    }
    eventTaps->setInterceptScroll(on);
    eventTaps->setScrollFrames(std::move(frames));
}

void WindowManager::reconcileFocusedWindow(std::optional<WindowID>, Pid, bool) {}

// The accessibility read runs on the calling thread, and only its result crosses to the main
// queue. The manager is held weakly, so a queued result neither keeps it alive nor runs after it
// is gone. A failed read is still posted, as an empty `focused`.
void WindowManager::readFrontmostFocusedWindow(std::shared_ptr<AppObserver> observer, std::weak_ptr<WindowManager> manager,
                                               Pid pid, bool reveal) {
    std::optional<WindowID> focused;
    if (auto window = AXUIElement::copyElement(observer->element, "AXFocusedWindow")) focused = axWindowID(*window);
    platform::mainQueue()->async([manager, focused, pid, reveal] {
        if (auto self = manager.lock()) self->reconcileFocusedWindow(focused, pid, reveal);
    });
}

void WindowManager::ownMenuBegan() {}
void WindowManager::ownMenuEnded() {}
void WindowManager::focusWindow(WindowID, bool) {}
void WindowManager::focusColumn(std::int64_t, const std::shared_ptr<DisplayState>&) {}

DisplayInfo WindowManager::locateWindow(WindowID id, const DisplayState& state) const {
    std::optional<platform::Rect> frame;
    // The layout target wins over the last known frame. It is the frame before parking, so a
    // parked window is still located by its place in the layout. Hidden tabs have their target
    // erased by the layout pass and fall back to the tracked frame.
    if (auto target = layoutFrames.find(id); target != layoutFrames.end()) {
        frame = target->second;
    } else if (auto record = windows.find(id); record != windows.end()) {
        frame = record->second->lastKnownFrame;
    }
    std::vector<DisplayInfo> candidates = layoutMetricsFor(state).displays;
    if (auto strip = state.currentStrip()) {
        // A window in a pinned column is matched against the member displays instead of the layout
        // metrics' displays. The index is tested first, since a window outside the strip has no
        // column to read.
        if (auto index = strip->columnIndex(id); index && strip->columns[static_cast<std::size_t>(*index)]->pin)
            candidates = memberDisplays(state);
    }
    if (frame) {
        if (auto display = bestDisplay(candidates, *frame)) return *display;
    }
    // Reached when no frame is known or no display matches it. The empty check must come first,
    // because `front()` on an empty vector is undefined.
    return candidates.empty() ? state.info : candidates.front();
}

}  // namespace sliverine
