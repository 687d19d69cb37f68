/*
 * Shows and hides the overlay panels and decides when the minimaps are up. update() takes in the
 * new state, passes it to the focus border and the dims, and ends in refreshMinimap, which either
 * lays out a minimap for each area or hides them. A minimap shows for a request or for a pulse, a
 * short timed showing; request, pulseVisible_ and hideWork_ carry that state between calls. Hover
 * and drag changes in the views come back through minimapInteractionChanged, which holds or
 * restarts the pulse and refreshes again, so a refresh that ends a drag can be entered a second
 * time.
 */
#include "overlays/OverlayController.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/input/Event.hpp"

namespace sliverine {

namespace {

using platform::Rect;

constexpr double kMinimapFade = 0.18;
constexpr double kCaptionFade = 0.1;
constexpr double kPanelHideFade = 0.18;
/// How long a pulse keeps the minimap up.
constexpr double kPulseSeconds = 0.9;
/// The modifier keys a minimap request can wait on: command, option, control and shift.
constexpr std::uint64_t kRequestModifiers = 0x1E0000;
/// Below the minimap: a 10-point margin, the 24-point caption and a 6-point gap.
constexpr double kMinimapLift = 40;
// The caption fills the space from 10 to 34 points above the area's bottom, and the minimap starts
// at 40. Change these three values together.
constexpr double kCaptionLift = 10;
constexpr double kCaptionHeight = 24;

}  // namespace

// The flip uses the height of the primary screen, whichever display the rectangle is on. In the
// result y grows upwards, so layoutMinimap adds its lifts to minY.
Rect screenRect(const Rect& global) {
    const auto primary = platform::Screen::primary();
    return global.flipped(primary ? primary->frame.height() : 0);
}

// The observer needs a weak pointer to the finished object, so it is registered here and not in
// the constructor. The raw address only names the observer, and the destructor removes it by the
// same address.
std::shared_ptr<OverlayController> OverlayController::create(AppSettings& settings) {
    auto controller = std::make_shared<OverlayController>(Key{}, settings);
    std::weak_ptr<OverlayController> weak = controller;
    platform::NotificationCenter::defaultCenter().addObserver(
        controller.get(), std::string(platform::kSystemColorsDidChangeNotification), nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->systemColorsChanged();
        });
    return controller;
}

OverlayController::OverlayController(Key, AppSettings& settings) : settings_(settings) {}

OverlayController::~OverlayController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (requestTimer) requestTimer->invalidate();
    if (widthHideWork_) widthHideWork_->cancel();
    if (hideWork_) hideWork_->cancel();
    if (edgeHoverWork_) edgeHoverWork_->cancel();
}

// Views resolve the accent while drawing, so a redraw is enough to pick up the new colour.
void OverlayController::systemColorsChanged() {
    if (border_) border_->content()->setNeedsDisplay();
    for (auto& [key, panels] : minimaps_) panels.minimap->content()->setNeedsDisplay();
}

// ---- the refresh's entry -----------------------------------------------------------------------

