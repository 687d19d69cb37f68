// Keyboard focus: asking an application to focus one of its windows, adopting the window the
// applications report as focused, moving the pointer onto a focused window, focusing a column by
// index and finding the physical display a window lies on.
//
// A request and the application's report arrive in any order, and applications re-focus their own
// windows a moment after being told otherwise; so each request carries a generation (stale work on
// the application queue stops), a short pending window (reports of other windows wait) and a
// memory of the windows it replaced (their late reports are answered with the request again).

#include <algorithm>
#include <cmath>

#include "platform/appkit/Workspace.hpp"
#include "platform/input/Pointer.hpp"
#include "strip/OffscreenParking.hpp"
#include "system/AXUIElement.hpp"
#include "system/AXWindowID.hpp"
#include "system/QuartzRect.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {
/// How long a request waits for its confirmation before reports of other windows count again.
constexpr double kPendingFocusSeconds = 0.6;
/// How long a replaced request's window is answered with the newer request.
constexpr double kSupersededSeconds = 1.5;
}  // namespace

// A window stays a transition window while the running workspace transition still lists it among
// its pending hides. focusWindow and reconcileFocusedWindow both turn such a window away, so one
// that is on its way out is neither asked for focus nor adopted when its application reports it.
bool WindowManager::isTransitionWindow(WindowID id) const {
    return workspaceTransition && workspaceTransition->hides.pending.contains(id);
}

// Main queue only. The request is written into the bookkeeping first and the accessibility calls
// are queued afterwards, so a report that comes back early already finds pendingFocus and
// lastFocusRequest in place. An unknown window or a transition window is dropped before any state
// changes.
void WindowManager::focusWindow(WindowID id, bool followPointer) {
    platform::assertMainQueue();
    const auto record = windows.find(id);
    if (record == windows.end() || isTransitionWindow(id)) return;
    // hoverFocusFire sets this marker just before calling here, so it survives its own request and
    // is cleared by a request for another window.
    if (hoverFocusedWindow != id) hoverFocusedWindow.reset();

    const double now = platform::mediaTime();
    // Dropped even when the new request does not follow with the pointer; otherwise the pointer
    // could still jump for a request that has been replaced.
    pointerFollow.request.reset();
    bool confirm = false;
    // A window already reported as focused gets no pointer request. Setting confirm makes
    // performFocus read the focus back, which leads to reconcileFocusedWindow, where the warp is
    // decided.
    if (settings.mouseFollowsFocus.get() && (followPointer || isKeyboardNavigation) && reportedFocusedWindow != id) {
        confirm = true;
        pointerFollow.request = KeyboardPointerFollow::Request{id, quartzRect(platform::mouseLocation()), now + kPendingFocusSeconds};
    }
    // If A was requested and B follows at second 10, A is remembered with time 10. A report of A
    // at 11.0 is then answered by asking for B again, while one at 11.6 is past the 1.5 seconds
    // and counts as a normal change of focus.
    if (lastFocusRequest && lastFocusRequest->id != id) supersededFocus[lastFocusRequest->id] = now;
    supersededFocus.erase(id);
    lastFocusRequest = FocusRequest{id, now};
    pendingFocus = PendingFocus{id, now + kPendingFocusSeconds};
    // Set ahead of the application's answer, so that code asking for the focused window sees the
    // request at once. reportedFocusedWindow is left alone until reconcileFocusedWindow accepts a
    // report.
    actualFocusedWindow = id;

    // Raising the generation makes each earlier performFocus, queued or half done, stop at its
    // next check. The block holds the generation object strongly, so the check works even after
    // the manager is gone.
    const std::int64_t generation = focus->raise();
    mover->runOnAppQueue(record->second->pid, [manager = weak_from_this(), focus = focus, mover = std::weak_ptr(mover),
                                               generation, window = record->second, confirm, id] {
        performFocus(manager, focus, mover, generation, window, confirm, id);
    });
}

