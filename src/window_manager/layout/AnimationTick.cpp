// The display-link tick: every spring of every managed display one step further, every managed
// display laid out, then the dock. The link stops on the first tick at which nothing moves.

#include "window_manager/WindowManager.hpp"
#include "window_manager/layout/SpringStep.hpp"

namespace sliverine {

bool WindowManager::animationTick(double elapsed) {
    platform::assertMainQueue();
    if (!isManaging()) {
        refreshAskedOverlaysNow();
        return false;
    }
    bool moving = false;
    const bool animations = settings.animations.get();
    for (const auto& state : activeDisplayStates()) {
        if (!isManaged(*state)) continue;
        const auto strip = state->currentStrip();
        if (!strip) continue;
        const bool gestureScrolls = interactiveScroll && scrollingDisplayID == state->info.id;
        if (!gestureScrolls) moving = stepSpring(strip->scroll, elapsed, springStiffness, animations) || moving;
        for (const auto& column : strip->columns) {
            moving = stepSpring(column->offset, elapsed, springStiffness, animations) || moving;
        }
        layoutDisplay(state);
    }
    refreshDock();
    // The displays this tick did not lay out, when a refresh of theirs was asked for.
    if (!overlaysAskedFor.empty()) refreshAskedOverlaysNow();
    return moving;
}

void WindowManager::startAnimatorIfManaged() {
    if (!isManaging()) return;
    for (const auto& state : activeDisplayStates()) {
        if (isManaged(*state)) {
            animator->start();
            return;
        }
    }
}

std::function<void()> WindowManager::refreshDockAndFocus() {
    return [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->refreshDock();
        if (auto self = weak.lock()) self->syncFocusWithFrontmostApp(false);
    };
}

}  // namespace sliverine
