#pragma once
// What the window manager needs of one display's overlays (minimap, caption, focus indicator,
// dimming, edge arrows, tab bars). The overlay layer above implements it; until one is installed
// the manager uses a stand-in that only records its calls.
//
// Main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
};

/// The stand-in used until the overlay layer installs its factory: it records its calls.
class RecordedOverlays final : public DisplayOverlays {
public:
    std::int64_t hideAllCalls = 0;
    std::int64_t refreshCalls = 0;
    void hideAll() override { ++hideAllCalls; }
    void refresh(WindowManager&, DisplayState&, const StripGeometry*) override { ++refreshCalls; }
};

using DisplayOverlaysFactory = std::function<std::shared_ptr<DisplayOverlays>()>;

}  // namespace sliverine