// Restores, selects and raises the window before bringing its application to the front.
// Accessibility calls wait for the other process and can be slow, so the generation is compared
// again between the steps and a newer request takes over without the old one finishing.
void WindowManager::performFocus(const std::weak_ptr<WindowManager>& manager, const std::shared_ptr<FocusGeneration>& focus,
                                 const std::weak_ptr<WindowMover>& weakMover, std::int64_t generation,
                                 const ManagedWindowRef& window, bool confirm, WindowID id) {
    // Application queue: the manager is only asked whether it is gone, never held here, so that
    // it is never released off the main queue.
    const auto current = [&] { return !manager.expired() && focus->current() == generation; };
    if (!current()) return;
    {
        const auto mover = weakMover.lock();
        // A mover that is gone, or a window that cannot be brought back from the Dock, ends the
        // request here; the application is then not activated.
        if (!mover || !mover->unminimize(*window)) return;
    }
    if (!current()) return;
    window->element.setAttributeValue("AXMain", platform::Value(true));
    if (!current()) return;
    window->element.performAction("AXRaise");
    if (!current()) return;
    window->appElement.setAttributeValue("AXFrontmost", platform::Value(true));
    // Reading the focus back costs another call to the application, so it is done only when a
    // pointer request waits for it. If a different window turns out to be focused, nothing is
    // posted.
    if (!confirm || !current()) return;
    const auto focused = AXUIElement::copyElement(window->appElement, "AXFocusedWindow");
    if (!focused || axWindowID(*focused) != id) return;
    platform::mainQueue()->async([manager, generation, id, pid = window->pid] {
        if (auto self = manager.lock()) self->reconcileIfFocused(generation, id, pid);
    });
}

bool WindowManager::isFocusGenerationCurrent(std::int64_t generation) const { return focus->current() == generation; }

// The generation is compared once more because a newer request may have been made while this block
// waited for the main queue. Reveal is false, so the confirmation itself does not scroll the
// strip.
void WindowManager::reconcileIfFocused(std::int64_t generation, WindowID id, Pid pid) {
    if (isFocusGenerationCurrent(generation)) reconcileFocusedWindow(id, pid, false);
}

// The comparison is strict: an entry exactly 1.5 seconds old has expired.
bool WindowManager::isRecentSupersededFocus(double time, double now) { return now - time < kSupersededSeconds; }

