#include "settings_ui/ValueTexts.hpp"

#include <cmath>

#include "platform/foundation/Localization.hpp"
#include <cstdio>

#include "platform/foundation/Locale.hpp"

namespace sliverine {

namespace {

// Fills the whole-number placeholder of a text with a value rounded half away from zero. A value
// beyond the range of whole numbers, or no finite number at all, is never converted to one: its
// own digits (or "∞", "NaN") stand in the placeholder.
std::string wholeNumberText(std::string_view key, double value) {
    const double rounded = std::round(value);
    if (std::isfinite(rounded) && std::fabs(rounded) < 9.0e15) {
        return platform::localizedFormat(key, static_cast<long long>(rounded));
    }
    std::string digits;
    if (std::isnan(value)) {
        digits = "NaN";
    } else if (std::isinf(value)) {
        digits = value > 0 ? "∞" : "-∞";
    } else {
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
        digits = buffer;
    }
    std::string text = platform::localized(key);
    if (const auto at = text.find("%lld"); at != std::string::npos) text.replace(at, 4, digits);
    return text;
}

}  // namespace

std::string pointsValueText(double value) { return wholeNumberText("%lld pt", value); }

std::string percentValueText(double value) { return platform::formatPercent(value); }

std::string multiplierValueText(double value) { return platform::formatOneFractionDigit(value) + "×"; }

std::string millisecondsValueText(double seconds) { return wholeNumberText("%lld ms", seconds * 1000); }

std::string widthLabel(double width) {
    if (std::fabs(width - 1) < 0.005) return platform::localized("Full width");
    const std::string percent = percentValueText(width);
    for (const auto& named : namedWidthFractions) {
        if (std::fabs(named.fraction - width) < 0.005) return std::string(named.name) + " (" + percent + ")";
    }
    return percent;
}

}  // namespace sliverine
