/*
 * Puts a button with the current workspace number in the menu bar and gives it a menu that is
 * rebuilt from live state when it is about to be used. Chosen items change settings, ask the
 * window manager or run the callbacks in the context. The button is separate from the menu:
 * refreshButton must run for it to show a change, and here make and the two enable toggles call
 * it. Actions that need the menu closed are put off to a later turn of the main queue.
 */
#include "app/StatusItemController.hpp"

#include <utility>

#include "app/UpdateManager.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/input/Pointer.hpp"
#include "platform/runtime/Runtime.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "system/AccessibilitySettingsURL.hpp"
#include "system/QuartzRect.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

constexpr std::string_view kProductName = "Sliverine";
constexpr std::string_view kManagingSymbol = "rectangle.split.3x1";
constexpr std::string_view kPausedSymbol = "rectangle.split.3x1.slash";
// Menus draw their titles at this size.
constexpr double kMenuFontSize = 13;

// Asked afresh on each call, since the person can grant or withdraw the permission while the
// program runs.
bool hasPermission() { return platform::axIsProcessTrusted(); }

}  // namespace

// The format %lld expects a long long, which is not the same type as int64_t on each platform,
// hence the cast.
std::string workspaceTitle(std::int64_t number) { return platform::localizedFormat("Workspace %lld", static_cast<long long>(number)); }

// Setup is in two stages because the delegate and the weak references in the items need an owning
// shared_ptr, which does not exist yet inside the constructor. The context's manager getter must
// already be able to answer, as refreshButton calls it at once.
std::shared_ptr<StatusItemController> StatusItemController::make(Context context) {
    auto controller = std::shared_ptr<StatusItemController>(new StatusItemController(std::move(context)));
    controller->menu_->setDelegate(controller);
    controller->refreshButton();
    return controller;
}

StatusItemController::StatusItemController(Context context)
    : context_(std::move(context)),
      statusItem_(platform::StatusBar::system().statusItem(platform::squareStatusItemLength)),
      menu_(platform::Menu::make()) {
    // Otherwise the menu would decide by itself which items are enabled and override the
    // setEnabled calls made in menuNeedsUpdate.
    menu_->autoenablesItems = false;
    statusItem_->setMenu(menu_);
}

// Takes the button out of the menu bar together with the controller, so that none stays behind
// whose items can no longer do anything.
StatusItemController::~StatusItemController() { platform::StatusBar::system().removeStatusItem(statusItem_); }

// Either the windows or the dock is enough, but without the permission neither counts. This
// governs the look of the button; the menu uses a narrower condition for the items that act on
// strips.
bool StatusItemController::managing() const {
    return (context_.settings.enabled.get() || context_.settings.wideloomDock.get().enabled) && hasPermission();
}

void StatusItemController::refreshButton() {
    const auto button = statusItem_->button();
    if (!button) return;
    const bool on = managing();
    auto image = platform::Image::symbol(std::string(on ? kManagingSymbol : kPausedSymbol));
    // Where the slashed symbol is not available the ordinary one stands in, and the paused state
    // still shows through appearsDisabled below.
    if (!image) image = platform::Image::symbol(std::string(kManagingSymbol));
    // A template image is coloured by the system to suit the menu bar, light or dark.
    if (image) image = image->withAccessibilityDescription(std::string(kProductName)).asTemplate(true);
    button->setImage(image);

    WindowManager& manager = context_.manager();
    const auto number = manager.currentWorkspaceNumber();
    // The same button is reused for both forms, so each branch sets position, title and length in
    // full; otherwise an old number or width would remain after the workspace number goes away.
    if (number) {
        button->imagePosition = platform::Button::ImagePosition::imageLeading;
        button->setTitle(platform::formatInteger(*number));
        statusItem_->setLength(platform::variableStatusItemLength);
    } else {
        button->imagePosition = platform::Button::ImagePosition::imageOnly;
        button->setTitle({});
        statusItem_->setLength(platform::squareStatusItemLength);
    }
    button->appearsDisabled = !on;
    // With workspace 2 the tip begins "Workspace 2 — " in the English texts; without a number it
    // begins with the product name.
    button->setToolTip((number ? workspaceTitle(*number) : std::string(kProductName)) + " — " + manager.statusText());
    button->setNeedsDisplay();
}

// ---- the menu ----------------------------------------------------------------------------------

platform::MenuItemRef StatusItemController::item(const std::string& title, void (StatusItemController::*action)()) {
    // The controller owns the menu, the menu its items, and the items these closures. A strong
    // reference here would close that circle and the controller would not be destroyed.
    std::weak_ptr<StatusItemController> weak = weak_from_this();
    return platform::MenuItem::make(title, [weak, action](platform::MenuItem&) {
        if (auto self = weak.lock()) ((*self).*action)();
    });
}