// Adopts a report in stages: it must come from the frontmost application, then pass the
// transition, replaced-request and pending-request filters, and only then change the focus state
// and the strip. An empty id means that the application has no focused window.
void WindowManager::reconcileFocusedWindow(std::optional<WindowID> id, Pid pid, bool reveal) {
    platform::assertMainQueue();
    const auto front = platform::Workspace::frontmostApplication();
    if (!front || front->processIdentifier() != pid) return;

    const bool managing = isManaging();
    // The dock follows the focus even while windows are not managed, hence its place before the
    // managing check. The time is stored only when the window changes, so repeated reports do not
    // refresh it.
    if (isDockActive()) {
        if (id && dockFocusedWindow != id) dockFocusTimes[*id] = platform::mediaTime();
        dockFocusedWindow = id;
        if (!managing) refreshDock();
    }
    if (!managing) return;

    const auto finish = [this] {
        if (workspacesEnabled && onStateChange) onStateChange();
    };
    const double now = platform::mediaTime();
    if (!id) {
        // While a request is within its 0.6 seconds, a report of no window is ignored and the
        // request's own report is awaited.
        if (!pendingFocus || pendingFocus->deadline <= now) {
            pointerFollow.request.reset();
            actualFocusedWindow.reset();
            reportedFocusedWindow.reset();
            registerHotKeys();
            scheduleOverlayRefresh();
        }
        return finish();
    }
    const WindowID window = *id;
    if (isTransitionWindow(window)) return;

    std::erase_if(supersededFocus, [now](const auto& entry) { return !isRecentSupersededFocus(entry.second, now); });
    if (supersededFocus.contains(window) && lastFocusRequest && lastFocusRequest->id != window &&
        windows.contains(lastFocusRequest->id)) {
        // The entry is removed before the request is repeated, so each replacement answers one
        // late report. Without this, a window that keeps reporting itself would be fought until
        // its entry expired.
        supersededFocus.erase(window);
        focusWindow(lastFocusRequest->id, false);
        return finish();
    }
    if (pendingFocus) {
        // Before the deadline a report of another window is ignored; the awaited window, or any
        // report after the deadline, ends the wait.
        if (pendingFocus->id != window && pendingFocus->deadline > now) return finish();
        pendingFocus.reset();
    }
    actualFocusedWindow = window;
    reportedFocusedWindow = window;
    bool warp = false;
    if (pointerFollow.request) {
        // The first accepted report uses up the pointer request whether it matches or not. The
        // warp itself waits until the end, after the strip's focus has been updated and any reveal
        // started.
        warp = pointerFollow.request->window == window && pointerFollow.request->deadline >= now;
        pointerFollow.request.reset();
    }
    if (hoverFocusedWindow != window) hoverFocusedWindow.reset();
    registerHotKeys();
    for (const auto& [displayID, state] : displays) state->overlays->orderAgain();

    if (!windows.contains(window)) {
        scheduleOverlayRefresh();
        // Remembering the window keeps repeated reports of it from scheduling a refresh each time.
        if (unknownFocusedWindow != window) {
            unknownFocusedWindow = window;
            scheduleRefresh(pid);
        }
        return finish();
    }
    const auto state = displayStateContaining(window);
    if (!state) {
        scheduleOverlayRefresh();
        return finish();
    }
    const auto strip = stripFor(state->currentKey(), *state);
    const auto index = strip->columnIndex(window);
    if (!index) {
        scheduleOverlayRefresh();
        return finish();
    }
    auto& column = *strip->columns[static_cast<std::size_t>(*index)];
    // The window is in a tabbed column but behind another tab. During practice the tab is not
    // switched, and the method leaves before touching the strip.
    const bool switchesTab = column.presentation == ColumnPresentation::tabbed && column.activeWindow() != window;
    if (switchesTab && isPracticing) {
        scheduleOverlayRefresh();
        return finish();
    }
    if (*index != strip->focusedIndex) {
        {
            // resetAppliedLocked is called with the mover's lock held.
            std::lock_guard guard(mover->lock);
            mover->resetAppliedLocked(window);
        }
        // A strip left resting by a free release gives up that position once the focus moves to
        // another column.
        strip->restsWhereReleased = false;
    }
    strip->focusedIndex = *index;
    const auto position = std::find(column.windows.begin(), column.windows.end(), window);
    column.activeIndex = position - column.windows.begin();

    const auto display = locateWindow(window, *state);
    // Saving only on a change keeps repeated reports from scheduling a save each time.
    if (auto last = strip->lastFocusedWindows.find(display.id); last == strip->lastFocusedWindows.end() || last->second != window) {
        strip->lastFocusedWindows[display.id] = window;
        scheduleSave();
    }
    // A window focused by hovering is not scrolled to, since the strip would move under the
    // pointer, and a strip being scrolled by hand is not pulled away from the input.
    if (reveal && hoverFocusedWindow != window && !(interactiveScroll && scrollingDisplayID == state->info.id)) {
        revealFocusedColumn(*state, true, false);
    }
    if (switchesTab) {
        startAnimatorIfManaged();
        scheduleSave();
    }
    if (warp) warpPointerToFocus(window, *state);
    scheduleOverlayRefresh();
    finish();
}

