/*
 * Shows dock entries as a row of icon buttons that can be scrolled, paged, dragged, clicked and
 * walked through by keyboard. `update` matches new entries with existing buttons and marks the
 * current ones, and `layout` then places them. Row and buttons pass their mouse events to one
 * shared gesture, whose end decides between a click and a reorder. Scrolling goes through
 * `scrollRow`, apart from the keyboard's scroll to a button. `items_` and `buttons_` run in
 * parallel, index for index, and must be replaced together. Choices and changes of interaction
 * leave through callbacks, which may be unset.
 */
#include "dock/DockSliderView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/ApplicationIcon.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/graphics/Path.hpp"

namespace sliverine {

namespace {

using platform::Point;
using platform::Rect;
using platform::UIEvent;

constexpr std::uint16_t kReturn = 36;
constexpr std::uint16_t kKeypadEnter = 76;
constexpr std::uint16_t kSpace = 49;
constexpr std::uint16_t kEscape = 53;
constexpr std::uint16_t kLeftArrow = 123;
constexpr std::uint16_t kRightArrow = 124;
constexpr double kHighlightRadius = 8;
constexpr double kHighlightAlpha = 0.25;
constexpr double kFavoriteDot = 4;
constexpr double kLeastHeight = 14;

/// Running application's icon, else the installed bundle's, else the symbol "app".
platform::Image iconFor(const DockItem& item) {
    // Each source may yield nothing, even for a process that is running, so the search goes on to
    // the next one; the last line returns an image in any case.
    if (item.pid) {
        if (auto icon = platform::applicationIcon(*item.pid)) return *icon;
    }
    if (item.bundleID) {
        if (const auto url = platform::Workspace::urlForApplication(*item.bundleID)) return platform::Workspace::iconForFile(*url);
    }
    if (auto symbol = platform::Image::symbol("app")) return *symbol;
    return platform::Image::appIcon(item.title, item.bundleID.value_or(""));
}

/// An icon drawn once into pixels at twice its size.
platform::Image rasterized(const platform::Image& icon) {
    platform::BitmapContext g(icon.size(), 2);
    g.drawImage(icon, Rect(Point{0, 0}, icon.size()));
    return g.snapshot();
}

std::shared_ptr<platform::Button> pagingButton(const std::string& symbol, const std::string& text) {
    auto button = std::make_shared<platform::Button>();
    button->imagePosition = platform::Button::ImagePosition::imageOnly;
    button->isBordered = false;
    if (auto image = platform::Image::symbol(symbol)) button->setImage(image->withAccessibilityDescription(text));
    button->setToolTip(text);
    button->setAccessibilityLabel(text);
    // Hidden until `layout` finds that the row does not fit.
    button->setHidden(true);
    return button;
}

/// Whether the entry is the current one: one of its windows is focused, or, without windows,
/// it is the frontmost application.
bool isCurrent(const DockItem& item, std::optional<std::uint32_t> focused, std::optional<std::int32_t> frontPID) {
    if (!item.windows.empty()) {
        // An entry with windows ignores the frontmost process: with no focused window it is not
        // current, even if its application is in front.
        return focused && std::any_of(item.windows.begin(), item.windows.end(),
                                      [&](const DockWindow& w) { return w.label.id == *focused; });
    }
    return item.pid && frontPID && *item.pid == *frontPID;
}

}  // namespace

// ---- nested views ---------------------------------------------------------------------------------

Rect DockSliderView::HorizontalClipView::constrainBoundsRect(const Rect& proposed) const {
    Rect r = platform::ClipView::constrainBoundsRect(proposed);
    // Applied after the base class's own limits, so a proposed vertical offset is dropped and the
    // row moves sideways only.
    r.origin.y = 0;
    return r;
}

void DockSliderView::Scroller::scrollWheel(const UIEvent& event) {
    // The base class is not called, so the scroll view does not move by itself; `browse` decides
    // whether the row or the linked strip scrolls.
    if (onScroll) onScroll(event);
}

void DockSliderView::Row::mouseDown(const UIEvent& event) {
    // A press beside the icons carries no entry, so it can drag the row but never activates or
    // reorders anything.
    if (auto s = slider.lock()) s->beginGesture(std::nullopt, event);
}
void DockSliderView::Row::mouseDragged(const UIEvent& event) {
    if (auto s = slider.lock()) s->dragGesture(event);
}
void DockSliderView::Row::mouseUp(const UIEvent& event) {
    if (auto s = slider.lock()) s->endGesture(event);
}

void DockSliderView::IconButton::mouseDown(const UIEvent& event) {
    if (auto s = slider.lock()) s->beginGesture(itemID, event);
}
void DockSliderView::IconButton::mouseDragged(const UIEvent& event) {
    if (auto s = slider.lock()) s->dragGesture(event);
}
void DockSliderView::IconButton::mouseUp(const UIEvent& event) {
    if (auto s = slider.lock()) s->endGesture(event);
}
void DockSliderView::IconButton::keyDown(const UIEvent& event) {
    // The slider sees the key first. What it declines, including each key outside keyboard
    // navigation, gets the button's normal handling.
    if (auto s = slider.lock(); s && s->handleKey(event)) return;
    platform::Button::keyDown(event);
}

void DockSliderView::IconButton::draw(platform::GraphicsContext& g, const Rect& dirty) {
    const Rect b = bounds();
    if (marked) {
        const platform::Color color = tint.value_or(g.color(platform::SystemColor::accent));
        g.fill(platform::Path::roundedRect(b.insetBy(1, 1), kHighlightRadius), color.withAlpha(kHighlightAlpha));
    }
    // Icons drawn in advance are painted directly. Template images have no raster and go through
    // the button's own drawing.
    if (raster) {
        const double side = DockSliderView::kIconSize;
        g.drawImage(*raster, Rect(b.midX() - side / 2, b.midY() - side / 2, side, side));
    } else {
        drawButton(g, dirty);
    }
    if (favorite) {
        g.fill(platform::Path::oval(Rect(b.midX() - kFavoriteDot / 2, 1, kFavoriteDot, kFavoriteDot)),
               g.color(platform::SystemColor::secondaryLabel));
    }
}

// ---- the strip ------------------------------------------------------------------------------------

std::shared_ptr<DockSliderView> DockSliderView::create(Rect frame) {
    // Wiring is a separate step because `shared_from_this` does not work until a shared pointer
    // owns the view, which is not yet so in the constructor.
    auto view = std::make_shared<DockSliderView>(Key{}, frame);
    view->wire();
    return view;
}

DockSliderView::DockSliderView(Key, Rect frame) : platform::View(frame) {
    scroller_ = std::make_shared<Scroller>();
    scroller_->setContentView(std::make_shared<HorizontalClipView>());
    scroller_->drawsBackground = false;
    scroller_->hasHorizontalScroller = true;
    scroller_->autohidesScrollers = true;
    scroller_->scrollerStyle = platform::ScrollerStyle::overlay;
    scroller_->horizontalElasticity = platform::ScrollElasticity::none;
    scroller_->verticalElasticity = platform::ScrollElasticity::none;
    row_ = std::make_shared<Row>();
    scroller_->setDocumentView(row_);
    addSubview(scroller_);
    previous_ = pagingButton("chevron.left", platform::localized("Previous Dock icons"));
    next_ = pagingButton("chevron.right", platform::localized("Next Dock icons"));
    addSubview(previous_);
    addSubview(next_);
}

void DockSliderView::wire() {
    // The closures live in subviews that this view owns. A strong pointer in them would form a
    // cycle and keep the view alive for good.
    std::weak_ptr<DockSliderView> weak = std::static_pointer_cast<DockSliderView>(shared_from_this());
    row_->slider = weak;
    scroller_->onScroll = [weak](const UIEvent& event) {
        if (auto self = weak.lock()) self->browse(event);
    };
    previous_->setAction([weak](platform::Button&) {
        if (auto self = weak.lock()) self->pageBack();
    });
    next_->setAction([weak](platform::Button&) {
        if (auto self = weak.lock()) self->pageForward();
    });
}

bool DockSliderView::hasFavoritesGap(const std::vector<DockItem>& items) {
    // Looking at both ends is enough because favourites come first. A row of favourites alone, or
    // one without favourites, has no gap.
    return !items.empty() && items.front().isFavorite() && !items.back().isFavorite();
}

double DockSliderView::rowWidth(const std::vector<DockItem>& items) {
    return static_cast<double>(items.size()) * kSlot + (hasFavoritesGap(items) ? kFavoritesGap : 0);
}

double DockSliderView::rowOffset() const { return scroller_->contentView()->bounds().origin.x; }

double DockSliderView::visibleWidth() const { return scroller_->contentView()->bounds().width(); }

// Zero when the row fits, so that scrolling then has nowhere to go.
double DockSliderView::maxOffset() const { return std::max(0.0, row_->frame().width() - visibleWidth()); }

std::optional<std::size_t> DockSliderView::indexOf(const DockItem::ID& id) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].id == id) return i;
    }
    return std::nullopt;
}

