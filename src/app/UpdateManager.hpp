#pragma once
// The program's one wrapper of the software updater. It starts the standard updater controller
// once, mirrors three of the updater's values into published values of its own (the settings
// window shows them, the menus enable their "Check for Updates…" items by them), offers the check
// the person asks for, and keeps the reason when the updater could not start.
//
// Main queue only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Menu.hpp"
#include "platform/foundation/Publisher.hpp"

namespace platform {
class UpdaterController;
}

namespace sliverine {

class UpdateManager final : public platform::ObservableObject, public platform::MenuItemValidator {
public:
    UpdateManager();
    ~UpdateManager() override;

    /// The program's manager, made on first use and never released.
    static std::shared_ptr<UpdateManager> shared();

    /// The updater has started.
    platform::Published<bool> isAvailable{*this, false};
    /// A check the person asks for can start now.
    platform::Published<bool> canCheckForUpdates{*this, false};
    /// The updater looks for updates by itself.
    platform::Published<bool> automaticallyChecksForUpdates{*this, false};
    /// The updater downloads and installs updates by itself.
    platform::Published<bool> automaticallyDownloadsUpdates{*this, false};
    /// Why the updater could not start, when the last start failed.
    platform::Published<std::optional<std::string>> startupError{*this, std::nullopt};

    /// Starts the updater and follows its values; does nothing once it has started. A failed
    /// start leaves every check disabled and may be tried again.
    void start();
    bool isStarted() const { return controller_ != nullptr; }

    /// The check the person asks for: brings the program to the front so that the updater's
    /// windows show, then checks. Nothing at all while no check can start.
    void checkForUpdates(std::optional<std::string> sender = std::nullopt);
    /// A menu item's action: the check, with the item as its sender.
    void checkForUpdates(const platform::MenuItem& item);
    /// Items aimed at the manager are enabled exactly while a check can start.
    bool validateMenuItem(const platform::MenuItem& item) override;

    /// The updater's own options, as the settings window changes them; the mirrored values follow.
    /// Nothing happens before the updater has started.
    void setAutomaticallyChecksForUpdates(bool on);
    void setAutomaticallyDownloadsUpdates(bool on);

private:
    std::shared_ptr<platform::UpdaterController> controller_;
    std::vector<platform::Subscription> observations_;
};

}  // namespace sliverine
