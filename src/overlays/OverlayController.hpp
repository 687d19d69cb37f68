#pragma once
// The overlays of one display state: the minimap with its caption, the focus indicator, the
// shades that dim the windows behind the focused one, the arrows at the strip's edges, the width
// indicator and the tab bars over tabbed columns. The controller owns their panels and decides,
// from what the overlay refresh hands it, the settings and the pointer, which of them show.
//
// Main queue only. Every closure it hands out holds it weakly.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlays/CaptionView.hpp"
#include "overlays/ColumnTabBar.hpp"
#include "overlays/ColumnTabBarView.hpp"
#include "overlays/EdgeArrowView.hpp"
#include "overlays/FocusBorderView.hpp"
#include "overlays/MinimapView.hpp"
#include "overlays/OverlayPanel.hpp"
#include "overlays/StripSnapshot.hpp"
#include "overlays/WidthHUDView.hpp"
#include "settings/AppSettings.hpp"
#include "window_manager/DisplayOverlays.hpp"

namespace sliverine {

/// What a snapshot's labels were written from: the window labels stamp then (see
/// `WindowManager::windowLabelsStamp`) and the window of each label, in order.
struct SnapshotLabels {
    /// No stamp: labels written at it are never taken to stand.
    static constexpr std::uint64_t kNoStamp = ~std::uint64_t{0};

    std::uint64_t stamp = kNoStamp;
    std::vector<std::uint32_t> windows;
};

class OverlayController final : public DisplayOverlays, public std::enable_shared_from_this<OverlayController> {
    struct Key {};

public:
    /// The key of the single minimap area when the refresh names none.
    static constexpr const char* kDefaultDisplayKey = "display";

    /// The minimap and its caption on one display.
    struct MinimapPanels {
        std::shared_ptr<OverlayPanel<MinimapView>> minimap;
        /// Made the first time a caption shows.
        std::shared_ptr<OverlayPanel<CaptionView>> caption;
    };
    /// The window the focus indicator goes around, with its frame (global top-left origin).
    struct FocusTarget {
        std::uint32_t window = 0;
        platform::Rect frame;
    };

    /// A snapshot's storage to write over, with what its labels were written from.
    struct SpareSnapshot {
        StripSnapshot snapshot;
        SnapshotLabels labels;
    };

    /// A controller reading `settings`, which must outlive it.
    static std::shared_ptr<OverlayController> create(AppSettings& settings);
    OverlayController(Key, AppSettings& settings);
    ~OverlayController() override;

    // ---- what the refresh hands over ---------------------------------------------------------------
    /// Takes the display's snapshot and areas (global top-left origin): the focus target, the
    /// window below which the others are dimmed, the areas of the edge arrows (default `area`),
    /// the frames the shades cover (default the screen frame), `area` (the visible frame of the
    /// display of the focus), that display's frame and the minimap areas by display key (default
    /// one area, `area`), with what the snapshot's labels were written from.
    void update(std::optional<StripSnapshot> snapshot, std::optional<FocusTarget> focus, std::optional<std::uint32_t> dimWindow,
                std::optional<platform::Rect> leftArea, std::optional<platform::Rect> rightArea,
                std::optional<std::vector<platform::Rect>> shadeFrames, const platform::Rect& area, const platform::Rect& screenFrame,
                std::optional<std::map<std::string, platform::Rect>> minimapAreas, SnapshotLabels labels = {});
    /// An empty-looking snapshot to fill for the next `update`: the storage of one that no overlay
    /// draws from any more, so that a refresh on every frame does not allocate its columns anew.
    /// Every field must be written before it is handed over; a label written for the same window
    /// may stay while the labels stamp handed out with it is the manager's current one.
    SpareSnapshot takeSpareSnapshot() { return {std::exchange(spare_, StripSnapshot{}), std::exchange(spareLabels_, {})}; }
    /// Shows these tab bars, each above its shown tab; bars no longer listed leave at once.
    void updateTabBars(const std::vector<ColumnTabBar>& bars);