Point DockSliderView::inRow(const UIEvent& event) const { return row_->convertFromWindow(event.locationInWindow); }

void DockSliderView::interactionChanged() {
    if (onInteractionChange) onInteractionChange();
}

std::shared_ptr<DockSliderView::IconButton> DockSliderView::makeButton(
    const DockItem& item, const std::unordered_map<DockItem::ID, std::shared_ptr<IconButton>, DockItemIDHash>& oldButtons,
    const std::unordered_map<DockItem::ID, const DockItem*, DockItemIDHash>& oldItems) {
    std::shared_ptr<IconButton> button;
    bool loadIcon = true;
    if (const auto it = oldButtons.find(item.id); it != oldButtons.end()) {
        button = it->second;
        const auto old = oldItems.find(item.id);
        // A kept button loads its icon again only if the entry's process or bundle changed; a new
        // title alone does not. `oldItems` points into `items_`, so that must not be replaced
        // until the buttons are made.
        loadIcon = old == oldItems.end() || old->second->pid != item.pid || old->second->bundleID != item.bundleID;
    } else {
        button = std::make_shared<IconButton>();
        button->slider = std::static_pointer_cast<DockSliderView>(shared_from_this());
        button->itemID = item.id;
        button->setTitle("");
        button->imagePosition = platform::Button::ImagePosition::imageOnly;
        button->imageScaling = platform::Button::ImageScaling::none;
        button->isBordered = false;
        row_->addSubview(button);
    }
    if (loadIcon) {
        // The icon is stored by process and bundle, so entries that agree in both share one image.
        // A template image gets no raster: fixed pixels could no longer take their colour at
        // drawing time.
        auto [it, made] = icons_.try_emplace({item.pid, item.bundleID}, LoadedIcon{iconFor(item).withSize({kIconSize, kIconSize}), {}});
        if (made && !it->second.image.isTemplate()) it->second.raster = rasterized(it->second.image);
        button->setImage(it->second.image);
        button->raster = it->second.raster;
    }
    button->setToolTip(item.title);
    button->setAccessibilityLabel(item.title);
    button->favorite = item.isFavorite();
    return button;
}

