/*
 * Keeps the tree of views and carries geometry, drawing, layout and events through it. Parents own
 * their subviews, while the links to superview and window are weak. A view's frame is in its
 * parent's coordinates and its bounds are in its own; one transform per view joins the two and
 * serves conversion, hit testing and drawing. Setters mark a view for display or layout, and the
 * later walks over the tree clear those marks. Most mouse events and key presses that a view does
 * not handle go on to its next responder.
 */
#include "platform/appkit/View.hpp"

#include <algorithm>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/ScrollView.hpp"
#include "platform/appkit/Window.hpp"

namespace platform {

View::View(Rect frame) : frame_(frame) {}
View::~View() = default;

void View::addSubview(std::shared_ptr<View> view) {
    // Adding a view beneath itself would form a cycle, so that does nothing. Adding an existing
    // subview again moves it to the end of the list, which is the front.
    if (!view || view.get() == this || isDescendantOf(*view)) return;
    view->removeFromSuperview();
    // This view must already be held by a shared_ptr: during its constructor weak_from_this is
    // empty, and the child would end up without a superview.
    view->superview_ = weak_from_this();
    subviews_.push_back(view);
    view->setWindowRecursive(window_);
    setNeedsDisplay();
}

void View::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    // The parent's list may hold the last reference, so self keeps this view alive until the
    // method ends.
    auto self = shared_from_this();
    std::erase(parent->subviews_, self);
    superview_.reset();
    // Must come before the window link is cleared, as the window is reached through it. A first
    // responder deeper in the removed subtree gives up focus too.
    if (auto w = window_.lock()) {
        if (auto fr = w->firstResponder(); fr && (fr.get() == this || fr->isDescendantOf(*this))) w->makeFirstResponder(nullptr);
    }
    setWindowRecursive({});
    parent->setNeedsDisplay();
}

bool View::isDescendantOf(const View& ancestor) const {
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        if (v == &ancestor) return true;
    }
    return false;
}

void View::setWindowRecursive(const std::weak_ptr<Window>& window) {
    window_ = window;
    for (auto& s : subviews_) s->setWindowRecursive(window);
    // Called after the subviews are done, so when a view hears of its new window its whole subtree
    // already has it.
    viewDidMoveToWindow();
}

void View::setFrame(const Rect& frame) {
    if (frame == frame_) return;
    const Size old = frame_.size;
    frame_ = frame;
    // A mere move leaves the subviews alone, because their frames are relative to this view.
    if (old != frame_.size) {
        for (auto& s : subviews_) s->resizeWithOldSuperviewSize(old);
        setNeedsLayout();
        updateTrackingAreas();
    }
    if (auto w = window_.lock()) w->invalidateCursorRects(this);
    setNeedsDisplay();
}

void View::resizeWithOldSuperviewSize(Size oldSize) {
    auto parent = superview_.lock();
    if (!parent || autoresizing_ == notSizable) return;
    Rect f = frame_;
    // During setFrame the parent has already stored its new frame, so this is the new size and
    // oldSize the previous one. A parent growing from 300 to 360 wide makes a sizable subview of
    // 100 into 160.
    const Size now = parent->frame().size;
    if (autoresizing_ & widthSizable) f.size.width = std::max(0.0, f.size.width + now.width - oldSize.width);
    if (autoresizing_ & heightSizable) f.size.height = std::max(0.0, f.size.height + now.height - oldSize.height);
    setFrame(f);
}

void View::setBoundsOrigin(Point origin) {
    if (origin == boundsOrigin_) return;
    boundsOrigin_ = origin;
    // Scrolling moves the subviews within the window without touching their frames, so setFrame
    // would not refresh their tracking areas.
    for (auto& s : subviews_) s->updateTrackingAreas();
    if (auto w = window_.lock()) w->invalidateCursorRects(this);
    setNeedsDisplay();
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (auto w = window_.lock()) w->invalidateCursorRects(this);
    if (auto p = superview_.lock()) p->setNeedsDisplay();
    setNeedsDisplay();
}

