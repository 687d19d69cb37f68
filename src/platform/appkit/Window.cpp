/*
 * Keeps a window's state (frame, level, alpha, title, visibility) and mirrors it to the desktop,
 * draws the window, and routes events into its view tree. State changes pass through a setter that
 * stores the new value and then calls `publish`, which sends the whole description. A left press
 * first goes to the frame (buttons, edges, title bar); if no part takes it, the view under the
 * pointer gets it and holds it until release. `render` lays out the content before painting
 * shadow, background, title bar and views in that order. The alpha animations at the end run as
 * timers on the main queue and feed `setAlphaValue`.
 */
#include "platform/appkit/Window.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/VisualEffectView.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/Desktop.hpp"

namespace platform {

using appkit_detail::desktopOf;
using appkit_detail::state;

namespace {
// The order matters: the index gives a button's horizontal place in `titleBarButtonFrame` and its
// colour in `render`.
constexpr FramePart kTitleBarButtons[3] = {FramePart::closeButton, FramePart::miniaturizeButton, FramePart::zoomButton};
// The title-bar buttons: circles of this size, from this far in, this far apart.
constexpr double kTitleButtonSize = 12;
// With these values the three buttons span x 9 to 21, 29 to 41 and 49 to 61.
constexpr double kTitleButtonInset = 9;
constexpr double kTitleButtonSpacing = 20;
// How far around a button a press still takes it.
constexpr double kTitleButtonSlop = 2;
// The smallest content a window without a minimum size is resized to.
constexpr double kSmallestResizedContent = 40;
}  // namespace

// The title bar's height is added on top, so the content keeps the origin the caller asked for. A
// non-finite rectangle becomes an empty one at the origin. The window is only announced to the
// desktop here, hidden; `registerSelf` has to wait, because no shared pointer owns the object
// during construction and `weak_from_this` would be empty.
Window::Window(Rect contentRect, std::uint32_t styleMask) : styleMask_(styleMask) {
    Rect r = contentRect.standardized();
    if (!r.isFinite()) r = Rect(0, 0, 0, 0);
    if (isTitled()) r.size.height += titleBarHeight;
    frame_ = r;
    opaque_ = true;
    world_ = appkit_detail::currentToken();
    if (auto* d = desktopOf(world_)) {
        sim::OwnWindowSpec spec;
        spec.frame = globalFrame();
        spec.level = level_;
        spec.alpha = alpha_;
        spec.visible = false;
        number_ = d->addOwnWindow(spec);
    }
}

// The token check keeps a window that outlives its state from dropping an entry of the same number
// in a later one.
Window::~Window() {
    if (auto* d = desktopOf(world_)) d->removeOwnWindow(number_);
    if (appkit_detail::currentToken() == world_ && world_ != 0) appkit_detail::dropWindow(number_);
}

// Null when there is no state, the number is unknown, or the window has already been destroyed, as
// the table holds weak references.
std::shared_ptr<Window> Window::withNumber(std::uint32_t number) {
    auto* s = state();
    if (!s) return nullptr;
    auto it = s->windows.find(number);
    return it == s->windows.end() ? nullptr : it->second.lock();
}

// Enters the window in the table that `withNumber` reads. It is called from the methods that show
// the window, make it key or give it content, and repeated calls return at once. Under a foreign
// token nothing is entered and a later call tries again.
void Window::registerSelf() {
    if (registered_) return;
    auto* s = state();
    if (!s || s->token != world_) return;
    s->windows[number_] = weak_from_this();
    registered_ = true;
}

Rect Window::globalFrame() const { return frame_.flipped(appkit_detail::primaryHeight()); }

// Sends every field, not just the changed one, so callers must update their member before calling.
// An empty title is left unset in the description.
void Window::publish() {
    auto* d = desktopOf(world_);
    if (!d) return;
    sim::OwnWindowSpec spec;
    spec.frame = globalFrame();
    spec.level = level_;
    spec.alpha = alpha_;
    spec.visible = visible_;
    if (!title_.empty()) spec.title = title_;
    d->updateOwnWindow(number_, spec);
    appkit_detail::touch();
}

void Window::setTitle(std::string title) {
    title_ = std::move(title);
    publish();
}

// Since y grows upwards, taking the title bar off the height alone leaves the origin valid. A
// frame shorter than the title bar gives a content height of zero, not a negative one.
Rect Window::contentRect() const {
    if (!isTitled()) return frame_;
    return Rect(frame_.minX(), frame_.minY(), frame_.width(), std::max(0.0, frame_.height() - titleBarHeight));
}

// `moved` and `resized` are worked out before `frame_` is overwritten, and `frame_` is stored
// before `contentRect` reads it. The delegate is told last, when the content view and the desktop
// already have the new frame. An unchanged or non-finite frame does nothing and notifies nobody.
// The minimum content size is not applied here; `setContentSize` and `resizedFrame` do that.
void Window::setFrame(const Rect& frame0, bool) {
    Rect frame = frame0.standardized();
    if (!frame.isFinite()) return;
    if (frame == frame_) return;
    const bool moved = frame.origin != frame_.origin;
    const bool resized = frame.size != frame_.size;
    frame_ = frame;
    if (content_ && resized) {
        const Rect c = contentRect();
        content_->setFrame(Rect(0, 0, c.width(), c.height()));
    }
    cursorRectsValid_ = false;
    publish();
    if (auto d = delegate()) {
        if (moved) d->windowDidMove(*this);
        if (resized) d->windowDidResize(*this);
    }
}

// For example, an untitled window at y 100 and 300 high has its top at 400; set to a height of 200
// it moves to y 200.
void Window::setContentSize(Size size) {
    size.width = std::max(size.width, contentMinSize_.width);
    size.height = std::max(size.height, contentMinSize_.height);
    const double h = size.height + (isTitled() ? titleBarHeight : 0);
    // Keep the top edge where it is, as a window does when its content grows.
    setFrame(Rect(frame_.minX(), frame_.maxY() - h, size.width, h));
}

// Grows the window at once if it is now too small; a dimension that is already large enough keeps
// its value.
void Window::setContentMinSize(Size size) {
    contentMinSize_ = size;
    const Rect c = contentRect();
    if (c.width() < size.width || c.height() < size.height) setContentSize(Size{std::max(c.width(), size.width), std::max(c.height(), size.height)});
}

// Places 60% of the free height below the window, so it sits a little above the middle: 500 high
// in a visible height of 1000 leaves 300 below and 200 above. Rounding keeps the origin on whole
// units.
void Window::center() {
    auto screen = Screen::primary();
    if (!screen) return;
    const Rect v = screen->visibleFrame;
    const double x = std::round(v.midX() - frame_.width() / 2);
    const double y = std::round(v.minY() + (v.height() - frame_.height()) * 0.6);
    setFrameOrigin(Point{x, y});
}

// The flag is kept in any case, but the click-through setting is passed on only while the window's
// own state is current.
void Window::setIgnoresMouseEvents(bool on) {
    ignoresMouseEvents_ = on;
    if (appkit_detail::currentToken() == world_) appkit_detail::setClickThrough(number_, on);
}

void Window::setLevel(std::int32_t level) {
    level_ = level;
    publish();
}

// NaN and infinities are ignored, since NaN would slip through the clamp below. An unchanged value
// returns before `publish`, which spares the desktop repeated updates during animations.
void Window::setAlphaValue(double alpha) {
    if (!std::isfinite(alpha)) return;
    alpha = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
    if (alpha == alpha_) return;
    alpha_ = alpha;
    publish();
}

bool Window::canBecomeKeyWindow() const { return isTitled(); }
bool Window::canBecomeMainWindow() const { return isTitled(); }
bool Panel::canBecomeKeyWindow() const { return isTitled(); }

// The old content lets go of the window first. The new view is then taken out of any tree it was
// in before it gets its frame and window, so that it is never a subview and a content view at
// once.
void Window::setContentView(std::shared_ptr<View> view) {
    registerSelf();
    if (content_) content_->setWindowRecursive({});
    content_ = std::move(view);
    if (content_) {
        content_->removeFromSuperview();
        const Rect c = contentRect();
        content_->setFrame(Rect(0, 0, c.width(), c.height()));
        content_->setWindowRecursive(weak_from_this());
        if (visible_) content_->windowVisibilityChanged(true);
    }
    cursorRectsValid_ = false;
    appkit_detail::touch();
}

namespace {
// Tells a view before its subviews. The list is copied because a hook may add or remove subviews,
// which would invalidate iteration over the live one.
void notifyVisibility(View& v, bool visible) {
    v.windowVisibilityChanged(visible);
    for (auto& s : std::vector<std::shared_ptr<View>>(v.subviews())) notifyVisibility(*s, visible);
}
}  // namespace

void Window::orderFront() { order(WindowOrderingMode::above, 0); }

void Window::orderBack() { order(WindowOrderingMode::below, 0); }

void Window::orderOut() { order(WindowOrderingMode::out, 0); }

// The window must be owned by a shared pointer, or `shared_from_this` throws. `keep` holds it
// alive in case a notified view releases the last other owner. Ordering out ignores `relativeTo`
// and does nothing for a window that is already hidden.
void Window::order(WindowOrderingMode mode, std::uint32_t relativeTo) {
    registerSelf();
    auto keep = shared_from_this();
    if (mode == WindowOrderingMode::out) {
        if (!visible_) return;
        // Cleared before `publish`, which sends it, and before the views hear of it, so a view
        // that asks finds the window hidden.
        visible_ = false;
        publish();
        appkit_detail::windowOrderedOut(*this);
        if (content_) notifyVisibility(*content_, false);
        return;
    }
    const bool wasVisible = visible_;
    visible_ = true;
    miniaturized_ = false;
    publish();
    if (auto* d = desktopOf(world_)) {
        bool placed = false;
        if (relativeTo != 0) {
            placed = d->orderOwnWindow(number_, mode == WindowOrderingMode::above ? sim::WindowOrdering::above : sim::WindowOrdering::below,
                                       relativeTo);
        }
        // Reached when no relative window was named or the desktop could not place this one next
        // to it: `above` then means the very front and `below` the very back.
        if (!placed) d->orderOwnWindow(number_, mode == WindowOrderingMode::above ? sim::WindowOrdering::front : sim::WindowOrdering::back);
    }
    // Views hear only of a real change; reordering a window that is already showing does not
    // notify them again.
    if (!wasVisible && content_) notifyVisibility(*content_, true);
    appkit_detail::touch();
}

void Window::makeKeyAndOrderFront() {
    orderFront();
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    registerSelf();
    if (!canBecomeKeyWindow()) return;
    appkit_detail::setKeyWindow(shared_from_this());
}

// Does nothing unless this window is the key one, so it cannot take the keyboard from another
// window.
void Window::resignKeyWindow() {
    if (isKeyWindow()) appkit_detail::setKeyWindow(nullptr);
}

// The token comparison makes a window from an earlier state answer false.
bool Window::isKeyWindow() const {
    auto* s = state();
    return s && s->token == world_ && s->keyWindow.lock().get() == this;
}

bool Window::isMainWindow() const {
    auto* s = state();
    return s && s->token == world_ && s->mainWindow.lock().get() == this;
}

// Moves no key status itself, it only informs the delegate; `makeKeyWindow` is the call that asks
// for it.
void Window::becomeKeyWindow() {
    if (auto d = delegate()) d->windowDidBecomeKey(*this);
}

void Window::resignKey() {
    if (auto d = delegate()) d->windowDidResignKey(*this);
}

// The flag is set before ordering out, which leaves it alone; the next ordering in clears it.
void Window::miniaturize() {
    if (!visible_) return;
    miniaturized_ = true;
    orderOut();
}

bool Window::isZoomed() const { return unzoomedFrame_.has_value(); }

// A toggle: the saved frame is both the way back and the mark that the window is zoomed. It is set
// or cleared before `setFrame`, so a delegate told of the resize already gets the right answer
// from `isZoomed`.
void Window::zoom() {
    if ((styleMask_ & StyleMask::resizable) == 0) return;
    if (unzoomedFrame_) {
        const Rect back = *unzoomedFrame_;
        unzoomedFrame_.reset();
        setFrame(back);
        return;
    }
    // The screen that holds the window's centre, else the main one.
    std::optional<Screen> screen;
    // The loop does not stop at a match, so if several screens contain the centre the last one is
    // used.
    for (const auto& sc : Screen::screens()) {
        if (sc.frame.contains(frame_.center())) screen = sc;
    }
    if (!screen) screen = Screen::primary();
    if (!screen) return;
    unzoomedFrame_ = frame_;
    setFrame(screen->visibleFrame);
}

// In window coordinates, with y measured up from the bottom of the frame; the button is centred in
// the title bar's height. Empty for an untitled window or a part that is not a button.
std::optional<Rect> Window::titleBarButtonFrame(FramePart button) const {
    if (!isTitled()) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (kTitleBarButtons[i] != button) continue;
        const double y = frame_.height() - titleBarHeight / 2 - kTitleButtonSize / 2;
        return Rect(kTitleButtonInset + i * kTitleButtonSpacing, y, kTitleButtonSize, kTitleButtonSize);
    }
    return std::nullopt;
}

