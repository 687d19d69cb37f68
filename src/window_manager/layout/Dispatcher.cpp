// The one entry of every command: the common guards, the bookkeeping other parts read (the action
// generation, the keyboard-navigation flag, the pointer-follow request, a pending hover focus) and
// the routing to the workspace switch, the display actions, the float toggle, the in-place toggles
// and the strip-action executor. Also the width indicator after a width command and the rule of
// which hot keys stay registered while no display can take a command.

#include <algorithm>

#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// Resets the keyboard-navigation flag however the command ends.
class KeyboardNavigationScope {
public:
    // Writes the flag even when on is false, so a command that does not navigate clears whatever
    // value was there before. The flag is held by reference and must outlive the scope.
    KeyboardNavigationScope(bool& flag, bool on) : flag_(flag) { flag_ = on; }
    ~KeyboardNavigationScope() { flag_ = false; }
    // A copy would clear the shared flag when it is destroyed, while the command is still running.
    KeyboardNavigationScope(const KeyboardNavigationScope&) = delete;
    KeyboardNavigationScope& operator=(const KeyboardNavigationScope&) = delete;

private:
    bool& flag_;
};

/// The commands whose focus change may take the pointer along.
bool isKeyboardNavigationAction(Action action) {
    switch (action) {
        case Action::focusLeft:
        case Action::focusRight:
        case Action::focusUp:
        case Action::focusDown:
        case Action::focusFirst:
        case Action::focusLast:
        case Action::focusNextDisplay:
        case Action::focusPreviousDisplay:
        case Action::previousTab:
        case Action::nextTab:
            return true;
        default:
            // The numbered column commands are recognised by having a column number, so they need
            // no case labels here.
            return columnNumber(action).has_value();
    }
}

/// A key's hot-key modifier bits as event modifier flags; other bits are dropped.
std::uint64_t eventFlags(const KeyCombo& combo) {
    std::uint64_t flags = 0;
    if (combo.modifiers & KeyCombo::commandMask) flags |= KeyCombo::commandFlag;
    if (combo.modifiers & KeyCombo::optionMask) flags |= KeyCombo::optionFlag;
    if (combo.modifiers & KeyCombo::controlMask) flags |= KeyCombo::controlFlag;
    if (combo.modifiers & KeyCombo::shiftMask) flags |= KeyCombo::shiftFlag;
    // Keeps bits 17 to 20 alone, whatever else the flag constants might carry.
    return flags & 0x1E0000;
}

}  // namespace

bool bindingStaysRegistered(Action action, bool hasTarget) {
    // With no target, the three commands that need no display stay available: arranging again,
    // pausing or resuming, and switching the carousel. With a target, every binding stays.
    return hasTarget || action == Action::retile || action == Action::togglePause || action == Action::toggleCarousel;
}

// Gives a value only for the move-to-display commands, and for those only when moveToDisplay
// reports a move. Nullopt therefore means "no transfer to confirm", not "the command failed".
std::optional<AutomationTransfer> WindowManager::performAction(Action action, KeyCombo combo, bool fromMenuOrAutomation) {
    if (!accessibilityAllowsManagement || isPracticing) return std::nullopt;
    // Cleared before any routing, so a request left by an earlier command cannot be served by this
    // one, even when this one is dropped further down.
    pointerFollow.request.reset();

    // Workspace commands leave here, before the generation is advanced and the hover focus
    // cancelled below. Sending a window is not navigation, so it passes keyboard as false even
    // when it comes from a hot key.
    if (const auto workspace = workspaceCommand(action)) {
        const bool keyboard = !fromMenuOrAutomation && workspace->kind != WorkspaceCommandKind::send;
        switchWorkspace(workspace->number, workspace->kind, nullptr, keyboard);
        return std::nullopt;
    }
    // Commands arriving during a workspace transition are dropped, not queued. Workspace commands
    // were handed over above and do not meet this guard; the pause toggle is let through.
    if (workspaceTransition && action != Action::togglePause) return std::nullopt;

    // Advanced before the action runs, so code reached from the action already sees the new
    // generation.
    ++actionGeneration;
    cancelHoverFocus();
    // Lives until the function returns, so it covers every exit of the switch. For example,
    // focusLeft from a hot key sets the flag, while focusLeft from the menu, or moveLeft from
    // anywhere, leaves it false.
    KeyboardNavigationScope navigation(isKeyboardNavigation, !fromMenuOrAutomation && isKeyboardNavigationAction(action));

    // The display is looked up when the lambda runs, not when it is made, and without one the
    // command does nothing. The edge setting goes along as an argument, so the executor can be
    // told by other callers not to cross displays.
    const auto strip = [&] {
        if (auto state = targetDisplayState(true))
            performStripAction(action, state, settings.focusAcrossDisplayEdges.get());
    };
    // There is no default label, so a compiler that checks switches over enums can report a new
    // action that has no route yet.
    switch (action) {
        case Action::focusNextDisplay:
            focusAdjacentDisplay(DisplayTarget::next(), nullptr);
            return std::nullopt;
        case Action::focusPreviousDisplay:
            focusAdjacentDisplay(DisplayTarget::previous(), nullptr);
            return std::nullopt;
        case Action::moveToNextDisplay:
            return moveToDisplay(DisplayTarget::next());
        case Action::moveToPreviousDisplay:
            return moveToDisplay(DisplayTarget::previous());
        case Action::moveToSelectedDisplay:
            // The chosen display's id is read at the moment of the command; moveToDisplay does
            // nothing when that id gives no target.
            return moveToDisplay(DisplayTarget::display(settings.windowTransferDisplayID.get()));
        case Action::toggleFloat:
            toggleFloat();
            return std::nullopt;
        case Action::retile:
            retile();
            return std::nullopt;
        case Action::togglePause:
            settings.enabled.set(!settings.enabled.get());
            return std::nullopt;
        case Action::toggleCarousel:
            settings.carouselMode.set(!settings.carouselMode.get());
            return std::nullopt;
        case Action::showMinimap:
            // The key itself is passed on, because its modifiers decide how long the request
            // lasts.
            requestMinimap(combo, fromMenuOrAutomation);
            return std::nullopt;
        case Action::focusLeft:
        case Action::focusRight:
        case Action::focusUp:
        case Action::focusDown:
        case Action::focusFirst:
        case Action::focusLast:
        case Action::focusColumn1:
        case Action::focusColumn2:
        case Action::focusColumn3:
        case Action::focusColumn4:
        case Action::focusColumn5:
        case Action::focusColumn6:
        case Action::focusColumn7:
        case Action::focusColumn8:
        case Action::focusColumn9:
        case Action::moveLeft:
        case Action::moveRight:
        case Action::moveUp:
        case Action::moveDown:
        case Action::moveToFirst:
        case Action::moveToLast:
        case Action::pinColumnLeft:
        case Action::pinColumnRight:
        case Action::unpinColumn:
        case Action::cycleWidth:
        case Action::cycleWidthBack:
        case Action::fullWidth:
        case Action::center:
        case Action::widen:
        case Action::narrow:
        case Action::stackIntoLeft:
        case Action::stackIntoRight:
        case Action::popOut:
        case Action::popOutLeft:
        case Action::increaseStackHeight:
        case Action::decreaseStackHeight:
        case Action::equalizeStackHeights:
        case Action::toggleColumnTabs:
        case Action::previousTab:
        case Action::nextTab:
            strip();
            return std::nullopt;
        // Routed to the workspace switch above.
        case Action::previousWorkspace:
        case Action::nextWorkspace:
        case Action::switchWorkspace1:
        case Action::switchWorkspace2:
        case Action::switchWorkspace3:
        case Action::switchWorkspace4:
        case Action::switchWorkspace5:
        case Action::switchWorkspace6:
        case Action::switchWorkspace7:
        case Action::switchWorkspace8:
        case Action::switchWorkspace9:
        case Action::sendToWorkspace1:
        case Action::sendToWorkspace2:
        case Action::sendToWorkspace3:
        case Action::sendToWorkspace4:
        case Action::sendToWorkspace5:
        case Action::sendToWorkspace6:
        case Action::sendToWorkspace7:
        case Action::sendToWorkspace8:
        case Action::sendToWorkspace9:
            return std::nullopt;
    }
    return std::nullopt;
}

