// After a switch commits, whether the applications really show the destination: the windows of
// the shown strip are read on their own queues every 0.1 s until they are where the model puts
// them and the focused one is in front, for at most 1.7 s. Whichever ends it first (a pass that
// confirms, one that finds the situation changed, or the deadline) answers, once.

#include "platform/appkit/Workspace.hpp"
#include "strip/OffscreenParking.hpp"
#include "system/AXUIElement.hpp"
#include "system/AXWindowID.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// How long the applications have to carry out a switch.
constexpr double kConfirmSeconds = 1.7;
/// The pause between two passes.
constexpr double kPassInterval = 0.1;
/// A window shows on a display when it covers more than this of it in both directions.
constexpr double kSliver = 8;

/// What one pass's probes read against, captured on the main queue.
struct SwitchProbeInputs {
    platform::Rect display;
    std::vector<platform::Rect> otherDisplays;
    std::optional<WindowManager::WindowID> focus;
    std::optional<WindowManager::Pid> frontmost;
    std::set<WindowManager::WindowID> parked;
};

/// Application queue: whether the window sits where the model puts it, and whether it is the
/// focused window of the frontmost application when it should be.
bool probeWorkspaceWindow(const ManagedWindow& window, const SwitchProbeInputs& inputs) {
    const auto frame = AXUIElement::frame(window.element);
    if (!frame) return false;
    const auto minimized = AXUIElement::copyBool(window.element, "AXMinimized");
    if (inputs.parked.contains(window.id)) {
        if (minimized != false || !isHiddenFromDisplays(*frame, inputs.display, inputs.otherDisplays)) return false;
    } else {
        const auto overlap = frame->intersection(inputs.display);
        if (minimized == true || !(overlap.width() > kSliver) || !(overlap.height() > kSliver)) return false;
    }
    if (inputs.focus != window.id) return true;
    if (inputs.frontmost != window.pid) return false;
    const auto focused = AXUIElement::copyElement(window.appElement, "AXFocusedWindow");
    const auto number = focused ? axWindowID(*focused) : std::nullopt;
    return number && *number != 0 && *number == window.id;
}

}  // namespace

void WindowManager::beginWorkspaceConfirmation(const std::shared_ptr<DisplayState>& state,
                                               const DisplayStripKey& destination,
                                               std::function<void(AutomationResult)> completion) {
    WorkspaceConfirmation confirmation;
    confirmation.state = state;
    confirmation.destination = destination;
    confirmation.deadline = platform::mediaTime() + kConfirmSeconds;
    confirmation.generation = actionGeneration;
    if (const auto strip = state->currentStrip()) {
        if (const auto column = strip->focusedColumn()) confirmation.expectedFocus = column->activeWindow();
        const auto all = strip->allWindows();
        confirmation.expected = {all.begin(), all.end()};
    }
    confirmation.completion = std::move(completion);
    confirmation.done = std::make_shared<bool>(false);
    afterOnMain(kConfirmSeconds, [confirmation](WindowManager& self) {
        self.finishWorkspaceConfirmation(AutomationResult::unconfirmed, confirmation);
    });
    verifyWorkspaceTransition(confirmation);
}

void WindowManager::finishWorkspaceConfirmation(AutomationResult result, const WorkspaceConfirmation& confirmation) {
    if (*confirmation.done) return;
    *confirmation.done = true;
    if (result != AutomationResult::completed) setWorkspaceError();
    if (confirmation.completion) confirmation.completion(result);
}

std::set<WindowManager::WindowID> WindowManager::confirmationWindows(const DisplayState& state) const {
    const auto strip = state.currentStrip();
    if (!strip) return {};
    const auto all = strip->allWindows();
    return {all.begin(), all.end()};
}

bool WindowManager::lostExpectedWindow(const WorkspaceConfirmation& confirmation,
                                       const std::set<WindowID>& current) const {
    // A window that closed meanwhile is no longer expected anywhere.
    for (const WindowID id : confirmation.expected)
        if (!current.contains(id) && windows.contains(id)) return true;
    return false;
}

void WindowManager::verifyWorkspaceTransition(const WorkspaceConfirmation& confirmation) {
    if (*confirmation.done) return;
    const auto state = confirmation.state.lock();
    if (!state || !isManaged(*state) || isPracticing || !(state->currentKey() == confirmation.destination) ||
        actionGeneration != confirmation.generation || platform::mediaTime() >= confirmation.deadline) {
        return finishWorkspaceConfirmation(AutomationResult::unconfirmed, confirmation);
    }
    const auto current = confirmationWindows(*state);
    if (lostExpectedWindow(confirmation, current)) {
        return finishWorkspaceConfirmation(AutomationResult::unconfirmed, confirmation);
    }
    std::set<WindowID> tracked;
    for (const WindowID id : current)
        if (windows.contains(id)) tracked.insert(id);
    const auto probeSet = withoutHiddenTabs(tracked);
    const bool focusExpected = confirmation.expectedFocus && windows.contains(*confirmation.expectedFocus);
    if (probeSet.empty()) {
        return finishWorkspaceConfirmation(focusExpected ? AutomationResult::unconfirmed : AutomationResult::completed,
                                           confirmation);
    }

    // One set of inputs shared by every probe of the pass: the parked windows alone can number
    // thousands, and a copy per probe would make a pass quadratic.
    auto shared = std::make_shared<SwitchProbeInputs>();
    SwitchProbeInputs& inputs = *shared;
    inputs.display = state->info.frame;
    for (const auto& display : connectedDisplays)
        if (display.id != state->info.id && !state->coversDisplay(display.id)) inputs.otherDisplays.push_back(display.frame);
    if (focusExpected) inputs.focus = confirmation.expectedFocus;
    if (const auto front = platform::Workspace::frontmostApplication()) inputs.frontmost = front->processIdentifier();
    inputs.parked = {parkedTargets.begin(), parkedTargets.end()};
    const std::shared_ptr<const SwitchProbeInputs> probeInputs = std::move(shared);

    const auto passed = std::make_shared<bool>(true);
    platform::Group group;
    for (const WindowID id : probeSet) {
        const ManagedWindowRef window = windows.table().at(id);
        group.enter();
        mover->runOnAppQueue(window->pid, [window, probeInputs, passed, group]() mutable {
            const bool ok = probeWorkspaceWindow(*window, *probeInputs);
            platform::mainQueue()->async([passed, ok, group]() mutable {
                *passed = *passed && ok;
                group.leave();
            });
        });
    }
    group.notify(platform::mainQueue(), [manager = weak_from_this(), confirmation, passed, probeSet] {
        if (auto self = manager.lock()) self->evaluateWorkspaceChecks(confirmation, *passed, probeSet);
    });
}

void WindowManager::evaluateWorkspaceChecks(const WorkspaceConfirmation& confirmation, bool passed,
                                            const std::set<WindowID>& probeSet) {
    if (*confirmation.done) return;
    const auto state = confirmation.state.lock();
    if (state && state->currentStrip() && !lostExpectedWindow(confirmation, confirmationWindows(*state))) {
        const bool focusExpected = confirmation.expectedFocus && windows.contains(*confirmation.expectedFocus);
        if (passed && state->currentKey() == confirmation.destination && actionGeneration == confirmation.generation &&
            (!focusExpected || probeSet.contains(*confirmation.expectedFocus))) {
            return finishWorkspaceConfirmation(AutomationResult::completed, confirmation);
        }
    }
    afterOnMain(kPassInterval, [confirmation](WindowManager& self) { self.verifyWorkspaceTransition(confirmation); });
}

}  // namespace sliverine