bool View::isHiddenOrHasHiddenAncestor() const {
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        if (v->hidden_) return true;
    }
    return false;
}

void View::setAlphaValue(double alpha) {
    alpha_ = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
    setNeedsDisplay();
}

namespace {
// From a view's coordinates to its superview's (or the window's, for the content view).
AffineTransform toParent(const View& v, bool parentFlipped) {
    const Rect f = v.frame();
    const Rect b = v.bounds();
    // With equal directions only a shift is needed: for a frame at y 40 and bounds at y 10, y 25
    // becomes 40 - 10 + 25 = 55. With opposite ones y is mirrored: for a frame at y 40, 100 high,
    // and bounds at y 0, y 25 becomes 40 + 100 - 25 = 115.
    if (v.isFlipped() == parentFlipped) return AffineTransform{1, 0, 0, 1, f.minX() - b.minX(), f.minY() - b.minY()};
    // The direction of y changes: the view's top edge is at the parent's maxY (or minY).
    return AffineTransform{1, 0, 0, -1, f.minX() - b.minX(), f.minY() + f.height() + b.minY()};
}
}  // namespace

AffineTransform View::transformToWindow() const {
    AffineTransform t;
    for (const View* v = this; v; v = v->superview_.lock().get()) {
        auto parent = v->superview_.lock();
        const bool parentFlipped = parent ? parent->isFlipped() : false;
        // Works outwards, each parent's step applied after those gathered so far. The topmost view
        // counts as lying in an unflipped parent, because y grows upwards in a window.
        t = toParent(*v, parentFlipped).after(t);
    }
    return t;
}

Point View::convertPoint(Point p, const View* from) const {
    const Point inWindow = from ? from->convertToWindow(p) : p;
    return convertFromWindow(inWindow);
}

Rect View::visibleRect() const {
    Rect visible = bounds();
    // Intersect with every ancestor's bounds, expressed in this view's coordinates.
    const AffineTransform mine = transformToWindow();
    for (auto v = superview_.lock(); v; v = v->superview_.lock()) {
        const Rect theirs = mine.inverted().apply(v->transformToWindow().apply(v->bounds()));
        visible = visible.intersection(theirs);
        if (visible.isNull()) return Rect(bounds().origin, Size{0, 0});
    }
    return visible;
}

std::shared_ptr<View> View::hitTest(Point pointInSuperview) {
    if (hidden_) return nullptr;
    if (!frame_.contains(pointInSuperview)) return nullptr;
    auto parent = superview_.lock();
    const bool parentFlipped = parent ? parent->isFlipped() : false;
    const Point local = toParent(*this, parentFlipped).inverted().apply(pointInSuperview);
    // Later subviews are drawn over earlier ones, so the search runs backwards. A subview reaching
    // outside this view's frame cannot be hit there, as such points were turned away above.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (auto hit = (*it)->hitTest(local)) return hit;
    }
    return shared_from_this();
}

void View::setNeedsDisplay(bool needs) {
    needsDisplay_ = needs;
    if (needs) appkit_detail::touch();
}

void View::draw(GraphicsContext&, const Rect&) {}

void View::displayTree(GraphicsContext& g, const AffineTransform& toImage) {
    if (hidden_) return;
    const bool layered = alpha_ < 1;
    g.save();
    if (layered) g.beginLayer(alpha_);
    // toImage already includes every ancestor, so it replaces the transform. The clip follows it
    // because bounds are in this view's coordinates.
    g.setTransform(toImage);
    g.clipToRect(bounds());
    const SystemLook outer = g.look();
    if (appearance) {
        SystemLook own = outer;
        own.appearance = *appearance;
        g.setLook(std::move(own));
    }
    draw(g, bounds());
    needsDisplay_ = false;
    // Walks a copy, since a draw method may add or remove subviews, which would invalidate
    // iterators into the list.
    for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) {
        s->displayTree(g, toImage.after(toParent(*s, isFlipped())));
    }
    if (appearance) g.setLook(outer);
    if (layered) g.endLayer();
    g.restore();
}

