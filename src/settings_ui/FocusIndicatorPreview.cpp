#include "settings_ui/FocusIndicatorPreview.hpp"

#include "platform/foundation/Localization.hpp"
#include "settings_ui/IndicatorColorPicker.hpp"
#include "settings_ui/SampleWindowCard.hpp"

namespace sliverine {

namespace {
constexpr double kCardRadius = 10;
}  // namespace

void FocusIndicatorPreview::draw(platform::GraphicsContext& g, const platform::Rect& bounds) const {
    using platform::Path;
    g.fill(Path::roundedRect(bounds, 8), platform::forms::Ink::primary().withOpacity(0.05).resolve(g.look()));

    const platform::Rect card(bounds.midX() - cardSize.width / 2, bounds.midY() - cardSize.height / 2, cardSize.width,
                              cardSize.height);
    const platform::Color c = drawingColor(color);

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
