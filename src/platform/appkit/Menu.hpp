#pragma once
// Menus and their items. A menu's delegate may rebuild it just before it opens; with automatic
// enabling on, every item is validated as the menu opens (by its target, by the responder chain
// for editing actions; an item without any action is disabled). Tests and the world open a menu
// and choose an item as a person would; the action runs after the menu has closed. An open menu
// takes the pointer and the keys: pointing at or clicking an item with a submenu opens the
// submenu beside it, a click chooses an enabled item, the arrows move through the items and into
// and out of submenus, Return chooses and Escape closes. Every open menu keeps within its
// display's visible frame; one taller than that scrolls, by the arrows at its ends, the wheel and
// the keyboard's highlight.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/AttributedString.hpp"
#include "platform/graphics/Image.hpp"

namespace platform {

class Menu;
class MenuItem;
class View;

/// An object that decides whether the items aimed at it are enabled.
class MenuItemValidator {
public:
    virtual ~MenuItemValidator() = default;
    virtual bool validateMenuItem(const MenuItem& item) = 0;
};

class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;
    /// Rebuild the menu; called just before it opens.
    virtual void menuNeedsUpdate(Menu&) {}
    virtual void menuWillOpen(Menu&) {}
    virtual void menuDidClose(Menu&) {}
};

class MenuItem : public std::enable_shared_from_this<MenuItem> {
public:
    enum class State { off = 0, on = 1, mixed = -1 };

    static std::shared_ptr<MenuItem> make(std::string title, std::function<void(MenuItem&)> action = {}, std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separator();

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    /// Shown instead of the title when set.
    const std::optional<AttributedString>& attributedTitle() const { return attributedTitle_; }
    void setAttributedTitle(std::optional<AttributedString> t) { attributedTitle_ = std::move(t); }
    /// The text shown: the attributed title's text or the title.
    std::string displayedTitle() const;

    /// A lower-case letter carries the Command modifier alone unless a mask is set.
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string k) { keyEquivalent_ = std::move(k); }
    std::uint64_t keyEquivalentModifierMask() const { return keyMask_; }
    void setKeyEquivalentModifierMask(std::uint64_t mask) { keyMask_ = mask; }

    State state() const { return state_; }
    void setState(State s) { state_ = s; }
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t t) { tag_ = t; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool on) { hidden_ = on; }
    bool isSeparatorItem() const { return separator_; }
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> i) { image_ = std::move(i); }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string t) { toolTip_ = std::move(t); }

    std::shared_ptr<Menu> submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<Menu> menu);
    std::shared_ptr<Menu> menu() const { return menu_.lock(); }

    /// What choosing the item does.
    void setAction(std::function<void(MenuItem&)> action) { action_ = std::move(action); }
    bool hasAction() const { return static_cast<bool>(action_) || !responderAction_.empty(); }
    /// The item's target decides its enabled state under automatic enabling (not retained).
    void setTarget(std::weak_ptr<MenuItemValidator> target) { target_ = std::move(target); }
    /// An editing action sent along the key window's responder chain ("copy:", "undo:").
    void setResponderAction(std::string action) { responderAction_ = std::move(action); }
    const std::string& responderAction() const { return responderAction_; }

    /// Runs the item's action (or sends its editing action); false when it has none or it is
    /// disabled.
    bool perform();

private:
    friend class Menu;
    std::string title_;
    std::optional<AttributedString> attributedTitle_;
    std::string keyEquivalent_;
    std::uint64_t keyMask_ = 0x100000;  // command
    State state_ = State::off;
    std::int64_t tag_ = 0;
    bool enabled_ = true;
    bool hidden_ = false;
    bool separator_ = false;
    std::optional<Image> image_;
    std::string toolTip_;
    std::shared_ptr<Menu> submenu_;
    std::weak_ptr<Menu> menu_;
    std::function<void(MenuItem&)> action_;
    std::weak_ptr<MenuItemValidator> target_;
    std::string responderAction_;
};

using MenuItemRef = std::shared_ptr<MenuItem>;

class Menu : public std::enable_shared_from_this<Menu> {
public:
    static std::shared_ptr<Menu> make(std::string title = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }

    const std::vector<MenuItemRef>& items() const { return items_; }
    void addItem(MenuItemRef item);
    void insertItem(MenuItemRef item, std::size_t index);
    void removeItem(const MenuItemRef& item);
    void removeAllItems();
    /// The first item with the title (searching submenus too when `deep`), or null.
    MenuItemRef item(const std::string& title, bool deep = false) const;
    MenuItemRef itemWithTag(std::int64_t tag) const;
    /// Titles of the visible items, separators as "-".
    std::vector<std::string> itemTitles() const;

