/*
 * Draws a selectable width as a tile with a small picture of the width, its short name and a
 * second line, and wraps that drawing in a button. view() sets up the button and its context menu;
 * when the form paints it, WidthTile::draw() fills the tile, has WidthIcon draw the picture,
 * stacks the texts with drawLine() and adds the border and check mark. Each text's measured height
 * decides where the next one starts. Colours are resolved during drawing, so they follow the look
 * of the context.
 */
#include "settings_ui/WidthTile.hpp"

#include <algorithm>
#include <cmath>

#include "platform/forms/Ink.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/graphics/Image.hpp"
#include "settings/WidthEditError.hpp"
#include "settings_ui/ValueTexts.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::Color;
using platform::Path;
using platform::Rect;

namespace {

constexpr double kIconWidth = 50;
constexpr double kIconHeight = 32;
// With 8 points of inset above and below, 72 remain for content. The icon takes 32 and the gaps 6
// and 4, which leaves 30 for the two lines of text.
constexpr double kTileHeight = 88;
constexpr double kTileRadius = 8;

Color ink(const platform::GraphicsContext& g, forms::Ink i) { return i.resolve(g.look()); }

/// Draws a one-line text centred in a row, shrunk down to 70% of its size when it does not fit.
double drawLine(platform::GraphicsContext& g, const std::string& text, platform::Font font, const Color& color, const Rect& row) {
    auto make = [&](const platform::Font& f) {
        platform::ParagraphStyle p;
        p.alignment = platform::TextAlignment::center;
        p.lineBreak = platform::LineBreak::truncateTail;
        p.maximumLines = 1;
        return platform::AttributedString(text, platform::TextAttributes{f, color}, p);
    };
    platform::AttributedString line = make(font);
    const double natural = g.measure(line).width;
    // In a row 68 wide, a text 80 wide is scaled by 0.85 and fits. One 120 wide would need 0.57
    // but stops at 0.7, about 84 wide, and its tail is truncated. The test for a positive width
    // keeps the division from meeting zero.
    if (natural > row.width() && natural > 0) {
        line = make(font.withSize(font.size * std::max(0.7, row.width() / natural)));
    }
    // Measured after any shrinking and rounded up. The row's own height is ignored, which is why
    // callers pass 0, and the result lets them place what follows.
    const double h = std::ceil(g.measure(line).height);
    g.drawText(line, Rect(row.minX(), row.minY(), row.width(), h));
    return h;
}

}  // namespace

std::string shortWidthLabel(double width) {
    if (sameWidth(width, 1.0)) return platform::localized("Full");
    for (const auto& named : namedWidthFractions) {
        if (sameWidth(width, named.fraction)) return std::string(named.name);
    }
    return percentValueText(width);
}

void WidthIcon::draw(platform::GraphicsContext& g, const Rect& frame) const {
    // The outline's line lies inside the frame.
    const double line = 1.5;
    g.stroke(Path::roundedRect(frame.insetBy(line / 2, line / 2), 4 - line / 2), ink(g, forms::Ink::secondary().withOpacity(0.7)),
             platform::StrokeStyle::ofWidth(line));
    // The bar keeps 3 points from the frame, so an icon 50 wide has 44 to fill: half width gives
    // 22, full width 44. Very small fractions still get 3 points, so the bar stays visible.
    const double width = std::max(3.0, fraction * (frame.width() - 6));
    const Rect bar(frame.minX() + 3, frame.midY() - (frame.height() - 6) / 2, width, frame.height() - 6);
    g.fill(Path::roundedRect(bar, 2), isOn ? ink(g, forms::Ink::accent()) : ink(g, forms::Ink::secondary().withOpacity(0.45)));
}

void WidthTile::draw(platform::GraphicsContext& g, const Rect& frame) const {
    const Path shape = Path::roundedRect(frame, kTileRadius);
    g.fill(shape, isOn ? ink(g, forms::Ink::accent().withOpacity(0.14)) : ink(g, forms::Ink::primary().withOpacity(0.04)));

    // Content: icon, label, and "Custom" or the percent text, stacked and centred.
    const Rect content = frame.insetBy(2, 8);
    const Rect icon(content.midX() - kIconWidth / 2, content.minY(), kIconWidth, kIconHeight);
    WidthIcon{value, isOn}.draw(g, icon);
    double y = icon.maxY() + 2 + 4;
    const platform::Font labelFont =
        platform::Font::of(platform::TextStyle::title3).withDesign(platform::FontDesign::rounded).withWeight(platform::FontWeight::semibold);
    // The label's height plus a gap of 4 moves y down to the second line, so this call must come
    // before the next one.
    y += drawLine(g, shortWidthLabel(value), labelFont, isOn ? ink(g, forms::Ink::primary()) : ink(g, forms::Ink::secondary()),
                  Rect(content.minX(), y, content.width(), 0)) +
         4;
    drawLine(g, isCustom ? platform::localized("Custom") : percentValueText(value),
             platform::Font::of(platform::TextStyle::caption).withMonospacedDigits(), ink(g, forms::Ink::secondary()),
             Rect(content.minX(), y, content.width(), 0));

    // Border inside the rounded rectangle: solid accent while on; faint, and dashed for a
    // custom width, while off.
    platform::StrokeStyle style = platform::StrokeStyle::ofWidth(isOn ? 1.5 : 1);
    if (!isOn && isCustom) style.dash = {3, 2};
    // Half the line width of inset keeps the stroke inside the tile, and taking the same amount
    // off the radius keeps the outer corner at 8: a 1.5-point line gives inset 0.75 and radius
    // 7.25.
    const double inset = style.lineWidth / 2;
    g.stroke(Path::roundedRect(frame.insetBy(inset, inset), kTileRadius - inset),
             isOn ? ink(g, forms::Ink::accent()) : ink(g, forms::Ink::primary().withOpacity(0.12)), style);

    if (isOn) {
        // If the symbol can't be loaded, the tile is drawn without it; the fill and border still
        // show that it is on.
        if (auto check = platform::Image::symbol("checkmark.circle.fill")) {
            const double side = platform::Font::of(platform::TextStyle::caption).size;
            platform::ImageDrawing d;
            d.tint = ink(g, forms::Ink::accent());
            g.drawImage(*check, Rect(frame.maxX() - 4 - side, frame.minY() + 4, side, side), d);
        }
    }
}

forms::Node WidthTile::view() const {
    const std::string percent = percentValueText(value);
    // The button's own title is empty because the texts are painted, so the label supplies the
    // words that describe it. The painting closure takes a copy of the tile with empty action and
    // menu, which keeps it from holding on to those handlers and from depending on this tile's
    // lifetime.
    return forms::button("", action)
        .styled(forms::ButtonStyle::plain)
        .fillWidth(forms::Alignment::center)
        .sized(std::nullopt, kTileHeight)
        .over([look = WidthTile{value, isOn, isCustom, {}, {}}](platform::GraphicsContext& g, const Rect& r) { look.draw(g, r); })
        .labelled(platform::localizedFormat("%@ width", percent))
        .withHelp(isOn ? platform::localized("Click to stop using this width") : platform::localized("Click to use this width"))
        .selectedIf(isOn)
        .withContextMenu(menu);
}

}  // namespace sliverine