// Puts the pointer in the middle of the focused window unless a menu, a mouse press, a drag, a
// scroll or a transition is in progress, when a jump would disturb what the person is doing.
void WindowManager::warpPointerToFocus(WindowID id, DisplayState& state) {
    if (!settings.mouseFollowsFocus.get() || !isManaged(state) || isPracticing) return;
    if (ownMenuOpen || !openMenus.empty() || mouseDown || mouseDragging || !heldForDrag.empty()) return;
    if (interactiveScroll || workspaceTransition) return;
    const auto frame = onScreenFrame(state, id);
    // The negated comparisons also reject a size that is not a number.
    if (!frame || frame->isNull() || !(frame->width() > 1) || !(frame->height() > 1)) return;
    // A pointer already inside the window stays where it is.
    if (frame->contains(quartzRect(platform::mouseLocation()))) return;

    const platform::Point target = focusWarpTarget(*frame);
    cancelHoverFocus();
    hoverFocus.candidate.reset();
    // Recorded before the pointer moves, so that hoverPointerMoved can recognise the motion this
    // causes and not take it for the person's.
    hoverFocus.warp = HoverFocus::Warp{target, platform::mediaTime()};
    platform::warpPointer(target);
    platform::associateMouseAndCursor(true);
}

// Whole points: a frame starting at 100 and 801 wide has its middle at 500.5, which becomes 501.
platform::Point WindowManager::focusWarpTarget(const platform::Rect& frame) {
    return {std::round(frame.midX()), std::round(frame.midY())};
}

// Out-of-range indices are clamped: with five columns, -1 gives 0 and 7 gives 4. An empty strip
// returns earlier, since its last index would be -1. The column is revealed even when it has no
// active window to focus.
void WindowManager::focusColumn(std::int64_t index, const std::shared_ptr<DisplayState>& state) {
    platform::assertMainQueue();
    if (!state || (workspaceTransition && workspaceTransition->scope == state->currentKey())) return;
    const auto strip = state->currentStrip();
    if (!strip || strip->columns.empty()) return;
    strip->restsWhereReleased = false;
    strip->displayFocus.reset();
    const auto last = static_cast<std::int64_t>(strip->columns.size()) - 1;
    strip->focusedIndex = index < 0 ? 0 : (index > last ? last : index);
    revealFocusedColumn(*state, true, false);
    if (auto window = strip->columns[static_cast<std::size_t>(strip->focusedIndex)]->activeWindow()) focusWindow(*window, false);
    scheduleSave();
}

// Picks the display that best matches the window's frame, preferring the layout's target to the
// last known frame because a moving window has not arrived yet. With no frame or no match it falls
// back to the first layout display, then to the state's own.
DisplayInfo WindowManager::locateWindow(WindowID id, const DisplayState& state) const {
    std::optional<platform::Rect> frame;
    if (auto target = layoutFrames.find(id); target != layoutFrames.end()) {
        frame = target->second;
    } else if (auto record = windows.find(id); record != windows.end()) {
        frame = record->second->lastKnownFrame;
    }
    const std::vector<DisplayInfo> context = layoutMetricsFor(state).displays;
    std::vector<DisplayInfo> candidates = context;
    if (auto strip = state.currentStrip()) {
        // A window in a pinned column may lie on any member display, not just those the layout
        // metrics list.
        if (auto index = strip->columnIndex(id); index && strip->columns[static_cast<std::size_t>(*index)]->pin)
            candidates = memberDisplays(state);
    }
    if (frame) {
        if (auto display = bestDisplay(candidates, *frame)) return *display;
    }
    return context.empty() ? state.info : context.front();
}

// The read happens on the application's queue because it can block. An empty result is passed on
// too, since reconcileFocusedWindow needs it to clear the focus.
void WindowManager::readFrontmostFocusedWindow(std::shared_ptr<AppObserver> observer, std::weak_ptr<WindowManager> manager,
                                               Pid pid, bool reveal) {
    // Application queue; the manager is held again only on the main queue.
    std::optional<WindowID> focused;
    if (auto window = AXUIElement::copyElement(observer->element, "AXFocusedWindow")) focused = axWindowID(*window);
    platform::mainQueue()->async([manager, focused, pid, reveal] {
        if (auto self = manager.lock()) self->reconcileFocusedWindow(focused, pid, reveal);
    });
}

}  // namespace sliverine