void DockSliderView::update(std::vector<DockItem> items, std::optional<std::uint32_t> focused,
                            std::optional<std::int32_t> frontPID, const platform::Color& tint,
                            std::optional<double> linkedPosition) {
    const bool navigating = keyboardIndex_.has_value();
    const std::optional<std::size_t> oldIndex = keyboardIndex_;
    // Equal entries skip the rebuilding of buttons, so a change of focus or tint alone costs no
    // icon work and no layout.
    if (items != items_) {
        std::unordered_map<DockItem::ID, std::shared_ptr<IconButton>, DockItemIDHash> oldButtons;
        std::unordered_map<DockItem::ID, const DockItem*, DockItemIDHash> oldItems;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            oldButtons.emplace(items_[i].id, buttons_[i]);
            oldItems.emplace(items_[i].id, &items_[i]);
        }
        std::vector<std::shared_ptr<IconButton>> made;
        made.reserve(items.size());
        std::unordered_map<DockItem::ID, bool, DockItemIDHash> kept;
        for (const DockItem& item : items) {
            made.push_back(makeButton(item, oldButtons, oldItems));
            kept.emplace(item.id, true);
        }
        for (const auto& [id, button] : oldButtons) {
            // Only buttons whose identity is gone leave the row; the others keep their place in
            // the view tree, and a gesture in progress keeps its button.
            if (!kept.contains(id)) button->removeFromSuperview();
        }
        if (keyboardIndex_) {
            keyboardIndex_.reset();
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Keyboard focus follows the entry and not its position: if the focused entry
                // moves from index 2 to 0, the index becomes 0. This reads the old `items_`, so it
                // has to run before the exchange below. If the entry is gone, the index stays
                // unset and is dealt with at the end.
                if (items[i].id == items_[*oldIndex].id) keyboardIndex_ = i;
            }
        }
        buttons_ = std::move(made);
        items_ = std::move(items);
        // Icons that no entry uses any more are released, so the store does not grow as
        // applications come and go.
        std::erase_if(icons_, [&](const auto& entry) {
            return std::none_of(items_.begin(), items_.end(), [&](const DockItem& item) {
                return item.pid == entry.first.first && item.bundleID == entry.first.second;
            });
        });
        setNeedsLayout();
    }
    focused_ = focused;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        IconButton& b = *buttons_[i];
        const bool current = isCurrent(items_[i], focused_, frontPID);
        if (b.tint != tint) {
            b.tint = tint;
            b.setNeedsDisplay();
        }
        // `marked` covers both the current entry and the keyboard's, while `selected` means the
        // current one alone. `restoreLook` relies on that difference when the keyboard moves on.
        const bool marked = current || keyboardIndex_ == i;
        if (marked != b.marked) {
            b.marked = marked;
            b.setNeedsDisplay();
        }
        if (current != b.selected) {
            b.selected = current;
            b.setAccessibilitySelected(current);
        }
    }
    if (!linkedPosition) {
        pendingLinkedPosition_.reset();
    } else if (linkedPosition != linkedPosition_) {
        // The position is a fraction of the scrollable width, which is known only after the row
        // has been laid out, so it waits for `layout`. An unchanged position is not applied again.
        pendingLinkedPosition_ = linkedPosition;
        setNeedsLayout();
    }
    linkedPosition_ = linkedPosition;
    if (navigating && !keyboardIndex_) {
        if (!buttons_.empty()) {
            // The focused entry has vanished, so focus goes to the same index or the last one:
            // index 4 with three buttons left becomes 2. Layout runs first because moving the
            // focus scrolls to the button's frame, which a new button does not have yet.
            layoutSubtreeIfNeeded();
            moveKeyboardFocus(std::min(*oldIndex, buttons_.size() - 1));
        } else {
            // With no buttons left there is nothing to focus, so navigation ends and the keyboard
            // is given back.
            endKeyboardNavigation();
            resignKeyboard();
        }
    }
}

