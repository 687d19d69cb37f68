// What the mover's verifications teach the layout: the sizes windows really took, columns widened
// at once for windows wider than asked, learned minimum widths confirmed by a second reading half
// a second later, and learned minimum heights that split stacks which no longer fit.

#include <algorithm>
#include <cmath>

#include "strip/OffscreenParking.hpp"
#include "strip/StripCanvasMapping.hpp"
#include "system/AXUIElement.hpp"
#include "system/ShortcutStatus.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {
namespace {

// In seconds, as asyncAfter takes it. A window's id stays in minimumWidthChecks for at least this
// long, so further readings in that time start no second probe.
constexpr double kProbeDelay = 0.5;

// Keeps a division by a zero pinned height, which gives infinity or NaN, out of the strip's
// proportions and minimum heights.
bool finite(double v) { return std::isfinite(v); }

}  // namespace

// Holds an entry in verifiedSizes only for a window that did not take the size it was asked for; a
// missing entry means that the requested size was met.
void WindowManager::recordVerifiedSize(WindowID id, platform::Size requested, platform::Size actual) {
    platform::assertMainQueue();
    // A tab shown again has settled once verified, but not before its grace ends: the frame can be
    // verified while the window is still coming back from the Dock, and without its target the
    // next reconcile would take the tab for gone and split it out of its column.
    if (auto tab = tabTargets.find(id);
        tab != tabTargets.end() && !tab->second.hidden && tab->second.revealingUntil <= platform::mediaTime()) {
        tabTargets.erase(tab);
    }
    // A learned minimum is dropped only when the window is clearly below it and also took the
    // width it was asked for. With 500 learned and 400 requested, an actual 402 erases it; an
    // actual 450 does not, since the window still refused 400.
    if (auto learned = minimumWidths.find(id); learned != minimumWidths.end()) {
        if (learned->second - 4 > actual.width && std::abs(actual.width - requested.width) <= 4) {
            minimumWidths.erase(learned);
        }
    }
    // Each axis has its own tolerance of 2: 801 by 603 for a requested 800 by 600 differs because
    // of the height alone.
    const bool differs =
        std::abs(actual.width - requested.width) > 2 || std::abs(actual.height - requested.height) > 2;
    const auto it = verifiedSizes.find(id);
    if (differs) {
        // The same mismatch reported again ends here, so repeated verifications do not redraw the
        // overlays or restart the animator.
        if (it != verifiedSizes.end() && it->second == actual) return;
        verifiedSizes[id] = actual;
    } else {
        if (it == verifiedSizes.end()) return;
        verifiedSizes.erase(it);
    }
    // Reached only when an entry was stored, replaced or removed.
    refreshAllOverlays();
    if (settings.carouselMode.get()) startAnimatorIfManaged();
}

