// What the dock's choices do: an icon focuses its window (in its strip, or by raising it when
// windows are not arranged) or activates or opens its application; a dropped window icon moves
// its column; a scroll over a linked dock scrolls the display's strip.

#include <algorithm>
#include <cmath>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/ax/AXElement.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/DockItem.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// One line-wheel step at most per this many seconds.
constexpr double kDockWheelStep = 0.12;

}  // namespace

// Acts on a window when one can be chosen, otherwise on the application. The window argument is
// the one picked in the item; without it the icon as a whole was chosen.
void WindowManager::activateDockItem(const std::string& displayID, const DockItem& item, std::optional<WindowID> window) {
    if (!isDockActive()) return;
    // The dock works on the windows last listed for this display. Without a list there is nothing
    // the choice could refer to.
    const auto listedIt = dockVisibleWindows.find(displayID);
    if (listedIt == dockVisibleWindows.end()) return;
    const std::vector<WindowID>& listed = listedIt->second;
    const bool arranged = isManaging();

    std::optional<WindowID> target = window;
    if (item.isFavorite()) {
        // The most recently focused of the favourite's listed windows; the earlier one on a tie.
        target.reset();
        double latest = 0;
        for (const WindowID id : listed) {
            const auto tracked = windows.find(id);
            if (tracked == windows.end() || !tracked->second || tracked->second->bundleID != item.bundleID) continue;
            // A window picked within a favourite limits the search to that window, which must
            // still pass the bundle check above.
            if (window && id != *window) continue;
            const auto time = dockFocusTimes.find(id);
            const double t = time != dockFocusTimes.end() ? time->second : 0;
            // The first match is taken even at time 0, and later ones must be strictly newer.
            // Times 0, 5 and 5 therefore choose the second window.
            if (!target || t > latest) {
                target = id;
                latest = t;
            }
        }
    }

    if (target) {
        const auto tracked = windows.find(*target);
        // The target may have closed or left the display since the dock was drawn, so it must
        // still be both listed and tracked.
        if (std::find(listed.begin(), listed.end(), *target) == listed.end() || tracked == windows.end() || !tracked->second) return;
        const ManagedWindowRef& w = tracked->second;
        // The picked window must belong to the item under the same id and process. An item drawn
        // earlier could otherwise act on a window it no longer stands for.
        if (window && std::none_of(item.windows.begin(), item.windows.end(), [&](const DockWindow& d) {
                return d.label.id == *window && d.label.pid == w->pid;
            })) {
            return;
        }
        // While windows are arranged the strip decides what is shown, so the focus goes through
        // it. If the strip cannot be used, the choice is dropped instead of raising the window
        // behind the layout's back.
        if (arranged) {
            const auto state = displayStateForDisplayID(displayID);
            if (!state || !isManaged(*state)) return;
            // The workspace being switched on this display is between two states, so a focus in it
            // is refused.
            if (workspaceTransition && workspaceTransition->scope == state->currentKey()) return;
            const StripRef strip = state->currentStrip();
            const auto index = strip ? strip->columnIndex(*target) : std::nullopt;
            if (!index) return;
            // A tabbed column shows one window at a time, so its tab has to be activated as well.
            if (strip->columns[static_cast<std::size_t>(*index)]->presentation == ColumnPresentation::tabbed)
                activateWindowInColumn(*target, state);
            else
                focusWindowInStrip(*target, state);
            return;
        }
        // Starts a new generation, which makes raises still queued from earlier choices out of
        // date.
        const std::int64_t generation = focus->raise();
        // Accessibility calls wait for the other application to answer, so they run on that
        // application's queue and cannot hold up the main one. Manager and mover are captured
        // weakly, so a queued raise does not keep them alive.
        mover->runOnAppQueue(w->pid, [manager = weak_from_this(), focus = focus, weakMover = std::weak_ptr<WindowMover>(mover),
                                      generation, id = *target, element = w->element, appElement = w->appElement] {
            raiseDockWindow(manager, focus, weakMover, generation, id, element, appElement);
        });
        return;
    }
    // A particular window was asked for and could not be found; bringing forward its application
    // would answer a different request.
    if (window) return;

    // Process ids are reused, so the running application must also carry the item's bundle id. If
    // it does not, the item is opened by bundle id below.
    if (item.pid) {
        const auto app = platform::RunningApplication::withProcessIdentifier(*item.pid);
        if (app && !app->isTerminated() && app->bundleIdentifier() == item.bundleID) {
            // An application choice also outdates earlier window raises, which could otherwise
            // come to the front after it.
            if (!arranged) focus->raise();
            app->activate();
            return;
        }
    }
    if (!item.bundleID) return;
    const auto url = platform::Workspace::urlForApplication(*item.bundleID);
    if (!url) return;
    if (!arranged) focus->raise();
    platform::Workspace::openApplication(*url, platform::OpenConfiguration{}, nullptr);
}