    // ---- DisplayOverlays ----------------------------------------------------------------------------
    void refresh(WindowManager& manager, DisplayState& state, const StripGeometry* geometry) override;
    void hideAll() override;
    void pulseMinimap() override;
    void refreshMinimap() override;
    void tickMinimapRequest() override;
    void setEdgeHover(std::optional<EdgeSide> side) override;
    void showWidthHUD(double fraction, double width, double height, const platform::Rect& visibleFrame) override;
    std::vector<platform::Rect> pressablePanelFrames() const override;

    // ---- state, read by tests -----------------------------------------------------------------------
    const std::map<ColumnRef, std::shared_ptr<OverlayPanel<ColumnTabBarView>>>& tabBars() const { return tabBars_; }
    const std::map<std::string, MinimapPanels>& minimaps() const { return minimaps_; }
    const std::shared_ptr<OverlayPanel<FocusBorderView>>& border() const { return border_; }
    const std::vector<std::shared_ptr<OverlayPanel<DimView>>>& dims() const { return dims_; }
    const std::map<EdgeSide, std::shared_ptr<OverlayPanel<EdgeArrowView>>>& arrows() const { return arrows_; }
    const std::shared_ptr<OverlayPanel<WidthHUDView>>& widthHUD() const { return widthHUD_; }
    const std::shared_ptr<const StripSnapshot>& snapshot() const { return snapshot_; }
    const std::optional<StripSnapshot>& lastSignature() const { return lastSignature_; }
    bool pulseVisible() const { return pulseVisible_; }
    bool hasPendingPulseEnd() const { return hideWork_ != nullptr; }
    std::optional<EdgeSide> edgeHover() const { return edgeHover_; }
    std::optional<std::uint32_t> borderWindow() const { return borderWindow_; }
    std::optional<std::uint32_t> dimWindow() const { return dimWindow_; }

private:
    static constexpr double kArrowFade = 0.18;

    // minimap and caption
    void endPulse();
    void minimapInteractionChanged();
    /// A shown minimap is hovered, dragged or under the pointer.
    bool minimapInUse() const;
    void hideMinimaps();
    void hideMinimap(MinimapPanels& panels);
    void hideMinimapAndArrows();
    MinimapPanels& makeMinimapPanels(const std::string& key);
    void layoutMinimap(MinimapPanels& panels, const platform::Rect& area);
    void endMinimapRequest();
    // focus indicator, shades, arrows
    void updateFocusBorder(const std::optional<FocusTarget>& focus);
    void updateDims(std::optional<std::uint32_t> window);
    void refreshArrows();
    std::shared_ptr<OverlayPanel<EdgeArrowView>>& makeArrowPanel(EdgeSide side);
    void clearEdgeHover();
    void systemColorsChanged();

    AppSettings& settings_;
    std::map<ColumnRef, std::shared_ptr<OverlayPanel<ColumnTabBarView>>> tabBars_;
    std::map<std::string, MinimapPanels> minimaps_;
    std::shared_ptr<OverlayPanel<FocusBorderView>> border_;
    std::vector<std::shared_ptr<OverlayPanel<DimView>>> dims_;
    std::map<EdgeSide, std::shared_ptr<OverlayPanel<EdgeArrowView>>> arrows_;
    std::shared_ptr<OverlayPanel<WidthHUDView>> widthHUD_;
    platform::WorkItemRef widthHideWork_;
    std::optional<StripSnapshot> lastSignature_;
    /// Shared with the minimaps of every display, which draw from it.
    std::shared_ptr<const StripSnapshot> snapshot_;
    /// What `takeSpareSnapshot` hands out.
    StripSnapshot spare_;
    /// What the labels of `spare_` and `snapshot_` were written from.
    SnapshotLabels spareLabels_;
    SnapshotLabels snapshotLabels_;
    std::map<std::string, platform::Rect> minimapAreas_;
    platform::Rect leftArea_;
    platform::Rect rightArea_;
    std::vector<platform::Rect> shadeFrames_;
    platform::WorkItemRef hideWork_;
    bool pulseVisible_ = false;
    std::optional<EdgeSide> edgeHover_;
    platform::WorkItemRef edgeHoverWork_;
    std::optional<std::uint32_t> borderWindow_;
    std::optional<std::uint32_t> dimWindow_;
};

/// A rectangle in global top-left-origin coordinates as the screens place it (bottom-left
/// origin, flipped at the first screen's height; 0 without screens).
platform::Rect screenRect(const platform::Rect& global);

}  // namespace sliverine
