#pragma once
// A push or toggle button with a title, an image, a state and an action.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/appkit/View.hpp"
#include "platform/graphics/AttributedString.hpp"
#include "platform/graphics/Image.hpp"

namespace platform {

class Button : public View {
public:
    enum class Type { momentaryPushIn, toggle, pushOnPushOff };
    enum class ImagePosition { noImage, imageOnly, imageLeading, imageTrailing, imageAbove };
    enum class ImageScaling { proportionallyDown, axesIndependently, none, proportionallyUpOrDown };
    enum class State { off = 0, on = 1, mixed = -1 };

    explicit Button(Rect frame = Rect{});

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const std::optional<AttributedString>& attributedTitle() const { return attributedTitle_; }
    void setAttributedTitle(std::optional<AttributedString> t);
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> img);

    ImagePosition imagePosition = ImagePosition::imageLeading;
    ImageScaling imageScaling = ImageScaling::proportionallyDown;
    Type buttonType = Type::momentaryPushIn;
    bool isBordered = true;
    Font font = Font::system();
    TextAlignment alignment = TextAlignment::center;
    LineBreak lineBreakMode = LineBreak::truncateTail;
    /// The colour of a template image and of the title; the label colour when absent.
    std::optional<Color> contentTintColor;

    State state() const { return state_; }
    void setState(State s);
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t t) { tag_ = t; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isHighlighted() const { return highlighted_; }

    /// Runs when the button is clicked (after a toggle button's state changed).
    void setAction(std::function<void(Button&)> action) { action_ = std::move(action); }
    /// What a click does: a toggle button changes its state, then the action runs. Nothing for a
    /// disabled button.
    void performClick();

    /// The size that fits the title and image.
    Size intrinsicContentSize() const;

    void draw(GraphicsContext& g, const Rect& dirty) override;
    /// The button's standard look (bezel, image and title); subclasses that draw more call it.
    void drawButton(GraphicsContext& g, const Rect& rect);

    void mouseDown(const UIEvent& event) override;
    void mouseDragged(const UIEvent& event) override;
    void mouseUp(const UIEvent& event) override;
    void keyDown(const UIEvent& event) override;
    bool acceptsFirstResponder() const override { return enabled_; }

private:
    std::string title_;
    std::optional<AttributedString> attributedTitle_;
    std::optional<Image> image_;
    State state_ = State::off;
    std::int64_t tag_ = 0;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool tracking_ = false;
    std::function<void(Button&)> action_;
};

}  // namespace platform
