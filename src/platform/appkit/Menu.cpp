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
                enabled = false;
                if (auto w = Application::shared().keyWindow()) {
                    for (auto v = w->firstResponder(); v; v = v->superview()) {
                        if (v->respondsToAction(i->responderAction_)) {
                            enabled = true;
                            break;
                        }
                    }
                }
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

// Draws an open menu's items.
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
        for (const auto& i : menu->items()) {
            if (i->isHidden()) continue;
            if (i->isSeparatorItem()) {
                g.fillRect(Rect(10, y + kSeparatorHeight / 2, b.width() - 20, 1), g.color(SystemColor::separator));
                y += kSeparatorHeight;
                continue;
            }
            const Rect row(0, y, b.width(), kRowHeight);
            const bool lit = i == menu->highlightedItem() && i->isEnabled();
            if (lit) g.fill(Path::roundedRect(Rect(5, row.minY(), b.width() - 10, row.height()), 4), g.color(SystemColor::accent));
            const Color ink = lit ? Color::white(1) : i->isEnabled() ? label : dim;
            if (i->state() == MenuItem::State::on) {
                g.drawText(AttributedString::plain("\xE2\x9C\x93", Font::system(13), ink), Rect(8, row.minY() + 3, 14, 16));
            }
            AttributedString title = i->attributedTitle() ? *i->attributedTitle() : AttributedString::plain(i->title(), Font::system(13), ink);
            const Size ts = measureText(title);
            g.drawText(title, Rect(24, row.midY() - ts.height / 2, std::max(0.0, b.width() - 40), std::ceil(ts.height)));
            const std::string k = keyText(*i);
            if (!k.empty()) {
                AttributedString keys = AttributedString::plain(k, Font::system(13), g.color(SystemColor::secondaryLabel));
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
}  // namespace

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
    auto window = std::make_shared<Panel>(frame_.flipped(appkit_detail::primaryHeight()), StyleMask::borderless);
    window->setLevel(WindowLevel::popUpMenu);
    window->setOpaque(false);
    window->setBackgroundColor(Color::clear());
    window->setContentView(std::make_shared<MenuContentView>(self));
    window->orderFront();
    s->menuWindow = window;
    NotificationCenter::defaultCenter().post(std::string(kMenuDidBeginTrackingNotification));
}

bool Menu::isOpen() const {
    auto* s = state();
    return s && s->openMenu.get() == this;
}

std::shared_ptr<Menu> Menu::openMenu() {
    auto* s = state();
    return s ? s->openMenu : nullptr;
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

void Menu::moveHighlight(int direction) {
    std::vector<MenuItemRef> choosable;
    for (const auto& i : items_) {
        if (!i->isHidden() && !i->isSeparatorItem() && i->isEnabled()) choosable.push_back(i);
    }
    if (choosable.empty() || direction == 0) return;
    const auto current = std::find(choosable.begin(), choosable.end(), highlighted_.lock());
    std::ptrdiff_t at = current == choosable.end() ? (direction > 0 ? -1 : static_cast<std::ptrdiff_t>(choosable.size()))
                                                   : current - choosable.begin();
    at = std::clamp<std::ptrdiff_t>(at + (direction > 0 ? 1 : -1), 0, static_cast<std::ptrdiff_t>(choosable.size()) - 1);
    highlighted_ = choosable[static_cast<std::size_t>(at)];
    appkit_detail::touch();
    if (auto* s = state(); s && s->menuWindow && s->menuWindow->contentView()) s->menuWindow->contentView()->setNeedsDisplay();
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
    s.openMenu.reset();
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

bool menuHandlesKey(State& s, std::uint16_t keyCode) {
    constexpr std::uint16_t kReturn = 36, kEnter = 76, kSpace = 49, kDown = 125, kUp = 126;
    auto menu = s.openMenu;
    if (!menu) return false;
    switch (keyCode) {
        case kDown:
        case kUp: menu->moveHighlight(keyCode == kDown ? 1 : -1); return true;
        case kReturn:
        case kEnter:
        case kSpace: {
            auto item = menu->highlightedItem();
            if (item && item->isEnabled() && !item->submenu()) closeOpenMenu(s, item);
            return true;
        }
        default: return false;
    }
}

bool menuHandlesPointer(State& s, const Event& e) {
    auto menu = s.openMenu;
    if (!menu) return false;
    const Point p = e.location();
    const bool inside = menu->frameOnScreen().contains(p);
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
            if (!inside) return true;
            for (const auto& [item, row] : menu->itemRows()) {
                if (!row.contains(p)) continue;
                if (item->isEnabled() && !item->isSeparatorItem() && !item->submenu()) closeOpenMenu(s, item);
                break;
            }
            return true;
        case EventType::mouseMoved:
        case EventType::leftMouseDragged:
        case EventType::scrollWheel: return true;
        default: return false;
    }
}

}  // namespace appkit_detail

}  // namespace platform
