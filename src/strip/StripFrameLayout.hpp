#pragma once
// The window frames of a strip laid out one column at a time, for the strip's own frame queries.
// The column widths and positions are computed once per layout and the height buffers are reused
// from column to column, so that a pass over the strip allocates little beyond its result.

#include <cstddef>
#include <vector>

#include "strip/Rounding.hpp"
#include "strip/Strip.hpp"

namespace sliverine {

/// Buffers the height computation reuses from column to column. It remembers the last stack it
/// shared out: neighbouring columns usually have the same shares and minimums, and then the same
/// heights.
struct HeightScratch {
    std::vector<double> minimums;
    std::vector<double> weights;
    std::vector<double> shares;
    std::vector<unsigned char> active;

    std::vector<double> lastMinimums;
    std::vector<double> lastWeights;
    double lastAvailable = 0;
    std::vector<double> lastHeights;
};

/// The heights of a column's windows of `strip` into `out`, as `Strip::stackHeights` gives them.
void stackHeightsInto(const Strip& strip, const Column& column, const LayoutMetrics& metrics, std::vector<double>& out,
                      HeightScratch& scratch);

class StripFrameLayout {
public:
    /// `strip` and `metrics` must outlive the layout.
    StripFrameLayout(const Strip& strip, const LayoutMetrics& metrics, bool includeOffsets, double scrollOffset);

    /// One width per column, as `Strip::columnWidths` gives them.
    const std::vector<double>& widths() const { return widths_; }
    /// One strip x per column, as `Strip::columnPositions` gives them.
    const std::vector<double>& positions() const { return positions_; }
    /// The left edge of column k's frames on screen.
    double columnX(std::size_t k) const {
        const double d = includeOffsets_ ? strip_.columns[k]->offset.value : 0;
        return roundHalfAway(d + metrics_.area.minX() + positions_[k] - scrollOffset_);
    }
    /// The number of frames column k gets: its shown tab, or every window of its stack.
    std::size_t frameCount(std::size_t k) const;
    /// Appends the frames of column k, top to bottom.
    void appendColumnFrames(std::size_t k, std::vector<WindowFrame>& out);

private:
    const Strip& strip_;
    const LayoutMetrics& metrics_;
    bool includeOffsets_;
    double scrollOffset_;
    std::vector<double> widths_;
    std::vector<double> positions_;
    double top_;
    double usableHeight_;
    double tabBar_;
    std::vector<double> heights_;
    HeightScratch scratch_;
};

}  // namespace sliverine
