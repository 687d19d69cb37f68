/*
 * Turns an indicator colour into text, into a drawable colour and into a display name, and reads
 * the text back. Custom components are kept as given and reduced to bytes only when the text is
 * written, so a colour that goes through rawValue and parse comes back in steps of 1/255. Equality
 * and hashing in the class use that text too, so a change in its format also changes which colours
 * count as equal. Palette and accent colours hold no components; they are looked up when drawn.
 */
#include "settings/IndicatorColor.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/appkit/Application.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/graphics/Color.hpp"

namespace sliverine {

namespace {

/// A component as a byte. A component that is no finite number counts as 0; above 1 counts as
/// 1; 0 or less gives 0; otherwise times 255, rounded half away from zero.
int componentByte(double c) {
    // The finite test comes first because converting NaN to an integer is undefined; positive
    // infinity also ends up as 0 here, not as 255.
    if (!std::isfinite(c) || c <= 0) return 0;
    const double limited = c > 1 ? 1 : c;
    // For example 0.5 gives 127.5, which rounds to 128 and is written as 80 in hexadecimal.
    return static_cast<int>(std::round(limited * 255));
}

/// A colour the system names, as it looks now: the person's accent colour and appearance.
RGBAColor lookColor(platform::SystemColor which) {
    // Looked up on each call and not kept here, so a later call can follow a changed accent or
    // appearance.
    const platform::Color c = platform::Application::shared().look().color(which);
    return RGBAColor{c.red, c.green, c.blue, c.alpha};
}

}  // namespace

IndicatorColor IndicatorColor::customFrom(const RGBAColor& color) {
    // One bad component blackens the whole colour, whereas componentByte would zero just that
    // component.
    if (!std::isfinite(color.red) || !std::isfinite(color.green) || !std::isfinite(color.blue)) return custom(0, 0, 0);
    // Alpha is dropped, and finite components outside 0 to 1 pass through unclamped.
    return custom(color.red, color.green, color.blue);
}

std::optional<IndicatorColor::Palette> IndicatorColor::paletteValue() const {
    if (auto p = std::get_if<Palette>(&value_)) return *p;
    return std::nullopt;
}

std::optional<IndicatorColor::Custom> IndicatorColor::customValue() const {
    if (auto c = std::get_if<Custom>(&value_)) return *c;
    return std::nullopt;
}

std::string IndicatorColor::rawValue() const {
    if (isAccent()) return "accent";
    // The qualified name is needed because this member hides the free function of the same name.
    if (auto p = paletteValue()) return std::string(sliverine::rawValue(*p));
    // The accent and palette cases have returned by now, so the optional holds a value.
    const Custom c = *customValue();
    char buf[8];
    // Each byte lies within 0 to 255 and takes exactly two digits, so "#", six digits and the
    // terminator fill the eight characters of the buffer.
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", componentByte(c.red), componentByte(c.green), componentByte(c.blue));
    return buf;
}

std::optional<IndicatorColor> IndicatorColor::parse(std::string_view text) {
    if (text == "accent") return accent();
    if (auto p = fromRaw<Palette>(text)) return palette(*p);
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::string_view digits = text.substr(1);
    // The integer reader takes one leading sign; "+" is skipped here since from_chars does not.
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // A second sign must be refused here, since from_chars would itself accept a minus: "#+-1234"
    // gives none.
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    // The end test refuses text that is only partly hexadecimal, such as "#12G456", where reading
    // stops at G. Lower-case digits are accepted, though rawValue writes upper case.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) v = -v;
    // The components come from the two's-complement bits of the value.
    const auto bits = static_cast<std::uint64_t>(v);
    // "#FF8000" gives 1, 128/255 and 0. A sign takes the place of a digit: "#+12345" reads as
    // 012345, and "#-00001" is -1, whose low 24 bits are all set, giving white.
    return custom(static_cast<double>((bits >> 16) & 255) / 255.0, static_cast<double>((bits >> 8) & 255) / 255.0,
                  static_cast<double>(bits & 255) / 255.0);
}

RGBAColor IndicatorColor::nsColor() const {
    if (auto p = paletteValue()) return systemColor(*p);
    if (auto c = customValue()) return RGBAColor{c->red, c->green, c->blue, 1};
    return lookColor(platform::SystemColor::accent);
}

RGBAColor systemColor(IndicatorColor::Palette p) {
    switch (p) {
        case IndicatorColor::Palette::blue: return lookColor(platform::SystemColor::blue);
        case IndicatorColor::Palette::purple: return lookColor(platform::SystemColor::purple);
        case IndicatorColor::Palette::pink: return lookColor(platform::SystemColor::pink);
        case IndicatorColor::Palette::red: return lookColor(platform::SystemColor::red);
        case IndicatorColor::Palette::orange: return lookColor(platform::SystemColor::orange);
        case IndicatorColor::Palette::yellow: return lookColor(platform::SystemColor::yellow);
        case IndicatorColor::Palette::green: return lookColor(platform::SystemColor::green);
        case IndicatorColor::Palette::graphite: return lookColor(platform::SystemColor::graphite);
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return lookColor(platform::SystemColor::blue);
}

std::string displayName(IndicatorColor::Palette p) {
    switch (p) {
        case IndicatorColor::Palette::blue: return platform::localized("Blue");
        case IndicatorColor::Palette::purple: return platform::localized("Purple");
        case IndicatorColor::Palette::pink: return platform::localized("Pink");
        case IndicatorColor::Palette::red: return platform::localized("Red");
        case IndicatorColor::Palette::orange: return platform::localized("Orange");
        case IndicatorColor::Palette::yellow: return platform::localized("Yellow");
        case IndicatorColor::Palette::green: return platform::localized("Green");
        case IndicatorColor::Palette::graphite: return platform::localized("Graphite");
    }
    return std::string(rawValue(p));
}

}  // namespace sliverine
