#include "settings_ui/ValueTexts.hpp"

#include <cmath>

#include "platform/foundation/Localization.hpp"
#include "settings_ui/LocaleText.hpp"

namespace sliverine {

namespace {

// Fills the whole-number placeholder of a text with a value rounded half away from zero. A value
// that is no finite number within the range of whole numbers never becomes one: the locale's
// own writing of it stands in the placeholder.
std::string wholeNumberText(std::string_view key, double value) {
    const double rounded = std::round(value);
    if (std::isfinite(rounded) && std::fabs(rounded) < 9.0e15) {
        return platform::localizedFormat(key, static_cast<long long>(rounded));
    }
    std::string text = platform::localized(key);
    if (const auto at = text.find("%lld"); at != std::string::npos) text.replace(at, 4, integerText(value));
    return text;
}

}  // namespace

std::string pointsValueText(double value) { return wholeNumberText("%lld pt", value); }

std::string percentValueText(double value) { return percentText(value); }

std::string multiplierValueText(double value) { return oneFractionDigitText(value) + "×"; }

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
