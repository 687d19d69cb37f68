#pragma once
// What the window manager needs of the program's own dock. The dock layer above implements it;
// until one is installed the manager uses a stand-in that only records its calls.
//
// Main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "platform/input/Event.hpp"
#include "window_manager/DisplayOverlays.hpp"

namespace sliverine {

struct DockItem;  // window_manager/DockItem.hpp

class DockPanels {
public:
    virtual ~DockPanels() = default;

    std::function<void()> onVisibilityChange;
    std::function<void(const std::string& displayID, const DockItem& item, std::optional<std::uint32_t> window)> onActivate;
    std::function<void(const std::string& displayID, std::uint32_t window, MinimapDropTarget)> onReorder;
    std::function<void(const std::string& displayID, const platform::Event& event)> onScroll;

    /// The frames (global, top-left origin) of the visible dock panels.
    virtual std::vector<platform::Rect> visibleFrames() const = 0;
    /// Rebuilds the dock's items from the running applications and the strips.
    virtual void refresh(WindowManager& manager) = 0;
    /// Shows or hides each display's panel for the pointer at `point` (global, top-left origin).
    virtual void updateReveal(platform::Point) {}
    /// Gives the keyboard to the dock under `point` (global, top-left origin), else to the first
    /// with icons; false when no panel has any icon.
    virtual bool focusForKeyboard(platform::Point) = 0;
};

/// The stand-in used until the dock layer installs its factory: it records its calls.
class RecordedDock final : public DockPanels {
public:
    std::int64_t refreshCalls = 0;
    std::vector<platform::Rect> frames;
    std::vector<platform::Rect> visibleFrames() const override { return frames; }
    std::int64_t revealUpdates = 0;
    std::optional<platform::Point> lastRevealPoint;
    void refresh(WindowManager&) override { ++refreshCalls; }
    void updateReveal(platform::Point point) override {
        ++revealUpdates;
        lastRevealPoint = point;
    }
    /// Whether a panel takes the keyboard when asked; the stand-in has none to give it to.
    bool takesKeyboard = false;
    std::int64_t keyboardRequests = 0;
    bool focusForKeyboard(platform::Point) override {
        ++keyboardRequests;
        return takesKeyboard;
    }
};

using DockPanelsFactory = std::function<std::shared_ptr<DockPanels>()>;

}  // namespace sliverine