void DockSliderView::layout() {
    const double needed = rowWidth(items_) + kMargin;
    const Rect b = bounds();
    const bool paging = b.width() < needed;
    previous_->setHidden(!paging);
    next_->setHidden(!paging);
    const double inset = paging ? kPagingInset : kInset;
    // Too small to hold the insets: frames are left alone, and a waiting linked position is kept
    // for a later layout.
    if (b.width() < 2 * inset || b.height() < kLeastHeight) return;

    // Read before the frames change, since resizing the scroll view can move its bounds. It is
    // applied again at the end, limited to the new width.
    const double offset = rowOffset();
    scroller_->setFrame(b.insetBy(inset, kVerticalInset));
    scroller_->layout();
    previous_->setFrame(Rect(2, 0, kPagingWidth, b.height()));
    next_->setFrame(Rect(b.width() - 2 - kPagingWidth, 0, kPagingWidth, b.height()));
    const Rect visible = scroller_->contentView()->bounds();
    // The row is at least as wide as the visible part, so presses on the empty area beside a few
    // icons still reach it.
    row_->setFrame(Rect(0, 0, std::max(rowWidth(items_), visible.width()), visible.height()));
    const bool gap = hasFavoritesGap(items_);
    bool pastFavorites = false;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // From the first entry that is not a favourite, the rest are shifted by the gap. With two
        // favourites, the third button starts at 2 + 2 * `kSlot` + `kFavoritesGap`.
        if (gap && !items_[i].isFavorite()) pastFavorites = true;
        const double x = 2 + kSlot * static_cast<double>(i) + (pastFavorites ? kFavoritesGap : 0);
        buttons_[i]->setFrame(Rect(x, 4, kButtonWidth, row_->frame().height() - 8));
    }
    if (pendingLinkedPosition_) scrollRow(*pendingLinkedPosition_ * maxOffset());
    else scrollRow(offset);
    pendingLinkedPosition_.reset();
}

