/*
 * Turns a strip snapshot into rows of small blocks, draws them, and translates pointer events on
 * them into hover, click and reorder reports. Block geometry is not stored: it is worked out
 * afresh from the snapshot and the bounds, and drawing, hit testing, cursor rectangles and drop
 * targets share it, so they agree on where a window is. Press and hover are kept between events as
 * window ids, so a new snapshot may arrive in the middle of a press. A callback can lead the owner
 * to set a snapshot again, so the state it reports is settled before it runs.
 */
#include "overlays/MinimapView.hpp"

#include <algorithm>
#include <cmath>

#include "overlays/IndicatorDrawing.hpp"
#include "platform/appkit/ApplicationIcon.hpp"
#include "platform/appkit/Cursor.hpp"
#include "platform/appkit/Window.hpp"

namespace sliverine {

namespace {

using platform::Color;
using platform::Path;
using platform::Point;
using platform::Rect;

bool holds(const ColumnInfo& column, std::uint32_t window) {
    return std::any_of(column.windows.begin(), column.windows.end(), [&](const WindowLabel& l) { return l.id == window; });
}

/// The largest icon drawn in a block, and the smallest.
constexpr double kMaxIcon = 22;
// Compared with a block's shorter side less 3 points at each edge, so a block under 16 points high
// or wide shows no icon.
constexpr double kMinIcon = 10;
/// How far the pointer moves before a press becomes a drag.
constexpr double kDragThreshold = 4;

}  // namespace

// The tracking area takes the view itself as a shared pointer, which does not exist yet inside the
// constructor, so it is added here.
std::shared_ptr<MinimapView> MinimapView::create(Rect frame) {
    auto view = std::make_shared<MinimapView>(Key{}, frame);
    view->addTrackingArea(std::make_shared<platform::TrackingArea>(
        view->bounds(),
        platform::TrackingArea::mouseEnteredAndExited | platform::TrackingArea::mouseMoved | platform::TrackingArea::activeAlways |
            platform::TrackingArea::inVisibleRect,
        view));
    return view;
}

MinimapView::MinimapView(Key, Rect frame) : platform::View(frame) {}

// ---- layout ------------------------------------------------------------------------------------

double MinimapView::scale() const {
    // The negated comparison turns away NaN as well as zero and negative widths, since the next
    // line divides by the width.
    if (!snapshot_ || !(snapshot_->viewportWidth > 0)) return 1;
    const double base = kViewportTargetWidth / snapshot_->viewportWidth;
    const StripRange canvas = snapshot_->canvasRange();
    // The span is in strip points and takes in the pinned columns, which stand beside the canvas.
    // The gaps are in minimap points and do not scale, so they come off the available width
    // instead.
    double span = canvas.upper - canvas.lower;
    bool left = false;
    bool right = false;
    for (const auto& c : snapshot_->columns) {
        if (!c.pin) continue;
        span += c.width;
        (*c.pin == EdgeSide::left ? left : right) = true;
    }
    const double gaps = (left ? kPinGap : 0) + (right ? kPinGap : 0);
    double available = std::min(kMaxContentWidth, maxWidth) - 2 * kPadding - gaps;
    if (!(available >= 1)) available = 1;
    // With a viewport 1200 wide the base is 120 / 1200 = 0.1. Without pinned columns, a span of
    // 6000 would need 600 points where 420 - 20 = 400 are available, so the scale drops to 400 /
    // 6000, about 0.067. A span of zero keeps the base and is not divided by.
    return base * span > available ? available / span : base;
}

double MinimapView::pinnedWidth(EdgeSide side, double s) const {
    if (!snapshot_) return 0;
    double width = 0;
    bool any = false;
    for (const auto& c : snapshot_->columns) {
        // An unpinned column has an empty pin, which equals neither side, so it is skipped here
        // too.
        if (c.pin != side) continue;
        any = true;
        width += c.width * s;
    }
    return any ? width + kPinGap : 0;
}

MinimapView::ContentSize MinimapView::contentSize(double s) const {
    if (!snapshot_) return {};
    const StripRange canvas = snapshot_->canvasRange();
    return {(canvas.upper - canvas.lower) * s + pinnedWidth(EdgeSide::left, s) + pinnedWidth(EdgeSide::right, s),
            std::min(kMaxBlockHeight, snapshot_->viewportHeight * s)};
}

double MinimapView::stripOrigin(double s) const {
    if (!snapshot_) return 0;
    // blocks() rounds the same start in the same way. The two must stay alike, or the scrolling
    // columns would shift against the pinned ones.
    const double leftStart = std::round((bounds().width() - contentSize(s).width) / 2);
    return pinnedWidth(EdgeSide::left, s) + leftStart - s * snapshot_->canvasRange().lower;
}

std::vector<MinimapView::Block> MinimapView::blocks() const {
    std::vector<Block> out;
    if (!snapshot_) return out;
    const double s = scale();
    const ContentSize content = contentSize(s);
    const double origin = stripOrigin(s);
    const double rightPinned = pinnedWidth(EdgeSide::right, s);
    const double leftStart = std::round((bounds().width() - content.width) / 2);
    double leftRun = leftStart;
    // rightPinned includes its gap, which is added back here to step over it. With content 300
    // wide starting at 10 and 36 pinned on the right, the first such column starts at 310 - 36 + 6
    // = 280 and the run ends at 310.
    double rightRun = leftStart + content.width - rightPinned + (rightPinned > 0 ? kPinGap : 0);
    for (std::size_t i = 0; i < snapshot_->columns.size(); ++i) {
        const ColumnInfo& c = snapshot_->columns[i];
        const double w = c.width * s;
        double x = c.x * s + origin;
        if (c.pin) {
            double& run = *c.pin == EdgeSide::left ? leftRun : rightRun;
            x = run;
            run += w;
        }
        // A column without windows still gets one row, which becomes its empty block.
        const std::int64_t n = std::max<std::int64_t>(1, c.windowCount);
        // Rows share the height with 2 points between them: three windows in 40 points get (40 -
        // 4) / 3 = 12 each, at y 10, 24 and 38. A stack too tall for its gaps gets height zero,
        // not a negative one.
        const double rowHeight = std::max(0.0, (content.blockHeight - 2 * static_cast<double>(n - 1)) / static_cast<double>(n));
        const double blockWidth = std::max(3.0, w - 1);
        for (std::int64_t r = 0; r < n; ++r) {
            Block b;
            // The count can exceed the list of labels; the rows past its end stay unlabelled.
            if (r < static_cast<std::int64_t>(c.windows.size())) b.label = c.windows[static_cast<std::size_t>(r)];
            b.column = i;
            b.row = r;
            b.rect = Rect(x, kPadding + static_cast<double>(r) * (rowHeight + 2), blockWidth, rowHeight);
            out.push_back(std::move(b));
        }
    }
    return out;
}

std::optional<std::uint32_t> MinimapView::windowAt(Point p) const {
    for (const auto& b : blocks()) {
        // Growing the blocks closes the 2-point gap between rows. Where grown blocks overlap, the
        // earlier one in the list wins.
        if (!b.rect.insetBy(-1, -1).contains(p)) continue;
        if (b.isLabelled()) return b.label->id;
        // An unlabelled block ends the search, so its edge does not pass the pointer on to a
        // neighbour.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<MinimapDropTarget> MinimapView::dropTarget(std::uint32_t dragged, Point p) const {
    if (!bounds().contains(p) || !snapshot_ || snapshot_->columns.empty()) return std::nullopt;
    const auto& columns = snapshot_->columns;
    std::optional<std::size_t> draggedColumn;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A pinned column cannot be dragged, so a window found only there gives no target.
        if (!columns[i].pin && holds(columns[i], dragged)) {
            draggedColumn = i;
            break;
        }
    }
    if (!draggedColumn) return std::nullopt;
    const auto all = blocks();
    std::vector<const Block*> candidates;
    for (const auto& b : all) {
        if (columns[b.column].pin) {
            if (b.rect.contains(p)) return std::nullopt;
            continue;
        }
        // The top row stands for its whole column, and the dragged column is no target for itself.
        if (b.row == 0 && b.isLabelled() && b.column != *draggedColumn) candidates.push_back(&b);
    }
    if (candidates.empty()) return std::nullopt;
    // The first centre to the right of the pointer wins. With centres at 50, 90 and 130, a drop at
    // 100 goes before the third column and a drop at 140 goes after it.
    for (const Block* b : candidates) {
        if (b->rect.midX() > p.x) return MinimapDropTarget{b->label->id, false};
    }
    return MinimapDropTarget{candidates.back()->label->id, true};
}

std::optional<WindowLabel> MinimapView::hoveredLabel() const {
    if (!hoveredWindow_ || !snapshot_) return std::nullopt;
    for (const auto& c : snapshot_->columns) {
        for (const auto& l : c.windows) {
            if (l.id == *hoveredWindow_) return l;
        }
    }
    return std::nullopt;
}

// The pointer leads into snapshot_, so it must not be kept across setSnapshot, which can release
// the old snapshot.
const ColumnInfo* MinimapView::columnHolding(std::uint32_t window) const {
    if (!snapshot_) return nullptr;
    for (const auto& c : snapshot_->columns) {
        if (holds(c, window)) return &c;
    }
    return nullptr;
}

// ---- state -------------------------------------------------------------------------------------

void MinimapView::setSnapshot(std::optional<StripSnapshot> snapshot) {
    setSnapshot(snapshot ? std::make_shared<const StripSnapshot>(std::move(*snapshot)) : nullptr);
}

void MinimapView::setSnapshot(std::shared_ptr<const StripSnapshot> snapshot) {
    snapshot_ = std::move(snapshot);
    if (hovered_) {
        // Blocks can move under a still pointer, so the last known position is tested again.
        // onHoverChange is not called, as the owner is already updating the view.
        const auto now = lastPointer_ ? windowAt(*lastPointer_) : std::nullopt;
        if (now != hoveredWindow_) {
            hoveredWindow_ = now;
            setNeedsDisplay();
        }
    }
    if (pressedWindow_ && !columnHolding(*pressedWindow_)) cancelDrag();
    if (auto w = window()) w->invalidateCursorRects(this);
}

// All press state is cleared before onDragChange runs, so a callback that comes back here finds no
// drag and does not report twice. The cursor is popped only for a real drag, matching the single
// push in mouseDragged.
void MinimapView::cancelDrag() {
    const bool wasDragging = dragging_;
    dragging_ = false;
    pressedWindow_.reset();
    pressPoint_.reset();
    dragPoint_.reset();
    if (wasDragging) {
        platform::popCursor();
        if (onDragChange) onDragChange();
    }
    setNeedsDisplay();
}

void MinimapView::clearHover() {
    hovered_ = false;
    lastPointer_.reset();
    hoveredWindow_.reset();
    setNeedsDisplay();
}

void MinimapView::updateHover(std::optional<Point> p, bool notify) {
    // Stored even when the hovered window stays the same, because setSnapshot tests this point
    // later.
    lastPointer_ = p;
    const auto now = p ? windowAt(*p) : std::nullopt;
    if (now == hoveredWindow_) return;
    hoveredWindow_ = now;
    setNeedsDisplay();
    if (notify && onHoverChange) onHoverChange();
}

// ---- events ------------------------------------------------------------------------------------

void MinimapView::mouseEntered(const platform::UIEvent& event) {
    // Set first, since the callbacks below may ask isHovered(). Entering is reported even when the
    // pointer is over no block.
    hovered_ = true;
    updateHover(location(event), true);
    if (onHoverChange) onHoverChange();
}

void MinimapView::mouseMoved(const platform::UIEvent& event) { updateHover(location(event), true); }

void MinimapView::mouseExited(const platform::UIEvent&) {
    clearHover();
    if (onHoverChange) onHoverChange();
}

void MinimapView::mouseDown(const platform::UIEvent& event) {
    // Clears what an earlier press left behind, including a pushed cursor, before the new press is
    // recorded.
    cancelDrag();
    const Point p = location(event);
    pressedWindow_ = windowAt(p);
    pressPoint_ = p;
}

void MinimapView::mouseDragged(const platform::UIEvent& event) {
    if (!pressedWindow_ || !pressPoint_) return;
    // A press on a pinned column never becomes a drag but can still end as a click.
    if (const ColumnInfo* c = columnHolding(*pressedWindow_); c && c->pin) return;
    const Point p = location(event);
    dragPoint_ = p;
    // Moving by (3, 3) is about 4.24 points and starts the drag; exactly 4 does not. Once started,
    // it stays a drag even if the pointer returns.
    if (!dragging_ && std::hypot(p.x - pressPoint_->x, p.y - pressPoint_->y) > kDragThreshold) {
        dragging_ = true;
        platform::pushCursor(platform::Cursor::closedHand);
        if (onDragChange) onDragChange();
    }
    setNeedsDisplay();
}

void MinimapView::mouseUp(const platform::UIEvent& event) {
    if (!pressedWindow_) {
        cancelDrag();
        return;
    }
    // The press and the target are read before cancelDrag, which clears the press and whose
    // callback may bring a new snapshot. The owner therefore hears that the drag ended before it
    // hears of the reorder.
    const std::uint32_t pressed = *pressedWindow_;
    const bool wasDragging = dragging_;
    const Point p = location(event);
    const auto target = dropTarget(pressed, p);
    cancelDrag();
    if (wasDragging) {
        if (target && onReorder) onReorder(pressed, *target);
    } else if (windowAt(p) == pressed && onClick) {
        onClick(pressed);
    }
}

void MinimapView::resetCursorRects() {
    if (!snapshot_) return;
    for (const auto& b : blocks()) {
        if (!b.isLabelled()) continue;
        const bool pinned = snapshot_->columns[b.column].pin.has_value();
        addCursorRect(b.rect, pinned ? platform::Cursor::pointingHand : platform::Cursor::openHand);
    }
}

// ---- drawing -----------------------------------------------------------------------------------

std::optional<platform::Image> MinimapView::icon(std::int32_t pid) {
    if (auto it = icons_.find(pid); it != icons_.end()) return it->second;
    auto found = platform::applicationIcon(pid);
    // Only an icon that was found is kept; a missing one is asked for again at the next draw.
    if (found) icons_.emplace(pid, *found);
    return found;
}

void MinimapView::draw(platform::GraphicsContext& g, const Rect&) {
    if (!snapshot_) return;
    const double s = scale();
    const double blockHeight = contentSize(s).blockHeight;
    const Color accent = indicatorDrawingColor(highlight, g.look());
    const ColumnInfo* dragged = dragging_ && pressedWindow_ ? columnHolding(*pressedWindow_) : nullptr;
    const auto all = blocks();
    for (const auto& b : all) {
        const ColumnInfo& column = snapshot_->columns[b.column];
        const bool isHoveredBlock = b.isLabelled() && hoveredWindow_ == b.label->id;
        Color fill;
        if (static_cast<std::int64_t>(b.column) == snapshot_->focusedIndex) {
            // In the focused column the active row gets the full accent and the other rows a
            // fainter one.
            fill = b.row == column.activeIndex ? accent : accent.withAlpha(0.45);
        } else {
            fill = Color::white(1, isHoveredBlock ? 0.5 : 0.32);
        }
        if (dragged == &column) fill = fill.withAlpha(0.2);
        g.fill(Path::roundedRect(b.rect, 4), fill);
        if (column.pin || isHoveredBlock) {
            g.stroke(Path::roundedRect(b.rect.insetBy(0.75, 0.75), 4), Color::white(1, isHoveredBlock ? 0.9 : 0.55),
                     platform::StrokeStyle::ofWidth(1.5));
        }
        if (b.label && b.label->pid >= 1) {
            const Rect inner = b.rect.insetBy(3, 3);
            const double side = std::min(inner.width(), inner.height());
            // A block 30 by 40 has an inner side of 24, so its icon is capped at 22. A row 12 high
            // has only 6 left and gets none.
            const double size = side > kMaxIcon ? kMaxIcon : std::floor(side);
            if (size >= kMinIcon) {
                if (auto image = icon(b.label->pid)) {
                    const Rect square(std::round(inner.midX() - size / 2), std::round(inner.midY() - size / 2), size, size);
                    g.drawImage(*image, square, platform::ImageDrawing{1, std::nullopt, platform::Interpolation::high});
                }
            }
        }
    }
    const double origin = stripOrigin(s);
    // The frame reaches 3 points above and below the blocks, which start at y 10, and 2 points
    // past the viewport on either side.
    g.stroke(Path::roundedRect(Rect(snapshot_->scroll * s + origin - 2, 7, snapshot_->viewportWidth * s + 4, blockHeight + 6), 6),
             Color::white(1, 0.95), platform::StrokeStyle::ofWidth(2));
    if (dragging_ && pressedWindow_ && dragPoint_) {
        if (const auto target = dropTarget(*pressedWindow_, *dragPoint_)) {
            for (const auto& b : all) {
                if (!b.isLabelled() || b.label->id != target->window) continue;
                // The 3-point marker starts 2 points before the target's left edge, or 1 point
                // past its right edge.
                const double x = target->after ? b.rect.maxX() + 1 : b.rect.minX() - 2;
                g.fill(Path::roundedRect(Rect(x, 8, 3, blockHeight + 4), 1.5), accent);
                break;
            }
        }
    }
}

}  // namespace sliverine
