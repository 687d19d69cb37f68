#include "platform/graphics/DisplayList.hpp"

namespace platform {

DisplayList::DisplayList(SystemLook look) { setLook(std::move(look)); }

DisplayList::Command& DisplayList::add(Command::Kind kind) {
    Command& c = commands_.emplace_back();
    c.kind = kind;
    c.transform = transform();
    c.alpha = alpha();
    c.shadow = shadow();
    return c;
}

void DisplayList::doSave() { add(Command::Kind::save); }
void DisplayList::doRestore() { add(Command::Kind::restore); }

void DisplayList::doClip(const Path& path, FillRule rule) {
    Command& c = add(Command::Kind::clip);
    c.path = path;
    c.rule = rule;
}

void DisplayList::doFill(const Path& path, const Color& color, FillRule rule) {
    Command& c = add(Command::Kind::fill);
    c.path = path;
    c.color = color;
    c.rule = rule;
}

void DisplayList::doStroke(const Path& path, const Color& color, const StrokeStyle& style) {
    Command& c = add(Command::Kind::stroke);
    c.path = path;
    c.color = color;
    c.style = style;
}

void DisplayList::doFillGradient(const Path& path, const LinearGradient& gradient) {
    Command& c = add(Command::Kind::gradient);
    c.path = path;
    c.gradient = gradient;
}

void DisplayList::doDrawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing) {
    if (image.kind() == Image::Kind::bitmap) {
        Command& c = add(Command::Kind::image);
        c.image = image;
        c.rect = dest;
        c.imageDrawing = drawing;
        // The look may change between drawing steps (a window in another appearance): the
        // colour of a template image is taken from the look it was drawn in.
        if (!c.imageDrawing.tint) c.imageDrawing.tint = color(SystemColor::label);
        return;
    }
    // Vector content is drawn now, so that the code behind the image runs on the thread that drew it.
    drawVectorImageUpright(image, dest, drawing);
}

void DisplayList::doDrawText(const AttributedString& text, const Rect& box) {
    // A run without a colour takes the label colour of the look it is drawn in: this list's, not
    // that of the context it is replayed into.
    const Color label = color(SystemColor::label);
    AttributedString inked;
    for (const auto& run : text.runs()) inked.append(run.text, TextAttributes{run.attributes.font, run.attributes.color.value_or(label)});
    inked.setParagraph(text.paragraph());
    Command& c = add(Command::Kind::text);
    c.text = std::move(inked);
    c.rect = box;
}

void DisplayList::doBeginLayer(double a) {
    Command& c = add(Command::Kind::beginLayer);
    c.alpha = a;
}

void DisplayList::doEndLayer(double) { add(Command::Kind::endLayer); }

void DisplayList::replay(GraphicsContext& target) const {
    for (const Command& c : commands_) {
        switch (c.kind) {
            case Command::Kind::save: target.save(); continue;
            case Command::Kind::restore: target.restore(); continue;
            case Command::Kind::beginLayer: target.beginLayer(c.alpha); continue;
            case Command::Kind::endLayer: target.endLayer(); continue;
            default: break;
        }
        target.setTransform(c.transform);
        target.setAlpha(c.alpha);
        target.setShadow(c.shadow);
        switch (c.kind) {
            case Command::Kind::clip: target.clip(c.path, c.rule); break;
            case Command::Kind::fill: target.fill(c.path, c.color, c.rule); break;
            case Command::Kind::stroke: target.stroke(c.path, c.color, c.style); break;
            case Command::Kind::gradient: target.fillGradient(c.path, c.gradient); break;
            case Command::Kind::image: target.drawImage(*c.image, c.rect, c.imageDrawing); break;
            case Command::Kind::text: target.drawText(c.text, c.rect); break;
            default: break;
        }
    }
}

}  // namespace platform
