#pragma once
// The program's shell on a simulated desktop: one display with two windows of one application,
// the real window manager, the update manager, the settings window and the status item, wired as
// the program wires them. Tests read the button, open the menu and choose items as a person
// would.

#include <memory>
#include <string>
#include <vector>

#include "app/PrivacyPolicy.hpp"
#include "app/AppServices.hpp"
#include "app/StatusItemController.hpp"
#include "app/UpdateManager.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/ShortcutStatus.hpp"

namespace sliverine::test {

class ShellDesktop {
public:
    WindowManagerScene scene;
    std::shared_ptr<UpdateManager> updates = std::make_shared<UpdateManager>();
    std::shared_ptr<AppServices> services = std::make_shared<AppServices>([this] { return scene.manager.get(); });
    std::shared_ptr<SettingsWindowController> settingsWindow;
    std::shared_ptr<StatusItemController> status;
    int tutorials = 0;

    ShellDesktop() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
        scene.openLetters("Alpha", "ab");
        settingsWindow = SettingsWindowController::make(*scene.settings, std::make_shared<ShortcutStatus>(), services);
        status = StatusItemController::make({*scene.settings, [this]() -> WindowManager& { return *scene.manager; }, updates,
                                             [this] { return settingsWindow; }, [this] { ++tutorials; },
                                             [] { openPrivacyPolicy(); }});
        // As the program does: the window manager's changes reach the button.
        scene.manager->onStateChange = [this] { status->refreshButton(); };
    }
    ~ShellDesktop() {
        if (auto menu = platform::Menu::openMenu()) menu->cancel();
        if (settingsWindow->window()) settingsWindow->window()->orderOut();
    }

    /// Trusted, started and past the start-up, with the updater started.
    void launch() {
        updates->start();
        scene.startPastStartup();
        status->refreshButton();
    }

    /// The person clicks the item in the menu bar; its menu opens.
    platform::Menu& openMenu() {
        scene.world.input().click(status->statusItem()->frameOnScreen().center());
        scene.world.runUntilIdle();
        return *status->menu();
    }
    /// The person clicks the row of the open menu whose item has this plain title (its
    /// displayed title up to a tab); false when the menu has no such row.
    bool clickRow(const std::string& title) {
        for (const auto& [item, row] : status->menu()->itemRows()) {
            const std::string shown = item->displayedTitle();
            if (shown.substr(0, shown.find('\t')) != title) continue;
            scene.world.input().click(row.center());
            scene.world.runUntilIdle();
            return true;
        }
        return false;
    }
};

/// One line per item: the displayed title, " ✓" when on, " [disabled]" when disabled, a
/// submenu's items in brackets; separators as "-".
inline std::vector<std::string> describeMenu(const platform::Menu& menu) {
    std::vector<std::string> lines;
    for (const auto& item : menu.items()) {
        if (item->isSeparatorItem()) {
            lines.emplace_back("-");
            continue;
        }
        std::string line = item->displayedTitle();
        if (item->state() == platform::MenuItem::State::on) line += " ✓";
        if (!item->isEnabled()) line += " [disabled]";
        if (const auto submenu = item->submenu()) {
            std::string inner;
            for (const auto& sub : describeMenu(*submenu)) inner += (inner.empty() ? "" : ", ") + sub;
            line += " ▸ [" + inner + "]";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace sliverine::test