void OverlayController::update(std::optional<StripSnapshot> snapshot, std::optional<FocusTarget> focus,
                               std::optional<std::uint32_t> dimWindow, std::optional<Rect> leftArea, std::optional<Rect> rightArea,
                               std::optional<std::vector<Rect>> shadeFrames, const Rect& area, const Rect& screenFrame,
                               std::optional<std::map<std::string, Rect>> minimapAreas, SnapshotLabels labels) {
    std::shared_ptr<StripSnapshot> next;
    if (snapshot) {
        next = std::make_shared<StripSnapshot>(std::move(*snapshot));
        // Must run before snapshot_ is exchanged below, as it needs the snapshot shown until now,
        // which is null the first time.
        next->holdCanvas(snapshot_.get());
    }
    // Without areas per display, a single minimap is kept under the default key.
    minimapAreas_ = minimapAreas ? std::move(*minimapAreas) : std::map<std::string, Rect>{{kDefaultDisplayKey, area}};
    for (auto it = minimaps_.begin(); it != minimaps_.end();) {
        if (minimapAreas_.contains(it->first)) {
            ++it;
            continue;
        }
        // Hiding first ends a running drag, so its pushed cursor is popped before the view goes.
        hideMinimap(it->second);
        it = minimaps_.erase(it);  // dropped: the panels leave the screen with them
    }
    leftArea_ = leftArea.value_or(area);
    rightArea_ = rightArea.value_or(area);
    shadeFrames_ = shadeFrames ? std::move(*shadeFrames) : std::vector<Rect>{screenFrame};
    // The old snapshot is held until the end of this method, where its storage may be reused.
    std::shared_ptr<const StripSnapshot> previous = std::exchange(snapshot_, std::move(next));
    SnapshotLabels previousLabels = std::exchange(snapshotLabels_, std::move(labels));
    updateFocusBorder(focus);
    updateDims(dimWindow);

    // The signature is compared where it stands and written over the last one only when it
    // differs: a strip that moves changes it on every frame.
    bool sameSignature = !lastSignature_;
    // With no snapshot now, the signature counts as unchanged only if there was none before
    // either.
    if (snapshot_) {
        sameSignature = lastSignature_ && snapshot_->hasSignature(*lastSignature_);
        if (!sameSignature) {
            if (!lastSignature_) lastSignature_.emplace();
            snapshot_->writeSignature(*lastSignature_);
        }
    } else {
        lastSignature_.reset();
    }
    // This only prolongs a pulse that is already on; a change does not start one here.
    if (!sameSignature && pulseVisible_) pulseMinimap();  // a strip that keeps changing keeps its pulse alive
    refreshMinimap();
    // The minimaps have the new snapshot now; the old one's storage serves the next refresh
    // unless a hidden minimap still draws from it.
    if (previous && previous.use_count() == 1) {
        // Casting const away is allowed because the object was created non-const above, and a use
        // count of 1 means no view still reads it.
        spare_ = std::move(*std::const_pointer_cast<StripSnapshot>(previous));
        spareLabels_ = std::move(previousLabels);
    }
}

// ---- pulse, hover and request ------------------------------------------------------------------

void OverlayController::pulseMinimap() {
    pulseVisible_ = true;
    if (hideWork_) hideWork_->cancel();
    std::weak_ptr<OverlayController> weak = weak_from_this();
    hideWork_ = platform::mainQueue()->asyncAfter(kPulseSeconds, [weak] {
        if (auto self = weak.lock()) self->endPulse();
    });
}

void OverlayController::endPulse() {
    // An empty hideWork_ with pulseVisible_ still set is how minimapInteractionChanged knows that
    // it must start the timer again.
    if (minimapInUse()) {
        // The pulse stays on; leaving the minimap starts a full one again.
        hideWork_.reset();
        return;
    }
    pulseVisible_ = false;
    refreshMinimap();
}

bool OverlayController::minimapInUse() const {
    const platform::Point pointer = platform::mouseLocation();
    for (const auto& [key, panels] : minimaps_) {
        if (!panels.minimap->targetVisible()) continue;
        const auto& view = panels.minimap->content();
        // The frame test also counts a pointer over the panel when the view has not been told that
        // it entered.
        if (view->isHovered() || view->isDragging() || panels.minimap->frame().contains(pointer)) return true;
    }
    return false;
}

void OverlayController::minimapInteractionChanged() {
    const bool anyShown = std::any_of(minimaps_.begin(), minimaps_.end(),
                                      [](const auto& entry) { return entry.second.minimap->targetVisible(); });
    // Ending a drag while hiding also reports here; with no minimap shown there is nothing to keep
    // up or lay out.
    if (!anyShown) return;
    if (minimapInUse()) {
        // Cancelled and emptied together, since the branch below takes an empty hideWork_ to mean
        // that no timer is running.
        if (hideWork_) hideWork_->cancel();
        hideWork_.reset();
    } else if (pulseVisible_ && !hideWork_) {
        pulseMinimap();
    }
    refreshMinimap();
}

