#pragma once
// The General tab: window management and the dock on and off, launch at login, animation, the
// managed displays and their strips, workspaces, focus, the width of new windows, URL commands,
// the tutorial, and the version with the update options.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsServices.hpp"
#include "strip/DisplayInfo.hpp"

namespace sliverine {

class WideloomDockOptions;

class GeneralTab : public std::enable_shared_from_this<GeneralTab> {
public:
    GeneralTab(AppSettings& settings, SettingsServices& services);

    platform::forms::Node body();

    /// Registers or unregisters the login item; the toggle then shows whether it is enabled.
    void setLaunchAtLogin(bool on);
    void reloadDisplays();

    bool launchAtLogin() const { return launchAtLogin_; }
    const std::optional<std::string>& loginError() const { return loginError_; }
    const std::vector<DisplayInfo>& displays() const { return displays_; }

    /// The widths offered for new windows: the available widths, and the stored one when no
    /// entry equals it exactly, ascending.
    std::vector<double> newWindowWidths() const;

private:
    platform::forms::Node mainSection();
    platform::forms::Node displaysSection();
    platform::forms::Node workspacesSection();
    platform::forms::Node focusSection();
    platform::forms::Node newWindowsSection();
    platform::forms::Node automationSection();
    platform::forms::Node tutorialSection();
    platform::forms::Node aboutSection();
    std::vector<platform::forms::Node> updateRows();

    AppSettings& settings_;
    SettingsServices& services_;
    std::shared_ptr<WideloomDockOptions> dockOptions_;
    bool launchAtLogin_ = false;
    std::optional<std::string> loginError_;
    std::vector<DisplayInfo> displays_;
};

}  // namespace sliverine
