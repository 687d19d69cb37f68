#pragma once
// The minimap: a miniature of one display's strip drawn from its snapshot. One rounded block per
// window (the windows of a stack as rows of one column block), pinned columns gathered at the
// sides, application icons in the blocks, a frame around the part on screen and, during a drag,
// a marker where the dragged column would land. It reports hover, clicks and drops; it never
// changes the strip. The view is flipped: y grows downwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "overlays/StripSnapshot.hpp"
#include "platform/appkit/View.hpp"
#include "platform/graphics/Image.hpp"
#include "settings/IndicatorColor.hpp"
#include "window_manager/DisplayOverlays.hpp"

namespace sliverine {

class MinimapView : public platform::View {
    struct Key {};

public:
    static constexpr double kPadding = 10;
    /// The on-screen part of the strip is drawn at most this wide.
    static constexpr double kViewportTargetWidth = 120;
    static constexpr double kMaxBlockHeight = 40;
    static constexpr double kMaxContentWidth = 420;
    /// The gap between the scrolling columns and the columns pinned to one side.
    static constexpr double kPinGap = 6;

    /// One window's block (or an empty block of a column without windows).
    struct Block {
        std::optional<WindowLabel> label;
        std::size_t column = 0;
        std::int64_t row = 0;
        platform::Rect rect;
        /// Only labelled blocks are hovered, clicked, dragged or dropped on.
        bool isLabelled() const { return label && label->id != 0; }
    };
    struct ContentSize {
        double width = 0;
        double blockHeight = 0;
    };

    /// An empty minimap that tracks the pointer over its visible rectangle.
    static std::shared_ptr<MinimapView> create(platform::Rect frame = platform::Rect{});
    MinimapView(Key, platform::Rect frame);

    const std::shared_ptr<const StripSnapshot>& snapshot() const { return snapshot_; }
    /// Takes a new snapshot: the hovered block follows it silently, and a press whose window
    /// left the strip ends. The owner redraws the view.
    void setSnapshot(std::shared_ptr<const StripSnapshot> snapshot);
    void setSnapshot(std::optional<StripSnapshot> snapshot);

    /// The widest minimap its owner allows.
    double maxWidth = 720;
    /// The colour of the focused column and of the drop marker.
    IndicatorColor highlight = IndicatorColor::accent();

    std::function<void(std::uint32_t window)> onClick;
    std::function<void(std::uint32_t window, MinimapDropTarget target)> onReorder;
    /// A drag started or ended.
    std::function<void()> onDragChange;
    /// The pointer entered or left, or the hovered window changed.
    std::function<void()> onHoverChange;

    bool isHovered() const { return hovered_; }
    std::optional<std::uint32_t> hoveredWindow() const { return hoveredWindow_; }
    std::optional<platform::Point> lastPointer() const { return lastPointer_; }
    std::optional<std::uint32_t> pressedWindow() const { return pressedWindow_; }
    bool isDragging() const { return dragging_; }

    /// Points of minimap per point of strip.
    double scale() const;
    ContentSize contentSize(double scale) const;
    double pinnedWidth(EdgeSide side, double scale) const;
    /// The view x of strip position 0.
    double stripOrigin(double scale) const;
    std::vector<Block> blocks() const;
    /// The window of the labelled block at a point (blocks grown by 1 point).
    std::optional<std::uint32_t> windowAt(platform::Point p) const;
    /// Where the column of `dragged` would go when dropped at `p`.
    std::optional<MinimapDropTarget> dropTarget(std::uint32_t dragged, platform::Point p) const;
    /// The label of the hovered window.
    std::optional<WindowLabel> hoveredLabel() const;

    /// Ends a press or drag (popping the drag's cursor and reporting its end).
    void cancelDrag();
    /// Forgets the pointer, as when the minimap is hidden.
    void clearHover();

    /// Application icons by process id, looked up once each.
    const std::unordered_map<std::int32_t, platform::Image>& icons() const { return icons_; }

    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const platform::UIEvent&) override { return true; }
    void mouseEntered(const platform::UIEvent& event) override;
    void mouseMoved(const platform::UIEvent& event) override;
    void mouseExited(const platform::UIEvent& event) override;
    void mouseDown(const platform::UIEvent& event) override;
    void mouseDragged(const platform::UIEvent& event) override;
    void mouseUp(const platform::UIEvent& event) override;
    void resetCursorRects() override;
    void draw(platform::GraphicsContext& g, const platform::Rect& dirty) override;

private:
    void updateHover(std::optional<platform::Point> p, bool notify);
    platform::Point location(const platform::UIEvent& event) const { return convertFromWindow(event.locationInWindow); }
    /// The first column whose windows include `window`, pinned or not.
    const ColumnInfo* columnHolding(std::uint32_t window) const;
    std::optional<platform::Image> icon(std::int32_t pid);

    /// Shared with the other displays' minimaps of the same strip; never changed in place.
    std::shared_ptr<const StripSnapshot> snapshot_;
    bool hovered_ = false;
    std::optional<std::uint32_t> hoveredWindow_;
    std::optional<platform::Point> lastPointer_;
    std::optional<std::uint32_t> pressedWindow_;
    std::optional<platform::Point> pressPoint_;
    std::optional<platform::Point> dragPoint_;
    bool dragging_ = false;
    std::unordered_map<std::int32_t, platform::Image> icons_;
};

}  // namespace sliverine