void OverlayController::tickMinimapRequest() {
    if (!request) {
        endMinimapRequest();
        return;
    }
    // Pointer use keeps a request alive even past its deadline and after its keys are released.
    if (minimapInUse()) return;
    const std::uint64_t held = platform::currentModifierFlags() & kRequestModifiers;
    const bool beforeDeadline = platform::mediaTime() < request->deadline;
    // A request with modifiers lasts until the deadline and beyond it while all of them are held:
    // for command and option, holding command alone is not enough. A request without modifiers
    // ends at the deadline.
    const bool holds = request->modifiers != 0 ? ((held & request->modifiers) == request->modifiers || beforeDeadline) : beforeDeadline;
    if (!holds) endMinimapRequest();
}

void OverlayController::endMinimapRequest() {
    if (requestTimer) requestTimer->invalidate();
    requestTimer.reset();
    // The timer is stopped in any case, but the refresh is needed only if a request was really
    // withdrawn. A pulse may still keep the minimap up.
    if (!request) return;
    request.reset();
    refreshMinimap();
}

// ---- showing the minimap -----------------------------------------------------------------------

void OverlayController::refreshMinimap() {
    if (!snapshot_ || snapshot_->columns.empty()) {
        hideMinimapAndArrows();
        return;
    }
    // A request overrides the settings and the two-column minimum, which bind only the pulse.
    // Neither shows a minimap for an empty strip, which has returned above.
    const bool shows = request || (settings_.showMinimap.get() && !settings_.wideloomDock.get().enabled &&
                                   snapshot_->columns.size() >= 2 && pulseVisible_);
    if (shows) {
        for (const auto& [key, area] : minimapAreas_) {
            auto it = minimaps_.find(key);
            MinimapPanels& panels = it != minimaps_.end() ? it->second : makeMinimapPanels(key);
            layoutMinimap(panels, area);
        }
    } else {
        hideMinimaps();
    }
    refreshArrows();
}

void OverlayController::layoutMinimap(MinimapPanels& panels, const Rect& area) {
    const Rect r = screenRect(area);
    const auto& view = panels.minimap->content();
    view->highlight = settings_.indicatorColor.get();
    view->setSnapshot(snapshot_);
    // Set before scale() is called, because the scale is limited by it.
    view->maxWidth = std::round(0.8 * r.width());
    platform::Size size{120, 56};
    if (view->snapshot()) {
        const auto content = view->contentSize(view->scale());
        // A canvas of 3600 in a viewport of 1200 by 800 has scale 0.1, so without pinned columns
        // the panel is 360 + 20 = 380 wide and 40 + 20 = 60 high, if maxWidth allows it.
        size = {std::round(content.width + 2 * MinimapView::kPadding), std::round(content.blockHeight + 2 * MinimapView::kPadding)};
    }
    const Rect frame(std::round(r.midX() - 0.5 * size.width), r.minY() + kMinimapLift, size.width, size.height);
    panels.minimap->setFrame(frame, true);
    view->setNeedsDisplay();
    panels.minimap->setVisible(true, kMinimapFade);

    std::optional<platform::AttributedString> text;
    if (const auto label = view->hoveredLabel()) text = windowCaptionText(label->title, label->appName);
    if (!text) {
        if (panels.caption && panels.caption->targetVisible()) panels.caption->setVisible(false, kCaptionFade);
        return;
    }
    // The caption panel is made at the first hover and then kept for later ones.
    if (!panels.caption) {
        panels.caption = OverlayPanel<CaptionView>::create(std::make_shared<CaptionView>(), platform::WindowLevel::status, true, true);
    }
    // Measured before the text is moved into the view. A text 130.4 wide gives 154.4 with its
    // margins, rounded up to 155 so that it is not cut short.
    const double width = std::ceil(std::min(view->maxWidth, platform::measureText(*text).width + 24));
    panels.caption->content()->text = std::move(text);
    panels.caption->setFrame(Rect(std::round(frame.midX() - 0.5 * width), r.minY() + kCaptionLift, width, kCaptionHeight), true);
    panels.caption->content()->setNeedsDisplay();
    panels.caption->setVisible(true, kCaptionFade);
}