// Uses one verification in two ways: it schedules a probe for the learned width, and it corrects
// the column at once for this reading. Only the second part can change the strip here.
void WindowManager::learnMinimumWidth(WindowID id, platform::Size requested, platform::Size actual) {
    platform::assertMainQueue();
    const auto frame = layoutFrames.find(id);
    // The sizes must match exactly. If the layout has asked for another size since, this reading
    // answers an outdated request and teaches nothing.
    if (frame == layoutFrames.end() || frame->second.size != requested) return;
    const auto state = displayStateContaining(id);
    if (!state) return;
    const auto strip = stripFor(state->currentKey(), *state);
    const auto index = strip->columnIndex(id);
    if (!index) return;
    const ColumnRef column = strip->columns[static_cast<std::size_t>(*index)];
    const auto geometry = stripGeometry(*state);
    const auto& pins = geometry.projection.pinned;
    // Pinned entries carry their index in the whole strip, so they can be compared with the index
    // found above.
    const auto pinned = std::find_if(pins.begin(), pins.end(), [&](const auto& p) { return p.index == *index; });
    const bool isPinned = pinned != pins.end();
    const bool wider = actual.width > requested.width + 4;

    // Runs before the carousel test below, so columns out of focus can still teach their minimum
    // width. The requested size goes along so that the probe can tell whether it is still current.
    if (wider) {
        const auto learned = minimumWidths.find(id);
        const double floor = learned != minimumWidths.end() ? learned->second : 0;
        if (actual.width > floor + 1) scheduleMinimumWidthProbe(id, requested.width, requested.height);
    }
    const bool carousel = settings.carouselMode.get();
    // In carousel mode an unpinned column corrects the strip only while it is the focused one of
    // the scrolling part.
    if (carousel && !isPinned && geometry.projection.scrolling->focusedColumn() != column) return;

    double cw = 0;
    double ch = 0;
    // Strip values are in canvas units, while readings are in display units. A pinned height is
    // scaled by its own bounds: 300 in bounds 600 high, with an area 900 high, becomes 450.
    if (!isPinned) {
        const auto r = geometry.canvas.canvasRect({frame->second.origin, actual});
        cw = r.width();
        ch = r.height();
    } else {
        cw = actual.width;
        ch = actual.height * geometry.metrics.area.height() / pinned->bounds.height();
    }

    bool changed = false;
    // Widening is left out in carousel mode and as soon as the strip has a pinned column, even if
    // this column is not the pinned one.
    if (wider && !carousel && !column->pin && pins.empty() && finite(cw)) {
        const auto& m = geometry.metrics;
        // The gap is added on both sides because a full-width column has no inner gap to share.
        // With a segment width of 990 and a gap of 10, a canvas width of 610 gives 620 / 1000 =
        // 0.62.
        const double p = std::min(1.0, std::max(0.05, (cw + m.innerGap) / (m.segmentWidth() + m.innerGap)));
        // Only growth counts, and the margin of 0.005 keeps rounding from starting an animation
        // again and again.
        if (p > column->proportion + 0.005) {
            setColumnProportionUnclampedAnimated(*state, *column, p);
            changed = true;
        }
    }
    // A window alone in its column has nothing to be split from, so its height is not learned
    // here. A known minimum must be exceeded by more than 1 canvas unit.
    if (actual.height > requested.height + 4 && column->windows.size() >= 2 && finite(ch)) {
        const auto known = strip->minHeights.find(id);
        if (known == strip->minHeights.end() ? ch > 1 : ch > known->second + 1) {
            strip->minHeights[id] = ch;
            splitOverfullStacksAnimated(*state, *strip, geometry.metrics);
            changed = true;
        }
    }
    if (!changed) return;
    revealFocusedColumn(*state, pins.empty(), true);
    startAnimatorIfManaged();
    scheduleSave();
}

// Allows one probe per window at a time. A call for another size during the wait is ignored; the
// running probe then fails its size check and clears the id, so a later verification can start
// afresh.
void WindowManager::scheduleMinimumWidthProbe(WindowID id, double width, double height) {
    const auto it = windows.find(id);
    if (it == windows.end()) return;
    if (!minimumWidthChecks.insert(id).second) return;
    platform::mainQueue()->asyncAfter(kProbeDelay, [manager = weak_from_this(), id, window = it->second, width, height] {
        minimumWidthProbeFired(manager, id, window, width, height);
    });
}

// Each path must end in erasing the id, or the window could never be probed again: here when the
// probe is outdated, otherwise in applyMinimumWidthProbe.
void WindowManager::minimumWidthProbeFired(const std::weak_ptr<WindowManager>& manager, WindowID id,
                                           const ManagedWindowRef& window, double width, double height) {
    const auto self = manager.lock();
    if (!self) return;
    if (!self->isMinimumWidthProbeCurrent(id, window, width, height)) {
        self->minimumWidthChecks.erase(id);
        return;
    }
    self->mover->runOnAppQueue(window->pid, [manager, id, window, width, height] {
        readProbedWindowSize(manager, id, window, width, height);
    });
}

