/*
 * Builds menus, opens one on screen at a time, draws its rows and runs the action of an item
 * picked by key. Opening goes through openAt, which lets the delegate fill the menu, settles which
 * items are enabled, fixes the frame and the scroll offset, and then records the menu and its
 * panel in the shared AppKit state. Drawing, sizing and the row rectangles each add up the same
 * padding and row heights, so a change to one must be made in the others. Closing is left to
 * closeOpenMenu, which gets the chosen item or null. Key equivalents take their own path and need
 * no open menu.
 */
#include "platform/appkit/Menu.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/MenuLayout.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/input/Event.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform {

using appkit_detail::state;

// ---- items ------------------------------------------------------------------------------------

std::shared_ptr<MenuItem> MenuItem::make(std::string title, std::function<void(MenuItem&)> action, std::string keyEquivalent) {
    // perform calls shared_from_this, so an item has to be owned by a shared_ptr from the start.
    auto item = std::shared_ptr<MenuItem>(new MenuItem());
    item->title_ = std::move(title);
    item->action_ = std::move(action);
    item->keyEquivalent_ = std::move(keyEquivalent);
    return item;
}

std::shared_ptr<MenuItem> MenuItem::separator() {
    auto item = std::shared_ptr<MenuItem>(new MenuItem());
    item->separator_ = true;
    // Disabled from the start, so perform and choosableItem refuse it even in a menu that does not
    // enable its items by itself.
    item->enabled_ = false;
    return item;
}

std::string MenuItem::displayedTitle() const { return attributedTitle_ ? attributedTitle_->string() : title_; }

void MenuItem::setSubmenu(std::shared_ptr<Menu> menu) { submenu_ = std::move(menu); }

bool MenuItem::perform() {
    if (!enabled_ || separator_) return false;
    // The action may take this item out of its menu and drop the last other reference; this one
    // keeps it alive until the call returns.
    auto keep = shared_from_this();
    if (action_) {
        // A copy is called, so an action that replaces the item's action does not destroy the
        // function still running.
        auto action = action_;
        action(*this);
        return true;
    }
    // Reached only without a closure: when an item has both, the closure wins and the responder
    // action is not sent.
    if (!responderAction_.empty()) return Application::shared().sendAction(responderAction_);
    return false;
}

// ---- menus ------------------------------------------------------------------------------------

std::shared_ptr<Menu> Menu::make(std::string title) {
    auto m = std::shared_ptr<Menu>(new Menu());
    m->title_ = std::move(title);
    return m;
}

void Menu::addItem(MenuItemRef item) {
    if (!item) return;
    // The link back is weak because the menu already owns its items; an owning link would make a
    // cycle that keeps both alive.
    item->menu_ = weak_from_this();
    items_.push_back(std::move(item));
}

void Menu::insertItem(MenuItemRef item, std::size_t index) {
    if (!item) return;
    item->menu_ = weak_from_this();
    // An index past the end appends: 9 in a menu of three items becomes 3.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(item));
}

void Menu::removeItem(const MenuItemRef& item) { std::erase(items_, item); }
void Menu::removeAllItems() { items_.clear(); }

// The whole level is searched before any submenu, so a match here wins over one deeper down.
// Hidden items are found too, and the first of several equal titles is returned.
MenuItemRef Menu::item(const std::string& title, bool deep) const {
    for (const auto& i : items_) {
        if (!i->isSeparatorItem() && i->displayedTitle() == title) return i;
    }
    if (deep) {
        for (const auto& i : items_) {
            if (i->submenu()) {
                if (auto found = i->submenu()->item(title, true)) return found;
            }
        }
    }
    return nullptr;
}

// Looks at this level only, not in submenus; of items that share a tag the first wins.
MenuItemRef Menu::itemWithTag(std::int64_t tag) const {
    for (const auto& i : items_) {
        if (!i->isSeparatorItem() && i->tag() == tag) return i;
    }
    return nullptr;
}

std::vector<std::string> Menu::itemTitles() const {
    std::vector<std::string> out;
    for (const auto& i : items_) {
        if (i->isHidden()) continue;
        out.push_back(i->isSeparatorItem() ? "-" : i->displayedTitle());
    }
    return out;
}

