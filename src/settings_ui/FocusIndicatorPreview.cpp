#include "settings_ui/FocusIndicatorPreview.hpp"

#include "platform/foundation/Localization.hpp"
#include "settings_ui/SampleWindowCard.hpp"

namespace sliverine {

namespace {
constexpr double kCardRadius = 10;

platform::Color colorOf(const IndicatorColor& c) {
    const RGBAColor rgb = c.nsColor();
    return platform::Color::rgb(rgb.red, rgb.green, rgb.blue, rgb.alpha);
}
}  // namespace

void FocusIndicatorPreview::draw(platform::GraphicsContext& g, const platform::Rect& bounds) const {
    using platform::Path;
    const bool dark = g.look().appearance == platform::Appearance::dark;
    const platform::Color primary = dark ? platform::Color::white(1) : platform::Color::black();
    g.fill(Path::roundedRect(bounds, 8), primary.withAlpha(0.05));

    const platform::Rect card(bounds.midX() - cardSize.width / 2, bounds.midY() - cardSize.height / 2, cardSize.width,
                              cardSize.height);
    const platform::Color c = colorOf(color);

    // The halo: the card's shape under two glows; the card then covers all but the glow.
    if (isOn && style == FocusIndicatorStyle::halo) {
        const double spread = 2 * lineWidth + 4;
        for (auto [opacity, radius] : {std::pair{0.85, spread / 2}, std::pair{0.70, spread / 6}}) {
            g.save();
            g.setShadow(platform::Shadow{platform::Point{0, 0}, radius, c.withAlpha(opacity)});
            g.fill(Path::roundedRect(card, kCardRadius), c);
            g.restore();
        }
    }

    SampleWindowCard{platform::localized("Focused window"), "macwindow", 0.58}.draw(g, card);

    // The outline: as the real one, centred half its width plus one point outside the window.
    if (isOn && style == FocusIndicatorStyle::outline) {
        const double grow = lineWidth / 2 + 1;
        g.stroke(Path::roundedRect(card.insetBy(-grow, -grow), kCardRadius + grow), c, platform::StrokeStyle::ofWidth(lineWidth));
    }
}

platform::forms::Node FocusIndicatorPreview::view() const {
    return platform::forms::canvas(platform::Size{0, height},
                                   [preview = *this](platform::GraphicsContext& g, const platform::Rect& r) { preview.draw(g, r); })
        .fillWidth()
        .sized(std::nullopt, height)
        .hiddenFromAccessibility();
}

}  // namespace sliverine
