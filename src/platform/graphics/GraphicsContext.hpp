#pragma once
// The drawing context that views draw into. Coordinates are points in the context's user space,
// which the current transform maps to the device. A view that is not flipped sees y growing
// upwards; text and images are always drawn upright whatever the direction of y.
//
// Two backends: RecordingContext keeps every operation for tests to assert on; BitmapContext
// (cairo and pango) renders into pixels that can be written as a PNG image.

#include <optional>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/AttributedString.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/Path.hpp"

namespace platform {

struct Shadow {
    /// Offset in the user space of the context; a negative y moves the shadow down in a view
    /// that is not flipped.
    Point offset;
    double blurRadius = 0;
    Color color = Color::black(1.0 / 3);
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

struct LinearGradient {
    Color from;
    Color to;
    Point start;
    Point end;
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

enum class Interpolation { none, low, high };

struct ImageDrawing {
    double alpha = 1;
    /// The colour of a template image; absent: the label colour of the look.
    std::optional<Color> tint;
    Interpolation interpolation = Interpolation::high;
    friend bool operator==(const ImageDrawing&, const ImageDrawing&) = default;
};

class GraphicsContext {
public:
    virtual ~GraphicsContext() = default;
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // ---- look -------------------------------------------------------------------------------
    const SystemLook& look() const { return look_; }
    void setLook(SystemLook look) { look_ = std::move(look); }
    Color color(SystemColor which) const { return look_.color(which); }

    // ---- graphics state (saved and restored together with the clip) ---------------------------
    void save();
    /// Restores the state of the matching save; an unmatched restore does nothing.
    void restore();
    int saveDepth() const { return static_cast<int>(stack_.size()); }

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void concat(const AffineTransform& t);
    /// The transform from user space to the context's base space (points of the whole image).
    const AffineTransform& transform() const { return state_.transform; }
    /// Replaces the transform (used by view hierarchies that place each view themselves).
    void setTransform(const AffineTransform& t) { state_.transform = t; }

    /// Opacity applied to everything drawn, multiplied into each colour's alpha.
    void setAlpha(double alpha);
    double alpha() const { return state_.alpha; }

    void setShadow(std::optional<Shadow> shadow) { state_.shadow = std::move(shadow); }
    const std::optional<Shadow>& shadow() const { return state_.shadow; }

    /// Narrows the clip to the inside of the path under the fill rule.
    void clip(const Path& path, FillRule rule = FillRule::nonZero);
    void clipToRect(const Rect& r) { clip(Path::rect(r)); }

    // ---- drawing ------------------------------------------------------------------------------
    void fill(const Path& path, const Color& color, FillRule rule = FillRule::nonZero);
    void fillRect(const Rect& r, const Color& color) { fill(Path::rect(r), color); }
    void stroke(const Path& path, const Color& color, const StrokeStyle& style = {});
    void fillGradient(const Path& path, const LinearGradient& gradient);

    void drawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing = {});

    /// Lays the text out in the box (wrapping at its width, truncating as the paragraph style
    /// says) and draws it from the top edge of the box as seen on the device.
    void drawText(const AttributedString& text, const Rect& box);
    /// Draws the text at its natural size with the box's corner at `origin` (the bottom-left corner
    /// in a view that is not flipped, the top-left corner in a flipped one).
    void drawText(const AttributedString& text, Point origin);
    Size measure(const AttributedString& text, std::optional<double> maxWidth = std::nullopt) const {
        return measureText(text, maxWidth);
    }

    /// Draws everything until the matching `endLayer` as one group and composites it with `alpha`.
    void beginLayer(double alpha);
    void endLayer();

protected:
    GraphicsContext() = default;

    struct State {
        AffineTransform transform;
        double alpha = 1;
        std::optional<Shadow> shadow;
        bool isLayer = false;
        double layerAlpha = 1;
    };
    const State& state() const { return state_; }
    /// Draws a vector image (symbol, icon, image drawn by code) upright in the device box of `dest`
    /// through this context's own operations, as every backend does.
    void drawVectorImageUpright(const Image& image, const Rect& dest, const ImageDrawing& drawing);

    virtual void doSave() {}
    virtual void doRestore() {}
    virtual void doClip(const Path& path, FillRule rule) = 0;
    virtual void doFill(const Path& path, const Color& color, FillRule rule) = 0;
    virtual void doStroke(const Path& path, const Color& color, const StrokeStyle& style) = 0;
    virtual void doFillGradient(const Path& path, const LinearGradient& gradient) = 0;
    virtual void doDrawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing) = 0;
    virtual void doDrawText(const AttributedString& text, const Rect& box) = 0;
    virtual void doBeginLayer(double alpha) = 0;
    virtual void doEndLayer(double alpha) = 0;

private:
    SystemLook look_;
    State state_;
    std::vector<State> stack_;
};

}  // namespace platform
