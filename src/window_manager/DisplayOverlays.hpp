#pragma once
// What the window manager needs of one display's overlays (minimap, caption, focus indicator,
// dimming, edge arrows, tab bars). The overlay layer above implements it; until one is installed
// the manager uses a stand-in that only records its calls.
//
// Main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "platform/input/Pointer.hpp"
#include "platform/runtime/Runtime.hpp"
#include "strip/EdgeSide.hpp"

namespace sliverine {

class WindowManager;
struct StripGeometry;
struct DisplayState;

/// A drop in the minimap: before or after the column of `window`.
struct MinimapDropTarget {
    std::uint32_t window = 0;
    bool after = false;
    friend bool operator==(const MinimapDropTarget&, const MinimapDropTarget&) = default;
};

/// A request to keep the minimap shown: while all of `modifiers` (event modifier flags) stay
/// held, and at least until `deadline` (media clock); without modifiers only until the deadline.
struct MinimapRequest {
    std::uint64_t modifiers = 0;
    double deadline = 0;
    friend bool operator==(const MinimapRequest&, const MinimapRequest&) = default;
};

class DisplayOverlays {
public:
    virtual ~DisplayOverlays() = default;

    /// The focus border, the dim panels and the tab bars have been ordered in front; cleared on
    /// activation so that the next refresh orders them again.
    bool borderOrdered = false;
    bool dimOrdered = false;
    bool tabBarsOrdered = false;
    /// The next refresh orders the border, the dim panels and the tab bars again: an activation
    /// or a new focused window brings application windows in front of them.
    void orderAgain() { borderOrdered = dimOrdered = tabBarsOrdered = false; }

    std::function<void(EdgeSide)> onArrowClick;
    std::function<void(std::uint32_t window)> onMinimapClick;
    std::function<void(std::uint32_t window, MinimapDropTarget)> onMinimapReorder;
    std::function<void(std::uint32_t window)> onTabClick;

    /// The minimap request of the `showMinimap` command and the timer that polls it.
    std::optional<MinimapRequest> request;
    platform::TimerRef requestTimer;

    /// The width indicator: the column's width fraction, the window's size in points and the
    /// visible frame of the display that shows it.
    virtual void showWidthHUD(double /*fraction*/, double /*width*/, double /*height*/, const platform::Rect& /*visibleFrame*/) {}
    /// The poll of the minimap request: it ends once its deadline has passed and its modifiers
    /// are no longer all held.
    virtual void tickMinimapRequest() {
        const bool keep = request && (platform::mediaTime() < request->deadline ||
                                      (request->modifiers != 0 &&
                                       (platform::currentModifierFlags() & request->modifiers) == request->modifiers));
        if (keep) return;
        if (requestTimer) requestTimer->invalidate();
        requestTimer.reset();
        request.reset();
        refreshMinimap();
    }

    /// Hides every panel with a short fade, cancelling pending work.
    virtual void hideAll() = 0;
    /// Refreshes the display's overlays from its strip; `geometry` is what the layout pass
    /// computed, null from other callers.
    virtual void refresh(WindowManager& manager, DisplayState& state, const StripGeometry* geometry) = 0;
    /// Shows the minimap now and hides it again shortly unless the pointer is on it.
    virtual void pulseMinimap() {}
    /// Lays out and redraws the minimap, its captions and the edge arrows.
    virtual void refreshMinimap() {}
    /// The strip edge the pointer rests on; none clears the hover after a while.
    virtual void setEdgeHover(std::optional<EdgeSide>) {}
    /// The frames (screen space, bottom-left origin) of the panels that take presses: the
    /// minimaps meant to be shown and the visible column tab bars.
    virtual std::vector<platform::Rect> pressablePanelFrames() const { return {}; }
};

/// The stand-in used until the overlay layer installs its factory: it records its calls.
class RecordedOverlays final : public DisplayOverlays {
public:
    struct WidthHUD {
        double fraction = 0;
        double width = 0;
        double height = 0;
        platform::Rect visibleFrame;
        friend bool operator==(const WidthHUD&, const WidthHUD&) = default;
    };
    std::int64_t hideAllCalls = 0;
    std::int64_t refreshCalls = 0;
    std::int64_t minimapPulses = 0;
    std::int64_t minimapRefreshes = 0;
    std::vector<WidthHUD> widthHUDs;
    std::vector<std::optional<EdgeSide>> edgeHovers;
    std::vector<platform::Rect> panelFrames;
    void hideAll() override { ++hideAllCalls; }
    void showWidthHUD(double fraction, double width, double height, const platform::Rect& visibleFrame) override {
        widthHUDs.push_back({fraction, width, height, visibleFrame});
    }
    void refresh(WindowManager&, DisplayState&, const StripGeometry*) override { ++refreshCalls; }
    void pulseMinimap() override { ++minimapPulses; }
    void refreshMinimap() override { ++minimapRefreshes; }
    void setEdgeHover(std::optional<EdgeSide> edge) override { edgeHovers.push_back(edge); }
    std::vector<platform::Rect> pressablePanelFrames() const override { return panelFrames; }
};

using DisplayOverlaysFactory = std::function<std::shared_ptr<DisplayOverlays>()>;

}  // namespace sliverine
