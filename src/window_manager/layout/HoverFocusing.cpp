// Focus-follows-mouse: resting the pointer on a tiled window focuses it after the configured delay,
// without scrolling the strip. Each pointer move picks the window under the pointer and (re)arms
// one delayed work item; when it fires the window is checked again against the live screen.
// Also the two handlers that track the program's own menus.

#include <cmath>
#include <unordered_set>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/RunningApplication.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/input/Pointer.hpp"
#include "system/QuartzRect.hpp"
#include "system/WindowServer.hpp"
#include "system/WindowUnderPointer.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {
/// Pointer motion this soon after the program's own warp, and this close to its target, is the
/// warp's, not the person's.
constexpr double kWarpEchoSeconds = 0.3;
// Both limits must hold: a move 0.1 seconds after the warp and 1.5 points from its target is
// ignored, while one 3 points away counts as the person's and ends the echo.
constexpr double kWarpEchoDistance = 2;

/// The process id of the program itself, when known.
std::optional<std::int32_t> ownPID() {
    if (auto own = platform::RunningApplication::current()) return own->processIdentifier();
    return std::nullopt;
}
}  // namespace

// With nothing reported there is nothing to disagree with, so the answer is true. Otherwise the
// reported window must be tracked, belong to the frontmost application and sit in a column of a
// managed display's current strip; focus on a window outside the strip therefore gives false.
bool WindowManager::focusAgreesWithFrontmostApp() const {
    if (!reportedFocusedWindow) return true;
    const auto record = windows.find(*reportedFocusedWindow);
    if (record == windows.end()) return false;
    const auto front = platform::Workspace::frontmostApplication();
    if (!front || front->processIdentifier() != record->second->pid) return false;
    const auto state = displayStateContaining(*reportedFocusedWindow);
    if (!state || !isManaged(*state)) return false;
    const auto strip = state->currentStrip();
    return strip && strip->columnIndex(*reportedFocusedWindow).has_value();
}

// Built afresh on each call. hoverPointerMoved consults it when arming and hoverFocusFire again
// when the delay is over, because a drag, menu or scroll may have begun in between.
WindowManager::InteractionStatus WindowManager::interactionStatus() const {
    InteractionStatus status;
    status.hoverEnabled = settings.focusFollowsMouse.get();
    status.managing = isManaging();
    status.busy = mouseDown || mouseDragging || !heldForDrag.empty() || interactiveScroll || workspaceTransition != nullptr ||
                  ownMenuOpen;
    status.animating = animator->link != nullptr;
    status.practicing = isPracticing;
    status.carousel = settings.carouselMode.get();
    status.ownApplicationActive = platform::Application::shared().isActive();
    status.focusAgrees = focusAgreesWithFrontmostApp();
    return status;
}

// Chooses a candidate from the strip under the pointer and hands it to hoverFocusFire after the
// delay. A pointer over the dock, or a state that forbids hovering, gives no candidate, which also
// disarms one chosen earlier.
void WindowManager::hoverPointerMoved(platform::Point point, WindowID eventWindow) {
    if (!settings.focusFollowsMouse.get()) {
        // Turning the setting off while a delay is running cancels it at the next pointer move.
        if (hoverFocus.candidate || hoverWork) cancelHoverFocus();
        return;
    }
    std::optional<PointerWindow> candidate;
    const auto onDock = [&] {
        for (const auto& frame : wideloomDock->visibleFrames()) {
            if (frame.contains(point)) return true;
        }
        return false;
    };
    if (interactionStatus().allowsHover() && !onDock()) {
        const auto state = displayStateAt(point);
        const auto strip = state ? state->currentStrip() : nullptr;
        if (strip) {
            std::vector<std::pair<std::uint32_t, platform::Rect>> pairs;
            const auto offer = [&](WindowID id) {
                // Parked windows are not offered as candidates, even if they have a layout frame.
                if (parkedTargets.contains(id)) return;
                if (auto frame = layoutFrames.find(id); frame != layoutFrames.end()) pairs.emplace_back(id, frame->second);
            };
            for (const auto& column : strip->columns) {
                // Only the active tab is offered; the others in the column are not the one shown.
                if (column->presentation == ColumnPresentation::tabbed) {
                    if (auto active = column->activeWindow()) offer(*active);
                } else {
                    for (const WindowID id : column->windows) offer(id);
                }
            }
            candidate = windowUnderPointer(eventWindow, pairs, point);
        }
    }
    // An echo returns before the candidate is touched. The first move outside either limit forgets
    // the warp, so later moves near its target count normally.
    if (hoverFocus.warp) {
        const auto& warp = *hoverFocus.warp;
        if (platform::mediaTime() - warp.time < kWarpEchoSeconds &&
            std::hypot(point.x - warp.point.x, point.y - warp.point.y) <= kWarpEchoDistance)
            return;
        hoverFocus.warp.reset();
    }
    // Over nothing, or over the window that already has the focus, there is nothing to wait for.
    if (!candidate || candidate->window == actualFocusedWindow) {
        if (hoverFocus.candidate) cancelHoverFocus();
        return;
    }
    // Motion inside the same window leaves the running delay alone, so the time counts from
    // entering the window and not from the last movement.
    if (candidate->window == hoverFocus.candidate) return;
    cancelHoverFocus();
    hoverFocus.candidate = candidate->window;
    // A candidate that was not matched exactly is checked against the window server's list before
    // it gets the focus.
    hoverFocus.candidateIsUnverified = !candidate->exact;
    hoverWork = afterOnMain(settings.focusFollowsMouseDelay.get(),
                            [window = candidate->window](WindowManager& self) { self.hoverFocusFire(window); });
}