void DockSliderView::scrollRow(double x) {
    const auto& clip = scroller_->contentView();
    // The limit is applied here, so callers may pass offsets beyond either end. With a maximum of
    // 300, a request for 340 goes to 300 and one for -20 to 0.
    clip->scrollToPoint(Point{std::min(std::max(0.0, x), maxOffset()), 0});
    scroller_->reflectScrolledClipView(*clip);
    showIconsInView();
}

void DockSliderView::showIconsInView() {
    // Icons scrolled out of the row's visible part are not drawn; one slot either side stays.
    const Rect visible = scroller_->contentView()->bounds().insetBy(-kSlot, 0);
    for (const auto& button : buttons_) {
        const Rect f = button->frame();
        const bool shown = f.maxX() >= visible.minX() && f.minX() <= visible.maxX();
        // Compared first, so buttons whose state stays the same are not touched on each scroll
        // step.
        if (button->isHidden() == shown) button->setHidden(!shown);
    }
}

void DockSliderView::browse(const UIEvent& event) {
    // While linked, the row does not move itself: the event goes out, and the row follows when
    // `update` brings the strip's new position.
    if (linkedPosition_) {
        if (onScroll) onScroll(event);
        return;
    }
    // A purely vertical turn does nothing, and an infinite or undefined distance must not reach
    // the offset.
    if (event.scrollingDeltaX == 0 || !std::isfinite(event.scrollingDeltaX)) return;
    // The distance is subtracted: at offset 100, a precise delta of -20 leads to 120. Wheels that
    // report lines are scaled by `kLineScroll`.
    scrollRow(rowOffset() - event.scrollingDeltaX * (event.hasPreciseScrollingDeltas ? 1 : kLineScroll));
}

void DockSliderView::scrollWheel(const UIEvent& event) { browse(event); }

void DockSliderView::pageBack() { scrollRow(rowOffset() - kPageStep * visibleWidth()); }
void DockSliderView::pageForward() { scrollRow(rowOffset() + kPageStep * visibleWidth()); }

// ---- mouse --------------------------------------------------------------------------------------------

void DockSliderView::beginGesture(std::optional<DockItem::ID> id, const UIEvent& event) {
    // The offset at the press is kept, because dragging the row is measured from there.
    gesture_ = Gesture{std::move(id), event.locationInWindow, rowOffset(), false};
    interactionChanged();
}

void DockSliderView::dragGesture(const UIEvent& event) {
    if (!gesture_) return;
    const double dx = event.locationInWindow.x - gesture_->start.x;
    const double dy = event.locationInWindow.y - gesture_->start.y;
    if (!gesture_->moved) {
        // Small shakes still count as a click. Once the threshold is passed, `moved` stays set, so
        // returning to the start does not turn the drag back into a click.
        if (std::hypot(dx, dy) < kDragThreshold) return;
        gesture_->moved = true;
    }
    const auto index = gesture_->id ? indexOf(*gesture_->id) : std::nullopt;
    // The entry is looked up by identity at each event, as an update may have moved or removed it
    // during the drag.
    if (index && items_[*index].isReorderableWindow()) {
        buttons_[*index]->setAlphaValue(kLiftedAlpha);
        const auto& clip = scroller_->contentView();
        const double x = clip->convertFromWindow(event.locationInWindow).x;
        const Rect visible = clip->bounds();
        // Each drag event near an edge scrolls one step, so a pointer held still there does not
        // keep the row moving.
        if (x < visible.minX() + kAutoScrollEdge) scrollRow(rowOffset() - kAutoScroll);
        else if (x > visible.maxX() - kAutoScrollEdge) scrollRow(rowOffset() + kAutoScroll);
        return;
    }
    // Measured from the start and not from the last event: with offset 100 and a pull of 30 to the
    // left, the row stands at 130. Overshooting an end therefore adds up to no lasting shift.
    scrollRow(gesture_->offset - dx);
}