// The id must still belong to the same window object, and the layout must still ask for exactly
// the probed size.
bool WindowManager::isMinimumWidthProbeCurrent(WindowID id, const ManagedWindowRef& window, double width,
                                               double height) const {
    const auto tracked = windows.find(id);
    if (tracked == windows.end() || tracked->second != window) return false;
    const auto frame = layoutFrames.find(id);
    return frame != layoutFrames.end() && frame->second.size == platform::Size{width, height};
}

void WindowManager::readProbedWindowSize(const std::weak_ptr<WindowManager>& manager, WindowID id,
                                         const ManagedWindowRef& window, double width, double height) {
    // Application queue: the manager stays a weak reference here, so it is never released off the
    // main queue.
    const auto frame = AXUIElement::frame(window->element);
    // An unreadable frame still travels back as an empty value, because the main queue has to
    // clear the pending check.
    const std::optional<double> measured = frame ? std::optional(frame->width()) : std::nullopt;
    platform::mainQueue()->async([manager, id, window, width, height, measured] {
        if (auto self = manager.lock()) self->applyMinimumWidthProbe(id, window, width, height, measured);
    });
}

void WindowManager::applyMinimumWidthProbe(WindowID id, const ManagedWindowRef& window, double width, double height,
                                           std::optional<double> measured) {
    // Cleared before any test, so every outcome leaves the window open to a new probe.
    minimumWidthChecks.erase(id);
    // Checked a second time because the layout may have changed while the application queue was
    // reading.
    if (!measured || !isMinimumWidthProbeCurrent(id, window, width, height) || !(*measured > width + 4)) return;
    const auto learned = minimumWidths.find(id);
    const double floor = learned != minimumWidths.end() ? learned->second : 0;
    // The minimum only rises here; lowering is left to recordVerifiedSize. For a width of 400 and
    // nothing learned, a measured 480 passes both tests and is stored.
    if (!(*measured > floor + 1)) return;
    minimumWidths[id] = *measured;
    const auto state = displayStateContaining(id);
    // Without pinned columns the new minimum is only remembered and nothing moves now.
    if (!state || stripGeometry(*state).projection.pinned.empty()) return;
    revealFocusedColumn(*state, false, true);
    startAnimatorIfManaged();
}

// Turns the verified sizes into canvas units, each by the display its window lies on. An identity
// canvas needs no conversion.
std::map<WindowID, platform::Size> WindowManager::verifiedSizesForLayout(const StripCanvas& canvas) const {
    if (canvasIsIdentity(canvas)) return verifiedSizes;
    std::map<WindowID, platform::Size> out;
    for (const auto& [id, size] : verifiedSizes) {
        const auto frame = layoutFrames.find(id);
        // The origin serves only to choose a display. A window without a layout frame is taken to
        // stand at the first canvas display, or at zero if there is none.
        platform::Point origin = frame != layoutFrames.end() ? frame->second.origin
                                 : canvas.displays.empty() ? platform::Point{}
                                                           : canvas.displays.front().visibleFrame.origin;
        const platform::Rect r{origin, size};
        const auto display = r.isNull() || r.isInfinite() ? std::nullopt : bestDisplay(canvas.displays, r);
        const auto visible = display ? display->visibleFrame.size : platform::Size{};
        // With no display, or one with an empty visible area, the size stays unscaled instead of
        // being divided by zero.
        if (!display || !(visible.width > 0) || !(visible.height > 0)) {
            out[id] = size;
            continue;
        }
        // With a canvas unit 1000 wide and a visible frame 2000 wide, a window 800 wide counts as
        // 400.
        out[id] = {size.width * canvas.unit.width / visible.width, size.height * canvas.unit.height / visible.height};
    }
    return out;
}

// Builds the set from this call's failures alone, so a combination that now registers disappears
// from it. The status codes are not passed on.
void WindowManager::publishShortcutFailures(const HotKeyFailures& failures) {
    std::unordered_set<KeyCombo> combos;
    for (const auto& [combo, status] : failures) combos.insert(combo);
    ShortcutStatus::makeShared()->failed.set(std::move(combos));
}

}  // namespace sliverine