void Menu::update() {
    // Without automatic enabling the flags stay as the caller set them.
    if (!autoenablesItems) return;
    for (const auto& i : items_) {
        // A submenu's item is enabled; otherwise the target decides, an editing action needs a
        // responder that takes it, and an item without any action is disabled.
        bool enabled = !i->isSeparatorItem();
        if (!i->isSeparatorItem() && !i->submenu()) {
            // A target that is still alive has the last word. One that has gone is treated as if
            // there were none, and the responder action or the closure decides instead.
            if (auto target = i->target_.lock()) {
                enabled = target->validateMenuItem(*i);
            } else if (!i->responderAction_.empty()) {
                enabled = Application::shared().canSendAction(i->responderAction_);
            } else {
                enabled = static_cast<bool>(i->action_);
            }
        }
        i->enabled_ = enabled;
    }
}

namespace {
using appkit_detail::kMenuPadding;
using appkit_detail::kMenuRowHeight;
using appkit_detail::kMenuScrollArrowHeight;
using appkit_detail::kMenuSeparatorHeight;

// The menu bar's titles: the space before the first and on either side of each.
constexpr double kMenuBarLead = 8;
constexpr double kMenuBarTitlePadding = 9;
constexpr double kMenuBarFontSize = 13;

// The marks are joined in the order control, option, shift, command. An upper-case letter counts
// as Shift, so "Z" with Command reads ⇧⌘Z and "z" with Command reads ⌘Z. A key text longer than
// one byte is shown unchanged.
std::string keyText(const MenuItem& item) {
    if (item.keyEquivalent().empty()) return {};
    std::string out;
    const auto m = item.keyEquivalentModifierMask();
    if (m & ModifierFlag::control) out += "\xE2\x8C\x83";  // ⌃
    if (m & ModifierFlag::option) out += "\xE2\x8C\xA5";   // ⌥
    bool shift = (m & ModifierFlag::shift) != 0;
    std::string key = item.keyEquivalent();
    if (key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0]))) shift = true;
    if (shift) out += "\xE2\x87\xA7";                       // ⇧
    if (m & ModifierFlag::command) out += "\xE2\x8C\x98";  // ⌘
    if (key.size() == 1) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return out + key;
}

/// The same text in one colour (a highlighted row's).
AttributedString inkedTitle(const AttributedString& text, Color ink) {
    // Goes run by run so that each piece keeps its font, and with it the width the row was
    // measured for.
    AttributedString out;
    for (const auto& run : text.runs()) out.append(run.text, TextAttributes{run.attributes.font, ink});
    return out;
}

// Draws an open menu's rows that show, the highlighted one on the accent colour, and the arrows
// of a menu that scrolls.
class MenuContentView : public View {
public:
    // The reference is weak, so the panel's view does not keep a menu alive; once the menu has
    // gone, nothing is drawn.
    explicit MenuContentView(std::weak_ptr<Menu> menu) : menu_(std::move(menu)) {}
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& g, const Rect&) override {
        auto menu = menu_.lock();
        if (!menu) return;
        const bool dark = g.look().appearance == Appearance::dark;
        const Rect b = bounds();
        // The shadow is set inside this save and restore so that only the background casts it, not
        // the border or the rows.
        g.save();
        g.setShadow(Shadow{{0, 4}, 12, Color::black(0.3)});
        g.fill(Path::roundedRect(b.insetBy(1, 1), 6), dark ? Color::white(0.17, 0.98) : Color::white(0.97, 0.98));
        g.restore();
        g.stroke(Path::roundedRect(b.insetBy(1.5, 1.5), 6), g.color(SystemColor::separator), StrokeStyle::ofWidth(1));
        const Color label = g.color(SystemColor::label);
        const bool up = menu->scrollArrow(true).has_value(), down = menu->scrollArrow(false).has_value();
        const double top = up ? kMenuScrollArrowHeight : 0;
        const double bottom = b.height() - (down ? kMenuScrollArrowHeight : 0);
        g.save();
        // Clipping keeps a row that is partly scrolled away from painting over an arrow.
        g.clipToRect(Rect(0, top, b.width(), std::max(0.0, bottom - top)));
        // The same sum as in allRows, but from the panel's own top edge, since the view draws in
        // its own coordinates and not the screen's.
        double y = kMenuPadding - menu->scrollOffset();
        for (const auto& i : menu->items()) {
            if (i->isHidden()) continue;
            const double height = i->isSeparatorItem() ? kMenuSeparatorHeight : kMenuRowHeight;
            if (y + height > top && y < bottom) drawRow(g, *i, *menu, Rect(0, y, b.width(), height), label);
            // Rows out of view are not drawn but still take their height, or those after them
            // would move up.
            y += height;
        }
        g.restore();
        const auto arrow = [&](const char* symbol, double arrowTop) {
            if (auto chevron = Image::symbol(symbol)) {
                const Rect r(b.width() / 2 - 5, arrowTop + kMenuScrollArrowHeight / 2 - 5, 10, 10);
                g.drawImage(*chevron, r, ImageDrawing{1, label, Interpolation::high});
            }
        };
        if (up) arrow("chevron.up", 0);
        if (down) arrow("chevron.down", b.height() - kMenuScrollArrowHeight);
    }

