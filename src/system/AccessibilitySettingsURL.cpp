/*
 * Passes on the platform's URL for one settings pane by reference.
 */
#include "system/AccessibilitySettingsURL.hpp"

#include "platform/services/SettingsPanes.hpp"

namespace sliverine {

const platform::Url& accessibilitySettingsURL() { return platform::settingsPaneURL(platform::SettingsPane::accessibility); }

}  // namespace sliverine
