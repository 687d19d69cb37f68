/*
 * Stands in for a real drawing target by appending a DrawOp to one list for each drawing call it
 * receives. The overridden hooks all start from base, which captures the context's current
 * opacity, shadow, transform and save depth, and then add the arguments of their own operation.
 * Geometry is stored untransformed, and deviceBounds applies the captured transform on request.
 * The query methods return copies filtered from that list in drawing order.
 */
#include "platform/graphics/RecordingContext.hpp"

namespace platform {

// Which rectangle counts depends on the kind, and layer operations have none, so they give an
// empty one. Line width and shadow are not added: a path 10 wide stroked at width 4 still reports
// 10 under an identity transform.
Rect DrawOp::deviceBounds() const {
    switch (kind) {
        case Kind::fill:
        case Kind::stroke:
        case Kind::gradient:
        case Kind::clip: return transform.apply(path.bounds());
        case Kind::image:
        case Kind::text: return transform.apply(rect);
        default: return Rect{};
    }
}

RecordingContext::RecordingContext(SystemLook look) { setLook(std::move(look)); }

// The state is copied at the time of the call, so later changes to the context do not alter
// operations already recorded.
DrawOp RecordingContext::base(DrawOp::Kind kind) const {
    DrawOp op;
    op.kind = kind;
    op.alpha = alpha();
    op.shadow = shadow();
    op.transform = transform();
    op.depth = saveDepth();
    return op;
}

std::vector<DrawOp> RecordingContext::ops(DrawOp::Kind kind) const {
    std::vector<DrawOp> out;
    for (const auto& op : ops_) {
        if (op.kind == kind) out.push_back(op);
    }
    return out;
}

std::vector<std::string> RecordingContext::texts() const {
    std::vector<std::string> out;
    for (const auto& op : ops_) {
        if (op.kind == DrawOp::Kind::text) out.push_back(op.text.string());
    }
    return out;
}

std::vector<std::string> RecordingContext::images() const {
    std::vector<std::string> out;
    for (const auto& op : ops_) {
        if (op.kind == DrawOp::Kind::image) out.push_back(op.image.description());
    }
    return out;
}

void RecordingContext::doClip(const Path& path, FillRule rule) {
    DrawOp op = base(DrawOp::Kind::clip);
    op.path = path;
    op.rule = rule;
    ops_.push_back(std::move(op));
}

void RecordingContext::doFill(const Path& path, const Color& color, FillRule rule) {
    DrawOp op = base(DrawOp::Kind::fill);
    op.path = path;
    op.color = color;
    op.rule = rule;
    ops_.push_back(std::move(op));
}

void RecordingContext::doStroke(const Path& path, const Color& color, const StrokeStyle& style) {
    DrawOp op = base(DrawOp::Kind::stroke);
    op.path = path;
    op.color = color;
    op.style = style;
    ops_.push_back(std::move(op));
}

void RecordingContext::doFillGradient(const Path& path, const LinearGradient& gradient) {
    DrawOp op = base(DrawOp::Kind::gradient);
    op.path = path;
    op.gradient = gradient;
    ops_.push_back(std::move(op));
}

void RecordingContext::doDrawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing) {
    DrawOp op = base(DrawOp::Kind::image);
    op.image = image;
    op.rect = dest;
    op.imageDrawing = drawing;
    ops_.push_back(std::move(op));
}

void RecordingContext::doDrawText(const AttributedString& text, const Rect& box) {
    DrawOp op = base(DrawOp::Kind::text);
    op.text = text;
    op.rect = box;
    ops_.push_back(std::move(op));
}

void RecordingContext::doBeginLayer(double a) {
    DrawOp op = base(DrawOp::Kind::beginLayer);
    // Replaces the context opacity that base filled in, since for layers this field holds the
    // layer's own opacity.
    op.alpha = a;
    ops_.push_back(std::move(op));
}

void RecordingContext::doEndLayer(double a) {
    DrawOp op = base(DrawOp::Kind::endLayer);
    op.alpha = a;
    ops_.push_back(std::move(op));
}

}  // namespace platform