// A disabled button still takes the press in `framePartAt`; `trackFrame` then drops it at release.
bool Window::isTitleBarButtonEnabled(FramePart button) const {
    switch (button) {
        case FramePart::closeButton: return (styleMask_ & StyleMask::closable) != 0;
        case FramePart::miniaturizeButton: return (styleMask_ & StyleMask::miniaturizable) != 0;
        case FramePart::zoomButton: return (styleMask_ & StyleMask::resizable) != 0;
        default: return false;
    }
}

// Tested from the most specific part to the least: buttons, corners, edges, then the title bar.
// The top strip of a resizable window therefore resizes it instead of moving it. An untitled
// window has no parts, so presses on it go to its views.
FramePart Window::framePartAt(Point p) const {
    if (!isTitled()) return FramePart::none;
    const double w = frame_.width(), h = frame_.height();
    if (p.x < 0 || p.y < 0 || p.x > w || p.y > h) return FramePart::none;
    for (const FramePart b : kTitleBarButtons) {
        // The slop widens the close button's zone to x 7 to 23. It must stay under half the gap of
        // 8 between buttons, or neighbouring zones would overlap and the earlier one would win.
        if (titleBarButtonFrame(b)->insetBy(-kTitleButtonSlop, -kTitleButtonSlop).contains(p)) return b;
    }
    if ((styleMask_ & StyleMask::resizable) != 0) {
        const bool left = p.x < resizeEdge, right = p.x >= w - resizeEdge;
        const bool bottom = p.y < resizeEdge, top = p.y >= h - resizeEdge;
        const bool nearLeft = p.x < resizeCorner, nearRight = p.x >= w - resizeCorner;
        const bool nearBottom = p.y < resizeCorner, nearTop = p.y >= h - resizeCorner;
        // A corner is an L shape: close to one side and within the longer corner distance of the
        // other. Corners come before edges because a point in a corner usually satisfies an edge
        // test as well.
        if ((left && nearBottom) || (bottom && nearLeft)) return FramePart::bottomLeftCorner;
        if ((right && nearBottom) || (bottom && nearRight)) return FramePart::bottomRightCorner;
        if ((left && nearTop) || (top && nearLeft)) return FramePart::topLeftCorner;
        if ((right && nearTop) || (top && nearRight)) return FramePart::topRightCorner;
        if (left) return FramePart::leftEdge;
        if (right) return FramePart::rightEdge;
        if (bottom) return FramePart::bottomEdge;
        if (top) return FramePart::topEdge;
    }
    return p.y >= h - titleBarHeight ? FramePart::titleBar : FramePart::none;
}

