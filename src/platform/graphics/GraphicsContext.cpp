/*
 * Keeps the graphics state on a stack and screens drawing calls before passing them to the
 * backend's hooks. Saves and layers share that one stack, told apart by the isLayer flag, so they
 * have to be closed in the reverse order of opening. The hooks for saving, restoring and layers
 * run after the state has changed, so a backend that reads the transform or alpha there sees the
 * new values.
 */
#include "platform/graphics/GraphicsContext.hpp"

#include <cmath>

namespace platform {

void GraphicsContext::save() {
    stack_.push_back(state_);
    // Cleared so that a restore inside a layer ends this save and not the layer; popping the entry
    // brings the layer's flag back.
    state_.isLayer = false;
    doSave();
}

void GraphicsContext::restore() {
    if (stack_.empty()) return;
    if (state_.isLayer) {
        // Closing a layer by restore still composites it.
        endLayer();
        return;
    }
    state_ = stack_.back();
    stack_.pop_back();
    doRestore();
}

void GraphicsContext::translate(double dx, double dy) { state_.transform = state_.transform.translated(dx, dy); }
void GraphicsContext::scale(double sx, double sy) { state_.transform = state_.transform.scaled(sx, sy); }
void GraphicsContext::concat(const AffineTransform& t) { state_.transform = state_.transform.after(t); }

void GraphicsContext::setAlpha(double a) {
    if (!std::isfinite(a)) a = 1;
    state_.alpha = a < 0 ? 0 : (a > 1 ? 1 : a);
}

// An empty path is passed on, unlike in the fills: it leaves nothing to draw in, whereas filling
// it would merely draw nothing.
void GraphicsContext::clip(const Path& path, FillRule rule) { doClip(path, rule); }

void GraphicsContext::fill(const Path& path, const Color& color, FillRule rule) {
    if (path.isEmpty()) return;
    doFill(path, color, rule);
}

void GraphicsContext::stroke(const Path& path, const Color& color, const StrokeStyle& style) {
    if (path.isEmpty()) return;
    doStroke(path, color, style);
}

void GraphicsContext::fillGradient(const Path& path, const LinearGradient& gradient) {
    if (path.isEmpty()) return;
    doFillGradient(path, gradient);
}

void GraphicsContext::drawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing) {
    if (dest.isEmpty() || !dest.isFinite()) return;
    doDrawImage(image, dest, drawing);
}

void GraphicsContext::drawText(const AttributedString& text, const Rect& box) {
    if (text.empty() || !box.isFinite()) return;
    doDrawText(text, box);
}

void GraphicsContext::drawText(const AttributedString& text, Point origin) {
    const Size s = measureText(text);
    drawText(text, Rect(origin, Size{std::ceil(s.width), std::ceil(s.height)}));
}

void GraphicsContext::drawVectorImageUpright(const Image& image, const Rect& dest, const ImageDrawing& drawing) {
    // Images are drawn upright: find the destination in the image's base space (y down).
    const Rect box = transform().apply(dest);
    const Color tint = drawing.tint.value_or(color(SystemColor::label));
    save();
    // Only the position of the box is kept, which drops any flip. If the transform maps y to 100 -
    // y, a dest at y 20 with height 40 covers 40 to 80 in base space, so the image is drawn
    // downwards from 40.
    setTransform(AffineTransform::translation(box.minX(), box.minY()));
    const bool layered = drawing.alpha < 1;
    if (layered) beginLayer(drawing.alpha);
    image.drawVector(*this, Rect(0, 0, box.width(), box.height()), tint);
    if (layered) endLayer();
    restore();
}

void GraphicsContext::beginLayer(double a) {
    if (!std::isfinite(a)) a = 1;
    a = a < 0 ? 0 : (a > 1 ? 1 : a);
    stack_.push_back(state_);
    state_.isLayer = true;
    state_.layerAlpha = a;
    state_.shadow.reset();
    doBeginLayer(a);
}

void GraphicsContext::endLayer() {
    // Also ignored while a save made inside the layer is still open, because that save cleared the
    // flag.
    if (stack_.empty() || !state_.isLayer) return;
    const double a = state_.layerAlpha;
    state_ = stack_.back();
    stack_.pop_back();
    doEndLayer(a);
}

}  // namespace platform