void WindowManager::requestMinimap(KeyCombo combo, bool fromMenuOrAutomation) {
    auto state = targetDisplayState(false);
    if (!state || !isManaged(*state)) return;
    refreshOverlays(*state);
    auto& overlays = *state->overlays;
    // A menu or automation request has no keys held down, so it carries no modifiers. A hot key
    // without any of the four known modifiers ends up at 0 as well.
    const std::uint64_t modifiers = fromMenuOrAutomation ? 0 : eventFlags(combo);
    // A newer request replaces the old one and its time limit. At media time 100, a request with
    // modifiers gets 100.5 and one without gets 101.5.
    overlays.request = MinimapRequest{modifiers, platform::mediaTime() + (modifiers != 0 ? 0.5 : 1.5)};
    // One timer serves successive requests. It is stored in the overlays it ticks, so it captures
    // them weakly: a strong capture would be a cycle that keeps both alive.
    if (!overlays.requestTimer) {
        overlays.requestTimer = platform::RepeatingTimer::schedule(
            0.05, platform::mainQueue(), [weak = std::weak_ptr<DisplayOverlays>(state->overlays)] {
                if (auto controller = weak.lock()) controller->tickMinimapRequest();
            });
    }
    // Refreshed at once, without waiting 0.05 seconds for the first tick.
    overlays.refreshMinimap();
}

// Measures the active window of the focused column in the current layout and shows the result on
// that window's display. An empty strip, a column without an active window or a window without a
// frame shows nothing.
void WindowManager::announceColumnWidth(DisplayState& state) {
    const auto strip = state.currentStrip();
    if (!strip) return;
    const auto column = strip->focusedColumn();
    if (!column) return;
    const auto window = column->activeWindow();
    if (!window) return;

    const auto geometry = stripGeometry(state);
    const auto& scrolling = *geometry.projection.scrolling;
    const bool carousel = settings.carouselMode.get();
    // The frames are computed from the layout, not read from the real window, which may still be
    // on its way to its new size.
    const auto frames = carousel ? scrolling.carouselFrames(geometry.metrics, settings.carouselCenterWidth.get(),
                                                            settings.carouselSideHeight.get(), {})
                                 : scrolling.windowFrames(geometry.metrics, true, 0);
    const auto found = std::find_if(frames.begin(), frames.end(), [&](const WindowFrame& f) { return f.window == *window; });
    if (found == frames.end()) return;

    // The carousel sizes its windows by its own settings, so the share is measured: a frame 600
    // wide on a segment 1200 wide gives 0.5. Outside the carousel the column's stored proportion
    // is already the share.
    const double fraction = carousel ? found->frame.width() / geometry.metrics.segmentWidth() : column->proportion;
    const auto display = locateWindow(*window, state);
    // The frame is in canvas coordinates; its size is converted for the display the window is on
    // before it is shown.
    const auto size = geometry.canvas.screenSize(display.id, found->frame.size);
    state.overlays->showWidthHUD(fraction, size.width, size.height, display.visibleFrame);
}

}  // namespace sliverine
