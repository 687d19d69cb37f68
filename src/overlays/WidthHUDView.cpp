/*
 * Draws the width indicator from two stored values, the column's fraction and the window's size.
 * `update` stores both, describes them to accessibility and requests a redraw; `draw` then reads
 * them back, and both share `sizeText` so that the spoken and the drawn size agree. The drawing
 * uses fixed coordinates, apart from the background and the centring of the text, which follow the
 * bounds.
 */
#include "overlays/WidthHUDView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/Locale.hpp"

namespace sliverine {

namespace {

using platform::Color;
using platform::Path;
using platform::Point;
using platform::Rect;

constexpr int kSegments = 16;
// Leaves a gap of 3 between segments. The last one starts at 24 + 15 × 10.1875 = 176.8125 and ends
// at 184, which matches the left margin of 24 in a panel 208 wide.
constexpr double kSegmentStep = 10.1875;
constexpr double kSegmentWidth = 7.1875;

std::string wholePoints(double v) {
    const double r = std::round(v);
    // Converting NaN or infinity to an integer is undefined, so those read as "0".
    return std::isfinite(r) ? std::to_string(static_cast<long long>(r)) : "0";
}

}  // namespace

void WidthHUDView::update(double fraction, platform::Size size) {
    // NaN is caught first because `std::clamp` would hand it through; infinities clamp to 0 or 1.
    proportion = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    windowSize = size;
    setAccessibilityElement(true);
    setAccessibilityLabel(platform::localized("Width"));
    // Reads `proportion` and `windowSize`, so both have to be assigned before this.
    setAccessibilityValue(platform::formatPercent(proportion) + ", " + sizeText());
    setNeedsDisplay();
}

std::string WidthHUDView::sizeText() const {
    return wholePoints(windowSize.width) + " \u00d7 " + wholePoints(windowSize.height);
}

void WidthHUDView::draw(platform::GraphicsContext& g, const Rect&) {
    const Rect b = bounds();
    const bool opaque = platform::Workspace::accessibilityDisplayShouldReduceTransparency();
    // The stroke is one point wide and centred on its path; the half-point inset keeps its outer
    // half within the bounds.
    const Path background = Path::roundedRect(b.insetBy(0.5, 0.5), 20);
    g.fill(background, Color::white(0.12, opaque ? 1.0 : 0.82));
    g.stroke(background, Color::white(1, 0.14), platform::StrokeStyle::ofWidth(1));

    // A window with its title bar, and a double-headed arrow across it.
    const Color glyph = Color::white(1, 0.9);
    g.stroke(Path::roundedRect(Rect(66, 131, 76, 46), 5), glyph, platform::StrokeStyle::ofWidth(3));
    Path arrows;
    arrows.moveTo(Point{67, 166}).lineTo(Point{141, 166});
    arrows.moveTo(Point{82, 147}).lineTo(Point{126, 147});
    arrows.moveTo(Point{88, 153}).lineTo(Point{82, 147}).lineTo(Point{88, 141});
    arrows.moveTo(Point{120, 153}).lineTo(Point{126, 147}).lineTo(Point{120, 141});
    g.stroke(arrows, glyph, platform::StrokeStyle::rounded(2.5));

    const auto centred = [&](const platform::AttributedString& text, double y) {
        const double w = platform::measureText(text).width;
        // Rounding starts the text on a whole point: a text 71 wide in 208 starts at 69, not 68.5.
        g.drawText(text, Point{std::round((b.width() - w) / 2), y});
    };
    centred(platform::AttributedString::plain(platform::formatPercent(proportion),
                                              platform::Font::monospacedDigitSystem(34, platform::FontWeight::semibold),
                                              Color::white(1)),
            78);
    centred(platform::AttributedString::plain(sizeText(), platform::Font::monospacedDigitSystem(13, platform::FontWeight::medium),
                                              Color::white(1, 0.7)),
            56);

    for (int i = 0; i < kSegments; ++i) {
        const double x = 24 + i * kSegmentStep;
        g.fillRect(Rect(x, 29, kSegmentWidth, 9), Color::white(1, 0.18));
        // How much of segment `i` is lit, in segments. At 0.53 the product is 8.48: segments 0 to
        // 7 are full, segment 8 is lit for 0.48 × 7.1875 = 3.45 points, and the later ones keep
        // only the dim track.
        const double f = proportion * kSegments - i;
        if (f > 0) g.fillRect(Rect(x, 29, kSegmentWidth * std::min(f, 1.0), 9), Color::white(1, 0.95));
    }
}

}  // namespace sliverine
