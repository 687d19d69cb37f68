// The strip-action executor: every command that changes one display's strip (focus moves between
// and inside columns, column moves, pins, widths, centring, stacks and tabs), and the small
// operations it is built from. Order and width changes run as animated strip changes; a command
// that finishes reveals the focused column, starts the animator and schedules a save.

#include <algorithm>

#include "platform/ax/AXElement.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// The place of `index` in `order`; 0 when it is not there.
std::int64_t placeOf(const std::vector<std::int64_t>& order, std::int64_t index) {
    // The 0 for a missing index looks just like the first place, so a caller that must tell the
    // two apart has to search the list itself, as the center action does.
    const auto it = std::find(order.begin(), order.end(), index);
    return it == order.end() ? 0 : static_cast<std::int64_t>(it - order.begin());
}

/// The entry at `place`, clamped into the list; the list must not be empty.
std::int64_t clampedEntry(const std::vector<std::int64_t>& order, std::int64_t place) {
    // For the order {2, 0, 1}, place 5 gives 1 and place -1 gives 2. An empty list would make
    // `last` -1 and index out of range, hence the count checks before the calls.
    const auto last = static_cast<std::int64_t>(order.size()) - 1;
    return order[static_cast<std::size_t>(std::min(last, std::max<std::int64_t>(0, place)))];
}

bool isWidthCommand(Action action) {
    return action == Action::cycleWidth || action == Action::cycleWidthBack || action == Action::fullWidth ||
           action == Action::widen || action == Action::narrow;
}

}  // namespace

// Every action but popOutLeft passes true for the direction. The answer is false when there is no
// focused column, no active window, or expelWindow declines.
bool expelActiveWindow(Strip& strip, Action action) {
    const auto column = strip.focusedColumn();
    if (!column) return false;
    const auto window = column->activeWindow();
    return window && strip.expelWindow(*window, action != Action::popOutLeft);
}

