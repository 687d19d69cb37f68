// Scrolling a display's strip directly with a trackpad swipe, a Control-Option scroll or the dock's
// wheel: the scroll spring follows the input (with a rubber band beyond the ends), and on release
// the strip snaps to a stop projected from the release velocity or rests where it was let go; the
// column then in the focus position becomes focused. In carousel mode the same input steps the
// focus one column at a time. Moves only set the spring; the display link lays the strip out.

#include <cmath>

#include "platform/input/Event.hpp"
#include "platform/input/Pointer.hpp"
#include "system/QuartzRect.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {
/// Beyond the scroll range a move counts this much.
constexpr double kRubberBand = 0.3;
/// How far ahead the release velocity projects a snap, in seconds.
constexpr double kSnapProjection = 0.16;
// In points per second; with the projection above, a release reaches at most 1280 points ahead.
constexpr double kMaxReleaseVelocity = 8000;
/// Samples closer together than this give no velocity.
constexpr double kMinVelocitySpan = 0.004;
/// Carousel: the share of a segment that steps during a move, and the distance that steps at a
/// release when no step happened yet.
constexpr double kCarouselStepShare = 0.2;
constexpr double kCarouselReleaseStep = 40;
/// Silence after which a swipe and a wheel scroll count as ended.
constexpr double kStaleSwipeSeconds = 0.25;
constexpr double kStaleWheelSeconds = 0.2;
/// Notched-wheel steps closer together than this are one step.
constexpr double kWheelStepInterval = 0.12;

// Averages over the whole tracked span, from the oldest sample to the newest, which evens out
// jitter between single events. A rise of 300 points in 0.05 seconds gives 6000; 600 points would
// give 12000 and is cut to 8000. No samples, or just one, give 0.
double releaseVelocity(const VelocityTracker& tracker) {
    if (tracker.samples.empty()) return 0;
    const auto& first = tracker.samples.front();
    const auto& last = tracker.samples.back();
    const double span = last.time - first.time;
    if (!(span > kMinVelocitySpan)) return 0;
    const double v = (last.value - first.value) / span;
    return v < -kMaxReleaseVelocity ? -kMaxReleaseVelocity : (v > kMaxReleaseVelocity ? kMaxReleaseVelocity : v);
}
}  // namespace

// The distance that counts as one segment, with the gaps taken into account. For a width of 1500,
// three segments, an outer gap of 10 and an inner gap of 8 it is (1500 + 2 × 12) / 3 = 508. With
// fewer than two segments it is the full width.
double WindowManager::swipeSegmentWidth(const LayoutMetrics& metrics) {
    const std::int64_t n = metrics.segments;
    const double width = metrics.area.width();
    if (n < 2) return width;
    return (width + static_cast<double>(n - 1) * (2 * metrics.outerGap - metrics.innerGap)) / static_cast<double>(n);
}

// The swipe's delta is a share of a segment: 0.5 at sensitivity 1 and direction -1 moves a
// 508-point segment by -254 points. The same finger movement thus covers the same part of the
// layout on displays of different width.
double WindowManager::swipeScrollDelta(double delta, double sensitivity, double direction, const LayoutMetrics& metrics) {
    return direction * sensitivity * delta * swipeSegmentWidth(metrics);
}

// ---- beginning, moving, ending -----------------------------------------------------------------------

bool WindowManager::beginInteractiveScroll(const std::shared_ptr<DisplayState>& state) {
    // The refusals come before anything is changed, so a scroll already running goes on when this
    // returns false. After true, moves are accepted until endInteractiveScroll.
    if (!state || !isManaging() || !isManaged(*state) || isPracticing) return false;
    if (workspaceTransition && workspaceTransition->scope == state->currentKey()) return false;
    if (stripGeometry(*state).projection.scrolling->columns.empty()) return false;

    // There is one set of scroll state for all displays, so a running scroll is first ended in
    // full and its strip settles.
    if (interactiveScroll) endInteractiveScroll();
    const auto strip = stripFor(state->currentKey(), *state);
    strip->displayFocus.reset();
    interactiveScroll = true;
    scrollingDisplayID = state->info.id;
    carouselSwipe = 0;
    carouselSwipeStepped = false;
    state->overlays->pulseMinimap();
    state->overlays->refreshMinimap();
    // Stops the spring where it stands; otherwise an animation still under way would pull against
    // the input.
    strip->scroll.target = strip->scroll.value;
    strip->scroll.velocity = 0;
    velocity.samples.clear();
    // The starting position is the first sample, so even a swipe with a single move has two points
    // to measure a velocity from.
    velocity.add(strip->scroll.value, platform::mediaTime());
    animator->start();
    return true;
}