private:
    static void drawRow(GraphicsContext& g, const MenuItem& i, const Menu& menu, const Rect& row, const Color& label) {
        const double width = row.width();
        if (i.isSeparatorItem()) {
            g.fillRect(Rect(10, row.minY() + kMenuSeparatorHeight / 2, width - 20, 1), g.color(SystemColor::separator));
            return;
        }
        // A highlighted item that is disabled gets no accent colour.
        const bool lit = &i == menu.highlightedItem().get() && i.isEnabled();
        if (lit) g.fill(Path::roundedRect(Rect(5, row.minY(), width - 10, kMenuRowHeight), 4), g.color(SystemColor::accent));
        const Color ink = lit ? Color::white(1) : i.isEnabled() ? label : g.color(SystemColor::tertiaryLabel);
        if (i.state() == MenuItem::State::on) {
            g.drawText(AttributedString::plain("\xE2\x9C\x93", Font::system(13), ink), Rect(8, row.minY() + 3, 14, 16));
        }
        AttributedString title = i.attributedTitle() ? *i.attributedTitle() : AttributedString::plain(i.title(), Font::system(13), ink);
        // An attributed title keeps its own colours until its row is lit; then they give way to
        // white, to be readable on the accent colour.
        if (lit) title = inkedTitle(title, ink);
        const Size ts = measureText(title);
        // The title starts at 24 to clear the check mark, which takes 8 to 22, and leaves 16 free
        // at the trailing edge.
        g.drawText(title, Rect(24, row.midY() - ts.height / 2, std::max(0.0, width - 40), std::ceil(ts.height)));
        const std::string k = keyText(i);
        if (!k.empty()) {
            AttributedString keys = AttributedString::plain(k, Font::system(13), lit ? ink : g.color(SystemColor::secondaryLabel));
            const Size ks = measureText(keys);
            g.drawText(keys, Rect(width - 12 - std::ceil(ks.width), row.midY() - ks.height / 2, std::ceil(ks.width), std::ceil(ks.height)));
        }
        if (i.submenu()) {
            if (auto chevron = Image::symbol("chevron.right")) {
                g.drawImage(*chevron, Rect(width - 18, row.midY() - 5, 10, 10), ImageDrawing{1, ink, Interpolation::high});
            }
        }
    }

    std::weak_ptr<Menu> menu_;
};

// A match on this level wins over one in a submenu. The item found may be disabled, which the
// caller has to check.
MenuItemRef findEnabled(Menu& menu, const std::string& title) {
    for (const auto& i : menu.items()) {
        if (i->isHidden() || i->isSeparatorItem()) continue;
        if (i->displayedTitle() == title) return i;
    }
    for (const auto& i : menu.items()) {
        if (i->isHidden() || !i->submenu()) continue;
        // A submenu opens (and validates) when the pointer rests on its item.
        if (auto d = i->submenu()->delegate()) d->menuNeedsUpdate(*i->submenu());
        // Comes after the delegate's call, so that items it has just added get their enabled flag
        // as well.
        i->submenu()->update();
        if (auto found = findEnabled(*i->submenu(), title)) return found;
    }
    return nullptr;
}
}  // namespace

