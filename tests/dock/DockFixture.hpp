#pragma once
// A desktop with one 1440 × 900 display and the program's dock fed with hand-made
// presentations, for the tests of the panels and the icon strip without a window manager.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dock/WideloomDock.hpp"
#include "overlays/OverlayFixture.hpp"
#include "platform/sim/InputDevices.hpp"

namespace sliverine::testsupport {

/// A point of a view of a dock panel in global top-left coordinates; `screenHeight` is the first
/// screen's.
inline platform::Point dockPoint(const WideloomDock::Surface& surface, const platform::View& view, platform::Point local,
                                 double screenHeight) {
    const platform::Point w = view.convertToWindow(local);
    const platform::Rect f = surface.panel->frame();
    return platform::Point{f.minX() + w.x, screenHeight - (f.minY() + w.y)};
}

/// The centre of a dock's icon in global top-left coordinates.
inline platform::Point dockIconCentre(const WideloomDock::Surface& surface, std::size_t index, double screenHeight) {
    const auto& b = *surface.slider().buttons().at(index);
    return dockPoint(surface, b, b.bounds().center(), screenHeight);
}

class DockDesktop : public OverlayDesktop {
protected:
    static constexpr const char* kDisplay = "1";
    /// The usable area below the menu bar (global, top-left origin).
    const platform::Rect area{0, 25, 1440, 875};
    std::shared_ptr<WideloomDock> dock = WideloomDock::create();
    /// What the dock reported, in order ("visibility", "activate 1: 7", "reorder …", "scroll").
    std::vector<std::string> events;
    const platform::Color tint = platform::Color::rgb(1, 0, 0);

    DockDesktop() {
        dock->onVisibilityChange = [this] { events.push_back("visibility"); };
        dock->onActivate = [this](const std::string& d, const DockItem& item, std::optional<std::uint32_t> w) {
            events.push_back("activate " + d + ": " + item.title + (w ? " " + std::to_string(*w) : ""));
        };
        dock->onReorder = [this](const std::string& d, std::uint32_t w, MinimapDropTarget t) {
            events.push_back("reorder " + d + ": " + std::to_string(w) + (t.after ? " after " : " before ") + std::to_string(t.window));
        };
        dock->onScroll = [this](const std::string& d, const platform::Event&) { events.push_back("scroll " + d); };
    }

    static DockItem windowItem(std::uint32_t id, std::string title, bool reorderable = true, std::int32_t pid = 100) {
        DockItem item;
        item.id = DockItem::Window{id};
        item.title = title;
        item.pid = pid;
        item.windows.push_back(DockWindow{WindowLabel{pid, std::move(title), "Editor", id}, "org.example.Editor", reorderable});
        return item;
    }
    static DockItem favorite(std::string bundleID, std::optional<std::int32_t> pid = std::nullopt) {
        DockItem item;
        item.id = DockItem::Favorite{bundleID};
        item.title = bundleID;
        item.pid = pid;
        item.bundleID = std::move(bundleID);
        return item;
    }
    static std::vector<DockItem> windowItems(std::size_t n) {
        std::vector<DockItem> items;
        for (std::size_t i = 1; i <= n; ++i) items.push_back(windowItem(static_cast<std::uint32_t>(i), "w" + std::to_string(i)));
        return items;
    }

    DockPresentation presentation(std::vector<DockItem> items, platform::Rect where = {}) const {
        DockPresentation p;
        p.area = where.isEmpty() ? area : where;
        p.context = DisplayStripKey{kDisplay, 1, std::nullopt};
        p.arranged = true;
        p.items = std::move(items);
        return p;
    }
    void show(DockPresentation p, WideloomDockSettings::Placement placement = WideloomDockSettings::Placement::reserved) {
        dock->update({{kDisplay, std::move(p)}}, placement, tint);
        world.runUntilIdle();
    }
    WideloomDock::Surface& surface() const { return *dock->surfaces().at(kDisplay); }
    DockSliderView& slider() const { return surface().slider(); }
    /// The panel's frame in global top-left coordinates.
    platform::Rect panelFrame() const { return surface().panel->frame().flipped(kScreenHeight); }
    /// A point of a view of the panel in global top-left coordinates.
    platform::Point iconCentre(std::size_t i) const { return dockIconCentre(surface(), i, kScreenHeight); }
    void move(platform::Point p) {
        world.input().movePointer(p);
        world.runUntilIdle();
    }
    void press() {
        world.input().mouseDown();
        world.runUntilIdle();
    }
    void release() {
        world.input().mouseUp();
        world.runUntilIdle();
    }
    void clickAt(platform::Point p) {
        world.input().click(p);
        world.runUntilIdle();
    }
};

}  // namespace sliverine::testsupport
