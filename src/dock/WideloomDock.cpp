/*
 * Keeps one strip panel per display and decides when each is on screen. `update` drops the panels
 * of displays that left or became too small, refills and places the rest, then settles visibility
 * itself or leaves it to `updateReveal`, which judges a pointer position against each panel. A
 * surface's `hideWork` is shared between them: while it is set, a delayed hide is pending, and
 * whatever needs the panel to stay must cancel it. Shows and hides go through `setShown` or
 * `discard`, so that the visibility callback follows the panel's change.
 */
#include "dock/WideloomDock.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/Application.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/input/Pointer.hpp"
#include "system/QuartzRect.hpp"

namespace sliverine {

namespace {

using platform::Point;
using platform::Rect;

// Both bounds are inclusive. The width bound also keeps the cap in `panelWidth` at 90 - 14 = 76
// points or more.
bool largeEnough(const Rect& area) {
    return area.width() >= WideloomDock::kLeastAreaWidth && area.height() >= WideloomDock::kLeastAreaHeight;
}

bool containsInclusive(const Rect& r, Point p) { return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY(); }

}  // namespace

void WideloomDock::Surface::windowDidResignKey(platform::Window&) {
    if (slider().keyboardIndex()) slider().endKeyboardNavigation();
}

std::shared_ptr<WideloomDock> WideloomDock::create() { return std::make_shared<WideloomDock>(Key{}); }

// A strip whose row and margin need 400 points in an area 300 wide gets 300 - 14 = 286.
double WideloomDock::panelWidth(const std::vector<DockItem>& items, double areaWidth) {
    return std::min(DockSliderView::rowWidth(items) + DockSliderView::kMargin, areaWidth - kSideRoom);
}

void WideloomDock::visibilityChanged() {
    if (onVisibilityChange) onVisibilityChange();
}

// The reference is cleared as well as cancelled, because `updateReveal` takes a set `hideWork` as
// a hide still to come and would start no other.
void WideloomDock::cancelHide(Surface& surface) {
    if (surface.hideWork) surface.hideWork->cancel();
    surface.hideWork.reset();
}

// The callback comes after the panel's change, so a listener that asks for `visibleFrames` gets
// the new state.
void WideloomDock::setShown(Surface& surface, bool shown) {
    if (!shown) surface.slider().resetInteraction();
    surface.panel->setVisible(shown, 0);
    visibilityChanged();
}

// `update` has already taken the surface out of the map, so a listener called from here no longer
// finds it. A panel that was hidden goes without a callback.
void WideloomDock::discard(Surface& surface) {
    cancelHide(surface);
    surface.slider().resetInteraction();
    if (surface.panel->targetVisible()) {
        surface.panel->setVisible(false, 0);
        visibilityChanged();
    }
}

std::shared_ptr<WideloomDock::Surface> WideloomDock::makeSurface(const std::string& displayID) {
    // The width of 100 is provisional; `update` computes the real frame from the items and the
    // area.
    auto slider = DockSliderView::create(Rect(0, 0, 100, kPanelHeight));
    // The panel's heads-up material is dark whatever the appearance: what it shows is drawn in
    // the dark look, so that marks in the label colours stand out from it.
    slider->appearance = platform::Appearance::dark;
    auto panel = OverlayPanel<DockSliderView>::create(slider, platform::WindowLevel::floating, false, true);
    panel->setTitle(platform::localized("Wideloom Dock"));
    panel->acceptsKeyboardFocus = true;
    auto surface = std::make_shared<Surface>(panel);
    panel->setDelegate(surface);

    // The dock owns the surface, which owns the panel and its slider, so a strong pointer in these
    // callbacks would close a cycle and keep them all alive.
    std::weak_ptr<WideloomDock> weak = weak_from_this();
    slider->onActivate = [weak, displayID](const DockItem& item, std::optional<std::uint32_t> window) {
        if (auto self = weak.lock(); self && self->onActivate) self->onActivate(displayID, item, window);
    };
    slider->onReorder = [weak, displayID](std::uint32_t window, MinimapDropTarget target) {
        if (auto self = weak.lock(); self && self->onReorder) self->onReorder(displayID, window, target);
    };
    slider->onScroll = [weak, displayID](const platform::UIEvent& event) {
        auto self = weak.lock();
        if (self && self->onScroll && event.source) self->onScroll(displayID, *event.source);
    };
    // Judges the reveal again at the current pointer position, so an interaction that ends away
    // from the panel can start the hide without another pointer move.
    slider->onInteractionChange = [weak] {
        if (auto self = weak.lock()) self->updateReveal(platform::pointerLocation());
    };
    surfaces_[displayID] = surface;
    return surface;
}

void WideloomDock::update(const std::map<std::string, Presentation>& presentations,
                          WideloomDockSettings::Placement placement, const platform::Color& tint) {
    // Forgets the remembered refresh, so a later one is not skipped as equal to a state this call
    // replaces.
    lastUpdate_.reset();
    // Walks a copy, because erasing from the map being walked would invalidate the loop's
    // iterator. The copy also keeps the surface alive for `discard` after its map entry is gone.
    for (const auto& [id, surface] : std::map<std::string, std::shared_ptr<Surface>>(surfaces_)) {
        const auto it = presentations.find(id);
        if (it != presentations.end() && largeEnough(it->second.area)) continue;
        surfaces_.erase(id);
        discard(*surface);
    }
    placement_ = placement;
    for (const auto& [id, p] : presentations) {
        if (!largeEnough(p.area)) continue;
        const auto found = surfaces_.find(id);
        const std::shared_ptr<Surface> surface = found != surfaces_.end() ? found->second : makeSurface(id);
        DockSliderView& slider = surface->slider();
        // A new surface has no context yet, so it takes this branch too.
        if (!surface->context || *surface->context != p.context || surface->arranged != p.arranged) {
            slider.startAfresh();
            surface->context = p.context;
            surface->arranged = p.arranged;
        }
        surface->area = p.area;
        slider.update(p.items, p.focused, p.frontPID, tint, p.linkedPosition);

        const double width = panelWidth(p.items, p.area.width());
        // The area has a top-left origin and the panel's frame a bottom-left one; after the flip
        // `minY` is the area's bottom edge. With a middle of 720 and a width of 401, the left edge
        // 519.5 rounds to 520.
        const Rect appKitArea = quartzRect(p.area);
        const Rect frame(std::round(p.area.midX() - width / 2), appKitArea.minY() + kBottomGap, width, kPanelHeight);
        if (frame != surface->panel->frame()) {
            surface->panel->setFrame(frame, true);
            slider.setFrame(Rect(0, 0, width, kPanelHeight));
            slider.setNeedsLayout();
            visibilityChanged();
        }
        slider.layoutSubtreeIfNeeded();

        // With the reveal, a strip with items keeps its visibility and any pending hide until
        // `updateReveal` below. An empty strip goes on and is hidden at once under either
        // placement.
        if (placement == WideloomDockSettings::Placement::reveal && !p.items.empty()) continue;
        cancelHide(*surface);
        const bool shown = !p.items.empty();
        if (shown != surface->panel->targetVisible()) setShown(*surface, shown);
    }
    updateReveal(platform::pointerLocation());
}

// The band at the edge is what brings up a hidden panel; hovering only keeps a visible one. Once
// neither the pointer, the slider nor key status holds the panel, one delayed hide starts.
void WideloomDock::updateReveal(Point point) {
    if (placement_ != WideloomDockSettings::Placement::reveal) return;
    for (const auto& [id, surface] : surfaces_) {
        DockSliderView& slider = surface->slider();
        if (slider.items().empty()) continue;
        const Rect frame = quartzRect(surface->panel->frame());
        // With the area's bottom at 900 the band runs from 895 to 905, across the panel's width
        // only.
        const bool inBand = std::abs(point.y - surface->area.maxY()) <= kRevealBand && point.x >= frame.minX() &&
                            point.x <= frame.maxX();
        // Negative insets grow the frame. The 7 points added below match `kBottomGap`, so the
        // pointer can cross from the edge to the panel without leaving it.
        const bool hovers = containsInclusive(frame.insetBy(-kHoverMarginX, -kHoverMarginY), point);
        const bool visible = surface->panel->targetVisible();
        if (inBand) {
            cancelHide(*surface);
            if (!visible) setShown(*surface, true);
            continue;
        }
        if (!visible) continue;
        if (hovers || slider.holdsPointer() || surface->panel->isKeyWindow()) {
            cancelHide(*surface);
            continue;
        }
        // A pending hide keeps its first deadline; further pointer moves outside do not postpone
        // it.
        if (surface->hideWork) continue;
        std::weak_ptr<WideloomDock> weakDock = weak_from_this();
        std::weak_ptr<Surface> weakSurface = surface;
        surface->hideWork = platform::mainQueue()->asyncAfter(kHideDelay, [weakDock, weakSurface] {
            auto self = weakDock.lock();
            auto s = weakSurface.lock();
            if (!self || !s) return;
            // Cleared before hiding, so that the next time the pointer leaves a new hide can be
            // scheduled.
            s->hideWork.reset();
            if (s->panel->targetVisible()) self->setShown(*s, false);
        });
    }
}

// Prefers the display containing the point, then the first one with items. When every strip is
// empty it returns false and changes nothing.
bool WideloomDock::focusForKeyboard(Point point) {
    std::shared_ptr<Surface> chosen;
    for (const auto& [id, surface] : surfaces_) {
        if (!surface->slider().items().empty() && containsInclusive(surface->area, point)) {
            chosen = surface;
            break;
        }
    }
    if (!chosen) {
        // The surfaces are keyed by display id, so the map's order is the ascending text order.
        for (const auto& [id, surface] : surfaces_) {
            if (!surface->slider().items().empty()) {
                chosen = surface;
                break;
            }
        }
    }
    if (!chosen) return false;
    // A hide scheduled earlier would otherwise close the panel just as it takes the keyboard.
    cancelHide(*chosen);
    if (!chosen->panel->targetVisible()) setShown(*chosen, true);
    platform::Application::shared().activate();
    chosen->panel->makeKeyAndOrderFront();
    DockSliderView& slider = chosen->slider();
    // Navigation starts at the first selected button, or at the first position when none is
    // selected.
    std::size_t index = 0;
    for (std::size_t i = 0; i < slider.buttons().size(); ++i) {
        if (slider.buttons()[i]->selected) {
            index = i;
            break;
        }
    }
    slider.moveKeyboardFocus(index);
    return true;
}

// Frames are flipped back to top-left coordinates and listed in display id order.
std::vector<Rect> WideloomDock::visibleFrames() const {
    std::vector<Rect> frames;
    for (const auto& [id, surface] : surfaces_) {
        if (surface->panel->targetVisible()) frames.push_back(quartzRect(surface->panel->frame()));
    }
    return frames;
}

}  // namespace sliverine
