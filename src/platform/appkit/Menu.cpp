#include "platform/appkit/Menu.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Application.hpp"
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
    auto item = std::shared_ptr<MenuItem>(new MenuItem());
    item->title_ = std::move(title);
    item->action_ = std::move(action);
    item->keyEquivalent_ = std::move(keyEquivalent);
    return item;
}

std::shared_ptr<MenuItem> MenuItem::separator() {
    auto item = std::shared_ptr<MenuItem>(new MenuItem());
    item->separator_ = true;
    item->enabled_ = false;
    return item;
}

std::string MenuItem::displayedTitle() const { return attributedTitle_ ? attributedTitle_->string() : title_; }

void MenuItem::setSubmenu(std::shared_ptr<Menu> menu) { submenu_ = std::move(menu); }

bool MenuItem::perform() {
    if (!enabled_ || separator_) return false;
    auto keep = shared_from_this();
    if (action_) {
        auto action = action_;
        action(*this);
        return true;
    }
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
    item->menu_ = weak_from_this();
    items_.push_back(std::move(item));
}

void Menu::insertItem(MenuItemRef item, std::size_t index) {
    if (!item) return;
    item->menu_ = weak_from_this();
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(item));
}

void Menu::removeItem(const MenuItemRef& item) { std::erase(items_, item); }
void Menu::removeAllItems() { items_.clear(); }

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
    if (!autoenablesItems) return;
    for (const auto& i : items_) {
        // A submenu's item is enabled; otherwise the target decides, an editing action needs a
        // responder that takes it, and an item without any action is disabled.
        bool enabled = !i->isSeparatorItem();
        if (!i->isSeparatorItem() && !i->submenu()) {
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
constexpr double kRowHeight = 22;
constexpr double kSeparatorHeight = 11;
constexpr double kMenuPadding = 5;
// A submenu overlaps its parent menu by this much, its first row level with the parent's item.
constexpr double kSubmenuOverlap = 3;
// The menu bar's titles: the space before the first and on either side of each.
constexpr double kMenuBarLead = 8;
constexpr double kMenuBarTitlePadding = 9;
constexpr double kMenuBarFontSize = 13;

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

double menuHeight(const Menu& menu) {
    double h = 2 * kMenuPadding;
    for (const auto& i : menu.items()) {
        if (i->isHidden()) continue;
        h += i->isSeparatorItem() ? kSeparatorHeight : kRowHeight;
    }
    return h;
}

/// The same text in one colour (a highlighted row's).
AttributedString inkedTitle(const AttributedString& text, Color ink) {
    AttributedString out;
    for (const auto& run : text.runs()) out.append(run.text, TextAttributes{run.attributes.font, ink});
    return out;
}

// Draws an open menu's items; the highlighted one on the accent colour.
class MenuContentView : public View {
public:
    explicit MenuContentView(std::weak_ptr<Menu> menu) : menu_(std::move(menu)) {}
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& g, const Rect&) override {
        auto menu = menu_.lock();
        if (!menu) return;
        const bool dark = g.look().appearance == Appearance::dark;
        const Rect b = bounds();
        g.save();
        g.setShadow(Shadow{{0, 4}, 12, Color::black(0.3)});
        g.fill(Path::roundedRect(b.insetBy(1, 1), 6), dark ? Color::white(0.17, 0.98) : Color::white(0.97, 0.98));
        g.restore();
        g.stroke(Path::roundedRect(b.insetBy(1.5, 1.5), 6), g.color(SystemColor::separator), StrokeStyle::ofWidth(1));
        double y = kMenuPadding;
        const Color label = g.color(SystemColor::label);
        const Color dim = g.color(SystemColor::tertiaryLabel);
        const auto highlighted = menu->highlightedItem();
        for (const auto& i : menu->items()) {
            if (i->isHidden()) continue;
            if (i->isSeparatorItem()) {
                g.fillRect(Rect(10, y + kSeparatorHeight / 2, b.width() - 20, 1), g.color(SystemColor::separator));
                y += kSeparatorHeight;
                continue;
            }
            const Rect row(0, y, b.width(), kRowHeight);
            const bool lit = i == highlighted && i->isEnabled();
            if (lit) g.fill(Path::roundedRect(Rect(5, row.minY(), b.width() - 10, kRowHeight), 4), g.color(SystemColor::accent));
            const Color ink = lit ? Color::white(1) : i->isEnabled() ? label : dim;
            if (i->state() == MenuItem::State::on) {
                g.drawText(AttributedString::plain("\xE2\x9C\x93", Font::system(13), ink), Rect(8, row.minY() + 3, 14, 16));
            }
            AttributedString title = i->attributedTitle() ? *i->attributedTitle() : AttributedString::plain(i->title(), Font::system(13), ink);
            if (lit) title = inkedTitle(title, ink);
            const Size ts = measureText(title);
            g.drawText(title, Rect(24, row.midY() - ts.height / 2, std::max(0.0, b.width() - 40), std::ceil(ts.height)));
            const std::string k = keyText(*i);
            if (!k.empty()) {
                AttributedString keys = AttributedString::plain(k, Font::system(13), lit ? ink : g.color(SystemColor::secondaryLabel));
                const Size ks = measureText(keys);
                g.drawText(keys, Rect(b.width() - 12 - std::ceil(ks.width), row.midY() - ks.height / 2, std::ceil(ks.width), std::ceil(ks.height)));
            }
            if (i->submenu()) {
                if (auto chevron = Image::symbol("chevron.right")) {
                    g.drawImage(*chevron, Rect(b.width() - 18, row.midY() - 5, 10, 10), ImageDrawing{1, ink, Interpolation::high});
                }
            }
            y += kRowHeight;
        }
    }

private:
    std::weak_ptr<Menu> menu_;
};

MenuItemRef findEnabled(Menu& menu, const std::string& title) {
    for (const auto& i : menu.items()) {
        if (i->isHidden() || i->isSeparatorItem()) continue;
        if (i->displayedTitle() == title) return i;
    }
    for (const auto& i : menu.items()) {
        if (i->isHidden() || !i->submenu()) continue;
        // A submenu opens (and validates) when the pointer rests on its item.
        if (auto d = i->submenu()->delegate()) d->menuNeedsUpdate(*i->submenu());
        i->submenu()->update();
        if (auto found = findEnabled(*i->submenu(), title)) return found;
    }
    return nullptr;
}

/// An item a person can highlight and choose: shown, not a separator, enabled.
bool choosableItem(const MenuItem& i) { return !i.isHidden() && !i.isSeparatorItem() && i.isEnabled(); }

/// The display whose frame holds the point, else the first.
std::optional<Rect> menuScreenAt(appkit_detail::State& s, Point p) {
    std::optional<Rect> first;
    for (const auto& display : s.world->desktop().displays()) {
        if (display.frame.contains(p)) return display.frame;
        if (!first) first = display.frame;
    }
    return first;
}

std::shared_ptr<Window> menuPanelFor(const MenuRef& menu, const Rect& frame) {
    auto window = std::make_shared<Panel>(frame.flipped(appkit_detail::primaryHeight()), StyleMask::borderless);
    window->setLevel(WindowLevel::popUpMenu);
    window->setOpaque(false);
    window->setBackgroundColor(Color::clear());
    window->setContentView(std::make_shared<MenuContentView>(menu));
    window->orderFront();
    return window;
}
}  // namespace