    bool autoenablesItems = true;
    std::shared_ptr<MenuDelegate> delegate() const { return delegate_.lock(); }
    /// The delegate is not retained.
    void setDelegate(std::weak_ptr<MenuDelegate> d) { delegate_ = std::move(d); }

    /// Validates the items (under automatic enabling), as happens when the menu opens.
    void update();

    // ---- a person using the menu ---------------------------------------------------------------
    /// Opens the menu at a point of the screen (global top-left coordinates): the delegate
    /// rebuilds it, the items are validated and it shows over everything. Opening a menu closes
    /// any other open menu.
    void open(Point screenLocation = Point{});
    bool isOpen() const;
    /// Chooses an item of the open menu (or of a submenu of it) by its displayed title: the menu
    /// closes and the item's action runs. False, leaving the menu open, when there is no such
    /// enabled item.
    bool choose(const std::string& title);
    /// Closes the open menu without choosing.
    void cancel();
    /// The open menu of the current world, if any.
    static std::shared_ptr<Menu> openMenu();
    /// The submenus open beside the open menu, outermost first.
    static std::vector<std::shared_ptr<Menu>> openSubmenus();
    /// The item of this open menu that the pointer or the arrow keys rest on, if any.
    MenuItemRef highlightedItem() const { return highlighted_.lock(); }
    /// The titles of the application's main menu as the menu bar shows them while the program is
    /// in front (the first, the application's own menu, in bold), with their frames in a menu bar
    /// of this frame (global top-left coordinates); empty while another application is in front.
    static std::vector<std::pair<MenuItemRef, Rect>> mainMenuTitles(const Rect& menuBar);

    /// Shows the menu as a pop-up at a point of a view (the point in the view's coordinates),
    /// with `positioning` shown at that point when given. It stays open (taking the pointer)
    /// until an item is chosen or it is cancelled; then `completion` runs with the chosen item
    /// (null when cancelled), after the item's own action.
    void popUp(MenuItemRef positioning, Point location, const std::shared_ptr<View>& inView,
               std::function<void(MenuItemRef)> completion = {});

    /// Looks for an enabled item with this key equivalent and modifiers and performs it; true
    /// when there is one (the key is then taken, whatever its action does).
    bool performKeyEquivalent(const std::string& characters, std::uint64_t modifierFlags);
    /// The enabled item (here or in a submenu) with this key equivalent and modifiers, after
    /// the menu was rebuilt and validated; null when there is none.
    MenuItemRef itemForKeyEquivalent(const std::string& characters, std::uint64_t modifierFlags);

    /// The open menu's frame on screen (global coordinates), always within its display's visible
    /// frame, and the row of each visible item that shows in it. A menu taller than the visible
    /// frame scrolls: only the rows that show are listed (one cut by an end or an arrow with the
    /// part that shows).
    Rect frameOnScreen() const { return frame_; }
    std::vector<std::pair<MenuItemRef, Rect>> itemRows() const;
    /// How far the rows of an open menu that scrolls are scrolled up (0 at its top).
    double scrollOffset() const { return scroll_; }
    /// The arrow at the top (`up`) or bottom end of an open menu while it can scroll that way, on
    /// screen; none otherwise. Resting on it or pressing it scrolls the menu.
    std::optional<Rect> scrollArrow(bool up) const;

private:
    friend class MenuItem;
    friend struct MenuTracking;
    // Opens the menu with its top-left corner at `topLeft`, kept on the visible frame of the
    // display that holds `anchor`.
    void openAt(Point topLeft, Point anchor);
    // Places the menu as near `topLeft` as the visible frame allows; taller than it, the menu
    // fills its height and scrolls so that what would be at the top-left corner stays there.
    void place(Point topLeft, const std::optional<Rect>& visible);
    double maxScroll() const;
    // The part of the frame where rows show: the frame less the arrows.
    Rect rowArea() const;
    // Every visible item's whole row on screen, whether it shows or not.
    std::vector<std::pair<MenuItemRef, Rect>> allRows() const;
    // False when the offset was already there.
    bool scrollTo(double offset);
    void scrollToShow(const MenuItemRef& item);

    std::string title_;
    std::vector<MenuItemRef> items_;
    std::weak_ptr<MenuDelegate> delegate_;
    Rect frame_;
    double contentHeight_ = 0;
    double scroll_ = 0;
    std::weak_ptr<MenuItem> highlighted_;
};

using MenuRef = std::shared_ptr<Menu>;

}  // namespace platform
