#pragma once
// A strip split for layout: the columns pinned to a screen edge of the current scope stand at fixed
// bounds at their display's edge, and the remaining columns form a scrolling strip laid out in the
// space left between them. The scrolling strip shares the very column objects of its source.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "strip/DisplayInfo.hpp"
#include "strip/Strip.hpp"
#include "strip/StripCanvasMapping.hpp"

namespace sliverine {

struct PinnedColumn {
    /// The column's index in the source strip.
    std::int64_t index = 0;
    EdgeSide side = EdgeSide::left;
    /// The display it stands on.
    DisplayInfo display;
    /// Its fixed rectangle on screen: the display's full visible height, its own width at the edge.
    platform::Rect bounds;

    friend bool operator==(const PinnedColumn&, const PinnedColumn&) = default;

    /// The frames of the column's windows inside `bounds`, in whole points. `metrics` are the
    /// layout metrics of the display (or canvas) the strip is laid out on.
    std::vector<WindowFrame> windowFrames(const Strip& strip, const LayoutMetrics& metrics) const;

    /// Walks a column's windows and heights together (as far as the shorter list goes), stacking
    /// them downwards from `top`; a single window's top is rounded, a stack's tops are not.
    static std::vector<WindowFrame> stackFrames(const Column& column, const std::vector<double>& heights, double x,
                                                double width, double top, double innerGap);
};

struct StripProjection {
    /// The placed pinned columns, display by display in display order, left before right.
    std::vector<PinnedColumn> pinned;
    /// One record per member display whose visible frame is narrowed to the space between its
    /// pinned columns (the displays as passed in when nothing is pinned at all).
    std::vector<DisplayInfo> viewports;
    /// The remaining columns; the source strip itself when nothing is pinned.
    std::shared_ptr<Strip> scrolling;
    /// For each column of `scrolling`, its index in the source strip, ascending.
    std::vector<std::int64_t> indices;
    /// The pinned column that holds the source strip's focused column.
    std::optional<PinnedColumn> focusedPin;

    /// Source column indices in on-screen order: left pins, scrolling columns, right pins.
    std::vector<std::int64_t> visualColumnOrder() const;

    /// The windows the projection shows on a display: scrolling windows laid out at the scroll
    /// target that land on that display and do not slide under a pinned column.
    std::set<WindowID> spanFrames(const std::string& displayID, const StripCanvas& canvas,
                                       const LayoutMetrics& metrics) const;
};

/// The largest learned minimum width among the column's windows, rounded up, at least 120.
double pinnedMinimumWidth(const Column& column, const std::map<WindowID, double>& minimumWidths);

/// Projects `strip` onto its member displays. `scopes` maps a display id to the strip key that
/// display shows now: a pin holds only on the display and scope it was made for.
StripProjection makeProjection(const std::shared_ptr<Strip>& strip, const std::vector<DisplayInfo>& displays,
                               const std::map<std::string, DisplayStripKey>& scopes,
                               const std::map<WindowID, double>& minimumWidths, double innerGap,
                               double outerGap);

}  // namespace sliverine
