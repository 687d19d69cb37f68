// An automation command runs through the dispatcher like a hot key; around it the window manager
// takes a picture of its strips before and after, decides whether anything was meant to change
// and which windows must be seen in their new places, and starts the confirmation with a
// 4-second deadline.

#include "window_manager/workspaces/AutomationRun.hpp"

#include <algorithm>

#include "platform/appkit/Workspace.hpp"

namespace sliverine {

bool isSizingCommand(Action action) {
    switch (action) {
        case Action::cycleWidth:
        case Action::cycleWidthBack:
        case Action::fullWidth:
        case Action::center:
        case Action::widen:
        case Action::narrow:
        case Action::increaseStackHeight:
        case Action::decreaseStackHeight:
        case Action::equalizeStackHeights:
            return true;
        default:
            return false;
    }
}

bool isFocusCommand(Action action) {
    // Relies on the order of the enum: each action up to focusColumn9 counts as a focus command.
    // An action of another kind inserted before it would be judged by focus instead of by layout.
    return static_cast<int>(action) <= static_cast<int>(Action::focusColumn9) || action == Action::previousTab ||
           action == Action::nextTab;
}

// A picture of the strips shown on managed, connected displays outside fullscreen Spaces. It is
// empty when management is off, which callers then see as a layout without members.
WindowManager::AutomationLayout WindowManager::makeAutomationLayout() const {
    AutomationLayout layout;
    if (!isRunning || !settings.enabled.get() || !accessibilityAllowsManagement) return layout;
    for (const auto& state : activeDisplayStates()) {
        if (!state->isConnected || !isManaged(*state) || state->space.isFullscreen) continue;
        const auto strip = state->currentStrip();
        if (!strip) continue;
        const DisplayStripKey key = state->currentKey();
        // The scroll's target rather than its momentary position, so a running animation does not
        // make two pictures differ.
        layout.scroll[key] = strip->scroll.target;
        const SavedStrip saved = strip->snapshot();
        for (std::size_t index = 0; index < saved.columns.size(); ++index) {
            for (const WindowID window : saved.columns[index].windows)
                layout.members[window] = AutomationLayout::Member{key, static_cast<std::int64_t>(index), saved.columns[index]};
        }
    }
    return layout;
}

// The order decides: a hidden tab of this strip is expected minimized even if it is also parked,
// and a parked window is expected off the displays even if it has a layout frame. Without any of
// these there is no expectation.
std::optional<AutomationPlacement> WindowManager::expectedAutomationPlacement(WindowID window,
                                                                               const DisplayStripKey& scope) const {
    if (const auto tab = tabTargets.find(window); tab != tabTargets.end() && tab->second.owner == scope && tab->second.hidden)
        return AutomationPlacement::minimized();
    if (parkedTargets.contains(window)) return AutomationPlacement::parked();
    const auto frame = layoutFrames.find(window);
    if (frame == layoutFrames.end()) return std::nullopt;
    // An application may keep a window smaller than its target (a terminal sizes itself by whole
    // character cells): once the mover has verified that size for this target, the window has
    // settled at it. A window kept larger than its target has not.
    platform::Rect expected = frame->second;
    // With a target of 800 by 600, a verified 795 by 590 lowers the expectation to that size,
    // while a verified 820 by 600 leaves it at 800 by 600.
    if (const auto verified = verifiedSizes.find(window); verified != verifiedSizes.end()) {
        expected.size.width = std::min(expected.size.width, verified->second.width);
        expected.size.height = std::min(expected.size.height, verified->second.height);
    }
    return AutomationPlacement::visible(expected);
}

// For an untracked window the answer is true only when no application is frontmost.
bool WindowManager::windowBelongsToFrontmostApp(WindowID window) const {
    const auto front = platform::Workspace::frontmostApplication();
    const auto tracked = windows.find(window);
    if (tracked == windows.end()) return !front;
    return front && front->processIdentifier() == tracked->second->pid;
}

// Runs on the main queue. A refusal or a command without effect is answered directly; otherwise
// the findings are gathered in one check, which the passes and the deadline share.
void WindowManager::runAutomationAction(Action action, const std::string& token,
                                        std::function<void(AutomationResult)> completion) {
    platform::assertMainQueue();
    if (const auto refusal = automationReadiness()) return completion(*refusal);
    // Must be taken before the dispatch, as must the placements and the focus below: performAction
    // changes the state they are read from.
    const AutomationLayout before = makeAutomationLayout();
    auto check = std::make_shared<AutomationCheck>();
    for (const auto& [window, member] : before.members)
        if (const auto placement = expectedAutomationPlacement(window, member.scope))
            check->placementsBefore.emplace(window, *placement);
    std::optional<WindowID> beforeFocus;
    // The tracked focus counts only while its application is frontmost. Otherwise focusing that
    // same window again still has an effect, bringing its application forward, and must not be
    // reported as noChange.
    if (actualFocusedWindow && windowBelongsToFrontmostApp(*actualFocusedWindow)) beforeFocus = actualFocusedWindow;

    check->transfer = performAction(action, KeyCombo{}, true);
    // Read after the dispatch, so that it holds this command's own generation; a later difference
    // means another action came in between.
    check->generation = actionGeneration;
    const AutomationLayout after = makeAutomationLayout();
    const bool focusCommand = isFocusCommand(action);
    if (focusCommand) check->expectedFocus = actualFocusedWindow;
    else if (check->transfer) check->expectedFocus = check->transfer->window;

    std::set<WindowID> changedWindows;
    for (const auto& [window, member] : after.members) {
        const auto was = before.members.find(window);
        // A window counts as changed when it is new in the picture or when its strip, column index
        // or saved column differs.
        if (was == before.members.end() || !(was->second == member)) changedWindows.insert(window);
    }
    std::set<DisplayStripKey, DisplayStripKeyOrder> changedScopes;
    for (const auto& [key, scroll] : after.scroll) {
        const auto was = before.scroll.find(key);
        if (was == before.scroll.end() || was->second != scroll) changedScopes.insert(key);
    }
    // A focus command is judged by its focus alone. Others need a changed window or a transfer,
    // except center, which may do no more than scroll: its changed scroll target is enough.
    const bool nothingToChange =
        focusCommand ? (!check->expectedFocus || check->expectedFocus == beforeFocus)
                     : (changedWindows.empty() && !check->transfer && !(action == Action::center && !changedScopes.empty()));
    if (nothingToChange) return completion(AutomationResult::noChange);

    check->token = token;
    check->action = action;
    check->sizing = isSizingCommand(action);
    check->checkSet = changedWindows;
    // A focus command may change no member at all; adding its window ensures that it is probed.
    if (check->expectedFocus) check->checkSet.insert(*check->expectedFocus);
    check->affectedScopes = changedScopes;
    for (const WindowID window : check->checkSet) {
        // Both strips of a moved window are affected: the one it left, whose neighbours close up,
        // and the one it joined.
        if (const auto was = before.members.find(window); was != before.members.end()) check->affectedScopes.insert(was->second.scope);
        if (const auto now = after.members.find(window); now != after.members.end()) check->affectedScopes.insert(now->second.scope);
    }
    check->afterMembers = after.members;
    check->completion = std::move(completion);
    // Set before the first pass, which may already answer. The deadline calls the same completion,
    // so it has no effect on a request that has been answered.
    afterOnMain(kAutomationDeadline, [check](WindowManager&) { check->completion(AutomationResult::unconfirmed); });
    confirmAutomation(check);
}

}  // namespace sliverine
