#pragma once
// The content of one dock panel: a horizontally scrolling row of icon buttons, one per entry,
// with paging buttons when the row is wider than the panel. It marks the current entry, turns a
// click into a choice (a pop-up menu for an entry of several windows), a drag of a window icon
// into a reorder, a scroll into browsing the row (or, linked, hands it on), and keys into
// navigation. Everything it wants done leaves through its four callbacks.
//
// Main queue only. The row, the buttons, the scroll view and the menu hold the strip weakly.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/appkit/Button.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/ScrollView.hpp"
#include "platform/graphics/Color.hpp"
#include "window_manager/DisplayOverlays.hpp"
#include "window_manager/DockItem.hpp"

namespace sliverine {

class DockSliderView : public platform::View {
    struct Key {};

public:
    // ---- geometry -------------------------------------------------------------------------------
    static constexpr double kSlot = 45;
    static constexpr double kButtonWidth = 41;
    static constexpr double kIconSize = 30;
    static constexpr double kFavoritesGap = 8;
    static constexpr double kMargin = 12;
    static constexpr double kInset = 6;
    static constexpr double kPagingInset = 28;
    static constexpr double kVerticalInset = 3;
    static constexpr double kPagingWidth = 22;
    static constexpr double kDragThreshold = 4;
    static constexpr double kLiftedAlpha = 0.55;
    static constexpr double kAutoScroll = 12;
    static constexpr double kAutoScrollEdge = 14;
    static constexpr double kLineScroll = 45;
    static constexpr double kPageStep = 0.8;

    /// The row never scrolls vertically.
    class HorizontalClipView final : public platform::ClipView {
    public:
        using platform::ClipView::ClipView;
        platform::Rect constrainBoundsRect(const platform::Rect& proposed) const override;
    };

    /// Hands every scroll-wheel event on and scrolls nothing itself.
    class Scroller final : public platform::ScrollView {
    public:
        using platform::ScrollView::ScrollView;
        std::function<void(const platform::UIEvent&)> onScroll;
        void scrollWheel(const platform::UIEvent& event) override;
    };

    /// The scrolled document; a press on its background drags the row.
    class Row final : public platform::View {
    public:
        using platform::View::View;
        std::weak_ptr<DockSliderView> slider;
        bool acceptsFirstMouse(const platform::UIEvent&) override { return true; }
        void mouseDown(const platform::UIEvent& event) override;
        void mouseDragged(const platform::UIEvent& event) override;
        void mouseUp(const platform::UIEvent& event) override;
    };

    /// One entry's icon. Its presses go to the strip, so the button's own click tracking never runs.
    class IconButton final : public platform::Button {
    public:
        using platform::Button::Button;
        std::weak_ptr<DockSliderView> slider;
        std::optional<DockItem::ID> itemID;
        /// The highlight's colour; the accent colour of the look while absent.
        std::optional<platform::Color> tint;
        /// Drawn highlighted.
        bool marked = false;
        /// The entry is current.
        bool selected = false;
        bool favorite = false;
        /// The icon in pixels, made once when the icon is loaded (symbols stay drawn in the
        /// look's colour).
        std::optional<platform::Image> raster;

        bool acceptsFirstResponder() const override { return true; }
        bool acceptsFirstMouse(const platform::UIEvent&) override { return true; }
        void mouseDown(const platform::UIEvent& event) override;
        void mouseDragged(const platform::UIEvent& event) override;
        void mouseUp(const platform::UIEvent& event) override;
        void keyDown(const platform::UIEvent& event) override;
        void draw(platform::GraphicsContext& g, const platform::Rect& dirty) override;
    };

    /// The mouse press under way.
    struct Gesture {
        /// The pressed entry; none on the row's background.
        std::optional<DockItem::ID> id;
        /// The pointer at the press, in window coordinates.
        platform::Point start;
        /// The row's scroll offset at the press.
        double offset = 0;
        bool moved = false;
    };

    static std::shared_ptr<DockSliderView> create(platform::Rect frame = {});
    DockSliderView(Key, platform::Rect frame);

    // ---- callbacks ------------------------------------------------------------------------------
    std::function<void(const DockItem&, std::optional<std::uint32_t> window)> onActivate;
    std::function<void(std::uint32_t window, MinimapDropTarget)> onReorder;
    std::function<void(const platform::UIEvent&)> onScroll;
    /// A press, drag, menu or keyboard navigation began or ended.
    std::function<void()> onInteractionChange;

