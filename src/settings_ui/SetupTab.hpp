#pragma once
// The Mac Setup tab: the recommended-settings checklist, kept current while the tab shows.

#include <memory>
#include <vector>

#include "settings/SetupCheck.hpp"
#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsServices.hpp"

namespace sliverine {

class SetupTab : public std::enable_shared_from_this<SetupTab> {
public:
    /// How often the list is rebuilt while the tab shows, in seconds.
    static constexpr double refreshInterval = 2.0;

    SetupTab(AppSettings& settings, SettingsServices& services) : settings_(settings), services_(services) {}

    platform::forms::Node body();
    /// Replaces the list with the checklist for the current finger count.
    void reloadChecks();
    const std::vector<SetupCheck>& checks() const { return checks_; }

private:
    platform::forms::Node header() const;
    platform::forms::Node row(const SetupCheck& check) const;

    AppSettings& settings_;
    SettingsServices& services_;
    std::vector<SetupCheck> checks_;
};

}  // namespace sliverine
