#include "overlays/OverlayRefresh.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/appkit/Workspace.hpp"
#include "strip/OffscreenParking.hpp"
#include "strip/StripCanvasMapping.hpp"
#include "strip/StripFrameLayout.hpp"

namespace sliverine {

namespace {

using platform::Rect;

/// A strip at rest: its scroll within half a point of its target, moving slower than 10 points
/// a second.
constexpr double kRestDistance = 0.5;
constexpr double kRestSpeed = 10;
/// The dock's band that minimaps keep clear of, and the smallest area that gives it up.
constexpr double kDockBand = 66;
constexpr double kDockMinWidth = 90;
constexpr double kDockMinHeight = 132;
/// The narrowest tab bar, and the lowest that is no bar.
constexpr double kTabBarMinWidth = 64;
constexpr double kTabBarMinHeight = 1;

/// Writes `text` over `out`, or empties it; a text that is already there is left as it is, as it
/// is on most refreshes.
void writeText(std::string& out, const std::optional<std::string>& text) {
    if (!text) out.clear();
    else if (out != *text) out = *text;
}

/// Where the labels of one refresh read their windows: in the order the layout pass that asked
/// for the refresh met them, else by look-up. The snapshot lists the windows in the order of the
/// pass's frames, less those the pass passed over.
class LabelSource {
public:
    explicit LabelSource(const WindowManager& manager) : manager_(manager), laidOut_(manager.laidOutWindows) {}

    const ManagedWindow* find(WindowID window) {
        if (laidOutAt(window)) return (*laidOut_)[next_++].window;
        const auto it = manager_.windows.find(window);
        return it == manager_.windows.end() ? nullptr : it->second.get();
    }

    /// Passes over a window whose label stands, as `find` would have.
    void skip(WindowID window) {
        if (laidOutAt(window)) ++next_;
    }

private:
    bool laidOutAt(WindowID window) const { return laidOut_ && next_ < laidOut_->size() && (*laidOut_)[next_].id == window; }

    const WindowManager& manager_;
    const std::vector<WindowManager::FoundWindow>* laidOut_;
    std::size_t next_ = 0;
};

/// Writes the label of a window over `out`, keeping the room its texts already have.
void writeLabel(WindowLabel& out, LabelSource& source, WindowID window) {
    const ManagedWindow* found = source.find(window);
    if (!found) {
        out = WindowLabel{};
        return;
    }
    const ManagedWindow& w = *found;
    out.pid = w.pid;
    writeText(out.title, w.title);
    writeText(out.appName, w.appName);
    out.id = window;
}

/// Writes the labels of one refresh over those of the snapshot it reuses, noting the window of
/// each label in order. While the labels stamp stands where it stood when the reused labels were
/// written, a label already written for its window says what it would say now and is kept; which
/// window it was written for is read from the reused snapshot's own list, without reading the
/// label, while the columns so far have had as many labels as before.
class LabelWriter {
public:
    LabelWriter(LabelSource& source, SnapshotLabels& reused, std::uint64_t stamp)
        : source_(source), windows_(reused.windows), stand_(reused.stamp == stamp), inStep_(stand_) {}

    /// Gives `labels` room for `count` labels.
    void column(std::vector<WindowLabel>& labels, std::size_t count) {
        inStep_ = inStep_ && labels.size() == count;
        labels.resize(count);
    }

    void label(WindowLabel& out, WindowID window) {
        const bool writtenFor = inStep_ ? next_ < windows_.size() && windows_[next_] == window : out.id == window;
        if (stand_ && writtenFor) source_.skip(window);
        else writeLabel(out, source_, window);
        if (next_ < windows_.size()) windows_[next_] = window;
        else windows_.push_back(window);
        ++next_;
    }