namespace appkit_detail {

// The widest row decides, with 120 as the least. A title 60.2 wide needs 61 + 44 = 105; a key text
// 25 wide adds 45, making 150, and a submenu's chevron 16 more, making 166.
double menuWidth(const Menu& menu) {
    double w = 120;
    for (const auto& i : menu.items()) {
        if (i->isHidden() || i->isSeparatorItem()) continue;
        const AttributedString title = i->attributedTitle() ? *i->attributedTitle() : AttributedString::plain(i->title(), Font::system(13));
        double need = std::ceil(measureText(title).width) + 44;
        const std::string k = keyText(*i);
        if (!k.empty()) need += std::ceil(measureText(AttributedString::plain(k, Font::system(13))).width) + 20;
        if (i->submenu()) need += 16;
        w = std::max(w, need);
    }
    return w;
}

// Hidden items add nothing, and the padding counts twice, above and below the rows. The sum has to
// agree with allRows, or the last row would not end at the bottom padding.
double menuHeight(const Menu& menu) {
    double h = 2 * kMenuPadding;
    for (const auto& i : menu.items()) {
        if (i->isHidden()) continue;
        h += i->isSeparatorItem() ? kMenuSeparatorHeight : kMenuRowHeight;
    }
    return h;
}

bool choosableItem(const MenuItem& i) { return !i.isHidden() && !i.isSeparatorItem() && i.isEnabled(); }

std::optional<Rect> menuVisibleFrameAt(const State& s, Point p) {
    // Used when no display contains the point: the nearest one is taken, so the result is empty
    // only when there are no displays.
    std::optional<Rect> nearest;
    double best = 0;
    for (const auto& display : s.world->desktop().displays()) {
        if (display.frame.contains(p)) return display.visibleFrame;
        // Zero when the point lies within the display's width, else the gap to the nearer side. A
        // point 30 to the left and 40 below gives 900 + 1600 = 2500; squares are enough to compare
        // distances.
        const double dx = std::max({display.frame.minX() - p.x, 0.0, p.x - display.frame.maxX()});
        const double dy = std::max({display.frame.minY() - p.y, 0.0, p.y - display.frame.maxY()});
        const double distance = dx * dx + dy * dy;
        if (!nearest || distance < best) {
            nearest = display.visibleFrame;
            best = distance;
        }
    }
    return nearest;
}

std::shared_ptr<Window> menuPanelFor(const MenuRef& menu, const Rect& frame) {
    // The frame comes with y counted down from the top of the primary display, while windows count
    // up from its bottom, hence the flip.
    auto window = std::make_shared<Panel>(frame.flipped(primaryHeight()), StyleMask::borderless);
    window->setLevel(WindowLevel::popUpMenu);
    // Not opaque and with a clear background, so that what lies behind shows around the rounded
    // corners and through the shadow.
    window->setOpaque(false);
    window->setBackgroundColor(Color::clear());
    window->setContentView(std::make_shared<MenuContentView>(menu));
    window->orderFront();
    return window;
}

}  // namespace appkit_detail

// ---- where an open menu shows, and its scrolling --------------------------------------------------

