#pragma once
// A drawing context that keeps what is drawn into it as a list of self-contained commands, to be
// drawn again into another context later, on any thread. Images drawn by code are expanded into
// their commands as they are drawn, so replaying runs no code of the views that drew them; text is
// kept as text (in the colours of the look it was drawn in) and laid out by the context it is
// replayed into.

#include <vector>

#include "platform/graphics/GraphicsContext.hpp"

namespace platform {

class DisplayList : public GraphicsContext {
public:
    explicit DisplayList(SystemLook look = {});

    /// Draws every command into `target`, whose user space is this list's base space.
    void replay(GraphicsContext& target) const;
    std::size_t size() const { return commands_.size(); }

protected:
    void doSave() override;
    void doRestore() override;
    void doClip(const Path& path, FillRule rule) override;
    void doFill(const Path& path, const Color& color, FillRule rule) override;
    void doStroke(const Path& path, const Color& color, const StrokeStyle& style) override;
    void doFillGradient(const Path& path, const LinearGradient& gradient) override;
    void doDrawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing) override;
    void doDrawText(const AttributedString& text, const Rect& box) override;
    void doBeginLayer(double alpha) override;
    void doEndLayer(double alpha) override;

private:
    struct Command {
        enum class Kind { save, restore, clip, fill, stroke, gradient, image, text, beginLayer, endLayer };
        Kind kind = Kind::save;
        AffineTransform transform;
        double alpha = 1;
        std::optional<Shadow> shadow;
        Path path;
        FillRule rule = FillRule::nonZero;
        Color color;
        StrokeStyle style;
        LinearGradient gradient;
        std::optional<Image> image;
        ImageDrawing imageDrawing;
        Rect rect;
        AttributedString text;
    };
    Command& add(Command::Kind kind);
    std::vector<Command> commands_;
};

}  // namespace platform
