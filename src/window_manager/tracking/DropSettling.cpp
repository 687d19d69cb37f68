// Windows the user dragged with the pointer, settled once the button is up: the frame each was
// dropped at is read on its application's queue and becomes a strip change. A drop onto another
// display's strip hands the window over; a new width or a lone window's height is taken over; a
// move reorders the column to the slot under the window's centre, gliding from where it was let
// go; anything else puts the window back into its slot. Every window is released at the end.

#include <algorithm>
#include <mutex>

#include "strip/OffscreenParking.hpp"
#include "system/AXUIElement.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/tracking/ExternalChangeDecision.hpp"

namespace sliverine {

void WindowManager::settleDraggedWindows(std::set<WindowID> dragged) {
    for (const WindowID id : dragged) {
        const auto record = windows.find(id);
        if (record == windows.end()) {
            heldForDrag.erase(id);
            continue;
        }
        mover->runOnAppQueue(record->second->pid, [window = record->second, manager = weak_from_this(), id] {
            readDroppedWindowFrame(window, manager, id);
        });
    }
}

void WindowManager::readDroppedWindowFrame(const ManagedWindowRef& window, const std::weak_ptr<WindowManager>& manager,
                                           WindowID id) {
    // Application queue: only the fixed element is read, and the manager stays a weak reference.
    auto frame = AXUIElement::frame(window->element);
    if (frame && !frame->isFinite()) frame.reset();
    platform::mainQueue()->async([manager, id, frame] {
        if (auto self = manager.lock()) self->placeDroppedWindow(id, frame);
    });
}

void WindowManager::placeDroppedWindow(WindowID id, std::optional<platform::Rect> frame) {
    const auto state = displayStateContaining(id);
    const auto layout = layoutFrames.find(id);
    if (!state || !frame || layout == layoutFrames.end()) {
        finishDroppedWindow(id);
        return;
    }
    const platform::Rect layoutFrame = layout->second;
    const auto strip = stripFor(state->currentKey(), *state);
    const auto index = strip->columnIndex(id);
    if (!index) {
        finishDroppedWindow(id);
        return;
    }
    strip->displayFocus.reset();
    {
        std::lock_guard guard(mover->lock);
        mover->resetAppliedLocked(id);
    }
    const ColumnRef column = strip->columns[static_cast<std::size_t>(*index)];
    const StripGeometry geometry = stripGeometry(*state);
    const auto& metrics = geometry.metrics;

    const bool carousel = settings.carouselMode.get();
    ColumnFacts facts;
    facts.pinned = column->pin.has_value();
    facts.carousel = carousel;
    facts.atFocusedIndex = *index == strip->focusedIndex;
    facts.alone = column->presentation == ColumnPresentation::stack && column->windows.size() == 1;
    const auto lands = bestDisplay(connectedDisplays, *frame);
    facts.onOtherDisplay = lands && !state->coversDisplay(lands->id);
    const DropDecision decision = decideDrop(compareFrames(*frame, layoutFrame), facts);

    switch (decision.outcome) {
        case DropOutcome::release:
            // The layout puts the window back at its pin; nothing is saved.
            startAnimatorIfManaged();
            finishDroppedWindow(id);
            return;
        case DropOutcome::handOff:
            handOffWindowToDisplay(id, *state, *lands, *frame);
            finishDroppedWindow(id);
            return;
        default:
            break;
    }

    const platform::Rect droppedCanvas = geometry.canvas.canvasRect(*frame);
    const platform::Size droppedSize = geometry.canvas.canvasRect(platform::Rect(layoutFrame.origin, frame->size)).size;
    if (decision.adoptHeight) {
        const double layoutHeight = geometry.canvas.canvasRect(layoutFrame).height();
        if (const auto height = adoptedPreferredHeight(metrics, droppedSize.height, layoutHeight)) {
            strip->preferredHeights[id] = *height;
        }
    }
    if (carousel) {
        // A carousel never reorders or resizes on a drop.
        startAnimatorIfManaged();
        scheduleSave();
        finishDroppedWindow(id);
        return;
    }
    if (decision.outcome == DropOutcome::adoptWidth) {
        adoptColumnWidthAnimated(*state, *column, metrics, droppedSize.width);
        if (const auto now = strip->columnIndex(id)) strip->focusedIndex = *now;
    } else if (decision.outcome == DropOutcome::reorder) {
        dropColumnAtCentre(*state, *strip, *index, geometry, droppedCanvas);
        if (const auto now = strip->columnIndex(id)) strip->focusedIndex = *now;
    }
    revealFocusedColumn(*state, true, false);
    startAnimatorIfManaged();
    scheduleSave();
    finishDroppedWindow(id);
}

void WindowManager::dropColumnAtCentre(DisplayState& state, Strip& strip, std::int64_t index,
                                       const StripGeometry& geometry, const platform::Rect& dropped) {
    const ColumnRef column = strip.columns[static_cast<std::size_t>(index)];
    const auto& area = geometry.metrics.area;
    const auto& scrolling = *geometry.projection.scrolling;
    // The window's centre in strip coordinates picks the slot.
    const double x = dropped.midX() - area.minX() + strip.scroll.value;
    const std::int64_t place = scrolling.dropColumnIndex(geometry.metrics, x);
    if (place >= 0 && place < static_cast<std::int64_t>(geometry.projection.indices.size())) {
        dropColumnAnimated(state, strip, index, geometry, place);
    }
    if (!settings.animations.get()) return;
    // The column starts where it was let go of and springs into its slot.
    const StripGeometry after = stripGeometry(state);
    const auto& moved = *after.projection.scrolling;
    const auto it = std::find_if(moved.columns.begin(), moved.columns.end(),
                                 [&column](const ColumnRef& c) { return c == column; });
    if (it == moved.columns.end()) return;
    const auto positions = moved.columnPositions(after.metrics);
    const double slot = positions[static_cast<std::size_t>(it - moved.columns.begin())];
    column->offset.value = dropped.minX() - (after.metrics.area.minX() + slot - strip.scroll.value);
    column->offset.target = 0;
}

void WindowManager::finishDroppedWindow(WindowID id) {
    heldForDrag.erase(id);
    startAnimatorIfManaged();
}

}  // namespace sliverine