// What a person does in open menus: pointing, clicking and keys. The open menu and its open
// submenus are levels, the outermost first.
struct MenuTracking {
    using State = appkit_detail::State;

    static std::vector<MenuRef> levels(const State& s) {
        std::vector<MenuRef> out;
        if (!s.openMenu) return out;
        out.push_back(s.openMenu);
        for (const auto& [menu, window] : s.openSubmenus) out.push_back(menu);
        return out;
    }

    static void redraw(const State& s) {
        if (s.menuWindow && s.menuWindow->contentView()) s.menuWindow->contentView()->setNeedsDisplay();
        for (const auto& [menu, window] : s.openSubmenus) {
            if (window && window->contentView()) window->contentView()->setNeedsDisplay();
        }
        appkit_detail::touch();
    }

    static void highlight(State& s, const MenuRef& menu, const MenuItemRef& item) {
        if (menu->highlighted_.lock() == item) return;
        menu->highlighted_ = item;
        redraw(s);
    }

    /// Closes the submenus deeper than `depth` open levels (0 closes all of them).
    static void closeSubmenusBeyond(State& s, std::size_t depth) {
        while (s.openSubmenus.size() > depth) {
            auto [menu, window] = std::move(s.openSubmenus.back());
            s.openSubmenus.pop_back();
            if (window) window->orderOut();
            menu->highlighted_.reset();
            if (auto d = menu->delegate()) d->menuDidClose(*menu);
        }
        redraw(s);
    }

