#pragma once
// One scrolling strip: an ordered row of columns with a focused column and a scroll position,
// together with what it remembers of its windows.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "strip/CenterMode.hpp"
#include "strip/Column.hpp"
#include "strip/DisplayInfo.hpp"
#include "strip/DisplayStripKey.hpp"
#include "strip/EdgeSide.hpp"
#include "strip/LayoutMetrics.hpp"
#include "strip/RememberedHeights.hpp"
#include "strip/SavedStrip.hpp"
#include "strip/Spring.hpp"
#include "strip/StripCanvas.hpp"
#include "strip/WindowID.hpp"
#include "strip/WindowTable.hpp"

namespace sliverine {

class Strip;
using StripRef = std::shared_ptr<Strip>;

/// One window and where it goes.
struct WindowFrame {
    WindowID window = 0;
    platform::Rect frame;

    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

/// Where an interactive scroll comes to rest and the column it shows.
struct ScrollStop {
    double scroll = 0;
    std::optional<std::int64_t> column;

    friend bool operator==(const ScrollStop&, const ScrollStop&) = default;
};

/// The sizes of the carousel: the focused column's width and its neighbours' size.
struct CarouselSizes {
    double centerWidth = 0;
    double sideWidth = 0;
    double sideHeight = 0;

    friend bool operator==(const CarouselSizes&, const CarouselSizes&) = default;
};

/// How well a scroll position shows the strip across displays: blank space between and beside
/// the columns that stay on the strip's own displays, and the column width they show.
struct ScrollQuality {
    double gap = 0;
    double visible = 0;

    friend bool operator==(const ScrollQuality&, const ScrollQuality&) = default;
};

/// Learned minimum height of a window of a stack when nothing was learned.
inline constexpr double kDefaultMinimumHeight = 100;
/// The narrowest column.
inline constexpr double kMinimumColumnWidth = 120;
/// The band above a tabbed column's window where its tab bar is drawn.
inline constexpr double kTabBarHeight = 28;

/// The tab bar above a tabbed column's window in an area with these metrics: the full band, less
/// on a low area, none when there is no room for it.
inline double tabBarHeight(const LayoutMetrics& m) {
    const double available = m.area.height() - 2 * m.outerGap;
    return available >= 1 ? std::min(available - 1, kTabBarHeight) : 0;
}

/// Weights shared out over the available height, no entry below its minimum unless the minimums
/// alone do not fit, in which case everyone gets its minimum scaled down alike.
std::vector<double> distributeStackHeights(const std::vector<double>& weights, const std::vector<double>& minimums,
                                           double available);

/// The next preset width when cycling forward or backward, wrapping around. Presets that are the
/// same width as the current one are passed over.
double nextPresetWidth(std::vector<double> presets, bool forward, double current);

/// Two column widths are the same when they differ by less than 0.005.
inline bool isSameWidth(double a, double b) {
    const double d = a - b;
    return d < 0.005 && d > -0.005;
}

class Strip {
public:
    /// A pending request to show one window's column on one display of a spanning strip.
    struct DisplayFocus {
        WindowID window = 0;
        /// The display's id.
        std::string display;
        /// Centre the column there instead of scrolling just far enough.
        bool center = false;

        friend bool operator==(const DisplayFocus&, const DisplayFocus&) = default;
    };

    Strip() = default;
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;

    static StripRef make() { return std::make_shared<Strip>(); }

    /// Left to right.
    std::vector<ColumnRef> columns;
    /// 0 for an empty strip. Readers check the range.
    std::int64_t focusedIndex = 0;
    /// value: the offset shown now; target: where it is heading and what is saved.
    Spring scroll;
    /// A saved layout waiting to be applied as its windows appear.
    std::optional<SavedStrip> pendingRestore;
    /// Learned minimum heights by window.
    std::map<WindowID, double> minHeights;
    /// The scroll stays where an interactive scroll released it.
    bool restsWhereReleased = false;
    /// The window last focused on each display, by display id.
    std::map<std::string, WindowID> lastFocusedWindows;
    /// The display of the carousel of a spanning strip.
    std::optional<std::string> carouselDisplayID;
    /// The column the last interactive scroll focused; never keeps a removed column alive.
    std::weak_ptr<Column> lastScrollingColumn;
    std::optional<DisplayFocus> displayFocus;
    /// Heights the user gave windows by resizing them, used while a window is alone in its column.
    RememberedHeights preferredHeights;

    // ---- queries -------------------------------------------------------------------------

    /// The column at `focusedIndex` when that is in range.
    ColumnRef focusedColumn() const;
    /// The first column from the left that holds the window.
    std::optional<std::int64_t> columnIndex(WindowID window) const;
    /// The learned minimum height of every window of the column, 100 where nothing was learned.
    std::vector<double> minimumHeights(const Column& column) const;
    /// Every window of every column, left to right.
    std::vector<WindowID> allWindows() const;
    /// Sets the focused column, clamped into the columns (0 for an empty strip).
    void setFocusedIndexClamped(std::int64_t index);

    // ---- widths, heights and frames --------------------------------------------------------

