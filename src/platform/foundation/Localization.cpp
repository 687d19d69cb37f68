// Placeholder lookup that answers English until the catalogue reader lands.
#include "platform/foundation/Localization.hpp"

#include <string>

namespace platform {

const std::vector<std::string>& catalogueLanguages() {
    static const std::vector<std::string> langs = {"tr", "es", "pt", "fr", "de", "it", "ja", "zh-Hans", "ko"};
    return langs;
}

void setLanguage(std::optional<std::string>) {}
std::string currentLanguage() { return "en"; }
std::string localized(std::string_view english) { return std::string(english); }

std::string localizedFormat(std::string_view english, long long value) {
    std::string s(english);
    auto at = s.find("%lld");
    if (at != std::string::npos) s.replace(at, 4, std::to_string(value));
    return s;
}

std::string localizedFormat(std::string_view english, std::string_view value) {
    std::string s(english);
    auto at = s.find("%@");
    if (at != std::string::npos) s.replace(at, 2, value);
    return s;
}

}  // namespace platform