    /// Opens the submenu of the item at level `depth` (0 the open menu) beside its row, closing
    /// any deeper one first; nothing when it is open already or has nothing to show.
    static void openSubmenu(State& s, std::size_t depth, const MenuItemRef& item) {
        const auto all = levels(s);
        if (depth >= all.size() || !item || !choosableItem(*item) || !item->submenu()) return;
        const MenuRef submenu = item->submenu();
        if (depth + 1 < all.size() && all[depth + 1] == submenu) return;
        closeSubmenusBeyond(s, depth);
        Rect row;
        for (const auto& [i, r] : all[depth]->itemRows())
            if (i == item) row = r;
        if (auto d = submenu->delegate()) d->menuNeedsUpdate(*submenu);
        if (auto d = submenu->delegate()) d->menuWillOpen(*submenu);
        submenu->update();
        submenu->highlighted_.reset();
        if (submenu->items().empty()) return;
        const double width = menuWidth(*submenu);
        const double height = menuHeight(*submenu);
        double x = row.maxX() - kSubmenuOverlap;
        double y = row.minY() - kMenuPadding;
        if (const auto screen = menuScreenAt(s, row.center())) {
            // Beyond the display's right edge it opens on the left of its menu; it keeps above the
            // display's bottom edge.
            if (x + width > screen->maxX()) x = row.minX() - width + kSubmenuOverlap;
            y = std::max(screen->minY(), std::min(y, screen->maxY() - height));
        }
        submenu->frame_ = Rect(x, y, width, height);
        s.openSubmenus.emplace_back(submenu, menuPanelFor(submenu, submenu->frame_));
        redraw(s);
    }

    /// The deepest level whose frame holds the point, with the row under it (if any).
    struct Hit {
        std::size_t depth = 0;
        MenuRef menu;
        MenuItemRef item;
    };
    static std::optional<Hit> hitTest(const State& s, Point p) {
        const auto all = levels(s);
        for (std::size_t d = all.size(); d-- > 0;) {
            if (!all[d]->frame_.contains(p)) continue;
            Hit hit{d, all[d], nullptr};
            for (const auto& [item, row] : all[d]->itemRows())
                if (row.contains(p)) hit.item = item;
            return hit;
        }
        return std::nullopt;
    }

    /// The pointer rests on a point: the row under it is highlighted, its submenu opens and any
    /// other submenu of that level closes.
    static void point(State& s, Point p) {
        const auto hit = hitTest(s, p);
        if (!hit || !hit->item) return;
        if (!choosableItem(*hit->item)) {
            highlight(s, hit->menu, nullptr);
            closeSubmenusBeyond(s, hit->depth);
            return;
        }
        highlight(s, hit->menu, hit->item);
        if (hit->item->submenu()) {
            openSubmenu(s, hit->depth, hit->item);
        } else {
            closeSubmenusBeyond(s, hit->depth);
        }
    }

    /// The button goes up at a point: an item with a submenu opens it, another enabled item is
    /// chosen; elsewhere in a menu nothing happens.
    static void release(State& s, Point p) {
        const auto hit = hitTest(s, p);
        if (!hit || !hit->item || !choosableItem(*hit->item)) return;
        if (hit->item->submenu()) {
            highlight(s, hit->menu, hit->item);
            openSubmenu(s, hit->depth, hit->item);
            return;
        }
        appkit_detail::closeOpenMenu(s, hit->item);
    }

    /// The next choosable item of a menu from the highlighted one (the first or the last one
    /// without a highlight); the highlighted one at either end.
    static MenuItemRef step(const Menu& menu, int direction) {
        std::vector<MenuItemRef> items;
        for (const auto& i : menu.items())
            if (choosableItem(*i)) items.push_back(i);
        if (items.empty()) return nullptr;
        const auto current = std::find(items.begin(), items.end(), menu.highlighted_.lock());
        if (current == items.end()) return direction > 0 ? items.front() : items.back();
        const auto index = (current - items.begin()) + direction;
        if (index < 0 || index >= static_cast<std::ptrdiff_t>(items.size())) return *current;
        return items[static_cast<std::size_t>(index)];
    }

