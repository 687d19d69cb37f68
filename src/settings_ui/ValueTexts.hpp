#pragma once
// The texts shown beside the settings window's sliders, and the labels of widths.

#include <array>
#include <string>
#include <string_view>

namespace sliverine {

/// "8 pt": the value rounded to a whole number of points.
std::string pointsValueText(double value);
/// "35%": the fraction as a percentage in the current language.
std::string percentValueText(double value);
/// "1.8×": one fraction digit in the current language.
std::string multiplierValueText(double value);
/// "150 ms": seconds as whole milliseconds.
std::string millisecondsValueText(double seconds);

/// A width that has a name of its own: a single fraction character.
struct NamedWidthFraction {
    double fraction;
    std::string_view name;
};
/// The named widths, in the order they are tried.
inline constexpr std::array<NamedWidthFraction, 7> namedWidthFractions{{
    {0.25, "¼"},
    {1.0 / 3.0, "⅓"},
    {0.4, "⅖"},
    {0.5, "½"},
    {0.6, "⅗"},
    {2.0 / 3.0, "⅔"},
    {0.75, "¾"},
}};

/// "Full width", "½ (50%)" or "45%" for a width as a fraction of the usable display width.
std::string widthLabel(double width);

}  // namespace sliverine