// Builds on item and adds the first key combination bound to the command, if there is one. Further
// combinations are not shown, and a command that is unbound or has an empty list keeps its plain
// title.
platform::MenuItemRef StatusItemController::shortcutItem(const std::string& title, void (StatusItemController::*action)(),
                                                         Action command) {
    auto menuItem = item(title, action);
    const auto& bindings = context_.settings.bindings.get();
    // The shortcut is only shown: the hot key does the work, not the menu.
    if (const auto found = bindings.find(command); found != bindings.end() && !found->second.empty()) {
        const platform::Font font = platform::Font::system(kMenuFontSize);
        platform::AttributedString attributed(title, platform::TextAttributes{font, std::nullopt});
        // The tab sets the shortcut apart from the title, and the secondary colour marks it as a
        // hint.
        attributed.append("\t" + found->second.front().displayText(),
                          platform::TextAttributes{font, platform::Application::shared().look().color(platform::SystemColor::secondaryLabel)});
        menuItem->setAttributedTitle(std::move(attributed));
    }
    return menuItem;
}

// Lists the workspaces with a mark at the current one. The items stay visible but cannot be chosen
// when enabled is false.
platform::MenuRef StatusItemController::workspaceMenu(std::int64_t current, bool enabled) {
    auto submenu = platform::Menu::make(workspaceTitle(current));
    submenu->autoenablesItems = false;
    std::weak_ptr<StatusItemController> weak = weak_from_this();
    // A stored count outside the range is brought into it: 0 gives one workspace, 12 gives nine.
    // selectWorkspace accepts the same range of 1 to 9, so the two limits must change together.
    const std::int64_t count = std::clamp<std::int64_t>(context_.settings.workspaceCount.get(), 1, 9);
    for (std::int64_t i = 1; i <= count; ++i) {
        auto entry = platform::MenuItem::make(workspaceTitle(i), [weak](platform::MenuItem& chosen) {
            if (auto self = weak.lock()) self->selectWorkspace(chosen);
        });
        // selectWorkspace reads the workspace number back from this tag, so it counts from 1.
        entry->setTag(i);
        entry->setState(i == current ? platform::MenuItem::State::on : platform::MenuItem::State::off);
        entry->setEnabled(enabled);
        submenu->addItem(entry);
    }
    return submenu;
}

// The menu asks its delegate for this before it is displayed. Everything is removed and built
// again, so no item has to be kept in step with the settings; the permission and the dock setting
// are read once so that all the items of one pass agree.
void StatusItemController::menuNeedsUpdate(platform::Menu& menu) {
    using platform::localized;
    using platform::MenuItem;
    using State = MenuItem::State;
    auto& settings = context_.settings;
    WindowManager& manager = context_.manager();
    const bool permitted = hasPermission();
    const bool dockOn = settings.wideloomDock.get().enabled;
    menu.removeAllItems();

    auto status = MenuItem::make(manager.statusText());
    // A line to read, not to choose.
    status->setEnabled(false);
    menu.addItem(status);
    menu.addItem(MenuItem::separator());
    if (!permitted) {
        menu.addItem(item(localized("Grant Accessibility Access…"), &StatusItemController::openAccessibility));
        menu.addItem(MenuItem::separator());
    }

    auto pause = shortcutItem(localized("Enable Wideloom Windows"), &StatusItemController::togglePause, Action::togglePause);
    // The mark shows the stored setting, not whether tiling can work: without the permission it
    // may be on while the strip items below are disabled.
    pause->setState(settings.enabled.get() ? State::on : State::off);
    menu.addItem(pause);
    auto dock = item(localized("Enable Wideloom Dock"), &StatusItemController::toggleDock);
    dock->setState(dockOn ? State::on : State::off);
    menu.addItem(dock);
    if (dockOn) {
        auto focusDock = item(localized("Focus Wideloom Dock"), &StatusItemController::focusDockSlider);
        focusDock->setEnabled(permitted);
        menu.addItem(focusDock);
    }
    // Re-tiling, the carousel and the workspaces act on the strips: only while tiling is on and
    // allowed.
    const bool strips = settings.enabled.get() && permitted;
    auto retileItem = shortcutItem(localized("Re-tile Windows"), &StatusItemController::retile, Action::retile);
    retileItem->setEnabled(strips);
    menu.addItem(retileItem);
    auto carousel = shortcutItem(localized("Carousel Mode"), &StatusItemController::toggleCarousel, Action::toggleCarousel);
    carousel->setState(settings.carouselMode.get() ? State::on : State::off);
    carousel->setEnabled(strips);
    menu.addItem(carousel);

    // Without a current workspace number there is no workspace submenu, and an error text is not
    // shown either.
    if (const auto number = manager.currentWorkspaceNumber()) {
        auto workspaces = MenuItem::make(workspaceTitle(*number));
        workspaces->setSubmenu(workspaceMenu(*number, strips));
        menu.addItem(workspaces);
        if (manager.workspaceError) {
            auto error = MenuItem::make(*manager.workspaceError);
            error->setEnabled(false);
            menu.addItem(error);
        }
    }

    menu.addItem(MenuItem::separator());
    menu.addItem(item(localized("Mac Setup…"), &StatusItemController::openSetup));
    menu.addItem(item(localized("Tutorial…"), &StatusItemController::openTutorial));
    auto settingsItem = item(localized("Settings…"), &StatusItemController::openSettings);
    settingsItem->setKeyEquivalent(",");
    menu.addItem(settingsItem);
    menu.addItem(item(localized("About Sliverine…"), &StatusItemController::showAbout));
    auto updates = item(localized("Check for Updates…"), &StatusItemController::checkForUpdates);
    // Without an update manager the item stays in the menu but is disabled, as it is while the
    // manager cannot check.
    updates->setEnabled(context_.updates && context_.updates->canCheckForUpdates);
    menu.addItem(updates);
    menu.addItem(item(localized("Privacy Policy…"), &StatusItemController::showPrivacyPolicy));
    menu.addItem(MenuItem::separator());
    auto quitItem = item(localized("Quit Sliverine"), &StatusItemController::quit);
    quitItem->setKeyEquivalent("q");
    menu.addItem(quitItem);
}

