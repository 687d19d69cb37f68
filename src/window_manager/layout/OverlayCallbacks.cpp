// What the overlays' clicks and drags do: an edge arrow steps the focus, a minimap block focuses
// its window, a minimap drag moves a column, a tab shows its window.

#include "platform/ax/AXElement.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

// Passing false for crossDisplayEdges keeps the arrow on its own strip: at the first or last
// column the place is clamped and that same end column is focused again.
void WindowManager::edgeArrowClicked(EdgeSide side, const std::shared_ptr<DisplayState>& state) {
    if (!state) return;
    performStripAction(side == EdgeSide::left ? Action::focusLeft : Action::focusRight, state, false);
}

void WindowManager::focusWindowInStrip(WindowID id, const std::shared_ptr<DisplayState>& state) {
    if (!state || !isManaging() || !state->isConnected || !state->isManaged || state->space.isFullscreen) return;
    const auto strip = stripFor(state->currentKey(), *state);
    const auto index = strip->columnIndex(id);
    if (!index) return;
    auto& column = *strip->columns[static_cast<std::size_t>(*index)];
    // focusColumn is told only which column to focus, so the window within it has to be made the
    // active one beforehand.
    if (const auto place = column.indexOf(id)) column.activeIndex = *place;
    state->overlays->pulseMinimap();
    state->overlays->refreshMinimap();
    focusColumn(*index, state);
}

void WindowManager::reorderFromMinimap(WindowID id, MinimapDropTarget target, const std::shared_ptr<DisplayState>& state) {
    if (!state || !isManaging() || !state->isConnected || !state->isManaged || state->space.isFullscreen) return;
    // A drop is ignored while a workspace transition runs on this same strip key; a transition
    // with another scope does not stop it.
    if (workspaceTransition && workspaceTransition->scope == state->currentKey()) return;
    const auto strip = stripFor(state->currentKey(), *state);
    const auto dragged = strip->columnIndex(id);
    const auto anchor = strip->columnIndex(target.window);
    // Both columns must be unpinned: a pinned column can neither be dragged nor serve as the place
    // of a drop.
    if (!dragged || !anchor || strip->columns[static_cast<std::size_t>(*dragged)]->pin ||
        strip->columns[static_cast<std::size_t>(*anchor)]->pin) {
        return;
    }
    bool moved = false;
    // `moved` is filled in by the call. If it stays false, the focus is left alone and nothing is
    // saved.
    reorderColumnAnimated(moved, *state, *strip, id, target);
    if (!moved) return;
    focusWindowInStrip(id, state);
    startAnimatorIfManaged();
    scheduleSave();
}

void WindowManager::activateWindowInColumn(WindowID id, const std::shared_ptr<DisplayState>& state) {
    if (!state || !isManaging() || !state->isConnected || !state->isManaged || state->space.isFullscreen || isPracticing ||
        !platform::axIsProcessTrusted()) {
        return;
    }
    if ((workspaceTransition && workspaceTransition->scope == state->currentKey()) || mouseDragging ||
        heldForDrag.contains(id) || !windows.contains(id)) {
        return;
    }
    const auto strip = stripFor(state->currentKey(), *state);
    const auto index = strip->columnIndex(id);
    if (!index) return;
    auto& column = *strip->columns[static_cast<std::size_t>(*index)];
    const auto place = column.indexOf(id);
    // Stacked columns are turned away here; their windows are focused through focusWindowInStrip
    // or the focusUp and focusDown actions.
    if (column.presentation != ColumnPresentation::tabbed || !place) return;

    column.activeIndex = *place;
    strip->focusedIndex = *index;
    // With this flag still set, revealFocusedColumn would merely clamp the scroll as long as a
    // sliver of the column shows, instead of working out a new position for it.
    strip->restsWhereReleased = false;
    strip->displayFocus.reset();
    revealFocusedColumn(*state, false, false);
    layoutDisplay(state);
    focusWindow(id, false);
    state->overlays->pulseMinimap();
    state->overlays->refreshMinimap();
    scheduleSave();
}

}  // namespace sliverine