    static void key(State& s, std::uint16_t keyCode, const std::string& characters, std::uint64_t flags) {
        constexpr std::uint16_t kReturn = 36, kEnter = 76, kSpace = 49, kEscape = 53, kLeft = 123, kRight = 124, kDown = 125,
                                kUp = 126;
        const auto all = levels(s);
        if (all.empty()) return;
        const std::size_t depth = all.size() - 1;
        const MenuRef& deepest = all[depth];
        const auto lit = deepest->highlighted_.lock();
        switch (keyCode) {
            case kEscape: appkit_detail::closeOpenMenu(s, nullptr); return;
            case kDown:
            case kUp: highlight(s, deepest, step(*deepest, keyCode == kDown ? 1 : -1)); return;
            case kRight:
                if (lit && lit->submenu() && choosableItem(*lit)) {
                    openSubmenu(s, depth, lit);
                    if (s.openSubmenus.size() > depth) {
                        const MenuRef submenu = s.openSubmenus.back().first;
                        highlight(s, submenu, step(*submenu, 1));
                    }
                }
                return;
            case kLeft:
                if (depth > 0) closeSubmenusBeyond(s, depth - 1);
                return;
            case kReturn:
            case kEnter:
            case kSpace:
                if (!lit || !choosableItem(*lit)) return;
                if (lit->submenu()) {
                    openSubmenu(s, depth, lit);
                    if (s.openSubmenus.size() > depth) {
                        const MenuRef submenu = s.openSubmenus.back().first;
                        highlight(s, submenu, step(*submenu, 1));
                    }
                    return;
                }
                appkit_detail::closeOpenMenu(s, lit);
                return;
            default: break;
        }
        if (auto item = s.openMenu->itemForKeyEquivalent(characters, flags)) appkit_detail::closeOpenMenu(s, item);
    }
};

void Menu::open(Point screenLocation) {
    auto* s = state();
    if (!s) return;
    if (s->openMenu) appkit_detail::closeOpenMenu(*s, nullptr);
    auto self = shared_from_this();
    if (auto d = delegate()) d->menuNeedsUpdate(*this);
    if (auto d = delegate()) d->menuWillOpen(*this);
    update();
    highlighted_.reset();
    frame_ = Rect(screenLocation.x, screenLocation.y, menuWidth(*this), menuHeight(*this));
    // A menu opened near a display's right edge (a status item's) moves left to stay on it.
    for (const auto& display : s->world->desktop().displays()) {
        const Rect screen = display.frame;
        if (!screen.contains(screenLocation)) continue;
        const double x = std::max(screen.minX(), std::min(frame_.minX(), screen.maxX() - frame_.width()));
        frame_ = Rect(x, frame_.minY(), frame_.width(), frame_.height());
        break;
    }
    s->openMenu = self;
    s->menuFromMenuBar = false;
    s->menuWindow = menuPanelFor(self, frame_);
    NotificationCenter::defaultCenter().post(std::string(kMenuDidBeginTrackingNotification));
}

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
    if (!front || *front != s->ownPid) return out;
    double x = menuBar.minX() + kMenuBarLead;
    bool first = true;
    for (const auto& item : s->mainMenu->items()) {
        if (item->isHidden() || item->isSeparatorItem()) continue;
        const Font font = Font::system(kMenuBarFontSize, first ? FontWeight::bold : FontWeight::regular);
        const double width = std::ceil(measureText(AttributedString::plain(item->displayedTitle(), font)).width) + 2 * kMenuBarTitlePadding;
        out.emplace_back(item, Rect(x, menuBar.minY(), width, menuBar.height()));
        x += width;
        first = false;
    }
    return out;
}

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
    if (s && s->openMenu.get() == this) appkit_detail::closeOpenMenu(*s, nullptr);
}

void Menu::popUp(MenuItemRef positioning, Point location, const std::shared_ptr<View>& inView, std::function<void(MenuItemRef)> completion) {
    Point global = location;
    if (inView) {
        if (auto w = inView->window()) {
            const Point inWindow = inView->convertToWindow(location);
            const Rect f = w->frame();
            global = Point{f.minX() + inWindow.x, appkit_detail::primaryHeight() - (f.minY() + inWindow.y)};
        }
    }
    if (positioning) {
        // Put the positioning item's row at the point.
        double y = kMenuPadding;
        for (const auto& i : items_) {
            if (i == positioning) break;
            if (!i->isHidden()) y += i->isSeparatorItem() ? kSeparatorHeight : kRowHeight;
        }
        global.y -= y;
    }
    open(global);
    if (auto* s = state(); s && s->openMenu.get() == this) {
        s->menuCompletion = std::move(completion);
        if (positioning && positioning->isEnabled()) highlighted_ = positioning;
    }
}


std::vector<std::pair<MenuItemRef, Rect>> Menu::itemRows() const {
    std::vector<std::pair<MenuItemRef, Rect>> out;
    double y = frame_.minY() + kMenuPadding;
    for (const auto& i : items_) {
        if (i->isHidden()) continue;
        const double h = i->isSeparatorItem() ? kSeparatorHeight : kRowHeight;
        out.emplace_back(i, Rect(frame_.minX(), y, frame_.width(), h));
        y += h;
    }
    return out;
}