void Menu::place(Point topLeft, const std::optional<Rect>& visible) {
    const double width = appkit_detail::menuWidth(*this);
    // Set before the scroll offset is worked out, because maxScroll compares this height with the
    // frame's.
    contentHeight_ = appkit_detail::menuHeight(*this);
    scroll_ = 0;
    if (!visible) {
        frame_ = Rect(topLeft.x, topLeft.y, width, contentHeight_);
        return;
    }
    const Rect& v = *visible;
    // The left edge is applied last, so it wins when the menu is wider than the display. With a
    // visible width of 0 to 1440 and a menu 200 wide, an x of 1400 becomes 1240.
    const double x = std::max(v.minX(), std::min(topLeft.x, v.maxX() - width));
    if (contentHeight_ <= v.height()) {
        // The same vertically: with 25 to 900 visible, a menu 300 high asked for at 700 moves up
        // to 600.
        frame_ = Rect(x, std::max(v.minY(), std::min(topLeft.y, v.maxY() - contentHeight_)), width, contentHeight_);
        return;
    }
    frame_ = Rect(x, v.minY(), width, v.height());
    // A top asked for above the display turns into scrolling, so the rows stay where they were
    // wanted: with the visible top at 25, a top of -175 gives an offset of 200. A top lower down
    // gives 0.
    scroll_ = std::clamp(v.minY() - topLeft.y, 0.0, maxScroll());
}

double Menu::maxScroll() const { return std::max(0.0, contentHeight_ - frame_.height()); }

std::optional<Rect> Menu::scrollArrow(bool up) const {
    // An arrow exists only while there is more to see on its side, so at either end it goes and
    // rowArea grows by its height.
    if (up ? !(scroll_ > 0) : !(scroll_ < maxScroll())) return std::nullopt;
    return Rect(frame_.minX(), up ? frame_.minY() : frame_.maxY() - kMenuScrollArrowHeight, frame_.width(), kMenuScrollArrowHeight);
}

Rect Menu::rowArea() const {
    const double top = frame_.minY() + (scrollArrow(true) ? kMenuScrollArrowHeight : 0);
    const double bottom = frame_.maxY() - (scrollArrow(false) ? kMenuScrollArrowHeight : 0);
    return Rect(frame_.minX(), top, frame_.width(), std::max(0.0, bottom - top));
}

bool Menu::scrollTo(double offset) {
    // clamp lets a NaN through, and once stored it would spoil every row position.
    if (!std::isfinite(offset)) return false;
    const double next = std::clamp(offset, 0.0, maxScroll());
    // The result tells whether the menu moved, so false also covers a menu already at that end.
    if (next == scroll_) return false;
    scroll_ = next;
    return true;
}

void Menu::scrollToShow(const MenuItemRef& item) {
    if (!item || !(maxScroll() > 0)) return;
    const Rect area = rowArea();
    // Searches all rows and not itemRows, which leaves out just those scrolled out of view.
    for (const auto& [i, row] : allRows()) {
        if (i != item) continue;
        // Scrolled to an end, the row lies just inside the arrow that then shows there.
        const double top = row.minY() - frame_.minY() + scroll_;
        if (row.minY() < area.minY()) scrollTo(top - kMenuScrollArrowHeight);
        else if (row.maxY() > area.maxY()) scrollTo(top + row.height() - frame_.height() + kMenuScrollArrowHeight);
        return;
    }
}

// Rows in global coordinates, separators included, whether or not they are scrolled into view; a
// row above the frame has a y smaller than the frame's top.
std::vector<std::pair<MenuItemRef, Rect>> Menu::allRows() const {
    std::vector<std::pair<MenuItemRef, Rect>> out;
    double y = frame_.minY() + kMenuPadding - scroll_;
    for (const auto& i : items_) {
        if (i->isHidden()) continue;
        const double h = i->isSeparatorItem() ? kMenuSeparatorHeight : kMenuRowHeight;
        out.emplace_back(i, Rect(frame_.minX(), y, frame_.width(), h));
        y += h;
    }
    return out;
}

// A scrolled menu's rows are cut to the area between the arrows, so a point on an arrow is never
// on a row as well. Rows with nothing left to show are dropped.
std::vector<std::pair<MenuItemRef, Rect>> Menu::itemRows() const {
    auto rows = allRows();
    if (!(maxScroll() > 0)) return rows;
    const Rect area = rowArea();
    std::vector<std::pair<MenuItemRef, Rect>> out;
    for (const auto& [item, row] : rows) {
        const Rect shown = row.intersection(area);
        if (!shown.isNull() && shown.height() > 0) out.emplace_back(item, shown);
    }
    return out;
}


