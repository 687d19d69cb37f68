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

class DisplayOverlays {
public:
    virtual ~DisplayOverlays() = default;

    /// The focus border and the dim panel have been ordered in front; cleared on activation so
    /// that the next refresh orders them again.
    bool borderOrdered = false;
    bool dimOrdered = false;

    std::function<void(EdgeSide)> onArrowClick;
    std::function<void(std::uint32_t window)> onMinimapClick;
    std::function<void(std::uint32_t window, MinimapDropTarget)> onMinimapReorder;
    std::function<void(std::uint32_t window)> onTabClick;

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
    std::int64_t hideAllCalls = 0;
    std::int64_t refreshCalls = 0;
    void hideAll() override { ++hideAllCalls; }
    std::int64_t minimapPulses = 0;
    std::int64_t minimapRefreshes = 0;
    std::vector<std::optional<EdgeSide>> edgeHovers;
    std::vector<platform::Rect> panelFrames;
    void refresh(WindowManager&, DisplayState&, const StripGeometry*) override { ++refreshCalls; }
    void pulseMinimap() override { ++minimapPulses; }
    void refreshMinimap() override { ++minimapRefreshes; }
    void setEdgeHover(std::optional<EdgeSide> edge) override { edgeHovers.push_back(edge); }
    std::vector<platform::Rect> pressablePanelFrames() const override { return panelFrames; }
};

using DisplayOverlaysFactory = std::function<std::shared_ptr<DisplayOverlays>()>;

}  // namespace sliverine
