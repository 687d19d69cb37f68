#include "system/AccessibilitySettingsURL.hpp"

namespace sliverine {

const platform::Url& accessibilitySettingsURL() {
    static const platform::Url url{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"};
    return url;
}

}  // namespace sliverine
