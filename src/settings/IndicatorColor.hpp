#pragma once
// The focus indicator's colour: a palette colour, a custom sRGB colour or the system accent
// colour, stored as a short text ("accent", a palette name or "#RRGGBB").

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// A colour to draw with, sRGB components 0 to 1.
struct RGBAColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const RGBAColor&, const RGBAColor&) = default;
};

class IndicatorColor {
public:
    /// The eight named colours offered for the indicator, in picker order.
    enum class Palette { blue, purple, pink, red, orange, yellow, green, graphite };

    struct Custom {
        double red = 0;
        double green = 0;
        double blue = 0;
    };
    struct Accent {};

    static IndicatorColor palette(Palette p) { return IndicatorColor(p); }
    static IndicatorColor custom(double red, double green, double blue) { return IndicatorColor(Custom{red, green, blue}); }
    static IndicatorColor accent() { return IndicatorColor(Accent{}); }
    /// The custom colour of a colour picked by the user; black when a component is no finite
    /// number (the colour cannot be taken as sRGB).
    static IndicatorColor customFrom(const RGBAColor& color);

    /// The case held: a palette colour, a custom colour or the accent colour.
    const std::variant<Palette, Custom, Accent>& value() const { return value_; }
    std::optional<Palette> paletteValue() const;
    std::optional<Custom> customValue() const;
    bool isAccent() const { return std::holds_alternative<Accent>(value_); }

    /// The text form: "accent", the palette name, or "#RRGGBB" in upper-case hexadecimal.
    std::string rawValue() const;
    /// Reads a text form back; none for any other text.
    static std::optional<IndicatorColor> parse(std::string_view text);

    /// The colour to draw with: the palette's system colour, the custom components with alpha 1,
    /// or the user's accent colour; system colours as the system shows them now (accent choice
    /// and light or dark appearance).
    RGBAColor nsColor() const;

    /// Two colours are equal when their text forms are.
    friend bool operator==(const IndicatorColor& a, const IndicatorColor& b) { return a.rawValue() == b.rawValue(); }

private:
    explicit IndicatorColor(std::variant<Palette, Custom, Accent> v) : value_(v) {}
    std::variant<Palette, Custom, Accent> value_;
};

template <>
struct RawTexts<IndicatorColor::Palette> {
    static constexpr std::array<std::string_view, 8> values{"blue",   "purple", "pink",  "red",
                                                            "orange", "yellow", "green", "graphite"};
};

/// The system colour a palette value stands for (graphite is the system grey), in the current
/// appearance.
RGBAColor systemColor(IndicatorColor::Palette p);
/// The localized name of a palette colour.
std::string displayName(IndicatorColor::Palette p);

}  // namespace sliverine

template <>
struct std::hash<sliverine::IndicatorColor> {
    std::size_t operator()(const sliverine::IndicatorColor& c) const noexcept {
        return std::hash<std::string>()(c.rawValue());
    }
};
