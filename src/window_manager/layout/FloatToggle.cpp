// The float toggle: the frontmost application's focused window leaves its strip and floats,
// centred on its display at a moderate size, or, when it floats, is tiled again at the next
// refresh. The choice is the window's manual disposition, which wins over its app rule until a
// retile. The focused window is read on the application's own queue.

#include <algorithm>

#include "platform/appkit/Workspace.hpp"
#include "strip/OffscreenParking.hpp"
#include "system/AXUIElement.hpp"
#include "system/AXWindowID.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// At most 1200 × 900 points and 60 % × 70 % of the visible frame, centred on it, in whole points.
platform::Rect floatingFrame(const platform::Rect& visible) {
    const double width = std::min(1200.0, 0.6 * visible.width());
    const double height = std::min(900.0, 0.7 * visible.height());
    return platform::Rect{visible.midX() - width / 2, visible.midY() - height / 2, width, height}.integral();
}

}  // namespace

void WindowManager::toggleFloat() {
    if (!isManaging()) return;
    const auto front = platform::Workspace::frontmostApplication();
    if (!front) return;
    const auto observer = observers.find(front->processIdentifier());
    if (observer == observers.end()) return;
    mover->runOnAppQueue(front->processIdentifier(), [observer = observer->second, weak = weak_from_this()] {
        readFocusedWindowForFloat(observer, weak);
    });
}

void WindowManager::readFocusedWindowForFloat(std::shared_ptr<AppObserver> observer, std::weak_ptr<WindowManager> manager) {
    std::optional<WindowID> id;
    if (auto window = AXUIElement::copyElement(observer->element, "AXFocusedWindow")) id = axWindowID(*window);
    if (id == 0u) id.reset();
    platform::mainQueue()->async([manager = std::move(manager), id] {
        if (!id) return;
        if (auto self = manager.lock()) self->applyFloatToggle(*id);
    });
}

void WindowManager::applyFloatToggle(WindowID id) {
    if (!isManaging() || isPracticing) return;
    const auto tracked = windows.find(id);
    if (tracked == windows.end()) return;
    const ManagedWindowRef record = tracked->second;

    auto state = displayStateContaining(id);
    if (!state) {
        if (!record->lastKnownFrame) return;
        const auto best = bestDisplay(connectedDisplays, *record->lastKnownFrame);
        if (!best) return;
        state = displayStateForDisplayID(best->id);
        if (!state) return;
    }
    if (!isManaged(*state)) return;
    const auto strip = stripFor(state->currentKey(), *state);

    if (!strip->columnIndex(id)) {
        if (!record->isTileable || record->isFullScreen) return;
        if (auto* decision = windowRuleDecisions.changing(id)) decision->manual = AppRule::Disposition::tile;
        scheduleSave();
        scheduleRefresh(record->pid);
        return;
    }

    removeWindowAnimated(*state, *strip, id);
    workspaces.windows.erase(id);
    // Without a decision the next refresh would tile the window again: record the choice the way
    // the scan records a decision for a listed window.
    auto* decision = windowRuleDecisions.changing(id);
    if (!decision) {
        const auto observer = observers.find(record->pid);
        WindowRuleDecision made;
        made.owner.pid = record->pid;
        if (observer != observers.end()) {
            made.owner.bundleID = observer->second->bundleID;
            made.owner.launchDate = observer->second->launchDate;
        }
        made.rule = settings.rule(made.owner.bundleID);
        made.hasPlaced = true;
        decision = &windowRuleDecisions.emplace(id, std::move(made)).first->second;
    }
    decision->manual = AppRule::Disposition::floating;
    parkedTargets.erase(id);
    // From here on the window is the person's: the move below brings it into view, and neither a
    // stop nor a pause takes it back to the display its strip was on.
    touched.erase(id);
    needsRecovery.erase(id);
    layoutFrames.erase(id);
    windowDisplays.erase(id);

    std::optional<DisplayInfo> display;
    if (record->lastKnownFrame) {
        if (const auto best = bestDisplay(connectedDisplays, *record->lastKnownFrame)) {
            const auto members = memberDisplays(*state);
            const auto member = std::find_if(members.begin(), members.end(),
                                             [&](const DisplayInfo& d) { return d.id == best->id; });
            if (member != members.end()) display = *member;
        }
    }
    if (!display) display = locateWindow(id, *state);

    WindowMover::Request request{record, floatingFrame(display->visibleFrame), std::nullopt, {}, 0, false};
    bool queued = false;
    {
        std::lock_guard guard(mover->lock);
        queued = mover->scheduleMove(std::move(request));
    }
    if (queued) {
        platform::QueueRef queue;
        {
            std::lock_guard guard(mover->lock);
            queue = mover->appQueue(record->pid);
        }
        queue->async([weakMover = std::weak_ptr<WindowMover>(mover), id] {
            if (auto m = weakMover.lock()) m->runPendingMove(id);
        });
    }

    revealFocusedColumn(*state, true, false);
    startAnimatorIfManaged();
    scheduleSave();
}

}  // namespace sliverine
