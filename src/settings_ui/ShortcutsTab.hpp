#pragma once
// The Shortcuts tab: every command by group with its key combinations, a click on one removes it,
// "+" records another, and "Restore Defaults" puts back the default bindings. The recorder and
// its alert live with the settings window. Main queue only.

#include <memory>

#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsServices.hpp"
#include "settings_ui/ShortcutRecorder.hpp"
#include "system/ShortcutStatus.hpp"

namespace sliverine {

class ShortcutsTab : public std::enable_shared_from_this<ShortcutsTab> {
public:
    static std::shared_ptr<ShortcutsTab> make(AppSettings& settings, std::shared_ptr<ShortcutStatus> status,
                                              std::shared_ptr<SettingsServices> services);

    platform::forms::Node body();
    /// The window closed: a recording ends with it.
    void windowWillClose() { recorder_->stop(); }

    ShortcutRecorder& recorder() { return *recorder_; }
    /// "Remove ⌃⌥H", with why macOS refused it or also uses it.
    std::string chipHelp(const KeyCombo& combo) const;

private:
    ShortcutsTab(AppSettings& settings, std::shared_ptr<ShortcutStatus> status, std::shared_ptr<SettingsServices> services);
    platform::forms::Node row(Action action);
    platform::forms::Node chip(const KeyCombo& combo, Action action);
    platform::forms::Node footerBar();

    AppSettings& settings_;
    std::shared_ptr<ShortcutStatus> status_;
    std::shared_ptr<ShortcutRecorder> recorder_;
};

}  // namespace sliverine
