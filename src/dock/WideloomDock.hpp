#pragma once
// The program's own dock: one panel per display along the bottom of its usable area, each
// holding an icon strip. It sizes, places, shows and hides the panels for the placement setting,
// runs the reveal at the bottom edge, hands the keyboard to a panel on request, reports the
// frames of its visible panels and passes the strips' requests up with their display's id.
//
// The window manager owns the one dock (through `DockPanels`) and feeds it on every dock refresh
// (`refresh`, in DockRefresh.cpp). Main queue only; callbacks and the reveal's hide hold the dock
// and the surface weakly.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dock/DockItems.hpp"
#include "dock/DockSliderView.hpp"
#include "overlays/OverlayPanel.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/runtime/Runtime.hpp"
#include "settings/WideloomDockSettings.hpp"
#include "window_manager/DockPanels.hpp"

namespace sliverine {

class ManagedWindow;

class WideloomDock final : public DockPanels, public std::enable_shared_from_this<WideloomDock> {
    struct Key {};

public:
    using Presentation = DockPresentation;

    // ---- panel geometry -----------------------------------------------------------------------------
    static constexpr double kLeastAreaWidth = 90;
    static constexpr double kLeastAreaHeight = 132;
    static constexpr double kPanelHeight = 52;
    static constexpr double kBottomGap = 7;
    static constexpr double kSideRoom = 14;
    static constexpr double kRevealBand = 5;
    static constexpr double kHoverMarginX = 3;
    static constexpr double kHoverMarginY = 7;
    static constexpr double kHideDelay = 0.35;

    /// One display's panel; also the panel's delegate.
    class Surface final : public platform::WindowDelegate {
    public:
        explicit Surface(std::shared_ptr<OverlayPanel<DockSliderView>> panel) : panel(std::move(panel)) {}
        const std::shared_ptr<OverlayPanel<DockSliderView>> panel;
        std::optional<DisplayStripKey> context;
        bool arranged = false;
        /// The display's usable area (global, top-left origin) of the last presentation.
        platform::Rect area;
        platform::WorkItemRef hideWork;

        DockSliderView& slider() const { return *panel->content(); }
        void windowDidResignKey(platform::Window&) override;
    };

    static std::shared_ptr<WideloomDock> create();
    explicit WideloomDock(Key) {}

    // ---- DockPanels ---------------------------------------------------------------------------------
    std::vector<platform::Rect> visibleFrames() const override;
    /// The dock refresh: builds every managed display's presentation and updates the dock.
    void refresh(WindowManager& manager) override;
    void updateReveal(platform::Point point) override;
    bool focusForKeyboard(platform::Point point) override;

    /// Shows each display's entries; an empty map with `reserved` removes every panel.
    void update(const std::map<std::string, Presentation>& presentations, WideloomDockSettings::Placement placement,
                const platform::Color& tint);

    const std::map<std::string, std::shared_ptr<Surface>>& surfaces() const { return surfaces_; }
    WideloomDockSettings::Placement placement() const { return placement_; }
    /// The width of a panel for these entries in an area this wide.
    static double panelWidth(const std::vector<DockItem>& items, double areaWidth);

private:
    std::shared_ptr<Surface> makeSurface(const std::string& displayID);
    void discard(Surface& surface);
    void setShown(Surface& surface, bool shown);
    void visibilityChanged();
    static void cancelHide(Surface& surface);

    std::map<std::string, std::shared_ptr<Surface>> surfaces_;
    WideloomDockSettings::Placement placement_ = WideloomDockSettings::Placement::reserved;
    /// What the last refresh handed to `update`, with the favourite and running-application
    /// entries it was made from: a refresh that would hand the same again does no view work.
    struct LastUpdate {
        std::map<std::string, Presentation> presentations;
        WideloomDockSettings::Placement placement;
        platform::Color tint;
        std::vector<DockItem> favorites;
        std::optional<std::vector<DockItem>> running;
    };
    std::optional<LastUpdate> lastUpdate_;
    /// Per display, the windows it listed last and their entries, rebuilt only when a listed
    /// window, its title or its place changes.
    struct Listed {
        std::vector<DockWindow> windows;
        std::optional<bool> groupedBy;
        std::vector<DockItem> grouped;
    };
    std::map<std::string, Listed> listed_;
    /// Window captions of recent refreshes; dropped when it outgrows the windows listed.
    DockCaptions captions_;
    /// The refresh's gathering buffer, kept for its capacity.
    std::vector<std::pair<const ManagedWindow*, bool>> gathered_;
};

}  // namespace sliverine
