#pragma once
// A drawing context that draws nothing and records every operation with the state it was made
// in, for tests to assert on.

#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.hpp"

namespace platform {

struct DrawOp {
    enum class Kind { fill, stroke, gradient, clip, image, text, beginLayer, endLayer };

    Kind kind = Kind::fill;
    /// The outline, in the user space of the operation (fill, stroke, gradient, clip).
    Path path;
    FillRule rule = FillRule::nonZero;
    /// The colour as given (fill, stroke); the context's opacity is in `alpha`.
    Color color;
    StrokeStyle style;
    LinearGradient gradient;
    /// Destination of an image, box of a text (user space).
    Rect rect;
    Image image = Image::drawn("", Size{}, nullptr);
    ImageDrawing imageDrawing;
    AttributedString text;
    /// The context's opacity at the time; for a layer, the layer's opacity.
    double alpha = 1;
    std::optional<Shadow> shadow;
    AffineTransform transform;
    /// Save depth at the time.
    int depth = 0;

    /// The colour as it reaches the device: the colour's alpha times the context's opacity.
    Color effectiveColor() const { return color.withAlpha(color.alpha * alpha); }
    /// The operation's rectangle (path bounds, image or text box) in the context's base space.
    Rect deviceBounds() const;
};

class RecordingContext : public GraphicsContext {
public:
    explicit RecordingContext(SystemLook look = {});

    const std::vector<DrawOp>& ops() const { return ops_; }
    /// The operations of one kind, in order.
    std::vector<DrawOp> ops(DrawOp::Kind kind) const;
    /// The plain text of every text operation, in order.
    std::vector<std::string> texts() const;
    /// The descriptions of every drawn image, in order.
    std::vector<std::string> images() const;
    void clear() { ops_.clear(); }

protected:
    void doClip(const Path& path, FillRule rule) override;
    void doFill(const Path& path, const Color& color, FillRule rule) override;
    void doStroke(const Path& path, const Color& color, const StrokeStyle& style) override;
    void doFillGradient(const Path& path, const LinearGradient& gradient) override;
    void doDrawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing) override;
    void doDrawText(const AttributedString& text, const Rect& box) override;
    void doBeginLayer(double alpha) override;
    void doEndLayer(double alpha) override;

private:
    DrawOp base(DrawOp::Kind kind) const;
    std::vector<DrawOp> ops_;
};

}  // namespace platform
