#pragma once
// The program's item in the menu bar, its only lasting presence on screen. The button shows
// whether windows are being managed and, with workspaces on, the current workspace's number; its
// tooltip carries the window manager's status line. The menu is rebuilt each time it opens, from
// the settings, the Accessibility permission and the window manager's state.
//
// Main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/Menu.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "settings/Action.hpp"

namespace sliverine {

class AppSettings;
class SettingsWindowController;
class UpdateManager;
class WindowManager;

/// "Workspace 3": the title of a workspace number in menus and the tooltip.
std::string workspaceTitle(std::int64_t number);

class StatusItemController final : public platform::MenuDelegate,
                                   public std::enable_shared_from_this<StatusItemController> {
public:
    /// What the item reads and what its menu opens.
    struct Context {
        AppSettings& settings;
        /// The running program's window manager (the program's one, made on first use).
        std::function<WindowManager&()> manager;
        std::shared_ptr<UpdateManager> updates;
        std::function<std::shared_ptr<SettingsWindowController>()> settingsWindow;
        std::function<void()> showTutorial;
        std::function<void()> openPrivacyPolicy;
    };

    /// Puts the item into the menu bar, with its menu, and shows the current state on it.
    static std::shared_ptr<StatusItemController> make(Context context);
    /// Takes the item out of the menu bar.
    ~StatusItemController() override;

    /// Brings the button's symbol, title, length, look and tooltip up to date.
    void refreshButton();
    /// Rebuilds the menu just before it opens.
    void menuNeedsUpdate(platform::Menu& menu) override;

    const platform::StatusItemRef& statusItem() const { return statusItem_; }
    const platform::MenuRef& menu() const { return menu_; }

private:
    explicit StatusItemController(Context context);
    bool managing() const;
    platform::MenuItemRef item(const std::string& title, void (StatusItemController::*action)());
    platform::MenuItemRef shortcutItem(const std::string& title, void (StatusItemController::*action)(), Action command);
    platform::MenuRef workspaceMenu(std::int64_t current, bool enabled);

    void togglePause();
    void toggleDock();
    void focusDockSlider();
    void toggleCarousel();
    void selectWorkspace(const platform::MenuItem& item);
    void retile();
    void openAccessibility();
    void openSetup();
    void openTutorial();
    void openSettings();
    void showAbout();
    void showPrivacyPolicy();
    void checkForUpdates();
    void quit();

    Context context_;
    platform::StatusItemRef statusItem_;
    platform::MenuRef menu_;
};

}  // namespace sliverine
