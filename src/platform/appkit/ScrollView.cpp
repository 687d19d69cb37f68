/*
 * Scrolls a document by moving the clip view's bounds origin while the document's frame stays put.
 * Wheel events and document changes both go through scrollToPoint, which asks the virtual
 * constrainBoundsRect for a valid rectangle and applies only its origin. The document is the clip
 * view's first subview, and the clip view is kept as large as the scroll view.
 */
#include "platform/appkit/ScrollView.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

bool ClipView::isFlipped() const {
    auto doc = documentView();
    return doc ? doc->isFlipped() : false;
}

std::shared_ptr<View> ClipView::documentView() const { return subviews().empty() ? nullptr : subviews().front(); }

// Removes all subviews, then applies the current scroll position again so that it is valid for the
// new document's size.
void ClipView::setDocumentView(std::shared_ptr<View> view) {
    while (!subviews().empty()) subviews().front()->removeFromSuperview();
    if (view) addSubview(std::move(view));
    scrollToPoint(bounds().origin);
}

Rect ClipView::constrainBoundsRect(const Rect& proposed) const {
    Rect r = proposed;
    const Rect doc = documentRect();
    // The furthest origin that still fills the clip view: a document 1000 high in a clip 300 high
    // allows y from 0 to 700. If the document is the smaller one, max picks its start and it
    // cannot scroll.
    const double maxX = std::max(doc.minX(), doc.maxX() - r.width());
    const double maxY = std::max(doc.minY(), doc.maxY() - r.height());
    // A NaN would pass through both comparisons below and become the scroll position, so it falls
    // back to the document's start.
    double x = std::isfinite(r.minX()) ? r.minX() : doc.minX();
    double y = std::isfinite(r.minY()) ? r.minY() : doc.minY();
    x = std::min(std::max(x, doc.minX()), maxX);
    y = std::min(std::max(y, doc.minY()), maxY);
    return Rect(x, y, r.width(), r.height());
}

void ClipView::scrollToPoint(Point point) {
    const Rect constrained = constrainBoundsRect(Rect(point, frame().size));
    setBoundsOrigin(constrained.origin);
}

Rect ClipView::documentRect() const {
    auto doc = documentView();
    if (!doc) return Rect(0, 0, 0, 0);
    return doc->frame();
}

Rect ClipView::documentVisibleRect() const {
    auto doc = documentView();
    if (!doc) return bounds();
    const Rect b = bounds();
    const Rect f = doc->frame();
    return Rect(b.minX() - f.minX(), b.minY() - f.minY(), b.width(), b.height());
}

ScrollView::ScrollView(Rect frame) : View(frame) {}

void ScrollView::setContentView(std::shared_ptr<ClipView> clip) {
    // Read before clip_ changes, because the document is reached only through the clip view.
    auto doc = documentView();
    if (clip_) clip_->removeFromSuperview();
    clip_ = std::move(clip);
    if (!clip_) return;
    addSubview(clip_);
    tile();
    if (doc) clip_->setDocumentView(doc);
}

std::shared_ptr<View> ScrollView::documentView() const { return clip_ ? clip_->documentView() : nullptr; }

void ScrollView::setDocumentView(std::shared_ptr<View> view) {
    if (!clip_) setContentView(std::make_shared<ClipView>());
    clip_->setDocumentView(std::move(view));
}

Rect ScrollView::documentVisibleRect() const { return clip_ ? clip_->documentVisibleRect() : Rect{}; }

void ScrollView::reflectScrolledClipView(const ClipView&) {
    ++reflectCount_;
    setNeedsDisplay();
}

void ScrollView::scrollWheel(const UIEvent& e) {
    if (!clip_) return;
    const double factor = e.hasPreciseScrollingDeltas ? 1 : lineScroll;
    const double dx = std::isfinite(e.scrollingDeltaX) ? e.scrollingDeltaX * factor : 0;
    const double dy = std::isfinite(e.scrollingDeltaY) ? e.scrollingDeltaY * factor : 0;
    if (dx == 0 && dy == 0) return;
    const Point o = clip_->bounds().origin;
    // A positive delta moves the content towards the start (left, or the top of the document).
    const double ny = clip_->isFlipped() ? o.y - dy : o.y + dy;
    // In a flipped document at y 50, a delta of 20 leads to y 30; in an unflipped one it leads to
    // 70, since the top lies at the larger y.
    clip_->scrollToPoint(Point{o.x - dx, ny});
    reflectScrolledClipView(*clip_);
}

void ScrollView::tile() {
    if (clip_) clip_->setFrame(Rect(0, 0, frame().width(), frame().height()));
}

void ScrollView::layout() { tile(); }

void ScrollView::resizeWithOldSuperviewSize(Size oldSize) {
    View::resizeWithOldSuperviewSize(oldSize);
    tile();
}

void ScrollView::draw(GraphicsContext& g, const Rect& dirty) {
    if (drawsBackground) g.fillRect(dirty, g.color(SystemColor::controlBackground));
}

}  // namespace platform
