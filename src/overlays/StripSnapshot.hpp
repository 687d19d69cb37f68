#pragma once
// The read-only picture of one display's strip that the overlays draw from: its columns with the
// labels of their windows, the focus, the scroll, the viewport and whether the strip moves. The
// overlays never read the strip itself.

#include <cstdint>
#include <optional>
#include <vector>

#include "strip/EdgeSide.hpp"
#include "window_manager/OverlayRecords.hpp"

namespace sliverine {

/// A closed range of strip coordinates.
struct StripRange {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const StripRange&, const StripRange&) = default;
};

struct ColumnInfo {
    /// Left edge in strip coordinates, the column's animated offset included; 0 for a pinned column.
    double x = 0;
    /// Width in strip coordinates; a pinned column's pinned width.
    double width = 0;
    /// The number of `windows`.
    std::int64_t windowCount = 0;
    /// The active row of a stack; 0 for a tabbed column.
    std::int64_t activeIndex = 0;
    /// A stack's windows from top to bottom; a tabbed column's shown tab only.
    std::vector<WindowLabel> windows;
    /// Absent for a scrolling column.
    std::optional<EdgeSide> pin;

    friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

struct StripSnapshot {
    /// The scrolling columns in strip order, then the pinned ones in projection order.
    std::vector<ColumnInfo> columns;
    std::int64_t focusedIndex = 0;
    /// The strip coordinate at the viewport's left edge.
    double scroll = 0;
    double viewportWidth = 0;
    double viewportHeight = 0;
    /// The width of the scrolling columns together.
    double contentWidth = 0;
    double maxScroll = 0;
    double minScroll = 0;
    /// Where the scroll animation heads; absent in carousel mode and while the user scrolls.
    std::optional<double> targetScroll;
    bool isMoving = false;
    /// The range the minimap keeps showing while the strip moves (filled in by the overlays).
    std::optional<StripRange> heldCanvas;

    friend bool operator==(const StripSnapshot&, const StripSnapshot&) = default;

    /// The strip range the minimap lays itself out over: the held canvas, else the whole strip
    /// together with the current and the target viewport.
    StripRange canvasRange() const;
    /// The same without the held canvas.
    StripRange ownCanvasRange() const;
    /// `scroll` to `scroll` + `viewportWidth`.
    StripRange viewport() const { return {scroll, scroll + viewportWidth}; }

    /// A rounded copy without window labels: equal signatures draw the same strip outline.
    StripSnapshot signature() const;
    /// Writes the signature into `out`, reusing what `out` holds already.
    void writeSignature(StripSnapshot& out) const;
    /// Whether `signature` equals the signature of this snapshot, found without writing one.
    bool hasSignature(const StripSnapshot& signature) const;
    /// This snapshot with the canvas held against `previous` while the strip moves: the held
    /// range only grows until a snapshot that does not move drops it.
    StripSnapshot withHeldCanvas(const std::optional<StripSnapshot>& previous) const;
    /// Holds the canvas of this snapshot itself, as `withHeldCanvas` does; `previous` may be null.
    void holdCanvas(const StripSnapshot* previous);
};

}  // namespace sliverine