MenuItemRef Menu::itemForKeyEquivalent(const std::string& characters, std::uint64_t flags) {
    if (characters.empty()) return nullptr;
    constexpr std::uint64_t kRelevant = ModifierFlag::command | ModifierFlag::control | ModifierFlag::option | ModifierFlag::shift;
    std::string typed = characters;
    for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto d = delegate()) d->menuNeedsUpdate(*this);
    update();
    for (const auto& i : items_) {
        if (i->isHidden() || i->isSeparatorItem()) continue;
        if (i->submenu()) {
            if (auto found = i->submenu()->itemForKeyEquivalent(characters, flags)) return found;
            continue;
        }
        std::string key = i->keyEquivalent();
        if (key.empty()) continue;
        std::uint64_t mask = i->keyEquivalentModifierMask() & kRelevant;
        // An upper-case key equivalent implies Shift.
        if (key.size() == 1 && std::isupper(static_cast<unsigned char>(key[0]))) mask |= ModifierFlag::shift;
        for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key != typed || (flags & kRelevant) != mask) continue;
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

namespace appkit_detail {

void closeOpenMenu(State& s, MenuItemRef chosen) {
    auto menu = s.openMenu;
    if (!menu) return;
    MenuTracking::closeSubmenusBeyond(s, 0);
    s.openMenu.reset();
    s.menuFromMenuBar = false;
    MenuTracking::highlight(s, menu, nullptr);
    if (s.menuWindow) {
        s.menuWindow->orderOut();
        s.menuWindow.reset();
    }
    auto completion = std::move(s.menuCompletion);
    s.menuCompletion = nullptr;
    if (auto d = menu->delegate()) d->menuDidClose(*menu);
    NotificationCenter::defaultCenter().post(std::string(kMenuDidEndTrackingNotification));
    // The chosen item's action runs after the menu has closed.
    if (chosen) chosen->perform();
    if (completion) completion(chosen);
    touch();
}

namespace {
/// The title of the main menu in a display's menu bar under the point, if any.
MenuItemRef menuBarTitleAt(State& s, Point at, Rect* frame) {
    for (const auto& display : s.world->desktop().displays()) {
        const Rect bar(display.frame.minX(), display.frame.minY(), display.frame.width(), display.menuBarHeight);
        if (!bar.contains(at)) continue;
        for (const auto& [item, title] : Menu::mainMenuTitles(bar)) {
            if (!title.contains(at)) continue;
            *frame = title;
            return item;
        }
    }
    return nullptr;
}

void openFromMenuBar(State& s, const MenuItemRef& title, const Rect& frame) {
    const auto submenu = title->submenu();
    if (!submenu) return;
    submenu->open(Point{frame.minX(), frame.maxY()});
    if (s.openMenu == submenu) s.menuFromMenuBar = true;
}
}  // namespace

bool menuBarHandlesPress(State& s, Point at) {
    Rect frame;
    const auto title = menuBarTitleAt(s, at, &frame);
    if (!title) return false;
    openFromMenuBar(s, title, frame);
    return true;
}

bool menuHandlesPointer(State& s, const Event& e) {
    auto menu = s.openMenu;
    if (!menu) return false;
    const Point p = e.location();
    const bool inside = MenuTracking::hitTest(s, p).has_value();
    switch (e.type()) {
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
            if (!inside) closeOpenMenu(s, nullptr);
            return true;
        case EventType::leftMouseUp:
        case EventType::rightMouseUp:
            // The release of the press that opened the menu (a pop-up under the pointer) leaves
            // it open.
            if (s.mouseDownWindow.lock()) {
                s.mouseDownWindow.reset();
                return true;
            }
            if (inside) MenuTracking::release(s, p);
            return true;
        case EventType::mouseMoved:
        case EventType::leftMouseDragged: {
            // Along the menu bar, the pointer takes the open menu from title to title.
            Rect frame;
            if (s.menuFromMenuBar && !inside) {
                if (const auto title = menuBarTitleAt(s, p, &frame); title && title->submenu() != menu) openFromMenuBar(s, title, frame);
                return true;
            }
            MenuTracking::point(s, p);
            return true;
        }
        case EventType::scrollWheel: return true;
        default: return false;
    }
}

void menuHandlesKey(State& s, std::uint16_t keyCode, const std::string& characters, std::uint64_t modifierFlags) {
    MenuTracking::key(s, keyCode, characters, modifierFlags);
}

}  // namespace appkit_detail

}  // namespace platform
