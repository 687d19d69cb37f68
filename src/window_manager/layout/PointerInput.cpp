// The left button and pointer motion from the listen tap: which tiled window a press takes, keeping
// a dragged window out of the layout until it is dropped and settled, and what every pointer move
// feeds (the dock's reveal, pointer-follow expiry, hot keys, hover focus, the edge arrows).

#include <cmath>

#include "platform/appkit/Window.hpp"
#include "system/QuartzRect.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {
/// How far a press may stray before it is a drag.
constexpr double kDragThreshold = 4;
/// How far outside a window a press still takes it.
constexpr double kPressSlop = 10;
/// How far the pointer may drift before a pending pointer-follow lapses.
constexpr double kFollowDrift = 2;
/// How long after the release the dropped windows are settled.
constexpr double kSettleDelay = 0.12;

double distance(platform::Point a, platform::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// The squared distance from the point to the rectangle, 0 inside.
double squaredDistance(platform::Point p, const platform::Rect& r) {
    const double dx = p.x < r.minX() ? r.minX() - p.x : (p.x > r.maxX() ? p.x - r.maxX() : 0);
    const double dy = p.y < r.minY() ? r.minY() - p.y : (p.y > r.maxY() ? p.y - r.maxY() : 0);
    return dx * dx + dy * dy;
}

bool within(double value, double low, double high) { return value >= low && value <= high; }

/// Whether the window a press names is one of the program's own (its settings window, the
/// tutorial, an alert, a menu or a status item): such a press is not one on the strips.
bool pressOnOwnWindow(std::uint32_t window) {
    if (window == 0) return false;
    const auto own = platform::Window::withNumber(window);
    return own && own->isVisible();
}
}  // namespace

std::optional<WindowManager::WindowID> WindowManager::pressedWindowAt(
    platform::Point point, WindowID eventWindow, const std::vector<std::pair<WindowID, platform::Rect>>& candidates,
    const std::set<WindowID>& preferred) {
    if (eventWindow != 0) {
        for (const auto& [id, frame] : candidates) {
            if (id == eventWindow) return id;
        }
        return std::nullopt;
    }
    struct Hit {
        WindowID id;
        bool preferred;
        bool inside;
        double distance;
    };
    std::optional<Hit> best;
    for (const auto& [id, frame] : candidates) {
        const platform::Rect grown{frame.minX() - kPressSlop, frame.minY() - kPressSlop, frame.width() + 2 * kPressSlop,
                                   frame.height() + 2 * kPressSlop};
        if (!grown.contains(point)) continue;
        const Hit hit{id, preferred.contains(id), frame.contains(point), squaredDistance(point, frame)};
        // Strictly better only, so that the earlier candidate keeps a tie.
        const bool better = !best || (hit.preferred != best->preferred ? hit.preferred
                                      : hit.inside != best->inside     ? hit.inside
                                                                       : hit.distance < best->distance);
        if (better) best = hit;
    }
    if (!best) return std::nullopt;
    return best->id;
}

bool WindowManager::pressOnOwnPanel(platform::Point point) const {
    for (const auto& frame : wideloomDock->visibleFrames()) {
        if (frame.contains(point)) return true;
    }
    const auto screenPoint = quartzRect(point);
    for (const auto& [id, state] : displays) {
        for (const auto& frame : state->overlays->pressablePanelFrames()) {
            if (frame.contains(screenPoint)) return true;
        }
    }
    return false;
}

void WindowManager::handleMouseButton(bool down, platform::Point point, WindowID window) {
    platform::assertMainQueue();
    if (!down) {
        const bool wasDragging = mouseDragging;
        mouseDown = false;
        mouseDragging = false;
        pressWindow.reset();
        auto dragged = std::exchange(draggedWindows, {});
        if (!dragged.empty()) {
            afterOnMain(kSettleDelay, [dragged = std::move(dragged)](WindowManager& self) { self.settleDraggedWindows(dragged); });
        } else if (wasDragging) {
            // The drag held no tiled window, but it may have moved one the strips follow.
            startAnimatorIfManaged();
            scheduleRefresh();
        }
        return;
    }
    cancelHoverFocus();
    pointerFollow.request.reset();
    if (pressOnOwnPanel(point) || pressOnOwnWindow(window)) {
        mouseDown = false;
        pressWindow.reset();
        return;
    }
    mouseDown = true;
    mouseDragging = false;
    pressPoint = point;
    pressWindow.reset();

    const auto state = displayStateAt(point);
    const auto strip = state ? state->currentStrip() : nullptr;
    if (!strip) return;
    std::vector<std::pair<WindowID, platform::Rect>> candidates;
    for (const auto& column : strip->columns) {
        for (const WindowID id : column->windows) {
            if (auto frame = layoutFrames.find(id); frame != layoutFrames.end()) candidates.emplace_back(id, frame->second);
        }
    }
    std::set<WindowID> preferred;
    if (settings.carouselMode.get()) {
        if (auto focused = strip->focusedColumn()) preferred.insert(focused->windows.begin(), focused->windows.end());
    }
    pressWindow = pressedWindowAt(point, window, candidates, preferred);
}

void WindowManager::handleMouseDragged(platform::Point point) {
    platform::assertMainQueue();
    if (!mouseDown || mouseDragging || !(distance(point, pressPoint) > kDragThreshold)) return;
    mouseDragging = true;
    if (pressWindow) {
        draggedWindows.insert(*pressWindow);
        heldForDrag.insert(*pressWindow);
        std::lock_guard guard(mover->lock);
        mover->cancelPendingLocked(*pressWindow);
    }
    refreshAllOverlays();
}

void WindowManager::handlePointerMoved(platform::Point point, WindowID window) {
    platform::assertMainQueue();
    wideloomDock->updateReveal(point);
    if (pointerFollow.request && distance(pointerFollow.request->origin, point) > kFollowDrift) pointerFollow.request.reset();
    if (workspaceTransition && workspaceTransition->pointerOrigin &&
        distance(*workspaceTransition->pointerOrigin, point) > kFollowDrift) {
        workspaceTransition->pointerOrigin.reset();
    }
    registerHotKeys();
    hoverPointerMoved(point, window);
    updateEdgeHover(point);
}

void WindowManager::updateEdgeHover(platform::Point point) {
    if (!isManaging()) return;
    for (const auto& state : activeDisplayStates()) {
        if (!isManaged(*state)) continue;
        const auto context = layoutMetricsFor(*state).displays;
        if (context.empty()) continue;
        const auto& first = context.front();
        const auto& last = context.back();
        // Inclusive at both ends: the arrows must answer at the very screen edge.
        const bool left = within(point.y, first.visibleFrame.minY(), first.visibleFrame.maxY()) &&
                          within(point.x, first.frame.minX() - 0.5, first.frame.minX() + 2);
        const bool right = within(point.y, last.visibleFrame.minY(), last.visibleFrame.maxY()) &&
                           within(point.x, last.frame.maxX() - 3, last.frame.maxX() + 0.5);
        const std::optional<EdgeSide> edge =
            right ? std::optional(EdgeSide::right) : (left ? std::optional(EdgeSide::left) : std::nullopt);
        if (edge != state->pointerEdge) {
            state->pointerEdge = edge;
            state->overlays->setEdgeHover(edge);
        }
    }
}

}  // namespace sliverine
