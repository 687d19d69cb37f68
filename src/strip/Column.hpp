#pragma once
// One column of a strip: a stack of windows one above the other, or tabs of which one is shown.
// A column has identity: strips hold it by reference and animations keep its offset spring in it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "strip/AppRuleGroup.hpp"
#include "strip/ColumnPin.hpp"
#include "strip/ColumnPresentation.hpp"
#include "strip/SavedColumn.hpp"
#include "strip/Spring.hpp"
#include "strip/WindowID.hpp"

namespace sliverine {

class Column;
using ColumnRef = std::shared_ptr<Column>;

class Column {
public:
    using HeightTable = std::map<WindowID, double>;

    /// A stack column with these windows and width; everything else at its default.
    Column(std::vector<WindowID> windows, double proportion);
    Column(const Column&) = delete;
    Column& operator=(const Column&) = delete;

    static ColumnRef make(std::vector<WindowID> windows, double proportion) {
        return std::make_shared<Column>(std::move(windows), proportion);
    }
    /// Rebuilds a saved column from those of its windows that exist now. Shares are spread over
    /// the live windows again, and a tabbed column keeps the saved tab active or the nearest one
    /// that is still there. A window listed twice is taken once.
    static ColumnRef fromSaved(const SavedColumn& saved, std::vector<WindowID> windows);

    // What a layout pass reads of every column several times a frame (whether it is pinned, how
    // it is shown, its width, its offset and its windows) lies together at the end, from the
    // pin's presence on, so that a pass over thousands of columns reads few cache lines of each.
    std::optional<AppRuleGroup> appRuleGroup;
    /// The width before a full-width toggle, restored by the same toggle.
    std::optional<double> proportionBeforeFullWidth;
    /// The height share of each window of a stack; absent for equal shares. When present: one
    /// positive finite share per window, summing to 1, and at least two windows.
    std::optional<HeightTable> stackHeightRatios;
    std::optional<ColumnPin> pin;
    ColumnPresentation presentation = ColumnPresentation::stack;
    /// In carousel mode the column takes the full centre width.
    bool fillsCarouselWidth = false;
    /// The shown tab, or the window last focused inside a stack; out of range means the first.
    std::int64_t activeIndex = 0;
    /// The width as a fraction of one segment.
    double proportion = 0;
    /// Horizontal offset added while an animated edit settles.
    Spring offset;
    /// Top to bottom for a stack, in tab order for tabs.
    std::vector<WindowID> windows;

    /// The window at `activeIndex` when that is in range, else the first; none when empty.
    std::optional<WindowID> activeWindow() const;
    /// The index of `activeWindow`: `activeIndex` when in range, else 0.
    std::int64_t effectiveActiveIndex() const;
    /// The windows a tabbed column keeps hidden; empty for a stack.
    std::vector<WindowID> hiddenTabWindows() const;
    bool contains(WindowID window) const;
    std::optional<std::int64_t> indexOf(WindowID window) const;

    /// Appends a window at the end. A share between 0.1 and 0.9 gives the new window that share of
    /// a column that already has windows and scales the others to make room.
    void appendWindow(WindowID window, std::optional<double> share, bool activate);
    /// Removes the window; the others keep their relative shares and the active window stays
    /// active when it is still there.
    void removeWindow(WindowID window);
    /// Keeps only the first place of a window listed more than once; the active window stays
    /// active. True when anything was removed.
    bool removeRepeatedWindows();
    /// Sets the shares from a table of heights; anything short of a usable height for every
    /// window of a stack of two or more different windows gives equal shares.
    void normalizeStackRatios(const std::optional<HeightTable>& heights);
};

}  // namespace sliverine
