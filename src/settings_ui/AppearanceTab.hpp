#pragma once
// The Appearance tab: the look of the program's windows, the focus indicator with its preview,
// the minimap, edge-arrow and dimming options, and the interface language.

#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsServices.hpp"

namespace sliverine {

/// The name of a language as that language writes it, first character upper-cased; the code
/// itself when no name is known.
std::string languageDisplayName(std::string_view code);

class AppearanceTab : public std::enable_shared_from_this<AppearanceTab> {
public:
    AppearanceTab(AppSettings& settings, SettingsServices& services) : settings_(settings), services_(services) {}

    platform::forms::Node body();
    /// The footer of the indicators section: the minimap paragraph, and the sentence with the
    /// first key combination of the minimap command when it has one.
    std::string minimapFooterText() const;

private:
    platform::forms::Node windowsSection();
    platform::forms::Node focusIndicatorSection();
    platform::forms::Node indicatorsSection();
    platform::forms::Node languageSection();

    AppSettings& settings_;
    SettingsServices& services_;
};

}  // namespace sliverine