void Menu::open(Point screenLocation) { openAt(screenLocation, screenLocation); }

void Menu::openAt(Point topLeft, Point anchor) {
    auto* s = state();
    if (!s) return;
    // Only one top-level menu is open at a time; the earlier one closes with no item chosen.
    if (s->openMenu) appkit_detail::closeOpenMenu(*s, nullptr);
    auto self = shared_from_this();
    // The delegate goes first, because the items it adds or changes must be there for update to
    // enable and for place to measure.
    if (auto d = delegate()) d->menuNeedsUpdate(*this);
    if (auto d = delegate()) d->menuWillOpen(*this);
    update();
    highlighted_.reset();
    // A menu keeps within the visible frame of its display: moved sideways or up or down, and
    // scrolled when it is taller.
    place(topLeft, appkit_detail::menuVisibleFrameAt(*s, anchor));
    // From here on isOpen and openMenu report this menu, so code told by the notification below
    // finds it open.
    s->openMenu = self;
    s->menuFromMenuBar = false;
    s->menuWindow = appkit_detail::menuPanelFor(self, frame_);
    // Opened by a press whose button is still down: where the press was.
    s->menuPressPoint = s->lastPointer;
    s->menuPressMoved = false;
    s->menuPressOnArrow = false;
    NotificationCenter::defaultCenter().post(std::string(kMenuDidBeginTrackingNotification));
}

// True for the top-level menu and for any submenu open beneath it, whereas openMenu gives the
// top-level one only.
bool Menu::isOpen() const {
    auto* s = state();
    if (!s) return false;
    if (s->openMenu.get() == this) return true;
    return std::any_of(s->openSubmenus.begin(), s->openSubmenus.end(), [this](const auto& level) { return level.first.get() == this; });
}

std::shared_ptr<Menu> Menu::openMenu() {
    auto* s = state();
    return s ? s->openMenu : nullptr;
}

std::vector<std::shared_ptr<Menu>> Menu::openSubmenus() {
    std::vector<std::shared_ptr<Menu>> out;
    if (auto* s = state()) {
        for (const auto& [menu, window] : s->openSubmenus) out.push_back(menu);
    }
    return out;
}

std::vector<std::pair<MenuItemRef, Rect>> Menu::mainMenuTitles(const Rect& menuBar) {
    std::vector<std::pair<MenuItemRef, Rect>> out;
    auto* s = state();
    if (!s || !s->mainMenu) return out;
    const auto front = s->world->desktop().frontmost();
    // The titles belong to the program in front; while another one is frontmost, the list is
    // empty.
    if (!front || *front != s->ownPid) return out;
    double x = menuBar.minX() + kMenuBarLead;
    bool first = true;
    for (const auto& item : s->mainMenu->items()) {
        if (item->isHidden() || item->isSeparatorItem()) continue;
        // The first title shown is bold, as the platform does for the application's name. Hidden
        // items are skipped before this, so they do not use up the bold place.
        const Font font = Font::system(kMenuBarFontSize, first ? FontWeight::bold : FontWeight::regular);
        const double width = std::ceil(measureText(AttributedString::plain(item->displayedTitle(), font)).width) + 2 * kMenuBarTitlePadding;
        // Each rectangle includes the padding on both sides, so neighbours touch without a gap:
        // text 40.3 wide takes 41 + 18 = 59, and in a bar that starts at 0 the first title spans 8
        // to 67 and the next starts at 67.
        out.emplace_back(item, Rect(x, menuBar.minY(), width, menuBar.height()));
        x += width;
        first = false;
    }
    return out;
}

// Works only on the open top-level menu, though the title may be that of an item in one of its
// submenus. An unknown title, a disabled item or one that merely opens a submenu gives false and
// leaves the menu open.
bool Menu::choose(const std::string& title) {
    auto* s = state();
    if (!s || s->openMenu.get() != this) return false;
    auto item = findEnabled(*this, title);
    if (!item || !item->isEnabled() || item->submenu()) return false;
    appkit_detail::closeOpenMenu(*s, item);
    return true;
}