void WindowManager::moveInteractiveScroll(double delta, double sensitivity, double direction,
                                          const std::shared_ptr<DisplayState>& state) {
    applyScrollMove(state, [&](const LayoutMetrics& metrics) { return swipeScrollDelta(delta, sensitivity, direction, metrics); });
}

// Wheel deltas are used as points directly, without the segment scaling or sensitivity of a swipe.
void WindowManager::moveWheelScroll(double delta, double direction, const std::shared_ptr<DisplayState>& state) {
    applyScrollMove(state, [&](const LayoutMetrics&) { return direction * delta; });
}

void WindowManager::moveDockWheelScroll(double delta, const std::shared_ptr<DisplayState>& state) {
    applyScrollMove(state, [&](const LayoutMetrics&) { return delta; });
}

// Common path for swipe, wheel and dock moves. The conversion is passed in as a function because
// it may need the layout metrics, which are worked out here. Moves for a display other than the
// one being scrolled are ignored.
void WindowManager::applyScrollMove(const std::shared_ptr<DisplayState>& state,
                                    const std::function<double(const LayoutMetrics&)>& points) {
    if (!state || !interactiveScroll || scrollingDisplayID != state->info.id || !isManaged(*state)) return;
    const auto strip = stripFor(state->currentKey(), *state);
    const auto geometry = stripGeometry(*state);
    double d = points(geometry.metrics);
    const auto& scrolling = *geometry.projection.scrolling;
    if (scrolling.columns.empty()) return;

    if (!settings.carouselMode.get()) {
        const auto [lo, hi] = scrolling.scrollBounds(geometry.metrics, settings.centerMode.get());
        double value = strip->scroll.value;
        // Only outward movement is damped, and the test uses the position before the move. With an
        // upper end of 1000, a move of 20 from 1010 adds 6 and gives 1016, while -20 gives 990 at
        // once. A move that crosses the end counts in full.
        if ((value < lo && d < 0) || (value > hi && d > 0)) d *= kRubberBand;
        value += d;
        strip->scroll.value = value;
        // With value and target equal the spring has no distance to cover, so the strip stays with
        // the fingers.
        strip->scroll.target = value;
        velocity.add(value, platform::mediaTime());
        animator->start();
        return;
    }
    state->overlays->pulseMinimap();
    state->overlays->refreshMinimap();
    // Small moves add up until they reach the share. With a segment of 500 the step comes at 100:
    // moves of 60 and 50 make 110 and step once, then counting starts again at 0 and the extra 10
    // is dropped.
    carouselSwipe += d;
    if (std::abs(carouselSwipe) >= kCarouselStepShare * swipeSegmentWidth(geometry.metrics)) {
        stepCarousel(carouselSwipe, state, geometry);
        carouselSwipe = 0;
        // Keeps endInteractiveScroll from adding a further step for what is left over.
        carouselSwipeStepped = true;
    }
}

// Moves one column whatever the size of the amount; only its sign matters. Positions count the
// scrolling columns, and indices translates them to the whole strip: with indices 1, 2, 4 and
// position 1, a positive amount focuses column 4. At either end the position is clamped and the
// same column is focused again.
void WindowManager::stepCarousel(double amount, const std::shared_ptr<DisplayState>& state, const StripGeometry& geometry) {
    const auto& indices = geometry.projection.indices;
    if (indices.empty()) return;
    const std::int64_t last = static_cast<std::int64_t>(indices.size()) - 1;
    std::int64_t position = geometry.projection.scrolling->focusedIndex + (amount > 0 ? 1 : -1);
    position = position < 0 ? 0 : (position > last ? last : position);
    focusColumn(indices[static_cast<std::size_t>(position)], state);
}

