#pragma once
// What a frame changed outside the window manager comes to. A window's real frame is compared
// with the frame it was given (by the mover, or the layout for a drop), and the comparison with a
// few facts about its column decides the outcome: nothing, a hand-off to another display, an
// adopted width or height, a re-asserted frame, or for a drop a reordered column. Pure
// arithmetic; the window manager gathers the facts and carries the outcome out.

#include <cstdint>
#include <optional>

#include "platform/geometry/Geometry.hpp"
#include "strip/LayoutMetrics.hpp"

namespace sliverine {

/// Frames that differ by no more than this per coordinate count as the same.
inline constexpr double kExternalFrameTolerance = 3;
/// Consecutive re-assertions after which a window is left where its application puts it.
inline constexpr std::int64_t kMaxReassertions = 3;

/// How a window's real frame differs from the one it was given.
struct FrameChange {
    /// The left or top edge moved by more than the tolerance.
    bool moved = false;
    /// The width or height changed by more than the tolerance.
    bool resized = false;
    /// The width alone changed by more than the tolerance.
    bool widthChanged = false;
    /// Not moved, and no side shrank by more than the tolerance.
    bool notSmaller = false;
    friend bool operator==(const FrameChange&, const FrameChange&) = default;
};

FrameChange compareFrames(const platform::Rect& actual, const platform::Rect& given);

/// What is known of the window's column when a change is judged.
struct ColumnFacts {
    /// The column is pinned to a screen edge.
    bool pinned = false;
    bool carousel = false;
    /// The column is the focused column of the strip's scrolling part.
    bool focusedScrolling = false;
    /// The column is at the strip's focused index.
    bool atFocusedIndex = false;
    /// A stack column holding this window alone.
    bool alone = false;
    /// The frame lies best on a display that is not one of the strip's.
    bool onOtherDisplay = false;
};

enum class ExternalOutcome {
    /// The window is where it belongs, or accepted where it is.
    nothing,
    /// It moved onto another display's strip.
    handOff,
    /// Its frame is applied again, after taking over what the user gave it.
    reassert,
};

struct ExternalDecision {
    ExternalOutcome outcome = ExternalOutcome::nothing;
    /// The column takes the window's width.
    bool adoptWidth = false;
    /// The strip may remember the window's height.
    bool adoptHeight = false;
    friend bool operator==(const ExternalDecision&, const ExternalDecision&) = default;
};

/// The outcome of an external move or resize.
ExternalDecision decideExternalChange(const FrameChange& change, const ColumnFacts& column);

enum class DropOutcome {
    /// A pinned column: the window goes back to its pin and nothing is saved.
    release,
    handOff,
    /// The window goes back into its slot (the layout is saved).
    putBack,
    adoptWidth,
    /// The column moves to the slot under the window's centre.
    reorder,
};

struct DropDecision {
    DropOutcome outcome = DropOutcome::putBack;
    /// The strip may remember the window's height.
    bool adoptHeight = false;
    friend bool operator==(const DropDecision&, const DropDecision&) = default;
};

/// The outcome of a window dropped after a pointer drag.
DropDecision decideDrop(const FrameChange& change, const ColumnFacts& column);

/// The height to remember for a window alone in its column that the user made `actual` canvas
/// points high where it was `given` high: at least 100, at most the column's full height, and the
/// full height when it comes close to it. None when it differs from `given` by no more than the
/// tolerance.
std::optional<double> adoptedPreferredHeight(const LayoutMetrics& metrics, double actual, double given);

/// The re-assertion count after a check that re-asserted at count `n`. A window that did not move
/// and whose adopted width and height the layout now reproduces (its `laidOut` size within the
/// tolerance of its `actual` size) is where it belongs: the count starts again. Any other
/// re-assertion counts.
std::int64_t reassertionsAfter(std::int64_t n, bool moved, bool adopted, const platform::Size& laidOut,
                               const platform::Size& actual);

}  // namespace sliverine
