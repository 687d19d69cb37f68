/*
 * Shows a column's tabs as buttons in a scrolling row. `update` takes the labels and the
 * selection, marks the selected button and asks for a layout; `layout` then sizes the tabs and
 * scrolls the selected one into view. A click travels the other way, through `activate` to
 * `onSelect`, and the highlight waits for the owner's next `update`.
 */
#include "overlays/ColumnTabBarView.hpp"

#include <algorithm>

#include "platform/appkit/ApplicationIcon.hpp"

namespace sliverine {

using platform::Rect;

void ColumnTabBarView::TabButton::draw(platform::GraphicsContext& g, const Rect&) {
    if (state() == State::on) {
        g.fill(platform::Path::roundedRect(bounds().insetBy(2, 2), 5), g.color(platform::SystemColor::accent).withAlpha(0.2));
    }
    drawButton(g, bounds());
}

std::shared_ptr<ColumnTabBarView> ColumnTabBarView::create(Rect frame) {
    auto view = std::make_shared<ColumnTabBarView>(Key{}, frame);
    view->scroller_->drawsBackground = false;
    view->scroller_->hasHorizontalScroller = true;
    view->scroller_->scrollerStyle = platform::ScrollerStyle::overlay;
    view->scroller_->autohidesScrollers = true;
    view->scroller_->setDocumentView(view->row_);
    view->addSubview(view->scroller_);
    return view;
}

ColumnTabBarView::ColumnTabBarView(Key, Rect frame)
    : platform::View(frame), scroller_(std::make_shared<platform::ScrollView>(Rect(platform::Point{}, frame.size))),
      row_(std::make_shared<platform::View>()) {}

void ColumnTabBarView::update(const std::vector<WindowLabel>& labels, std::uint32_t selected) {
    // Sending the same state again returns here, so it neither rebuilds buttons nor scrolls the
    // row back to the selected tab.
    if (labels == labels_ && selectedWindow_ == selected) return;
    if (labels != labels_) {
        labels_ = labels;
        for (auto& b : buttons_) b->removeFromSuperview();
        buttons_.clear();
        for (const auto& label : labels_) buttons_.push_back(makeButton(label));
    }
    // The scrolling waits for `layout`, because new buttons have no frames yet.
    revealSelection_ = true;
    selectedWindow_ = selected;
    showSelection();
    setNeedsLayout();
}

std::shared_ptr<ColumnTabBarView::TabButton> ColumnTabBarView::makeButton(const WindowLabel& label) {
    auto button = std::make_shared<TabButton>();
    // A window without a title is labelled with its application's name.
    const std::string& title = label.title.empty() ? label.appName : label.title;
    button->setTitle(title);
    // The tag carries the window id: `showSelection` and `layout` find the button by it, and
    // `activate` reports it.
    button->setTag(label.id);
    button->buttonType = platform::Button::Type::toggle;
    button->isBordered = false;
    button->font = platform::Font::system(11);
    button->alignment = platform::TextAlignment::left;
    button->lineBreakMode = platform::LineBreak::truncateTail;
    button->imagePosition = platform::Button::ImagePosition::imageLeading;
    button->imageScaling = platform::Button::ImageScaling::proportionallyDown;
    if (auto icon = platform::applicationIcon(label.pid)) button->setImage(icon->withSize(platform::Size{16, 16}));
    button->setToolTip(title);
    button->setAccessibilityLabel(title);
    // The view owns the button, so a strong pointer in its action would keep both alive.
    // `shared_from_this` also requires the view to be held by a shared pointer, as `create` does.
    std::weak_ptr<ColumnTabBarView> weak = std::static_pointer_cast<ColumnTabBarView>(shared_from_this());
    button->setAction([weak](platform::Button& b) {
        if (auto self = weak.lock()) self->activate(b);
    });
    row_->addSubview(button);
    return button;
}

void ColumnTabBarView::showSelection() {
    for (auto& b : buttons_) {
        const bool on = selectedWindow_ && b->tag() == static_cast<std::int64_t>(*selectedWindow_);
        b->setState(on ? platform::Button::State::on : platform::Button::State::off);
        b->setNeedsDisplay();
    }
}

void ColumnTabBarView::activate(platform::Button& button) {
    // A toggle button flips its own state when clicked, so the states are set again from
    // `selectedWindow_`.
    showSelection();  // a click alone never moves the selection
    if (onSelect) onSelect(static_cast<std::uint32_t>(button.tag()));
}

void ColumnTabBarView::layout() {
    const Rect b = bounds();
    scroller_->setFrame(b);
    if (!buttons_.empty()) {
        const double n = static_cast<double>(buttons_.size());
        // Three tabs in a bar 400 wide get 133.3 points each. Five would get 80, so they take the
        // minimum of 96 and the row becomes 480 wide and scrolls.
        const double tab = std::max(kMinTabWidth, b.width() / n);
        row_->setFrame(Rect(row_->frame().origin, platform::Size{n * tab, b.height()}));
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            // Each button leaves 5 points free on both sides of its tab, so a tab of 96 holds a
            // button of 86.
            buttons_[i]->setFrame(Rect(static_cast<double>(i) * tab + 5, 0, tab - 10, b.height()));
        }
    }
    scroller_->layout();
    // The row and scroller must have their new sizes before this. The request is dropped once the
    // tab is found, so later layouts leave the user's scrolling alone; if no button matches, it
    // stays for the next layout.
    if (revealSelection_ && selectedWindow_) {
        for (auto& button : buttons_) {
            if (button->tag() != static_cast<std::int64_t>(*selectedWindow_)) continue;
            button->scrollRectToVisible(button->bounds());
            revealSelection_ = false;
            break;
        }
    }
}

void ColumnTabBarView::draw(platform::GraphicsContext& g, const Rect& dirty) {
    g.fillRect(dirty, g.color(platform::SystemColor::windowBackground));
    g.fillRect(Rect(0, 0, bounds().width(), 1), g.color(platform::SystemColor::separator));
}

}  // namespace sliverine
