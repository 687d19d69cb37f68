// Whether an automation command's effect shows on the screen: each pass compares the model with
// what the command left, reads the affected windows on their applications' queues (so a slow
// application delays only its own windows) and answers `completed` once every window is where
// the model puts it, the focus is right and nothing moved on meanwhile; otherwise it tries again.
// The first result of the request wins; passes of an answered request stop without a word.

#include "platform/appkit/Workspace.hpp"
#include "strip/OffscreenParking.hpp"
#include "system/AXUIElement.hpp"
#include "system/AXWindowID.hpp"
#include "window_manager/layout/Lookups.hpp"
#include "window_manager/workspaces/AutomationRun.hpp"

namespace sliverine {

namespace {

/// What a probe reads against, captured on the main queue and copied into it.
struct ProbeInputs {
    // Used to find which display holds a transferred window; the bare frames below serve the
    // parked check.
    std::vector<DisplayInfo> displays;
    std::vector<platform::Rect> displayFrames;
    std::optional<WindowManager::Pid> frontmost;
    std::optional<WindowManager::WindowID> expectedFocus;
    std::optional<AutomationTransfer> transfer;
};

/// Application queue: whether one window satisfies its expected placement (and, where it must,
/// is its application's focused window and lies on the transfer's display).
bool probeAutomationWindow(const ManagedWindow& window, const AutomationPlacement& expected,
                           const std::optional<AutomationPlacement>& before, const ProbeInputs& inputs) {
    const auto frame = AXUIElement::frame(window.element);
    const auto minimized = AXUIElement::copyBool(window.element, "AXMinimized");
    // An empty expected focus equals no window, so without one the focus is not probed at all.
    const bool isFocus = inputs.expectedFocus == window.id;
    bool focused = false;
    // An application keeps a focused window even in the background, so its answer counts only
    // while its process is the frontmost one.
    if (isFocus && inputs.frontmost && *inputs.frontmost == window.pid) {
        const auto element = AXUIElement::copyElement(window.appElement, "AXFocusedWindow");
        const auto number = element ? axWindowID(*element) : std::nullopt;
        focused = number && *number != 0 && *number == window.id;
    }
    const bool placed = placementMatches(frame, minimized, before, inputs.displayFrames, expected);
    if (inputs.transfer && inputs.transfer->window == window.id) {
        // Stricter than the placement check, which accepts a minimized window without a frame: a
        // transferred window must have a readable frame, or its display cannot be told.
        if (!frame) return false;
        const auto best = bestDisplay(inputs.displays, *frame);
        return best && best->id == inputs.transfer->display && (!isFocus || focused) && placed;
    }
    if (isFocus) return focused && placed;
    return placed;
}

// The command has already been dispatched when this is asked, so "unavailable" would wrongly
// suggest that it never ran. The other refusals, such as paused or busy, pass through as they are.
AutomationResult duringConfirmation(AutomationResult refusal) {
    return refusal == AutomationResult::unavailable ? AutomationResult::unconfirmed : refusal;
}

}  // namespace

// One pass, on the main queue: cheap checks of the model come first and may answer at once, then
// the probes go out to the application queues, and evaluateAutomationChecks gives the verdict or
// schedules another pass.
void WindowManager::confirmAutomation(const std::shared_ptr<const AutomationCheck>& check) {
    if (automationRequest != check->token) return;
    if (const auto refusal = automationReadiness()) return check->completion(duringConfirmation(*refusal));
    if (actionGeneration != check->generation) return check->completion(AutomationResult::unconfirmed);
    // Windows are still moving while the animator has a link, so nothing is probed; the pass comes
    // back after 0.08 seconds until the animation ends or the request is answered.
    if (animator->link) {
        afterOnMain(kAutomationAnimationPass, [check](WindowManager& m) { m.confirmAutomation(check); });
        return;
    }
    const AutomationLayout now = makeAutomationLayout();
    // The model must still be what the command left. If it has moved on, a further pass could not
    // confirm this command, so the answer is final.
    if (!automationLayoutsEqual(now.members, now.scroll, check->affectedScopes, check->checkSet, check->afterMembers))
        return check->completion(AutomationResult::unconfirmed);

    std::vector<std::pair<WindowID, AutomationPlacement>> items;
    bool missing = false;
    for (const auto& [window, member] : now.members) {
        if (!check->affectedScopes.contains(member.scope)) continue;
        const auto expected = expectedAutomationPlacement(window, member.scope);
        // A neighbour in an affected strip is probed too when its placement changed, for example
        // when scrolling parked a window that was visible. One that stayed put is left out, so its
        // application is not asked.
        if (!check->checkSet.contains(window) && expected == check->placementBefore(window)) continue;
        // A window that is no longer tracked or has no placement cannot be confirmed, and neither
        // can a focus whose window the model parks or hides.
        if (!windows.contains(window) || !expected ||
            (check->expectedFocus == window && expected->kind != AutomationPlacement::Kind::visible)) {
            missing = true;
            break;
        }
        items.emplace_back(window, *expected);
    }
    if (missing || items.empty()) return check->completion(AutomationResult::unconfirmed);

    if (check->sizing) {
        bool kept = true;
        // A window without a recorded earlier placement compares as changed, so a single such
        // window is enough to go on to the probes.
        for (const auto& [window, placement] : items) kept = kept && check->placementBefore(window) == placement;
        if (kept) return check->completion(AutomationResult::noChange);
    }
    // A pin command counts as effective only if a checked window stands in a column that the
    // current projection holds on the requested side; a pin stored in the strip but absent from
    // the projection gives noChange.
    if (check->action == Action::pinColumnLeft || check->action == Action::pinColumnRight) {
        const EdgeSide side = check->action == Action::pinColumnLeft ? EdgeSide::left : EdgeSide::right;
        bool pinned = false;
        for (const auto& scope : check->affectedScopes) {
            const auto state = displayStateForDisplayID(scope.displayID);
            const auto strip = state ? state->currentStrip() : nullptr;
            if (!strip) continue;
            for (const auto& pin : stripGeometry(*state).projection.pinned) {
                // The projection's index is checked against the strip before it is used to reach
                // into the columns.
                if (pin.side != side || pin.index < 0 || pin.index >= std::int64_t(strip->columns.size())) continue;
                for (const WindowID window : strip->columns[pin.index]->windows)
                    pinned = pinned || check->checkSet.contains(window);
            }
            if (pinned) break;
        }
        if (!pinned) return check->completion(AutomationResult::noChange);
    }

    ProbeInputs inputs;
    inputs.displays = connectedDisplays;
    for (const auto& display : connectedDisplays) inputs.displayFrames.push_back(display.frame);
    if (const auto front = platform::Workspace::frontmostApplication()) inputs.frontmost = front->processIdentifier();
    inputs.expectedFocus = check->expectedFocus;
    inputs.transfer = check->transfer;

    // Shared by all probes of this pass, but read and written on the main queue only, so it needs
    // no lock. One failed probe makes it false for good.
    const auto passed = std::make_shared<bool>(true);
    platform::Group group;
    for (const auto& [window, placement] : items) {
        // The lookup finds its entry because the loop that built the items ended the pass for
        // untracked windows.
        const ManagedWindowRef managed = windows.table().at(window);
        // Entered before the work is queued; otherwise the group could be empty, and notify could
        // fire, before the remaining probes are counted.
        group.enter();
        mover->runOnAppQueue(managed->pid, [managed, placement, before = check->placementBefore(window), inputs, passed,
                                            group]() mutable {
            const bool ok = probeAutomationWindow(*managed, placement, before, inputs);
            // The result is stored before the group is left, so the notification below sees the
            // answers of all probes.
            platform::mainQueue()->async([passed, ok, group]() mutable {
                *passed = *passed && ok;
                group.leave();
            });
        });
    }
    // The weak reference keeps slow probes from prolonging the manager's life; if it is gone by
    // then, this pass ends silently.
    group.notify(platform::mainQueue(), [manager = weak_from_this(), check, now, items, passed] {
        if (auto self = manager.lock()) self->evaluateAutomationChecks(check, now, items, *passed);
    });
}

// Runs after all probes have reported. Time has passed since the pass began, so the token,
// generation and readiness are checked again, and the model is compared with both the pass's
// picture and the one the command left.
void WindowManager::evaluateAutomationChecks(const std::shared_ptr<const AutomationCheck>& check,
                                             const AutomationLayout& pass,
                                             const std::vector<std::pair<WindowID, AutomationPlacement>>& items,
                                             bool probesPassed) {
    if (automationRequest != check->token) return;
    if (actionGeneration != check->generation) return check->completion(AutomationResult::unconfirmed);
    if (const auto refusal = automationReadiness()) return check->completion(duringConfirmation(*refusal));
    const AutomationLayout fresh = makeAutomationLayout();
    bool stable = true;
    for (const auto& [window, placement] : items) {
        const auto was = pass.members.find(window);
        const auto is = fresh.members.find(window);
        // The probes tested the placements in the items. If the model has since given a window
        // another member or placement, their answers no longer prove anything.
        stable = stable && was != pass.members.end() && is != fresh.members.end() && is->second == was->second &&
                 expectedAutomationPlacement(window, is->second.scope) == placement;
    }
    // Asks about the frontmost application again, because the probes used the one captured before
    // they were queued.
    const bool focusRight = !check->expectedFocus || windowBelongsToFrontmostApp(*check->expectedFocus);
    if (stable && probesPassed && focusRight &&
        automationLayoutsEqual(fresh.members, fresh.scroll, check->affectedScopes, check->checkSet, check->afterMembers))
        return check->completion(AutomationResult::completed);
    // Failed probes, wrong focus or a changed model are not final here: the next pass starts
    // afresh after 0.12 seconds, and the deadline ends the series.
    afterOnMain(kAutomationRetryPass, [check](WindowManager& m) { m.confirmAutomation(check); });
}

}  // namespace sliverine
