// Stand-ins for the focus, input and command members until their own files land: the handlers do
// nothing. The scroll interception and the read of the frontmost application's focused window are
// complete already.

#include "system/AXUIElement.hpp"
#include "system/AXWindowID.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::performAction(Action, KeyCombo, bool) {}
void WindowManager::swipeBegan() {}
void WindowManager::swipeMoved(double) {}
void WindowManager::endInteractiveScroll() {}
void WindowManager::staleSwipeTick() {}
void WindowManager::handleGestureEvent(const platform::AppEvent&) {}
void WindowManager::handleMouseButton(bool, platform::Point, WindowID) {}
void WindowManager::handleMouseDragged(platform::Point) {}
void WindowManager::handlePointerMoved(platform::Point, WindowID) {}
void WindowManager::handleModifierScroll(const ScrollSample&) {}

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

void WindowManager::activateWindowInColumn(WindowID, const std::shared_ptr<DisplayState>&) {}
void WindowManager::reconcileFocusedWindow(std::optional<WindowID>, Pid, bool) {}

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
void WindowManager::edgeArrowClicked(EdgeSide, const std::shared_ptr<DisplayState>&) {}
void WindowManager::focusWindowInStrip(WindowID, const std::shared_ptr<DisplayState>&) {}
void WindowManager::reorderFromMinimap(WindowID, MinimapDropTarget, const std::shared_ptr<DisplayState>&) {}

}  // namespace sliverine
