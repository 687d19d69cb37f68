/*
 * Draws a push or toggle button and turns a mouse press or the space key into `performClick()`. A
 * press starts tracking, dragging switches the highlight as the pointer leaves and returns, and a
 * release inside the bounds clicks. The setters here ask for a redraw, while the public fields are
 * plain data that drawing reads the next time it runs. Measuring and drawing share the rule for
 * showing a title and the gap of 4 beside the image, so change both together.
 */
#include "platform/appkit/Button.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/Window.hpp"

namespace platform {

Button::Button(Rect frame) : View(frame) { setAccessibilityRole("AXButton"); }

void Button::setTitle(std::string t) {
    title_ = std::move(t);
    setNeedsDisplay();
}

void Button::setAttributedTitle(std::optional<AttributedString> t) {
    attributedTitle_ = std::move(t);
    setNeedsDisplay();
}

void Button::setImage(std::optional<Image> img) {
    image_ = std::move(img);
    setNeedsDisplay();
}

void Button::setState(State s) {
    if (s == state_) return;
    state_ = s;
    setNeedsDisplay();
}

// Disabling during a press does not stop tracking: the release still clears the highlight, and
// `performClick()` then refuses the click.
void Button::setEnabled(bool on) {
    enabled_ = on;
    setNeedsDisplay();
}

void Button::performClick() {
    if (!enabled_) return;
    // The state changes before the action runs, so the action reads the new one. A mixed button
    // turns on, since only on leads to off.
    if (buttonType == Type::toggle || buttonType == Type::pushOnPushOff) setState(state_ == State::on ? State::off : State::on);
    // The action may drop the last outside reference to this button, so one is held until the call
    // ends. This requires the button to be owned by a `shared_ptr`, even when it has no action.
    auto keep = shared_from_this();
    if (action_) {
        // Runs a copy, because the action may call `setAction` and so replace the function that is
        // executing.
        auto action = action_;
        action(*this);
    }
}

Size Button::intrinsicContentSize() const {
    double w = 0, h = 0;
    const bool showsTitle = imagePosition != ImagePosition::imageOnly && (!title_.empty() || attributedTitle_);
    if (showsTitle) {
        const Size t = measureText(attributedTitle_ ? *attributedTitle_ : AttributedString::plain(title_, font));
        w += std::ceil(t.width);
        h = std::max(h, std::ceil(t.height));
    }
    if (image_ && imagePosition != ImagePosition::noImage) {
        w += image_->size().width + (showsTitle ? 4 : 0);
        h = std::max(h, image_->size().height);
    }
    if (isBordered) {
        w += 24;
        // A title of 40.3 by 16 beside a 16 by 16 image gives 41 + 16 + 4 + 24 = 85 wide and, as
        // 16 + 4 is below the minimum, 22 high.
        h = std::max(h + 4, 22.0);
    }
    return Size{w, h};
}

void Button::draw(GraphicsContext& g, const Rect&) { drawButton(g, bounds()); }

void Button::drawButton(GraphicsContext& g, const Rect& rect) {
    const bool on = state_ == State::on;
    if (isBordered) {
        Color fill = g.color(SystemColor::controlBackground);
        // A momentary button is tinted only while pressed; the other types also stay tinted while
        // on.
        if (highlighted_ || (on && buttonType != Type::momentaryPushIn)) fill = g.color(SystemColor::accent).withAlpha(0.25);
        const Rect bezel = rect.insetBy(1, 1);
        g.fill(Path::roundedRect(bezel, 5), fill);
        // Inset by half the line width, so the stroke's outer edge meets the edge of the fill.
        g.stroke(Path::roundedRect(bezel.insetBy(0.5, 0.5), 5), g.color(SystemColor::separator), StrokeStyle::ofWidth(1));
    }
    const Color ink = contentTintColor.value_or(g.color(SystemColor::label));
    const double alpha = enabled_ ? 1 : 0.4;
    Rect content = rect.insetBy(isBordered ? 6 : 0, 0);
    const bool showsTitle = imagePosition != ImagePosition::imageOnly && (!title_.empty() || attributedTitle_);
    if (image_ && imagePosition != ImagePosition::noImage) {
        Size s = image_->size();
        // The image must fit a square as wide as the content's shorter side and is only ever
        // shrunk. A 40 by 20 image in content of 28 by 22 has room 22, so k is 0.55 and it draws
        // at 22 by 11.
        const double room = std::min(content.width(), content.height());
        if (imageScaling != ImageScaling::none && (s.width > room || s.height > room)) {
            const double k = room / std::max(s.width, s.height);
            s = Size{s.width * k, s.height * k};
        }
        Rect dest;
        if (!showsTitle) {
            dest = Rect(content.midX() - s.width / 2, content.midY() - s.height / 2, s.width, s.height);
        } else if (imagePosition == ImagePosition::imageTrailing) {
            dest = Rect(content.maxX() - s.width, content.midY() - s.height / 2, s.width, s.height);
            // The title gets what the image and gap leave, clamped so that a narrow button never
            // yields a negative width.
            content = Rect(content.minX(), content.minY(), std::max(0.0, content.width() - s.width - 4), content.height());
        } else {
            dest = Rect(content.minX(), content.midY() - s.height / 2, s.width, s.height);
            content = Rect(content.minX() + s.width + 4, content.minY(), std::max(0.0, content.width() - s.width - 4), content.height());
        }
        ImageDrawing d;
        d.alpha = alpha;
        // Only template images take the ink; others keep their own colours.
        if (image_->isTemplate()) d.tint = ink;
        g.drawImage(*image_, dest, d);
    }
    if (showsTitle) {
        AttributedString text = attributedTitle_ ? *attributedTitle_ : AttributedString::plain(title_, font, ink.withAlpha(ink.alpha * alpha));
        text.setParagraph(ParagraphStyle{alignment, lineBreakMode, 1});
        const Size t = measureText(text, content.width());
        // The text is centred vertically by its measured height but given the full width, so the
        // paragraph's alignment decides its horizontal place.
        g.drawText(text, Rect(content.minX(), content.midY() - t.height / 2, content.width(), std::ceil(t.height)));
    }
}

void Button::mouseDown(const UIEvent&) {
    if (!enabled_) return;
    tracking_ = true;
    highlighted_ = true;
    setNeedsDisplay();
}

void Button::mouseDragged(const UIEvent& e) {
    if (!tracking_) return;
    // Events carry window coordinates, so the point is converted before the test. A redraw is
    // requested only when the pointer crosses the edge.
    const bool inside = bounds().contains(convertFromWindow(e.locationInWindow));
    if (inside != highlighted_) {
        highlighted_ = inside;
        setNeedsDisplay();
    }
}

void Button::mouseUp(const UIEvent& e) {
    if (!tracking_) return;
    // Tracking and highlight are cleared before the click, so the action sees a released button.
    // Nothing touches the button after `performClick()`, since the action may have let go of it.
    tracking_ = false;
    highlighted_ = false;
    setNeedsDisplay();
    if (bounds().contains(convertFromWindow(e.locationInWindow))) performClick();
}

void Button::keyDown(const UIEvent& e) {
    if (e.keyCode == 49 && enabled_) {  // space
        performClick();
        return;
    }
    // Other keys, and space on a disabled button, go to the base view's handling.
    View::keyDown(e);
}

}  // namespace platform
