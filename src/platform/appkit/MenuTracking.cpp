// What a person does in open menus: pointing at rows and opening submenus, pressing, releasing
// and dragging, scrolling a menu taller than its display, and the keys; and the main menu's titles
// in the menu bar.

#include <algorithm>
#include <utility>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/MenuLayout.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/input/Event.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace {
using appkit_detail::choosableItem;
using appkit_detail::kMenuPadding;

// A submenu overlaps its parent menu by this much, its first row level with the parent's item.
constexpr double kSubmenuOverlap = 3;
// While the pointer rests on a scroll arrow, its menu scrolls this far at every interval; a
// press on the arrow scrolls it this far at once.
constexpr double kMenuScrollStep = 22;
constexpr double kMenuScrollInterval = 0.05;
}  // namespace

// What a person does in open menus: pointing, clicking, scrolling and keys. The open menu and its
// open submenus are levels, the outermost first.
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

    /// Highlights an item and scrolls its menu to show it (the keyboard's highlight).
    static void highlightInView(State& s, const MenuRef& menu, const MenuItemRef& item) {
        highlight(s, menu, item);
        if (!item) return;
        menu->scrollToShow(item);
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
        // Its first row beside the item; beyond the display's right edge it opens on the left of
        // its menu, and it keeps within the display's visible frame as every menu does.
        const auto visible = appkit_detail::menuVisibleFrameAt(s, row.center());
        double x = row.maxX() - kSubmenuOverlap;
        if (visible && x + appkit_detail::menuWidth(*submenu) > visible->maxX())
            x = row.minX() - appkit_detail::menuWidth(*submenu) + kSubmenuOverlap;
        submenu->place(Point{x, row.minY() - kMenuPadding}, visible);
        s.openSubmenus.emplace_back(submenu, appkit_detail::menuPanelFor(submenu, submenu->frame_));
        redraw(s);
    }

    /// The deepest level whose frame holds the point, with the row or the scroll arrow under it
    /// (-1 the top one, 1 the bottom one), if any.
    struct Hit {
        std::size_t depth = 0;
        MenuRef menu;
        MenuItemRef item;
        int arrow = 0;
    };
    static std::optional<Hit> hitTest(const State& s, Point p) {
        const auto all = levels(s);
        for (std::size_t d = all.size(); d-- > 0;) {
            const MenuRef& menu = all[d];
            if (!menu->frame_.contains(p)) continue;
            Hit hit{d, menu, nullptr, 0};
            if (const auto up = menu->scrollArrow(true); up && up->contains(p)) {
                hit.arrow = -1;
            } else if (const auto down = menu->scrollArrow(false); down && down->contains(p)) {
                hit.arrow = 1;
            } else {
                for (const auto& [item, row] : menu->itemRows())
                    if (row.contains(p)) hit.item = item;
            }
            return hit;
        }
        return std::nullopt;
    }

    /// Scrolls a level by `delta` points; false when it is at that end already.
    static bool scroll(State& s, const MenuRef& menu, double delta) {
        if (!menu->scrollTo(menu->scroll_ + delta)) return false;
        redraw(s);
        return true;
    }

    /// While the pointer rests on a scroll arrow, its menu scrolls a step at every interval until
    /// that end shows (and its arrow goes) or the pointer leaves the arrow.
    static void keepScrolling(State& s) {
        if (s.menuScrollDue) return;
        s.menuScrollDue = true;
        const std::uint64_t token = s.token;
        mainQueue()->asyncAfter(kMenuScrollInterval, [token] {
            auto* st = appkit_detail::state();
            if (!st || st->token != token) return;
            st->menuScrollDue = false;
            const auto hit = hitTest(*st, st->lastPointer);
            if (hit && hit->arrow != 0 && scroll(*st, hit->menu, hit->arrow * kMenuScrollStep)) keepScrolling(*st);
        });
    }

    /// The pointer rests on a point: the row under it is highlighted, its submenu opens and any
    /// other submenu of that level closes; on a scroll arrow, the menu scrolls.
    static void point(State& s, Point p) {
        const auto hit = hitTest(s, p);
        if (!hit) return;
        if (hit->arrow != 0) {
            highlight(s, hit->menu, nullptr);
            closeSubmenusBeyond(s, hit->depth);
            keepScrolling(s);
            return;
        }
        if (!hit->item) return;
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

    /// A press inside an open menu: on a scroll arrow it scrolls; elsewhere nothing happens until
    /// the release.
    static void press(State& s, const Hit& hit) {
        s.menuPressOnArrow = hit.arrow != 0;
        if (hit.arrow == 0) return;
        scroll(s, hit.menu, hit.arrow * kMenuScrollStep);
        keepScrolling(s);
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

    /// The pointer moves while the press that opened the menu is held: it has moved once it is
    /// over another row than the one pressed (or off the rows).
    static void dragFromOpeningPress(State& s, Point p) {
        if (s.menuPressMoved) return;
        const auto rowAt = [&s](Point at) -> MenuItemRef {
            const auto hit = hitTest(s, at);
            return hit ? hit->item : nullptr;
        };
        s.menuPressMoved = rowAt(p) != rowAt(s.menuPressPoint);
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

    /// Opens the submenu of the highlighted item of the deepest level with its first item
    /// highlighted.
    static void enterSubmenu(State& s, std::size_t depth, const MenuItemRef& item) {
        openSubmenu(s, depth, item);
        if (s.openSubmenus.size() > depth) {
            const MenuRef submenu = s.openSubmenus.back().first;
            highlightInView(s, submenu, step(*submenu, 1));
        }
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
            case kUp: highlightInView(s, deepest, step(*deepest, keyCode == kDown ? 1 : -1)); return;
            case kRight:
                if (lit && lit->submenu() && choosableItem(*lit)) enterSubmenu(s, depth, lit);
                return;
            case kLeft:
                if (depth > 0) closeSubmenusBeyond(s, depth - 1);
                return;
            case kReturn:
            case kEnter:
            case kSpace:
                if (!lit || !choosableItem(*lit)) return;
                if (lit->submenu()) return enterSubmenu(s, depth, lit);
                appkit_detail::closeOpenMenu(s, lit);
                return;
            default: break;
        }
        if (auto item = s.openMenu->itemForKeyEquivalent(characters, flags)) appkit_detail::closeOpenMenu(s, item);
    }
};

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
    const auto hit = MenuTracking::hitTest(s, p);
    const bool inside = hit.has_value();
    const bool openingPressHeld = s.mouseDownWindow.lock() != nullptr;
    switch (e.type()) {
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
            if (!inside) closeOpenMenu(s, nullptr);
            else MenuTracking::press(s, *hit);
            return true;
        case EventType::leftMouseUp:
        case EventType::rightMouseUp:
            if (openingPressHeld) {
                // The release of the press that opened the menu (a pop-up under the pointer)
                // leaves it open, unless the pointer was dragged to another row: then it acts as
                // any release does, and off every menu it closes the menu.
                s.mouseDownWindow.reset();
                if (!s.menuPressMoved) return true;
                if (!inside) {
                    closeOpenMenu(s, nullptr);
                    return true;
                }
            }
            if (!std::exchange(s.menuPressOnArrow, false) && inside) MenuTracking::release(s, p);
            return true;
        case EventType::mouseMoved:
        case EventType::leftMouseDragged:
        case EventType::rightMouseDragged: {
            if (openingPressHeld) MenuTracking::dragFromOpeningPress(s, p);
            // Along the menu bar, the pointer takes the open menu from title to title.
            Rect frame;
            if (s.menuFromMenuBar && !inside) {
                if (const auto title = menuBarTitleAt(s, p, &frame); title && title->submenu() != menu) openFromMenuBar(s, title, frame);
                return true;
            }
            MenuTracking::point(s, p);
            return true;
        }
        case EventType::scrollWheel:
            // The wheel over a menu that scrolls scrolls it; a positive delta shows what is above.
            if (inside) MenuTracking::scroll(s, hit->menu, -e.doubleValueField(EventField::scrollPointDeltaAxis1));
            return true;
        default: return false;
    }
}

void menuHandlesKey(State& s, std::uint16_t keyCode, const std::string& characters, std::uint64_t modifierFlags) {
    MenuTracking::key(s, keyCode, characters, modifierFlags);
}

}  // namespace appkit_detail

}  // namespace platform