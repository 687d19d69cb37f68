#pragma once
// Links into the system's settings: the pages the program sends the person to.

#include <optional>
#include <string_view>

#include "platform/foundation/PropertyList.hpp"

namespace platform {

enum class SettingsPane { accessibility, trackpad, desktopAndDock, displays };

/// The link that opens a pane (the Accessibility list under privacy, the trackpad's settings,
/// the desktop and dock settings, the displays' arrangement). Each link is built once.
const Url& settingsPaneURL(SettingsPane pane);
/// The pane a link opens, or none when it is no settings link of the table.
std::optional<SettingsPane> settingsPaneForURL(std::string_view url);

}  // namespace platform