void Menu::cancel() {
    auto* s = state();
    // A menu that is not the open top-level one, an open submenu included, is left as it is.
    if (s && s->openMenu.get() == this) appkit_detail::closeOpenMenu(*s, nullptr);
}

void Menu::popUp(MenuItemRef positioning, Point location, const std::shared_ptr<View>& inView, std::function<void(MenuItemRef)> completion) {
    // Without a view the location is taken as global already, with y counted from the top.
    Point global = location;
    if (inView) {
        if (auto w = inView->window()) {
            const Point inWindow = inView->convertToWindow(location);
            const Rect f = w->frame();
            // Turns the window's upward y into a downward one: on a primary display 900 high, a
            // point at 50 in a window whose bottom is at 100 lands at 900 - 150 = 750.
            global = Point{f.minX() + inWindow.x, appkit_detail::primaryHeight() - (f.minY() + inWindow.y)};
        }
    }
    Point topLeft = global;
    if (positioning) {
        // Put the positioning item's row at the point.
        double y = kMenuPadding;
        // Adds up the rows above the item, leaving out hidden ones since they take no room, and
        // then raises the menu by that much.
        for (const auto& i : items_) {
            if (i == positioning) break;
            if (!i->isHidden()) y += i->isSeparatorItem() ? kMenuSeparatorHeight : kMenuRowHeight;
        }
        topLeft.y -= y;
    }
    // The display is chosen by the point asked for and not by the raised top, which may lie above
    // that display or on another one.
    openAt(topLeft, global);
    // The delegate or an observer may have closed or replaced the menu during openAt, so it is
    // checked again. The completion is stored only now because its place is shared: set earlier,
    // it would overwrite that of a menu openAt closes.
    if (auto* s = state(); s && s->openMenu.get() == this) {
        s->menuCompletion = std::move(completion);
        // The flag is read after openAt has run update, so an item just disabled is not
        // highlighted.
        if (positioning && positioning->isEnabled()) {
            highlighted_ = positioning;
            scrollToShow(positioning);
        }
    }
}

// Finds the item for a key press without running it. Letter case in the typed text does not count;
// Shift is judged by the flags alone.
MenuItemRef Menu::itemForKeyEquivalent(const std::string& characters, std::uint64_t flags) {
    if (characters.empty()) return nullptr;
    // Flags other than these four are ignored on both sides of the comparison.
    constexpr std::uint64_t kRelevant = ModifierFlag::command | ModifierFlag::control | ModifierFlag::option | ModifierFlag::shift;
    std::string typed = characters;
    for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The menu may not have been opened yet, so its items and enabled flags are brought up to date
    // before they are searched.
    if (auto d = delegate()) d->menuNeedsUpdate(*this);
    update();
    for (const auto& i : items_) {
        if (i->isHidden() || i->isSeparatorItem()) continue;
        if (i->submenu()) {
            // An item with a submenu is searched through and its own key is not looked at. When
            // nothing is found there, the search goes on with the next item.
            if (auto found = i->submenu()->itemForKeyEquivalent(characters, flags)) return found;
            continue;
        }
        std::string key = i->keyEquivalent();
        if (key.empty()) continue;
        std::uint64_t mask = i->keyEquivalentModifierMask() & kRelevant;
        // An upper-case key equivalent implies Shift.
        if (key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0]))) mask |= ModifierFlag::shift;
        for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The modifiers must match exactly: "Z" with Command needs Command and Shift and no other,
        // and "z" with Command does not answer while Shift is down.
        if (key != typed || (flags & kRelevant) != mask) continue;
        // The first match ends the search of this menu even when it is disabled, so a later item
        // here with the same key is not tried.
        return i->isEnabled() ? i : nullptr;
    }
    return nullptr;
}

bool Menu::performKeyEquivalent(const std::string& characters, std::uint64_t flags) {
    // An enabled item takes its key even when its action then fails (a refused paste beeps once).
    auto item = itemForKeyEquivalent(characters, flags);
    if (!item) return false;
    item->perform();
    return true;
}

}  // namespace platform
