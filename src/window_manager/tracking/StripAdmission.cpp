/*
 * Turns window state, frames, strip metrics and focus into admission answers, changing nothing but
 * the counters passed in. qualifiesForStrip and readableFrame filter, admissionPrecedes orders
 * what is left, and the other functions size and place it. Within one round admissionIndex reads
 * the counters, and countAdmission has to follow each insertion, or the next window would take the
 * place of the one just inserted.
 */
#include "window_manager/tracking/StripAdmission.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "strip/OffscreenParking.hpp"
#include "window_manager/DisplayState.hpp"

namespace sliverine {

bool qualifiesForStrip(const ManagedWindow& window, const OnScreenWindows& onScreen, bool acceptOffScreen) {
    if (!window.isTileable || window.isFullScreen) return false;
    return onScreen.contains(window.id) || acceptOffScreen;
}

std::optional<platform::Rect> readableFrame(const std::optional<platform::Rect>& frame) {
    if (!frame || !frame->isFinite()) return std::nullopt;
    return frame;
}

bool admissionPrecedes(const platform::Rect& a, WindowID idA, const platform::Rect& b, WindowID idB) {
    const bool finiteA = a.isFinite();
    const bool finiteB = b.isFinite();
    // Settles mixed pairs before a coordinate is compared: NaN is neither less nor greater than
    // anything, which would break the strict ordering a sort relies on.
    if (finiteA != finiteB) return finiteA;
    if (!finiteA) return idA < idB;
    return std::tuple(a.minX(), a.minY(), idA) < std::tuple(b.minX(), b.minY(), idB);
}

double admissionProportion(double frameWidth, const LayoutMetrics& metrics, double newWindowWidth, bool placedUnderRule,
                           std::optional<double> ruleInitialWidth) {
    if (ruleInitialWidth) return *ruleInitialWidth;
    if (newWindowWidth > 0 && !placedUnderRule) return newWindowWidth;
    // The gap is added on both sides so that neighbouring columns and the gap between them fill
    // the segment: with a segment of 1000 and a gap of 10, a frame of 495 gives 505 / 1010 = 0.5.
    const double own = (frameWidth + metrics.innerGap) / (metrics.segmentWidth() + metrics.innerGap);
    if (!(own >= 0.05)) return 0.05;  // also for a width that is not a number
    return own < 1 ? own : 1;
}

std::int64_t admissionIndex(AppRule::Position position, std::int64_t columnCount, std::int64_t focusedIndex,
                            bool stripWasEmpty, const AdmissionCounters& counters) {
    switch (position) {
        case AppRule::Position::start:
            // Counting up from 0 keeps windows admitted at the start in admission order instead of
            // reversing them.
            return counters.atStart;
        case AppRule::Position::end:
            return columnCount;
        case AppRule::Position::afterFocus:
            break;
    }
    // Upper limit that keeps the column before those admitted at the end. With 6 columns, 1 at the
    // end, focus at 1 and 2 already after it, the result is min(5, 4) = 4.
    const std::int64_t index = columnCount - counters.atEnd;
    if (stripWasEmpty) return index;
    return std::min(index, focusedIndex + 1 + counters.afterFocus);
}

void countAdmission(AppRule::Position position, AdmissionCounters& counters) {
    switch (position) {
        case AppRule::Position::start:
            ++counters.atStart;
            return;
        case AppRule::Position::end:
            ++counters.atEnd;
            return;
        case AppRule::Position::afterFocus:
            ++counters.afterFocus;
            return;
    }
}

bool stackTakesWindow(const std::vector<double>& minimumHeights, const LayoutMetrics& metrics) {
    double needed = 0;
    for (double h : minimumHeights) needed += h;
    // The new window is among the minimums; the gaps are those between the stack's present windows.
    const auto present = static_cast<double>(minimumHeights.empty() ? 0 : minimumHeights.size() - 1);
    const double room = metrics.usableHeight() - present * metrics.innerGap;
    // Minimums of 300, 300 and 200 with a usable height of 820 and a gap of 10 just fit: 800
    // needed, 820 - 2 * 10 = 800 of room. Negative room counts as 0.
    return needed <= std::max(0.0, room);
}

std::optional<DisplayStripKey> stripKeyForFrame(
    const DisplayState& state, const platform::Rect& frame, const std::vector<DisplayInfo>& connected,
    const std::function<const DisplayState*(const std::string&)>& stateOfDisplay,
    const std::function<const DisplayState*(const std::string&)>& registered) {
    const auto best = bestDisplay(connected, frame);
    if (!best) return std::nullopt;
    // Compares addresses, so `state` has to be the very object the lookup returns, not a copy.
    if (stateOfDisplay(best->id) != &state) return std::nullopt;
    const DisplayState* own = registered(best->id);
    if (own == nullptr || own->space.id == 0 || own->space.isFullscreen) return std::nullopt;
    return DisplayStripKey{best->id, own->space.id, state.workspaceKey()};
}

double carriedHeight(double height, const LayoutMetrics& from, const LayoutMetrics& to) {
    return to.usableHeight() * from.heightFraction(height);
}

}  // namespace sliverine