void DockSliderView::endGesture(const UIEvent& event) {
    if (!gesture_) return;
    const Gesture g = *gesture_;
    // Cleared before the callbacks below, so code they run sees no gesture in progress.
    gesture_.reset();
    const auto j = g.id ? indexOf(*g.id) : std::nullopt;
    if (j) buttons_[*j]->setAlphaValue(1);
    const Point p = inRow(event);
    const Rect visible = scroller_->contentView()->bounds();
    // Releasing outside the visible part of the row cancels both the click and the reorder.
    const bool inside = p.x >= visible.minX() && p.x <= visible.maxX() && p.y >= visible.minY() && p.y <= visible.maxY();
    if (inside && j) {
        if (g.moved && items_[*j].isReorderableWindow()) {
            std::optional<std::size_t> nearest;
            double best = 0;
            for (std::size_t i = 0; i < items_.size(); ++i) {
                // Only reorderable windows can be targets, so favourites and pinned windows are
                // passed over. The dragged entry itself is a candidate too. On equal distances the
                // left one is kept.
                if (!items_[i].isReorderableWindow()) continue;
                const double distance = std::abs(buttons_[i]->frame().midX() - p.x);
                if (!nearest || distance < best) {
                    nearest = i;
                    best = distance;
                }
            }
            if (nearest && onReorder) {
                // The side follows from the target's centre: with centres at 20, 60 and 100, a
                // release at 70 picks 60 and drops after it, a release at 55 before it.
                const bool after = buttons_[*nearest]->frame().midX() <= p.x;
                onReorder(items_[*j].windows.front().label.id,
                          MinimapDropTarget{items_[*nearest].windows.front().label.id, after});
            }
        } else if (!g.moved) {
            const Rect f = buttons_[*j]->frame();
            // A click counts only if the release is still over the button that was pressed.
            if (p.x >= f.minX() && p.x <= f.maxX() && p.y >= f.minY() && p.y <= f.maxY()) activateButton(*buttons_[*j]);
        }
    }
    interactionChanged();
}

// ---- choosing -------------------------------------------------------------------------------------------

void DockSliderView::activateButton(const IconButton& button) {
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].get() == &button) index = i;
    }
    if (!index) return;
    // A copy, because `onActivate` may lead to an update that replaces `items_`.
    const DockItem item = items_[*index];
    // Without windows the entry is activated as a whole, with one window that window is passed
    // along, and with more a menu lets the person choose.
    if (item.windows.size() < 2) {
        if (onActivate) onActivate(item, item.windows.empty() ? std::nullopt : std::optional(item.windows.front().label.id));
        return;
    }
    std::weak_ptr<DockSliderView> weak = std::static_pointer_cast<DockSliderView>(shared_from_this());
    auto menu = platform::Menu::make();
    menu->autoenablesItems = false;
    for (const DockWindow& w : item.windows) {
        const std::uint32_t id = w.label.id;
        auto entry = platform::MenuItem::make(w.label.title.empty() ? w.label.appName : w.label.title,
                                              [weak, id](platform::MenuItem&) {
                                                  // The menu remembers the window's identifier and not
                                                  // the entry, as the row may change while the menu is
                                                  // open. `selectWindow` searches again and does
                                                  // nothing if the window is gone.
                                                  if (auto self = weak.lock()) self->selectWindow(id);
                                              });
        entry->setTag(id);
        if (focused_ == id) entry->setState(platform::MenuItem::State::on);
        menu->addItem(entry);
    }
    windowMenu_ = menu;
    // The state is set and announced before the menu appears, so a listener already finds it open.
    menuOpen_ = true;
    interactionChanged();
    const auto shown = buttons_[*index];
    menu->popUp(nullptr, Point{0, shown->bounds().height()}, shown, [weak, menu](platform::MenuItemRef) {
        auto self = weak.lock();
        // A menu that `resetInteraction` has dropped, or that another has replaced, must not clear
        // the state of the present one.
        if (!self || self->windowMenu_ != menu) return;
        self->menuOpen_ = false;
        self->windowMenu_.reset();
        self->interactionChanged();
    });
}