// Focuses the candidate only if the conditions that armed it still hold. The candidate is cleared
// before those checks, so a refusal leaves the way open for the next pointer move to arm the
// window again.
void WindowManager::hoverFocusFire(WindowID candidate) {
    hoverWork.reset();
    if (hoverFocus.candidate != candidate) return;
    const bool unverified = hoverFocus.candidateIsUnverified;
    hoverFocus.candidate.reset();

    if (!interactionStatus().allowsHover() || actualFocusedWindow == candidate || !windows.contains(candidate) ||
        parkedTargets.contains(candidate))
        return;
    // The window may have gone behind another tab during the delay.
    if (auto tab = tabTargets.find(candidate); tab != tabTargets.end() && tab->second.hidden) return;
    const auto pointer = quartzRect(platform::mouseLocation());
    const auto state = displayStateContaining(candidate);
    // The pointer must still be on the display that holds the window.
    if (!state || !isManaged(*state) || state != displayStateAt(pointer)) return;
    const auto strip = state->currentStrip();
    const auto index = strip ? strip->columnIndex(candidate) : std::nullopt;
    if (!index) return;

    // The window list is fetched only in doubt: for an inexact candidate, or when a menu is
    // recorded as open. Windows of the processes with open menus are what the lookup treats as
    // menus.
    if (unverified || !openMenus.empty() || ownMenuOpen) {
        std::unordered_set<std::int32_t> menuPIDs;
        for (const auto& [pid, count] : openMenus) menuPIDs.insert(pid);
        if (ownMenuOpen) {
            if (auto own = ownPID()) menuPIDs.insert(*own);
        }
        // The program's overlay panels let clicks through; they never hide the window beneath.
        std::unordered_set<std::uint32_t> overlays;
        for (const auto& window : platform::Application::shared().windows()) {
            if (window->ignoresMouseEvents()) overlays.insert(window->windowNumber());
        }
        const auto hit = WindowServer::windowAtPoint(WindowServer::entries(), menuPIDs, overlays, pointer);
        if (hit.menuOpen) return;
        // No menu is on screen: whatever was recorded open has closed without telling us.
        openMenus.clear();
        ownMenuOpen = false;
        // An exact candidate was held up only by the menu record, so it goes on; an inexact one
        // must be the window actually hit.
        if (unverified && hit.window != candidate) return;
    }

    // The strip's focus and the hover marker are set before the request, so the application's
    // report finds the column already focused and reconcileFocusedWindow does not scroll to it.
    strip->focusedIndex = *index;
    auto& column = *strip->columns[static_cast<std::size_t>(*index)];
    column.activeIndex = std::find(column.windows.begin(), column.windows.end(), candidate) - column.windows.begin();
    hoverFocusedWindow = candidate;
    focusWindow(candidate, false);
    refreshAllOverlays();
    scheduleSave();
}

// An opening menu stops a waiting hover and drops the pointer request, so that neither the focus
// nor the pointer moves away while the menu is in use.
void WindowManager::ownMenuBegan() {
    ownMenuOpen = true;
    cancelHoverFocus();
    pointerFollow.request.reset();
}

void WindowManager::ownMenuEnded() { ownMenuOpen = false; }

}  // namespace sliverine
