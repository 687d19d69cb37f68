/*
 * Shows each status item as a borderless panel whose content view is the item's button, and lines
 * the panels up from the right end of the first display. The items are kept in the shared
 * application state, not in the bar object. A new length or visibility, an added item and a
 * removed one all lead to relayout, which works out every position again from the current widths.
 * A press performs the button's click, whose action calls the item's click method to open the
 * menu.
 */
#include "platform/appkit/StatusBar.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform {

using appkit_detail::state;

namespace {
constexpr double kRightMargin = 8;
constexpr double kSpacing = 4;
constexpr double kImageSide = 16;
}  // namespace

void StatusBarButton::draw(GraphicsContext& g, const Rect&) {
    // Menu-bar items draw in the menu bar's text colour, dimmed when they do not work.
    const double alpha = appearsDisabled ? 0.4 : 1;
    const Color ink = g.color(SystemColor::label);
    const Rect b = bounds();
    if (isHighlighted()) g.fill(Path::roundedRect(b.insetBy(1, 2), 4), g.color(SystemColor::label).withAlpha(0.12));
    double x = b.minX() + 4;
    const bool hasTitle = !title().empty();
    if (image()) {
        const double side = kImageSide;
        // Without a title the image is centred: in an item 25 wide it starts at 12.5 - 8 = 4.5.
        if (!hasTitle) x = b.midX() - side / 2;
        ImageDrawing d;
        d.alpha = alpha;
        // Only template images take the text colour; the dimming reaches both kinds through alpha.
        if (image()->isTemplate()) d.tint = ink;
        g.drawImage(*image(), Rect(x, b.midY() - side / 2, side, side), d);
        x += side + 4;
    }
    if (hasTitle) {
        AttributedString t = AttributedString::plain(title(), Font::system(13), ink.withAlpha(ink.alpha * alpha));
        const Size s = measureText(t);
        g.drawText(t, Rect(x, b.midY() - s.height / 2, std::ceil(s.width), std::ceil(s.height)));
    }
}

void StatusBarButton::mouseDown(const UIEvent&) {
    // Status items open their menus on the press, not on the release.
    performClick();
}

StatusItem::~StatusItem() = default;

void StatusItem::setLength(double length) {
    length_ = length;
    StatusBar::system().relayout();
}

void StatusItem::setVisible(bool on) {
    visible_ = on;
    if (window_) {
        if (on) window_->orderFront();
        else window_->orderOut();
    }
    StatusBar::system().relayout();
}

double StatusItem::width() const {
    // NaN, infinity and other lengths that are neither positive nor square fall through to
    // measuring the content.
    if (length_ > 0 && std::isfinite(length_)) return length_;
    if (length_ == squareStatusItemLength) return StatusBar::thickness;
    // The 8 points are the 4-point margins that draw leaves at each side. An image with a title 30
    // wide gives 8 + 16 + 4 + 30 = 58.
    double w = 8;
    if (button_ && button_->image()) w += kImageSide;
    if (button_ && !button_->title().empty()) {
        if (button_->image()) w += 4;
        w += std::ceil(measureText(AttributedString::plain(button_->title(), Font::system(13))).width);
    }
    return std::max(w, StatusBar::thickness);
}

Rect StatusItem::frameOnScreen() const { return window_ ? window_->globalFrame() : Rect{}; }

void StatusItem::click() {
    // The title or image may have changed the width since the last layout, so the frame is brought
    // up to date before the menu is placed by it.
    StatusBar::system().relayout();
    if (menu_) {
        const Rect f = frameOnScreen();
        menu_->open(Point{f.minX(), f.maxY()});
        return;
    }
    if (button_) button_->performClick();
}

StatusBar& StatusBar::system() {
    static StatusBar bar;
    return bar;
}

StatusItemRef StatusBar::statusItem(double length) {
    auto* s = state();
    auto item = StatusItemRef(new StatusItem());
    item->length_ = length;
    item->button_ = std::make_shared<StatusBarButton>(Rect(0, 0, thickness, thickness));
    item->button_->isBordered = false;
    // The item owns the button and the button owns its action, so a strong reference here would
    // form a cycle and the item would never be freed.
    std::weak_ptr<StatusItem> weak = item;
    item->button_->setAction([weak](Button&) {
        if (auto i = weak.lock()) i->click();
    });
    item->window_ = std::make_shared<Panel>(Rect(0, 0, thickness, thickness), StyleMask::borderless | StyleMask::nonactivatingPanel);
    item->window_->setLevel(WindowLevel::status);
    item->window_->setOpaque(false);
    item->window_->setHasShadow(false);
    item->window_->setBackgroundColor(Color::clear());
    item->window_->setContentView(item->button_);
    item->window_->orderFront();
    // Without application state the caller holds the only reference to the item.
    if (s) s->statusItems.push_back(item);
    relayout();
    return item;
}

void StatusBar::removeStatusItem(const StatusItemRef& item) {
    auto* s = state();
    if (!s || !item) return;
    std::erase(s->statusItems, item);
    if (item->window_) item->window_->orderOut();
    relayout();
}

std::vector<StatusItemRef> StatusBar::items() const {
    auto* s = state();
    return s ? s->statusItems : std::vector<StatusItemRef>{};
}

void StatusBar::relayout() {
    auto* s = state();
    if (!s || !s->world) return;
    const auto displays = s->world->desktop().displays();
    if (displays.empty()) return;
    const Rect screen = displays.front().frame;
    const double h = appkit_detail::primaryHeight();
    double right = screen.maxX() - kRightMargin;
    // The first item made sits rightmost; later ones go to its left.
    for (const auto& item : s->statusItems) {
        // A hidden item takes no room, so its neighbours close the gap.
        if (!item->visible_ || !item->window_) continue;
        const double w = item->width();
        // On a screen ending at 1440, two items 25 wide start at 1440 - 8 - 25 = 1407 and 1407 - 4
        // - 25 = 1378.
        right -= w;
        const Rect global(right, screen.minY(), w, thickness);
        item->window_->setFrame(global.flipped(h));
        right -= kSpacing;
    }
}

}  // namespace platform
