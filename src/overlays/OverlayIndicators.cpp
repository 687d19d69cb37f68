// The focus indicator, the shades, the edge arrows, the width indicator and the tab bars.
#include <algorithm>
#include <cmath>

#include "overlays/OverlayController.hpp"

namespace sliverine {

namespace {

using platform::Rect;

// Fade lengths in seconds, passed to `setVisible`. The width indicator comes in three times as
// fast as it goes, 0.08 against 0.25.
constexpr double kBorderFade = 0.12;
constexpr double kDimFade = 0.18;
constexpr double kWidthShowFade = 0.08;
constexpr double kWidthHideFade = 0.25;
/// The width indicator stays this long after the last width command.
constexpr double kWidthSeconds = 1.1;
/// An arrow stays this long after the pointer left the strip edge and the arrow.
constexpr double kEdgeHoverSeconds = 1.2;
/// Between an arrow and its screen edge.
constexpr double kArrowInset = 10;

}  // namespace

// ---- focus indicator ---------------------------------------------------------------------------

void OverlayController::updateFocusBorder(const std::optional<FocusTarget>& focus) {
    // Without a target or with the setting off, the panel fades out but is kept for the next show,
    // and no window counts as bordered.
    if (!settings_.showFocusBorder.get() || !focus) {
        if (border_) border_->setVisible(false, kBorderFade);
        borderWindow_.reset();
        return;
    }
    if (!border_) border_ = OverlayPanel<FocusBorderView>::create(std::make_shared<FocusBorderView>(), platform::WindowLevel::normal, true, false);
    const double w = settings_.focusBorderWidth.get();
    const FocusIndicatorStyle style = settings_.focusIndicatorStyle.get();
    const IndicatorColor color = settings_.indicatorColor.get();
    const double grow = FocusBorderView::margin(style, w);
    // The negative inset grows the frame by the style's margin on all four sides: a margin of 4
    // turns 800 x 600 into 808 x 608.
    const Rect frame = screenRect(focus->frame).insetBy(-grow, -grow);

    const auto& view = border_->content();
    // A redraw is needed only when the style, width, colour or size changes; a plain move keeps
    // the drawing. The size has to be compared before `setFrame` below, or it would match every
    // time.
    const bool same = view->lineWidth == w && view->style == style && view->color.rawValue() == color.rawValue() &&
                      border_->frame().size == frame.size;
    if (!same) {
        view->lineWidth = w;
        view->style = style;
        view->color = color;
        view->setNeedsDisplay();
    }
    if (border_->frame() != frame) border_->setFrame(frame, false);
    // Read before `setVisible`, which overwrites it. Showing a hidden panel brings it to the
    // front, so it must then be put back directly above its window even if that window is the same
    // as before.
    const bool wasShown = border_->targetVisible();
    border_->setVisible(true, kBorderFade);
    if (!(wasShown && borderWindow_ == focus->window && borderOrdered)) {
        border_->order(platform::WindowOrderingMode::above, focus->window);
        borderWindow_ = focus->window;
        borderOrdered = true;
    }
}

// ---- shades ------------------------------------------------------------------------------------

void OverlayController::updateDims(std::optional<std::uint32_t> window) {
    if (!window || !settings_.dimInactive.get()) {
        // The shades stay in `dims_` after fading out, so a later focus reuses them.
        for (auto& dim : dims_) {
            if (dim->targetVisible()) dim->setVisible(false, kDimFade);
        }
        dimWindow_.reset();
        return;
    }
    // The pool grows to one shade per frame and does not shrink here, so `dims_[i]` below is valid
    // for every frame. Going from three frames to two, the third shade fades out and waits for
    // reuse.
    while (dims_.size() < shadeFrames_.size()) {
        dims_.push_back(OverlayPanel<DimView>::create(std::make_shared<DimView>(), platform::WindowLevel::normal, true, false));
    }
    for (std::size_t i = shadeFrames_.size(); i < dims_.size(); ++i) {
        if (dims_[i]->targetVisible()) dims_[i]->setVisible(false, kDimFade);
    }
    // Worked out before `dimWindow_` takes the new window at the end; after that the two would
    // compare equal and shades already showing would stay below the old window.
    const bool reorder = dimWindow_ != window || !dimOrdered;
    const double amount = settings_.dimAmount.get();
    for (std::size_t i = 0; i < shadeFrames_.size(); ++i) {
        auto& panel = dims_[i];
        const Rect frame = screenRect(shadeFrames_[i]);
        if (panel->frame() != frame) panel->setFrame(frame, false);
        if (panel->content()->amount != amount) {
            panel->content()->amount = amount;
            panel->content()->setNeedsDisplay();
        }
        if (!panel->targetVisible()) {
            // `setVisible` comes first because it orders the panel to the front; the order below
            // the window has to follow, or the shade would cover the focused window too.
            panel->setVisible(true, kDimFade);
            panel->order(platform::WindowOrderingMode::below, *window);
        } else if (reorder) {
            panel->order(platform::WindowOrderingMode::below, *window);
        }
    }
    dimWindow_ = window;
    dimOrdered = true;
}

// ---- edge arrows -------------------------------------------------------------------------------

void OverlayController::refreshArrows() {
    // Needs a snapshot in `snapshot_`; it is read without a check.
    const StripSnapshot& s = *snapshot_;
    for (EdgeSide side : {EdgeSide::left, EdgeSide::right}) {
        // A column counts as hidden once it sticks out by more than one point, even if partly in
        // view. With a scroll of 100 and a viewport of 1000, that is a right edge beyond 1101 or a
        // left edge below 99. Pinned columns are skipped because the refresh gives them an x of 0,
        // which is no place on the strip.
        const bool hidden = std::any_of(s.columns.begin(), s.columns.end(), [&](const ColumnInfo& c) {
            if (c.pin) return false;
            return side == EdgeSide::right ? c.x + c.width > s.scroll + s.viewportWidth + 1 : c.x < s.scroll - 1;
        });
        // A pulse can show both arrows, a hover only the one on its own side.
        const bool shows = s.columns.size() >= 2 && settings_.showEdgeArrows.get() && hidden && (pulseVisible_ || edgeHover_ == side);
        if (!shows) {
            if (auto it = arrows_.find(side); it != arrows_.end() && it->second->targetVisible()) it->second->setVisible(false, kArrowFade);
            continue;
        }
        // Looked up with `find`, since `arrows_[side]` would insert an empty entry, and
        // `clearEdgeHover` dereferences every panel in the map.
        auto it = arrows_.find(side);
        auto& panel = it != arrows_.end() ? it->second : makeArrowPanel(side);
        const Rect r = screenRect(side == EdgeSide::right ? rightArea_ : leftArea_);
        const double x = side == EdgeSide::right ? r.maxX() - kArrowInset - EdgeArrowView::kSide : r.minX() + kArrowInset;
        panel->setFrame(Rect(x, std::round(r.midY() - EdgeArrowView::kSide / 2), EdgeArrowView::kSide, EdgeArrowView::kSide), true);
        panel->setVisible(true, kArrowFade);
    }
}

std::shared_ptr<OverlayPanel<EdgeArrowView>>& OverlayController::makeArrowPanel(EdgeSide side) {
    // The controller owns the panel, which owns the view and its closures, so a strong reference
    // in them would form a cycle that keeps all of them alive.
    auto view = EdgeArrowView::create(side);
    std::weak_ptr<OverlayController> weak = weak_from_this();
    view->onClick = [weak, side] {
        auto self = weak.lock();
        if (self && self->onArrowClick) self->onArrowClick(side);
    };
    view->onHoverChange = [weak, side](bool entered) {
        if (auto self = weak.lock()) self->setEdgeHover(entered ? std::optional<EdgeSide>(side) : std::nullopt);
    };
    return arrows_[side] = OverlayPanel<EdgeArrowView>::create(std::move(view), platform::WindowLevel::status, false, false);
}

void OverlayController::setEdgeHover(std::optional<EdgeSide> side) {
    if (side) {
        // Coming back to an arrow or edge within the wait calls off the pending clear, so the
        // arrow does not vanish under the pointer.
        if (edgeHoverWork_) edgeHoverWork_->cancel();
        edgeHoverWork_.reset();
        if (edgeHover_ != side) {
            edgeHover_ = side;
            refreshMinimap();
        }
        return;
    }
    // A leave during a running wait does not extend it: leaves at 0 and 0.5 seconds still clear at
    // 1.2.
    if (!edgeHover_ || edgeHoverWork_) return;
    std::weak_ptr<OverlayController> weak = weak_from_this();
    edgeHoverWork_ = platform::mainQueue()->asyncAfter(kEdgeHoverSeconds, [weak] {
        if (auto self = weak.lock()) self->clearEdgeHover();
    });
}

void OverlayController::clearEdgeHover() {
    // Dropped first, because `setEdgeHover` starts no new wait while one is held. If an arrow is
    // still hovered the hover stays, and leaving that arrow later starts a fresh wait.
    edgeHoverWork_.reset();
    for (const auto& [side, panel] : arrows_) {
        if (panel->content()->isHovered()) return;
    }
    edgeHover_.reset();
    refreshMinimap();
}

// ---- width indicator ---------------------------------------------------------------------------

void OverlayController::showWidthHUD(double fraction, double width, double height, const Rect& visibleFrame) {
    if (!widthHUD_) widthHUD_ = OverlayPanel<WidthHUDView>::create(std::make_shared<WidthHUDView>(), platform::WindowLevel::status, true, false);
    widthHUD_->content()->update(fraction, platform::Size{width, height});
    const Rect r = screenRect(visibleFrame);
    const double side = WidthHUDView::kSide;
    // The origin is at the bottom left here, so this places the indicator in the lower part of the
    // area, a quarter of the free height up: a side of 100 in a height of 900 gives 200. The `max`
    // keeps it at the bottom edge when the area is lower than the indicator.
    widthHUD_->setFrame(Rect(std::round(r.midX() - side / 2), std::round(r.minY() + std::max(0.0, (r.height() - side) * 0.25)), side, side),
                        true);
    widthHUD_->setVisible(true, kWidthShowFade);
    // Each width command restarts the wait: commands at 0 and 0.8 seconds hide the indicator at
    // 1.9, where the first wait left running would hide it at 1.1.
    if (widthHideWork_) widthHideWork_->cancel();
    std::weak_ptr<OverlayController> weak = weak_from_this();
    widthHideWork_ = platform::mainQueue()->asyncAfter(kWidthSeconds, [weak] {
        auto self = weak.lock();
        if (self && self->widthHUD_) self->widthHUD_->setVisible(false, kWidthHideFade);
    });
}

// ---- tab bars ----------------------------------------------------------------------------------

void OverlayController::updateTabBars(const std::vector<ColumnTabBar>& bars) {
    for (auto it = tabBars_.begin(); it != tabBars_.end();) {
        const bool listed = std::any_of(bars.begin(), bars.end(), [&](const ColumnTabBar& b) { return b.column == it->first; });
        if (listed) {
            ++it;
            continue;
        }
        it->second->orderOut();  // at once, no fade
        it = tabBars_.erase(it);
    }
    for (const auto& bar : bars) {
        auto& panel = tabBars_[bar.column];
        if (!panel) {
            auto view = ColumnTabBarView::create();
            std::weak_ptr<OverlayController> weak = weak_from_this();
            view->onSelect = [weak](std::uint32_t window) {
                auto self = weak.lock();
                if (self && self->onTabClick) self->onTabClick(window);
            };
            panel = OverlayPanel<ColumnTabBarView>::create(std::move(view), platform::WindowLevel::normal, false, false);
        }
        const auto& view = panel->content();
        // Read before `update` passes the new selection to the view. A new panel is not visible
        // yet, so it is ordered in as well.
        const bool reorder = !(tabBarsOrdered && view->selectedWindow() == bar.selected && panel->isVisible());
        view->update(bar.windows, bar.selected);
        const Rect frame = screenRect(bar.frame);
        if (panel->frame() != frame) panel->setFrame(frame, true);
        if (reorder) {
            // Tab bars skip `setVisible` and its fade: the alpha, 0 since creation, is set
            // directly and `order` brings the panel in. That is why `isVisible` is asked above and
            // not `targetVisible`.
            panel->setAlphaValue(1);
            panel->order(platform::WindowOrderingMode::above, bar.selected);
        }
    }
    tabBarsOrdered = true;
}

}  // namespace sliverine