// Works out the focused column's place in two orders, then runs the action's case. A case that
// breaks goes on to start the animator and schedule a save; a case that returns skips both, which
// is how commands that change nothing avoid a save.
void WindowManager::performStripAction(Action action, const std::shared_ptr<DisplayState>& state, bool crossDisplayEdges) {
    if (!state || !isRunning || !settings.enabled.get() || !accessibilityAllowsManagement || !state->isConnected ||
        !state->isManaged || state->space.isFullscreen || isPracticing) {
        return;
    }
    if (workspaceTransition && workspaceTransition->scope == state->currentKey()) return;
    ++actionGeneration;

    const auto strip = stripFor(state->currentKey(), *state);
    auto geometry = stripGeometry(*state);
    // Places on screen and column indices are different numbers. With the visual order {2, 0, 1}
    // and column 0 focused, visualPos is 1, so focusLeft goes to column 2 and focusRight to column
    // 1.
    const auto visual = geometry.projection.visualColumnOrder();
    const auto count = static_cast<std::int64_t>(visual.size());
    const std::int64_t visualPos = placeOf(visual, strip->focusedIndex);

    // This comes before the minimap pulse and the flag resets, so leaving for another display does
    // not disturb this strip's scroll state. On an empty strip both directions count as an edge,
    // since the place and the count are both 0.
    if (crossDisplayEdges && ((action == Action::focusLeft && visualPos - 1 < 0) ||
                              (action == Action::focusRight && visualPos + 1 >= count))) {
        focusAdjacentDisplay(DisplayTarget::side(action == Action::focusRight), state);
        return;
    }

    state->overlays->pulseMinimap();
    state->overlays->refreshMinimap();
    // Both are cleared before the switch because revealFocusedColumn reads them: a leftover flag
    // could hold the strip where it was released instead of bringing the focused column into
    // place.
    strip->restsWhereReleased = false;
    strip->displayFocus.reset();

    const auto& scrollingIndices = geometry.projection.indices;
    const auto scrollingCount = static_cast<std::int64_t>(scrollingIndices.size());
    // This is also 0 when the focused column is not among the scrolling ones, so the cases below
    // check for a pin or search the list before relying on it.
    const std::int64_t scrollPos = placeOf(scrollingIndices, strip->focusedIndex);
    const auto focused = strip->focusedColumn();
    const bool focusedPinned = focused && focused->pin.has_value();
    // The focused column is looked up when this is called, not when it is defined, because
    // stacking and popping out can change which column that is.
    const auto focusActiveWindow = [&] {
        if (auto column = strip->focusedColumn()) {
            if (auto window = column->activeWindow()) focusWindow(*window, false);
        }
    };

    switch (action) {
        case Action::focusLeft:
            if (count > 0) focusColumn(clampedEntry(visual, visualPos - 1), state);
            break;
        case Action::focusRight:
            if (count > 0) focusColumn(clampedEntry(visual, visualPos + 1), state);
            break;
        case Action::focusFirst:
            if (count > 0) focusColumn(visual.front(), state);
            break;
        case Action::focusLast:
            if (count > 0) focusColumn(visual.back(), state);
            break;
        case Action::focusColumn1:
        case Action::focusColumn2:
        case Action::focusColumn3:
        case Action::focusColumn4:
        case Action::focusColumn5:
        case Action::focusColumn6:
        case Action::focusColumn7:
        case Action::focusColumn8:
        case Action::focusColumn9:
            // A number past the end picks the last column: on a strip of three, 7 gives place 6,
            // which is clamped to 2.
            if (count > 0) focusColumn(clampedEntry(visual, columnNumber(action).value_or(1) - 1), state);
            break;
        case Action::focusUp:
        case Action::focusDown: {
            if (!focused || focused->presentation != ColumnPresentation::stack || focused->windows.size() < 2) return;
            const auto last = static_cast<std::int64_t>(focused->windows.size()) - 1;
            // The step stops at the ends and does not wrap. With two windows and the second
            // active, focusDown computes 2 and is held at 1, so the same window is focused again.
            const auto next = focused->effectiveActiveIndex() + (action == Action::focusUp ? -1 : 1);
            focused->activeIndex = std::min(last, std::max<std::int64_t>(0, next));
            focusActiveWindow();
            break;
        }
        case Action::moveLeft:
            if (scrollingCount > 0)
                moveFocusedColumn(clampedEntry(scrollingIndices, std::max<std::int64_t>(1, scrollPos) - 1), state);
            break;
        case Action::moveRight:
            if (scrollingCount > 0) moveFocusedColumn(clampedEntry(scrollingIndices, scrollPos + 1), state);
            break;
        case Action::moveToFirst:
            if (scrollingCount > 0) moveFocusedColumn(scrollingIndices.front(), state);
            break;
        case Action::moveToLast:
            if (scrollingCount > 0) moveFocusedColumn(scrollingIndices.back(), state);
            break;
        case Action::moveUp:
        case Action::moveDown:
            moveWindowInStackAnimated(*state, *strip, action);
            break;
        case Action::pinColumnLeft:
        case Action::pinColumnRight:
        case Action::unpinColumn: {
            // Pinning changes which columns scroll, so it is refused while a scroll gesture or a
            // mouse drag is under way.
            if (!focused || interactiveScroll || mouseDragging) return;
            if (action == Action::unpinColumn) {
                focused->pin.reset();
            } else if (const auto window = focused->activeWindow()) {
                // The column is pinned to the display its active window is found on, which need
                // not be the one `state` stands for. The space comes from that display's own state
                // when there is one; the workspace key still comes from `state`.
                const auto display = locateWindow(*window, *state);
                const auto shown = displays.find(display.id);
                const auto spaceID = shown != displays.end() ? shown->second->space.id : state->space.id;
                strip->pinFocusedColumn(action == Action::pinColumnLeft ? EdgeSide::left : EdgeSide::right,
                                        DisplayStripKey{display.id, spaceID, state->workspaceKey()});
            }
            // Offsets left from a running column animation are dropped, and the reveal below is
            // unanimated, so the new arrangement applies at once. It is forced because a focused
            // pin would otherwise get only the clamp.
            for (const auto& column : strip->columns) column->offset = Spring{};
            revealFocusedColumn(*state, false, true);
            break;
        }
        case Action::cycleWidth:
        case Action::cycleWidthBack:
            if (!focused || focusedPinned) return;
            setColumnProportion(state, nextPresetWidth(settings.widthPresets.get(), action == Action::cycleWidth,
                                                       focused->proportion));
            break;
        case Action::fullWidth:
            if (!focused || focusedPinned) return;
            // In carousel mode the command flips a flag and leaves the proportion alone, so the
            // width used outside the carousel is kept.
            if (settings.carouselMode.get()) {
                focused->fillsCarouselWidth = !focused->fillsCarouselWidth;
            } else if (focused->proportion >= 0.999) {
                // A second press restores the remembered width: 0.6 goes to 1.0 and back to 0.6.
                // If none was remembered, the new-window width is used when it is positive, and
                // 0.5 otherwise.
                const double newWidth = settings.newWindowWidth.get();
                const double restore = focused->proportionBeforeFullWidth.value_or(newWidth > 0 ? newWidth : 0.5);
                setColumnProportion(state, restore);
                // Forgetting the old width keeps it from being restored later, when the column has
                // become full by another command such as widen.
                focused->proportionBeforeFullWidth.reset();
            } else {
                // This must be stored before the next call overwrites the proportion.
                focused->proportionBeforeFullWidth = focused->proportion;
                setColumnProportion(state, 1.0);
            }
            break;
        case Action::center: {
            // A pinned column has no place among the scrolling ones. Without this search its
            // scrollPos of 0 would centre the first scrolling column instead.
            if (std::find(scrollingIndices.begin(), scrollingIndices.end(), strip->focusedIndex) == scrollingIndices.end())
                return;
            // The scrolling projection counts only its own columns, so it is given scrollPos and
            // not the strip's focusedIndex. CenterMode::always overrides the user's centring
            // setting for this one command.
            const double target = geometry.projection.scrolling->centeringScroll(scrollPos, geometry.metrics,
                                                                                 CenterMode::always, strip->scroll.target);
            scrollStripTo(*state, target, true);
            break;
        }
        case Action::widen:
        case Action::narrow:
            if (!focused || focusedPinned) return;
            setColumnProportion(state, focused->proportion + (action == Action::widen ? 0.05 : -0.05));
            break;
        case Action::stackIntoLeft:
        case Action::stackIntoRight: {
            const std::int64_t place = visualPos + (action == Action::stackIntoLeft ? -1 : 1);
            if (place < 0 || place >= count) return;
            // Read before the merge, since the focused column afterwards may be a different one
            // with another presentation.
            const bool wasTabbed = focused && focused->presentation == ColumnPresentation::tabbed;
            consumeIntoColumnAnimated(*state, *strip, visual, place, geometry.metrics);
            revealFocusedColumn(*state, true, false);
            const auto after = strip->focusedColumn();
            // When tabs are involved on either side of the merge, the display is laid out and the
            // active window focused right here, rather than leaving it to the animator.
            if (wasTabbed || (after && after->presentation == ColumnPresentation::tabbed)) {
                layoutDisplay(state);
                focusActiveWindow();
            }
            break;
        }
        case Action::popOut:
        case Action::popOutLeft: {
            const bool wasTabbed = focused && focused->presentation == ColumnPresentation::tabbed;
            expelWindowAnimated(*state, *strip, action);
            revealFocusedColumn(*state, true, false);
            if (wasTabbed) {
                layoutDisplay(state);
                focusActiveWindow();
            }
            break;
        }
        case Action::increaseStackHeight:
        case Action::decreaseStackHeight:
            // At a limit, or with nothing to resize, the call answers false and the return avoids
            // a needless save.
            if (!strip->resizeActiveWindowInStack(geometry.metrics, action == Action::increaseStackHeight ? 0.05 : -0.05))
                return;
            break;
        case Action::equalizeStackHeights:
            if (!strip->resetStackRatios()) return;
            break;
        case Action::toggleColumnTabs:
            if (!platform::axIsProcessTrusted() || mouseDragging || !focused) return;
            focused->presentation = focused->presentation == ColumnPresentation::stack ? ColumnPresentation::tabbed
                                                                                        : ColumnPresentation::stack;
            // The split follows the change of presentation and precedes the reveal, so that the
            // scroll is worked out from the columns as they then stand.
            strip->splitOverfullStacks(geometry.metrics);
            revealFocusedColumn(*state, false, false);
            layoutDisplay(state);
            focusActiveWindow();
            break;
        case Action::previousTab:
        case Action::nextTab:
            if (platform::axIsProcessTrusted() && !mouseDragging) {
                if (const auto window = strip->tabWindow(action == Action::previousTab ? -1 : 1))
                    activateWindowInColumn(*window, state);
            }
            // The tab activation saves by itself.
            return;
        // These actions have no strip work here. They still pass through the minimap pulse above
        // and the animator start and save below.
        case Action::focusNextDisplay:
        case Action::focusPreviousDisplay:
        case Action::moveToNextDisplay:
        case Action::moveToPreviousDisplay:
        case Action::moveToSelectedDisplay:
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
        case Action::toggleFloat:
        case Action::retile:
        case Action::togglePause:
        case Action::toggleCarousel:
        case Action::showMinimap:
            break;
    }

    // A width command refused for a pinned or missing column has already returned, so no width is
    // announced for it.
    if (isWidthCommand(action)) announceColumnWidth(*state);
    startAnimatorIfManaged();
    scheduleSave();
}

// `index` is a position in the strip's columns, not a place in the visual order; callers translate
// it first. A pinned focused column stays put.
void WindowManager::moveFocusedColumn(std::int64_t index, const std::shared_ptr<DisplayState>& state) {
    const auto strip = stripFor(state->currentKey(), *state);
    const auto focused = strip->focusedColumn();
    if (focused && focused->pin) return;
    moveColumnAnimated(*state, *strip, index);
    revealFocusedColumn(*state, true, false);
}

// Pins are not checked here, so callers must do that. The reveal follows because a new width
// changes where the column has to be scrolled to.
void WindowManager::setColumnProportion(const std::shared_ptr<DisplayState>& state, double proportion) {
    const auto strip = stripFor(state->currentKey(), *state);
    const auto focused = strip->focusedColumn();
    if (!focused) return;
    setColumnProportionAnimated(*state, *focused, proportion);
    revealFocusedColumn(*state, true, false);
}

}  // namespace sliverine