void View::setNeedsLayout(bool needs) {
    needsLayout_ = needs;
    if (needs) appkit_detail::touch();
}

void View::layoutSubtreeIfNeeded() {
    if (needsLayout_) {
        // Cleared before the call, so that a request made during layout survives for the next
        // pass.
        needsLayout_ = false;
        layout();
    }
    for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) s->layoutSubtreeIfNeeded();
}

bool View::acceptsFirstMouse(const UIEvent&) { return false; }

void View::forwardMouse(const UIEvent& event, void (View::*handler)(const UIEvent&)) {
    // The handler points to a virtual method, so the next responder's own override runs.
    if (View* next = nextResponder()) (next->*handler)(event);
}

void View::mouseDown(const UIEvent& e) { forwardMouse(e, &View::mouseDown); }
void View::mouseDragged(const UIEvent& e) { forwardMouse(e, &View::mouseDragged); }
void View::mouseUp(const UIEvent& e) { forwardMouse(e, &View::mouseUp); }
void View::rightMouseDown(const UIEvent& e) { forwardMouse(e, &View::rightMouseDown); }
void View::mouseMoved(const UIEvent&) {}
void View::mouseEntered(const UIEvent&) {}
void View::mouseExited(const UIEvent&) {}
void View::scrollWheel(const UIEvent& e) { forwardMouse(e, &View::scrollWheel); }

void View::keyDown(const UIEvent& e) {
    if (View* next = nextResponder()) {
        next->keyDown(e);
        return;
    }
    Application::shared().beep();
}

bool View::performKeyEquivalent(const UIEvent& e) {
    for (auto& s : std::vector<std::shared_ptr<View>>(subviews_)) {
        // A hidden subview is skipped together with everything beneath it.
        if (!s->isHidden() && s->performKeyEquivalent(e)) return true;
    }
    return false;
}

bool View::respondsToAction(const std::string&) const { return false; }
bool View::performAction(const std::string&) { return false; }

void View::addTrackingArea(TrackingAreaRef area) {
    if (!area) return;
    trackingAreas_.push_back(std::move(area));
}

void View::removeTrackingArea(const TrackingAreaRef& area) { std::erase(trackingAreas_, area); }

void View::addCursorRect(const Rect& rect, Cursor cursor) { cursorRects_.push_back({rect, cursor}); }

std::shared_ptr<ScrollView> View::enclosingScrollView() const {
    for (auto v = superview_.lock(); v; v = v->superview_.lock()) {
        if (auto sv = std::dynamic_pointer_cast<ScrollView>(v)) return sv;
    }
    return nullptr;
}

bool View::scrollRectToVisible(const Rect& rect) {
    // Find the nearest clip view above and move its bounds so that the rectangle shows.
    for (auto v = superview_.lock(); v; v = v->superview_.lock()) {
        auto clip = std::dynamic_pointer_cast<ClipView>(v);
        if (!clip) continue;
        const Rect inClip = clip->transformToWindow().inverted().apply(transformToWindow().apply(rect));
        Rect b = clip->bounds();
        Point origin = b.origin;
        // Moves no further than needed: with bounds from 0 to 300, a rectangle from 350 to 400
        // gives the origin 400 - 300 = 100.
        if (inClip.minX() < b.minX()) origin.x = inClip.minX();
        else if (inClip.maxX() > b.maxX()) origin.x = inClip.maxX() - b.width();
        if (inClip.minY() < b.minY()) origin.y = inClip.minY();
        else if (inClip.maxY() > b.maxY()) origin.y = inClip.maxY() - b.height();
        if (origin == b.origin) return false;
        clip->scrollToPoint(origin);
        if (auto sv = clip->enclosingScrollView(); sv && sv->contentView() == clip) sv->reflectScrolledClipView(*clip);
        // The clip view may have constrained the move, so the answer depends on where it really
        // ended up.
        return clip->bounds().origin != b.origin;
    }
    return false;
}

}  // namespace platform