    // ---- what the dock calls --------------------------------------------------------------------
    void update(std::vector<DockItem> items, std::optional<std::uint32_t> focused, std::optional<std::int32_t> frontPID,
                const platform::Color& tint, std::optional<double> linkedPosition);
    /// Drops every interaction without a callback.
    void resetInteraction();
    /// A new strip context: no interaction, no linked position, the row back at its start.
    void startAfresh();
    void endKeyboardNavigation();
    void moveKeyboardFocus(std::size_t index);
    void scrollRow(double x);

    // ---- actions ----------------------------------------------------------------------------------
    void pageBack();
    void pageForward();
    void activateButton(const IconButton& button);
    void selectWindow(std::uint32_t window);
    /// Return, Space, Escape and the arrows while navigating; false when not handled.
    bool handleKey(const platform::UIEvent& event);

    void beginGesture(std::optional<DockItem::ID> id, const platform::UIEvent& event);
    void dragGesture(const platform::UIEvent& event);
    void endGesture(const platform::UIEvent& event);

    // ---- views -------------------------------------------------------------------------------------
    void layout() override;
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const platform::UIEvent& event) override;
    void scrollWheel(const platform::UIEvent& event) override;

    // ---- state ---------------------------------------------------------------------------------------
    const std::vector<DockItem>& items() const { return items_; }
    const std::vector<std::shared_ptr<IconButton>>& buttons() const { return buttons_; }
    const std::optional<Gesture>& gesture() const { return gesture_; }
    bool isMenuOpen() const { return menuOpen_; }
    const platform::MenuRef& windowMenu() const { return windowMenu_; }
    std::optional<std::size_t> keyboardIndex() const { return keyboardIndex_; }
    std::optional<double> linkedPosition() const { return linkedPosition_; }
    const std::shared_ptr<Scroller>& scroller() const { return scroller_; }
    const std::shared_ptr<Row>& row() const { return row_; }
    const std::shared_ptr<platform::Button>& previousButton() const { return previous_; }
    const std::shared_ptr<platform::Button>& nextButton() const { return next_; }
    /// The row's horizontal scroll offset.
    double rowOffset() const;
    /// A press, a drag or the window menu keeps the dock up.
    bool holdsPointer() const { return gesture_.has_value() || menuOpen_; }

    /// n × 45, plus 8 after the favourites when the first entry is one and the last is not.
    static double rowWidth(const std::vector<DockItem>& items);
    /// Whether the favourites gap applies to these entries.
    static bool hasFavoritesGap(const std::vector<DockItem>& items);

private:
    void wire();
    std::shared_ptr<IconButton> makeButton(const DockItem& item, const std::unordered_map<DockItem::ID, std::shared_ptr<IconButton>, DockItemIDHash>& oldButtons,
                                           const std::unordered_map<DockItem::ID, const DockItem*, DockItemIDHash>& oldItems);
    void browse(const platform::UIEvent& event);
    /// Hides the icons that lie outside the visible part of the row, shows the others.
    void showIconsInView();
    void restoreLook(std::size_t index);
    void interactionChanged();
    double visibleWidth() const;
    double maxOffset() const;
    std::optional<std::size_t> indexOf(const DockItem::ID& id) const;
    /// The pointer of an event in the row's coordinates.
    platform::Point inRow(const platform::UIEvent& event) const;
    void resignKeyboard();

    std::shared_ptr<Scroller> scroller_;
    std::shared_ptr<Row> row_;
    std::shared_ptr<platform::Button> previous_;
    std::shared_ptr<platform::Button> next_;
    std::vector<DockItem> items_;
    std::vector<std::shared_ptr<IconButton>> buttons_;
    std::optional<std::uint32_t> focused_;
    std::optional<Gesture> gesture_;
    bool menuOpen_ = false;
    platform::MenuRef windowMenu_;
    std::optional<std::size_t> keyboardIndex_;
    std::optional<double> linkedPosition_;
    std::optional<double> pendingLinkedPosition_;
    /// The icons of the entries shown, by process and bundle identifier, so that the windows of
    /// one application load and draw its icon once.
    struct LoadedIcon {
        platform::Image image;
        std::optional<platform::Image> raster;
    };
    std::map<std::pair<std::optional<std::int32_t>, std::optional<std::string>>, LoadedIcon> icons_;
};

}  // namespace sliverine
