// Scrolling a display's strip so that its focused column is in view, and setting the scroll
// spring's target.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

// `force` matters only when a pinned column has the focus: without it the scroll is just clamped
// into its bounds, with it the scrolling columns are revealed as well.
void WindowManager::revealFocusedColumn(DisplayState& state, bool animated, bool force) {
    platform::assertMainQueue();
    if (!isManaged(state)) return;
    const auto strip = stripFor(state.currentKey(), state);
    auto geometry = stripGeometry(state);
    auto& scrolling = *geometry.projection.scrolling;
    const auto& metrics = geometry.metrics;
    const CenterMode mode = settings.centerMode.get();

    const auto clamp = [&] {
        const auto [lo, hi] = scrolling.scrollBounds(metrics, mode);
        const double current = strip->scroll.target;
        // With bounds 0 to 800, a target of 950 becomes 800, while 300 stays and scrollStripTo is
        // not called. Should the bounds ever cross, the upper one wins.
        const double t = std::min(hi, std::max(lo, current));
        if (t != current) scrollStripTo(state, t, animated);
    };

    if (geometry.projection.focusedPin && !force) return clamp();
    strip->lastScrollingColumn = scrolling.focusedColumn();
    if (!settings.carouselMode.get()) {
        if (const auto target = scrolling.displayFocusScroll(geometry.canvas.displays, metrics)) {
            return scrollStripTo(state, *target, animated);
        }
        strip->displayFocus = scrolling.displayFocus;
    }
    const auto focused = scrolling.focusedIndex;
    const bool valid = focused >= 0 && focused < static_cast<std::int64_t>(scrolling.columns.size());
    // A strip left where it was released stays there while its focused column has some visible
    // width. Once that column is out of view, or the index is out of range, the flag is dropped
    // and the strip scrolls as usual.
    if (strip->restsWhereReleased) {
        if (valid) {
            const auto visible = scrolling.visibleColumnWidths(metrics, strip->scroll.target);
            if (static_cast<std::size_t>(focused) < visible.size() && visible[static_cast<std::size_t>(focused)] > 0) {
                return clamp();
            }
        }
        strip->restsWhereReleased = false;
    }
    scrollStripTo(state, scrolling.centeringScroll(focused, metrics, mode, strip->scroll.target), animated);
}

void WindowManager::scrollStripTo(DisplayState& state, double target, bool animated) {
    const auto strip = stripFor(state.currentKey(), state);
    strip->scroll.target = target;
    // An unanimated scroll moves the value along with the target and stops the spring. Otherwise
    // only the target changes, so a spring already in motion carries on from its current value and
    // velocity.
    if (!animated || !settings.animations.get() || settings.carouselMode.get()) {
        strip->scroll.value = target;
        strip->scroll.velocity = 0;
    }
    startAnimatorIfManaged();
}

}  // namespace sliverine