void WindowManager::raiseDockWindow(const std::weak_ptr<WindowManager>& manager, const std::shared_ptr<FocusGeneration>& focus,
                                    const std::weak_ptr<WindowMover>& mover, std::int64_t generation, WindowID id,
                                    const platform::AXElement& element, const platform::AXElement& appElement) {
    // Application queue: the manager is only asked whether it is gone, never held here.
    const auto current = [&] { return !manager.expired() && !mover.expired() && focus->current() == generation; };
    // Checked again before every step: each call may take a while, and by then a newer choice may
    // have been made or the manager may be gone.
    if (!current()) return;
    if (!WindowServer::onScreenIDs().contains(id)) return;
    if (!current()) return;
    // The window is made main and raised before its application comes to the front, so the
    // application arrives with the wanted window on top.
    element.setAttributeValue("AXMain", platform::Value(true));
    if (!current()) return;
    element.performAction("AXRaise");
    if (!current()) return;
    appElement.setAttributeValue("AXFrontmost", platform::Value(true));
}

void WindowManager::reorderFromDock(const std::string& displayID, WindowID window, MinimapDropTarget target) {
    if (!isDockActive()) return;
    // The dock's drop takes the same path as a drop in the minimap, once the display has a state.
    if (const auto state = displayStateForDisplayID(displayID)) reorderFromMinimap(window, target, state);
}

void WindowManager::scrollFromDock(const std::string& displayID, const platform::Event& event) {
    using platform::EventField;
    if (!isDockActive() || settings.wideloomDock.get().scrolling != WideloomDockSettings::Scrolling::linked) return;
    const auto state = displayStateForDisplayID(displayID);
    if (!state || !isManaged(*state)) return;
    const auto own = displays.find(displayID);
    // The display's own entry supplies the Space id for the scroll context below, so an entry with
    // id 0 is refused here.
    if (own == displays.end() || !own->second || own->second->space.id == 0) return;

    // Momentum events are ignored; the strip follows the fingers and the scroll ends with the
    // gesture's own phase.
    if (event.integerValueField(EventField::scrollMomentumPhase) != platform::MomentumPhase::none) return;
    const std::int64_t phase = event.integerValueField(EventField::scrollPhase);
    if (phase == platform::ScrollPhase::ended || phase == platform::ScrollPhase::cancelled) {
        // Passes true for a gesture that ended normally and false for one that was cancelled.
        // These events carry no movement to apply.
        endWheelScroll(phase == platform::ScrollPhase::ended);
        return;
    }
    double dx = event.doubleValueField(EventField::scrollPointDeltaAxis2);
    const double dy = event.doubleValueField(EventField::scrollPointDeltaAxis1);
    // Mainly vertical scrolling is left alone: dx 3 with dy -5 is dropped, while equal amounts
    // count as horizontal. A dy that is not finite is not compared at all.
    if (!std::isfinite(dx) || dx == 0 || (std::isfinite(dy) && std::abs(dx) < std::abs(dy))) return;
    if (!settings.invertSwipe.get()) dx = -dx;

    if (event.integerValueField(EventField::scrollIsContinuous) != 0) {
        // A running scroll goes on only on the display where it began. Otherwise the earlier dock
        // scroll is closed first, so that two strips are not scrolled by one interaction.
        const bool continues = dockWheelDisplayID == displayID && wheelScrollActive && interactiveScroll;
        if (!continues) {
            if (dockWheelDisplayID) {
                dockWheelDisplayID.reset();
                dockWheelContext.reset();
                if (wheelScrollActive) {
                    wheelScrollActive = false;
                    endInteractiveScroll();
                }
            }
            if (!beginInteractiveScroll(state)) return;
            dockWheelDisplayID = displayID;
            // Remembers the display, Space and workspace the scroll began on.
            dockWheelContext = DisplayStripKey{displayID, own->second->space.id, state->workspaceKey()};
            wheelScrollActive = true;
        }
        lastWheelEvent = platform::mediaTime();
        moveDockWheelScroll(dx, state);
        return;
    }
    const double now = platform::mediaTime();
    // A dropped step does not move the time on, so steady turning still gets through. After a step
    // at 10.00, one at 10.05 is dropped and one at 10.13 is taken.
    if (now - lastWheelStep < kDockWheelStep) return;
    lastWheelStep = now;
    // The sign was settled above: a raw dx of -2 becomes 2 without invertSwipe and focuses right.
    // The false keeps a wheel step from being allowed across display edges, whatever the setting
    // says.
    performStripAction(dx > 0 ? Action::focusRight : Action::focusLeft, state, false);
}

}  // namespace sliverine