    /// One width per column.
    std::vector<double> columnWidths(const LayoutMetrics& metrics) const;
    /// One strip x per column, before scrolling.
    std::vector<double> columnPositions(const LayoutMetrics& metrics) const;
    std::vector<double> columnPositions(const LayoutMetrics& metrics, const std::vector<double>& widths) const;
    /// The width of the whole strip with its outer margins; 0 when empty.
    double contentWidth(const LayoutMetrics& metrics) const;
    double contentWidth(const LayoutMetrics& metrics, const std::vector<double>& widths) const;
    /// One height per window of a column of this strip.
    std::vector<double> stackHeights(const Column& column, const LayoutMetrics& metrics) const;
    /// Every window's frame at a scroll offset, column by column from the left. An area without
    /// usable width or height gives columns and windows 1 point wide or high, never a frame that
    /// is not finite.
    std::vector<WindowFrame> windowFrames(const LayoutMetrics& metrics, bool includeOffsets, double scrollOffset) const;
    /// Rescales remembered heights (also those of the pending restore) to a new usable height.
    void rescalePreferredHeights(const LayoutMetrics& oldMetrics, const LayoutMetrics& newMetrics);

    // ---- edits -----------------------------------------------------------------------------

    void insertColumn(ColumnRef column, std::int64_t index);
    /// Appends columns from elsewhere. A window already in the strip or in an earlier incoming
    /// column is left out, a column left without windows is dropped, and a pin already held loses
    /// out.
    void appendColumns(std::vector<ColumnRef> incoming);
    bool removeWindow(WindowID window);
    bool transferWindow(WindowID window, Strip& target, const LayoutMetrics& sourceMetrics,
                        const LayoutMetrics& targetMetrics, std::int64_t index, bool afterFocusedColumn);
    void moveColumn(std::int64_t from, std::int64_t to);
    bool consumeIntoColumn(std::int64_t index);
    bool expelWindow(WindowID window, bool after);
    bool splitOverfullStacks(const LayoutMetrics& metrics);
    std::optional<WindowID> tabWindow(std::int64_t delta) const;
    bool moveWindowInStack(std::int64_t delta);
    bool resizeActiveWindowInStack(const LayoutMetrics& metrics, double delta);
    bool resetStackRatios();
    void pinFocusedColumn(EdgeSide side, const DisplayStripKey& scope);
    std::optional<WindowID> focusCandidate(const std::string& displayID,
                                           const std::unordered_set<WindowID>& allowed) const;
    std::int64_t dropColumnIndex(const LayoutMetrics& metrics, double stripX) const;

    // ---- saved form ------------------------------------------------------------------------

    SavedStrip snapshot() const;
    /// The same, written over `saved`, whose storage is kept where it fits; answers whether
    /// `saved` changed.
    bool snapshot(SavedStrip& saved) const;

    // declared for the scroll/geometry functions ----------------------------------------------

    double segmentCenteringScroll(std::int64_t column, std::int64_t segment, const LayoutMetrics& metrics) const;
    ScrollRange scrollBounds(const LayoutMetrics& metrics, CenterMode mode) const;
    /// The same from the column widths `columnWidths` gave for these metrics.
    ScrollRange scrollBounds(const LayoutMetrics& metrics, CenterMode mode, const std::vector<double>& widths) const;
    double centeringScroll(std::int64_t index, const LayoutMetrics& metrics, CenterMode mode, double current) const;
    double refineScrollForDisplays(std::int64_t index, const LayoutMetrics& metrics, double scrollOffset,
                                   CenterMode mode) const;
    /// May drop a display-focus request that can no longer be honoured.
    std::optional<double> displayFocusScroll(const std::vector<DisplayInfo>& displays, const LayoutMetrics& metrics);

    ScrollStop snapScroll(const LayoutMetrics& metrics, CenterMode mode, double target) const;
    ScrollStop columnForScroll(const LayoutMetrics& metrics, CenterMode mode, double scrollOffset) const;
    std::optional<std::int64_t> columnShown(const LayoutMetrics& metrics, double scrollOffset) const;
    double edgeSnapScroll(const LayoutMetrics& metrics, double target) const;

    std::vector<WindowFrame> carouselFrames(const LayoutMetrics& metrics, double centerWidth, double sideHeight,
                                            const std::map<WindowID, platform::Size>& knownSizes) const;
    CarouselSizes carouselSizes(const LayoutMetrics& metrics, double centerWidth, double sideHeight) const;
    std::vector<double> visibleColumnWidths(const LayoutMetrics& metrics, double scrollOffset) const;

    std::set<WindowID> windowsShown(const std::string& displayID, const StripCanvas& canvas,
                                    const LayoutMetrics& metrics) const;

    /// `among`, when given, lists in ascending order every column that may show at this scroll;
    /// the others are not looked at.
    ScrollQuality scrollQuality(const LayoutMetrics& metrics, const std::vector<double>& positions,
                                const std::vector<double>& widths, const std::vector<double>& heights,
                                double scrollOffset, const std::vector<std::size_t>* among = nullptr) const;

private:
    void removeColumnAt(std::int64_t index);
    void expelAt(std::int64_t columnIndex, WindowID window, bool after);

    /// Where `columnIndex` last found each window, made afresh whenever it had to search: every
    /// answer is checked against the columns before it is given, so a change to the columns
    /// only costs the next search. A strip holds each window once.
    mutable WindowTable<std::uint32_t> foundColumns_;
};

}  // namespace sliverine
