#pragma once
// The window frames of a strip laid out one column at a time, for the strip's own frame queries.
// The column widths and positions are computed once per layout and the height buffers are reused
// from column to column and from pass to pass, so that a pass over the strip allocates little
// beyond its result.

#include <cstddef>
#include <vector>

#include "strip/Strip.hpp"

namespace sliverine {

/// The heights of a column's windows of `strip`, as `Strip::stackHeights` gives them. The result
/// lives in buffers of the calling thread that every height computation on it reuses, and holds
/// until the thread's next one.
const std::vector<double>& stackHeightsIn(const Strip& strip, const Column& column, const LayoutMetrics& metrics);

class StripFrameLayout {
public:
    /// `strip` and `metrics` must outlive the layout.
    StripFrameLayout(const Strip& strip, const LayoutMetrics& metrics, bool includeOffsets, double scrollOffset);

    const Strip& strip() const { return strip_; }
    const LayoutMetrics& metrics() const { return metrics_; }
    /// One width per column, as `Strip::columnWidths` gives them.
    const std::vector<double>& widths() const { return widths_; }
    /// One strip x per column, as `Strip::columnPositions` gives them.
    const std::vector<double>& positions() const { return positions_; }
    /// The left edge of column k's frames on screen.
    double columnX(std::size_t k) const {
        const double d = includeOffsets_ ? strip_.columns[k]->offset.value : 0;
        return platform::roundToPoint(d + metrics_.area.minX() + positions_[k] - scrollOffset_);
    }
    /// The number of frames column k gets: its shown tab, or every window of its stack.
    std::size_t frameCount(std::size_t k) const;
    /// Writes the `frameCount(k)` frames of column k, top to bottom, from `out` on; returns the
    /// place after them.
    WindowFrame* writeColumnFrames(std::size_t k, WindowFrame* out) const;
    /// The frame that `writeColumnFrames` gives window i of column k; for a tabbed column, the
    /// frame of its shown tab.
    platform::Rect frameOf(std::size_t k, std::size_t i) const;
    /// Every column's frames, column after column: `Strip::windowFrames`.
    std::vector<WindowFrame> frames() const;

private:
    /// A stacked window's height: its share, at least 1 point. A stack on an area without usable
    /// height gets no room from the shares: its windows are 1 point high, like every frame on a
    /// degenerate display.
    static double stackedHeight(double share) { return share >= 1 ? share : 1; }
    /// The top of a stack's window, from the y where the walk down the stack reached it.
    static double stackedTop(double y, const Column& column) {
        return column.windows.size() == 1 ? platform::roundToPoint(y) : y;
    }

    const Strip& strip_;
    const LayoutMetrics& metrics_;
    bool includeOffsets_;
    double scrollOffset_;
    std::vector<double> widths_;
    std::vector<double> positions_;
    double top_;
    double usableHeight_;
    double tabBar_;
};

}  // namespace sliverine
