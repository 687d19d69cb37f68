#pragma once
// The settings window: built once on first show and then kept, shown at a requested tab. The
// controller owns the navigation, the window (its content a form view over one host) and the
// state of each tab, made when the tab is first built and kept for the window's life.
// Main queue only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/Window.hpp"
#include "platform/forms/FormHost.hpp"
#include "platform/foundation/Publisher.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsServices.hpp"
#include "settings_ui/SettingsTab.hpp"
#include "system/ShortcutStatus.hpp"

namespace sliverine {

class GeneralTab;
class GesturesTab;
class AppearanceTab;
class SetupTab;
class LayoutTab;
class ShortcutsTab;
class RulesTab;

class SettingsWindowController : public platform::WindowDelegate,
                                 public std::enable_shared_from_this<SettingsWindowController> {
public:
    static std::shared_ptr<SettingsWindowController> make(AppSettings& settings, std::shared_ptr<ShortcutStatus> shortcutStatus,
                                                          std::shared_ptr<SettingsServices> services);
    /// The program's controller over the shared settings and services, made on first use.
    static std::shared_ptr<SettingsWindowController> shared();
    ~SettingsWindowController() override;

    /// Shows the window (building it the first time), at `tab` when one is given, and brings
    /// it to the front of the active program.
    void show(std::optional<SettingsTab> tab = std::nullopt);

    /// Closing ends the hot-key suspension of a shortcut recording.
    void windowWillClose(platform::Window& window) override;

    SettingsNavigation& navigation() { return *navigation_; }
    /// Null until the window is first shown.
    const std::shared_ptr<platform::Window>& window() const { return window_; }
    const std::shared_ptr<platform::forms::FormHost>& host() const { return host_; }
    AppSettings& settings() { return settings_; }
    SettingsServices& services() { return *services_; }
    /// The tabs' state, null until the tab is first shown.
    const std::shared_ptr<LayoutTab>& layoutTab() const { return layout_; }
    const std::shared_ptr<ShortcutsTab>& shortcutsTab() const { return shortcuts_; }
    const std::shared_ptr<RulesTab>& rulesTab() const { return rules_; }
    ShortcutStatus& shortcutStatus() { return *shortcutStatus_; }

private:
    SettingsWindowController(AppSettings& settings, std::shared_ptr<ShortcutStatus> shortcutStatus,
                             std::shared_ptr<SettingsServices> services);
    void buildWindow();
    platform::forms::Node body();
    platform::forms::Node tabBody(SettingsTab tab);

    AppSettings& settings_;
    std::shared_ptr<ShortcutStatus> shortcutStatus_;
    std::shared_ptr<SettingsServices> services_;
    std::shared_ptr<SettingsNavigation> navigation_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::forms::FormHost> host_;
    std::vector<platform::Subscription> subscriptions_;

    std::shared_ptr<GeneralTab> general_;
    std::shared_ptr<GesturesTab> gestures_;
    std::shared_ptr<AppearanceTab> appearance_;
    std::shared_ptr<SetupTab> setup_;
    std::shared_ptr<LayoutTab> layout_;
    std::shared_ptr<ShortcutsTab> shortcuts_;
    std::shared_ptr<RulesTab> rules_;
};

}  // namespace sliverine