    /// Done: the list names the window of every label written.
    void finish() { windows_.resize(next_); }

private:
    LabelSource& source_;
    std::vector<WindowID>& windows_;
    const bool stand_;
    bool inStep_;
    std::size_t next_ = 0;
};

/// Writes every field of `info` for column `c`: a stack's windows with its active row, a tabbed
/// column's shown tab only.
void writeColumnInfo(ColumnInfo& info, LabelWriter& labels, const Column& c, double x, double width,
                     std::optional<EdgeSide> pin) {
    info.x = x;
    info.width = width;
    if (c.presentation == ColumnPresentation::tabbed) {
        const auto w = c.activeWindow();
        labels.column(info.windows, w ? 1 : 0);
        if (w) labels.label(info.windows.front(), *w);
        info.activeIndex = 0;
    } else {
        labels.column(info.windows, c.windows.size());
        for (std::size_t i = 0; i < c.windows.size(); ++i) labels.label(info.windows[i], c.windows[i]);
        info.activeIndex = c.activeIndex;
    }
    info.windowCount = static_cast<std::int64_t>(info.windows.size());
    info.pin = pin;
}

bool isFiniteRect(const Rect& r) { return !r.isNull() && r.isFinite(); }

}  // namespace

WindowLabel windowLabel(const WindowManager& manager, WindowID window) {
    WindowLabel label;
    LabelSource byLookUp(manager);
    writeLabel(label, byLookUp, window);
    return label;
}

std::optional<ColumnTabBar> columnTabBarAt(const WindowManager& manager, std::int64_t index, const ColumnRef& column,
                                           const StripGeometry& geometry, const StripRef& strip) {
    if (!column || column->presentation != ColumnPresentation::tabbed) return std::nullopt;
    const StripProjection& projection = geometry.projection;
    const PinnedColumn* pin = nullptr;
    for (const auto& p : projection.pinned) {
        if (p.index == index) {
            pin = &p;
            break;
        }
    }
    if (!pin && manager.settings.carouselMode.get()) {
        const std::int64_t focused = projection.scrolling ? projection.scrolling->focusedIndex : -1;
        if (focused < 0 || focused >= static_cast<std::int64_t>(projection.indices.size()) ||
            projection.indices[static_cast<std::size_t>(focused)] != index) {
            return std::nullopt;
        }
    }
    const auto w = column->activeWindow();
    if (!w || manager.parkedTargets.contains(*w) || manager.heldForDrag.contains(*w)) return std::nullopt;
    const auto frameIt = manager.layoutFrames.find(*w);
    if (frameIt == manager.layoutFrames.end()) return std::nullopt;
    const Rect f = frameIt->second;
    const auto last = manager.lastStrips.find(*w);
    if (last == manager.lastStrips.end() || last->second.strip.lock() != strip) return std::nullopt;

    std::optional<DisplayInfo> display;
    if (pin) display = pin->display;
    else display = bestDisplay(geometry.canvas.displays, f);
    if (!display) return std::nullopt;
    std::int64_t member = 0;
    for (std::size_t i = 0; i < geometry.canvas.displays.size(); ++i) {
        if (geometry.canvas.displays[i].id == display->id) member = static_cast<std::int64_t>(i);
    }
    // Strip units to the display's points: 1 on a degenerate axis, so a zero-height area gives
    // no bar rather than one of infinite height.
    const double height = platform::roundToPoint(tabBarHeight(geometry.metrics) * canvasScale(geometry.canvas, member).height);
    const Rect bar = Rect(f.minX(), f.minY() - height, f.width(), height).intersection(display->visibleFrame);
    if (!isFiniteRect(bar) || bar.width() < kTabBarMinWidth || bar.height() <= kTabBarMinHeight) return std::nullopt;
    ColumnTabBar out;
    out.column = column;
    out.frame = bar;
    out.selected = *w;
    for (WindowID id : column->windows) out.windows.push_back(windowLabel(manager, id));
    return out;
}

std::map<std::string, Rect> minimapAreas(const WindowManager& manager, const DisplayState& state) {
    auto areas = manager.memberVisibleFrames(state);
    if (!manager.isDockActive() || manager.settings.wideloomDock.get().placement == WideloomDockSettings::Placement::reserved) {
        return areas;
    }
    for (auto& [id, area] : areas) {
        if (area.width() >= kDockMinWidth && area.height() >= kDockMinHeight) area.size.height -= kDockBand;
    }
    return areas;
}

void refreshOverlays(OverlayController& controller, WindowManager& manager, DisplayState& state, const StripGeometry* given) {
    const StripRef strip = state.currentStrip();
    if (!manager.isManaged(state) || !strip || strip->columns.empty()) {
        controller.hideAll();
        return;
    }
    StripGeometry computed;
    if (!given) computed = manager.stripGeometry(state);
    const StripGeometry& geometry = given ? *given : computed;
    const StripProjection& projection = geometry.projection;
    const Strip& scrolling = projection.scrolling ? *projection.scrolling : *strip;
    const LayoutMetrics& metrics = geometry.metrics;
    const bool carousel = manager.settings.carouselMode.get();

    // Written over the storage of an earlier snapshot: every field below is set, but for the
    // labels that still stand.
    auto [s, labelsOf] = controller.takeSpareSnapshot();
    const std::uint64_t labelsStamp = manager.windowLabelsStamp();
    s.targetScroll.reset();
    s.heldCanvas.reset();
    // The layout pass that asked for this refresh has laid out these columns already.
    const StripFrameLayout* laidOut = manager.laidOutColumns;
    if (laidOut && !(&laidOut->strip() == &scrolling && &laidOut->metrics() == &metrics)) laidOut = nullptr;
    std::vector<double> ownWidths;
    std::vector<double> ownPositions;
    if (!laidOut) {
        ownWidths = scrolling.columnWidths(metrics);
        ownPositions = scrolling.columnPositions(metrics, ownWidths);
    }
    const std::vector<double>& widths = laidOut ? laidOut->widths() : ownWidths;
    const std::vector<double>& positions = laidOut ? laidOut->positions() : ownPositions;
    std::size_t written = 0;
    const auto nextColumn = [&s, &written]() -> ColumnInfo& {
        if (written == s.columns.size()) s.columns.emplace_back();
        return s.columns[written++];
    };
    s.columns.reserve(scrolling.columns.size() + projection.pinned.size());
    LabelSource source(manager);
    LabelWriter labels(source, labelsOf, labelsStamp);
    // Only a tabbed column can have a tab bar. While no column is pinned the scrolling columns
    // are the strip's own, and the tabbed ones are noted on the way through them.
    const bool stripColumns = &scrolling == strip.get();
    std::vector<std::size_t> tabbed;
    for (std::size_t k = 0; k < scrolling.columns.size(); ++k) {
        const Column& c = *scrolling.columns[k];
        if (stripColumns && c.presentation == ColumnPresentation::tabbed) tabbed.push_back(k);
        writeColumnInfo(nextColumn(), labels, c, positions[k] + c.offset.value, widths[k], std::nullopt);
    }
    for (const auto& pin : projection.pinned) {
        if (pin.index < 0 || pin.index >= static_cast<std::int64_t>(strip->columns.size())) continue;
        writeColumnInfo(nextColumn(), labels, *strip->columns[static_cast<std::size_t>(pin.index)], 0, pin.bounds.width(), pin.side);
    }
    s.columns.resize(written);
    labels.finish();
    labelsOf.stamp = labelsStamp;
    s.focusedIndex = scrolling.focusedIndex;
    if (projection.focusedPin) {
        for (std::size_t i = 0; i < projection.pinned.size(); ++i) {
            if (projection.pinned[i].index == projection.focusedPin->index) {
                s.focusedIndex = static_cast<std::int64_t>(scrolling.columns.size() + i);
                break;
            }
        }
    }
    const auto centres = metrics.segmentCenters();
    if (carousel && !scrolling.columns.empty() && !centres.empty() && scrolling.focusedIndex >= 0 &&
        scrolling.focusedIndex < static_cast<std::int64_t>(scrolling.columns.size())) {
        const auto f = static_cast<std::size_t>(scrolling.focusedIndex);
        s.scroll = positions[f] + scrolling.columns[f]->offset.value + 0.5 * widths[f] - centres.front();
    } else {
        s.scroll = strip->scroll.value;
    }
    const ScrollRange bounds =
        scrolling.scrollBounds(metrics, carousel ? CenterMode::always : manager.settings.centerMode.get(), widths);
    s.minScroll = bounds.lo;
    s.maxScroll = bounds.hi;
    s.viewportWidth = metrics.area.width();
    s.viewportHeight = metrics.area.height();
    s.contentWidth = scrolling.contentWidth(metrics, widths);
    const bool userScrolls = manager.interactiveScroll && manager.scrollingDisplayID == state.info.id;
    if (!carousel && !userScrolls) s.targetScroll = strip->scroll.target;
    s.isMoving = userScrolls || !(std::abs(strip->scroll.value - strip->scroll.target) < kRestDistance &&
                                  std::abs(strip->scroll.velocity) < kRestSpeed);

    // The focus indicator goes around the focused column's shown window only while the person
    // sees it focused where the last layout pass put it.
    std::optional<OverlayController::FocusTarget> focus;
    const ColumnRef focusedColumn = strip->focusedColumn();
    const std::optional<WindowID> active = focusedColumn ? focusedColumn->activeWindow() : std::nullopt;
    if (active && manager.actualFocusedWindow == active) {
        const auto tracked = manager.windows.find(*active);
        const auto front = platform::Workspace::frontmostApplication();
        const auto frame = manager.layoutFrames.find(*active);
        if (tracked != manager.windows.end() && tracked->second && front && front->processIdentifier() == tracked->second->pid &&
            !manager.heldForDrag.contains(*active) && !(manager.mouseDragging && manager.pressWindow == active) &&
            !manager.parkedTargets.contains(*active) && frame != manager.layoutFrames.end()) {
            Rect r = frame->second;
            if (const auto verified = manager.verifiedSizes.find(*active); verified != manager.verifiedSizes.end()) r.size = verified->second;
            focus = OverlayController::FocusTarget{*active, r};
        }
    }
    std::optional<std::uint32_t> dimWindow;
    if (manager.reportedFocusedWindow && strip->columnIndex(*manager.reportedFocusedWindow)) dimWindow = *manager.reportedFocusedWindow;

    std::vector<ColumnTabBar> bars;
    const auto addBar = [&](std::size_t i) {
        if (auto bar = columnTabBarAt(manager, static_cast<std::int64_t>(i), strip->columns[i], geometry, strip)) bars.push_back(std::move(*bar));
    };
    if (stripColumns) {
        for (const std::size_t i : tabbed) addBar(i);
    } else {
        for (std::size_t i = 0; i < strip->columns.size(); ++i) addBar(i);
    }
    controller.updateTabBars(bars);

    const auto& displays = geometry.canvas.displays;
    std::optional<DisplayInfo> focusDisplay;
    if (projection.focusedPin) {
        focusDisplay = projection.focusedPin->display;
    } else if (active) {
        const auto frame = manager.layoutFrames.find(*active);
        if (frame != manager.layoutFrames.end() && isFiniteRect(frame->second) && !displays.empty()) {
            focusDisplay = displays.front();
            auto best = displays.front().fitScore(frame->second);
            for (std::size_t i = 1; i < displays.size(); ++i) {
                const auto score = displays[i].fitScore(frame->second);
                if (score > best) {
                    best = score;
                    focusDisplay = displays[i];
                }
            }
        }
    }
    if (!focusDisplay) {
        const auto primary = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.isPrimary; });
        if (primary != displays.end()) focusDisplay = *primary;
        else if (!displays.empty()) focusDisplay = displays.front();
        else focusDisplay = state.info;
    }
    std::vector<Rect> shades;
    for (const auto& d : displays) shades.push_back(d.visibleFrame);
    const Rect left = displays.empty() ? focusDisplay->visibleFrame : displays.front().visibleFrame;
    const Rect right = displays.empty() ? focusDisplay->visibleFrame : displays.back().visibleFrame;
    controller.update(std::move(s), focus, dimWindow, left, right, std::move(shades), focusDisplay->visibleFrame, focusDisplay->frame,
                      minimapAreas(manager, state), std::move(labelsOf));
}

void OverlayController::refresh(WindowManager& manager, DisplayState& state, const StripGeometry* geometry) {
    refreshOverlays(*this, manager, state, geometry);
}

}  // namespace sliverine
