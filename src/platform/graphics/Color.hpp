#pragma once
// Colours in sRGB with straight (not premultiplied) alpha, and the system's named colours for the
// light and the dark appearance.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const Color&, const Color&) = default;

    static constexpr Color rgb(double r, double g, double b, double a = 1) { return Color{r, g, b, a}; }
    /// A grey of the given white level.
    static constexpr Color white(double level, double a = 1) { return Color{level, level, level, a}; }
    static constexpr Color black(double a = 1) { return Color{0, 0, 0, a}; }
    static constexpr Color clear() { return Color{0, 0, 0, 0}; }
    /// Hue, saturation and brightness, each 0 to 1 (a hue of 1 is red again).
    static Color hsb(double hue, double saturation, double brightness, double a = 1);
    /// "#rrggbb" or "#rrggbbaa"; anything else gives no colour.
    static std::optional<Color> fromHex(std::string_view text);

    Color withAlpha(double a) const { return Color{red, green, blue, a}; }
    /// Components clamped to 0 ... 1 (a component that is not a number becomes 0).
    Color clamped() const;
    /// "#rrggbbaa", for diagnostics and test messages.
    std::string hex() const;
};

/// The appearance the program's own windows are drawn in.
enum class Appearance { light, dark };

/// Colours that the system names and that follow the appearance.
enum class SystemColor {
    accent,             ///< the user's accent colour
    windowBackground,   ///< behind window content
    controlBackground,  ///< behind grouped form sections, lists and text fields
    separator,          ///< thin lines between content
    label,              ///< primary text and glyphs
    secondaryLabel,     ///< explanations, footers, dimmer glyphs
    tertiaryLabel,      ///< placeholders and disabled text
    red,
    orange,
    yellow,
    green,
    blue,
    purple,
    pink,
    graphite,
};

/// How the system draws: the appearance, the accent colour and the accessibility display
/// settings that drawing code reads.
struct SystemLook {
    Appearance appearance = Appearance::light;
    /// The user's accent colour; absent means the system's default (blue).
    std::optional<Color> accent;
    bool reduceTransparency = false;

    friend bool operator==(const SystemLook&, const SystemLook&) = default;

    /// The named colour in this look.
    Color color(SystemColor which) const;
    /// The palette colour of a name ("blue", "purple", "pink", "red", "orange", "yellow", "green",
    /// "graphite"), exact and case-sensitive.
    static std::optional<SystemColor> paletteColor(std::string_view name);
};

}  // namespace platform
