/*
 * Supports editing of preset widths: words for a refused edit, a tolerant comparison of widths,
 * and the reading of a typed number. The reader returns any whole number it can hold, so the 10 to
 * 100 range is left to its caller.
 */
#include "settings/WidthEditError.hpp"

#include <cmath>

#include "platform/foundation/Localization.hpp"

namespace sliverine {

std::optional<std::string> message(WidthEditError error) {
    switch (error) {
        case WidthEditError::outOfRange: return platform::localized("Enter a whole number from 10 to 100.");
        case WidthEditError::duplicate: return platform::localized("That width is already one of the choices.");
        case WidthEditError::lastPreset:
            return platform::localized("Keep at least one preset width: select another width before deleting this one.");
        // No text for this case, so a caller must handle an empty result.
        case WidthEditError::notCustom: return std::nullopt;
    }
    return std::nullopt;
}

// The tolerance does not chain: 0.500 matches 0.504 and 0.504 matches 0.508, but 0.500 does not
// match 0.508.
bool sameWidth(double a, double b) { return std::fabs(a - b) < 0.005; }

bool containsSameWidth(const std::vector<double>& list, double width) {
    for (double w : list) {
        if (sameWidth(w, width)) return true;
    }
    return false;
}

std::optional<std::int64_t> parseNumberField(std::string_view text) {
    const std::string s = platform::fullwidthToHalfwidth(text);
    std::string withoutPercent;
    for (char c : s) {
        // Percent signs go wherever they stand, before trimming, so "50 %" leaves no trailing
        // space.
        if (c != '%') withoutPercent += c;
    }
    const std::string trimmed = platform::trimmingWhitespaceAndNewlines(withoutPercent);
    if (trimmed.empty() || platform::characterCount(trimmed) > 6) return std::nullopt;
    // The user's own way of writing numbers first, then the plain one.
    auto number = platform::parseLocalizedDouble(trimmed, "");
    if (!number) number = platform::parseLocalizedDouble(trimmed, "en");
    if (!number) return std::nullopt;
    const double d = *number;
    // Whole, finite and within 64 signed bits (2^63 itself is out of range).
    if (!std::isfinite(d) || std::round(d) != d) return std::nullopt;
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

}  // namespace sliverine
