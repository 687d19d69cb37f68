// Moves and resizes made by someone else: once the strip is at rest, the window's real frame is
// read on its application's queue and compared with the frame the mover last applied. A move onto
// another display's strip hands the window to that display; a width or height the user gave it is
// taken over by its column; anything else makes the layout apply its frame again, at most three
// times in a row.

#include <algorithm>
#include <mutex>

#include "strip/OffscreenParking.hpp"
#include "system/AXUIElement.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/tracking/ExternalChangeDecision.hpp"

namespace sliverine {

void WindowManager::runExternalCheck(WindowID id) {
    externalChecks.erase(id);
    if (workspaceTransition && workspaceTransition->hides.pending.contains(id)) return;
    const auto record = windows.find(id);
    if (record == windows.end() || parkedTargets.contains(id) || !displayStateContaining(id)) return;
    // Not at rest yet: look again in a while.
    if (animator->link || interactiveScroll || mouseDragging || heldForDrag.contains(id) || mover->hasPendingMove(id)) {
        scheduleExternalCheck(id);
        return;
    }
    const auto expected = mover->appliedFrame(id);
    if (!expected) return;
    mover->runOnAppQueue(record->second->pid,
                         [window = record->second, manager = weak_from_this(), id, expected = *expected] {
                             readExternalFrame(window, manager, id, expected);
                         });
}

void WindowManager::readExternalFrame(const ManagedWindowRef& window, const std::weak_ptr<WindowManager>& manager,
                                      WindowID id, platform::Rect expected) {
    // Application queue: only the fixed element is read, and the manager stays a weak reference.
    auto actual = AXUIElement::frame(window->element);
    if (actual && !actual->isFinite()) actual.reset();
    platform::mainQueue()->async([manager, id, actual, expected] {
        if (auto self = manager.lock()) self->checkExternalFrame(id, actual, expected);
    });
}

void WindowManager::checkExternalFrame(WindowID id, std::optional<platform::Rect> actual, platform::Rect expected) {
    const auto state = displayStateContaining(id);
    if (!state || !actual) return;
    // The layout applied a newer frame meanwhile; its own notifications bring a newer check.
    const auto applied = mover->appliedFrame(id);
    if (!applied || !(*applied == expected)) return;
    const DisplayStripKey key = state->currentKey();
    if (workspaceTransition && workspaceTransition->scope == key) return;
    const auto strip = stripFor(key, *state);
    const auto index = strip->columnIndex(id);
    if (!index) return;
    const ColumnRef column = strip->columns[static_cast<std::size_t>(*index)];
    const StripGeometry geometry = stripGeometry(*state);

    const FrameChange change = compareFrames(*actual, expected);
    const bool carousel = settings.carouselMode.get();
    ColumnFacts facts;
    facts.pinned = column->pin.has_value();
    facts.carousel = carousel;
    facts.focusedScrolling = geometry.projection.scrolling->focusedColumn() == column;
    facts.atFocusedIndex = *index == strip->focusedIndex;
    facts.alone = column->presentation == ColumnPresentation::stack && column->windows.size() == 1;
    std::optional<DisplayInfo> lands;
    if (!facts.pinned && change.moved) {
        lands = bestDisplay(connectedDisplays, *actual);
        facts.onOtherDisplay = lands && !state->coversDisplay(lands->id);
    }
    const ExternalDecision decision = decideExternalChange(change, facts);
    if (decision.outcome == ExternalOutcome::handOff) {
        handOffWindowToDisplay(id, *state, *lands, *actual);
        return;
    }
    if (decision.outcome == ExternalOutcome::nothing) {
        reasserts[id] = 0;
        return;
    }

    const std::int64_t n = reasserts.contains(id) ? reasserts.at(id) : 0;
    if (n >= kMaxReassertions) return;
    const platform::Rect actualCanvas = geometry.canvas.canvasRect(platform::Rect(expected.origin, actual->size));
    const double expectedCanvasHeight = geometry.canvas.canvasRect(expected).height();
    bool adopted = false;
    if (decision.adoptWidth) {
        adoptColumnWidthAnimated(*state, *column, geometry.metrics, actualCanvas.width());
        scheduleSave();
        adopted = true;
    }
    if (decision.adoptHeight) {
        if (const auto height = adoptedPreferredHeight(geometry.metrics, actualCanvas.height(), expectedCanvasHeight)) {
            strip->preferredHeights[id] = *height;
            scheduleSave();
            adopted = true;
        }
    }
    const auto laidOut = adopted ? laidOutCanvasFrame(*state, id) : std::nullopt;
    reasserts[id] = reassertionsAfter(n, change.moved, laidOut.has_value(), laidOut ? laidOut->size : platform::Size{},
                                      actualCanvas.size);
    {
        std::lock_guard guard(mover->lock);
        mover->resetAppliedLocked(id);
    }
    revealFocusedColumn(*state, true, false);
    startAnimatorIfManaged();
}

std::optional<platform::Rect> WindowManager::laidOutCanvasFrame(DisplayState& state, WindowID id) {
    const auto strip = state.currentStrip();
    if (!strip) return std::nullopt;
    const StripGeometry geometry = stripGeometry(state);
    const auto& scrolling = *geometry.projection.scrolling;
    const auto frames = settings.carouselMode.get()
                            ? scrolling.carouselFrames(geometry.metrics, settings.carouselCenterWidth.get(),
                                                       settings.carouselSideHeight.get(),
                                                       verifiedSizesForLayout(geometry.canvas))
                            : scrolling.windowFrames(geometry.metrics, false, strip->scroll.value);
    const auto it = std::find_if(frames.begin(), frames.end(), [id](const auto& f) { return f.window == id; });
    if (it == frames.end()) return std::nullopt;
    return it->frame;
}

void WindowManager::handOffWindowToDisplay(WindowID id, DisplayState& from, const DisplayInfo& display,
                                           platform::Rect frame) {
    const auto record = windows.find(id);
    if (record == windows.end()) return;
    const ManagedWindowRef window = record->second;
    if (const auto strip = from.currentStrip()) removeWindowAnimated(from, *strip, id);
    // Every Space and workspace of every display lets go of it; the list is taken before editing.
    const std::vector<StripRef> strips = allStrips(displays);
    for (const auto& strip : strips) strip->removeWindow(id);
    workspaces.windows.erase(id);
    {
        std::lock_guard guard(mover->lock);
        mover->cancelPendingLocked(id);
    }
    window->lastKnownFrame = frame;
    // The window now counts as one of that display; the next reconciliation admits it there.
    windowDisplays[id] = display.id;
    layoutFrames.erase(id);
    verifiedSizes.erase(id);
    parkedTargets.erase(id);
    touched.erase(id);
    needsRecovery.erase(id);
    revealFocusedColumn(from, true, false);
    startAnimatorIfManaged();
    scheduleSave();
    scheduleRefresh(window->pid);
}

}  // namespace sliverine