// ---- what the items do -------------------------------------------------------------------------

void StatusItemController::togglePause() {
    // Only the button needs refreshing; the mark in the menu is set anew the next time it is
    // built.
    context_.settings.enabled = !context_.settings.enabled.get();
    refreshButton();
}

void StatusItemController::toggleDock() {
    // The dock's settings are stored as one value, so they are copied, changed in one field and
    // put back whole, which keeps the other fields.
    auto dock = context_.settings.wideloomDock.get();
    dock.enabled = !dock.enabled;
    context_.settings.wideloomDock = std::move(dock);
    refreshButton();
}

void StatusItemController::focusDockSlider() {
    // After the menu has finished tracking, so that the dock panel can become key.
    std::weak_ptr<StatusItemController> weak = weak_from_this();
    platform::mainQueue()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        WindowManager& manager = self->context_.manager();
        // Tested when the deferred block runs, not when the item was chosen, because the state may
        // have changed in between.
        const bool ready = manager.isRunning && self->context_.settings.wideloomDock.get().enabled &&
                           manager.accessibilityAllowsManagement && !manager.isPracticing;
        // The dock is asked only when ready holds. A refusal by the dock beeps just as an unready
        // state does, so the person learns that nothing took the focus.
        if (!ready || !manager.wideloomDock->focusForKeyboard(quartzRect(platform::mouseLocation())))
            platform::Application::shared().beep();
    });
}

void StatusItemController::toggleCarousel() { context_.settings.carouselMode = !context_.settings.carouselMode.get(); }

void StatusItemController::selectWorkspace(const platform::MenuItem& chosen) {
    const std::int64_t tag = chosen.tag();
    // Another tag would be cast to some unrelated command below, so it is dropped here.
    if (tag < 1 || tag > 9) return;
    // Tag 1 gives switchWorkspace1 itself and tag 3 the action two places after it. This relies on
    // the nine actions standing one after another in the enumeration.
    const auto command = static_cast<Action>(static_cast<int>(Action::switchWorkspace1) + static_cast<int>(tag - 1));
    std::weak_ptr<StatusItemController> weak = weak_from_this();
    // The command is captured as a value and not through the item, since the menu may have been
    // rebuilt by the time the block runs.
    platform::mainQueue()->async([weak, command] {
        if (auto self = weak.lock()) self->context_.manager().performAction(command, KeyCombo{}, true);
    });
}

void StatusItemController::retile() { context_.manager().retile(); }

void StatusItemController::openAccessibility() {
    // The system's prompt every time the person asks, then the settings page itself.
    platform::axIsProcessTrustedWithOptions({{std::string(platform::kAXTrustedCheckOptionPrompt), platform::Value(true)}});
    platform::Workspace::openURL(accessibilitySettingsURL().text);
}

void StatusItemController::openSetup() {
    // The getter may be unset or may answer null; in both cases nothing opens.
    if (auto window = context_.settingsWindow ? context_.settingsWindow() : nullptr) window->show(SettingsTab::setup);
}

void StatusItemController::openTutorial() {
    if (context_.showTutorial) context_.showTutorial();
}

void StatusItemController::openSettings() {
    if (auto window = context_.settingsWindow ? context_.settingsWindow() : nullptr) window->show();
}

void StatusItemController::showAbout() {
    auto& application = platform::Application::shared();
    // The menu can be used while another application is in front, so this one is activated first;
    // otherwise the panel could open behind the other's windows.
    application.activate();
    application.orderFrontStandardAboutPanel();
}

void StatusItemController::showPrivacyPolicy() {
    if (context_.openPrivacyPolicy) context_.openPrivacyPolicy();
}

void StatusItemController::checkForUpdates() {
    if (context_.updates) context_.updates->checkForUpdates();
}

// Takes the same way out as the quit signals, so the application's delegate has its turn before
// the program ends.
void StatusItemController::quit() { platform::Application::shared().terminate(); }

}  // namespace sliverine
