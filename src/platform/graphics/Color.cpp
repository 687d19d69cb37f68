/*
 * Converts colours between components, hue form and hex text, and resolves named system colours
 * for a light or dark look. Parsing and printing share the form of a hash and two digits per
 * channel, and components are brought into 0 to 1 before they are printed. A look answers its
 * interface roles directly and takes the remaining colours from a palette of light and dark pairs.
 */
#include "platform/graphics/Color.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace platform {

namespace {
double clamp01(double v) {
    if (!(v >= 0)) return 0;  // also catches NaN
    if (v > 1) return 1;
    return v;
}

std::optional<int> hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}
}  // namespace

Color Color::hsb(double hue, double saturation, double brightness, double a) {
    // Hue is a fraction of a full turn and wraps around: -0.25 becomes 0.75, and 1 becomes 0, the
    // same red.
    double h = std::isfinite(hue) ? hue - std::floor(hue) : 0;
    const double s = clamp01(saturation);
    const double v = clamp01(brightness);
    const double scaled = h * 6;
    // The remainder matters for a tiny negative hue, which rounds to exactly 1 after wrapping and
    // would give sector 6.
    const int sector = static_cast<int>(std::floor(scaled)) % 6;
    const double f = scaled - std::floor(scaled);
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    // In each sector one channel stays at v, one at p, and the third rises (t) or falls (q). Hue
    // 0.5 at full saturation and brightness gives sector 3 with f = 0, so p = 0, q = 1 and the
    // result is cyan (0, 1, 1).
    switch (sector) {
        case 0: return {v, t, p, a};
        case 1: return {q, v, p, a};
        case 2: return {p, v, t, a};
        case 3: return {p, q, v, a};
        case 4: return {t, p, v, a};
        default: return {v, p, q, a};
    }
}

std::optional<Color> Color::fromHex(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    // Alpha starts at 1 and keeps that value for the seven-character form, which has no fourth
    // pair.
    std::array<double, 4> parts{0, 0, 0, 1};
    // Seven characters give three rounds and nine give four. "#ff8000" becomes 1, 128 / 255 (about
    // 0.502) and 0.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        auto hi = hexValue(text[1 + i * 2]);
        auto lo = hexValue(text[2 + i * 2]);
        if (!hi || !lo) return std::nullopt;
        parts[i] = (*hi * 16 + *lo) / 255.0;
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

Color Color::clamped() const { return Color{clamp01(red), clamp01(green), clamp01(blue), clamp01(alpha)}; }

std::string Color::hex() const {
    // Clamping first keeps each channel within two digits, so the text has nine characters and
    // fits the buffer. Alpha is printed even when opaque; 0.5 becomes 127.5, rounded to 128, or
    // "80".
    const Color c = clamped();
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", static_cast<int>(std::lround(c.red * 255)),
                  static_cast<int>(std::lround(c.green * 255)), static_cast<int>(std::lround(c.blue * 255)),
                  static_cast<int>(std::lround(c.alpha * 255)));
    return buf;
}

namespace {
// Sliverine's palette: the light column is tuned for white backgrounds, the dark column is a
// little brighter so that it keeps its contrast on dark grey.
struct Pair {
    Color light;
    Color dark;
};

Pair paletteOf(SystemColor which) {
    switch (which) {
        case SystemColor::red: return {Color::rgb(0.95, 0.23, 0.20), Color::rgb(1.00, 0.29, 0.26)};
        case SystemColor::orange: return {Color::rgb(0.97, 0.55, 0.08), Color::rgb(1.00, 0.62, 0.12)};
        case SystemColor::yellow: return {Color::rgb(0.98, 0.78, 0.05), Color::rgb(1.00, 0.84, 0.10)};
        case SystemColor::green: return {Color::rgb(0.22, 0.73, 0.30), Color::rgb(0.27, 0.82, 0.35)};
        case SystemColor::blue: return {Color::rgb(0.04, 0.46, 0.96), Color::rgb(0.08, 0.53, 1.00)};
        case SystemColor::purple: return {Color::rgb(0.62, 0.30, 0.82), Color::rgb(0.72, 0.37, 0.92)};
        case SystemColor::pink: return {Color::rgb(0.95, 0.26, 0.50), Color::rgb(1.00, 0.31, 0.56)};
        case SystemColor::graphite: return {Color::rgb(0.55, 0.55, 0.57), Color::rgb(0.60, 0.60, 0.62)};
        // Colours without a palette entry come out black; roles such as label are resolved in
        // SystemLook::color and do not get here from it.
        default: return {Color::black(), Color::black()};
    }
}
}  // namespace

Color SystemLook::color(SystemColor which) const {
    const bool dark = appearance == Appearance::dark;
    switch (which) {
        case SystemColor::accent:
            // A chosen accent is used unchanged in both appearances; without one, the palette's
            // blue stands in.
            if (accent) return *accent;
            return dark ? paletteOf(SystemColor::blue).dark : paletteOf(SystemColor::blue).light;
        case SystemColor::windowBackground: return dark ? Color::white(0.196) : Color::white(0.925);
        case SystemColor::controlBackground: return dark ? Color::white(0.118) : Color::white(1.0);
        // Separators and labels are translucent white or black, so they take on some of the
        // background they are drawn over.
        case SystemColor::separator: return dark ? Color::white(1.0, 0.10) : Color::black(0.10);
        case SystemColor::label: return dark ? Color::white(1.0, 0.85) : Color::black(0.85);
        case SystemColor::secondaryLabel: return dark ? Color::white(1.0, 0.55) : Color::black(0.50);
        case SystemColor::tertiaryLabel: return dark ? Color::white(1.0, 0.25) : Color::black(0.26);
        default: {
            const Pair p = paletteOf(which);
            return dark ? p.dark : p.light;
        }
    }
}

std::optional<SystemColor> SystemLook::paletteColor(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, SystemColor>, 8> table{{
        {"blue", SystemColor::blue},
        {"purple", SystemColor::purple},
        {"pink", SystemColor::pink},
        {"red", SystemColor::red},
        {"orange", SystemColor::orange},
        {"yellow", SystemColor::yellow},
        {"green", SystemColor::green},
        {"graphite", SystemColor::graphite},
    }};
    // Names must match exactly, including case; roles such as "accent" or "label" are not in the
    // table and give none.
    for (const auto& [n, c] : table) {
        if (n == name) return c;
    }
    return std::nullopt;
}

}  // namespace platform
