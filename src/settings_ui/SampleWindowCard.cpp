/*
 * Paints a miniature window from back to front: background, title bar, dots, title, tinted content
 * with its symbol, and last the border. All but the border is clipped to the rounded outline, so
 * the plain rectangles may run into the corners. Colours are resolved from the context at each
 * draw, and the form view repeats the same drawing from its own copy of the card.
 */
#include "settings_ui/SampleWindowCard.hpp"

#include "platform/graphics/Image.hpp"

namespace sliverine {

namespace {
constexpr double kCornerRadius = 10;
constexpr double kTitleBarHeight = 20;
constexpr double kInset = 7;
constexpr double kDot = 7;
constexpr double kGap = 4;
// Balances the three dots so that the title sits in the middle.
constexpr double kBalance = 29;
}  // namespace

void SampleWindowCard::draw(platform::GraphicsContext& g, const platform::Rect& frame) const {
    using platform::Color;
    using platform::Path;
    using platform::Rect;
    const bool dark = g.look().appearance == platform::Appearance::dark;
    const Color primary = platform::forms::Ink::primary().resolve(g.look());
    const Path shape = Path::roundedRect(frame, kCornerRadius);

    g.save();
    g.clip(shape);
    g.fill(shape, g.color(platform::SystemColor::windowBackground));

    // Title bar.
    const Rect bar(frame.origin, platform::Size{frame.width(), kTitleBarHeight});
    g.fillRect(bar, primary.withAlpha(0.06));
    double x = bar.minX() + kInset;
    const double dotY = bar.midY() - kDot / 2;
    for (auto which : {platform::SystemColor::red, platform::SystemColor::yellow, platform::SystemColor::green}) {
        g.fill(Path::oval(Rect(x, dotY, kDot, kDot)), g.color(which).withAlpha(0.85));
        x += kDot + kGap;
    }
    // Both margins come to 40 points: 7 + 3 * (7 + 4) on the left, where `x` now stands, and 7 +
    // 29 + 4 on the right. A card 200 wide leaves 120 for the title; at 80 or less there is no
    // room and the title is omitted.
    const double titleRight = bar.maxX() - kInset - kBalance - kGap;
    if (titleRight > x) {
        platform::ParagraphStyle paragraph;
        paragraph.alignment = platform::TextAlignment::center;
        paragraph.lineBreak = platform::LineBreak::truncateTail;
        paragraph.maximumLines = 1;
        platform::AttributedString text(title, platform::TextAttributes{platform::Font::system(10, platform::FontWeight::medium), primary},
                                        paragraph);
        const double h = g.measure(text).height;
        g.drawText(text, Rect(x, bar.midY() - h / 2, titleRight - x, h));
    }

    // Content.
    const Rect content(frame.minX(), bar.maxY(), frame.width(), frame.height() - kTitleBarHeight);
    g.fillRect(content, Color::hsb(hue, dark ? 0.35 : 0.18, dark ? 0.32 : 0.98));
    // A symbol name that yields no image leaves the content area plain.
    if (auto image = platform::Image::symbol(symbol)) {
        const double side = 22 * 1.2;
        platform::ImageDrawing drawing;
        drawing.tint = Color::hsb(hue, 0.55, dark ? 0.85 : 0.55);
        g.drawImage(*image, Rect(content.midX() - side / 2, content.midY() - side / 2, side, side), drawing);
    }
    // Ends the clip, which would otherwise stay in force for whatever the caller draws next. The
    // border that follows is 0.5 wide and inset by half of that, so its outer side meets the
    // frame's edge; the radius shrinks by the same 0.25 to keep the corners concentric.
    g.restore();

    // Border, inside the edge.
    g.stroke(Path::roundedRect(frame.insetBy(0.25, 0.25), kCornerRadius - 0.25), primary.withAlpha(0.15),
             platform::StrokeStyle::ofWidth(0.5));
}

platform::forms::Node SampleWindowCard::view(platform::Size size) const {
    // Captures a copy of the card, so the view stays valid after a temporary card is gone.
    return platform::forms::canvas(size, [card = *this](platform::GraphicsContext& g, const platform::Rect& r) { card.draw(g, r); })
        .sized(size.width, size.height);
}

}  // namespace sliverine