// Callers need not know whether a scroll is running, as a second call does nothing. The scroll
// flags are cleared before the display is looked up, so a display that has gone or is no longer
// managed leaves no scroll open.
void WindowManager::endInteractiveScroll() {
    if (!interactiveScroll) return;
    interactiveScroll = false;
    // Whatever ends the scroll ends the wheel's claim on it, so that a later wheel event or the
    // stale-input tick cannot end a scroll the wheel never began.
    wheelScrollActive = false;
    const auto displayID = std::exchange(scrollingDisplayID, std::nullopt);
    if (!displayID) return;
    const auto found = displays.find(*displayID);
    if (found == displays.end() || !isManaged(*found->second)) return;
    const auto& state = found->second;
    const auto strip = stripFor(state->currentKey(), *state);
    const auto geometry = stripGeometry(*state);
    const auto& scrolling = *geometry.projection.scrolling;
    const auto& indices = geometry.projection.indices;
    const CenterMode mode = settings.centerMode.get();

    if (settings.carouselMode.get()) {
        // A short flick still counts: 45 points without a step during the move gives one step now,
        // 40 or less gives none.
        if (!carouselSwipeStepped && std::abs(carouselSwipe) > kCarouselReleaseStep) {
            state->overlays->pulseMinimap();
            state->overlays->refreshMinimap();
            stepCarousel(carouselSwipe, state, geometry);
        }
        carouselSwipe = 0;
        return;
    }
    ScrollStop stop;
    // A free release takes the column for the present position and drops the velocity. The flag it
    // sets lasts until a snap, focusColumn or a change of focused column clears it.
    if (settings.swipeRelease.get() == SwipeRelease::free) {
        stop = scrolling.columnForScroll(geometry.metrics, mode, strip->scroll.value);
        strip->scroll.velocity = 0;
        strip->restsWhereReleased = true;
    } else {
        const double v = releaseVelocity(velocity);
        // The snap is chosen for where the movement was heading: released at 400 with 2000 points
        // per second, the strip looks for a stop near 720.
        stop = scrolling.snapScroll(geometry.metrics, mode, strip->scroll.value + kSnapProjection * v);
        // Handing the velocity to the spring lets the motion carry on from the fingers without a
        // visible halt.
        strip->scroll.velocity = settings.animations.get() ? v : 0;
        strip->restsWhereReleased = false;
    }
    strip->scroll.target = stop.scroll;
    // Without animations the strip goes straight to the stop.
    if (!settings.animations.get()) {
        strip->scroll.value = stop.scroll;
        strip->scroll.velocity = 0;
    }
    // The stop's column is a position among the scrolling columns, so it is checked and translated
    // through indices before it can be used on the strip.
    if (stop.column && *stop.column >= 0 && *stop.column < static_cast<std::int64_t>(indices.size())) {
        const std::int64_t index = indices[static_cast<std::size_t>(*stop.column)];
        if (index != strip->focusedIndex && index >= 0 && index < static_cast<std::int64_t>(strip->columns.size())) {
            // Set before the focus request, so that the application's report finds the index
            // unchanged and reconcileFocusedWindow does not clear restsWhereReleased after a free
            // release.
            strip->focusedIndex = index;
            const auto& column = strip->columns[static_cast<std::size_t>(index)];
            strip->lastScrollingColumn = column;
            if (auto window = column->activeWindow()) focusWindow(*window, false);
        }
    }
    startAnimatorIfManaged();
    scheduleSave();
}

// ---- swipes ---------------------------------------------------------------------------------------------

void WindowManager::handleGestureEvent(const platform::AppEvent& event) {
    if (!settings.swipeEnabled.get() || !isManaging() || isPracticing) return;
    const auto touches = SwipeTracker::touchSummary(event);
    const auto pointer = quartzRect(platform::mouseLocation());
    // Decided at the start of a gesture only, so a swipe that later passes over the dock still
    // belongs to the strip.
    if (touches.count > 0 && swipe.phase == SwipeTracker::Phase::idle) {
        for (const auto& frame : wideloomDock->visibleFrames()) {
            if (frame.contains(pointer)) gestureStartedOnDock = true;
        }
    }
    if (gestureStartedOnDock) {
        // A gesture that began on the dock belongs to the dock until every finger lifts.
        if (touches.count == 0) gestureStartedOnDock = false;
        return;
    }
    // The display is picked while no swipe is being tracked and then kept, so a pointer that
    // drifts to another display does not redirect the swipe.
    if (swipe.phase == SwipeTracker::Phase::idle) {
        const auto state = displayStateAt(pointer);
        gestureDisplayID = state ? std::optional(state->info.id) : std::nullopt;
    }
    // Events with no touches are passed on as well, which is how the tracker learns that the
    // fingers have lifted.
    swipe.update(touches.count, touches.centroid, platform::mediaTime());
}