void DockSliderView::selectWindow(std::uint32_t window) {
    for (const DockItem& item : items_) {
        for (const DockWindow& w : item.windows) {
            if (w.label.id != window) continue;
            // Copied, and followed by a return straight after the callback, because an update made
            // there would invalidate the references of both loops.
            const DockItem chosen = item;
            if (onActivate) onActivate(chosen, window);
            return;
        }
    }
}

// ---- keyboard -------------------------------------------------------------------------------------------

void DockSliderView::keyDown(const UIEvent& event) {
    if (handleKey(event)) return;
    platform::View::keyDown(event);
}

bool DockSliderView::handleKey(const UIEvent& event) {
    // Outside keyboard navigation no key is taken, so it passes on to the normal handling.
    if (!keyboardIndex_ || *keyboardIndex_ >= buttons_.size()) return false;
    const std::size_t i = *keyboardIndex_;
    switch (event.keyCode) {
        case kReturn:
        case kKeypadEnter:
        case kSpace: activateButton(*buttons_[i]); return true;
        case kEscape:
            endKeyboardNavigation();
            resignKeyboard();
            return true;
        // Arrows stop at the ends and do not wrap around.
        case kLeftArrow: moveKeyboardFocus(i == 0 ? 0 : i - 1); return true;
        case kRightArrow: moveKeyboardFocus(std::min(i + 1, buttons_.size() - 1)); return true;
        default: return false;
    }
}

void DockSliderView::restoreLook(std::size_t index) {
    if (index >= buttons_.size()) return;
    IconButton& b = *buttons_[index];
    if (b.marked != b.selected) {
        b.marked = b.selected;
        b.setNeedsDisplay();
    }
}

void DockSliderView::moveKeyboardFocus(std::size_t index) {
    if (index >= buttons_.size()) return;
    // Listeners hear of the start of navigation, not of each step from one button to the next.
    const bool starting = !keyboardIndex_;
    if (keyboardIndex_) restoreLook(*keyboardIndex_);
    keyboardIndex_ = index;
    const auto& button = buttons_[index];
    button->marked = true;
    button->setNeedsDisplay();
    // This scrolls without `scrollRow`, so the scroller and the hidden icons have to be brought up
    // to date by hand.
    button->scrollRectToVisible(button->bounds());
    scroller_->reflectScrolledClipView(*scroller_->contentView());
    showIconsInView();
    // The change of focus is announced to assistive software only when the button accepted the
    // keyboard and its window is the key window.
    if (auto w = window(); w && w->makeFirstResponder(button) && w->isKeyWindow()) {
        platform::Application::shared().postAccessibilityNotification(button,
                                                                      std::string(platform::kAccessibilityFocusedUIElementChangedNotification));
    }
    if (starting) interactionChanged();
}

void DockSliderView::endKeyboardNavigation() {
    if (keyboardIndex_) restoreLook(*keyboardIndex_);
    keyboardIndex_.reset();
    interactionChanged();
}

void DockSliderView::resignKeyboard() {
    if (auto w = window()) {
        w->makeFirstResponder(nullptr);
        w->resignKeyWindow();
    }
}

// ---- resets ---------------------------------------------------------------------------------------------

void DockSliderView::resetInteraction() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setAlphaValue(1);
        buttons_[i]->marked = buttons_[i]->selected;
        buttons_[i]->setNeedsDisplay();
    }
    gesture_.reset();
    if (windowMenu_) {
        // The menu is taken out of the member before it is cancelled. If cancelling runs the
        // menu's closing handler, that finds another value and returns without announcing a
        // change.
        auto menu = std::move(windowMenu_);
        windowMenu_.reset();
        menuOpen_ = false;
        menu->cancel();
    }
    menuOpen_ = false;
    // Unlike `endKeyboardNavigation`, this makes no announcement and leaves the window's first
    // responder alone.
    keyboardIndex_.reset();
}

void DockSliderView::startAfresh() {
    resetInteraction();
    // Forgetting the last position makes the next linked one count as new, even if its value is
    // the same, so the row scrolls to it again.
    linkedPosition_.reset();
    pendingLinkedPosition_.reset();
    scrollRow(0);
}

}  // namespace sliverine