OverlayController::MinimapPanels& OverlayController::makeMinimapPanels(const std::string& key) {
    auto view = MinimapView::create();
    // The controller owns the panel, and through it the view and these callbacks; a strong pointer
    // in them would be a cycle that keeps the controller alive.
    std::weak_ptr<OverlayController> weak = weak_from_this();
    view->onClick = [weak](std::uint32_t window) {
        auto self = weak.lock();
        if (self && self->onMinimapClick) self->onMinimapClick(window);
    };
    view->onReorder = [weak](std::uint32_t window, MinimapDropTarget target) {
        auto self = weak.lock();
        if (self && self->onMinimapReorder) self->onMinimapReorder(window, target);
    };
    const auto changed = [weak] {
        if (auto self = weak.lock()) self->minimapInteractionChanged();
    };
    view->onDragChange = changed;
    view->onHoverChange = changed;
    MinimapPanels panels;
    panels.minimap = OverlayPanel<MinimapView>::create(std::move(view), platform::WindowLevel::status, false, true);
    // The reference returned is to the entry in the map, not to the local panels, so it ends when
    // update() erases that display.
    return minimaps_[key] = std::move(panels);
}

void OverlayController::hideMinimap(MinimapPanels& panels) {
    if (panels.minimap->targetVisible()) panels.minimap->setVisible(false, kMinimapFade);
    // A hover left set would count as use once the panel is shown again and would hold its pulse
    // open.
    panels.minimap->content()->clearHover();
    panels.minimap->content()->cancelDrag();
    if (panels.caption && panels.caption->targetVisible()) panels.caption->setVisible(false, kCaptionFade);
}

void OverlayController::hideMinimaps() {
    for (auto& [key, panels] : minimaps_) hideMinimap(panels);
}

// A pending request is left in place, so the minimap can return with the next snapshot that has
// columns.
void OverlayController::hideMinimapAndArrows() {
    if (hideWork_) hideWork_->cancel();
    pulseVisible_ = false;
    hideMinimaps();
    for (auto& [side, panel] : arrows_) {
        if (panel->targetVisible()) panel->setVisible(false, kArrowFade);
    }
}

// ---- everything away ---------------------------------------------------------------------------

void OverlayController::hideAll() {
    updateTabBars({});
    if (widthHideWork_) widthHideWork_->cancel();
    widthHideWork_.reset();
    if (widthHUD_) widthHUD_->setVisible(false, kPanelHideFade);
    if (requestTimer) requestTimer->invalidate();
    requestTimer.reset();
    request.reset();
    if (hideWork_) hideWork_->cancel();
    // Dropped before hideMinimaps, because ending a drag there can call refreshMinimap, which
    // without a snapshot hides and does not lay out again.
    snapshot_.reset();
    pulseVisible_ = false;
    edgeHover_.reset();
    if (border_) border_->setVisible(false, kPanelHideFade);
    // The dim panels are hidden but stay in the list.
    for (auto& dim : dims_) {
        if (dim->targetVisible()) dim->setVisible(false, kPanelHideFade);
    }
    dimWindow_.reset();
    hideMinimaps();
    for (auto& [side, panel] : arrows_) {
        if (panel->targetVisible()) panel->setVisible(false, kArrowFade);
    }
}

// Lists the minimaps first, then the tab bars. Captions, arrows, dims and the focus border are
// left out.
std::vector<Rect> OverlayController::pressablePanelFrames() const {
    std::vector<Rect> frames;
    for (const auto& [key, panels] : minimaps_) {
        if (panels.minimap->targetVisible()) frames.push_back(panels.minimap->frame());
    }
    for (const auto& [column, panel] : tabBars_) {
        if (panel->isVisible()) frames.push_back(panel->frame());
    }
    return frames;
}

}  // namespace sliverine