void WindowManager::swipeBegan() {
    // The display may have been disconnected since the gesture picked it, in which case no scroll
    // begins.
    if (!gestureDisplayID) return;
    if (auto state = displays.find(*gestureDisplayID); state != displays.end()) beginInteractiveScroll(state->second);
}

void WindowManager::swipeMoved(double delta) {
    // The open scroll may be on another display than the gesture, for instance when beginning was
    // refused; its strip must not move then.
    if (!scrollingDisplayID || !gestureDisplayID || *scrollingDisplayID != *gestureDisplayID) return;
    const auto state = displays.find(*scrollingDisplayID);
    if (state == displays.end()) return;
    const double direction = settings.invertSwipe.get() ? 1 : -1;
    moveInteractiveScroll(delta, settings.swipeSensitivity.get(), direction, state->second);
}

// Ends input whose closing event did not arrive, which would otherwise leave the strip between
// stops. Swipe and wheel are timed separately.
void WindowManager::staleSwipeTick() {
    const double now = platform::mediaTime();
    if (swipe.phase == SwipeTracker::Phase::tracking && now - swipe.lastEventTime > kStaleSwipeSeconds) {
        // The phase is reset by hand because no further touch event may come to do it.
        swipe.phase = SwipeTracker::Phase::idle;
        if (swipe.onEnd) swipe.onEnd();
    }
    if (wheelScrollActive && now - lastWheelEvent > kStaleWheelSeconds) {
        wheelScrollActive = false;
        dockWheelDisplayID.reset();
        dockWheelContext.reset();
        endInteractiveScroll();
    }
}

// ---- Control-Option scrolling -------------------------------------------------------------------------

void WindowManager::handleModifierScroll(const ScrollSample& sample) {
    // A scroll driven from the dock's wheel is not mixed with one from the modifier keys.
    if (dockWheelDisplayID) return;
    std::shared_ptr<DisplayState> state;
    // A running wheel scroll stays with its display even when the pointer has moved to another.
    if (wheelScrollActive) {
        if (!scrollingDisplayID) return;
        if (auto found = displays.find(*scrollingDisplayID); found != displays.end()) state = found->second;
    } else {
        state = displayStateAt(sample.location);
    }
    if (!state || !isManaged(*state) || isPracticing) return;
    if (const auto strip = state->currentStrip(); !strip || strip->columns.empty()) return;

    // The stronger axis wins, and a tie goes to the vertical one: 3 across and -5 down gives -5.
    const double d = std::abs(sample.deltaX) > std::abs(sample.deltaY) ? sample.deltaX : sample.deltaY;
    const double now = platform::mediaTime();
    if (!sample.isContinuous) {
        // Skipped notches do not restart the interval. Notches at 0, 0.05 and 0.13 seconds step at
        // the first and the third, since 0.13 is measured from 0.
        if (d != 0 && now - lastWheelStep > kWheelStepInterval) {
            lastWheelStep = now;
            performStripAction(d < 0 ? Action::focusRight : Action::focusLeft, state, false);
        }
        return;
    }
    // Momentum events are dropped before the time is noted, so they do not keep a scroll alive;
    // the glide after a release comes from the projected snap instead.
    if (sample.momentumPhase != platform::MomentumPhase::none) return;
    lastWheelEvent = now;
    if (sample.phase == platform::ScrollPhase::ended || sample.phase == platform::ScrollPhase::cancelled) {
        // Only a scroll the wheel began is the wheel's to end.
        if (wheelScrollActive) {
            wheelScrollActive = false;
            endInteractiveScroll();
        }
        return;
    }
    // The wheel claims only a scroll it began. One begun by a swipe on the same display is moved
    // by the wheel but not ended by it.
    if (!interactiveScroll && beginInteractiveScroll(state)) wheelScrollActive = true;
    moveWheelScroll(d, settings.invertSwipe.get() ? 1 : -1, state);
}

// Gives the event taps the switch and the areas where scrolling may be intercepted. The areas are
// the frames of all member displays of the managed states, and they are handed over even when
// interception is off, so both values are replaced together.
void WindowManager::updateScrollInterception() {
    const bool on = settings.modifierScroll.get() && isManaging() && !isPracticing;
    std::vector<platform::Rect> frames;
    for (const auto& state : activeDisplayStates()) {
        if (!isManaged(*state)) continue;
        for (const auto& member : memberDisplays(*state)) frames.push_back(member.frame);
    }
    eventTaps->setInterceptScroll(on);
    eventTaps->setScrollFrames(std::move(frames));
}

}  // namespace sliverine