namespace {
// Turns a location with y growing downwards into screen coordinates with y growing upwards: with a
// primary height of 900, y 200 becomes 700. The global location is used because the location in
// the window shifts as the window itself moves under the pointer.
Point screenPointOfEvent(const UIEvent& e) { return Point{e.globalLocation.x, appkit_detail::primaryHeight() - e.globalLocation.y}; }

bool isTitleBarButton(FramePart part) {
    return part == FramePart::closeButton || part == FramePart::miniaturizeButton || part == FramePart::zoomButton;
}
}  // namespace

// Remembers the frame and pointer at the press. Later steps are measured from these and not from
// the previous event, so rounding does not add up over a long drag.
bool Window::beginFrameTracking(const UIEvent& e) {
    const FramePart part = framePartAt(e.locationInWindow);
    if (part == FramePart::none) return false;
    frameTracking_ = FrameTracking{part, frame_, screenPointOfEvent(e)};
    return true;
}

// Without a drag in progress the start point is `p` itself, so both offsets are zero.
Rect Window::resizedFrame(FramePart edge, Point p) const {
    const Rect f = frameTracking_ ? frameTracking_->startFrame : frame_;
    const Point start = frameTracking_ ? frameTracking_->startPoint : p;
    const double dx = std::round(p.x - start.x), dy = std::round(p.y - start.y);
    const double minWidth = std::max(contentMinSize_.width, kSmallestResizedContent);
    const double minHeight = std::max(contentMinSize_.height, kSmallestResizedContent) + (isTitled() ? titleBarHeight : 0);
    const bool left = edge == FramePart::leftEdge || edge == FramePart::topLeftCorner || edge == FramePart::bottomLeftCorner;
    const bool right = edge == FramePart::rightEdge || edge == FramePart::topRightCorner || edge == FramePart::bottomRightCorner;
    const bool top = edge == FramePart::topEdge || edge == FramePart::topLeftCorner || edge == FramePart::topRightCorner;
    const bool bottom = edge == FramePart::bottomEdge || edge == FramePart::bottomLeftCorner || edge == FramePart::bottomRightCorner;
    // The edge opposite the one dragged stays; the dragged one stops at the minimum size.
    double minX = f.minX(), maxX = f.maxX(), minY = f.minY(), maxY = f.maxY();
    // Take a frame from x 100 to 400 with a minimum width of 200. Dragging the left edge by 150
    // asks for x 250, but the limit is 400 - 200 = 200, so the edge stops there and the right one
    // stays at 400.
    if (left) minX = std::min(f.minX() + dx, maxX - minWidth);
    if (right) maxX = std::max(f.maxX() + dx, minX + minWidth);
    if (bottom) minY = std::min(f.minY() + dy, maxY - minHeight);
    if (top) maxY = std::max(f.maxY() + dy, minY + minHeight);
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Works on a copy of the tracking, as the member is cleared before a button acts. Drag events do
// nothing for a button, so sliding off it before release cancels the press.
void Window::trackFrame(const UIEvent& e, bool released) {
    if (!frameTracking_) return;
    const FrameTracking tracking = *frameTracking_;
    if (isTitleBarButton(tracking.part)) {
        if (!released) return;
        // Cleared before the early return and before the action, so the drag has ended whichever
        // way this goes and delegate code run by a close finds none in progress.
        frameTracking_.reset();
        // A button acts when the button goes up over it.
        if (framePartAt(e.locationInWindow) != tracking.part || !isTitleBarButtonEnabled(tracking.part)) return;
        if (tracking.part == FramePart::closeButton) performClose();
        else if (tracking.part == FramePart::miniaturizeButton) miniaturize();
        else zoom();
        return;
    }
    const Point p = screenPointOfEvent(e);
    if (tracking.part == FramePart::titleBar) {
        setFrameOrigin(Point{tracking.startFrame.minX() + std::round(p.x - tracking.startPoint.x),
                             tracking.startFrame.minY() + std::round(p.y - tracking.startPoint.y)});
    } else {
        // A person's resize ends a zoom.
        unzoomedFrame_.reset();
        setFrame(resizedFrame(tracking.part, p));
    }
    // The release applies its own position first. Clearing must come after that, because
    // `resizedFrame` reads the start frame from the tracking.
    if (released) frameTracking_.reset();
}

// Asks the delegate, which may refuse; `close` itself does not ask.
void Window::performClose() {
    if (auto d = delegate(); d && !d->windowShouldClose(*this)) return;
    close();
}

// The delegate hears of it while the window is still showing. Closing only orders the window out;
// the object lives on while it has owners and can be ordered in again.
void Window::close() {
    auto keep = shared_from_this();
    if (auto d = delegate()) d->windowWillClose(*this);
    orderOut();
}

// The new view's willingness is checked before the old one is asked to resign, so a refusal at
// that point changes nothing. If the new view then declines in `becomeFirstResponder`, the old one
// has already resigned and the window is left without a first responder. Null clears it.
bool Window::makeFirstResponder(std::shared_ptr<View> view) {
    auto old = firstResponder_.lock();
    if (old == view) return true;
    if (view && !view->acceptsFirstResponder()) return false;
    if (old && !old->resignFirstResponder()) return false;
    if (view && !view->becomeFirstResponder()) {
        firstResponder_.reset();
        return false;
    }
    firstResponder_ = view;
    return true;
}

// The argument is ignored: the rectangles of the whole window are declared anew at the next
// `cursorAt`.
void Window::invalidateCursorRects(const View*) { cursorRectsValid_ = false; }

namespace {
// The old rectangles go before the hidden test, so a hidden view keeps none. The subviews are
// copied because `resetCursorRects` may change the tree.
void rebuildCursorRects(View& v) {
    v.discardCursorRects();
    if (v.isHidden()) return;
    v.resetCursorRects();
    for (auto& s : std::vector<std::shared_ptr<View>>(v.subviews())) rebuildCursorRects(*s);
}

// Each match overwrites the last, so the one drawn on top wins: subviews over their superview,
// later siblings over earlier ones, and later rectangles within a view. Clipping to the visible
// part keeps scrolled-off areas from setting the cursor.
void findCursor(View& v, Point windowPoint, std::optional<Cursor>& found) {
    if (v.isHidden()) return;
    const Point p = v.convertFromWindow(windowPoint);
    const Rect visible = v.visibleRect();
    for (const auto& cr : v.cursorRects()) {
        const Rect r = cr.rect.intersection(visible);
        if (!r.isNull() && r.contains(p)) found = cr.cursor;
    }
    for (auto& s : std::vector<std::shared_ptr<View>>(v.subviews())) findCursor(*s, windowPoint, found);
}
}  // namespace

// Only the declarations are cached; the tree is walked on each call. Empty means that no rectangle
// covers the point.
std::optional<Cursor> Window::cursorAt(Point windowPoint) {
    if (!content_) return std::nullopt;
    if (!cursorRectsValid_) {
        rebuildCursorRects(*content_);
        cursorRectsValid_ = true;
    }
    std::optional<Cursor> found;
    findCursor(*content_, windowPoint, found);
    return found;
}

void Window::layoutIfNeeded() {
    if (content_) content_->layoutSubtreeIfNeeded();
}

// Only the origin of `dest` is used; the size comes from the window's frame. `base` is read up
// front because `displayTree` is given a complete transform, not one relative to the current one.
void Window::render(GraphicsContext& g, const Rect& dest) {
    layoutIfNeeded();
    const AffineTransform base = g.transform();
    g.save();
    // The layer fades the finished picture as a whole; applying the alpha to each shape would let
    // the background show through the content.
    const bool layered = alpha_ < 1;
    if (layered) g.beginLayer(alpha_);
    const Rect box(dest.minX(), dest.minY(), frame_.width(), frame_.height());
    const double radius = isTitled() ? 10 : 0;
    if (shadow_ && !opaque_) {
        // A transparent window's shadow follows its content's outline: the rounded material of a
        // heads-up panel, else the frame. Only the shadow outside the outline is drawn.
        double r = 0;
        if (auto effect = std::dynamic_pointer_cast<VisualEffectView>(content_)) r = effect->cornerRadius;
        const Path outline = r > 0 ? Path::roundedRect(box, r) : Path::rect(box);
        // Under the even-odd rule the ring around the outline is covered once and drawn, while the
        // inside is covered twice and left out. The black fill is thus clipped away and its shadow
        // remains. The margin of 64 has to exceed the shadow's reach, or the shadow would be cut
        // off.
        Path outside = Path::rect(box.insetBy(-64, -64));
        outside.append(outline);
        g.save();
        g.clip(outside, FillRule::evenOdd);
        g.setShadow(Shadow{{0, 6}, 18, Color::black(0.35)});
        g.fill(outline, Color::black());
        g.restore();
    }
    if (opaque_ || background_) {
        // An opaque window without its own background takes the system colour. A fully clear
        // background is skipped, and its shadow with it.
        const Color bg = background_.value_or(g.color(SystemColor::windowBackground));
        if (bg.alpha > 0) {
            g.save();
            if (shadow_) g.setShadow(Shadow{{0, 8}, 24, Color::black(0.35)});
            g.fill(radius > 0 ? Path::roundedRect(box, radius) : Path::rect(box), bg);
            g.restore();
        }
    }
    if (isTitled()) {
        const Rect bar(box.minX(), box.minY(), box.width(), titleBarHeight);
        g.save();
        g.clip(Path::roundedRect(box, radius));
        g.fillRect(bar, g.color(SystemColor::windowBackground));
        g.fillRect(Rect(bar.minX(), bar.maxY() - 1, bar.width(), 1), g.color(SystemColor::separator));
        const Color dots[3] = {Color::rgb(1, 0.37, 0.34), Color::rgb(1, 0.74, 0.18), Color::rgb(0.16, 0.78, 0.25)};
        for (int i = 0; i < 3; ++i) {
            // A button the window's style does not allow is drawn without its colour.
            const Rect r = *titleBarButtonFrame(kTitleBarButtons[i]);
            const Color ink = isTitleBarButtonEnabled(kTitleBarButtons[i]) ? dots[i] : g.color(SystemColor::separator);
            // The button's frame counts y from the bottom and the image from the top, so its upper
            // edge `maxY` becomes the smaller y here.
            g.fill(Path::oval(Rect(box.minX() + r.minX(), box.minY() + frame_.height() - r.maxY(), r.width(), r.height())), ink);
        }
        AttributedString t(title_, TextAttributes{Font::system(13, FontWeight::semibold), g.color(SystemColor::label)},
                           ParagraphStyle{TextAlignment::center, LineBreak::truncateTail, 1});
        // Leaves 80 on each side, past the last button's end at 61, and keeps the title centred: a
        // bar 400 wide gives it 240.
        const Size ts = measureText(t, std::max(0.0, bar.width() - 160));
        g.drawText(t, Rect(bar.minX() + 80, bar.midY() - ts.height / 2, std::max(0.0, bar.width() - 160), std::ceil(ts.height)));
        g.restore();
    }
    if (content_) {
        // Window coordinates have y growing upwards from the bottom edge of the frame.
        const AffineTransform windowToImage{1, 0, 0, -1, box.minX(), box.minY() + frame_.height()};
        const Rect f = content_->frame();
        const Rect b = content_->bounds();
        // A flipped view has its top at the bounds' `minY`. With a content 200 high at y 0 and a
        // bounds origin of 50, y 50 maps to window y 200 and y 250 to 0.
        const AffineTransform contentToWindow =
            content_->isFlipped() ? AffineTransform{1, 0, 0, -1, f.minX() - b.minX(), f.minY() + f.height() + b.minY()}
                                  : AffineTransform{1, 0, 0, 1, f.minX() - b.minX(), f.minY() - b.minY()};
        g.save();
        if (radius > 0) g.clip(Path::roundedRect(box, radius));
        // Read from right to left: content to window, window to image, then the caller's
        // transform.
        content_->displayTree(g, base.after(windowToImage).after(contentToWindow));
        g.restore();
    }
    if (layered) g.endLayer();
    g.restore();
}

// A handler may close the window and release its last owner; `keep` holds it until delivery is
// over.
void Window::sendEvent(const UIEvent& e) {
    auto keep = shared_from_this();
    deliverMouse(e);
}

// The pressed view is held weakly, so if it is destroyed during a drag the remaining events are
// dropped. Types without a case are ignored.
void Window::deliverMouse(const UIEvent& e) {
    switch (e.type) {
        case UIEvent::Type::leftMouseDown:
        case UIEvent::Type::rightMouseDown: {
            if (e.type == UIEvent::Type::leftMouseDown && beginFrameTracking(e)) {
                // Forgets an earlier pressed view, so it gets no part of a drag that belongs to
                // the frame.
                mouseDown_.reset();
                return;
            }
            auto hit = content_ ? content_->hitTest(e.locationInWindow) : nullptr;
            if (!hit) return;
            mouseDown_ = hit;
            // The focus moves before the press is delivered. The result is ignored: the view gets
            // the press even if the old responder will not resign.
            if (hit->acceptsFirstResponder()) makeFirstResponder(hit);
            if (e.type == UIEvent::Type::leftMouseDown) hit->mouseDown(e);
            else hit->rightMouseDown(e);
            break;
        }
        case UIEvent::Type::leftMouseDragged:
            if (frameTracking_) return trackFrame(e, false);
            if (auto v = mouseDown_.lock()) v->mouseDragged(e);
            break;
        case UIEvent::Type::leftMouseUp:
        case UIEvent::Type::rightMouseUp: {
            if (frameTracking_ && e.type == UIEvent::Type::leftMouseUp) return trackFrame(e, true);
            auto v = mouseDown_.lock();
            // Cleared before `mouseUp` runs, so the press is over by the time the handler acts.
            mouseDown_.reset();
            if (v && e.type == UIEvent::Type::leftMouseUp) v->mouseUp(e);
            break;
        }
        case UIEvent::Type::scrollWheel:
            if (auto hit = content_ ? content_->hitTest(e.locationInWindow) : nullptr) hit->scrollWheel(e);
            break;
        case UIEvent::Type::keyDown: {
            auto fr = firstResponder_.lock();
            // Without a first responder the content view gets the key.
            if (!fr) fr = content_;
            if (fr) fr->keyDown(e);
            break;
        }
        default: break;
    }
}

// ---- animation --------------------------------------------------------------------------------

void AnimationGroup::animateAlpha(const std::shared_ptr<Window>& window, double target) {
    auto* s = state();
    if (!s || !window) return;
    if (!std::isfinite(target)) return;
    target = target < 0 ? 0 : (target > 1 ? 1 : target);
    // A new animation of the same window takes over from a running one.
    std::erase_if(s->animations, [&](const appkit_detail::AlphaAnimation& a) { return a.window.lock() == window; });
    if (!(duration_ > 0)) {
        window->setAlphaValue(target);
        return;
    }
    s->animations.push_back({window, window->alphaValue(), target, mediaTime(), duration_, id_});
    appkit_detail::startAnimating(*s);
}

// The completion hangs on its own timer, not on the animation ticks, so it also runs for a group
// that animated nothing. Without a state it is called at once, otherwise later from the main
// queue, even for a duration of zero. If the state has been replaced by then, it is not called.
void runAnimationGroup(double duration, const std::function<void(AnimationGroup&)>& changes, std::function<void()> completion) {
    auto* s = state();
    if (!std::isfinite(duration) || duration < 0) duration = 0;
    const std::uint64_t id = s ? s->nextGroup++ : 0;
    AnimationGroup group(duration, id);
    if (changes) changes(group);
    if (!s) {
        if (completion) completion();
        return;
    }
    const std::uint64_t token = s->token;
    mainQueue()->asyncAfter(duration, [token, id, completion = std::move(completion)] {
        auto* st = state();
        if (!st || st->token != token) return;
        // Animations of this group still running end at their targets.
        std::vector<appkit_detail::AlphaAnimation> finished;
        // The finished ones are collected first and applied afterwards, so no window code runs
        // while the list is being edited.
        std::erase_if(st->animations, [&](const appkit_detail::AlphaAnimation& a) {
            if (a.group != id) return false;
            finished.push_back(a);
            return true;
        });
        for (auto& a : finished) {
            if (auto w = a.window.lock()) w->setAlphaValue(a.to);
        }
        if (completion) completion();
    });
}

namespace appkit_detail {

namespace {
// One step of a chain that schedules itself until no animation is left. The token, not a pointer,
// is carried along, so a step that arrives after the state was replaced just ends.
void animationTick(std::uint64_t token) {
    auto* st = state();
    if (!st || st->token != token) return;
    const double now = mediaTime();
    std::vector<std::pair<std::weak_ptr<Window>, double>> updates;
    std::erase_if(st->animations, [&](const AlphaAnimation& a) {
        const double t = a.duration > 0 ? (now - a.start) / a.duration : 1;
        if (t >= 1) {
            updates.emplace_back(a.window, a.to);
            return true;
        }
        // Linear: from 1 to 0 over 0.5 seconds, after 0.25 seconds t is 0.5 and so is the alpha.
        // At t of 1 or more the exact target is used instead, so no rounding remains.
        updates.emplace_back(a.window, a.from + (a.to - a.from) * (t < 0 ? 0 : t));
        return false;
    });
    for (auto& [w, v] : updates) {
        if (auto win = w.lock()) win->setAlphaValue(v);
    }
    if (st->animations.empty()) {
        // Without this `startAnimating` would take the chain to be still running and never start
        // another.
        st->ticking = false;
        return;
    }
    mainQueue()->asyncAfter(1.0 / 60, [token] { animationTick(token); });
}
}  // namespace

// `ticking` keeps it to one chain of timers, which serves all animations; one added meanwhile is
// picked up by the next tick.
void startAnimating(State& s) {
    if (s.ticking || s.animations.empty()) return;
    s.ticking = true;
    const std::uint64_t token = s.token;
    mainQueue()->asyncAfter(1.0 / 60, [token] { animationTick(token); });
}

}  // namespace appkit_detail

}  // namespace platform
