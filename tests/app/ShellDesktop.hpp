#pragma once
// The program's shell on a simulated desktop: one display with two windows of one application and
// a web browser installed, the real window manager, the update manager, the settings window and
// the status item, wired as the program wires them. Tests read the button, open the menu and
// choose items as a person would.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PrivacyPolicy.hpp"
#include "app/AppServices.hpp"
#include "app/StatusItemController.hpp"
#include "app/UpdateManager.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/input/Event.hpp"
#include "platform/sim/InputDevices.hpp"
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
        // The web browser opens web addresses and pages, such as the privacy policy.
        scene.desktop.installApplication({"org.example.WebBrowser", "Web Browser", "/Applications/Web Browser.app",
                                          {"http", "https"}, {"html", "htm"}});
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
    // ---- by hand in the program's windows -----------------------------------------------------
    /// The settings window's form.
    std::shared_ptr<platform::FormView> settingsView() const {
        const auto window = settingsWindow->window();
        return window ? std::dynamic_pointer_cast<platform::FormView>(window->contentView()) : nullptr;
    }
    /// Where on screen a control of a form takes a click at one of its places (a picker's option
    /// by its title, a stepper's "+" or "-", a slider's "knob"; none for the control's own);
    /// none when it is not on screen.
    static std::optional<platform::Point> placeOf(const platform::FormView& view, const std::string& name,
                                                  const std::string& target = {}, int occurrence = 0) {
        const auto control = view.host()->control(name, occurrence);
        if (!control) return std::nullopt;
        for (const auto& t : view.targetsInView(*control))
            if (t.name == target) return view.rectOnScreen(t.rect).center();
        return std::nullopt;
    }
    /// The person clicks at a point of the screen, holding modifier keys.
    void click(platform::Point at, std::uint64_t modifiers = 0) {
        auto& input = scene.world.input();
        if (modifiers) input.holdModifiers(modifiers);
        input.click(at);
        if (modifiers) input.releaseModifiers(modifiers);
        scene.world.runUntilIdle();
    }
    /// The person presses a key (a virtual key code) with modifiers.
    void key(std::uint16_t code, std::uint64_t modifiers = 0) {
        scene.world.input().pressKey(code, modifiers);
        scene.world.runUntilIdle();
    }
    /// The person clicks a tab of the settings window; false when it is not on screen.
    bool clickTab(const std::string& title) {
        scene.world.runUntilIdle();
        const auto view = settingsView();
        const auto tabs = view ? view->host()->controls(platform::forms::Kind::tabView) : std::vector<platform::forms::Control>{};
        if (tabs.empty()) return false;
        for (const auto& t : view->targetsInView(tabs.front())) {
            if (t.name != title) continue;
            click(view->rectOnScreen(t.rect).center());
            return view->host()->selectedTab() == title;
        }
        return false;
    }
    /// The person turns the wheel over the settings window until a control shows; its place, or
    /// none when it never does.
    std::optional<platform::Point> scrollToShow(const std::string& name, int occurrence = 0) {
        const auto view = settingsView();
        if (!view) return std::nullopt;
        scene.world.input().movePointer(view->rectOnScreen(view->bounds()).center());
        for (int turn = 0; turn < 60; ++turn) {
            scene.world.runUntilIdle();
            if (auto at = placeOf(*view, name, {}, occurrence)) return at;
            platform::sim::InputDevices::Scroll s;
            s.continuous = false;
            s.deltaY = -60;
            scene.world.input().scroll(s);
        }
        return std::nullopt;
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
