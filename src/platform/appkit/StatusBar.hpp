#pragma once
// The system status bar on the right of the menu bar, and the items the program puts there. An
// item is a button in the menu bar (a symbol image and a title) with an optional menu that opens
// when the item is clicked.

#include <memory>
#include <vector>

#include "platform/appkit/Button.hpp"
#include "platform/appkit/Menu.hpp"

namespace platform {

class Window;

inline constexpr double variableStatusItemLength = -1;
inline constexpr double squareStatusItemLength = -2;

class StatusBarButton : public Button {
public:
    using Button::Button;
    /// The dimmed look of an item that is not working.
    bool appearsDisabled = false;
    void draw(GraphicsContext& g, const Rect& dirty) override;
    void mouseDown(const UIEvent& event) override;
    bool acceptsFirstMouse(const UIEvent&) override { return true; }
};

class StatusItem : public std::enable_shared_from_this<StatusItem> {
public:
    ~StatusItem();
    double length() const { return length_; }
    void setLength(double length);
    std::shared_ptr<StatusBarButton> button() const { return button_; }
    MenuRef menu() const { return menu_; }
    void setMenu(MenuRef menu) { menu_ = std::move(menu); }
    bool isVisible() const { return visible_; }
    void setVisible(bool on);

    /// A click on the item: its menu opens below it.
    void click();
    /// The item's frame in the menu bar (global top-left coordinates).
    Rect frameOnScreen() const;
    /// The width the item takes now.
    double width() const;
    /// The window that shows the item in the menu bar.
    std::shared_ptr<Window> window() const { return window_; }

private:
    friend class StatusBar;
    StatusItem() = default;
    double length_ = squareStatusItemLength;
    bool visible_ = true;
    std::shared_ptr<StatusBarButton> button_;
    std::shared_ptr<Window> window_;
    MenuRef menu_;
};

using StatusItemRef = std::shared_ptr<StatusItem>;

class StatusBar {
public:
    static StatusBar& system();
    /// The height of the menu bar.
    static constexpr double thickness = 25;

    /// A new item, left of the items made before it. The status bar keeps it.
    StatusItemRef statusItem(double length);
    void removeStatusItem(const StatusItemRef& item);
    std::vector<StatusItemRef> items() const;
    /// Places the items again (after a length or title changed, or the screens changed).
    void relayout();
};

}  // namespace platform
